// Profile application benchmark (not a test; run it from a release build):
//   core_apply_bench [work folder]
// Thirty game files of about 200 KB each; profiles of 1,500, 6,000 and
// 24,000 enabled entries spread evenly over them, each changing a key that
// is there. Times ApplyProfile for each, next to crudini --merge (one call
// per game file, the same changes) and a plain read and whole rewrite of the
// thirty files through the editor's atomic write.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "ScriptedUi.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

double TimeApply(const fs::path& root, int entries) {
  WriteGameFiles(root / "gamedata");
  WriteProfile(root / "Profiles" / "bench.prof", entries);
  TIniFile::ClearCache();
  const auto start = Clock::now();
  ApplyProfile("bench", false, false);
  const double s = Seconds(start);
  // The last change must be in its file.
  const Change c = ChangeOf(entries - 1);
  TIniFile check(GamePath + GameName(c.file));
  if (check.ReadString("sec_" + std::to_string(c.section), "key_" + std::to_string(c.key), "") !=
      "new_" + std::to_string(entries - 1)) {
    std::fprintf(stderr, "apply of %d entries did not write the last entry\n", entries);
    std::exit(1);
  }
  return s;
}

double TimeCrudini(const fs::path& root, int entries) {
  WriteGameFiles(root / "gamedata");
  std::vector<std::string> merges(kFiles);
  for (int i = 0; i < entries; ++i) {
    const Change c = ChangeOf(i);
    merges[c.file] +=
        "[sec_" + std::to_string(c.section) + "]\nkey_" + std::to_string(c.key) + " = new_" + std::to_string(i) + "\n";
  }
  for (int f = 0; f < kFiles; ++f) WriteText(root / ("merge_" + std::to_string(f) + ".ini"), merges[f]);
  const auto start = Clock::now();
  for (int f = 0; f < kFiles; ++f) {
    const std::string cmd = "crudini --merge '" + (root / "gamedata" / GameName(f)).string() + "' < '" +
                            (root / ("merge_" + std::to_string(f) + ".ini")).string() + "'";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "crudini failed: %s\n", cmd.c_str());
      std::exit(1);
    }
  }
  return Seconds(start);
}

double TimePlainRewrite(const fs::path& root) {
  WriteGameFiles(root / "gamedata");
  const auto start = Clock::now();
  for (int f = 0; f < kFiles; ++f) {
    std::string bytes;
    const AnsiString name = GamePath + GameName(f);
    ReadFileBytes(name, bytes);
    WriteFileAtomic(name, bytes);
  }
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tq_apply_bench";
  fs::remove_all(root);
  fs::create_directories(root / "Profiles");
  const AnsiString rootWin = FromNativePath(fs::absolute(root).string()) + "\\";
  GamePath = rootWin + "gamedata\\";
  ProfPath = rootWin + "Profiles\\";
  IzbrPath = rootWin + "Pages\\";
  ScopedScriptedUi ui;

  const int sizes[] = {1500, 6000, 24000};
  double apply[3];
  for (int i = 0; i < 3; ++i) {
    apply[i] = TimeApply(root, sizes[i]);
    std::printf("ApplyProfile %6d entries: %8.3f s\n", sizes[i], apply[i]);
  }
  const double crudini = TimeCrudini(root, 6000);
  std::printf("crudini --merge, 6000 entries, 30 calls: %8.3f s\n", crudini);
  const double plain = TimePlainRewrite(root);
  std::printf("plain read and rewrite of the 30 files: %8.3f s\n", plain);
  std::printf("step 1500 -> 6000: %.2fx, 6000 -> 24000: %.2fx (at most 4.5x)\n", apply[1] / apply[0],
              apply[2] / apply[1]);
  std::printf("crudini / ApplyProfile at 6000: %.2fx (at least 5x)\n", crudini / apply[1]);
  std::printf("ApplyProfile 6000 / plain rewrite: %.1fx\n", apply[1] / plain);
  fs::remove_all(root);
  return 0;
}
