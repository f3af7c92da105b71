#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct.h"
#include "core/UserInterface.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/MessDlg.h"
#include "forms/dialogs/Process.h"
#include "forms/dialogs/ZnachDlg.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// Setting many favourites' values through the real windows: the memo box,
// the question box over the progress window, and the progress window's Cancel.
class BulkGui : public GuiFolderTest {
 protected:
  void SetUp() override { MakeFolder("tq_bulk_gui_"); }
  void TearDown() override {
    if (Ui().ProgressShowing()) Ui().ProgressClose();
    DropFolder();
  }
  // A group of favourites on keys k1 ... of gamedata/a.ltx.
  void WriteGroup(const std::vector<std::string>& keys) {
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i)
      text += "[Param_" + std::to_string(i + 1) +
              "]\r\nName=f\r\nHelp=\r\nIcon=\r\nFileName=a.ltx\r\nFileSection=s\r\n" + "FileParam=" + keys[i] +
              "\r\n\r\n";
    Write("Pages/g.izbr", text);
  }
  static TListView AllSelected(int count) {
    TListView list;
    list.Store = TEntryStore::Favourites;
    list.Count = count;
    list.Selected.assign(count, true);
    return list;
  }
  // The memo box gets the given text and is closed with "Ок".
  static void TypeIntoMemo(const QString& text, QString* shown = nullptr) {
    WhenModalOpens([text, shown](QWidget* modal) {
      ASSERT_EQ(modal, Form3);
      EXPECT_EQ(Form3->windowTitle(), Q("Установить значение..."));
      if (shown) *shown = Form3->Memo1->toPlainText();
      Form3->Memo1->setPlainText(text);
      Form3->BitBtn2->click();
    });
  }
};

// Answers every question box that opens, whoever opens it, so that a
// question the test did not expect is counted instead of blocking the run.
class QuestionAnswerer {
 public:
  explicit QuestionAnswerer(const char* firstButton) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, firstButton] {
      if (!Form5->isVisible()) {
        answering_ = false;
        return;
      }
      if (answering_ || QApplication::activeModalWidget() != Form5) return;
      answering_ = true;
      ++questions;
      captions.push_back(Form5->windowTitle());
      progressUp = Form7->isVisible();
      onTop = Form5->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      QPushButton* button = questions == 1 ? Form5->findChild<QPushButton*>(firstButton) : Form5->BitBtn2;
      QTimer::singleShot(0, button, &QPushButton::click);
    });
    timer_.start();
  }

  int questions = 0;
  QStringList captions;
  bool progressUp = false, onTop = false;

 private:
  QTimer timer_;
  bool answering_ = false;
};

}  // namespace

// The value typed in the memo box goes into every favourite's game file; the
// first missing key is asked above the progress window, and "Нет для Всех"
// holds for the rest of the run.
TEST_F(BulkGui, ValueThroughTheMemoBoxWithNoForAllAtTheFirstMissingKey) {
  Write("gamedata/a.ltx", "[s]\r\nk1=1\r\nk4=4\r\n");
  WriteGroup({"k1", "missing2", "missing3", "k4"});
  TStringList initial;
  initial.Add("old");
  QString shown;
  TypeIntoMemo(Q("40\n5"), &shown);
  QuestionAnswerer answers("BitBtn4");

  EXPECT_TRUE(SetIzbrValues(false, AllSelected(4), "g", initial, false));

  EXPECT_EQ(shown, Q("old"));
  EXPECT_EQ(initial.Strings(), std::vector<AnsiString>{"old"});
  EXPECT_EQ(Read("gamedata/a.ltx"), "[s]\r\nk1= 405\r\nk4= 405\r\n");
  EXPECT_EQ(answers.questions, 1);
  EXPECT_EQ(answers.captions, QStringList{Q("Параметр не существует...")});
  EXPECT_TRUE(answers.progressUp) << "asked while the run is under way";
  EXPECT_TRUE(answers.onTop) << "not hidden behind the progress window";
  EXPECT_FALSE(Form7->isVisible());
  EXPECT_TRUE(Form1->PageControl1->isEnabled());
}

// "Отмена" clicked as the progress window comes up is handled at the first
// row's pump: that row is still written, the run stops before the next, the
// window closes and the tabs are usable again.
TEST_F(BulkGui, CancelInTheProgressWindowStopsTheRun) {
  Write("gamedata/a.ltx", "[s]\r\nk1=0\r\nk2=0\r\nk3=0\r\n");
  WriteGroup({"k1", "k2", "k3"});
  bool disabledWhileUp = false;
  struct ClickOnShow : QObject {
    bool* disabled;
    explicit ClickOnShow(bool* d) : disabled(d) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) {
        bool* seen = disabled;
        // Clicked at the first pump of the run, as the window is up.
        QTimer::singleShot(0, Form7->Button1, [seen] {
          *seen = !Form1->PageControl1->isEnabled();
          Form7->Button1->click();
        });
      }
      return false;
    }
  } clickOnShow(&disabledWhileUp);
  Form7->installEventFilter(&clickOnShow);
  TypeIntoMemo(Q("9"));
  QuestionAnswerer answers("BitBtn2");

  EXPECT_TRUE(SetIzbrValues(false, AllSelected(3), "g", TStringList(), false));

  Form7->removeEventFilter(&clickOnShow);
  EXPECT_EQ(Read("gamedata/a.ltx"), "[s]\r\nk1= 9\r\nk2=0\r\nk3=0\r\n");
  EXPECT_FALSE(ContinueWork);
  EXPECT_TRUE(disabledWhileUp);
  EXPECT_FALSE(Form7->isVisible());
  EXPECT_TRUE(Form1->PageControl1->isEnabled());
  EXPECT_EQ(Ui().GaugePos(), 0);
  EXPECT_EQ(answers.questions, 0);
}
