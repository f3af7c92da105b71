// Files that are not what their names promise (a shared folder is outside
// input), and the folder tree below which no link is followed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

#include "platform/AtomicWriter.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"
#include "support/TempDir.h"

using platform_test::TempDir;
namespace fs = std::filesystem;

namespace {

// Runs `read` and fails when it does not come back in time; a read blocked on
// the FIFO is then let go (a writer opens it and leaves), so the test ends.
void ReturnsInTime(const std::string& fifo, const std::function<void()>& read, const std::string& what) {
  auto done = std::async(std::launch::async, read);
  if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
    done.get();
    return;
  }
  ADD_FAILURE() << what << ": blocked";
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) close(fd);
  done.get();
}

struct HostileFile {
  const char* what;
  int err;  // what ReadFileBytes reports
  std::function<void(const TempDir&, const std::string& name)> make;
};

std::vector<HostileFile> HostileFiles() {
  return {
      {"a FIFO", EINVAL, [](const TempDir& d, const std::string& n) { ASSERT_EQ(mkfifo(d.N(n).c_str(), 0600), 0); }},
      {"a link to /dev/zero", EINVAL,
       [](const TempDir& d, const std::string& n) { fs::create_symlink("/dev/zero", d.N(n)); }},
      {"a folder", EISDIR, [](const TempDir& d, const std::string& n) { d.Mkdir(n); }},
      {"a file larger than the bound", EFBIG,
       [](const TempDir& d, const std::string& n) {
         const int fd = open(d.N(n).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(ftruncate(fd, kMaxReadFileBytes + 1), 0);  // sparse: no disk is used
         close(fd);
       }},
  };
}

}  // namespace

// Every whole-file read refuses them at once with the usual message, and the
// writers that load a file first write nothing.
TEST(HostileFiles, EveryWholeFileReadRefusesWhatIsNoRegularFileOfASaneSize) {
  for (const HostileFile& h : HostileFiles()) {
    SCOPED_TRACE(h.what);
    TempDir dir;
    h.make(dir, "f.ini");
    const AnsiString path = dir.Win() + "f.ini";
    const std::string fifo = dir.N("f.ini");
    const AnsiString message = "Cannot open file \"" + path + "\". " + SysErrorMessage(h.err);
    auto expectOpenError = [&](const char* reader, const std::function<void()>& read) {
      ReturnsInTime(
          fifo,
          [&] {
            try {
              read();
              ADD_FAILURE() << reader << ": no error";
            } catch (const EFOpenError& e) {
              EXPECT_EQ(e.Message(), message) << reader;
            }
          },
          reader);
    };

    ReturnsInTime(
        fifo,
        [&] {
          std::string bytes = "stale";
          int err = 0;
          EXPECT_FALSE(ReadFileBytes(path, bytes, &err));
          EXPECT_EQ(err, h.err);
          EXPECT_TRUE(bytes.empty());
        },
        "ReadFileBytes");
    expectOpenError("TFileStream", [&] { TFileStream s(path, fmOpenRead); });
    expectOpenError("TStringList", [&] { TStringList().LoadFromFile(path); });
    expectOpenError("CopyFileBytes", [&] { CopyFileBytes(path, dir.Win() + "copy.bak"); });
    EXPECT_FALSE(dir.Exists("copy.bak"));
    if (h.err != EISDIR) {  // a folder of the name loads as an empty file
      expectOpenError("TMemIniFile", [&] {
        TMemIniFile ini(path);
        ini.WriteString("s", "k", "v");
        ini.UpdateFile();
      });
    }
    // The private-profile functions read nothing and write nothing.
    ReturnsInTime(
        fifo,
        [&] {
          TIniFile ini(path);
          EXPECT_EQ(ini.ReadString("s", "k", "def"), "def");
          EXPECT_THROW(ini.WriteString("s", "k", "v"), EIniFileException);
        },
        "TIniFile");

    struct stat st;
    ASSERT_EQ(lstat(dir.N("f.ini").c_str(), &st), 0);
    if (h.err == EFBIG) {
      EXPECT_EQ(st.st_size, kMaxReadFileBytes + 1);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Native()), fs::directory_iterator()), 1);
  }
}

