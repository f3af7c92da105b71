// Benchmark of the favourites tab: run by hand from a release build, never
// by CTest.
//   favourites_bench [folder]     (default: a fresh folder below /tmp)
//
// A group of 5,000 favourites with three help lines each is listed by
// ComboBox2Change, and an entry on a 10 MB game file is shown by
// ListBox5Click, each with the file settled and right after a write (the
// ini cache reads a file changed in the last 3 s again at every call). Bytes
// read come from /proc/self/io, so "reads" are bytes read over file size.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct.h"
#include "core/tests/bench/BenchFiles.h"
#include "forms/FormsUi.h"
#include "forms/main/MainForm.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

struct Figure {
  double ms;
  double reads;
};

// Best of `runs`; `before` runs ahead of each timed call, untimed.
Figure Measure(const std::function<void()>& f, std::uintmax_t fileSize, int runs = 5,
               const std::function<void()>& before = {}) {
  Figure best{1e30, 0};
  for (int i = 0; i < runs; ++i) {
    if (before) before();
    const long long r0 = BytesRead();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double reads = double(BytesRead() - r0) / double(fileSize);
    if (ms < best.ms) best = {ms, reads};
  }
  return best;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Rewrite(const fs::path& p) {
  const std::string bytes = ReadAll(p);
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(3300)); }

void Print(const char* what, const Figure& f, double base) {
  std::printf("  %-46s %9.2f ms  %5.2f reads  %6.2fx\n", what, f.ms, f.reads, f.ms / base);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tq_favourites_bench";
  fs::remove_all(root);
  fs::create_directories(root / "Pages");
  fs::create_directories(root / "gamedata");
  const AnsiString win = FromNativePath(root.string()) + "\\";
  SetProgramFolderForTests(win);
  IzbrPath = win + "Pages\\";
  GamePath = win + "gamedata\\";

  // The game file: 10 MB in 2,000 sections; the favourites point into it,
  // favourite n (from 1) at key n % 100 of section n % 1000.
  bench::WriteText(
      root / "gamedata" / "big.ltx",
      bench::GameFileText(
          {.section = "section_", .sections = 2000, .keys = 100, .bytes = 10u << 20, .value = [](int s, int k) {
             return "value " + std::to_string(k) + " of " + std::to_string(s);
           }}));
  {
    TStringList help;
    help.Add("The first line of the help of this favourite");
    help.Add("%F% [%S%] %P%");
    help.Add("and a third line");
    bench::WriteGroup(root / "Pages" / "g.izbr", 5000, help, [](int i) {
      return "FileName=big.ltx\r\nFileSection=section_" + std::to_string((i + 1) % 1000) + "\r\nFileParam=key_" +
             std::to_string((i + 1) % 100) + "\r\n";
    });
  }
  const fs::path group = root / "Pages" / "g.izbr", game = root / "gamedata" / "big.ltx";
  const auto groupSize = fs::file_size(group), gameSize = fs::file_size(game);

  CreateForms();
  Form1->ReloadFileCombo("", Form1->ComboBox2);
  Settle();

  std::printf("group of 5,000 favourites, %ju bytes\n", groupSize);
  const Figure plain = Measure([&] { ReadAll(group); }, groupSize);
  Print("plain read", plain, plain.ms);
  Print("TMemIniFile load", Measure([&] { TMemIniFile f(IzbrPath + "g.izbr"); }, groupSize), plain.ms);
  Print("ComboBox2Change, settled", Measure([] { Form1->ComboBox2Change(); }, groupSize), plain.ms);
  Print("ComboBox2Change, within 3 s of a rewrite",
        Measure([] { Form1->ComboBox2Change(); }, groupSize, 5, [&] { Rewrite(group); }), plain.ms);
  std::printf("  rows listed: %d\n", Form1->ListBox5->count());

  std::printf("entry on a game file of %ju bytes\n", gameSize);
  Form1->ListBox5->setCurrentRow(1233);
  Settle();
  const Figure gamePlain = Measure([&] { ReadAll(game); }, gameSize);
  Print("plain read", gamePlain, gamePlain.ms);
  Print("one parse (TIniScan)",
        Measure(
            [&] {
              TIniScan s;
              s.Load(GamePath + "big.ltx");
            },
            gameSize),
        gamePlain.ms);
  Print("ListBox5Click, settled", Measure([] { Form1->ListBox5Click(); }, gameSize), gamePlain.ms);
  TStringList value;
  value.Add(Form1->Memo4->toPlainText().toStdString());
  const AnsiString section = Form1->LabeledEdit6->text().toStdString(), key = Form1->LabeledEdit7->text().toStdString();
  Print("ListBox5Click, right after Apply",
        Measure([] { Form1->ListBox5Click(); }, gameSize, 5,
                [&] { ApplyPanelValue("big.ltx", section, key, value, false); }),
        gamePlain.ms);
  Print("ListBox5Click, within 3 s of a change by another program",
        Measure([] { Form1->ListBox5Click(); }, gameSize, 5, [&] { Rewrite(game); }), gamePlain.ms);
  fs::remove_all(root);
  return 0;
}
