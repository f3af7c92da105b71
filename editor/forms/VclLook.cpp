#include "forms/VclLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "forms/Application.h"
#include "forms/MainForm.h"

void InstallFontSubstitutes() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
  QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

QFont VclFont(const QString& family, int sizePt, unsigned styleBits) {
  InstallFontSubstitutes();
  QFont font(family);
  // Points at the 96 pixels per inch the layouts were drawn for, rounded as
  // the class library rounds them (8 pt -> 11 px, 10 pt -> 13 px).
  if (sizePt > 0) font.setPixelSize((sizePt * 96 + 36) / 72);
  font.setBold((styleBits & vfsBold) != 0);
  font.setItalic((styleBits & vfsItalic) != 0);
  font.setUnderline((styleBits & vfsUnderline) != 0);
  font.setStrikeOut((styleBits & vfsStrikeOut) != 0);
  return font;
}

QFont VclWindowFont() { return VclFont(QStringLiteral("MS Sans Serif"), 8); }

namespace {

// The frame that the window system has put around a window, if it has.
std::optional<QMargins> KnownFrame(const QWidget* w) {
  if (!w || !w->isWindow()) return std::nullopt;
  QMargins m;
  if (const QWindow* handle = w->windowHandle()) {
    m = handle->frameMargins();
  } else {
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    m = QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                 frame.bottom() - client.bottom());
  }
  if (m.isNull()) return std::nullopt;
  return m;
}

bool FixedSize(const QWidget* w) { return w->minimumSize() == w->maximumSize(); }

// The last frame seen around a fixed-size and around a sizeable window: a
// window system frames windows of one kind alike.
std::optional<QMargins> lastFrame[2];

}  // namespace

QMargins WindowFrameMargins(const QWidget* window) {
  if (auto own = KnownFrame(window)) {
    lastFrame[FixedSize(window)] = *own;
    return *own;
  }
  if (window && lastFrame[FixedSize(window)]) return *lastFrame[FixedSize(window)];
  if (auto main = KnownFrame(Form1)) return *main;
  return {};
}

namespace {

// The frame of a window that opens is known only once the window system has
// framed it; the window was placed by an estimate, so it is placed again
// should the real frame differ. One of these lives on a window per opening.
class TPlaceAgainWhenFramed : public QObject {
 public:
  static constexpr const char* kName = "PlaceAgainWhenFramed";
  TPlaceAgainWhenFramed(QWidget* window, QMargins estimate, QSize outerSize)
      : QObject(window), window_(window), estimate_(estimate), outerSize_(outerSize) {
    setObjectName(kName);
    window->installEventFilter(this);
    // Framing need not move or resize the client area, so no event need
    // tell of it: the frame is looked for a while after the window opened.
    auto* poll = new QTimer(this);
    poll->setInterval(15);
    connect(poll, &QTimer::timeout, this, [this] {
      if (++polls_ > 200)
        Finish();
      else
        Check();
    });
    poll->start();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        Check();
        break;
      case QEvent::Hide:
        Finish();
        break;
      default:
        break;
    }
    return false;
  }

 public:
  void Finish() {
    if (done_) return;
    done_ = true;
    window_->removeEventFilter(this);
    deleteLater();
  }

 private:
  void Check() {
    if (done_ || !window_->isVisible()) return;
    const auto real = KnownFrame(window_);
    if (!real) return;            // not framed yet
    WindowFrameMargins(window_);  // remembered for the next window of its kind
    Finish();
    if (*real != estimate_) Place(window_, *real, outerSize_);
  }

 public:
  static void Place(QWidget* window, QMargins frame, QSize outerSize) {
    const QSize client = outerSize.isValid() ? outerSize.shrunkBy(frame) : window->size();
    const QSize outer = client.grownBy(frame);
    QScreen* screen = Form1 ? Form1->screen() : window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect around = Form1 && Form1 != window ? Form1->frameGeometry() : area;
    int x = around.left() + (around.width() - outer.width()) / 2;
    int y = around.top() + (around.height() - outer.height()) / 2;
    // Never above or left of the screen, where the title bar could not be reached.
    if (!area.isNull()) {
      x = std::max(x, area.left());
      y = std::max(y, area.top());
    }
    // The client area's place, which the window system keeps whatever the
    // frame turns out to be.
    window->setGeometry(QRect(QPoint(x + frame.left(), y + frame.top()), client));
  }

 private:
  QWidget* window_;
  QMargins estimate_;
  QSize outerSize_;
  int polls_ = 0;
  bool done_ = false;
};

}  // namespace

namespace {
constexpr const char* kPendingCorner = "PendingFrameCorner";
}  // namespace