TEST(HostileFiles, ALinkToARegularFileAndAFileOfExactlyTheBoundAreRead) {
  TempDir dir;
  dir.Write("real.ini", "[s]\r\nk=1\r\n");
  fs::create_symlink("real.ini", dir.N("link.ini"));
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(dir.Win() + "link.ini", bytes));
  EXPECT_EQ(bytes, "[s]\r\nk=1\r\n");
  EXPECT_EQ(TIniFile(dir.Win() + "link.ini").ReadString("s", "k", ""), "1");

  const int fd = open(dir.N("bound.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, kMaxReadFileBytes), 0);
  close(fd);
  EXPECT_TRUE(ReadFileBytes(dir.Win() + "bound.bin", bytes));
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(kMaxReadFileBytes));
}

// ---------------------------------------------------------------------------
// TNoLinkFolder.

namespace {

// A tree with links at every level to a folder outside it.
class NoLinkTree : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("outside/secret.bak", "secret");
    dir.Write("tree/set/sub/copy.bak", "copy");
    fs::create_directory_symlink(dir.N("outside"), dir.N("tree/linkset"));
    fs::create_directory_symlink(dir.N("outside"), dir.N("tree/set/linksub"));
    fs::create_symlink(dir.N("outside/secret.bak"), dir.N("tree/set/link.bak"));
    fs::create_symlink(dir.N("outside/none.bak"), dir.N("tree/set/dangling.bak"));
    // The tree's own folder may be a link: it is the user's setting.
    fs::create_directory_symlink(dir.N("tree"), dir.N("root"));
    ASSERT_EQ(root.Open(dir.Win() + "root"), 0);
  }
  void TearDown() override { SetWriteFailureForTests(nullptr); }

  bool OutsideUntouched() const {
    return dir.Read("outside/secret.bak") == "secret" &&
           std::distance(fs::directory_iterator(dir.N("outside")), fs::directory_iterator()) == 1;
  }

  TempDir dir;
  TNoLinkFolder root;
};

}  // namespace

