// End-to-end runs of the built unpacker on archives made by the test packer,
// without a display, as from a terminal or a script.
#include <gtest/gtest.h>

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
