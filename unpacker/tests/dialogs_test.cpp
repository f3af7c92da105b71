/*
 * GUI tests of the progress dialog, the error boxes and the file and folder choosers, mostly
 * driven through RunUnpacker. WhenShown registers a callback that answers a window by object name.
 * WatchedUi hooks the dialog start and each progress call to run an action on the GUI thread at a
 * chosen point. The fixture resets CancelFlag, ProgressDlgHandle, the decoder thread count and the
 * extraction interface around each test, since these globals outlive a test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <atomic>
#include <functional>
#include <thread>

#include "Dialogs.h"
#include "Extract.h"
#include "GuiHelpers.h"
#include "Packer.h"
#include "ProgressDlg.h"
#include "TestFiles.h"
#include "UnpackerMain.h"

namespace fs = std::filesystem;
using namespace packer;

namespace {

// The dialogs' own interface, but waiting until the dialog is surely open and
// letting a test act on the GUI thread after a given entry's progress.
class WatchedUi : public GuiExtractionUi {
 public:
  // Counts StartProgressDialog calls, so a test can show that no dialog was opened.
  int starts = 0;
  std::atomic<int> progressCalls{0};
  int actAfterEntry = 0;         // 0: act once the dialog has opened
  std::function<void()> action;  // runs on the GUI thread

  // Waits up to 5000 × 1 ms for ProgressDlgHandle to be set, so the action never runs before the
  // dialog exists.
  void StartProgressDialog() override {
    ++starts;
    GuiExtractionUi::StartProgressDialog();
    for (int i = 0; i < 5000 && !ProgressDlgHandle.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (actAfterEntry == 0 && action) OnGuiThread(action);
  }
  void SetProgressPos(int percent) override {
    GuiExtractionUi::SetProgressPos(percent);
    // The count starts at 1 here, so actAfterEntry 0 never matches and the action fires only from
    // StartProgressDialog.
    if (++progressCalls == actAfterEntry && action) OnGuiThread(action);
  }
};

// Five entries named a to e, each holding "data " followed by its name.
std::string FiveFiles() {
  ArchiveSpec spec;
  for (const char* name : {"a", "b", "c", "d", "e"}) spec.Files.push_back({name, std::string("data ") + name});
  return BuildArchive(spec);
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears globals an earlier test may have left set.
    CancelFlag = 0;
    ProgressDlgHandle = nullptr;
  }
  void TearDown() override {
    DestroyProgressDialog();
    // Undoes the single-thread setting some tests make.
    SetDecoderThreads(0);
    CancelFlag = 0;
    SetExtractionUi(nullptr);
  }
  // Writes the bytes to game.db0, a name the chooser's "*.db?" filter accepts, and returns its
  // path.
  std::string Archive(const std::string& bytes) {
    const fs::path p = dir.Path() / "game.db0";
    WriteFile(p, bytes);
    return p.string();
  }
  TempDir dir;
};

}  // namespace

TEST_F(Dialogs, ProgressDialogLooksAsDialog101AndOpensCentredOnTop) {
  ProgressThreadProc();
  TProgressDlg* dlg = ProgressDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(ProgressDlgHandle.load(), dlg);
  EXPECT_EQ(dlg->windowTitle(), "Extracting Files...");
  EXPECT_EQ(dlg->font().pointSize(), 8);
  EXPECT_TRUE(dlg->windowIcon().availableSizes().contains(QSize(32, 32)));
  EXPECT_FALSE(dlg->windowIcon().pixmap(32, 32).isNull());
  EXPECT_TRUE(dlg->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMinMaxButtonsHint);

  // The controls are found by their object names.
  auto* bar = dlg->findChild<QProgressBar*>("1000");
  auto* cancel = dlg->findChild<QPushButton*>("2");
  ASSERT_TRUE(bar && cancel);
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(cancel->text(), "Cancel");
  // Passes when no widget reports focus; otherwise the focus must be on Cancel.
  EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget() : cancel, cancel);

  // 186 by 50 dialog units at base units of 6 by 13, fixed; the controls
  // converted alike.
  EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
  // 186 × 6 / 4 = 279 wide and 50 × 13 / 8 = 81.25, rounded to 81 high.
  EXPECT_EQ(dlg->size(), QSize(279, 81));
  // 7 units give 10.5 → 11 across and 7 × 13 / 8 ≈ 10.6 → 11 down. 172 × 1.5 = 258 wide, and 14 ×
  // 13 / 8 = 22.75 → 23 high.
  EXPECT_EQ(bar->geometry(), QRect(11, 11, 258, 23));
  // 68 × 1.5 = 102 from the left and 50 × 1.5 = 75 wide, the same 23 high as the bar.
  EXPECT_EQ(cancel->geometry(), QRect(102, 47, 75, 23));
  // The button sits in the middle (68 + 50 + 68 = 186), the bar has equal
  // margins (7 + 172 + 7) and both are 14 units high.
  EXPECT_NEAR(cancel->geometry().center().x() * 2, dlg->width(), 2);
  EXPECT_NEAR(bar->x(), dlg->width() - bar->geometry().right() - 1, 1);
  EXPECT_EQ(bar->height(), cancel->height());
  EXPECT_LT(bar->geometry().bottom(), cancel->y());

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect frame = dlg->frameGeometry();
  // Centring is checked with doubled coordinates, so an odd size needs no halving; the tolerance
  // of 1 absorbs rounding.
  EXPECT_NEAR(frame.left() * 2 + frame.width(), screen.left() * 2 + screen.width(), 1);
  EXPECT_NEAR(frame.top() * 2 + frame.height(), screen.top() * 2 + screen.height(), 1);
}

TEST_F(Dialogs, CancelAndEscSetTheFlagAndKeepTheDialogTheCloseBoxEndsIt) {
  ProgressThreadProc();
  TProgressDlg* dlg = ProgressDialog();
  SendKey(dlg, Qt::Key_Escape);
  EXPECT_EQ(CancelFlag.load(), 1);
  EXPECT_TRUE(dlg->isVisible());
  // The flag is reset between actions, so each check sees only what the last action set.
  CancelFlag = 0;
  dlg->findChild<QPushButton*>("2")->click();
  EXPECT_EQ(CancelFlag.load(), 1);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(ProgressDlgHandle.load(), dlg);
  CancelFlag = 0;
  dlg->close();
  EXPECT_EQ(CancelFlag.load(), 1);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(ProgressDlgHandle.load(), nullptr);
}

TEST_F(Dialogs, UnsupportedFileBoxIsOwnedByTheOpenDialogOnly) {
  GuiExtractionUi ui;
  ProgressThreadProc();
  for (bool dialogOpen : {true, false}) {
    SCOPED_TRACE(dialogOpen ? "dialog open" : "dialog closed");
    // The second pass runs with the dialog already closed, so the box must have no owner.
    if (!dialogOpen) ProgressDialog()->close();
    // Starts as a non-null placeholder, so a handler that never ran fails the final comparison
    // instead of matching nullptr.
    QWidget* owner = reinterpret_cast<QWidget*>(1);
    WhenShown("UnsupportedFile", [&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      owner = box->parentWidget();
      EXPECT_EQ(box->windowTitle(), "Error");
      EXPECT_EQ(box->text(), "Unsupported file");
      EXPECT_EQ(box->icon(), QMessageBox::Critical);
      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
      box->button(QMessageBox::Ok)->click();
    });
    std::atomic<bool> done{false};
    // ShowUnsupportedFile blocks until the box closes, so it runs on a worker while this thread
    // pumps events for the box to appear.
    std::thread worker([&] {
      ui.ShowUnsupportedFile();  // waits until the box is closed
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(owner, dialogOpen ? static_cast<QWidget*>(ProgressDialog()) : nullptr);
  }
}

TEST_F(Dialogs, CancelDuringARunStopsAfterTheCurrentEntryAndLeavesTheDialogOpen) {
  // On one thread, so that no later entry has started when the action runs.
  SetDecoderThreads(1);
  WatchedUi ui;
  bool openAfterCancel = false;
  // Clicks Cancel after the second progress call, so only a and b should be written.
  ui.actAfterEntry = 2;
  ui.action = [&] {
    ProgressDialog()->findChild<QPushButton*>("2")->click();
    // Recorded inside the action because the dialog's state is checked at the moment of the click,
    // not after the run.
    openAfterCancel = ProgressDialog()->isVisible() && ProgressDlgHandle.load() != nullptr;
  };
  const fs::path out = dir.Path() / "out";
  EXPECT_EQ(RunUnpacker({Archive(FiveFiles()), out.string()}, true, &ui), 0);
  EXPECT_TRUE(openAfterCancel);
  EXPECT_EQ(Tree(out), (std::map<std::string, std::string>{{"a", "data a"}, {"b", "data b"}}));
}

TEST_F(Dialogs, CloseBoxDuringARunClosesTheDialogAtOnceAndStopsTheWalk) {
  SetDecoderThreads(1);
  WatchedUi ui;
  bool closedAtOnce = false;
  // Closes the dialog after the third progress call, so exactly three files are expected.
  ui.actAfterEntry = 3;
  ui.action = [&] {
    ProgressDialog()->close();
    closedAtOnce = !ProgressDialog()->isVisible() && ProgressDlgHandle.load() == nullptr;
  };
  const fs::path out = dir.Path() / "out";
  EXPECT_EQ(RunUnpacker({Archive(FiveFiles()), out.string()}, true, &ui), 0);
  EXPECT_TRUE(closedAtOnce);
  EXPECT_EQ(Tree(out).size(), 3u);
}

TEST_F(Dialogs, FailureAfterTheCloseBoxShowsItsBoxWithoutOwner) {
  // The dialog is closed while the first entry, a damaged one, is written.
  const std::string archive = Chunk(2, "x") + Chunk(1, EncodeTable({Entry{"bad", 4, 4, 1000}, Entry{"b", 1, 1, 8}}));
  WatchedUi ui;
  // With actAfterEntry 0, the dialog closes as soon as it is open, before the damaged entry's box
  // appears.
  ui.action = [] { ProgressDialog()->close(); };
  // Same non-null placeholder, so a box that is never shown fails the check.
  QWidget* owner = reinterpret_cast<QWidget*>(1);
  WhenShown("UnsupportedFile", [&](QWidget* w) {
    owner = w->parentWidget();
    qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
  });
  const fs::path out = dir.Path() / "out";
  EXPECT_EQ(RunUnpacker({Archive(archive), out.string()}, true, &ui), 0);
  EXPECT_EQ(owner, nullptr);
  // No entry after the failure is written.
  EXPECT_FALSE(fs::exists(out / "b"));
}

TEST_F(Dialogs, DamagedArchiveShowsOneBoxOverTheDialogAndKeepsEarlierFiles) {
  const std::string table = EncodeTable({Entry{"good.txt", 4, 4, 8}, Entry{"bad", 4, 4, 1000}});
  const std::string archive = Chunk(2, "good") + Chunk(1, table);
  WatchedUi ui;
  int boxes = 0;
  // The handler counts boxes, so a second report of the same damage would fail the test.
  WhenShown("UnsupportedFile", [&](QWidget* w) {
    ++boxes;
    EXPECT_EQ(w->parentWidget(), ProgressDialog());
    EXPECT_TRUE(ProgressDialog()->isVisible());
    qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
  });
  const fs::path out = dir.Path() / "out";
  EXPECT_EQ(RunUnpacker({Archive(archive), out.string()}, true, &ui), 0);
  EXPECT_EQ(boxes, 1);
  // The entry written before the damaged one stays on disk.
  EXPECT_EQ(ReadFile(out / "good.txt"), "good");
}

TEST_F(Dialogs, ArchiveWithoutTableShowsNoProgressDialog) {
  WatchedUi ui;
  EXPECT_EQ(RunUnpacker({Archive(Chunk(2, "no table here")), (dir.Path() / "out").string()}, true, &ui), 0);
  EXPECT_EQ(ui.starts, 0);
  // No output folder is created when there is nothing to extract.
  EXPECT_FALSE(fs::exists(dir.Path() / "out"));
}

TEST_F(Dialogs, ArchiveThatCannotBeOpenedShowsTheApplicationErrorAndExitsWith1) {
  QString text;
  QString title;
  WhenShown("ApplicationError", [&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    title = box->windowTitle();
    text = box->text();
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    box->button(QMessageBox::Ok)->click();
  });
  // Exit code 1 comes only from this failure path.
  EXPECT_EQ(RunUnpacker({(dir.Path() / "missing.db0").string()}, true), 1);
  EXPECT_EQ(title, "Application Error");
  EXPECT_TRUE(text.contains("EInOutError")) << text.toStdString();
  EXPECT_TRUE(text.contains("File not found")) << text.toStdString();
}

TEST_F(Dialogs, CancelInTheOpenFileDialogEndsTheRunWithNothingExtracted) {
  // The current folder is the temp folder, so an extraction into it would show up in the tree
  // checked below.
  CurrentDirGuard cd(dir.Path());
  QString title;
  QStringList filters;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  bool folderDialog = false;
  WhenShown("SelectArchiveFile", [&](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    title = d->windowTitle();
    filters = d->nameFilters();
    mode = d->fileMode();
    d->reject();
  });
  // Should the folder dialog follow, it is answered so that the run ends.
  WhenShown(
      "SelectFolder",
      [&](QWidget* w) {
        folderDialog = true;
        qobject_cast<QDialog*>(w)->reject();
      },
      3000, false);
  // Puts an archive in the current folder, so the final count shows nothing was extracted beside
  // it.
  Archive(FiveFiles());
  const int code = RunUnpacker({}, true);
  EXPECT_FALSE(folderDialog);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(title, "Select file to unpack...");
  EXPECT_EQ(filters, QStringList{"Q.U.E.L.M.O.R. game database (*.db?)"});
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  EXPECT_EQ(Tree(dir.Path()).size(), 1u);  // the archive alone
}

// The parameter is true when the folder chooser is cancelled.
class FolderDialog : public Dialogs, public ::testing::WithParamInterface<bool> {};

TEST_P(FolderDialog, OpensOnTheCurrentFolderAndCancelExtractsThere) {
  const bool cancel = GetParam();
  const fs::path cwd = dir.Path() / "cwd";
  const fs::path chosen = dir.Path() / "chosen";
  fs::create_directories(cwd);
  fs::create_directories(chosen);
  const std::string archive = Archive(FiveFiles());
  // The folder chooser must open on this folder, and cancelling it extracts here.
  CurrentDirGuard cd(cwd);
  WhenShown("SelectArchiveFile", [&](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    // Accepts the archive written outside the current folder.
    d->selectFile(QString::fromStdString(archive));
    static_cast<QDialog*>(d)->accept();
  });
  QString title;
  QString openedOn;
  WhenShown("SelectFolder", [&](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    title = d->windowTitle();
    openedOn = d->directory().absolutePath();
    EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
    if (cancel) {
      d->reject();
    } else {
      // Choosing moves the chooser to the chosen folder before accepting.
      d->setDirectory(QString::fromStdString(chosen.string()));
      static_cast<QDialog*>(d)->accept();
    }
  });
  EXPECT_EQ(RunUnpacker({}, true), 0);
  EXPECT_EQ(title, "Select output directory");
  EXPECT_EQ(openedOn.toStdString(), cwd.string());
  // The chosen archive ends up in the global ArchivePath.
  EXPECT_EQ(ArchivePath, archive);
  const fs::path target = cancel ? cwd : chosen;
  EXPECT_EQ(ReadFile(target / "e"), "data e");
  // The folder not used stays empty.
  EXPECT_EQ(Tree(cancel ? chosen : cwd).size(), 0u);
}

// Names the two instances Cancel and Choose.
INSTANTIATE_TEST_SUITE_P(Answer, FolderDialog, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Cancel" : "Choose"; });

// Qt's own texts, dates and numbers are Russian whatever the system's locale,
// as the file and folder choosers' words are.
TEST(QtLanguage, IsRussian) {
  UseRussianForQt();
  EXPECT_EQ(QLocale().language(), QLocale::Russian);
  // A comma decimal point is the Russian locale's.
  EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
  // A translated string differing from the English source shows that Qt's translations are loaded.
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}
