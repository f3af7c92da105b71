// The whole-file write: its temporary files and the in-place rewrite.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include "platform/AtomicWriter.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "support/TempDir.h"

using platform_test::TempDir;

namespace {

// Returns the file's inode number, or 0 when stat fails, so a missing file compares as 0 instead
// of failing; the in-place tests compare it before and after a write to tell a rewrite of the same
// file from a replacement.
ino_t InodeOf(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Per the table, a name belongs to a target only with the leading dot, the target in any letter
// case, the marker and a suffix of exactly six letters or digits. Five or seven characters, an
// underscore in the suffix, or a missing dot fail both checks; a different target fails only
// IsTempFileOf.
TEST(AtomicWriterTest, TemporaryFilesAreRecognisedByTheirPattern) {
  using platform_detail::IsTempFileOf;
  struct Case {
    const char* name;
    const char* target;
    bool ofTarget, anyWriter;
  } cases[] = {
      {".w_ak74.ltx.tessquill-tmp-a1B2c3", "w_ak74.ltx", true, true},
      {".W_AK74.LTX.tessquill-tmp-a1B2c3", "w_ak74.ltx", true, true},
      {".w_ak74.ltx.tessquill-tmp-a1B2c3", "w_ak47.ltx", false, true},
      {".w_ak74.ltx.tessquill-tmp-a1B2c", "w_ak74.ltx", false, false},
      {".w_ak74.ltx.tessquill-tmp-a1B2c34", "w_ak74.ltx", false, false},
      {".w_ak74.ltx.tessquill-tmp-a1B_c3", "w_ak74.ltx", false, false},
      {"w_ak74.ltx.tessquill-tmp-a1B2c3", "w_ak74.ltx", false, false},
      {".w_ak74.ltx.Abc123", "w_ak74.ltx", false, false},
      {"w_ak74.ltx", "w_ak74.ltx", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsTempFileOf(c.name, c.target), c.ofTarget) << c.name;
    EXPECT_EQ(IsWriterTempFile(c.name), c.anyWriter) << c.name;
  }
}

// Before Commit the folder holds only the temporary file and no target, so a reader never meets a
// half-written game.ltx. After Commit the target has the data and the temporary name is gone.
TEST(AtomicWriterTest, TheTemporaryFileIsBesideTheTargetAndLocked) {
  TempDir dir;
  AtomicWriter w;
  ASSERT_EQ(w.Open(dir.Win() + "game.ltx"), 0);
  ASSERT_EQ(w.Write("x", 1), 0);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Native())) names.push_back(e.path().filename());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(platform_detail::IsTempFileOf(names[0], "game.ltx")) << names[0];
  const int fd = open(dir.N(names[0]).c_str(), O_RDONLY);
  // flock on a second descriptor conflicts with the writer's exclusive lock, so a failing
  // non-blocking request proves the lock is held; the cleanup test relies on that lock to tell a
  // live write from a stale one.
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "a live write holds its lock";
  close(fd);
  ASSERT_EQ(w.Commit(), 0);
  EXPECT_EQ(dir.Read("game.ltx"), "x");
  EXPECT_FALSE(dir.Exists(names[0]));
}

// The next write through TIniFile deletes stale temporary files of its target in either letter
// case. It keeps other targets' files, names without the marker, backups and a five-character
// suffix byte for byte.
TEST(AtomicWriterTest, TheNextWriteRemovesOnlyItsOwnStaleTemporaryFiles) {
  TempDir dir;
  dir.Write("game.ltx", "[s]\r\nk=1\r\n");
  const std::vector<std::string> stale = {".game.ltx.tessquill-tmp-Ab12Cd", ".GAME.LTX.tessquill-tmp-000000"};
  const std::vector<std::string> kept = {".other.ltx.tessquill-tmp-Ab12Cd", ".game.ltx.Ab12Cd", "game.ltx.bak",
                                         ".game.ltx.tessquill-tmp-Ab12C"};
  for (const auto& n : stale) dir.Write(n, "half");
  for (const auto& n : kept) dir.Write(n, "user");
  // One our writer still holds: a write in progress elsewhere.
  dir.Write(".game.ltx.tessquill-tmp-live00", "busy");
  const int held = open(dir.N(".game.ltx.tessquill-tmp-live00").c_str(), O_RDONLY);
  // Holding an exclusive flock makes this file look like a write in progress, so the cleanup must
  // skip it; the lock is released only after the existence check below.
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  TIniFile ini(dir.Win() + "game.ltx");
  ini.WriteString("s", "k", "2");
  for (const auto& n : stale) EXPECT_FALSE(dir.Exists(n)) << n;
  for (const auto& n : kept) EXPECT_EQ(dir.Read(n), "user") << n;
  EXPECT_TRUE(dir.Exists(".game.ltx.tessquill-tmp-live00"));
  close(held);
  EXPECT_EQ(dir.Read("game.ltx"), "[s]\r\nk=2\r\n");
}

