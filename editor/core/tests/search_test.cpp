/*
 * Tests the file search in StdFunct. ListSubDirs appends each folder below a base, breadth first.
 * FindFilesRecursive appends paths relative to the base that match any mask. FindFilesInDirs does
 * the same over a folder list made earlier. The fixture builds a small tree inside a TempFolder,
 * addresses it by its Windows-style path ending in a backslash, and counts the message pumps that
 * the ScopedScriptedUi sees. A disabled benchmark times the search against find(1).
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScriptedUi.h"
#include "TempFolder.h"
#include "core/StdFunct.h"

namespace fs = std::filesystem;

namespace {

TStringList Lines(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* l : lines) list.Add(l);
  return list;
}

// Returns v.size() when s is absent, so callers compare against the size.
std::size_t IndexOf(const std::vector<AnsiString>& v, const AnsiString& s) {
  return static_cast<std::size_t>(std::find(v.begin(), v.end(), s) - v.begin());
}

class SearchTest : public ::testing::Test {
 protected:
  // Two branches two levels deep, so breadth first differs from depth first
  // whichever branch the file system lists first.
  void SetUp() override {
    // The tree includes a hidden file in r, a folder named folder.ltx that *.ltx also matches, and
    // a hidden folder .secret whose s.ltx must never be found.
    for (const char* f : {"top.ltx", "top.txt", "p/p.ltx", "p/p2/pp.ltx", "p/p2/pp.txt", "r/r.ltx", "r/r2/rr.ltx",
                          "r/.hidden.ltx", ".secret/s.ltx", "r/folder.ltx/inside.txt"})
      tmp.Write(std::string("base/") + f, "x");
    base = tmp.Win() + "base\\";
  }

  TStringList Find(std::initializer_list<const char*> masks) {
    TStringList found;
    FindFilesRecursive(base, Lines(masks), found);
    return found;
  }

  TempFolder tmp;
  AnsiString base;
  ScopedScriptedUi ui;
};

}  // namespace

TEST_F(SearchTest, FoldersAreCollectedBreadthFirstWithoutHiddenOnes) {
  TStringList dirs;
  dirs.Add("earlier");
  ListSubDirs(base, dirs);
  const auto& d = dirs.Strings();
  // There are seven items: the earlier entry, the base, p and r, then p2, r2 and folder.ltx. The
  // hidden .secret is not among them, and each folder ends in a backslash.
  ASSERT_EQ(d.size(), 7u);
  EXPECT_EQ(d[0], "earlier");
  EXPECT_EQ(d[1], base);
  // Level one in listing order, then level two in the same order.
  const bool pFirst = d[2] == base + "p\\";
  EXPECT_EQ(d[2], base + (pFirst ? "p\\" : "r\\"));
  EXPECT_EQ(d[3], base + (pFirst ? "r\\" : "p\\"));
  const std::vector<AnsiString> deeper = {base + "p\\p2\\", base + "r\\r2\\", base + "r\\folder.ltx\\"};
  for (std::size_t i = 4; i < 7; ++i) EXPECT_NE(IndexOf(deeper, d[i]), deeper.size()) << d[i];
  // Breadth first in listing order: p2 comes before r2 exactly when p came before r.
  EXPECT_LT(IndexOf(d, base + (pFirst ? "p\\p2\\" : "r\\r2\\")), IndexOf(d, base + (pFirst ? "r\\r2\\" : "p\\p2\\")));
}

TEST_F(SearchTest, MatchesComeMaskByMaskAndFolderByFolder) {
  // Masks ignore case, so "*.TXT" finds the .txt files.
  TStringList found = Find({"*.ltx", "*.TXT"});
  const auto& f = found.Strings();
  const std::vector<AnsiString> ltx = {"top.ltx",       "p\\p.ltx",      "r\\r.ltx",     "r\\.hidden.ltx",
                                       "r\\folder.ltx", "p\\p2\\pp.ltx", "r\\r2\\rr.ltx"};
  const std::vector<AnsiString> txt = {"top.txt", "p\\p2\\pp.txt", "r\\folder.ltx\\inside.txt"};
  ASSERT_EQ(f.size(), ltx.size() + txt.size());
  // All of the first mask, in folder order, before any of the second.
  std::vector<AnsiString> first(f.begin(), f.begin() + ltx.size());
  std::vector<AnsiString> second(f.begin() + ltx.size(), f.end());
  EXPECT_EQ(first[0], "top.ltx");
  EXPECT_LT(IndexOf(first, "p\\p.ltx"), IndexOf(first, "p\\p2\\pp.ltx"));
  EXPECT_LT(IndexOf(first, "r\\r.ltx"), IndexOf(first, "p\\p2\\pp.ltx"));
  EXPECT_LT(IndexOf(first, "p\\p.ltx"), IndexOf(first, "r\\r2\\rr.ltx"));
  std::sort(first.begin(), first.end());
  auto sortedLtx = ltx;
  std::sort(sortedLtx.begin(), sortedLtx.end());
  EXPECT_EQ(first, sortedLtx);
  EXPECT_EQ(second[0], "top.txt");
  std::sort(second.begin(), second.end());
  auto sortedTxt = txt;
  std::sort(sortedTxt.begin(), sortedTxt.end());
  EXPECT_EQ(second, sortedTxt);
  EXPECT_EQ(ui.ui.pumps, static_cast<int>(f.size()));  // one pump per match
}

// Folders matching a mask are found like files, but a folder's own "." and
// ".." entries never are, nor the temporary files of whole-file writes.
TEST_F(SearchTest, AFileMatchingTwoMasksIsListedTwiceAndNoMaskFindsDotEntriesOrWriterTemporaries) {
  TStringList found = Find({"top.*", "*.ltx"});
  // A file matching two masks is found once per mask.
  EXPECT_EQ(std::count(found.Strings().begin(), found.Strings().end(), "top.ltx"), 2);

  // The name has the form of a whole-file writer's temporary file and must never be returned.
  tmp.Write("base/p/.p.ltx.tessquill-tmp-Ab12Cd", "half");
  for (const char* mask : {"*", "*.*", ".*", "?", "??"}) {
    SCOPED_TRACE(mask);
    TStringList all = Find({mask});
    for (const AnsiString& entry : all.Strings()) {
      const std::size_t slash = entry.rfind('\\');
      const AnsiString name = slash == AnsiString::npos ? entry : entry.substr(slash + 1);
      EXPECT_TRUE(name != "." && name != ".." && name.find("tessquill-tmp") == AnsiString::npos) << entry;
    }
    if (std::string(mask) == "*") {
      for (const char* entry : {"top.ltx", "p", "r\\.hidden.ltx", "r\\folder.ltx", "p\\p2\\pp.txt"})
        EXPECT_NE(IndexOf(all.Strings(), entry), all.Strings().size()) << entry;
    }
  }
  EXPECT_EQ(Find({"*"}).Count(), 15);
  // "." and ".." as masks find nothing.
  EXPECT_TRUE(Find({".", ".."}).Strings().empty());
}

TEST_F(SearchTest, NothingToSearchAddsNothingAndEarlierResultsStay) {
  struct Case {
    const char* what;
    AnsiString baseDir;
    TStringList masks;
  };
  const Case cases[] = {
      {"empty base", "", Lines({"*.*"})},
      {"no masks", base, Lines({})},
      {"empty mask line", base, Lines({""})},
      {"missing base", tmp.Win() + "nowhere\\", Lines({"*.*"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has nothing to search and must leave the earlier result in place.
    TStringList found = Lines({"kept"});
    FindFilesRecursive(c.baseDir, c.masks, found);
    EXPECT_EQ(found.Strings(), std::vector<AnsiString>{"kept"});
  }
  TStringList found = Lines({"kept"});
  // An empty mask line is skipped while the other masks still apply.
  FindFilesRecursive(base, Lines({"", "top.ltx"}), found);
  EXPECT_EQ(found.Strings(), (std::vector<AnsiString>{"kept", "top.ltx"}));
}

TEST_F(SearchTest, FolderLinksAreFollowedButLoopsEnd) {
  tmp.Write("elsewhere/ext.ltx", "x");
  // "up" leads back to the base, making a loop; "to_r" is a second route into r; and "ext" leads
  // out of the tree.
  fs::create_directory_symlink("..", tmp.Native() / "base/p/up");         // back to the base folder
  fs::create_directory_symlink("../r", tmp.Native() / "base/p/p2/to_r");  // into another branch
  fs::create_directory_symlink(tmp.Native() / "elsewhere", tmp.Native() / "base/ext");

  TStringList found = Find({"*.ltx"});
  const auto& f = found.Strings();
  for (const char* name : {"top.ltx", "p\\p.ltx", "r\\r.ltx", "r\\r2\\rr.ltx", "ext\\ext.ltx"})
    EXPECT_EQ(std::count(f.begin(), f.end(), name), 1) << name;
  // The result is the seven .ltx matches from before plus ext\ext.ltx. Neither the loop nor the
  // second route into r adds a duplicate.
  EXPECT_EQ(f.size(), 8u);
}

TEST_F(SearchTest, ResultsComeInTheListingOrderAndReachEveryFolderByItsName) {
  // Q and q are separate folders here because the test's file system keeps case.
  for (const char* f : {"Q/b.ltx", "Q/A.LTX", "q/c.ltx", "Q/Sub/d.ltx"}) tmp.Write("base/" + std::string(f), "x");
  // A FIFO would block if opened, so it must be listed by name only.
  ASSERT_EQ(mkfifo((tmp.Native() / "base/pipe.ltx").c_str(), 0600), 0);  // listed, never opened
  fs::create_symlink("nothing", tmp.Native() / "base/dangling.ltx");

  // The three routines agree.
  TStringList dirs;
  ListSubDirs(base, dirs);
  TStringList inDirs;
  // Searching the folders that ListSubDirs gave must return the same list as the recursive search.
  FindFilesInDirs(dirs, Lines({"*.ltx"}), inDirs, base);
  EXPECT_EQ(inDirs.Strings(), Find({"*.ltx"}).Strings());

  // Two folders the code page spells alike ("??") are both searched.
  for (const char* f : {"日本/x.ltx", "中国/y.ltx"}) tmp.Write("base/" + std::string(f), "x");
  // Folders breadth first, each listed as Windows lists it.
  EXPECT_EQ(Find({"*.ltx"}).Strings(),
            (std::vector<AnsiString>{"dangling.ltx", "pipe.ltx", "top.ltx", "??\\y.ltx", "??\\x.ltx", "p\\p.ltx",
                                     "Q\\A.LTX", "Q\\b.ltx", "q\\c.ltx", "r\\.hidden.ltx", "r\\folder.ltx", "r\\r.ltx",
                                     "p\\p2\\pp.ltx", "Q\\Sub\\d.ltx", "r\\r2\\rr.ltx"}));
}

// The search speed next to find(1) over the same tree; run by hand with
// --gtest_also_run_disabled_tests (a Release build gives the figures).
TEST(SearchBenchmark, DISABLED_TwentyThousandFilesNextToFind) {
  TempFolder tmp;
  const fs::path root = tmp.Native() / "g1/g2/g3/g4/g5/g6/g7/gamedata";
  // 20 folders, 9 below each, 10 below each of those: 2,000 folders of ten
  // files, four of them matching.
  int files = 0;
  // Each folder gets ten files, of which .ltx, .ltx, .LTX and .xml match the masks, so 2,000
  // folders give 8,000 matches.
  auto fill = [&](const fs::path& dir) {
    fs::create_directories(dir);
    for (int i = 0; i < 10; ++i) {
      const char* ext = i < 2 ? ".ltx" : i < 3 ? ".LTX" : i < 4 ? ".xml" : i < 7 ? ".script" : ".dds";
      std::ofstream(dir / ("file_" + std::to_string(i) + ext)) << "x";
      ++files;
    }
  };
  for (int a = 0; a < 20; ++a) {
    const fs::path da = root / ("level1_" + std::to_string(a));
    fill(da);
    for (int b = 0; b < 9; ++b) {
      const fs::path db = da / ("level2_" + std::to_string(b));
      fill(db);
      for (int c = 0; c < 10; ++c) fill(db / ("level3_" + std::to_string(c)));
    }
  }
  ASSERT_EQ(files, 20000);
  ScopedScriptedUi ui;
  // The base is spelled with different letter case from the folders that were created.
  const AnsiString base = tmp.Win() + "G1\\g2\\G3\\g4\\g5\\g6\\g7\\GameData\\";
  using Clock = std::chrono::steady_clock;
  // Each command runs seven times and the fastest run counts.
  auto best = [](auto&& run) {
    double ms = 1e9;
    for (int i = 0; i < 7; ++i) {
      const auto t0 = Clock::now();
      run();
      ms = std::min(ms, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return ms;
  };
  std::size_t matches = 0;
  const double ours = best([&] {
    TStringList found;
    FindFilesRecursive(base, Lines({"*.ltx", "*.XML"}), found);
    matches = found.Count();
  });
  // -iname makes find ignore case, as the masks do.
  const std::string cmd = "find '" + root.string() + "' \\( -iname '*.ltx' -o -iname '*.XML' \\) > /dev/null";
  const double find = best([&] { ASSERT_EQ(std::system(cmd.c_str()), 0); });
  std::printf("files %d, matches %zu: FindFilesRecursive %.1f ms, find %.1f ms, ratio %.2f\n", files, matches, ours,
              find, ours / find);
  EXPECT_EQ(matches, 8000u);
}
