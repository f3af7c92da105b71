/*
 * Checks how Windows-form paths are turned into native paths and back. Drive Z: maps to the root,
 * and other drives map through the dosdevices links of the Wine prefix. Separators and dot
 * segments are normalised, existing names are found without regard to case, and missing names keep
 * the spelling asked for. Trailing blanks and dots of the last name are dropped both by the
 * conversion and by the file operations built on it. Tests that change the environment, the
 * current folder or permissions restore them before they end, ScopedEnv doing this for variables.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

using platform_test::TempDir;

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // std::nullopt removes it.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied now, because the storage getenv returned may be overwritten by the
    // setenv that follows.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  // Restores the saved value, or removes the variable if it was unset before, so later tests see
  // the environment as it was.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name passed in must outlive this object; string literals do.
  const char* name_;
  // Empty means the variable did not exist when this object was made.
  std::optional<std::string> old_;
};

}  // namespace

// The folder named no-such-root-q is meant not to exist, so no lookup changes the spelling. Only
// the handling of drive letters, mixed or doubled separators, "." and "..", and root-relative
// paths is tested here.
TEST(Paths, WindowsFormToNativeWithoutLookup) {
  struct Case {
    const char* win;
    const char* native;
  };
  // Names below a folder that does not exist keep their spelling.
  const Case cases[] = {
      {"Z:\\", "/"},
      {"z:", "/"},
      {"Z:\\no-such-root-q\\Sub\\File.TXT", "/no-such-root-q/Sub/File.TXT"},
      {"Z:/no-such-root-q/a\\b/", "/no-such-root-q/a/b/"},
      {"Z:\\\\no-such-root-q\\\\a", "/no-such-root-q/a"},
      {"Z:\\no-such-root-q\\a\\.\\b\\..\\c", "/no-such-root-q/a/c"},
      {"Z:\\..\\no-such-root-q", "/no-such-root-q"},
      {"\\no-such-root-q\\x", "/no-such-root-q/x"},
  };
  // The Windows form is streamed so that a failure names its case.
  for (const auto& c : cases) EXPECT_EQ(ToNativePath(c.win), c.native) << c.win;
  // code-page names become UTF-8
  EXPECT_EQ(ToNativePath(Ansi("Z:\\no-such-root-q\\Папка\\файл.ltx")), "/no-such-root-q/Папка/файл.ltx");
}

// An absolute native path gains the Z: drive and relative paths gain none. Separators become
// backslashes and UTF-8 names go back to the code page.
TEST(Paths, NativeToWindowsForm) {
  EXPECT_EQ(FromNativePath("/"), "Z:\\");
  EXPECT_EQ(FromNativePath("/home/user/game/"), "Z:\\home\\user\\game\\");
  EXPECT_EQ(FromNativePath("/home//user"), "Z:\\home\\user");
  EXPECT_EQ(FromNativePath("/игра/данные"), Ansi("Z:\\игра\\данные"));
  EXPECT_EQ(FromNativePath("rel/x"), "rel\\x");
  // Round trips keep a trailing backslash, and the bare root stays "Z:\".
  for (const char* win : {"Z:\\a\\b", "Z:\\a\\b\\", "Z:\\"}) EXPECT_EQ(FromNativePath(ToNativePath(win)), win);
}

TEST(Paths, ComponentsAreFoundWithoutRegardToCase) {
  TempDir dir;
  dir.Write("GameData/Config/Папка/W_Pistol.LTX", "x");
  // Every component, including the non-ASCII folder, is asked for in a different case from how it
  // is stored.
  const AnsiString asked = dir.Win() + Ansi("gamedata\\CONFIG\\пАПКА\\w_pistol.ltx");
  EXPECT_EQ(ToNativePath(asked), dir.N("GameData/Config/Папка/W_Pistol.LTX"));
  EXPECT_TRUE(FileExists(asked));
  // a missing name keeps its spelling, also below found folders
  EXPECT_EQ(ToNativePath(dir.Win() + "GAMEDATA\\New\\Name.Ltx"), dir.N("GameData/New/Name.Ltx"));
  EXPECT_EQ(ToNativePath(dir.Win() + "gamedata\\config\\"), dir.N("GameData/Config/"));
  // the exact name wins over a case variant
  dir.Write("GameData/config/w.ltx", "y");
  // Both "Config" and "config" now exist, and the exactly spelled one is chosen.
  EXPECT_EQ(ToNativePath(dir.Win() + "GameData\\config\\w.ltx"), dir.N("GameData/config/w.ltx"));
  EXPECT_EQ(ToNativePath(dir.Win() + Ansi("GameData\\Config\\Папка")), dir.N("GameData/Config/Папка"));
}

TEST(Paths, TrailingBlanksAndDotsOfTheLastNameAreDropped) {
  struct Case {
    const char* win;
    const char* native;
  };
  const Case cases[] = {
      {"Z:\\no-such-root-q\\w_ak74.ltx ", "/no-such-root-q/w_ak74.ltx"},
      {"Z:\\no-such-root-q\\w_ak74.ltx. .", "/no-such-root-q/w_ak74.ltx"},
      {"Z:\\no-such-root-q\\a.b..c.", "/no-such-root-q/a.b..c"},
      // a last name of nothing but dots and blanks names its folder; "." and ".." keep their meaning
      {"Z:\\no-such-root-q\\a\\...", "/no-such-root-q/a/"},
      {"Z:\\no-such-root-q\\a\\ ", "/no-such-root-q/a/"},
      {"Z:\\no-such-root-q\\a\\.. ", "/no-such-root-q/a/"},
      {"Z:\\no-such-root-q\\a\\..", "/no-such-root-q"},
      {"Z:\\no-such-root-q\\a\\.", "/no-such-root-q/a"},
      {"Z:\\ ", "/"},
      {"rel\\x. ", "rel/x"},
      {"...", "."},
      // only the last name, and only when the path does not end in a separator
      {"Z:\\no-such-root-q\\a \\b.\\c", "/no-such-root-q/a /b./c"},
      {"Z:\\no-such-root-q\\a. \\", "/no-such-root-q/a. /"},
      {"Z:\\no-such-root-q\\...\\x", "/no-such-root-q/.../x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToNativePath(c.win), c.native) << '"' << c.win << '"';

  TempDir dir;
  dir.Write("Config/W_AK74.ltx", "game");
  // The folder and the file are found on disk and then the trailing ". " is dropped, so the stored
  // spelling W_AK74.ltx comes back.
  EXPECT_EQ(ToNativePath(dir.Win() + "config\\w_ak74.LTX. "), dir.N("Config/W_AK74.ltx"));
  EXPECT_TRUE(FileExists(dir.Win() + "config\\w_ak74.ltx "));
  EXPECT_TRUE(DirectoryExists(dir.Win() + "config\\. "));
  // The trailing dots are dropped before writing, so the file created is new.ltx inside the
  // existing Config folder.
  WriteFileAtomic(dir.Win() + "config\\new.ltx..", "n");
  EXPECT_EQ(dir.Read("Config/new.ltx"), "n");
  EXPECT_TRUE(RenameFile(dir.Win() + "config\\new.ltx", dir.Win() + "config\\Renamed.ltx  "));
  EXPECT_EQ(dir.Read("Config/Renamed.ltx"), "n");
  // Unlike ToNativePath on the same file, the target form keeps the asked spelling of the last
  // name and resolves only the folders.
  EXPECT_EQ(ToNativeTargetPath(dir.Win() + "CONFIG\\w_ak74.ltx ."), dir.N("Config/w_ak74.ltx"));
}

TEST(Paths, ExistingPrefixIsKeptAndOnlyMissingNamesAreLookedUp) {
  TempDir dir;
  dir.Write("Game/Data/Sub/File.ltx", "x");
  dir.Write("Game/data/other.ltx", "y");
  struct Case {
    const char* rel;
    const char* native;
  };
  const Case cases[] = {
      {"Game\\Data\\Sub\\File.ltx", "Game/Data/Sub/File.ltx"},
      {"Game\\Data\\sub\\file.LTX", "Game/Data/Sub/File.ltx"},
      {"Game\\data\\other.ltx", "Game/data/other.ltx"},
      // "data" exists as spelt, so the walk goes on in it and finds no "Sub"
      {"Game\\data\\Sub\\File.ltx", "Game/data/Sub/File.ltx"},
      // of two case variants the smaller by code
      {"GAME\\DATA\\SUB\\", "Game/Data/Sub/"},
      {"game\\Data\\Sub\\New.ltx", "Game/Data/Sub/New.ltx"},
      {"Game\\Data\\Missing\\sub\\file.ltx", "Game/Data/Missing/sub/file.ltx"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToNativePath(dir.Win() + c.rel), dir.N(c.native)) << c.rel;

  // A folder that can be passed but not read: names spelt exactly still resolve.
  if (geteuid() != 0) {
    // Execute-only permission lets the walk pass through the folder but forbids listing it. Root
    // ignores permissions, so the branch is skipped when running as root.
    ASSERT_EQ(chmod(dir.N("Game/Data").c_str(), 0111), 0);
    EXPECT_EQ(ToNativePath(dir.Win() + "Game\\Data\\Sub\\File.ltx"), dir.N("Game/Data/Sub/File.ltx"));
    // Without a listing, "SUB" cannot be matched to "Sub", so it keeps its spelling.
    EXPECT_EQ(ToNativePath(dir.Win() + "Game\\Data\\SUB\\File.ltx"), dir.N("Game/Data/SUB/File.ltx"));
    // Permissions are restored so that TempDir can remove the tree.
    chmod(dir.N("Game/Data").c_str(), 0755);
  }
}

TEST(Paths, NamesOutsideTheCodePageCanBeReachedAsListed) {
  TempDir dir;
  dir.Write("\xE9t\xE9.ltx", "latin-1 bytes");  // not UTF-8 on disk
  dir.Write("日本.ltx", "wide");
  // Each '?' stands for one stored character that the code page cannot spell, so such files stay
  // reachable by the name they are listed under.
  EXPECT_EQ(ToNativePath(dir.Win() + "?t?.LTX"), dir.N("\xE9t\xE9.ltx"));
  EXPECT_EQ(ToNativePath(dir.Win() + "??.ltx"), dir.N("日本.ltx"));
}

TEST(Paths, DrivesMapThroughTheWinePrefix) {
  TempDir dir;
  dir.Mkdir("prefix/dosdevices");
  dir.Mkdir("prefix/drive_c/Games");
  // The relative link resolves from inside dosdevices, as the prefix layout expects.
  ASSERT_EQ(symlink("../drive_c", dir.N("prefix/dosdevices/c:").c_str()), 0);
  ScopedEnv prefix("WINEPREFIX", dir.N("prefix"));
  // The result goes through the c: link without resolving it, and "games" is matched to "Games".
  EXPECT_EQ(ToNativePath("C:\\games\\x.txt"), dir.N("prefix/dosdevices/c:/Games/x.txt"));
  EXPECT_TRUE(DirectoryExists("c:\\GAMES"));
  // unmapped drives do not exist, and nothing can be created on them
  for (const char* win : {"D:\\", "D:\\a", "Q:\\games\\x.txt"}) {
    EXPECT_FALSE(DirectoryExists(win)) << win;
    EXPECT_FALSE(FileExists(win)) << win;
  }
  // A drive with no link cannot be written to: CreateDir reports false and WriteFileAtomic throws.
  EXPECT_FALSE(CreateDir("D:\\a"));
  EXPECT_THROW(WriteFileAtomic("D:\\a.txt", "x"), EInOutError);
}

TEST(Paths, DefaultPrefixIsInTheHomeFolder) {
  TempDir dir;
  dir.Mkdir(".wine/dosdevices");
  dir.Mkdir("d_drive");
  // An absolute link target works as well as the relative one used for drive c.
  ASSERT_EQ(symlink(dir.N("d_drive").c_str(), dir.N(".wine/dosdevices/d:").c_str()), 0);
  ScopedEnv home("HOME", dir.Native());
  // With WINEPREFIX unset, HOME/.wine is used as the prefix.
  ScopedEnv noPrefix("WINEPREFIX", std::nullopt);
  EXPECT_TRUE(DirectoryExists("D:\\"));
  EXPECT_FALSE(DirectoryExists("E:\\"));
}

TEST(Paths, ProgramFolderIsTheExecutablesFolder) {
  SetProgramFolderForTests(std::nullopt);
  // The kernel link to the running binary gives the expected folder independently of the code
  // under test.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  EXPECT_EQ(ProgramFolder(), FromNativePath(exe) + "\\");
  // the current folder plays no part
  TempDir dir;
  const AnsiString before = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(dir.Win()));
  EXPECT_EQ(ProgramFolder(), FromNativePath(exe) + "\\");
  // An override without a trailing backslash still comes back with one.
  SetProgramFolderForTests(AnsiString("Z:\\tmp\\prog"));
  EXPECT_EQ(ProgramFolder(), "Z:\\tmp\\prog\\");
  SetProgramFolderForTests(std::nullopt);
  // The current folder belongs to the whole process, so it is put back for later tests.
  ASSERT_TRUE(SetCurrentDir(before));
}

TEST(Paths, CurrentFolderAndExpandingNames) {
  TempDir dir;
  dir.Mkdir("Sub");
  const AnsiString before = GetCurrentDir();
  // The folder is found without regard to case, and the trailing backslash is accepted.
  ASSERT_TRUE(SetCurrentDir(dir.Win() + "sub\\"));
  // The expected value is canonical because GetCurrentDir reports the folder with links resolved.
  EXPECT_EQ(GetCurrentDir(), FromNativePath(std::filesystem::canonical(dir.N("Sub")).string()));
  EXPECT_EQ(ExpandFileName("a/b.txt"), GetCurrentDir() + "\\a\\b.txt");
  EXPECT_EQ(ExpandFileName("C:\\x"), "C:\\x");
  // A root-relative name gets drive Z:, while a name with a drive (line above) is left as it is.
  EXPECT_EQ(ExpandFileName("\\x"), "Z:\\x");
  EXPECT_FALSE(SetCurrentDir(dir.Win() + "missing"));
  // An empty name fails instead of leaving the current folder unchanged and reporting success.
  EXPECT_FALSE(SetCurrentDir(""));
  ASSERT_TRUE(SetCurrentDir(before));
  EXPECT_EQ(GetCurrentDir(), before);
}
