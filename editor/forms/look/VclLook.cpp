#include "forms/look/VclLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>

#if defined(QUELMOR_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define QUELMOR_MOTIF_HINTS 1
#endif
#endif

#include "forms/Application.h"
#include "forms/dialogs/Process.h"
#include "forms/main/MainForm.h"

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

constexpr const char* kPendingCorner = "PendingFrameCorner";
constexpr const char* kPendingSize = "PendingFrameSize";
constexpr const char* kOuterMinimumName = "OuterMinimum";

// Something a window is watched for, under a name of its own among the
// window's children; it ends by Finish, and a newer watch of the same name
// ends the one still going on.
class TWindowWatch : public QObject {
 public:
  TWindowWatch(QWidget* window, const char* name) : QObject(window), window_(window) {
    setObjectName(name);
    window->installEventFilter(this);
  }

  template <typename Watch>
  static Watch* Of(const QWidget* window, const char* name) {
    return window->findChild<Watch*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
  }

  static void Cancel(QWidget* window, const char* name) {
    while (TWindowWatch* watch = Of<TWindowWatch>(window, name)) watch->Finish();
  }

  void Finish() {
    if (done_) return;
    done_ = true;
    setObjectName(QString());
    window_->removeEventFilter(this);
    deleteLater();
  }

 protected:
  bool Done() const { return done_; }
  QWidget* const window_;

 private:
  bool done_ = false;
};

// Runs `framed` with the window's frame once the window system has framed
// it; nothing when the window is hidden first or no frame comes within a
// few seconds. Framing need not move or resize the client area, so no event
// need tell of it: the frame is also looked for at short intervals.
class TWhenFramed : public TWindowWatch {
 public:
  TWhenFramed(QWidget* window, const char* name, std::function<void(QMargins)> framed)
      : TWindowWatch(window, name), framed_(std::move(framed)) {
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

 private:
  void Check() {
    if (Done() || !window_->isVisible()) return;
    const auto real = KnownFrame(window_);
    if (!real) return;            // not framed yet
    WindowFrameMargins(window_);  // remembered for the next window of its kind
    Finish();
    framed_(*real);
  }

  std::function<void(QMargins)> framed_;
  int polls_ = 0;
};

// The outer rectangle a window has, or will have once the window system has
// framed it as asked.
QRect ExpectedOuterRect(const QWidget* window) { return QRect(FrameCorner(window), FrameSize(window)); }

// Places the window's outer frame, of `frame` around its client area, at the
// centre of `owner`'s (of the screen without one), inside the screen.
void PlaceCentred(QWidget* window, const QWidget* owner, QMargins frame, QSize outerSize) {
  const QSize client = outerSize.isValid() ? outerSize.shrunkBy(frame) : window->size();
  const QSize outer = client.grownBy(frame);
  QScreen* screen = owner ? owner->screen() : window->screen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  const QRect around = owner && owner != window ? ExpectedOuterRect(owner) : area;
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

// Keeps a window's client minimum at its outer minimum less the frame,
// which is known only once the window system has framed the window.
class TOuterMinimum : public QObject {
 public:
  TOuterMinimum(QWidget* window, QSize outerMinimum) : QObject(window), window_(window), minimum_(outerMinimum) {
    setObjectName(kOuterMinimumName);
    window->installEventFilter(this);
    Apply();
  }
  QSize Minimum() const { return minimum_; }
  void Apply() {
    const QMargins frame = WindowFrameMargins(window_);
    const QSize client = minimum_.shrunkBy(frame);
    if (window_->minimumSize() != client) window_->setMinimumSize(client);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) Apply();
    return false;
  }

 private:
  QWidget* window_;
  QSize minimum_;
};

TOuterMinimum* OuterMinimumOf(const QWidget* window) {
  return window->findChild<TOuterMinimum*>(QString::fromLatin1(kOuterMinimumName), Qt::FindDirectChildrenOnly);
}

}  // namespace

namespace {

// The corner asked of the window system for a shown window. The window
// system may frame the window where its own placement puts it and move it
// as asked only later, and a report of its own placement may come after
// the window stood at the corner: for a few seconds the corner asked for is
// where the window stands, whatever the window system reports meanwhile
// (a move of the program's own ends that at once). A window system that
// does not move it as asked has its real place count after that.
class TPendingCorner : public TWindowWatch {
 public:
  TPendingCorner(QWidget* window, QPoint corner) : TWindowWatch(window, kPendingCorner), corner_(corner) {
    QTimer::singleShot(3000, this, [this] { Finish(); });
  }

  QPoint Corner() const { return corner_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move && !event->spontaneous()) Finish();
    return false;
  }

 private:
  QPoint corner_;
};

}  // namespace