void MoveFrameTo(QWidget* window, QPoint corner) {
  // A shown window may not be framed yet: the window system then places the
  // frame's corner itself. A window not yet shown keeps the corner until it
  // knows its frame.
  QWindow* handle = window->windowHandle();
  if (handle && window->isVisible() && !KnownFrame(window)) {
    handle->setFramePosition(corner);
    // The widget learns its new place only when the window system has
    // placed it; until then the corner asked for is where it stands.
    window->setProperty(kPendingCorner, corner);
  } else {
    window->setProperty(kPendingCorner, QVariant());
    window->move(corner);
  }
}

QPoint FrameCorner(const QWidget* window) {
  const QVariant pending = window->property(kPendingCorner);
  if (pending.isValid() && !KnownFrame(window)) return pending.toPoint();
  return window->frameGeometry().topLeft();
}

void PlaceAtMainFormCentre(QWidget* window, QSize outerSize) {
  // The native window is about to be made anyway; made now, it can tell
  // its frame where the window system knows that before mapping.
  if (!window->testAttribute(Qt::WA_WState_Created)) window->winId();
  // A placement still waiting for the frame gives way to this one.
  for (QObject* pending : window->findChildren<QObject*>(TPlaceAgainWhenFramed::kName, Qt::FindDirectChildrenOnly)) {
    pending->setObjectName(QString());
    static_cast<TPlaceAgainWhenFramed*>(pending)->Finish();
  }
  const QMargins frame = WindowFrameMargins(window);
  TPlaceAgainWhenFramed::Place(window, frame, outerSize);
  new TPlaceAgainWhenFramed(window, frame, outerSize);
}

namespace {

// Keeps a window's client minimum at its outer minimum less the frame,
// which is known only once the window system has framed the window.
class TOuterMinimum : public QObject {
 public:
  TOuterMinimum(QWidget* window, QSize outerMinimum) : QObject(window), window_(window), minimum_(outerMinimum) {
    window->installEventFilter(this);
    Apply();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) Apply();
    return false;
  }

 private:
  void Apply() {
    const QMargins frame = WindowFrameMargins(window_);
    const QSize client = minimum_.shrunkBy(frame);
    if (window_->minimumSize() != client) window_->setMinimumSize(client);
  }
  QWidget* window_;
  QSize minimum_;
};

}  // namespace

void KeepOuterMinimumSize(QWidget* window, QSize outerMinimum) { new TOuterMinimum(window, outerMinimum); }

void ShowPlainMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, TessquillApplication::Title(), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName("MessageBox");
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void SetupVclWindow(QWidget* window, const char* name, TVclBorder border, QSize clientSize) {
  window->setObjectName(name);
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  switch (border) {
    case TVclBorder::DialogWithClose:
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      break;
    case TVclBorder::DialogNoButtons:
      break;
    case TVclBorder::Sizeable:
      flags |= Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
      break;
  }
  window->setWindowFlags(flags);
  window->setFont(VclWindowFont());
  if (border == TVclBorder::Sizeable)
    window->resize(clientSize);
  else
    window->setFixedSize(clientSize);
}

TLabeledEdit::TLabeledEdit(QWidget* parent, const char* name, const QRect& geometry) : QLineEdit(parent) {
  setObjectName(name);
  setGeometry(geometry);
  EditLabel = new QLabel(parent);
  EditLabel->setObjectName(QString::fromLatin1(name) + QStringLiteral("_EditLabel"));
  EditLabel->setBuddy(this);
  PlaceLabel();
}

void TLabeledEdit::SetLabelText(const QString& text) {
  EditLabel->setText(text);
  PlaceLabel();
}

bool TLabeledEdit::event(QEvent* event) {
  const bool handled = QLineEdit::event(event);
  switch (event->type()) {
    case QEvent::Move:
      PlaceLabel();
      break;
    case QEvent::ShowToParent:  // the edit itself shown or hidden, not its window
      EditLabel->setVisible(true);
      break;
    case QEvent::HideToParent:
      EditLabel->setVisible(false);
      break;
    case QEvent::EnabledChange:
      EditLabel->setEnabled(isEnabled());
      break;
    default:
      break;
  }
  return handled;
}

void TLabeledEdit::PlaceLabel() {
  EditLabel->adjustSize();
  EditLabel->move(x(), y() - EditLabel->height() - 3);
}

QLabel* AddAutoSizeLabel(QWidget* parent, const char* name, int left, int top, const QString& text) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->move(left, top);
  SetAutoSizeLabelText(label, text);
  return label;
}

void SetAutoSizeLabelText(QLabel* label, const QString& text) {
  label->setText(text);
  label->adjustSize();
}

namespace {

// Enter in a combo box's edit field belongs to the dialog (its default
// button), also while a typed name is being completed, which would
// otherwise take the key.
class TEnterToDialog : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() == widget) return false;
    QCoreApplication::sendEvent(widget->window(), event);
    return true;
  }
};

}  // namespace

