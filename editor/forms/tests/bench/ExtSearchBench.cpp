// Benchmark of the extended search window: run by hand from a release build,
// never by CTest.
//   QT_QPA_PLATFORM=offscreen extsearch_bench [folder] [--no-reference]
//
// A generated corpus of 3,000 game files (50 MB, 200 bytes to 600 KB,
// sections of 3 to 120 keys, CR LF, comments, lines without "=", Cyrillic)
// is searched through the real window with the real message pump, warm
// cache, best of three, each next to LC_ALL=C grep -riF over the same files:
// (a) a key text, (b) a value text, (c) "Не входит" with both boxes (search,
// a header sort, a narrowing, peak memory per hit), (d) the longest gap
// between pumps during (a) and Cancel to the window closed, (e) adds of
// 2,500 and 5,000 hits to a new group and a new profile (best of fifteen,
// the sizes in turns) next to one plain write of the file they give, and
// the ratio of the two sizes, (f) (a) once through TIniFile as the reads
// of one key value at a time do it.

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "core/ExtendedSearch.h"
#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct.h"
#include "core/tests/bench/BenchFiles.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/Process.h"
#include "forms/dialogs/wSearch.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double Best(int runs, const std::function<void()>& f) { return bench::BestMs(f, runs); }

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

const char* kKeyText = "magazine_ammo";  // (a): in about 2,000 keys
const char* kValueText = "zyqwert";      // (b): in about 400 values

// 3,000 files of 200 bytes to 600 KB, about 50 MB in all.
std::uintmax_t MakeCorpus(const fs::path& game, std::vector<std::string>& names) {
  std::mt19937 rng(1234);
  const char* words[] = {"cost",       "weight", "hit_power", "fire_rate", "inv_name", "visual",
                         "ammo_class", "slot",   "описание",  "Урон",      "class",    "scope_zoom",
                         "condition",  "radius", "sound",     "anm_idle"};
  const char* values[] = {"100",
                          "0.35",
                          "wpn_ak74",
                          "\"quoted text\"",
                          "Значение параметра",
                          "1, 2, 3, 4",
                          "true",
                          "models\\weapons\\ak74",
                          "-0.5",
                          "Ёлка"};
  std::lognormal_distribution<double> sizeDist(8.6, 1.55);
  std::uintmax_t total = 0;
  const std::uintmax_t target = 50'000'000;
  for (int f = 0; f < 3000; ++f) {
    const std::size_t left = 3000 - f;
    std::size_t size = static_cast<std::size_t>(std::clamp(sizeDist(rng), 200.0, 600'000.0));
    if (f > 2900) size = std::clamp<std::size_t>((target - std::min(total, target)) / left, 200, 600'000);
    std::string text;
    if (f % 7 == 0) text += "; generated config\r\n";
    int s = 0;
    while (text.size() < size) {
      text += (f % 11 == 0 && s % 5 == 0) ? "[Секция_" + std::to_string(s) + "]\r\n"
                                          : "[section_" + std::to_string(f) + "_" + std::to_string(s) + "]\r\n";
      const int keys = 3 + static_cast<int>(rng() % 118);
      for (int k = 0; k < keys && text.size() < size; ++k) {
        const unsigned r = rng();
        if (r % 97 == 0) {
          text += "; " + std::string(words[rng() % 16]) + "\r\n";
          continue;
        }
        if (r % 89 == 0) {
          text += std::string(words[rng() % 16]) + "_flag\r\n";  // no "="
          continue;
        }
        std::string key = std::string(words[rng() % 16]) + "_" + std::to_string(k);
        if (rng() % 750 == 0) key += std::string("_") + kKeyText;
        std::string value = values[rng() % 10];
        if (rng() % 3750 == 0) value += std::string(" ") + kValueText;
        text += key + " = " + value + "\r\n";
      }
      ++s;
    }
    const std::string rel = "cfg" + std::to_string(f % 20) + "/file_" + std::to_string(f) + ".ltx";
    fs::create_directories((game / rel).parent_path());
    std::ofstream(game / rel, std::ios::binary) << text;
    std::string win = rel;
    std::replace(win.begin(), win.end(), '/', '\\');
    names.push_back(win);
    total += text.size();
  }
  return total;
}

// The real windows, but the add dialogs answer by themselves and every pump
// is timed.
class BenchUi : public FormsUi {
 public:
  AnsiString group;
  double longestGapMs = 0;
  Clock::time_point lastPump;
  bool timing = false;
  void ProcessMessages() override {
    const auto now = Clock::now();
    if (timing)
      longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - lastPump).count());
    FormsUi::ProcessMessages();
    lastPump = Clock::now();
  }
  Clock::time_point closed;
  void ProgressClose() override {
    FormsUi::ProgressClose();
    closed = Clock::now();
  }
  int AddIzbrDlg(const AnsiString&, bool, TIzbr& izbr) override {
    izbr.Group = group;
    return 1;
  }
  int AddProfDlg(const AnsiString&, bool, TProfPar& prof) override {
    prof.Profile = group;
    return 1;
  }
};

double Grep(const std::string& text, const fs::path& game, const std::vector<std::string>& names) {
  std::string list = (game.parent_path() / "files.lst").string();
  {
    std::ofstream out(list, std::ios::binary);
    for (std::string n : names) {
      std::replace(n.begin(), n.end(), '\\', '/');
      out << (game / n).string() << '\0';
    }
  }
  const std::string cmd = "xargs -0 -a '" + list + "' env LC_ALL=C grep -riF -- '" + text + "' > '" +
                          (game.parent_path() / "grep.out").string() + "'";
  return Best(3, [&] {
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "grep failed\n");
  });
}

