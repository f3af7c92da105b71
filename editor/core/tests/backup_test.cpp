#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "ScriptedUi.h"
#include "TempFolder.h"
#include "core/StdFunct.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"

namespace fs = std::filesystem;

namespace {

constexpr std::time_t kMinute = 1709474700;  // some minute of March 2024

// A gamedata folder and a program folder side by side in a fresh folder.
class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp.Native() / "game");
    fs::create_directories(tmp.Native() / "prog");
    GamePath = tmp.Win() + "game\\";
    SetProgramFolderForTests(tmp.Win() + "prog\\");
    SetClockForTests(kMinute);
  }
  void TearDown() override {
    SetWriteFailureForTests(nullptr);
    SetClockForTests(std::nullopt);
    SetProgramFolderForTests(std::nullopt);
    GamePath.clear();
  }

  void WriteGame(const std::string& rel, const std::string& bytes) { tmp.Write("game/" + rel, bytes); }
  std::string ReadGame(const std::string& rel) { return tmp.Read("game/" + rel); }
  std::string Backup(const std::string& rel) { return "prog/Backup/" + rel; }

  // Every regular file below the temporary folder, relative and with "/".
  std::vector<std::string> AllFiles() {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(tmp.Native()))
      if (e.is_regular_file() && !e.is_symlink())
        files.push_back(fs::relative(e.path(), tmp.Native()).generic_string());
    std::sort(files.begin(), files.end());
    return files;
  }

  TempFolder tmp;
  ScopedScriptedUi ui;
};

}  // namespace

TEST_F(BackupTest, MissingGameFileCreatesNoFolderAtAll) {
  BackupGameFile("config\\missing.ltx", "set");
  EXPECT_FALSE(tmp.Exists("prog/Backup"));
  EXPECT_EQ(ui.ui.pumps, 1);  // the pump runs even when there is nothing to copy
}

TEST_F(BackupTest, CopyLiesInTheGameFilesFoldersAndIsNeverReplacedInItsSet) {
  WriteGame("config/weapons/w.ltx", "first");
  BackupGameFile("config\\weapons\\w.ltx", "s1");
  EXPECT_EQ(tmp.Read(Backup("s1/config/weapons/w.ltx.bak")), "first");

  WriteGame("config/weapons/w.ltx", "second");
  BackupGameFile("config\\weapons\\w.ltx", "s1");
  EXPECT_EQ(tmp.Read(Backup("s1/config/weapons/w.ltx.bak")), "first");
  BackupGameFile("config\\weapons\\w.ltx", "s2");
  EXPECT_EQ(tmp.Read(Backup("s2/config/weapons/w.ltx.bak")), "second");
}

TEST_F(BackupTest, BlankSetNamesGiveTheDatedSetOfTheMomentOtherNamesStayAsTyped) {
  WriteGame("a.ltx", "x");
  const AnsiString dated = FormatBackupTime();
  for (const AnsiString name : {"", "   ", " \t\r\n"}) {
    SCOPED_TRACE("[" + name + "]");
    fs::remove_all(tmp.Native() / "prog/Backup");
    BackupGameFile("a.ltx", name);
    EXPECT_TRUE(tmp.Exists(Backup(dated + "/a.ltx.bak")));
  }
  BackupGameFile("a.ltx", " typed ");
  EXPECT_TRUE(tmp.Exists(Backup(" typed /a.ltx.bak")));

  // The time is taken at each call: a minute later is another set.
  SetClockForTests(kMinute + 60);
  BackupGameFile("a.ltx", "");
  EXPECT_NE(FormatBackupTime(), dated);
  EXPECT_TRUE(tmp.Exists(Backup(FormatBackupTime() + "/a.ltx.bak")));
}