TEST(AtomicWriterTest, LongNamesGetAShortenedTemporaryName) {
  TempDir dir;
  // The target name is 244 bytes, and adding a dot, the marker and a suffix would pass the common
  // 255-byte name limit, so the writer must shorten the temporary name yet still produce the
  // target.
  const std::string name = std::string(240, 'n') + ".ltx";
  TIniFile ini(dir.Win() + name.c_str());
  ini.WriteString("s", "k", "1");
  EXPECT_EQ(dir.Read(name), "[s]\r\nk=1\r\n");
}

// Runs `job` in a child without root's power to ignore permissions (the
// tests run as root), and gives its exit code.
template <typename Job>
int AsPlainUser(Job job) {
  const pid_t pid = fork();
  if (pid == 0) {
    // setgid comes before setuid because once the user id is dropped the group can no longer be
    // changed; exit code 90, like 99 for a child that did not exit normally, stays apart from the
    // codes the jobs return.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    // _exit skips static destructors and the flushing of stdio buffers the child copied from the
    // parent.
    _exit(job());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// The folder is 0555 and the file 0666, so a plain user may write the file but create nothing
// beside it; the writer must rewrite the same inode, both growing it and, against the 100-byte
// value, shrinking it.
TEST(AtomicWriterTest, AFolderThatRefusesNewFilesGetsItsFileRewrittenInPlace) {
  TempDir dir;
  chmod(dir.Native().c_str(), 0755);
  dir.Mkdir("ro");
  dir.Write("ro/game.ltx", "[s]\r\nk=1\r\nlong=" + std::string(100, 'x') + "\r\n");
  chmod(dir.N("ro/game.ltx").c_str(), 0666);
  chmod(dir.N("ro").c_str(), 0555);
  const ino_t before = InodeOf(dir.N("ro/game.ltx"));
  const AnsiString path = dir.Win() + "ro\\game.ltx";
  const AnsiString missing = dir.Win() + "ro\\new.ltx";
  const int code = AsPlainUser([&] {
    // The test must really meet a folder that refuses new files.
    const std::string probe = dir.N("ro/probe");
    // If the probe can be created, permissions are not enforced and the test would prove nothing,
    // so it reports 10.
    if (open(probe.c_str(), O_CREAT | O_WRONLY, 0644) >= 0) return 10;
    try {
      TIniFile ini(path);
      ini.WriteString("s", "k", "2");         // the file grows
      ini.WriteString("s", "long", "short");  // and shrinks
      // Clearing the cache makes the read below parse the file from disk instead of a remembered
      // result.
      TIniFile::ClearCache();
      if (ini.ReadString("s", "k", "") != "2") return 11;
    } catch (const Exception&) {
      return 12;
    }
    try {
      // A missing file has nothing to rewrite in place, so the write must throw EIniFileException.
      TIniFile(missing).WriteString("s", "k", "1");
      return 13;  // a new file cannot be made there
    } catch (const EIniFileException&) {
    }
    return 0;
  });
  // Write permission is restored before the asserts, so the folder can still be removed when an
  // assert returns early.
  chmod(dir.N("ro").c_str(), 0755);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(dir.Read("ro/game.ltx"), "[s]\r\nk=2\r\nlong=short\r\n");
  EXPECT_EQ(InodeOf(dir.N("ro/game.ltx")), before) << "rewritten in place";
  EXPECT_FALSE(dir.Exists("ro/new.ltx"));
}

TEST(AtomicWriterTest, ElsewhereTheWriteStaysAtomicAndAFailedInPlaceWriteKeepsTheFile) {
  TempDir dir;
  dir.Write("game.ltx", "[s]\r\nk=1\r\n");
  const ino_t before = InodeOf(dir.N("game.ltx"));
  TIniFile(dir.Win() + "game.ltx").WriteString("s", "k", "2");
  EXPECT_NE(InodeOf(dir.N("game.ltx")), before) << "replaced by a new file";

  chmod(dir.Native().c_str(), 0755);
  dir.Mkdir("ro");
  dir.Write("ro/game.ltx", "[s]\r\nk=1\r\n");
  chmod(dir.N("ro/game.ltx").c_str(), 0666);
  chmod(dir.N("ro").c_str(), 0555);
  const AnsiString path = dir.Win() + "ro\\game.ltx";
  const int code = AsPlainUser([&] {
    // The hook answers true for every size, so every write fails; it is set only in the child,
    // leaving the parent's writes untouched, and the failed in-place write must throw and leave
    // the old bytes.
    SetWriteFailureForTests([](std::size_t) { return true; });
    try {
      TIniFile(path).WriteString("s", "k", "2");
      return 20;
    } catch (const EIniFileException&) {
    }
    return 0;
  });
  chmod(dir.N("ro").c_str(), 0755);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(dir.Read("ro/game.ltx"), "[s]\r\nk=1\r\n");
}

}  // namespace
