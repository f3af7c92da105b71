#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>

#include "ModalHelper.h"
#include "core/StdFunct.h"
#include "core/UserInterface.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/Process.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"

namespace {

class ProgressWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CreateForms(); }
  void TearDown() override {
    if (Ui().ProgressShowing()) Ui().ProgressClose();
  }
};

void PostKey(QWidget* target, int key) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

}  // namespace

// While the window is up nothing of the main window can be used; closing it
// gives the tabs back and leaves the gauge at 0 of 1000 for the next operation.
TEST_F(ProgressWindow, DisablesTheMainTabsWhileUpAndResetsTheGaugeOnClose) {
  ASSERT_FALSE(Ui().ProgressShowing());
  EXPECT_TRUE(Form1->PageControl1->isEnabled());
  Ui().SetGaugeMax(3000);
  Ui().ProgressShow();
  EXPECT_TRUE(Ui().ProgressShowing());
  EXPECT_FALSE(Form1->PageControl1->isEnabled());
  Ui().SetGaugePos(2500);
  EXPECT_EQ(Ui().GaugeMax(), 3000);
  EXPECT_EQ(Ui().GaugePos(), 2500);

  Ui().ProgressClose();
  EXPECT_FALSE(Ui().ProgressShowing());
  EXPECT_TRUE(Form1->PageControl1->isEnabled());
  EXPECT_EQ(Form7->Gauge1->MinValue(), 0);
  EXPECT_EQ(Ui().GaugePos(), 0);
  EXPECT_EQ(Ui().GaugeMax(), 1000);

  // An operation that closes it once more changes nothing.
  Ui().ProgressClose();
  EXPECT_TRUE(Form1->PageControl1->isEnabled());
  EXPECT_EQ(Ui().GaugeMax(), 1000);
}

// "Отмена", Enter and Esc only clear the flag, at the operation's next
// message pump; the window stays until the operation closes it.
TEST_F(ProgressWindow, CancelByButtonEnterOrEscClearsContinueWorkOnly) {
  for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Enter), 0}) {
    ContinueWork = true;
    Ui().ProgressShow();
    Ui().SetGaugePos(400);
    if (key)
      PostKey(Form7->focusWidget() ? Form7->focusWidget() : Form7, key);
    else
      QMetaObject::invokeMethod(Form7->Button1, &QPushButton::click, Qt::QueuedConnection);
    EXPECT_TRUE(ContinueWork) << "handled before the pump";
    Ui().ProcessMessages();
    EXPECT_FALSE(ContinueWork) << key;
    EXPECT_TRUE(Ui().ProgressShowing());
    EXPECT_FALSE(Form1->PageControl1->isEnabled());
    EXPECT_EQ(Ui().GaugePos(), 400);
    Ui().ProgressClose();
  }
}

// A close that the window system makes runs the same closing steps and
// leaves the operation's flag alone.
TEST_F(ProgressWindow, AWindowSystemCloseResetsButKeepsTheFlag) {
  ContinueWork = true;
  Ui().ProgressShow();
  Ui().SetGaugeMax(50);
  Ui().SetGaugePos(20);
  Form7->windowHandle()->close();
  EXPECT_FALSE(Ui().ProgressShowing());
  EXPECT_TRUE(Form1->PageControl1->isEnabled());
  EXPECT_EQ(Ui().GaugeMax(), 1000);
  EXPECT_EQ(Ui().GaugePos(), 0);
  EXPECT_TRUE(ContinueWork);
}

TEST_F(ProgressWindow, LooksAsDesigned) {
  Ui().ProgressShow();
  EXPECT_EQ(Form7->windowTitle(), Q("Процесс выполнения операции..."));
  EXPECT_EQ(Form7->size(), QSize(466, 40));
  EXPECT_EQ(Form7->Gauge1->geometry(), QRect(8, 8, 353, 25));
  EXPECT_EQ(Form7->Button1->geometry(), QRect(368, 8, 91, 25));
  EXPECT_EQ(Form7->Button1->text(), Q("Отмена"));
  EXPECT_TRUE(Form7->Gauge1->font().bold());
  EXPECT_FALSE(Form7->isModal());
  const Qt::WindowFlags flags = Form7->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
  const QRect main = Form1->frameGeometry();
  const QRect box = Form7->frameGeometry();
  EXPECT_EQ(box.left(), main.left() + (main.width() - box.width()) / 2);
  EXPECT_EQ(box.top(), main.top() + (main.height() - box.height()) / 2);
}

