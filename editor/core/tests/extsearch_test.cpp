/*
 * Tests the extended search over game ini files, the narrowing of its hits, their sorting, and
 * adding hits to favourites and profiles. The fixture points the global game, favourites and
 * profiles paths into a temporary folder, wires in a FakeView and the scripted UI, and restores
 * the paths on teardown. Randomized tests compare TExtendedSearch's rows with ReferenceSearch,
 * which loops over TIniFile reads, and compare its sort with a bubble sort. Other tests script the
 * UI pumps to check stopping, gauge steps, errors and pacing. The last test checks batch adds byte
 * for byte against entry-by-entry writes and backups made in a second temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "ScriptedUi.h"
#include "TempFolder.h"
#include "core/ExtendedSearch.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

using Hit = std::tuple<AnsiString, AnsiString, AnsiString, AnsiString>;

// Flattens the table into (file, section, param, value) tuples in row order, so whole results
// compare with EXPECT_EQ and print on failure.
std::vector<Hit> Hits(const TFoundTable& t) {
  std::vector<Hit> hits;
  for (int r = 0; r < t.Count(); ++r)
    hits.emplace_back(AnsiString(t.File(r)), AnsiString(t.Section(r)), AnsiString(t.Param(r)), AnsiString(t.Value(r)));
  return hits;
}

// Keeps the given order and any duplicates, which the search tests rely on to list a file twice.
TStringList Names(const std::vector<std::string>& names) {
  TStringList list;
  for (const auto& n : names) list.Add(n);
  return list;
}

// The search as loops over the private-profile reads: every section name,
// every key name of it, each key's value read on its own.
std::vector<Hit> ReferenceSearch(const TStringList& files, const TSearchSettings& s) {
  // The matcher is built once from the settings; its Passes already applies MustOccur, so with "Не
  // входит" a key or value passes when the text is absent.
  const TSearchMatcher m(s.Text, s.MustOccur);
  std::vector<Hit> hits;
  for (const AnsiString& name : files.Strings()) {
    // Names are resolved under GamePath, which UseRoot points at the temporary gamedata folder;
    // the listed missing file is expected to add no rows here either.
    const TIniFile ini(GamePath + name);
    TStringList sections, keys;
    ini.ReadSectionNames(sections);
    for (const AnsiString& section : sections.Strings()) {
      ini.ReadKeyNames(section, keys);
      for (const AnsiString& key : keys.Strings()) {
        const AnsiString value = ini.ReadValueAsWritten(section, key, "");
        // The key row comes before the value row for the same key, and both carry the value. A key
        // and value that both pass therefore give two identical rows in that order.
        if (s.Params && m.Passes(key)) hits.emplace_back(name, section, key, value);
        if (s.Values && m.Passes(value)) hits.emplace_back(name, section, key, value);
      }
    }
  }
  return hits;
}

// Records what the search asks of its window.
struct FakeView : IExtSearchView {
  // Holds the last state asked for; disables counts only the calls that turned the controls off.
  bool enabled = true;
  int disables = 0;
  int added = 0;
  void SetControlsEnabled(bool e) override {
    enabled = e;
    if (!e) ++disables;
  }
  void HitsAdded() override { ++added; }
};

class ExtSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before UseRoot overwrites the three globals, so TearDown can restore them for whatever
    // runs next.
    saved_ = {GamePath, IzbrPath, ProfPath};
    UseRoot(root);
    // Zero pacing lets a pump fall due at every key, which the pump counts below depend on; the
    // pacing test sets it to an hour instead.
    search.PumpPacing = std::chrono::microseconds(0);
    search.View = &view;
    // ContinueWork is a global shared by every test, so it is reset here; the stop tests clear it
    // again from inside a pump.
    ContinueWork = false;
  }
  void TearDown() override {
    SetProgramFolderForTests(std::nullopt);
    GamePath = saved_[0];
    IzbrPath = saved_[1];
    ProfPath = saved_[2];
  }
  // Creates the three folders and points the globals at them with a trailing backslash, so listed
  // names such as "cfg\\f0.ltx" append directly. The ini cache is cleared so later reads follow
  // the new root, which matters when a test switches between two roots.
  static void UseRoot(const TempFolder& r) {
    fs::create_directories(r.Native() / "gamedata");
    fs::create_directories(r.Native() / "Pages");
    fs::create_directories(r.Native() / "Profiles");
    GamePath = r.Win() + "gamedata\\";
    IzbrPath = r.Win() + "Pages\\";
    ProfPath = r.Win() + "Profiles\\";
    SetProgramFolderForTests(r.Win());
    TIniFile::ClearCache();
  }
  // Files are written with forward slashes but searched by backslash names, e.g. written as
  // "cfg/f0.ltx" and listed as "cfg\\f0.ltx".
  void Game(const std::string& rel, const std::string& text) { root.Write("gamedata/" + rel, text); }
  // Sets all four flags and turns InFound off, so each call reads the files instead of narrowing.
  // Found is not cleared: two calls giving 2 and 3 rows leave 5.
  void Search(const std::vector<std::string>& files, const AnsiString& text, bool params, bool values,
              bool mustOccur = true) {
    search.Settings.Text = text;
    search.Settings.Params = params;
    search.Settings.Values = values;
    search.Settings.MustOccur = mustOccur;
    search.Settings.InFound = false;
    search.SearchFiles(Names(files));
  }

  // The view is declared before search, so it outlives the pointer that SetUp stores in
  // search.View.
  TempFolder root;
  ScopedScriptedUi scripted;
  ScriptedUi& ui = scripted.ui;
  FakeView view;
  TExtendedSearch search;

 private:
  // Holds GamePath, IzbrPath and ProfPath in that order, as TearDown reads them back.
  std::vector<AnsiString> saved_;
};

}  // namespace

TEST(ExtSearchMatch, LatinInAnyCaseCyrillicAsTypedEmptyNowhere) {
  struct Case {
    const char* search;
    const char* text;
    bool occurs;
  };
  // Latin matches in any case, Cyrillic only as typed, and an empty search text occurs nowhere,
  // not even in an empty text. Under "Не входит" an empty text therefore passes everything.
  const Case cases[] = {
      {"ammo", "AmmO_Count", true},
      {"AMMO", "ammo", true},
      {"MmO_c", "ammo_count", true},
      {"ammo", "amm", false},
      {"патрон", "патроны", true},
      {"патрон", "ПАТРОНЫ", false},  // Cyrillic is not folded
      {"ПАТРОН", "патроны", false},
      {"Патрон", "Патроны", true},
      {"", "anything", false},
      {"", "", false},
      {"x", "", false},
      {"a=b", "xa=b", true},
      {"ё", "Ё", false},
  };
  for (const Case& c : cases) {
    const AnsiString s = Ansi(c.search), t = Ansi(c.text);
    // Occurs and Passes under "Входит" must agree case by case.
    EXPECT_EQ(TSearchMatcher(s, true).Occurs(t), c.occurs) << c.search << " in " << c.text;
    EXPECT_EQ(TSearchMatcher(s, true).Passes(t), c.occurs) << c.search << " in " << c.text;
    // "Не входит": the other way round, also for an empty search text.
    EXPECT_EQ(TSearchMatcher(s, false).Passes(t), !c.occurs) << c.search << " not in " << c.text;
  }
}

namespace {

// A game file with every line form the readers know, names in Cyrillic in
// either case among them.
std::string RandomGameFile(std::mt19937& rng) {
  // The same words in several cases, Cyrillic among them, plus "Amm" as a prefix of "ammo" and a
  // name with a space.
  const char* names[] = {"Alpha",  "alpha", "ALPHA",    "ammo_count", "Параметр", "параметр", "ПАРАМЕТР",
                         "ключ_ё", "Ключ",  "wpn_ak74", "x",          "a b",      "Amm",      "патроны"};
  // Values that are empty, padded, double-quoted, single-quoted, half-quoted, or that contain '='
  // or ';'.
  const char* values[] = {"",         "1",    "  spaced  ", "\"quoted\"",      "'single'", "\"half",
                          "Значение", "AMMO", "a=b",        "патроны ПАТРОНЫ", "x;y"};
  const char* breaks[] = {"\r\n", "\n", "\r"};
  auto pick = [&](auto& arr) { return std::string(arr[rng() % std::size(arr)]); };
  std::string text;
  // A UTF-8 byte order mark in about one file in four.
  if (rng() % 4 == 0) text += "\xEF\xBB\xBF";
  // About a third of the files get a key line before any section header.
  if (rng() % 3 == 0) text += "before=header" + pick(breaks);
  // Zero to five sections, so some files have none at all.
  const int sections = static_cast<int>(rng() % 6);
  for (int s = 0; s < sections; ++s) {
    // One header in eight has an empty name, one in eight is padded and has trailing text, and the
    // rest are plain.
    switch (rng() % 8) {
      case 0:
        text += "[]";
        break;
      case 1:
        text += " [ " + pick(names) + " ] trailing";
        break;
      default:
        text += "[" + pick(names) + "]";
    }
    text += pick(breaks);
    const int lines = static_cast<int>(rng() % 7);
    for (int l = 0; l < lines; ++l) {
      // Line kinds: a comment containing "ammo", a bare name without '=', an empty key, an empty
      // line, a padded key and value, or a plain key=value.
      switch (rng() % 10) {
        case 0:
          text += "; comment ammo";
          break;
        case 1:
          text += pick(names);  // a key without "="
          break;
        case 2:
          text += "=" + pick(values);
          break;
        case 3:
          text += "";
          break;
        case 4:
          text += "  " + pick(names) + "  =  " + pick(values) + "  ";
          break;
        default:
          text += pick(names) + "=" + pick(values);
      }
      text += pick(breaks);
    }
  }
  return text;
}

}  // namespace

TEST_F(ExtSearchTest, HitsEqualTheLoopsOverThePrivateProfileReads) {
  // A fixed seed makes the forty files, and any failure, repeat from run to run.
  std::mt19937 rng(20240611);
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i) {
    const std::string rel = "cfg\\f" + std::to_string(i) + ".ltx";
    Game("cfg/f" + std::to_string(i) + ".ltx", RandomGameFile(rng));
    files.push_back(rel);
  }
  // Listed twice, searched twice; a missing file gives nothing.
  files.push_back("cfg\\f3.ltx");
  files.push_back("cfg\\missing.ltx");
  // Texts covering Cyrillic in both cases and characters the readers may split on or strip: quote,
  // '=', space and "ё".
  const char* texts[] = {"a", "ammo", "ПАРАМЕТР", "параметр", "Ключ", "\"", "=", " ", "ё"};
  int compared = 0;
  for (const char* text : texts) {
    // Modes 1 to 7 give every combination of the params bit (1), the values bit (2) and "Не
    // входит" (4), except the one with neither box checked. For example, mode 5 searches keys
    // lacking the text.
    for (int mode = 1; mode < 8; ++mode) {
      TSearchSettings s;
      s.Text = Ansi(text);
      s.Params = mode & 1;
      s.Values = mode & 2;
      s.MustOccur = !(mode & 4);
      // Cleared because SearchFiles appends to the rows from the previous pass.
      search.Found.Clear();
      search.Settings = s;
      search.SearchFiles(Names(files));
      const auto expected = ReferenceSearch(Names(files), s);
      ASSERT_EQ(Hits(search.Found), expected) << text << " mode " << mode;
      compared += static_cast<int>(expected.size());
    }
  }
  // Guards that the random files produced enough rows for the comparison to mean something.
  EXPECT_GT(compared, 5000);

  // Sections and keys past what a 16,384-character list buffer holds.
  std::string big;
  // The section names alone need 10×17 + 90×18 + 800×19 = 16,990 characters with their
  // terminators. The 1,500 key names of [last] need 27,390.
  for (int s = 0; s < 900; ++s) big += "[section_number_" + std::to_string(s) + "]\r\nk=v\r\n";
  big += "[last]\r\n";
  for (int k = 0; k < 1500; ++k) big += "long_key_name_" + std::to_string(k) + "=ammo" + std::to_string(k) + "\r\n";
  Game("cfg/big.ltx", big);
  files.push_back("cfg\\big.ltx");
  search.Found.Clear();
  // Settings kept from the last pass (mode 7) leave params on and "Не входит" on, so this looks
  // for keys and values lacking "k".
  search.Settings.Text = "k";
  search.Settings.Values = true;
  search.SearchFiles(Names(files));
  EXPECT_EQ(Hits(search.Found), ReferenceSearch(Names(files), search.Settings));

  // Every key behind the cut is found.
  search.Found.Clear();
  // Only the keys of [last] contain the text. The table keeps file order, so row 1499 is the last
  // key written.
  Search({"cfg\\big.ltx"}, "long_key_name_", true, false);
  ASSERT_EQ(search.Found.Count(), 1500);
  EXPECT_EQ(search.Found.Section(1499), "last");
  EXPECT_EQ(search.Found.Value(1499), "ammo1499");
}

TEST_F(ExtSearchTest, KeyAndValueBothPassingGiveTwoRows) {
  // AMMO matches both the key and the value by Latin folding. The padding around '=' is not in the
  // stored key or value.
  Game("a.ltx", "[s]\r\nammo = ammo_box\r\nother=1\r\n");
  Search({"a.ltx"}, "AMMO", true, true);
  const std::vector<Hit> expected(2, Hit{"a.ltx", "s", "ammo", "ammo_box"});
  EXPECT_EQ(Hits(search.Found), expected);

  // "Не входит" with both boxes: a row per key lacking it and per value lacking it.
  search.Found.Clear();
  // Only "other=1" lacks the text, once in its key and once in its value, so the same row appears
  // twice.
  Search({"a.ltx"}, "AMMO", true, true, false);
  EXPECT_EQ(Hits(search.Found), (std::vector<Hit>{{"a.ltx", "s", "other", "1"}, {"a.ltx", "s", "other", "1"}}));
}

TEST_F(ExtSearchTest, CancelInTheFirstFilesSecondSectionKeepsTwoSectionsAndReadsNoMore) {
  // Section a holds k1–k2, b holds k3–k5 and c holds k6. The first file has three sections, so
  // each finished section moves the gauge by 1000 div 3 = 333.
  Game("1.ltx", "[a]\r\nk1=1\r\nk2=2\r\n[b]\r\nk3=3\r\nk4=4\r\nk5=5\r\n[c]\r\nk6=6\r\n");
  Game("2.ltx", "[d]\r\nk7=7\r\n");
  Game("3.ltx", "[e]\r\nk8=8\r\n");
  // The click is handled at the pump before the fourth key (the second of
  // section b): the section is still finished.
  ui.onPump = [](int n) {
    // Clearing the global is the stop click; the search reads it after the pump returns.
    if (n == 4) ContinueWork = false;
  };
  Search({"1.ltx", "2.ltx", "3.ltx"}, "k", true, false);
  std::vector<std::string> keys;
  // Element 2 of a Hit is the key column.
  for (const Hit& h : Hits(search.Found)) keys.push_back(std::get<2>(h));
  EXPECT_EQ(keys, (std::vector<std::string>{"k1", "k2", "k3", "k4", "k5"}));
  EXPECT_EQ(ui.pumps, 5);  // one per key, none after the stop
  // The progress window is shown once and closed once even when stopped, and the controls come
  // back.
  EXPECT_EQ(ui.progressShows, 1);
  EXPECT_EQ(ui.progressCloses, 1);
  EXPECT_TRUE(view.enabled);
  // The gauge moved for the first section only.
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{333}));
}

TEST_F(ExtSearchTest, GaugeScaleAndStepsPerSection) {
  // Three sections (b with no keys), a file with no header at all, and one section: three keys, so
  // three pumps.
  Game("three.ltx", "[a]\r\nk=1\r\n[b]\r\n[c]\r\nk=2\r\n");
  Game("none.ltx", "no header here\r\n");
  Game("one.ltx", "[x]\r\nk=1\r\n");
  int maxWhileShown = 0;
  bool disabledWhileRunning = false;
  // Samples the gauge scale and the control state while the window is up.
  ui.onPump = [&](int) {
    maxWhileShown = ui.GaugeMax();
    disabledWhileRunning = !view.enabled;
  };
  Search({"three.ltx", "none.ltx", "one.ltx"}, "k", true, false);
  // 1000 per listed file: 3 × 1000.
  EXPECT_EQ(maxWhileShown, 3000);
  EXPECT_TRUE(disabledWhileRunning);
  // 1000 div 3 per section of the first file, nothing for the file without
  // sections, 1000 for the one section of the last.
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{333, 666, 999, 1999}));
  EXPECT_EQ(ui.pumps, 3);
  EXPECT_FALSE(ui.ProgressShowing());
  EXPECT_EQ(ui.GaugeMax(), 1000);  // the window reset it on closing
  EXPECT_TRUE(view.enabled);
  // HitsAdded is expected at least once per pump and once more, so at least 4 times here.
  EXPECT_GE(view.added, ui.pumps + 1);
}

TEST_F(ExtSearchTest, AnErrorAtAPumpClosesTheWindowAndGivesTheControlsBack) {
  Game("a.ltx", "[s]\r\nk1=1\r\nk2=2\r\n");
  // Throws at the pump before k2, after k1 has already been added.
  ui.onPump = [](int n) {
    if (n == 2) throw std::runtime_error("boom");
  };
  // The error leaves the search, but the window is still closed exactly once.
  EXPECT_THROW(Search({"a.ltx"}, "k", true, false), std::runtime_error);
  EXPECT_FALSE(ui.ProgressShowing());
  EXPECT_EQ(ui.progressCloses, 1);
  EXPECT_TRUE(view.enabled);
  EXPECT_EQ(search.Found.Count(), 1);  // the hit before the error stays
}

TEST_F(ExtSearchTest, PacedPumpsRunAtMostAboutAsOftenAsThePacing) {
  std::string text;
  // 200 sections of 50 keys each: 10,000 rows.
  for (int s = 0; s < 200; ++s) {
    text += "[s" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 50; ++k) text += "k" + std::to_string(k) + "=v\r\n";
  }
  Game("a.ltx", text);
  search.PumpPacing = std::chrono::hours(1);
  // With an hour's pacing no pump falls due, so this stop handler never runs and every row is
  // found.
  ui.onPump = [](int) { ContinueWork = false; };
  Search({"a.ltx"}, "k", true, false);
  EXPECT_EQ(ui.pumps, 0);
  EXPECT_EQ(search.Found.Count(), 200 * 50);
}

TEST_F(ExtSearchTest, SearchCommandMessagesClearingAndNarrowing) {
  Game("a.ltx", "[s]\r\nammo=1\r\nbox=ammo\r\n");
  const TStringList files = Names({"a.ltx"});
  const AnsiString nothing = Ansi("По вашему запросу ни чего не найдено!");
  const AnsiString enterText = Ansi("Введите строку для поиска!");

  search.Settings.Text = "ammo";
  // With the constructed settings this gives one row (the key ammo) and no message.
  search.SearchCommand(files);
  EXPECT_EQ(search.Found.Count(), 1);
  EXPECT_TRUE(ui.messages.empty());

  // Without clearing the old hits stay and the new ones are added.
  search.Settings.ClearFirst = false;
  // Values on adds the key ammo again and the value of box: 1 + 2 = 3 rows.
  search.Settings.Values = true;
  search.SearchCommand(files);
  EXPECT_EQ(search.Found.Count(), 3);

  // An empty text: its message, the old hits kept (no second message).
  search.Settings.Text = "";
  // The empty text only shows its message. progressShows stays at 2, so no window opened for it.
  search.SearchCommand(files);
  EXPECT_EQ(ui.messages, (std::vector<AnsiString>{enterText}));
  EXPECT_EQ(search.Found.Count(), 3);
  EXPECT_EQ(ui.progressShows, 2);

  // Cleared first: both messages.
  ui.messages.clear();
  search.Settings.ClearFirst = true;
  // With ClearFirst the rows go before the empty-text check, and the empty table then adds the
  // nothing-found message.
  search.SearchCommand(files);
  EXPECT_EQ(ui.messages, (std::vector<AnsiString>{enterText, nothing}));
  EXPECT_TRUE(search.Found.Empty());

  // No files: nothing searched, no message but the last.
  ui.messages.clear();
  search.Settings.Text = "ammo";
  // An empty file list still ends with the nothing-found message.
  search.SearchCommand(TStringList());
  EXPECT_EQ(ui.messages, (std::vector<AnsiString>{nothing}));

  // Narrowing reads no file, shows no window and never asks for a text; an
  // empty text under "Входит" drops every row.
  search.SearchCommand(files);
  ASSERT_EQ(search.Found.Count(), 2);
  ui.messages.clear();
  const int shows = ui.progressShows;
  search.Settings.InFound = true;
  search.Settings.Text = "";
  search.Settings.MustOccur = false;
  // An empty text occurs nowhere, so under "Не входит" both rows pass and no message appears.
  search.SearchCommand(files);
  EXPECT_EQ(search.Found.Count(), 2);
  EXPECT_TRUE(ui.messages.empty());
  search.Settings.MustOccur = true;
  search.SearchCommand(files);
  EXPECT_EQ(ui.messages, (std::vector<AnsiString>{nothing}));
  EXPECT_EQ(ui.progressShows, shows);
}

TEST_F(ExtSearchTest, NarrowingDropsARowWhoseKeyFailsAlsoTheLastRow) {
  // Rows in order: ammo and ammo2 from keys, then ammo, box and last from values.
  Game("a.ltx", "[s]\r\nammo=ammo\r\nbox=ammo\r\nammo2=x\r\nlast=ammo\r\n");
  Search({"a.ltx"}, "ammo", true, false);  // the rows of ammo and ammo2
  Search({"a.ltx"}, "ammo", false, true);  // and of ammo, box and last
  ASSERT_EQ(search.Found.Count(), 5);
  search.Settings.Params = true;
  search.Settings.Values = true;
  // With both boxes a row must pass on its key and on its value. ammo2 fails on its value x, and
  // box and last fail on their keys, which leaves the two ammo rows.
  search.FilterFound();
  std::vector<std::string> keys;
  for (const Hit& h : Hits(search.Found)) keys.push_back(std::get<2>(h));
  EXPECT_EQ(keys, (std::vector<std::string>{"ammo", "ammo"}));

  // Neither box checked: nothing dropped.
  search.Settings.Params = false;
  search.Settings.Values = false;
  search.Settings.Text = "zzz";
  search.FilterFound();
  EXPECT_EQ(search.Found.Count(), 2);
}

namespace {

// The sort as a bubble sort of the rows, swapping neighbours that are out
// of order until a pass swaps nothing.
std::vector<Hit> BubbleSorted(std::vector<Hit> rows, TSortColumn column, bool ascending) {
  // Picks the compared column; the default branch also serves any value past the four columns.
  auto text = [&](const Hit& h) -> const std::string& {
    switch (column) {
      case scFile:
        return std::get<0>(h);
      case scSection:
        return std::get<1>(h);
      case scParam:
        return std::get<2>(h);
      default:
        return std::get<3>(h);
    }
  };
  // Compares bytes as unsigned, so bytes above 127 sort after ASCII and 'B' (66) sorts before 'a'
  // (97).
  auto greater = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  };
  // Only strictly out-of-order neighbours swap, so equal rows keep their order. The comparison
  // therefore also checks that SortFound is stable.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
      // Descending swaps when the next row is the greater one.
      const bool out =
          ascending ? greater(text(rows[r]), text(rows[r + 1])) : greater(text(rows[r + 1]), text(rows[r]));
      if (out) {
        std::swap(rows[r], rows[r + 1]);
        swapped = true;
      }
    }
  }
  return rows;
}

}  // namespace

TEST_F(ExtSearchTest, SortEqualsTheBubbleSortAndFollowsTheHeaderClicks) {
  // Few distinct texts, so that most rows are equal in every column; bytes
  // above 127, upper and lower case, prefixes and texts longer than eight.
  const char* texts[] = {"b", "B", "a", "Яблоко", "яблоко", "ab", "abcdefghij", "abcdefghi", "abcdefghijk", ""};
  std::mt19937 rng(7);
  std::vector<std::string> files;
  for (int f = 0; f < 6; ++f) {
    std::string body;
    for (int s = 0; s < 8; ++s) {
      body += "[" + Ansi(texts[rng() % 9]) + std::to_string(s % 2) + "]\r\n";
      for (int k = 0; k < 12; ++k)
        body += "k" + Ansi(texts[rng() % 9]) + std::to_string(k) + "=" + Ansi(texts[rng() % 10]) + "\r\n";
    }
    Game("f" + Ansi(texts[f]) + ".ltx", body);
    files.push_back("f" + Ansi(texts[f]) + ".ltx");
  }
  Search(files, "k", true, false);
  ASSERT_GT(search.Found.Count(), 300);
  const std::vector<Hit> original = Hits(search.Found);

  for (TSortColumn column : {scFile, scSection, scParam, scValue}) {
    for (bool ascending : {true, false}) {
      // Re-searching restores the search order, so each sort starts from the same rows as
      // original.
      search.Found.Clear();
      Search(files, "k", true, false);
      search.SortColumn = column;
      search.SortAscending = ascending;
      search.SortFound();
      EXPECT_EQ(Hits(search.Found), BubbleSorted(original, column, ascending)) << column << ascending;
      // Each neighbour pair must read as in order under the method the sort uses.
      for (int r = 0; r + 1 < search.Found.Count(); ++r) ASSERT_FALSE(search.RowsOutOfOrder(r));
    }
  }

  // "Секции" twice: ascending, then descending; then "Значения": by value,
  // still descending. Section 0 sorts nothing.
  search.Found.Clear();
  Search(files, "k", true, false);
  search.SortColumn = scFile;
  search.SortAscending = true;
  // Header section 2 chooses the section column, and 4 the value column.
  EXPECT_FALSE(search.HeaderSectionClick(0));
  EXPECT_TRUE(search.HeaderSectionClick(2));
  EXPECT_EQ(search.SortColumn, scSection);
  EXPECT_TRUE(search.SortAscending);
  EXPECT_EQ(Hits(search.Found), BubbleSorted(original, scSection, true));
  // A second click on the same column flips the direction.
  search.HeaderSectionClick(2);
  EXPECT_FALSE(search.SortAscending);
  // Each sort works on the current order, so ties keep the order left by the previous sort; this
  // is why the expected rows nest bubble sorts.
  EXPECT_EQ(Hits(search.Found), BubbleSorted(BubbleSorted(original, scSection, true), scSection, false));
  // A new column keeps the current direction, here descending.
  search.HeaderSectionClick(4);
  EXPECT_EQ(search.SortColumn, scValue);
  EXPECT_FALSE(search.SortAscending);
  EXPECT_EQ(Hits(search.Found),
            BubbleSorted(BubbleSorted(BubbleSorted(original, scSection, true), scSection, false), scValue, false));

  // Any other column leaves the rows as they are.
  const auto before = Hits(search.Found);
  // 5 lies outside the four named columns.
  search.SortColumn = static_cast<TSortColumn>(5);
  search.SortFound();
  EXPECT_EQ(Hits(search.Found), before);
}

// ---- Adding hits to favourites and profiles ----

TEST_F(ExtSearchTest, ThreeHitsOfOneFileIntoANewGroupAndOneFirstCopy) {
  // The value keeps its quotes but loses the padding: "9x18" in quotes. Under "Не входит" with
  // "~~~" every key passes, giving three rows.
  Game("cfg/w.ltx", "[wpn]\r\nammo = \"9x18\" \r\ncost=100\r\nrpm=30\r\n");
  Search({"cfg\\w.ltx"}, "~~~", true, false, false);
  ASSERT_EQ(search.Found.Count(), 3);
  // Answer 1 lets the add go ahead; the dialog arrives holding "%F%", "%P%" and four help lines.
  ui.addIzbrAnswers.push_back([](TIzbr& izbr) {
    EXPECT_EQ(izbr.Group, "%F%");
    EXPECT_EQ(izbr.Name, "%P%");
    EXPECT_EQ(izbr.Help->Count(), 4);
    return 1;
  });
  // Rows are given out of order, yet entries 1 to 3 come out as ammo, cost, rpm, following table
  // order. The true flag makes the first copy under Backup/[first].
  search.AddFoundToIzbr({2, 0, 1}, true);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].caption, Ansi("Добавление..."));

  EXPECT_EQ(CountEntries("w.ltx", true), 3);
  const std::vector<std::pair<AnsiString, AnsiString>> expected = {
      {"ammo", "\"9x18\""}, {"cost", "100"}, {"rpm", "30"}};
  // "%F%" became the file name without folders, so the group is w.ltx.
  for (int i = 1; i <= 3; ++i) {
    TStringList help;
    TIzbr izbr;
    izbr.Group = "w.ltx";
    izbr.Index = i;
    izbr.Help = &help;
    ASSERT_TRUE(ReadIzbr(izbr));
    EXPECT_EQ(izbr.Name, expected[i - 1].first);
    EXPECT_EQ(izbr.QuelmorParam.FileName, "cfg\\w.ltx");
    EXPECT_EQ(izbr.QuelmorParam.Section, "wpn");
    EXPECT_EQ(izbr.QuelmorParam.Param, expected[i - 1].first);
    ASSERT_EQ(help.Count(), 4);
    EXPECT_EQ(help[2], expected[i - 1].second);
  }
  EXPECT_TRUE(root.Exists("Backup/[first]/cfg/w.ltx.bak"));
  EXPECT_EQ(search.Found.Count(), 3);  // the hits stay
}

// The value " 'two' " is stored trimmed, with its single quotes kept.
TEST_F(ExtSearchTest, ProfileEntriesAreEnabledWithTheFoundValuesAndACancelledDialogAddsNothing) {
  Game("a.ltx", "[s]\r\nk1=one\r\nk2= 'two' \r\n");
  Search({"a.ltx"}, "k", true, false);
  // The dialog can change the target; here the profile becomes "mine".
  ui.addProfAnswers.push_back([](TProfPar& p) {
    EXPECT_EQ(p.Profile, "%F%");
    EXPECT_EQ(p.ProfName, "%P%");
    p.Profile = "mine";
    return 1;
  });
  // With false no first copy is made, as the missing Backup folder confirms.
  search.AddFoundToProf({0, 1}, false);
  for (int i = 1; i <= 2; ++i) {
    TProfPar p;
    p.Profile = "mine";
    p.Index = i;
    ASSERT_TRUE(ReadProfPar(p));
    EXPECT_TRUE(p.Enabled);
    EXPECT_FALSE(p.Remove);
    EXPECT_EQ(p.ProfName, i == 1 ? "k1" : "k2");
    EXPECT_EQ(p.QuelmorParam.Value, i == 1 ? "one" : "'two'");
  }
  EXPECT_TRUE(ProfileIsSafe("mine"));
  EXPECT_FALSE(root.Exists("Backup"));

  // Answer 2 cancels: no favourites file, no new profile entries, no backup, and the controls are
  // never turned off for it.
  ui.addIzbrAnswers.push_back([](TIzbr&) { return 2; });
  ui.addProfAnswers.push_back([](TProfPar&) { return 2; });
  search.AddFoundToIzbr({0, 1}, true);
  search.AddFoundToProf({0, 1}, true);
  EXPECT_TRUE(fs::is_empty(root.Native() / "Pages"));
  EXPECT_EQ(CountEntries("mine", false), 2);
  EXPECT_FALSE(root.Exists("Backup"));
  // The search disabled the controls once, and the profile add that went ahead once more.
  EXPECT_EQ(view.disables, 2);  // the search and the add that went ahead
}

TEST_F(ExtSearchTest, ControlsStayOffWhileTheBackupsLetMessagesRun) {
  Game("a.ltx", "[s]\r\nk1=1\r\n");
  Game("b.ltx", "[s]\r\nk2=2\r\n");
  Search({"a.ltx", "b.ltx"}, "k", true, false);
  std::vector<bool> enabledAtPumps;
  ui.onPump = [&](int) { enabledAtPumps.push_back(view.enabled); };
  ui.addIzbrAnswers.push_back([](TIzbr&) { return 1; });
  // Two game files, so two backups, each letting the UI pump.
  search.AddFoundToIzbr({0, 1}, true);
  EXPECT_EQ(enabledAtPumps, (std::vector<bool>{false, false}));  // one backup per game file
  EXPECT_TRUE(view.enabled);
}

TEST_F(ExtSearchTest, AFailedWriteKeepsTheEntriesBeforeItAndTheirFirstCopies) {
  Game("a.ltx", "[s]\r\nk1=1\r\n");
  Game("b.ltx", "[s]\r\nk2=2\r\n");
  Search({"a.ltx", "b.ltx"}, "k", true, false);
  ASSERT_EQ(search.Found.Count(), 2);
  // A folder where the second group's file must be written.
  fs::create_directories(root.Native() / "Pages" / "b.ltx.izbr");
  for (const bool favourites : {true, false}) {
    SCOPED_TRACE(favourites ? "favourites" : "profile");
    if (favourites) {
      ui.addIzbrAnswers.push_back([](TIzbr&) { return 1; });
      EXPECT_ANY_THROW(search.AddFoundToIzbr({0, 1}, true));
    } else {
      // The backup is removed before the profile pass, so the check below proves this pass made
      // the copy of a.ltx again.
      fs::remove_all(root.Native() / "Backup");
      fs::create_directories(root.Native() / "Profiles" / "b.ltx.prof");
      ui.addProfAnswers.push_back([](TProfPar&) { return 1; });
      EXPECT_ANY_THROW(search.AddFoundToProf({0, 1}, true));
    }
    // The entry for a.ltx, written before the failing one, stays, and so does its first copy.
    EXPECT_EQ(CountEntries("a.ltx", favourites), 1);
    EXPECT_TRUE(root.Exists("Backup/[first]/a.ltx.bak"));
    EXPECT_TRUE(view.enabled);
  }
}

namespace {

// Every file below the favourites, profiles and backup folders.
std::map<std::string, std::string> Tree(const TempFolder& r) {
  // Maps each file's path relative to the root to its bytes. Folders that were never created are
  // skipped, and reading in binary keeps line endings exact.
  std::map<std::string, std::string> files;
  for (const char* top : {"Pages", "Profiles", "Backup"}) {
    if (!fs::exists(r.Native() / top)) continue;
    for (const auto& e : fs::recursive_directory_iterator(r.Native() / top)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      files[fs::relative(e.path(), r.Native()).string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return files;
}

}  // namespace

TEST_F(ExtSearchTest, HeldTargetsGiveTheBytesOfEntryByEntryWrites) {
  // "%F%" names the group after the file without folders: the two folders'
  // files meet in one group, also where the names differ in case; the
  // group of the third file exists with comments and a gap in its numbers.
  const std::string w = "[wpn]\r\nammo = 9x18 \r\ncost=100\r\n[other]\r\nk=\"v\"\r\n";
  const std::string existing = "; mine\r\n[Param_1]\r\nName=old\r\nFileName=x\r\n\r\n[Param_4]\r\nName=o4\r\n";
  TempFolder reference;
  for (const TempFolder* r : {&root, &reference}) {
    r->Write("gamedata/a/w.ltx", w);
    r->Write("gamedata/b/W.LTX", w);
    r->Write("gamedata/c/z.ltx", w);
    r->Write("Pages/z.ltx.izbr", existing);
    r->Write("Profiles/z.ltx.prof", existing);
  }
  // a\w.ltx is listed twice; each listing gives three rows (ammo, cost, k), 12 in all.
  const std::vector<std::string> files = {"a\\w.ltx", "b\\W.LTX", "c\\z.ltx", "a\\w.ltx"};
  for (bool profiles : {false, true}) {
    // Switches back each pass, because the previous pass ended on the reference root.
    UseRoot(root);
    search.Found.Clear();
    Search(files, "~~~", true, false, false);
    ASSERT_EQ(search.Found.Count(), 12);
    // Skips row 5 (the k of b\W.LTX) and row 10 (the cost of the repeated a\w.ltx).
    const std::vector<int> rows = {0, 1, 2, 3, 4, 6, 7, 8, 9, 11};
    TStringList help;
    // The favourites dialog gets this help text, and the reference writes get the same list.
    help.Add("%V% in %S%");
    if (profiles) {
      ui.addProfAnswers.push_back([](TProfPar&) { return 1; });
      search.AddFoundToProf(rows, true);
    } else {
      ui.addIzbrAnswers.push_back([&](TIzbr& izbr) {
        *izbr.Help = help;
        return 1;
      });
      search.AddFoundToIzbr(rows, true);
    }

    // The same, entry by entry.
    UseRoot(reference);
    // The rows stay in memory, so the reference root needs no search of its own.
    const std::vector<Hit> all = Hits(search.Found);
    for (int r : rows) {
      const Hit& hit = all[r];
      TQuelmorParam param;
      param.FileName = std::get<0>(hit);
      param.FullPath = GamePath + param.FileName;
      param.Section = std::get<1>(hit);
      param.Param = std::get<2>(hit);
      param.Value = std::get<3>(hit);
      if (profiles) {
        TProfPar p;
        p.Profile = "%F%";
        p.ProfName = "%P%";
        p.Enabled = true;
        p.QuelmorParam = param;
        WriteProfPar(p);
      } else {
        TIzbr izbr;
        izbr.Group = "%F%";
        izbr.Name = "%P%";
        izbr.Help = &help;
        izbr.QuelmorParam = param;
        WriteIzbr(izbr);
      }
      // Backs up once per entry, repeats included; the batch add must leave the same bytes.
      BackupGameFile(param.FileName, "[first]");
    }
    EXPECT_EQ(Tree(root), Tree(reference)) << (profiles ? "profiles" : "favourites");
  }
  // Expects two favourites files (the merged w.ltx group and z.ltx), two profile files, and three
  // first copies, one per distinct game file.
  EXPECT_EQ(Tree(root).size(), 2u + 2u + 3u);
}
