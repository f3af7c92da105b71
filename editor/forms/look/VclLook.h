#pragma once

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QMessageBox>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

#include "core/UserInterface.h"  // the modal results

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;
class QKeyEvent;

// The editor's windows were laid out in pixels for one font; this is the one
// place that turns a stored font (name, size in points, style bits) into a
// QFont, and the one place that maps typefaces we do not have onto their
// metric-compatible Liberation faces.

// Style bits in the class library's order.
enum TVclFontStyle : unsigned { vfsBold = 1, vfsItalic = 2, vfsUnderline = 4, vfsStrikeOut = 8 };

// Registers the substitutes ("MS Sans Serif" and "Arial" -> Liberation Sans,
// "Times New Roman" -> Liberation Serif, "Courier New" -> Liberation Mono).
// The family name itself is kept, so a stored font comes back as stored.
// Safe to call more than once; VclFont calls it.
void InstallFontSubstitutes();

// A font of `sizePt` points, sized in pixels as the layouts were designed
// (96 pixels per inch), so that the fixed layouts fit on every screen.
QFont VclFont(const QString& family, int sizePt, unsigned styleBits = 0);

// The windows' own font, "MS Sans Serif" 8 pt.
QFont VclWindowFont();

// Where a window goes when it opens: its outer frame centred on the outer
// frame of `owner` (the screen without one), kept inside the screen's
// available area. With `outerSize` the window is also sized so that its
// frame has that size. A window that the window system has not framed yet
// is placed by the frame that windows of its kind have, and placed again
// once its own frame is known, should that differ.
void PlaceAtCentreOf(QWidget* window, const QWidget* owner, QSize outerSize = {});
// The same over the main window, where every dialog opens.
void PlaceAtMainFormCentre(QWidget* window, QSize outerSize = {});

// Puts a window's outer corner (its frame's, not its client area's) at
// `corner`, also before the window system has framed it.
void MoveFrameTo(QWidget* window, QPoint corner);
// The window's outer corner; for a shown window, the one asked for by
// MoveFrameTo during the few seconds the window system may take to place it
// there (until the program moves the window itself).
QPoint FrameCorner(const QWidget* window);

// Sizes a window so that its outer frame has `outerSize` (raised to its
// outer minimum), also before the window system has framed it: it is sized
// again once its frame is known.
void ResizeFrameTo(QWidget* window, QSize outerSize);
// The window's outer size; the one asked for by ResizeFrameTo while the
// window system has not framed the window yet.
QSize FrameSize(const QWidget* window);

// A window never smaller than `outerMinimum` with its frame included.
void KeepOuterMinimumSize(QWidget* window, QSize outerMinimum);

// The frame around a window (title bar and borders): its own once the
// window system has framed it, else the main window's (drawn by the same
// window system), else none.
QMargins WindowFrameMargins(const QWidget* window);

// The window a message box shown now belongs to: the modal window open (the
// one beneath the progress window, when that is up), else the main window;
// none while the main window is not shown.
QWidget* MessageOwner();

// A message box with an OK button and the program's title as caption,
// centred over the window it belongs to; its text is shown as written.
void ShowMessageBox(QMessageBox::Icon icon, const QString& text, const char* objectName);
// The plain one.
void ShowPlainMessage(const QString& text);

// How a window's frame looks.
enum class TVclBorder {
  DialogWithClose,  // fixed size, close box only
  DialogNoButtons,  // fixed size, no title-bar buttons, no system menu
  Sizeable,         // resizable, the usual title-bar buttons
};

// Window type, frame and title-bar buttons, the window font and a fixed
// client size (a sizeable window starts at that size).
void SetupVclWindow(QWidget* window, const char* name, TVclBorder border, QSize clientSize);

// A group box whose frame runs through the middle of its title, as the class
// library draws it; Qt's style draws it below the title, across controls
// that a fixed layout puts just under the title.
void FrameThroughTitle(QGroupBox* box);

// An edit with its label above it, three pixels apart. The label (a sibling
// of the edit, its buddy) follows the edit's place, visibility and enabled
// state.
class TLabeledEdit : public QLineEdit {
  Q_OBJECT
 public:
  TLabeledEdit(QWidget* parent, const char* name, const QRect& geometry);
  QLabel* EditLabel = nullptr;
  void SetLabelText(const QString& text);

 protected:
  bool event(QEvent* event) override;

 private:
  void PlaceLabel();
};

// A label that sizes itself to its text, as the class library's labels do.
QLabel* AddAutoSizeLabel(QWidget* parent, const char* name, int left, int top, const QString& text);
void SetAutoSizeLabelText(QLabel* label, const QString& text);

// Base of the modal dialogs: fixed client size in pixels, the window font,
// centred on the main window each time it opens, modal results through
// done(n). A close by Esc or by the window system ends with `closeResult`.
// A result other than `closeResult` first passes FormCloseQuery; a failed check
// keeps the window open as it is.
class TVclDialog : public QDialog {
  Q_OBJECT
 public:
  // Shows the dialog modally and returns its modal result. A dialog opened
  // while a stay-on-top window is up is kept above that window too.
  int ShowModal();

  void done(int result) override;
  void reject() override;

 protected:
  TVclDialog(QWidget* parent, const char* name, TVclBorder border, QSize clientSize, int closeResult);

  // A push button that ends the dialog with `modalResult`.
  QPushButton* AddButton(const char* name, const QString& caption, const QRect& geometry, int modalResult);

  virtual bool FormCloseQuery(int modalResult);
  virtual void FormShow() {}

  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int closeResult_;
};

// A combo box with an edit field (type a new name or pick one); typed text
// is not added to the list.
QComboBox* NewEditableCombo(QWidget* parent, const char* name, const QRect& geometry);
QStringList ComboItems(const QComboBox* combo);

// A multi-line edit with a vertical scroll bar that wraps lines at its width;
// Tab moves the focus on, Enter starts a new line.
QPlainTextEdit* NewMemo(QWidget* parent, const char* name);

// A memo's lines, as a list of lines would split its text (a final line
// break adds no empty line), and back.
QStringList MemoLines(const QPlainTextEdit* memo);
void SetMemoLines(QPlainTextEdit* memo, const QStringList& lines);
// Runs `handler` only when the memo's text really changed: Qt also signals
// on setting the same text and on clearing an empty memo. `lastText` keeps
// the text last seen and must outlive the connection.
void OnRealTextChange(QPlainTextEdit* memo, QString& lastText, QObject* context, std::function<void()> handler);

// A control of the main window by its objectName, or nullptr. Only the main
// window's own controls count, not those of a window that it happens to own.
QWidget* FindMainFormControl(const char* name);

// Replaces a combo box's list and keeps the text of its edit field; the
// list's row that spells that text exactly becomes the current row.
void SetComboItemsKeepingText(QComboBox* combo, const QStringList& items);

// The colour, font and items of the main window's combo box `mainName`
// given to `dst`, whose edit text stays; false when there is no such box.
bool CopyMainFormNameList(const char* mainName, QComboBox* dst);

// A check box that only keeps a setting of the form: never shown, no focus.
QCheckBox* AddHiddenFlag(QWidget* parent, const char* name, const QRect& geometry);

// A closing check: the message of the first required text that is empty is
// shown (a text of blanks counts as given); true when none is empty.
struct TRequiredText {
  QString text;
  QString message;
  bool required = true;
};
bool RequiredTextsGiven(std::initializer_list<TRequiredText> texts);

// Gives `dst` the background and text colours and the font of `src` (a main
// window's control), as the dialogs copy them from the main window's lists.
void CopyColourAndFont(const QWidget* src, QWidget* dst);
