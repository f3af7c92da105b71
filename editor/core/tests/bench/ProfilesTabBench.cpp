// Profiles tab benchmark (not a test; run it from a release build):
//   core_profiles_tab_bench [work folder]
// A profile of 5,000 (and 10,000) entries over one game file, as adding the
// whole file makes it: every entry enabled, its value the one the game file
// holds. Times showing the profile (its rows, states, Safe, description),
// setting every row to "Записывать" and applying it, best of three, next to
// a plain read and atomic rewrite of the profile file; and, for scale, the
// single setters on 100 rows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchFiles.h"
#include "ScriptedUi.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::WriteText;

namespace {

constexpr int kKeysPerSection = 100;

// Entry i: key i % 100 of section i / 100, its value "value_<i>" in both.
void WriteFixture(const fs::path& root, int entries) {
  const std::string game =
      bench::GameFileText({.sections = entries / kKeysPerSection, .keys = kKeysPerSection, .value = [](int s, int k) {
                             return "value_" + std::to_string(s * kKeysPerSection + k);
                           }});
  std::string profile = "[General]\r\nSafe=1\r\nHelp=4164640D0A\r\n\r\n";
  for (int i = 0; i < entries; ++i) {
    const std::string sec = "sec_" + std::to_string(i / kKeysPerSection),
                      key = "key_" + std::to_string(i % kKeysPerSection);
    profile += "[Param_" + std::to_string(i + 1) + "]\r\nProfName=" + key +
               "\r\nIcon=\r\nEnabled=1\r\nRemove=0\r\nFileName=big.ltx\r\nSection=" + sec + "\r\nParam=" + key +
               "\r\nValue=value_" + std::to_string(i) + "\r\n\r\n";
  }
  WriteText(root / "gamedata" / "big.ltx", game);
  WriteText(root / "Profiles" / "bench.prof", profile);
  TIniFile::ClearCache();
}

// Best of three, the fixture made anew before each run; with `settled` the
// run starts once the files are old enough for the ini cache to trust them,
// as a user's game files are.
double Best(const fs::path& root, int entries, const std::function<void()>& run, bool settled = false) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    WriteFixture(root, entries);
    if (settled) std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best * 1000;
}

std::vector<int> AllRows(int entries) {
  std::vector<int> rows(entries);
  for (int r = 0; r < entries; ++r) rows[r] = r;
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tq_profiles_tab_bench";
  fs::remove_all(root);
  fs::create_directories(root / "Profiles");
  fs::create_directories(root / "gamedata");
  const AnsiString rootWin = FromNativePath(fs::absolute(root).string()) + "\\";
  GamePath = rootWin + "gamedata\\";
  ProfPath = rootWin + "Profiles\\";
  ScopedScriptedUi ui;

  double show[2], state[2], apply[2], applyYoung[2], plain[2], mem[2];
  const int sizes[] = {5000, 10000};
  for (int s = 0; s < 2; ++s) {
    const int n = sizes[s];
    plain[s] = Best(root, n, [] {
      std::string bytes;
      ReadFileBytes(ProfFileName("bench"), bytes);
      WriteFileAtomic(ProfFileName("bench"), bytes);
    });
    mem[s] = Best(root, n, [] {
      TMemIniFile file(ProfFileName("bench"));
      file.UpdateFile();
    });
    show[s] = Best(root, n, [n] {
      TProfileView view;
      ReadProfileView("bench", view);
      if (static_cast<int>(view.Rows.size()) != n || view.States.back() != psWrite) std::exit(1);
    });
    state[s] = Best(root, n, [n] {
      if (static_cast<int>(SetProfParStates("bench", AllRows(n), psWrite).size()) != n) std::exit(1);
    });
    apply[s] = Best(
        root, n, [] { ApplyProfile("bench", true, false); }, true);
    applyYoung[s] = Best(root, n, [] { ApplyProfile("bench", true, false); });
    std::printf("%6d entries: TMemIniFile load and write %7.1f ms\n", n, mem[s]);
    std::printf(
        "%6d entries: plain read+write %7.1f ms, show %7.1f ms (%.2fx), SetProfParState(psWrite) on all "
        "%7.1f ms (%.2fx), apply %7.1f ms (%.2fx), apply right after the files were written %7.1f ms\n",
        n, plain[s], show[s], show[s] / plain[s], state[s], state[s] / plain[s], apply[s], apply[s] / plain[s],
        applyYoung[s]);
  }
  std::printf("5000 -> 10000: show %.2fx, state %.2fx, apply %.2fx, apply of young files %.2fx (at most 2.5x)\n",
              show[1] / show[0], state[1] / state[0], apply[1] / apply[0], applyYoung[1] / applyYoung[0]);
  const double single = Best(root, 5000, [] {
    for (int r = 1; r <= 100; ++r) {
      SetProfParEnabled("bench", r, true);
      SetProfParRemove("bench", r, false);
    }
  });
  std::printf("single setters, 100 rows of 5000: %.1f ms (%.1f ms a row)\n", single, single / 100);
  fs::remove_all(root);
  return 0;
}
