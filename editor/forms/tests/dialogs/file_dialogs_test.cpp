#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <functional>
#include <string>

#include "FileDialogTexts.h"
#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "core/StdFunct.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"

namespace {

class FileDialogs : public GuiFolderTest {
 protected:
  void SetUp() override {
    MakeFolder("filedlg");
    // Pictures, with a kind the file model names at length and a size in KiB.
    Write("pics/red.bmp", std::string(14500, 'B'));
    Write("pics/blue_icon.ico", std::string(4286, 'I'));
    Write("pics/photo_of_the_weapon.jpg", "\xFF\xD8\xFF\xE0 JPEG");
    Write("pics/readme.txt", "no picture");
    Write("gamedata/config/weapons/w_ak74.ltx", "[wpn_ak74]\r\n");
    Write("gamedata/Оружие и броня/a.ltx", "[a]\r\n");
    Form1->show();
  }
  void TearDown() override {
    Form1->hide();
    DropFolder();
  }
};

}  // namespace

// The picture chooser and the three folder choosers, each as it opens:
// every column of its detail view as wide as its longest text and its
// title, every column in view, and the filter line whole.
TEST_F(FileDialogs, ShowEveryColumnAndTheFilterWholeAtTheirOpeningSize) {
  const QString shots = QStringLiteral(QUELMOR_BINARY_DIR "/screenshots");
  QDir().mkpath(shots);
  struct TCase {
    const char* name;
    std::function<void()> open;
  } cases[] = {
      {"picture", [] { Form1->OpenPictureDialog1("pics\\red.bmp"); }},
      {"gamedata",
       [this] {
         Form1->Edit3->setText(ToQ(win_ + "gamedata\\"));
         Form1->SpeedButton3Click();
       }},
      {"favourites",
       [this] {
         IzbrPath = win_;
         Form1->SpeedButton9Click();
       }},
      {"profiles",
       [this] {
         ProfPath = win_ + "gamedata\\";
         Form1->SpeedButton8Click();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    WhenModalOpens([&c, &shots](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(WaitUntilListed(dialog));
      WaitUntil([dialog] { return CutFileDialogText(dialog).empty(); }, 3000);
      EXPECT_EQ(CutFileDialogText(dialog), "");
      dialog->grab().save(QStringLiteral("%1/filedialog_%2.png").arg(shots, QLatin1String(c.name)));
      dialog->reject();
    });
    c.open();
  }
}
