/*
 * Drives the profiles tab's apply button through real clicks and checks which of the game files f1
 * to f3, made in SetUp, the run wrote. Each test writes a profile with ApplyProfileFile, which
 * reloads the profile combo, clicks Button2 and pumps events so the run ends before the checks.
 * One test makes the second entry fail and checks that the error box came only after the progress
 * window closed and that the third entry was not applied. The other cancels through the progress
 * window and checks that only the first entry was applied.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <memory>
#include <string>

#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "core/StdFunct.h"
#include "core/UserInterface.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/Process.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"
#include "platform/IniFiles.h"

namespace {

// An enabled entry that writes its number into key k of section s.
std::string Entry(int n, const std::string& file) {
  // Section Param_n carries value n, so applying Entry(2, "f2.ltx") turns k=0 into k=2 in
  // gamedata/f2.ltx; tests read the number back to tell which entries ran.
  return "[Param_" + std::to_string(n) + "]\r\nProfName=e\r\nEnabled=1\r\nRemove=0\r\nFileName=" + file +
         "\r\nSection=s\r\nParam=k\r\nValue=" + std::to_string(n) + "\r\n\r\n";
}

// The profiles tab's apply button, clicked as the user clicks it.
class ApplyButton : public GuiFolderTest {
 protected:
  void SetUp() override {
    MakeFolder("tq_apply_gui_");
    Form1->cbBackupPI->setChecked(false);
    Form1->SetActivePage(TForm1::pgProfiles);
    Form1->show();
    PumpEvents(10);
    // Every key starts at 0, so a file still reading k=0 afterwards was not written by the run.
    for (int i = 1; i <= 3; ++i) Write("gamedata/f" + std::to_string(i) + ".ltx", "[s]\r\nk=0\r\n");
  }
  void TearDown() override {
    if (Ui().ProgressShowing()) Ui().ProgressClose();
    Form1->ReloadFileCombo("", Form1->ComboBox1);
    DropFolder();
  }
  void ApplyProfileFile(const std::string& entries) {
    Write("Profiles/p.prof", "[General]\r\nSafe=0\r\n\r\n" + entries);
    // Clears the ini cache so the profile just written is read from disk by the reload.
    TIniFile::ClearCache();
    Form1->ReloadFileCombo("p", Form1->ComboBox1);
    ASSERT_TRUE(Form1->Button2->isEnabled());
    SendClick(Form1->Button2, QPointF(10, 10));
    PumpEvents(20);
  }
};

TEST_F(ApplyButton, AFailedWriteIsShownAfterTheProgressWindowHasClosed) {
  auto text = std::make_shared<QString>();
  // Starts true so the check below fails if no modal window opens at all.
  auto progressShowing = std::make_shared<bool>(true);
  WhenModalOpens([text, progressShowing](QWidget* modal) {
    *progressShowing = Ui().ProgressShowing();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) *text = box->text();
    modal->close();
  });
  // The second entry's folder is missing: its file cannot be created.
  ApplyProfileFile(Entry(1, "f1.ltx") + Entry(2, "missing\\f2.ltx") + Entry(3, "f3.ltx"));
  EXPECT_TRUE(text->startsWith(QStringLiteral("Unable to write to "))) << text->toStdString();
  EXPECT_FALSE(*progressShowing);
  EXPECT_TRUE(Form1->PageControl1->isEnabled());
  // Entry 1 was written before the failure and entry 3 never ran: the run stops at the failing
  // entry.
  EXPECT_EQ(Read("gamedata/f1.ltx"), "[s]\r\nk=1\r\n");
  EXPECT_EQ(Read("gamedata/f3.ltx"), "[s]\r\nk=0\r\n");
}

// Clicks the progress window's Cancel as soon as the window shows; the click
// waits in the queue for the run's first turn.
class TCancelOnShow : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      QWidget* cancel = Form7->Button1;
      const QPointF at(5, 5);
      // Posted, not sent, so both arrive only once the run gives the event loop a turn; the
      // release reports no button held.
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            cancel, new QMouseEvent(type, at, cancel->mapToGlobal(at), Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
    }
    return QObject::eventFilter(watched, event);
  }
};

TEST_F(ApplyButton, CancelEndsTheRunAfterTheEntryOfItsTurn) {
  TCancelOnShow cancel;
  Form7->installEventFilter(&cancel);
  ApplyProfileFile(Entry(1, "f1.ltx") + Entry(2, "f2.ltx") + Entry(3, "f3.ltx"));
  // Taken off again so later showings of Form7 are not cancelled.
  Form7->removeEventFilter(&cancel);
  EXPECT_EQ(Read("gamedata/f1.ltx"), "[s]\r\nk=1\r\n");
  EXPECT_EQ(Read("gamedata/f2.ltx"), "[s]\r\nk=0\r\n");
  EXPECT_EQ(Read("gamedata/f3.ltx"), "[s]\r\nk=0\r\n");
  EXPECT_FALSE(ContinueWork);
  EXPECT_FALSE(Ui().ProgressShowing());
  EXPECT_TRUE(Form1->PageControl1->isEnabled());
}

}  // namespace
