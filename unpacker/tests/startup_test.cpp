// End-to-end runs of the built unpacker on archives made by the test packer,
// without a display, as from a terminal or a script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Packer.h"
#include "TestFiles.h"

namespace fs = std::filesystem;
using namespace packer;

namespace {

struct Result {
  int exitCode = -1;
  std::string err;
  long peakKb = 0;  // the peak resident memory, where known
};

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the unpacker in cwd with the arguments and, before it, any shell
// prefix (environment, limits).
Result RunUnpacker(const fs::path& cwd, const std::vector<std::string>& args, const std::string& prefix = "") {
  const fs::path err = cwd / ".stderr";
  std::string cmd = "cd " + Quote(cwd.string()) + " && " + prefix +
                    " env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen " + Quote(UNPACKER_EXE);
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " >/dev/null 2>" + Quote(err.string());
  const int status = std::system(("sh -c " + Quote(cmd)).c_str());
  Result r;
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  r.err = ReadFile(err);
  fs::remove(err);
  return r;
}

std::string SmallArchive() {
  ArchiveSpec spec;
  spec.Flagged = true;
  spec.Files = {{"config\\system.ltx", Compressible(5000, 1), Kind::Lzo}, {"readme.txt", "hello", Kind::Stored}};
  return BuildArchive(spec);
}

}  // namespace

TEST(UnpackerProgram, OneArgumentExtractsBelowTheCurrentFolder) {
  TempDir dir;
  WriteFile(dir.Path() / "game.db0", SmallArchive());
  fs::create_directories(dir.Path() / "work");
  const Result r = RunUnpacker(dir.Path() / "work", {"../game.db0"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir.Path() / "work" / "config" / "system.ltx"), Compressible(5000, 1));
  EXPECT_EQ(ReadFile(dir.Path() / "work" / "readme.txt"), "hello");
}

TEST(UnpackerProgram, SecondArgumentIsTheOutputFolderMadeWhereMissingAndFurtherOnesAreIgnored) {
  TempDir dir;
  WriteFile(dir.Path() / "game.db0", SmallArchive());
  const fs::path out = dir.Path() / "new" / "deeper";
  const Result r = RunUnpacker(dir.Path(), {"game.db0", out.string(), "ignored", "-platform"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(out / "readme.txt"), "hello");
  EXPECT_FALSE(fs::exists(dir.Path() / "ignored"));
}

TEST(UnpackerProgram, DamagedArchiveReportsOnceEndsWithZeroAndKeepsEarlierFiles) {
  TempDir dir;
  const std::string table = EncodeTable({Entry{"first.txt", 5, 5, 8}, Entry{"broken", 900, 5, 8}});
  WriteFile(dir.Path() / "game.db0", Chunk(2, "first") + Chunk(1, table));
  const Result r = RunUnpacker(dir.Path(), {"game.db0", "out"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "Error: Unsupported file\n");
  EXPECT_EQ(ReadFile(dir.Path() / "out" / "first.txt"), "first");
  EXPECT_FALSE(fs::exists(dir.Path() / "out" / "broken"));
}

TEST(UnpackerProgram, ArchiveThatCannotBeOpenedEndsWithExitCode1) {
  TempDir dir;
  fs::create_directories(dir.Path() / "a-folder.db0");
  const std::pair<std::string, std::string> cases[] = {
      {"missing.db0", "Application Error: EInOutError: File not found\n"},
      {"a-folder.db0", "Application Error: EInOutError: File access denied\n"},
  };
  for (const auto& [archive, message] : cases) {
    const Result r = RunUnpacker(dir.Path(), {archive, "out"});
    EXPECT_EQ(r.exitCode, 1) << archive;
    EXPECT_EQ(r.err, message);
  }
  EXPECT_FALSE(fs::exists(dir.Path() / "out"));
}

TEST(UnpackerProgram, WithoutArgumentsAndDisplaySaysAnArchiveMustBeGiven) {
  TempDir dir;
  const Result r = RunUnpacker(dir.Path(), {});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("ARCHIVE"), std::string::npos) << r.err;
}

TEST(UnpackerProgram, PackedEntryClaimingGigabytesNeedsNoMoreMemoryThanItsDataCanYield) {
  // Under a memory cap of 256 MB, a block of the claimed 2 GB could not be had.
  TempDir dir;
  const std::string text = Compressible(1000, 2);
  const std::string lzo = LzoCompress(text);
  const std::string table = EncodeTable({Entry{"small.txt", 0x7FFFFFF0u, static_cast<std::uint32_t>(lzo.size()), 8}});
  WriteFile(dir.Path() / "game.db0", Chunk(2, lzo) + Chunk(1, table));
#if defined(__SANITIZE_ADDRESS__)
  const std::string cap = "ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=256\"";
#else
  const std::string cap = "ulimit -v 262144 &&";
#endif
  const Result r = RunUnpacker(dir.Path(), {"game.db0", "out"}, cap);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir.Path() / "out" / "small.txt"), text);
}

#if defined(__SANITIZE_ADDRESS__)
#define UNPACKER_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNPACKER_TEST_ASAN 1
#endif
#endif

