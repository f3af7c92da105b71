#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "ModalHelper.h"
#include "forms/Application.h"
#include "forms/look/QtAnsi.h"
#include "platform/Exceptions.h"

// The helper finds a modal window and answers it through a button's objectName.
TEST(GuiHarness, AnswersAModalDialogByButtonName) {
  QDialog dialog;
  auto* yes = new QPushButton("Yes", &dialog);
  yes->setObjectName("YesButton");
  auto* no = new QPushButton("No", &dialog);
  no->setObjectName("NoButton");
  no->move(0, 40);
  QObject::connect(yes, &QPushButton::clicked, &dialog, [&] { dialog.done(6); });
  QObject::connect(no, &QPushButton::clicked, &dialog, [&] { dialog.done(7); });

  ClickWhenModal("NoButton");
  EXPECT_EQ(dialog.exec(), 7);
  ClickWhenModal("YesButton");
  EXPECT_EQ(dialog.exec(), 6);
}

TEST(GuiHarness, PressesAKeyInAModalDialog) {
  QDialog dialog;
  PressKeyWhenModal(Qt::Key_Escape);
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

// Clicks and keys through the window system meet Qt's modality: a window
// under a modal one takes none of them, the modal one does.
TEST(GuiHarness, ClicksAndKeysThroughTheWindowSystemSeeModality) {
  QWidget behind;
  auto* behindButton = new QPushButton("Behind", &behind);
  int behindClicks = 0;
  QObject::connect(behindButton, &QPushButton::clicked, [&] { ++behindClicks; });
  behind.show();
  PumpEvents(10);
  ClickThroughWindowSystem(behindButton);
  EXPECT_EQ(behindClicks, 1) << "nothing modal yet";

  QDialog dialog;
  auto* ok = new QPushButton("Ok", &dialog);
  ok->setObjectName("Ok");
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] { dialog.done(5); });
  WhenModalOpens([&](QWidget*) {
    ClickThroughWindowSystem(behindButton);
    PressKeyThroughWindowSystem(behindButton, Qt::Key_Space);
    ClickThroughWindowSystem(ok);
  });
  EXPECT_EQ(dialog.exec(), 5);
  EXPECT_EQ(behindClicks, 1);

  WhenModalOpens([&](QWidget*) { PressKeyThroughWindowSystem(ok, Qt::Key_Escape); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

// An exception that nobody caught is shown with its text, and the event loop
// goes on to the next event.
TEST(ApplicationObject, ShowsAnUncaughtExceptionAndGoesOn) {
  QString shownText;
  QString shownCaption;
  WhenModalOpens([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    shownText = box->text();
    shownCaption = box->windowTitle();
    box->button(QMessageBox::Ok)->click();
  });

  QObject target;
  bool wentOn = false;
  QEventLoop loop;
  QMetaObject::invokeMethod(
      &target, [] { throw EIniFileException(Ansi("Unable to write to Z:\\игра\\Settings.ini")); },
      Qt::QueuedConnection);
  QMetaObject::invokeMethod(
      &target,
      [&] {
        wentOn = true;
        loop.quit();
      },
      Qt::QueuedConnection);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();

  EXPECT_EQ(shownText, Q("Unable to write to Z:\\игра\\Settings.ini"));
  EXPECT_EQ(shownCaption, TessquillApplication::Title());
  EXPECT_TRUE(wentOn);
}