TEST_F(NoLinkTree, FoldersAreReachedOnlyThroughRealFolders) {
  struct Case {
    const char* relative;
    bool create, exact;
    int err;
  } cases[] = {
      {"set\\sub", false, false, 0},          {"SET/Sub", false, false, 0},
      {"SET\\Sub", false, true, ENOENT},      {"set\\.\\\\sub", false, false, 0},
      {"set\\.\\sub", false, true, EINVAL},   {"set\\..\\set", false, false, EINVAL},
      {"linkset", false, false, ELOOP},       {"linkset\\new", true, false, ELOOP},
      {"set\\linksub", true, false, ELOOP},   {"set\\sub\\copy.bak", false, false, ENOTDIR},
      {"set\\missing", false, false, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    TNoLinkFolder folder;
    EXPECT_EQ(root.Folder(c.relative, c.create, c.exact, folder), c.err);
    EXPECT_EQ(folder.IsOpen(), c.err == 0);
    if (c.err == 0) {
      EXPECT_EQ(folder.Kind("COPY.BAK"), TNoLinkFolder::TKind::file);
    }
  }
  TNoLinkFolder made;
  ASSERT_EQ(root.Folder("new\\deeper", true, false, made), 0);
  EXPECT_TRUE(fs::is_directory(dir.N("tree/new/deeper")));
  EXPECT_TRUE(OutsideUntouched());
}

TEST_F(NoLinkTree, FilesAreReadWrittenAndDeletedWithoutFollowingALink) {
  TNoLinkFolder set;
  ASSERT_EQ(root.Folder("set", false, false, set), 0);
  EXPECT_EQ(set.Kind("link.bak"), TNoLinkFolder::TKind::link);
  EXPECT_EQ(set.Kind("dangling.bak"), TNoLinkFolder::TKind::link);
  EXPECT_EQ(set.Kind("sub"), TNoLinkFolder::TKind::folder);
  EXPECT_EQ(set.Kind("none.bak"), TNoLinkFolder::TKind::none);

  std::string bytes;
  EXPECT_EQ(set.ReadRegularFile("link.bak", bytes), ELOOP);
  EXPECT_TRUE(bytes.empty());
  TNoLinkFolder sub;
  ASSERT_EQ(set.Folder("sub", false, false, sub), 0);
  EXPECT_EQ(sub.ReadRegularFile("Copy.Bak", bytes), 0);
  EXPECT_EQ(bytes, "copy");

  // A new file never replaces, a link least of all: its target stays as it is or missing.
  for (const char* taken : {"link.bak", "dangling.bak", "sub"})
    EXPECT_EQ(set.CreateNewFile(taken, "new"), EEXIST) << taken;
  EXPECT_FALSE(fs::exists(dir.N("outside/none.bak")));
  EXPECT_EQ(sub.CreateNewFile("copy.bak", "new"), EEXIST);
  EXPECT_EQ(dir.Read("tree/set/sub/copy.bak"), "copy");
  EXPECT_EQ(set.CreateNewFile("fresh.bak", "new"), 0);
  EXPECT_EQ(dir.Read("tree/set/fresh.bak"), "new");
  {
    // A failed write leaves neither the file nor its temporary file.
    SetWriteFailureForTests([](std::size_t written) { return written > 0; });
    EXPECT_EQ(set.CreateNewFile("failed.bak", "new"), EIO);
    SetWriteFailureForTests(nullptr);
    EXPECT_EQ(set.Kind("failed.bak"), TNoLinkFolder::TKind::none);
    for (const TSearchRec& rec : set.Entries()) EXPECT_FALSE(IsWriterTempFile(rec.NativeName)) << rec.NativeName;
  }

  // Deleting takes a regular file of the mask under exactly its name, nothing else.
  for (const char* kept : {"link.bak", "dangling.bak", "sub", "FRESH.BAK"})
    EXPECT_FALSE(set.DeleteRegularFile(kept, "*.bak")) << kept;
  dir.Write("tree/set/other.txt", "not a copy");
  EXPECT_FALSE(set.DeleteRegularFile("other.txt", "*.bak"));
  EXPECT_TRUE(set.DeleteRegularFile("fresh.bak", "*.bak"));
  EXPECT_FALSE(dir.Exists("tree/set/fresh.bak"));
  EXPECT_TRUE(dir.Exists("tree/set/link.bak") && dir.Exists("tree/set/other.txt"));
  EXPECT_TRUE(OutsideUntouched());
}

TEST_F(NoLinkTree, ListingsTellLinksAndOnlyUnheldWriterTemporariesGo) {
  TNoLinkFolder set;
  ASSERT_EQ(root.Folder("set", false, false, set), 0);
  std::vector<TSearchRec> entries = set.Entries();
  for (const TSearchRec& rec : entries) {
    SCOPED_TRACE(rec.NativeName);
    const bool link = rec.NativeName.find("link") != std::string::npos || rec.NativeName == "dangling.bak";
    EXPECT_EQ(rec.Link, link);
    if (link) {
      EXPECT_FALSE(rec.Directory);
    }
  }
  const TNoLinkFolder linkSub = set.Sub(TSearchRec{"linksub", false, false, true, 0, std::nullopt, "linksub"});
  TFileIdentity id;
  EXPECT_TRUE(linkSub.Entries().empty());
  EXPECT_FALSE(linkSub.Identity(id));
  EXPECT_EQ(linkSub.Kind("secret.bak"), TNoLinkFolder::TKind::none);

  // A killed writer's temporary file, a live writer's, a link named like one
  // (to a stale temporary file outside) and a folder named like one.
  const std::string stale = ".copy.bak.tessquill-tmp-AAAAAA", live = ".copy.bak.tessquill-tmp-BBBBBB",
                    linked = ".copy.bak.tessquill-tmp-CCCCCC", folder = ".copy.bak.tessquill-tmp-DDDDDD";
  dir.Write("tree/set/" + stale, "half");
  dir.Write("tree/set/" + live, "being written");
  dir.Write("outside/" + stale, "outside");
  fs::create_symlink(dir.N("outside/" + stale), dir.N("tree/set/" + linked));
  dir.Mkdir("tree/set/" + folder);
  const int held = open(dir.N("tree/set/" + live).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  set.RemoveStaleWriterTemps(set.Entries());
  close(held);
  EXPECT_FALSE(dir.Exists("tree/set/" + stale));
  for (const std::string& kept : {live, linked, folder}) EXPECT_TRUE(dir.Exists("tree/set/" + kept)) << kept;
  EXPECT_EQ(dir.Read("outside/" + stale), "outside");

  // A new file clears its folder of every stale one first.
  dir.Write("tree/set/.other.ltx.tessquill-tmp-EEEEEE", "half");
  ASSERT_EQ(set.CreateNewFile("x.bak", "x"), 0);
  EXPECT_FALSE(dir.Exists("tree/set/.other.ltx.tessquill-tmp-EEEEEE"));
  EXPECT_FALSE(dir.Exists("tree/set/" + live));
  EXPECT_TRUE(dir.Exists("tree/set/" + linked));
}
