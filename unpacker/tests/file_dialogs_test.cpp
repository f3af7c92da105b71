#include <gtest/gtest.h>

#include <QFileDialog>
#include <string>

#include "Dialogs.h"
#include "FileDialogTexts.h"
#include "GuiHelpers.h"
#include "TestFiles.h"
#include "UnpackerMain.h"

namespace fs = std::filesystem;

namespace {

// Every column of the detail view as wide as its longest text and its title,
// all of them in view, and the filter line whole, as the dialog opens.
void ExpectWholeTexts(QWidget* window) {
  auto* dialog = qobject_cast<QFileDialog*>(window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(WaitUntilListed(dialog));
  PumpUntil([dialog] { return CutFileDialogText(dialog).empty(); }, 3000);
  EXPECT_EQ(CutFileDialogText(dialog), "");
  dialog->reject();
}

}  // namespace

// The open-file dialog and the folder dialog in the program's language.
TEST(FileDialogs, BothShowEveryColumnAndTheFilterWholeAtTheirOpeningSize) {
  UseRussianForQt();
  TempDir dir;
  WriteFile(dir.Path() / "gamedata.db0", std::string(14500, 'x'));
  WriteFile(dir.Path() / "gamedata.db1", std::string(300, 'x'));
  fs::create_directories(dir.Path() / "Распакованные данные");
  fs::create_directories(dir.Path() / "out");
  CurrentDirGuard cd(dir.Path());
  WhenShown("SelectArchiveFile", ExpectWholeTexts);
  EXPECT_EQ(SelectArchiveFile(nullptr), "");
  WhenShown("SelectFolder", ExpectWholeTexts);
  EXPECT_EQ(SelectFolder(nullptr, "Select output directory", true, dir.Path().string()), dir.Path().string());
}
