#include "ProgressDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <chrono>
#include <memory>
#include <thread>

#include "Dialogs.h"

#if defined(UNPACKER_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#define UNPACKER_MOTIF_HINTS 1
#endif
#endif

namespace {

std::unique_ptr<TProgressDlg> g_Dialog;

// Rounds a * b / c to the nearest integer, as dialog-unit conversion does.
int MulDiv(int a, int b, int c) { return (a * b + c / 2) / c; }

QFont DialogFont() {
  // "MS Shell Dlg" is no installed face here; Liberation Sans has its metrics.
  QFont::insertSubstitution("MS Shell Dlg", "Liberation Sans");
  QFont font("MS Shell Dlg");
  font.setPointSize(8);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

QRect DialogRect(int x, int y, int w, int h) {
  const QSize pos = TProgressDlg::DialogUnitsToPixels(QSize(x, y));
  const QSize size = TProgressDlg::DialogUnitsToPixels(QSize(w, h));
  return QRect(QPoint(pos.width(), pos.height()), size);
}

// A caption and a close box, nothing else, as the dialog's resource has it:
// under X the window manager goes by the Motif hints, of which Qt's flags say
// too little (they let a fixed-size window be resized and leave its window
// menu on).
void AskForCaptionAndCloseOnly(QWidget* window) {
#ifdef UNPACKER_MOTIF_HINTS
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  static const char name[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
  if (!atom) return;
  // Functions and decorations given; moving and closing; border and title.
  const uint32_t hints[5] = {1 | 2, 4 | 32, 2 | 8, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom->atom,
                      atom->atom, 32, 5, hints);
  std::free(atom);
  xcb_flush(connection);
#else
  static_cast<void>(window);
#endif
}

bool OnGuiThread() { return QThread::currentThread() == qApp->thread(); }

// Runs f on the GUI thread and waits for it.
template <typename F>
void OnGui(F f, Qt::ConnectionType type) {
  if (OnGuiThread()) {
    f();
  } else {
    QMetaObject::invokeMethod(qApp, f, type);
  }
}

}  // namespace

QSize TProgressDlg::DialogUnitsToPixels(QSize units) {
  // The base units of "MS Shell Dlg" 8 pt on Windows at 96 dpi. The face
  // that stands in for it here has other measures (a line of 12 pixels),
  // which would make the dialog shorter than it was laid out.
  constexpr int baseX = 6;
  constexpr int baseY = 13;
  return QSize(MulDiv(units.width(), baseX, 4), MulDiv(units.height(), baseY, 8));
}

TProgressDlg::TProgressDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("101");
  setWindowTitle("Extracting Files...");
  const QFont font = DialogFont();
  setFont(font);
  setFixedSize(DialogUnitsToPixels(QSize(186, 50)));

  // Cancel first: it is also first in the tab order.
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("2");
  cancel_->setGeometry(DialogRect(68, 29, 50, 14));
  connect(cancel_, &QPushButton::clicked, this, &TProgressDlg::reject);

  bar_ = new QProgressBar(this);
  bar_->setObjectName("1000");
  bar_->setGeometry(DialogRect(7, 7, 172, 14));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  bar_->setFocusPolicy(Qt::NoFocus);

  connect(this, &QDialog::finished, this, [] { ProgressDlgHandle = nullptr; });
}

static void InitProgramResources() { Q_INIT_RESOURCE(unpacker); }

QIcon ProgramIcon() {
  // The resources live in a static library; nothing would pull them in.
  static const bool once = (InitProgramResources(), true);
  static_cast<void>(once);
  return QIcon(":/icon102.xpm");
}

void TProgressDlg::InitDialog() {
  CenterOnDesktop(this);
  raise();
  setWindowIcon(ProgramIcon());
  ProgressDlgHandle = this;
}

void TProgressDlg::SetPos(int Percent) { bar_->setValue(Percent); }

void TProgressDlg::reject() { CancelFlag = 1; }

void TProgressDlg::showEvent(QShowEvent* event) {
  // Sent before the window is mapped, when the window manager reads the
  // hints; Qt writes its own on every change of the flags.
  AskForCaptionAndCloseOnly(this);
  QDialog::showEvent(event);
}

void TProgressDlg::closeEvent(QCloseEvent* event) {
  CancelFlag = 1;
  event->accept();
  done(0);
}

void ProgressThreadProc() {
  if (!g_Dialog) g_Dialog = std::make_unique<TProgressDlg>();
  TProgressDlg* dialog = g_Dialog.get();
  dialog->setModal(true);
  dialog->show();
  dialog->InitDialog();
  dialog->activateWindow();
}

TProgressDlg* ProgressDialog() { return g_Dialog.get(); }

void DestroyProgressDialog() {
  ProgressDlgHandle = nullptr;
  g_Dialog.reset();
}

void GuiExtractionUi::StartProgressDialog() {
  lastSent_ = -1;
  OnGui([] { ProgressThreadProc(); }, Qt::QueuedConnection);
  // So that the dialog is normally open before the first entry; the walk does
  // not wait once it is.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (!ProgressDlgHandle.load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void GuiExtractionUi::SetProgressPos(int Percent) {
  // Only changes are worth a trip to the GUI thread.
  if (lastSent_.exchange(Percent) == Percent) return;
  auto* dialog = static_cast<TProgressDlg*>(ProgressDlgHandle.load());
  if (!dialog) return;
  QMetaObject::invokeMethod(
      dialog, [dialog, Percent] { dialog->SetPos(Percent); }, Qt::QueuedConnection);
}

void GuiExtractionUi::ShowUnsupportedFile() {
  OnGui(
      [] {
        // Owned by the progress dialog while it is open.
        auto* owner = static_cast<TProgressDlg*>(ProgressDlgHandle.load());
        QMessageBox box(QMessageBox::Critical, "Error", "Unsupported file", QMessageBox::Ok, owner);
        box.setObjectName("UnsupportedFile");
        box.exec();
      },
      Qt::BlockingQueuedConnection);
}