// The gauge keeps every position inside its range and shows the share done
// rounded down.
TEST(Gauge, ClampsPositionsAndRoundsThePercentageDown) {
  struct Case {
    int max, pos;
    int shownPos, percent;
  } cases[] = {
      {1000, 0, 0, 0},
      {1000, 333, 333, 33},
      {1000, 999, 999, 99},
      {1000, 1000, 1000, 100},
      {1000, 1500, 1000, 100},
      {1000, -5, 0, 0},
      {3, 2, 2, 66},
      {0, 7, 0, 0},
      {2147483647, 2147483647, 2147483647, 100},
  };
  for (const Case& c : cases) {
    TGauge gauge;
    gauge.SetMaxValue(c.max);
    gauge.SetProgress(c.pos);
    EXPECT_EQ(gauge.Progress(), c.shownPos) << c.max << " " << c.pos;
    EXPECT_EQ(gauge.PercentDone(), c.percent) << c.max << " " << c.pos;
  }
  TGauge gauge;
  gauge.SetMaxValue(3000);
  gauge.SetProgress(2500);
  gauge.SetMaxValue(1000);  // a lower maximum takes the position with it
  EXPECT_EQ(gauge.Progress(), 1000);
}

// A question asked during an operation (a missing key while values are set)
// must not open behind the stay-on-top progress window.
TEST_F(ProgressWindow, AQuestionDuringAnOperationOpensAboveIt) {
  auto askOnTop = [] {
    bool onTop = false;
    WhenModalOpens([&onTop](QWidget* modal) {
      onTop = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      SendKey(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(Ui().AskDlg(Ansi("Параметр не существует..."), Ansi("?"), abYesNoAll), 7);
    return onTop;
  };
  Ui().ProgressShow();
  EXPECT_TRUE(askOnTop());
  EXPECT_TRUE(Ui().ProgressShowing());
  Ui().ProgressClose();
  EXPECT_FALSE(askOnTop());
}

namespace {

// Under a modal window (the extended search runs its operation from one)
// the progress window is that window's window-modal child: its Cancel takes
// clicks, the modal window beneath does not, and closing gives the window
// its own place again.
TEST_F(ProgressWindow, UnderAModalWindowItsCancelTakesClicks) {
  QDialog modal;
  modal.setObjectName("Modal");
  auto* behind = new QPushButton("x", &modal);
  int behindClicks = 0;
  QObject::connect(behind, &QPushButton::clicked, [&] { ++behindClicks; });
  bool childWhileUp = false;
  bool windowModal = false;
  WhenModalOpens([&](QWidget* opened) {
    ASSERT_EQ(opened, &modal);
    ContinueWork = true;
    Ui().ProgressShow();
    PumpEvents(10);
    childWhileUp = Form7->parentWidget() == &modal && Form7->isWindow();
    windowModal = Form7->windowModality() == Qt::WindowModal;
    ClickThroughWindowSystem(behind);
    ClickThroughWindowSystem(Form7->Button1);
    EXPECT_FALSE(ContinueWork) << "Cancel took the click";
    EXPECT_TRUE(Form7->isVisible()) << "the operation closes it, not Cancel";
    Ui().ProgressClose();
    ClickThroughWindowSystem(behind);
    modal.done(3);
  });
  EXPECT_EQ(modal.exec(), 3);
  EXPECT_TRUE(childWhileUp);
  EXPECT_TRUE(windowModal);
  EXPECT_EQ(behindClicks, 1) << "blocked only while the progress window was up";
  EXPECT_EQ(Form7->parentWidget(), nullptr);
  EXPECT_EQ(Form7->windowModality(), Qt::NonModal);
  EXPECT_TRUE(Form1->PageControl1->isEnabled());

  // Without a modal window it stays a window of its own.
  Ui().ProgressShow();
  EXPECT_EQ(Form7->parentWidget(), nullptr);
  ContinueWork = true;
  ClickThroughWindowSystem(Form7->Button1);
  EXPECT_FALSE(ContinueWork);
  Ui().ProgressClose();
}

}  // namespace
