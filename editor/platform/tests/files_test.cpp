/*
 * Tests the platform file layer through Windows-style paths: dir.Win() is a folder prefix in that
 * form, and names are handed in with other letter case to show that lookup ignores case, Cyrillic
 * included. It covers existence checks, renames, mask matching, listing order, whole-file writes
 * that replace the file in one step, byte reads and copies, stream error texts, and starting
 * outside programs. Some tests change process-wide state: the write-failure hook, the shell-open
 * hook, PATH and the current folder. Each test sets such state back before it ends, so later tests
 * see the defaults.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/Files.h"
#include "support/TempDir.h"

using platform_test::TempDir;

namespace {

// Clears the write-failure hook however the test ends.
struct FailureHook {
  // The hook gets a count of bytes written and, as these tests use it, a true result makes that
  // write fail; for example, `written >= 2` lets two bytes through and fails the write that would
  // pass them.
  explicit FailureHook(std::function<bool(std::size_t)> f) { SetWriteFailureForTests(std::move(f)); }
  // Runs even when an ASSERT returns early or an exception leaves the scope, so no later test
  // inherits failing writes.
  ~FailureHook() { SetWriteFailureForTests(nullptr); }
};

// Masking with 07777 keeps the permission, set-id and sticky bits and drops the file-type bits. A
// failed stat gives 0, so a missing file never matches a real mode. stat follows links, so a
// link's path yields its target's mode.
mode_t Mode(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sorted by std::sort's byte order, so assertions do not depend on listing order. For example,
// "Two.LTX" comes before "folder.ltx" because 'T' (0x54) is below 'f' (0x66).
std::vector<AnsiString> Names(const std::vector<TSearchRec>& recs) {
  std::vector<AnsiString> names;
  for (const auto& r : recs) names.push_back(r.Name);
  std::sort(names.begin(), names.end());
  return names;
}

// Only what the test put there: no temporary file may be left behind.
std::vector<std::string> Entries(const TempDir& dir) {
  // Native names straight from the file system, sorted the same way, so any temporary file a
  // writer left behind would show as an extra entry.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Native())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(Files, ExistenceCreationAndDeletion) {
  TempDir dir;
  dir.Write("File.txt", "x");
  dir.Mkdir("Folder");
  // "file.TXT" finds "File.txt" because names are matched without regard to case.
  EXPECT_TRUE(FileExists(dir.Win() + "file.TXT"));
  EXPECT_FALSE(FileExists(dir.Win() + "folder"));  // a folder is no file
  EXPECT_TRUE(DirectoryExists(dir.Win() + "FOLDER\\"));
  EXPECT_FALSE(DirectoryExists(dir.Win() + "File.txt"));
  EXPECT_FALSE(FileExists(dir.Win() + "none"));

  // The Windows-style path takes the name through Ansi, while dir.N is handed the native spelling
  // of the same folder.
  EXPECT_TRUE(CreateDir(dir.Win() + Ansi("Новая")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.N("Новая")));
  // Case folding covers Cyrillic too, so "НОВАЯ" names the folder just made and CreateDir refuses
  // it.
  EXPECT_FALSE(CreateDir(dir.Win() + Ansi("НОВАЯ")));  // exists under another case
  EXPECT_FALSE(CreateDir(dir.Win() + "a\\b"));         // no parents made

  EXPECT_FALSE(DeleteFile(dir.Win() + "folder"));
  EXPECT_TRUE(DeleteFile(dir.Win() + "FILE.txt"));
  EXPECT_FALSE(dir.Exists("File.txt"));
  // The file is gone, so a second delete under any case reports failure.
  EXPECT_FALSE(DeleteFile(dir.Win() + "FILE.txt"));
  EXPECT_TRUE(RemoveDir(dir.Win() + "folder"));
  EXPECT_FALSE(DirectoryExists(dir.Win() + "Folder"));
}

TEST(Files, OnlyRegularFilesCountAsFiles) {
  TempDir dir;
  dir.Write("plain.ltx", "x");
  dir.Mkdir("folder");
  ASSERT_EQ(mkfifo(dir.N("pipe.ltx").c_str(), 0600), 0);
  ASSERT_EQ(symlink("plain.ltx", dir.N("to_plain.ltx").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", dir.N("to_device.ltx").c_str()), 0);
  ASSERT_EQ(symlink("pipe.ltx", dir.N("to_pipe.ltx").c_str()), 0);
  ASSERT_EQ(symlink("folder", dir.N("to_folder.ltx").c_str()), 0);
  ASSERT_EQ(symlink("nothing", dir.N("dangling.ltx").c_str()), 0);
  // Binding a Unix socket to sockPath leaves a socket file in the folder, one more kind of entry
  // that is no regular file.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = dir.N("sock.ltx");
  // addr is zero-filled and the path must be shorter than sun_path, so the copied bytes stay
  // followed by a terminator.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  struct Case {
    const char* name;
    bool file;
  };
  const Case cases[] = {
      {"PLAIN.ltx", true},      {"to_plain.ltx", true}, {"pipe.ltx", false},
      {"to_pipe.ltx", false},   {"sock.ltx", false},    {"to_device.ltx", false},
      {"to_folder.ltx", false}, {"folder", false},      {"dangling.ltx", false},
  };
  // Links count as files only when their target is a regular file: to_plain.ltx passes, while the
  // links to a pipe, a device, a folder or nothing do not.
  for (const Case& c : cases) EXPECT_EQ(FileExists(dir.Win() + c.name), c.file) << c.name;
  EXPECT_FALSE(FileExists("Z:\\dev\\null"));
  close(sock);
}

TEST(Files, RenameNeverReplacesButChangesCase) {
  TempDir dir;
  dir.Write("a.txt", "A");
  dir.Write("B.txt", "B");
  EXPECT_FALSE(RenameFile(dir.Win() + "a.txt", dir.Win() + "B.txt"));
  // "b.TXT" names the existing "B.txt" when case is ignored, so it counts as a taken target and
  // nothing is replaced.
  EXPECT_FALSE(RenameFile(dir.Win() + "a.txt", dir.Win() + "b.TXT"));  // the same name to Windows
  EXPECT_EQ(dir.Read("a.txt"), "A");
  EXPECT_EQ(dir.Read("B.txt"), "B");

  // A rename that changes only the case of a name succeeds, even though the new name matches the
  // source itself.
  EXPECT_TRUE(RenameFile(dir.Win() + "a.txt", dir.Win() + "A.TXT"));
  EXPECT_FALSE(dir.Exists("a.txt"));
  EXPECT_EQ(dir.Read("A.TXT"), "A");

  // The source is found as "a.txt" though it is now stored as "A.TXT", because the old name is
  // also looked up without regard to case.
  EXPECT_TRUE(RenameFile(dir.Win() + "a.txt", dir.Win() + Ansi("Ж.txt")));
  EXPECT_EQ(dir.Read("Ж.txt"), "A");
  EXPECT_FALSE(RenameFile(dir.Win() + "missing", dir.Win() + "x"));
  dir.Mkdir("Sub");
  EXPECT_TRUE(RenameFile(dir.Win() + "sub", dir.Win() + "SUB"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.N("SUB")));
}

TEST(Files, MaskMatching) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  const Case cases[] = {
      {"w_pistol.ltx", "*.ltx", true},
      {"W_PISTOL.LTX", "*.ltx", true},
      {"a.ltx.bak", "*.ltx", false},
      {"a.bak", "*.*", true},
      {"noext", "*.*", true},
      {".", "*.*", true},
      {"..", "*", true},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"abbc", "a*c", true},
      {"abcd", "a*c", false},
      {"x", "", false},
      {"file.izbr", "*.izbr", true},
      {"dir.IZBR", "*.izbr", true},
      {"a b.txt", "a *", true},
      {"Привет.ltx", "пРИВЕТ.*", true},
      {"ёж", "Ё?", true},
      {"еж", "ё*", false},
  };
  // Name and mask both go through Ansi, so the Cyrillic rows compare code-page letters. In the
  // last row "е" does not match "ё", which shows the two are distinct letters.
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(Ansi(c.name), Ansi(c.mask)), c.match) << c.name << " ~ " << c.mask;
}

TEST(Files, ListingWithMasks) {
  TempDir dir;
  dir.Write("one.ltx", "12345");
  dir.Write("Two.LTX", "");
  dir.Write(".hidden.ltx", "");
  dir.Write("other.txt", "");
  dir.Mkdir("folder.ltx");
  dir.Mkdir(".git");
  dir.Write("Папка/x", "");

  const auto all = ListFolder(dir.Win(), "*.*");
  EXPECT_EQ(Names(all), (std::vector<AnsiString>{".", "..", ".git", ".hidden.ltx", "Two.LTX", "folder.ltx", "one.ltx",
                                                 "other.txt", Ansi("Папка")}));
  for (const auto& r : all) {
    // Hidden is set exactly for names that start with a dot.
    EXPECT_EQ(r.Hidden, r.Name[0] == '.') << r.Name;
    EXPECT_EQ(r.Directory,
              r.Name == "." || r.Name == ".." || r.Name == ".git" || r.Name == "folder.ltx" || r.Name == Ansi("Папка"))
        << r.Name;
    if (r.Name == "one.ltx") {
      EXPECT_EQ(r.Size, 5);
    }
  }
  EXPECT_EQ(Names(ListFolder(dir.Win(), "*.ltx")),
            (std::vector<AnsiString>{".hidden.ltx", "Two.LTX", "folder.ltx", "one.ltx"}));
  // The folder is reached by a Cyrillic name in the other case.
  EXPECT_EQ(Names(ListFolder(dir.Win() + Ansi("пАПКА"), "*")), (std::vector<AnsiString>{".", "..", "x"}));
  // A missing folder or an empty mask gives an empty list rather than an exception.
  EXPECT_TRUE(ListFolder(dir.Win() + "missing", "*.*").empty());
  EXPECT_TRUE(ListFolder(dir.Win(), "").empty());
}

TEST(Files, ListingsComeInWindowsOrder) {
  TempDir dir;
  // Created in an order unlike the expected one, so the file system's own
  // order cannot pass for it.
  for (const char* name :
       {"b", "_u", "ab", "-dash", "A.b", "a b", "Жук", "B", "a.b", "еж", "Ёж", "Ab", "日本/x", "中/y"})
    dir.Write(name, "");
  dir.Mkdir("a");
  std::vector<AnsiString> names;
  for (const auto& r : ListFolder(dir.Win(), "*")) names.push_back(r.Name);
  // By the upper-case letters of the code page (so "_" after the letters and
  // Ё before Е, as the file system of Windows has it), then by code.
  EXPECT_EQ(names, (std::vector<AnsiString>{".", "..", "-dash", "?", "??", "a", "a b", "A.b", "a.b", "Ab", "ab", "B",
                                            "b", "_u", Ansi("Ёж"), Ansi("еж"), Ansi("Жук")}));

  // The walk of a tree lists the same way and reaches each folder by the name
  // read, even where the code page cannot spell it.
  TResolvedFolder folder(dir.Win());
  std::vector<AnsiString> below;
  for (const auto& r : folder.Entries()) {
    EXPECT_EQ(r.Size, 0) << r.Name;
    EXPECT_EQ(r.Directory, r.Name == "." || r.Name == ".." || r.Name == "a" || r.Name == "?" || r.Name == "??")
        << r.Name;
    // Only real subfolders carry an identity; "." and ".." and files carry none.
    EXPECT_EQ(r.Identity.has_value(), r.Name == "a" || r.Name == "?" || r.Name == "??") << r.Name;
    if (r.Name == "?" || r.Name == "??")
      for (const auto& inner : folder.Sub(r).Entries()) below.push_back(r.Name + "\\" + inner.Name);
  }
  EXPECT_EQ(below, (std::vector<AnsiString>{"?\\.", "?\\..", "?\\y", "??\\.", "??\\..", "??\\x"}));
  TFileIdentity viaName, viaFolder;
  ASSERT_TRUE(GetFileIdentity(dir.Win() + "A", viaName));
  ASSERT_TRUE(TResolvedFolder(dir.Win() + "a\\").Identity(viaFolder));
  // "A" resolves to folder "a" regardless of case, and both ways of getting the identity must
  // agree.
  EXPECT_EQ(viaName, viaFolder);
  EXPECT_TRUE(TResolvedFolder(dir.Win() + "missing\\").Entries().empty());
  EXPECT_FALSE(TResolvedFolder(dir.Win() + "missing\\").Identity(viaFolder));
}

TEST(Files, WholeFileWriteReplacesAtOnce) {
  TempDir dir;
  dir.Write("f.ini", "old");
  chmod(dir.N("f.ini").c_str(), 0640);
  WriteFileAtomic(dir.Win() + "F.INI", "new\r\n");
  EXPECT_EQ(dir.Read("f.ini"), "new\r\n");
  EXPECT_EQ(Mode(dir.N("f.ini")), 0640u);
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"f.ini"}));

  WriteFileAtomic(dir.Win() + Ansi("новый.ini"), "");
  EXPECT_TRUE(dir.Exists("новый.ini"));
  EXPECT_EQ(
      Mode(dir.N("новый.ini")), 0666u & ~[] {
        const mode_t m = umask(0);
        umask(m);
        return m;
      }());
}

TEST(Files, WholeFileWriteGoesThroughLinks) {
  TempDir dir;
  dir.Write("real/target.ini", "old");
  chmod(dir.N("real/target.ini").c_str(), 0600);
  ASSERT_EQ(symlink("real/target.ini", dir.N("link.ini").c_str()), 0);
  ASSERT_EQ(symlink("link.ini", dir.N("link2.ini").c_str()), 0);
  // link2.ini leads to link.ini and then to real/target.ini. Both links stay links, and only the
  // final target gets the new bytes while keeping its 0600 mode.
  WriteFileAtomic(dir.Win() + "link2.ini", "new");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.N("link2.ini")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.N("link.ini")));
  EXPECT_EQ(dir.Read("real/target.ini"), "new");
  EXPECT_EQ(Mode(dir.N("real/target.ini")), 0600u);
  // a link to a file not yet there creates that file
  ASSERT_EQ(symlink("real/later.ini", dir.N("dangling.ini").c_str()), 0);
  WriteFileAtomic(dir.Win() + "dangling.ini", "x");
  EXPECT_EQ(dir.Read("real/later.ini"), "x");
}

TEST(Files, FailedWriteLeavesTheOldFile) {
  TempDir dir;
  const std::string old(200000, 'o');
  dir.Write("big.ini", old);
  const std::string fresh(300000, 'n');
  // 0 fails before any byte, 1 after the first, and 300000 is the full length of fresh, so that
  // case trips only once every byte is written. In each case the old 200000 bytes must survive.
  for (std::size_t failAt : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{300000}}) {
    FailureHook hook([failAt](std::size_t written) { return written >= failAt; });
    try {
      WriteFileAtomic(dir.Win() + "big.ini", fresh);
      ADD_FAILURE() << failAt;
    } catch (const EInOutError& e) {
      // The exception text is just the system message for EIO, with no path in it.
      EXPECT_EQ(e.Message(), SysErrorMessage(EIO));
    }
    EXPECT_EQ(dir.Read("big.ini"), old) << failAt;
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"big.ini"})) << failAt;
  }
  {
    FailureHook hook([](std::size_t written) { return written > 0; });
    EXPECT_THROW(CopyFileBytes(dir.Win() + "big.ini", dir.Win() + "copy.bak"), EFCreateError);
    EXPECT_FALSE(dir.Exists("copy.bak"));  // not even a half copy
  }
  // a read-only file is refused, also for root
  chmod(dir.N("big.ini").c_str(), 0444);
  EXPECT_NE(TryWriteFileAtomic(dir.Win() + "big.ini", "x"), 0);
  EXPECT_EQ(dir.Read("big.ini"), old);
  EXPECT_NE(TryWriteFileAtomic(dir.Win() + "missing\\x.ini", "x"), 0);
  dir.Mkdir("d");
  EXPECT_NE(TryWriteFileAtomic(dir.Win() + "d", "x"), 0);
}

TEST(Files, ReadingAndCopyingBytes) {
  TempDir dir;
  std::string all;
  // Every byte value twice over, so a stop at a zero byte or any line-break translation would
  // change the copy.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  dir.Write("src.bin", all + all);
  CopyFileBytes(dir.Win() + "SRC.BIN", dir.Win() + "dst.bak");
  EXPECT_EQ(dir.Read("dst.bak"), all + all);
  std::string read;
  int err = 0;
  EXPECT_TRUE(ReadFileBytes(dir.Win() + "dst.bak", read, &err));
  EXPECT_EQ(read, all + all);
  EXPECT_FALSE(ReadFileBytes(dir.Win() + "none", read, &err));
  EXPECT_EQ(err, ENOENT);
  // A failed read leaves the output string empty, not holding the earlier bytes.
  EXPECT_TRUE(read.empty());
  dir.Mkdir("sub");
  EXPECT_FALSE(ReadFileBytes(dir.Win() + "sub", read, &err));
  try {
    CopyFileBytes(dir.Win() + "none", dir.Win() + "x.bak");
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    // The message is built as "Cannot open file \"<path>\". " followed by the system text, with
    // the path as it was handed in.
    EXPECT_EQ(e.Message(), "Cannot open file \"" + dir.Win() + "none\". No such file or directory");
  }
  EXPECT_FALSE(dir.Exists("x.bak"));
}

TEST(Files, StreamErrorsCarryTheExactTexts) {
  TempDir dir;
  try {
    // The folder "нет" does not exist, so creating the stream fails and the message quotes the
    // path in its Windows form.
    TFileStream s(dir.Win() + Ansi("нет\\файл.txt"), fmCreate);
    ADD_FAILURE();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(),
              "Cannot create file \"" + dir.Win() + Ansi("нет\\файл.txt") + "\". No such file or directory");
  }
  try {
    TFileStream s(dir.Win() + "none.txt", fmOpenRead | fmShareDenyWrite);
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + dir.Win() + "none.txt\". No such file or directory");
  }
}

TEST(Files, CreatedStreamReplacesTheFileOnlyWhenFinished) {
  TempDir dir;
  dir.Write("src.txt", "source bytes");
  dir.Write("dst.txt", "old");
  {
    TFileStream src(dir.Win() + "src.txt", fmOpenRead);
    TFileStream dst(dir.Win() + "dst.txt", fmCreate);
    dst.CopyFrom(src, 0);
    EXPECT_EQ(dir.Read("dst.txt"), "old");  // nothing replaced while writing
  }
  EXPECT_EQ(dir.Read("dst.txt"), "source bytes");

  // an exception on the way leaves the old file
  try {
    TFileStream dst(dir.Win() + "dst.txt", fmCreate);
    dst.WriteBuffer("half", 4);
    // dst is destroyed while the exception unwinds, before it is finished, so its four bytes never
    // replace the file.
    throw std::runtime_error("source failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(dir.Read("dst.txt"), "source bytes");
  {
    FailureHook hook([](std::size_t written) { return written >= 2; });
    TFileStream dst(dir.Win() + "dst.txt", fmCreate);
    // The hook lets two bytes through, so WriteBuffer raises EWriteError and destroying the stream
    // leaves the old file.
    EXPECT_THROW(dst.WriteBuffer("abcd", 4), EWriteError);
  }
  EXPECT_EQ(dir.Read("dst.txt"), "source bytes");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"dst.txt", "src.txt"}));

  TFileStream in(dir.Win() + "src.txt", fmOpenRead);
  char buf[6] = {};
  // "source bytes" has 12 bytes, and position 7 starts "bytes". Read returns the count it got, 5;
  // after that, ReadBuffer cannot get even one byte and raises.
  in.Seek(7);
  EXPECT_EQ(in.Read(buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "bytes");
  EXPECT_THROW(in.ReadBuffer(buf, 1), EReadError);
  EXPECT_EQ(in.Size(), 12);
}

namespace {
// Waits for a file that a started program writes.
std::string WaitForOutput(const TempDir& dir, std::string_view rel) {
  // Polls every 20 ms for up to 10 s, then waits 100 ms more, because the script's redirection can
  // create the file before printf has written to it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!dir.Exists(rel) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return dir.Read(rel);
}
}  // namespace

TEST(Files, MailLinkGoesToTheDesktopHandler) {
  TempDir dir;
  // The fake xdg-open writes its argument count and then each argument, each followed by '|'.
  // "1|…|" thus proves the whole URL, with its blanks and ';', came as a single argument that no
  // shell split.
  dir.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/../url.out\"\n");
  chmod(dir.N("bin/xdg-open").c_str(), 0755);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.N("bin") + ":" + oldPath).c_str(), 1);
  ShellOpenUrl("mailto:someone@example.org?subject=Tessquill; rm -rf x");
  // PATH is restored straight after the call so that later tests see the old search path.
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(WaitForOutput(dir, "url.out"), "1|mailto:someone@example.org?subject=Tessquill; rm -rf x|");
}

TEST(Files, ShellOpenHookRecordsInsteadOfStarting) {
  TempDir dir;
  const AnsiString before = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(dir.Win()));
  const AnsiString here = GetCurrentDir();
  std::vector<std::pair<AnsiString, AnsiString>> started;
  SetShellOpenHookForTests(
      [&](const AnsiString& program, const AnsiString& file) { started.emplace_back(program, file); });
  ShellOpenWithProgram(dir.Win() + "no-such-editor", dir.Win() + Ansi("Файл.ltx"));
  // The relative file is made a full path against the current folder in Windows form, hence the
  // expected here + "\\config\\w.ltx".
  ShellOpenWithProgram("gedit", "config\\w.ltx");  // made a full path
  // An empty program records nothing, so started holds exactly two entries.
  ShellOpenWithProgram("", dir.Win() + "x");       // no program, nothing started
  SetShellOpenHookForTests(nullptr);
  ASSERT_TRUE(SetCurrentDir(before));
  EXPECT_EQ(started, (std::vector<std::pair<AnsiString, AnsiString>>{
                         {dir.Win() + "no-such-editor", dir.Win() + Ansi("Файл.ltx")},
                         {"gedit", here + "\\config\\w.ltx"},
                     }));
}

TEST(Files, ExternalProgramGetsThePathAsOneArgument) {
  TempDir dir;
  // "$0.out" makes the script write beside itself, to editor.sh.out.
  dir.Write("editor.sh", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.out\"\n");
  chmod(dir.N("editor.sh").c_str(), 0755);
  dir.Write("Игра с пробелом/w \"q\".ltx", "");
  // Program and file are given in other letter case and in Windows form. The program must still
  // receive the native path, with its real case, blanks and quotes, as one argument.
  ShellOpenWithProgram(dir.Win() + "EDITOR.sh", dir.Win() + Ansi("игра с пробелом\\W \"Q\".LTX"));
  EXPECT_EQ(WaitForOutput(dir, "editor.sh.out"), "1|" + dir.N("Игра с пробелом/w \"q\".ltx") + "|");
  // a program that cannot be started is not reported
  ShellOpenWithProgram(dir.Win() + "no-such-editor", dir.Win() + "x");
  // Neither a program that cannot start nor an empty program raises anything.
  ShellOpenWithProgram("", dir.Win() + "x");
}
