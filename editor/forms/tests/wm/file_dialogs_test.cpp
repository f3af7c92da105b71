#include <gtest/gtest.h>

#include <QFileDialog>
#include <QGuiApplication>
#include <string>

#include "FileDialogTexts.h"
#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "forms/main/MainForm.h"

namespace {

class FileDialogsFramed : public GuiFolderTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no Xvfb and openbox here";
    MakeFolder("wm-filedlg");
    Write("pics/red.bmp", std::string(14500, 'B'));
    Write("pics/blue_icon.ico", std::string(4286, 'I'));
    Write("pics/photo_of_the_weapon.jpg", "\xFF\xD8\xFF\xE0 JPEG");
    Form1->show();
  }
  void TearDown() override {
    Form1->hide();
    DropFolder();
  }
};

}  // namespace

// The picture chooser, the widest of the file dialogs with its preview, on a
// screen of the usual size with the window manager's frame: every column
// and the filter line whole, all of them in view.
TEST_F(FileDialogsFramed, ThePictureChooserShowsEveryColumnAndTheFilterWhole) {
  WhenModalOpens([](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitUntilListed(dialog));
    WaitUntil([dialog] { return CutFileDialogText(dialog).empty(); }, 3000);
    EXPECT_EQ(CutFileDialogText(dialog), "");
    EXPECT_LT(dialog->frameGeometry().width(), dialog->screen()->availableGeometry().width());
    dialog->reject();
  });
  Form1->OpenPictureDialog1("pics\\red.bmp");
}
