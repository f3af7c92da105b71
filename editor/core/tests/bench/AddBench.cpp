// Adding from game files, benchmark (not a test; run it from a release build):
//   core_add_bench [work folder]
// Game files of 400 and 800 sections of 50 keys (20,000 and 40,000 keys,
// about 0.55 and 1.1 MB), written well before the run so that the
// private-profile cache trusts their times. Each is added whole into one new
// group and into one new profile (AddFilesToIzbr, AddFilesToProf, default
// templates). Next to it: the value reads alone, the one write of the group
// file through the store's batch, and a plain read and write of that file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "BenchFiles.h"
#include "ScriptedUi.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::Seconds;

namespace {

constexpr int kKeysPerSection = 50;

std::string GameName(int sections) { return "game_" + std::to_string(sections) + ".ltx"; }

void WriteGameFile(const fs::path& game, int sections) {
  bench::WriteText(
      game / GameName(sections),
      bench::GameFileText({.section = "section_", .sections = sections, .keys = kKeysPerSection, .value = [](int, int) {
                             return std::string("0.125, 0.250, 0.5");
                           }}));
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "benchmark check failed: %s\n", what);
  std::exit(1);
}

struct Figures {
  double group, profile, reads, batchAppend, batchFlush, plain;
};

Figures Run(int sections) {
  const AnsiString file = GameName(sections);
  const int keys = sections * kKeysPerSection;
  TStringList files;
  files.Add(file);
  TStringList help = InitialValueHelp();
  Figures f{};

  TIzbr izbr;
  izbr.Group = "%F%";
  izbr.Name = "%P%";
  izbr.Help = &help;
  ContinueWork = true;
  auto start = Clock::now();
  AddFilesToIzbr(files, izbr, false);
  f.group = Seconds(start);
  Check(CountEntries(file, true) == keys, "group entries");

  TProfPar prof;
  prof.Profile = "%F%";
  prof.ProfName = "%P%";
  prof.Enabled = true;
  start = Clock::now();
  AddFilesToProf(files, prof, false);
  f.profile = Seconds(start);
  Check(CountEntries(file, false) == keys, "profile entries");

  // The parts on their own: every value read as the adds read it, and the
  // same entries appended and written through one batch.
  TStringList sectionNames, keyNames;
  TIniFile(GamePath + file).ReadSectionNames(sectionNames);
  TIzbr one = izbr;
  one.Group = "again";
  one.QuelmorParam.FileName = file;
  one.QuelmorParam.FullPath = GamePath + file;
  auto forEachKey = [&](auto&& use) {
    for (const AnsiString& s : sectionNames.Strings()) {
      TIniFile(GamePath + file).ReadKeyNames(s, keyNames);
      one.QuelmorParam.Section = s;
      for (const AnsiString& k : keyNames.Strings()) {
        one.QuelmorParam.Param = k;
        use();
      }
    }
  };
  start = Clock::now();
  forEachKey([&] { ReadWholeParamFromGameFile(one.QuelmorParam); });
  f.reads = Seconds(start);
  {
    TEntryBatch batch;
    start = Clock::now();
    forEachKey([&] { batch.AppendIzbr(one); });
    f.batchAppend = Seconds(start);
    start = Clock::now();
    batch.Flush();
    f.batchFlush = Seconds(start);
  }

  const AnsiString group = IzbrPath + file + ".izbr";
  start = Clock::now();
  std::string bytes;
  Check(ReadFileBytes(group, bytes), "group file read");
  WriteFileAtomic(group, bytes);
  f.plain = Seconds(start);
  std::printf("%6d keys (%zu KB game file, %zu KB group file):\n", keys,
              static_cast<std::size_t>(fs::file_size(ToNativePath(GamePath + file)) / 1024), bytes.size() / 1024);
  std::printf("  AddFilesToIzbr %8.3f s   AddFilesToProf %8.3f s\n", f.group, f.profile);
  std::printf("  value reads alone %8.3f s; batch appends %8.3f s, its one write %8.4f s\n", f.reads, f.batchAppend,
              f.batchFlush);
  std::printf("  plain read and write of the group file %8.4f s (batch write / plain: %.1fx)\n", f.plain,
              f.batchFlush / f.plain);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tq_add_bench";
  fs::remove_all(root);
  fs::create_directories(root / "gamedata");
  fs::create_directories(root / "Pages");
  fs::create_directories(root / "Profiles");
  const AnsiString rootWin = FromNativePath(fs::absolute(root).string()) + "\\";
  GamePath = rootWin + "gamedata\\";
  IzbrPath = rootWin + "Pages\\";
  ProfPath = rootWin + "Profiles\\";
  ScopedScriptedUi ui;

  WriteGameFile(root / "gamedata", 400);
  WriteGameFile(root / "gamedata", 800);
  // A young file is compared byte for byte at every read; the adds meet game
  // files that were written long before.
  std::this_thread::sleep_for(std::chrono::milliseconds(4500));
  TIniFile::ClearCache();

  const Figures small = Run(400);
  const Figures large = Run(800);
  std::printf("40,000 / 20,000 keys: group %.2fx, profile %.2fx (at most 2.5x)\n", large.group / small.group,
              large.profile / small.profile);
  fs::remove_all(root);
  return 0;
}
