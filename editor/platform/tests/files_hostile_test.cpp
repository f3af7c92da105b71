// Files that are not what their names promise: a shared folder is outside
// input.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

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
