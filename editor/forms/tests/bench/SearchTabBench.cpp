// Benchmark of the search tab: run by hand from a release build, never by
// CTest.
//   search_tab_bench [folder]     (default: a fresh folder below /tmp)
//
// 20,000 files in 2,000 folders (20, 9 below each, 10 below each of those)
// under a gamedata folder eight folders deep; masks "*.ltx" and "*.XML",
// 8,000 matches. Timed, best of five: FindFilesRecursive alone, and the
// search as the user sees it, from the click on SpeedButton2 until ListBox1
// holds its sorted rows (the real window offscreen, one message pump per
// match), next to `find` with both patterns in one pass over the same tree.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/StdFunct.h"
#include "core/StdFunct_Search.h"
#include "core/tests/bench/BenchFiles.h"
#include "forms/FormsUi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

using bench::BestMs;

// Ten files per folder, two of each kind that the masks find.
void WriteFolder(const fs::path& folder) {
  fs::create_directories(folder);
  const char* names[] = {"a.ltx", "B.LTX", "c.xml", "d.XML", "e.txt", "f.dds", "g.ogg", "h.txt", "i.ini", "j.bin"};
  for (const char* name : names) std::ofstream(folder / name) << "x";
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tq_search_tab_bench";
  fs::path game = root;
  for (int d = 0; d < 8; ++d) game /= "deep" + std::to_string(d);
  game /= "gamedata";
  if (!fs::exists(game)) {
    for (int a = 0; a < 20; ++a) {
      const fs::path one = game / ("f" + std::to_string(a));
      WriteFolder(one);
      for (int b = 0; b < 9; ++b) {
        const fs::path two = one / ("g" + std::to_string(b));
        WriteFolder(two);
        for (int c = 0; c < 10; ++c) WriteFolder(two / ("h" + std::to_string(c)));
      }
    }
  }
  GamePath = FromNativePath(game.string()) + "\\";
  // The search pumps messages through the window's user interface.
  CreateForms();

  TStringList masks;
  masks.Add("*.ltx");
  masks.Add("*.XML");
  int found = 0;
  const double alone = BestMs([&] {
    TStringList result;
    FindFilesRecursive(GamePath, masks, result);
    found = result.Count();
  });

  const std::string command = "find '" + game.string() + "' \\( -iname '*.ltx' -o -iname '*.XML' \\) > /dev/null";
  const double find = BestMs([&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "find failed\n");
  });

  Form1->SetActivePage(TForm1::pgSearch);
  Form1->show();
  QApplication::processEvents();
  SetMemoLines(Form1->Memo2, {QStringLiteral("*.ltx"), QStringLiteral("*.XML")});
  const double tab = BestMs([] { Form1->SpeedButton2->click(); });
  const int rows = Form1->ListBox1->count();

  std::printf("matches: %d (rows in ListBox1: %d)\n", found, rows);
  std::printf("%-40s %9.1f ms\n", "find, both patterns in one pass", find);
  std::printf("%-40s %9.1f ms  %5.2f x find\n", "FindFilesRecursive alone", alone, alone / find);
  std::printf("%-40s %9.1f ms  %5.2f x find\n", "SpeedButton2 click to sorted ListBox1", tab, tab / find);
  return 0;
}