void MoveFrameTo(QWidget* window, QPoint corner) {
  // A shown window may not be framed yet: the window system then places the
  // frame's corner itself. A window not yet shown is placed by the corner of
  // its frame-to-be.
  TWindowWatch::Cancel(window, kPendingCorner);
  QWindow* handle = window->windowHandle();
  if (handle && window->isVisible() && !KnownFrame(window))
    handle->setFramePosition(corner);
  else
    window->move(corner);
  if (window->isVisible()) new TPendingCorner(window, corner);
}

QPoint FrameCorner(const QWidget* window) {
  if (const auto* pending = TWindowWatch::Of<TPendingCorner>(window, kPendingCorner)) return pending->Corner();
  return window->frameGeometry().topLeft();
}

void ResizeFrameTo(QWidget* window, QSize outerSize) {
  if (const TOuterMinimum* minimum = OuterMinimumOf(window)) outerSize = outerSize.expandedTo(minimum->Minimum());
  TWhenFramed::Cancel(window, kPendingSize);
  window->resize(outerSize.shrunkBy(WindowFrameMargins(window)));
  if (KnownFrame(window)) {
    window->setProperty(kPendingSize, QVariant());
    return;
  }
  // Sized by an estimate of the frame: sized again once the frame is known.
  window->setProperty(kPendingSize, outerSize);
  new TWhenFramed(window, kPendingSize, [window, outerSize](QMargins frame) {
    window->setProperty(kPendingSize, QVariant());
    if (TOuterMinimum* minimum = OuterMinimumOf(window)) minimum->Apply();
    if (window->isMaximized() || window->isFullScreen()) return;
    const QSize client = outerSize.shrunkBy(frame);
    if (const auto* pending = TWindowWatch::Of<TPendingCorner>(window, kPendingCorner)) {
      // The window manager may report its framing before the move asked
      // for: the place Qt then holds is the one from before the move, and a
      // resize sends that place along, which undoes the move. Place and
      // size go together, by the frame now known.
      window->setGeometry(QRect(pending->Corner() + QPoint(frame.left(), frame.top()), client));
    } else if (window->size() != client) {
      window->resize(client);
    }
  });
}

QSize FrameSize(const QWidget* window) {
  if (KnownFrame(window)) return window->frameGeometry().size();
  const QVariant pending = window->property(kPendingSize);
  if (pending.isValid()) return pending.toSize();
  // A shown window is about to be framed, by the frame of its kind.
  if (!window->isVisible()) return window->frameGeometry().size();
  return window->size().grownBy(WindowFrameMargins(window));
}

void PlaceAtCentreOf(QWidget* window, const QWidget* owner, QSize outerSize) {
  // The native window is about to be made anyway; made now, it can tell
  // its frame where the window system knows that before mapping.
  if (!window->testAttribute(Qt::WA_WState_Created)) window->winId();
  constexpr const char* kName = "PlaceAgainWhenFramed";
  TWhenFramed::Cancel(window, kName);
  const QMargins estimate = WindowFrameMargins(window);
  PlaceCentred(window, owner, estimate, outerSize);
  // Placed by an estimate of its frame: placed again should the real one differ.
  QPointer<const QWidget> around(owner);
  new TWhenFramed(window, kName, [window, around, estimate, outerSize](QMargins frame) {
    if (frame != estimate) PlaceCentred(window, around.data(), frame, outerSize);
  });
}

void PlaceAtMainFormCentre(QWidget* window, QSize outerSize) { PlaceAtCentreOf(window, Form1, outerSize); }

void KeepOuterMinimumSize(QWidget* window, QSize outerMinimum) { new TOuterMinimum(window, outerMinimum); }

QWidget* MessageOwner() {
  QWidget* modal = QApplication::activeModalWidget();
  // The progress window is a modal window's child while it is up; the box
  // belongs to that window, not to the progress.
  while (modal && modal == Form7) modal = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
  if (modal && modal->isVisible()) return modal;
  return Form1 && Form1->isVisible() ? Form1 : nullptr;
}

namespace {

// A message box centred over the window it belongs to, placed once its own
// showing has sized it.
class TMessageBox : public QMessageBox {
 public:
  TMessageBox(Icon icon, const QString& text, const char* name, QWidget* owner)
      : QMessageBox(icon, TessquillApplication::Title(), text, Ok, owner), owner_(owner) {
    setObjectName(name);
    setTextFormat(Qt::PlainText);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (!event->spontaneous()) PlaceAtCentreOf(this, owner_.data());
  }

 private:
  QPointer<QWidget> owner_;
};

}  // namespace

