// Copy and move benchmark (not a test; run it from a release build):
//   core_copymove_bench [work folder]
// Moves all 2,000 favourites of a group into a new group, and copies a
// profile of 2,000 entries into a new favourites group, their values read
// from thirty generated game files of about 200 KB. Next to each, in the same
// run: 2,000 whole-file rewrites of a file of that target's final size by a
// shell loop (temporary file, sync, rename), the floor of a design that
// rewrites the target once per entry.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchFiles.h"
#include "ScriptedUi.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr int kEntries = 2000;

TListView AllRows(TEntryStore control) {
  TListView list;
  list.Store = control;
  list.Count = kEntries;
  return list;
}

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// 2,000 rewrites of a file of `size` bytes by a shell loop, each through a
// temporary file that is synced and renamed over it.
double TimeShellFloor(const fs::path& root, std::uintmax_t size) {
  const fs::path file = root / "floor.bin";
  WriteText(file, std::string(size, 'x'));
  const std::string cmd = "cd '" + root.string() + "' && for i in $(seq " + std::to_string(kEntries) +
                          "); do cp floor.bin floor.tmp && sync floor.tmp && mv floor.tmp floor.bin || exit 1; done";
  const auto start = Clock::now();
  if (std::system(cmd.c_str()) != 0) Fail("the shell loop failed");
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tq_copymove_bench";
  fs::remove_all(root);
  fs::create_directories(root / "Pages");
  fs::create_directories(root / "Profiles");
  const AnsiString rootWin = FromNativePath(fs::absolute(root).string()) + "\\";
  GamePath = rootWin + "gamedata\\";
  ProfPath = rootWin + "Profiles\\";
  IzbrPath = rootWin + "Pages\\";
  WriteGameFiles(root / "gamedata");
  WriteGroup(root / "Pages" / "source.izbr", kEntries);
  WriteProfile(root / "Profiles" / "source.prof", kEntries);
  TIniFile::ClearCache();
  ScopedScriptedUi scoped;

  scoped.ui.selectNameAnswers.push_back([](TNameSource, AnsiString& name) {
    name = "moved";
    return 1;
  });
  auto start = Clock::now();
  if (!CopyOrMoveIzbrToIzbr(false, true, AllRows(TEntryStore::Favourites), "source")) Fail("the move did not run");
  const double move = Seconds(start);
  if (CountEntries("moved", true) != kEntries || fs::exists(root / "Pages" / "source.izbr"))
    Fail("the move did not move every favourite");
  const std::uintmax_t movedSize = fs::file_size(root / "Pages" / "moved.izbr");

  scoped.ui.selectNameAnswers.push_back([](TNameSource, AnsiString& name) {
    name = "copied";
    return 1;
  });
  start = Clock::now();
  if (!CopyOrMoveProfToIzbr(true, true, AllRows(TEntryStore::Profiles), "source")) Fail("the copy did not run");
  const double copy = Seconds(start);
  if (CountEntries("copied", true) != kEntries) Fail("the copy did not copy every entry");
  const std::uintmax_t copiedSize = fs::file_size(root / "Pages" / "copied.izbr");

  const double moveFloor = TimeShellFloor(root, movedSize);
  const double copyFloor = TimeShellFloor(root, copiedSize);
  std::printf("move of %d favourites into a new group: %8.3f s (target %ju bytes)\n", kEntries, move, movedSize);
  std::printf("  shell loop, %d rewrites of %ju bytes:   %8.3f s  -> %.2fx the floor\n", kEntries, movedSize, moveFloor,
              move / moveFloor);
  std::printf("copy of a profile of %d entries into a group: %8.3f s (target %ju bytes)\n", kEntries, copy, copiedSize);
  std::printf("  shell loop, %d rewrites of %ju bytes:   %8.3f s  -> %.2fx the floor\n", kEntries, copiedSize,
              copyFloor, copy / copyFloor);
  fs::remove_all(root);
  return 0;
}