// A set name must stay one folder directly below the backup folder, and the
// name the backup tab lists must restore to the file it came from.
TEST_F(BackupTest, SetNamesWithSeparatorsOrDotsStayOneFolderAndRestoreToTheirFile) {
  WriteGame("config/w.ltx", "original");
  for (const AnsiString name :
       {"a\\b", "a/b", "C:x", "..", ".", "..\\..\\out", "x\\..\\..\\y", "/abs", "Z:\\tmp", ".dot"}) {
    SCOPED_TRACE(name);
    fs::remove_all(tmp.Native() / "prog/Backup");
    BackupGameFile("config\\w.ltx", name);

    std::vector<fs::path> sets;
    for (const auto& e : fs::directory_iterator(tmp.Native() / "prog/Backup")) sets.push_back(e.path());
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_TRUE(fs::exists(sets[0] / "config/w.ltx.bak"));
    EXPECT_EQ(AllFiles().size(), 2u);  // the game file and its one copy, nothing elsewhere

    TStringList found;
    TStringList masks;
    masks.Add("*.bak");
    FindFilesRecursive(tmp.Win() + "prog\\Backup\\", masks, found);
    ASSERT_EQ(found.Count(), 1);
    WriteGame("config/w.ltx", "changed");
    EXPECT_TRUE(RestoreBackupFile(found[0]));
    EXPECT_EQ(ReadGame("config/w.ltx"), "original");
    EXPECT_EQ(AllFiles().size(), 2u);
  }
}

TEST_F(BackupTest, ACopyThatFailsMidwayIsNotLeftInTheSet) {
  const std::string big(300 * 1024, 'q');
  WriteGame("config/big.ltx", big);
  SetWriteFailureForTests([](std::size_t written) { return written > 0; });
  EXPECT_THROW(BackupGameFile("config\\big.ltx", "s"), Exception);
  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(AllFiles(), std::vector<std::string>{"game/config/big.ltx"});

  // So the next backup into the same set makes the full copy.
  BackupGameFile("config\\big.ltx", "s");
  EXPECT_EQ(tmp.Read(Backup("s/config/big.ltx.bak")), big);
}

TEST_F(BackupTest, AGameFileThatCannotBeReadRaisesAndLeavesNoCopy) {
  fs::create_directories(tmp.Native() / "game/dir.ltx");  // a folder: exists, but not as a file
  BackupGameFile("dir.ltx", "s");
  EXPECT_FALSE(tmp.Exists("prog/Backup"));

  WriteGame("a.ltx", "x");
  fs::create_directories(tmp.Native() / "prog/Backup/s/a.ltx.bak/inner");  // the copy's name is taken
  try {
    BackupGameFile("a.ltx", "s");
    ADD_FAILURE() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find("Cannot create file \""), AnsiString::npos);
    EXPECT_NE(e.Message().find("a.ltx.bak"), AnsiString::npos);
  }
}

TEST_F(BackupTest, GameFileNamesLeavingTheGamedataFolderAreNotCopied) {
  tmp.Write("outside.ltx", "x");
  BackupGameFile("..\\outside.ltx", "s");
  EXPECT_FALSE(tmp.Exists("prog/Backup"));
}

TEST_F(BackupTest, RestoreRecreatesADeletedGameFileAndItsFolders) {
  WriteGame("config/deep/w.ltx", "saved");
  BackupGameFile("config\\deep\\w.ltx", "s");
  fs::remove_all(tmp.Native() / "game/config");

  EXPECT_TRUE(RestoreBackupFile("s\\config\\deep\\w.ltx.bak"));
  EXPECT_EQ(ReadGame("config/deep/w.ltx"), "saved");
}

TEST_F(BackupTest, RestoreOfAMissingCopyTouchesNothing) {
  WriteGame("w.ltx", "current");
  EXPECT_FALSE(RestoreBackupFile("s\\w.ltx.bak"));
  EXPECT_FALSE(RestoreBackupFile("s\\gone\\w.ltx.bak"));
  EXPECT_EQ(ReadGame("w.ltx"), "current");
  EXPECT_FALSE(tmp.Exists("game/gone"));
}

TEST_F(BackupTest, ACopyNameWithoutBackslashRestoresDirectlyIntoTheGamedataFolder) {
  tmp.Write("prog/Backup/top.ltx.bak", "loose");
  EXPECT_TRUE(RestoreBackupFile("top.ltx.bak"));
  EXPECT_EQ(ReadGame("top.ltx"), "loose");
}