void ShowMessageBox(QMessageBox::Icon icon, const QString& text, const char* objectName) {
  TMessageBox box(icon, text, objectName, MessageOwner());
  box.exec();
}

void ShowPlainMessage(const QString& text) { ShowMessageBox(QMessageBox::NoIcon, text, "MessageBox"); }

namespace {

// The title-bar buttons a window manager shows follow the Motif hints, of
// which Qt's flags give only part: without a close box Qt leaves the
// decorations unsaid (so the window menu and the minimise and maximise
// buttons come back), and it lets every fixed-size window be resized. The
// hints are set again each time the window is shown, after Qt has written
// its own (it does on every change of the flags).
class TMotifHints : public QObject {
 public:
  enum : uint32_t {
    kFunctions = 1u << 0,
    kDecorations = 1u << 1,
    kFuncMove = 1u << 2,
    kFuncClose = 1u << 5,
    kDecorBorder = 1u << 1,
    kDecorTitle = 1u << 3,
  };
  TMotifHints(QWidget* window, bool closeBox)
      : QObject(window),
        window_(window),
        functions_(kFuncMove | (closeBox ? kFuncClose : 0u)),
        decorations_(kDecorBorder | kDecorTitle) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Sent before the window is mapped, when the window manager reads them.
    if (event->type() == QEvent::Show) Apply();
    return false;
  }

 private:
  void Apply() const {
#ifdef QUELMOR_MOTIF_HINTS
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;  // not on X: the offscreen platform, Wayland
    static const xcb_atom_t atom = [connection] {
      static const char name[] = "_MOTIF_WM_HINTS";
      xcb_intern_atom_reply_t* reply =
          xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
      const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
      std::free(reply);
      return found;
    }();
    if (atom == XCB_ATOM_NONE) return;
    const uint32_t hints[5] = {kFunctions | kDecorations, functions_, decorations_, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window_->winId()), atom, atom, 32,
                        5, hints);
    xcb_flush(connection);
#endif
  }

  QWidget* window_;
  uint32_t functions_;
  uint32_t decorations_;
};

}  // namespace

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
  if (border != TVclBorder::Sizeable) new TMotifHints(window, border == TVclBorder::DialogWithClose);
  window->setFont(VclWindowFont());
  if (border == TVclBorder::Sizeable)
    window->resize(clientSize);
  else
    window->setFixedSize(clientSize);
}

namespace {

// Draws the group box frame of the application's style moved up, so that
// its top line runs through the middle of the title, and the title a little
// in from the left edge, both as the class library does; the style leaves
// the title's place out of the frame as before.
class TFrameThroughTitleStyle : public QProxyStyle {
 public:
  TFrameThroughTitleStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
    if (control == CC_GroupBox && (sub == SC_GroupBoxLabel || sub == SC_GroupBoxCheckBox) &&
        option->direction == Qt::LeftToRight)
      rect.translate(kTitleIndent, 0);
    return rect;
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element != PE_FrameGroupBox || !frame) return QProxyStyle::drawPrimitive(element, option, painter, widget);
    const int shift = BaseFrameTop(*frame, widget) - option->fontMetrics.height() / 2;
    if (shift <= 0) return QProxyStyle::drawPrimitive(element, option, painter, widget);
    QStyleOptionFrame moved(*frame);
    moved.rect.setBottom(moved.rect.bottom() + shift);
    painter->save();
    painter->translate(0, -shift);
    QProxyStyle::drawPrimitive(element, &moved, painter, widget);
    painter->restore();
  }

 private:
  // Where the base style puts the frame's top line below the box's top,
  // found by drawing it once for a font of that height.
  int BaseFrameTop(const QStyleOptionFrame& frame, const QWidget* widget) const {
    const int fontHeight = frame.fontMetrics.height();
    if (auto found = frameTops_.find(fontHeight); found != frameTops_.end()) return found->second;
    QImage image(64, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      QStyleOptionFrame probe(frame);
      probe.rect = image.rect();
      QProxyStyle::drawPrimitive(PE_FrameGroupBox, &probe, &p, widget);
    }
    int top = 0;
    while (top < image.height() &&
           std::all_of(image.constScanLine(top), image.constScanLine(top) + image.bytesPerLine(),
                       [](uchar byte) { return byte == 0; }))
      ++top;
    if (top == image.height()) top = 0;
    frameTops_[fontHeight] = top;
    return top;
  }

  static constexpr int kTitleIndent = 8;
  mutable std::map<int, int> frameTops_;
};

}  // namespace

void FrameThroughTitle(QGroupBox* box) {
  static TFrameThroughTitleStyle* style = [] {
    auto* s = new TFrameThroughTitleStyle;
    s->setParent(qApp);
    return s;
  }();
  box->setStyle(style);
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