void TakeSettingsFromWindow() {
  TSearchSettings& s = Form11->Search.Settings;
  s.Text = FromQ(Form11->edSearch->text());
  s.Params = Form11->cbParam->isChecked();
  s.Values = Form11->cbValue->isChecked();
  s.MustOccur = Form11->rbVhodit->isChecked();
  s.InFound = false;
}

void Settings(bool params, bool values, bool mustOccur, const char* text) {
  Form11->cbParam->setChecked(params);
  Form11->cbValue->setChecked(values);
  (mustOccur ? Form11->rbVhodit : Form11->rbNeVhodit)->setChecked(true);
  Form11->cbInFinder->setChecked(false);
  Form11->cbCleare->setChecked(true);
  Form11->edSearch->setText(QString::fromUtf8(text));
}

// The bytes of a file written once, synced.
double PlainWrite(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const fs::path copy = file.string() + ".plain";
  return Best(3, [&] {
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) < 0) std::perror("write");
    ::fsync(fd);
    ::close(fd);
    fs::remove(copy);
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool reference = true;
  fs::path root = fs::temp_directory_path() / "tq_extsearch_bench";
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-reference")
      reference = false;
    else
      root = argv[i];
  }
  fs::remove_all(root);
  for (const char* sub : {"gamedata", "Pages", "Profiles"}) fs::create_directories(root / sub);
  const AnsiString win = FromNativePath(root.string()) + "\\";
  SetProgramFolderForTests(win);
  std::vector<std::string> names;
  const std::uintmax_t corpus = MakeCorpus(root / "gamedata", names);
  std::printf("corpus: %zu files, %.1f MB\n", names.size(), corpus / 1e6);

  CreateForms();
  static BenchUi ui;
  SetUi(&ui);
  GamePath = win + "gamedata\\";
  IzbrPath = win + "Pages\\";
  ProfPath = win + "Profiles\\";
  FindFiles.Clear();
  for (const std::string& n : names) FindFiles.Add(n);
  BackSearchOn = false;
  Form11->show();

  // Warm cache.
  for (const std::string& n : names) {
    TIniScan scan;
    scan.Load(GamePath + n);
  }
  const double nativePaths = Best(3, [&] {
    for (const std::string& n : names) (void)ToNativePath(GamePath + n);
  });
  std::printf("ToNativePath of the 3,000 names: %.1f ms\n", nativePaths);
  const double scans = Best(3, [&] {
    TIniScan scan;
    for (const std::string& n : names) scan.Load(GamePath + n);
  });
  std::printf("TIniScan of the 3,000 files alone: %.1f ms\n", scans);
  // (a), (b)
  Settings(true, false, true, kKeyText);
  const double a = Best(3, [] { Form11->BitBtn1Click(); });
  const int aHits = Form11->Search.Found.Count();
  const double aGrep = Grep(kKeyText, root / "gamedata", names);
  std::printf("(a) key text:   %7.1f ms, %d hits; grep %.1f ms; ratio %.2f\n", a, aHits, aGrep, a / aGrep);
  Settings(false, true, true, kValueText);
  const double b = Best(3, [] { Form11->BitBtn1Click(); });
  const int bHits = Form11->Search.Found.Count();
  const double bGrep = Grep(kValueText, root / "gamedata", names);
  std::printf("(b) value text: %7.1f ms, %d hits; grep %.1f ms; ratio %.2f\n", b, bHits, bGrep, b / bGrep);

  // (d) the longest gap between pumps during (a)
  Settings(true, false, true, kKeyText);
  ui.longestGapMs = 0;
  ui.lastPump = Clock::now();
  ui.timing = true;
  Form11->BitBtn1Click();
  ui.timing = false;
  std::printf("(d) longest gap between pumps during (a): %.1f ms\n", ui.longestGapMs);

  // (c) "Не входит", both boxes
  Form11->Search.Found.Clear();
  Form11->FoundModel()->Refill();
  Settings(true, true, false, kKeyText);
  const long baseKb = StatusKb("VmRSS:");
  ResetPeak();
  auto t0 = Clock::now();
  Form11->BitBtn1Click();
  const double cSearch = Ms(t0);
  const int cHits = Form11->Search.Found.Count();
  t0 = Clock::now();
  Form11->HeaderControl1SectionClick(scValue);
  const double cSort = Ms(t0);
  t0 = Clock::now();
  Form11->Search.HeaderSectionClick(scSection);
  const double cCoreSort = Ms(t0);
  Form11->FoundModel()->TextsChanged();
  const long peakKb = StatusKb("VmHWM:");
  // The core's own share of the search, without the list.
  Form11->Search.Found.Clear();
  Form11->FoundModel()->Refill();
  TakeSettingsFromWindow();
  t0 = Clock::now();
  Form11->Search.SearchFiles(FindFiles);
  const double cCoreSearch = Ms(t0);
  Form11->FoundModel()->Refill();
  Form11->cbInFinder->setChecked(true);
  Form11->cbParam->setChecked(false);
  Form11->rbVhodit->setChecked(true);
  Form11->edSearch->setText(QStringLiteral("wpn"));
  t0 = Clock::now();
  Form11->BitBtn1Click();
  const double cFilter = Ms(t0);
  const double perHit = (double(peakKb - baseKb) * 1024.0 - double(corpus)) / cHits;
  std::printf(
      "(c) not-in, both boxes: %d hits; search and sort in the window %.0f ms (the core's search alone %.0f ms; grep "
      "%.1f ms); header sort %.0f ms in the window, %.0f ms in the core; narrowing %.0f ms (%d left); peak %.1f bytes "
      "per hit beyond the files' bytes (%ld MB over %ld MB)\n",
      cHits, cSearch, cCoreSearch, Grep(kKeyText, root / "gamedata", names), cSort, cCoreSort, cFilter,
      Form11->Search.Found.Count(), perHit, (peakKb - baseKb) / 1024, baseKb / 1024);

  // (d) Cancel to window closed, during a long search
  Form11->Search.Found.Clear();
  Form11->FoundModel()->Refill();
  Settings(true, true, false, kKeyText);
  Clock::time_point clicked;
  QTimer::singleShot(150, [&] {
    clicked = Clock::now();
    Form7->Button1->click();
  });
  ui.closed = {};
  Form11->BitBtn1Click();
  const double listed = Ms(clicked);
  std::printf("(d) Cancel to the progress window closed: %.1f ms; to the hits shown, sorted: %.1f ms (%d hits kept)\n",
              std::chrono::duration<double, std::milli>(ui.closed - clicked).count(), listed,
              Form11->Search.Found.Count());

  // (e) adds of 2,500 and 5,000 hits
  Form11->Search.Found.Clear();
  Form11->FoundModel()->Refill();
  Settings(true, false, false, kKeyText);
  Form11->BitBtn1Click();
  // The adds take a few milliseconds: many runs, the two sizes in turns so
  // that the machine's load meets both alike, the best of each.
  constexpr int kAddRuns = 15;
  const int addSizes[] = {2500, 5000};
  for (bool profile : {false, true}) {
    double best[2] = {1e30, 1e30};
    fs::path file[2];
    for (int run = 0; run < kAddRuns; ++run)
      for (int k = 0; k < 2; ++k) {
        const int n = addSizes[k];
        std::vector<int> rows(n);
        for (int i = 0; i < n; ++i) rows[i] = i * 37;
        ui.group = AnsiString(profile ? "bench_p" : "bench_g") + std::to_string(n) + "_" + std::to_string(run);
        file[k] = root / (profile ? "Profiles" : "Pages") / (ui.group + (profile ? ".prof" : ".izbr"));
        const auto s0 = Clock::now();
        if (profile)
          Form11->Search.AddFoundToProf(rows, false);
        else
          Form11->Search.AddFoundToIzbr(rows, false);
        best[k] = std::min(best[k], Ms(s0));
      }
    for (int k = 0; k < 2; ++k) {
      const double plain = PlainWrite(file[k]);
      std::printf(
          "(e) %d hits into a new %s: %.1f ms (best of %d); one plain write of its %.1f MB: %.1f ms; ratio %.1f\n",
          addSizes[k], profile ? "profile" : "group", best[k], kAddRuns, fs::file_size(file[k]) / 1e6, plain,
          best[k] / plain);
    }
    std::printf("(e) 5000 hits against 2500 into a new %s: %.2fx (at most 2.2x)\n", profile ? "profile" : "group",
                best[1] / best[0]);
  }

  // (f) (a) as one read per key value through TIniFile
  if (reference) {
    const TSearchMatcher m(kKeyText, true);
    int hits = 0;
    const auto f0 = Clock::now();
    for (const std::string& n : names) {
      const TIniFile ini(GamePath + n);
      TStringList sections, keys;
      ini.ReadSections(sections);
      for (const AnsiString& s : sections.Strings()) {
        ini.ReadSection(s, keys);
        for (const AnsiString& k : keys.Strings()) {
          QCoreApplication::processEvents();
          const AnsiString v = ini.ReadString(s, k, "");
          if (m.Passes(k)) ++hits;
        }
      }
    }
    const double f = Ms(f0);
    std::printf("(f) (a) through TIniFile, one read per key value: %.0f ms, %d hits; ratio to (a) %.0f\n", f, hits,
                f / a);
  }
  Form11->hide();
  fs::remove_all(root);
  return 0;
}