QComboBox* NewEditableCombo(QWidget* parent, const char* name, const QRect& geometry) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setGeometry(geometry);
  auto* enter = new TEnterToDialog(combo);
  combo->installEventFilter(enter);
  combo->lineEdit()->installEventFilter(enter);
  return combo;
}

QStringList ComboItems(const QComboBox* combo) {
  QStringList items;
  items.reserve(combo->count());
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

QPlainTextEdit* NewMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo->setTabChangesFocus(true);
  return memo;
}

QStringList MemoLines(const QPlainTextEdit* memo) {
  // The raw text, since the plain one turns no-break spaces into blanks.
  QString text = memo->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  if (text.isEmpty()) return {};
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text.split(QLatin1Char('\n'));
}

void SetMemoLines(QPlainTextEdit* memo, const QStringList& lines) {
  QString text = lines.join(QLatin1Char('\n'));
  // A last line that is empty needs its own break, or MemoLines would drop it.
  if (!lines.isEmpty() && lines.last().isEmpty()) text += QLatin1Char('\n');
  memo->setPlainText(text);
}

void OnRealTextChange(QPlainTextEdit* memo, QString& lastText, QObject* context, std::function<void()> handler) {
  QObject::connect(memo, &QPlainTextEdit::textChanged, context, [memo, &lastText, handler = std::move(handler)] {
    QString text = memo->toPlainText();
    if (text == lastText) return;
    lastText = std::move(text);
    handler();
  });
}

QWidget* FindMainFormControl(const char* name) {
  if (!Form1) return nullptr;
  for (QWidget* w : Form1->findChildren<QWidget*>(QString::fromLatin1(name)))
    if (w->window() == Form1) return w;
  return nullptr;
}

void SetComboItemsKeepingText(QComboBox* combo, const QStringList& items) {
  const QString text = combo->currentText();
  combo->clear();
  combo->addItems(items);
  // An editable combo box empties its edit field for row -1; the text goes back after.
  combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
  combo->setEditText(text);
}

bool CopyMainFormNameList(const char* mainName, QComboBox* dst) {
  auto* names = qobject_cast<QComboBox*>(FindMainFormControl(mainName));
  if (!names) return false;
  CopyColourAndFont(names, dst);
  SetComboItemsKeepingText(dst, ComboItems(names));
  return true;
}

QCheckBox* AddHiddenFlag(QWidget* parent, const char* name, const QRect& geometry) {
  auto* flag = new QCheckBox(parent);
  flag->setObjectName(name);
  flag->setGeometry(geometry);
  flag->setFocusPolicy(Qt::NoFocus);
  flag->hide();
  return flag;
}

bool RequiredTextsGiven(std::initializer_list<TRequiredText> texts) {
  for (const TRequiredText& t : texts) {
    if (t.required && t.text.isEmpty()) {
      ShowPlainMessage(t.message);
      return false;
    }
  }
  return true;
}

void CopyColourAndFont(const QWidget* src, QWidget* dst) {
  QPalette palette = dst->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Text})
      palette.setColor(group, role, src->palette().color(group, role));
  }
  dst->setPalette(palette);
  dst->setFont(src->font());
}

TVclDialog::TVclDialog(QWidget* parent, const char* name, TVclBorder border, QSize clientSize, int closeResult)
    : QDialog(parent), closeResult_(closeResult) {
  SetupVclWindow(this, name, border, clientSize);
}

QPushButton* TVclDialog::AddButton(const char* name, const QString& caption, const QRect& geometry, int modalResult) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(name);
  button->setGeometry(geometry);
  connect(button, &QPushButton::clicked, this, [this, modalResult] { done(modalResult); });
  return button;
}

int TVclDialog::ShowModal() {
  bool aboveTopMost = false;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != this && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) aboveTopMost = true;
  }
  // Otherwise a stay-on-top progress window could hide a question asked during its operation.
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != aboveTopMost)
    setWindowFlag(Qt::WindowStaysOnTopHint, aboveTopMost);
  return exec();
}

bool TVclDialog::FormCloseQuery(int) { return true; }

void TVclDialog::done(int result) {
  if (!isVisible()) {
    QDialog::done(result);
    return;
  }
  if (!FormCloseQuery(result)) return;
  QDialog::done(result);
}

void TVclDialog::reject() { done(closeResult_); }

void TVclDialog::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    PlaceAtMainFormCentre(this);
    FormShow();
  }
  QDialog::showEvent(event);
}

void TVclDialog::keyPressEvent(QKeyEvent* event) {
  // Enter presses the button that has the focus, also one that is not a
  // default candidate; elsewhere it goes to the default button, if any.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (enter && mods == Qt::NoModifier) {
    if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && button->isEnabled()) {
      button->click();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}