TEST_F(BackupTest, AFailedRestoreKeepsTheGameFileWhole) {
  const std::string old(200 * 1024, 'o');
  WriteGame("w.ltx", old);
  tmp.Write("prog/Backup/s/w.ltx.bak", std::string(200 * 1024, 'n'));
  SetWriteFailureForTests([](std::size_t written) { return written > 0; });
  EXPECT_THROW(RestoreBackupFile("s\\w.ltx.bak"), EFCreateError);
  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(ReadGame("w.ltx"), old);
  EXPECT_EQ(AllFiles(), (std::vector<std::string>{"game/w.ltx", "prog/Backup/s/w.ltx.bak"}));
}

TEST_F(BackupTest, RestoreKeepsAGameFileLinkALink) {
  WriteGame("real.ltx", "old");
  fs::create_symlink("real.ltx", tmp.Native() / "game/link.ltx");
  tmp.Write("prog/Backup/s/link.ltx.bak", "new");
  EXPECT_TRUE(RestoreBackupFile("s\\link.ltx.bak"));
  EXPECT_TRUE(fs::is_symlink(tmp.Native() / "game/link.ltx"));
  EXPECT_EQ(ReadGame("real.ltx"), "new");
}

TEST_F(BackupTest, ForceDirsCreatesTheMissingFoldersOfADrivePathOnly) {
  ForceDirs("  " + tmp.Win() + "a\\b\\c  ");
  EXPECT_TRUE(fs::is_directory(tmp.Native() / "a/b/c"));
  ForceDirs(tmp.Win() + "a\\b\\c\\d");  // no trailing backslash: still a folder path
  EXPECT_TRUE(fs::is_directory(tmp.Native() / "a/b/c/d"));

  // A file in the way stops the walk silently; nothing deeper is tried.
  tmp.Write("f", "file");
  ForceDirs(tmp.Win() + "f\\g\\h\\");
  EXPECT_FALSE(fs::is_directory(tmp.Native() / "f"));

  // Not a drive path: a relative or network path, a bare drive root, blanks.
  const AnsiString cwd = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(tmp.Win()));
  for (const AnsiString path : {"rel\\sub", "rel", "\\\\server\\share\\rel", "Z:\\", "Z:", "  ", "", "\\rel\\x"}) {
    SCOPED_TRACE(path);
    ForceDirs(path);
  }
  SetCurrentDir(cwd);
  EXPECT_FALSE(fs::exists(tmp.Native() / "rel"));
}