namespace {

// Runs the unpacker in cwd under an address-space cap set in the child alone
// (none when cap is 0), through the program that measures its peak memory.
Result RunCapped(const fs::path& cwd, const std::vector<std::string>& args, rlim_t cap) {
  const fs::path err = cwd / ".stderr";
  const fs::path report = cwd / ".peak";
  std::vector<std::string> argv = {PEAK_MEMORY_EXE, std::to_string(cap), report.string(), UNPACKER_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int nullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (errFd < 0 || nullFd < 0 || dup2(errFd, 2) < 0 || dup2(nullFd, 1) < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execv(raw[0], raw.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Result r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  r.err = ReadFile(err);
  const std::string peak = fs::exists(report) ? ReadFile(report) : "";
  r.peakKb = peak.empty() ? 0 : std::stol(peak);
  fs::remove(err);
  fs::remove(report);
  return r;
}

}  // namespace

TEST(UnpackerProgram, EntriesClaimingTwoGigabytesUnderA256MbCapEndWithTheFileOrTheMessage) {
#if UNPACKER_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than the 256 MB cap allows; "
                  "this case runs in builds without sanitizers";
#endif
  const std::string text = Compressible(1000, 2);
  const std::string lzo = LzoCompress(text);
  const auto lzoSize = static_cast<std::uint32_t>(lzo.size());
  // Decodes for real to more than the cap leaves.
  const std::string zeros(300u << 20, '\0');
  const std::string zerosLzo = LzoCompress(zeros);
  const auto zerosSize = static_cast<std::uint32_t>(zerosLzo.size());
  const std::uint32_t claim = 0x7FFFFFF0u;
  struct Case {
    const char* what;
    Entry entry;
    bool written;
  };
  const Case cases[] = {
      {"packed, its stream small", Entry{"claim.ltx", claim, lzoSize, 13}, true},
      {"stored", Entry{"claim.dds", claim, claim, 13}, false},
      {"packed, its data past the end", Entry{"claim.ogg", claim, claim - 16, 13}, false},
      {"packed, decoding to 300 MB", Entry{"zeros.bin", claim, zerosSize, 13 + lzoSize}, false},
  };
  std::string data = "first";
  data += lzo;
  data += zerosLzo;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string table = EncodeTable({Entry{"first.txt", 5, 5, 8}, c.entry});
    WriteFile(dir.Path() / "game.db0", Chunk(2, data) + Chunk(1, table));
    const Result r = RunCapped(dir.Path(), {"game.db0", "out"}, 256u << 20);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.Path() / "out" / "first.txt"), "first");
    if (c.written) {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(ReadFile(dir.Path() / "out" / c.entry.Name), text);
    } else {
      EXPECT_EQ(r.err, "Error: Unsupported file\n");
      EXPECT_FALSE(fs::exists(dir.Path() / "out" / c.entry.Name));
    }
  }
}

TEST(UnpackerProgram, ThreeEntriesOf400MbOfZerosAreDecodedOneAtATimeWithinTheMemoryBound) {
  // An archive of under 2 MB whose three entries decode to 400 MB each: one
  // such entry is held at a time, beside the 64 MB budget of the others.
  constexpr std::uint32_t kSize = 400u << 20;
  const std::string lzo = LzoCompress(std::string(kSize, '\0'));
  const auto lzoSize = static_cast<std::uint32_t>(lzo.size());
  TempDir dir;
  WriteFile(dir.Path() / "game.db0",
            Chunk(2, lzo) + Chunk(1, EncodeTable({Entry{"a", kSize, lzoSize, 8}, Entry{"b", kSize, lzoSize, 8},
                                                  Entry{"c", kSize, lzoSize, 8}})));
  WriteFile(dir.Path() / "empty.db0", "");
  // The files go to /dev/null, so that the test need not write 1.2 GB.
  fs::create_directories(dir.Path() / "out");
  for (const char* name : {"a", "b", "c"}) fs::create_symlink("/dev/null", dir.Path() / "out" / name);
  constexpr long kMb = 1024;
  // The bound that the README states beyond the program's own footprint: the
  // one entry's blocks (rounded up to 256 KB) and the 64 MB budget.
  const long boundKb = (kSize + lzoSize + 4096) / 1024 + 256 + 64 * kMb;
#if UNPACKER_TEST_ASAN
  // AddressSanitizer reserves far more address space than any cap would
  // leave, so only the peak resident memory tells.
  const rlim_t cap = 0;
#else
  // Well below the 1.2 GB that holding the three entries at once would take;
  // the rest is the address space that the libraries and the threads' stacks
  // reserve without using it.
  const rlim_t cap = 1024u << 20;
#endif
  const Result footprint = RunCapped(dir.Path(), {"empty.db0", "none"}, cap);
  ASSERT_EQ(footprint.exitCode, 0) << footprint.err;
  const Result r = RunCapped(dir.Path(), {"game.db0", "out"}, cap);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_LE(r.peakKb - footprint.peakKb, boundKb)
      << r.peakKb << " KB at the peak, " << footprint.peakKb << " KB without a table";
  // It did hold a whole entry (less what the footprint's own run held that
  // this one reused).
  EXPECT_GE(r.peakKb - footprint.peakKb, static_cast<long>(kSize / 1024) * 9 / 10);
}