// Below the backup folder no link is followed: a copy is made and restored
// only through real folders, whatever a shared backup tree holds.
TEST_F(BackupTest, LinksBelowTheBackupFolderAreNeverFollowed) {
  WriteGame("a.ltx", "game a");
  WriteGame("config/w.ltx", "game w");
  tmp.Write("outside/secret.txt", "secret");
  tmp.Write("outside/a.ltx.bak", "planted");
  tmp.Write("outside/w.ltx.bak", "planted");
  const fs::path outside = tmp.Native() / "outside";
  const fs::path backup = tmp.Native() / "prog/Backup";
  fs::create_directories(backup / "S1");
  fs::create_directories(backup / "S2");
  fs::create_directory_symlink(outside, backup / "S0");                 // a set folder
  fs::create_directory_symlink(outside, backup / "S1/config");          // a sub-folder
  fs::create_symlink(outside / "secret.txt", backup / "S2/a.ltx.bak");  // the copy itself
  fs::create_symlink(outside / "new.txt", backup / "S3");               // a dangling set

  struct Case {
    const char *set, *file, *copy;
  } cases[] = {
      {"S0", "a.ltx", "S0\\a.ltx.bak"},
      {"S1", "config\\w.ltx", "S1\\config\\w.ltx.bak"},
      {"S2", "a.ltx", "S2\\a.ltx.bak"},
      {"S3", "a.ltx", "S3\\a.ltx.bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copy);
    try {
      BackupGameFile(c.file, c.set);
      ADD_FAILURE() << "no exception";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(),
                "Cannot create file \"" + tmp.Win() + "prog\\Backup\\" + c.copy + "\". " + SysErrorMessage(ELOOP));
    }
    // What a link leads to is no copy to restore either.
    EXPECT_FALSE(RestoreBackupFile(c.copy));
  }
  EXPECT_EQ(ReadGame("a.ltx"), "game a");
  EXPECT_EQ(ReadGame("config/w.ltx"), "game w");
  EXPECT_EQ(AllFiles(), (std::vector<std::string>{"game/a.ltx", "game/config/w.ltx", "outside/a.ltx.bak",
                                                  "outside/secret.txt", "outside/w.ltx.bak"}));
  EXPECT_EQ(tmp.Read("outside/secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(outside / "new.txt"));
}

// The backup folder itself is the user's own setting: a link there is followed.
TEST_F(BackupTest, ABackupFolderThatIsALinkIsFollowed) {
  WriteGame("a.ltx", "saved");
  fs::create_directories(tmp.Native() / "elsewhere");
  fs::create_directory_symlink(tmp.Native() / "elsewhere", tmp.Native() / "prog/Backup");
  BackupGameFile("a.ltx", "s");
  EXPECT_EQ(tmp.Read("elsewhere/s/a.ltx.bak"), "saved");
  WriteGame("a.ltx", "changed");
  EXPECT_TRUE(RestoreBackupFile("s\\a.ltx.bak"));
  EXPECT_EQ(ReadGame("a.ltx"), "saved");
}

// A game file or a copy that is no regular file of a sane size: nothing
// hangs, the copy fails with the open message, nothing is written.
TEST_F(BackupTest, FilesThatAreNoRegularFilesOfASaneSizeAreNeitherCopiedNorRestored) {
  auto sparse = [](const fs::path& p) {
    const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kMaxReadFileBytes + 1), 0);
    close(fd);
  };
  fs::create_directories(tmp.Native() / "prog/Backup/s");
  sparse(tmp.Native() / "game/big.ltx");
  try {
    BackupGameFile("big.ltx", "s");
    ADD_FAILURE() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + GamePath + "big.ltx\". " + SysErrorMessage(EFBIG));
  }
  ASSERT_EQ(mkfifo((tmp.Native() / "game/pipe.ltx").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", tmp.Native() / "game/zero.ltx");
  BackupGameFile("pipe.ltx", "s");  // no file: nothing to copy
  BackupGameFile("zero.ltx", "s");
  EXPECT_TRUE(fs::is_empty(tmp.Native() / "prog/Backup/s"));

  WriteGame("w.ltx", "current");
  sparse(tmp.Native() / "prog/Backup/s/w.ltx.bak");
  EXPECT_THROW(RestoreBackupFile("s\\w.ltx.bak"), EFOpenError);
  ASSERT_EQ(mkfifo((tmp.Native() / "prog/Backup/s/a.ltx.bak").c_str(), 0600), 0);
  EXPECT_FALSE(RestoreBackupFile("s\\a.ltx.bak"));
  EXPECT_EQ(ReadGame("w.ltx"), "current");
  EXPECT_FALSE(fs::exists(tmp.Native() / "game/a.ltx"));
}

// A copy killed midway leaves a temporary file nobody holds; the next copy
// into that folder, of any file, removes it.
TEST_F(BackupTest, ACopyRemovesTheStaleTemporaryFilesOfItsFolder) {
  WriteGame("config/w.ltx", "w");
  tmp.Write(Backup("s/config/.other.ltx.bak.tessquill-tmp-Ab12Cd"), "half");
  BackupGameFile("config\\w.ltx", "s");
  EXPECT_EQ(AllFiles(), (std::vector<std::string>{"game/config/w.ltx", "prog/Backup/s/config/w.ltx.bak"}));
}

TEST(CollectSelectedTreePaths, EachSelectedCopyOnceInTreeOrder) {
  TTreeView tree;
  tree.Nodes = {
      {"set1", true, {{"a.ltx.bak", false, {}}, {"config\\b.ltx.bak", true, {}}}},
      {"set2", false, {{"c.ltx.bak", false, {}}, {"d.ltx.bak", true, {}}}},
      {"set3", false, {{"e.ltx.bak", false, {}}}},
      {"", false, {{"loose.ltx.bak", true, {}}}},
  };
  TStringList list;
  list.Add("stale");
  CollectSelectedTreePaths(tree, list);
  EXPECT_EQ(list.Strings(), (std::vector<AnsiString>{"set1\\a.ltx.bak", "set1\\config\\b.ltx.bak", "set2\\d.ltx.bak",
                                                     "\\loose.ltx.bak"}));
}
