/*
 * Tests the favourites-tab functions against group files and gamedata files that each test lays
 * out in the store of StoreWithBackupsFixture. Group files hold numbered [Param_N] sections. The
 * tests cover how ListIzbrRows turns those sections into rows, how ComboIndexAfterReload picks a
 * row after a reload, and how ApplyPanelValue writes a panel value into a game file, with optional
 * backup and with questions answered through the scripted UI. They also cover how SaveShownIzbr
 * and SetIzbrIcon rewrite one entry in place. Each test writes its files first, then calls the
 * function and compares the file text or the entry read back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ScriptedUi.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"
#include "store_fixture.h"

namespace fs = std::filesystem;

namespace {

// Seeds the list with a "stale" row, so each expectation also shows that ListIzbrRows clears the
// list before filling it; a group with no file therefore yields an empty vector.
std::vector<std::string> RowsOf(const AnsiString& group) {
  TStringList rows;
  rows.Add("stale");
  ListIzbrRows(group, rows);
  return {rows.Strings().begin(), rows.Strings().end()};
}

// Builds the TStringList that the panel-value and help parameters take, one item per literal in
// order.
TStringList Lines(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* l : lines) list.Add(l);
  return list;
}

// Adds an entry-text builder, a read-back helper and a scripted UI whose recorded questions and
// queued answers the apply tests inspect and set.
class FavouritesTab : public StoreWithBackupsFixture {
 protected:
  // Entry lines of a group file as the editor writes them.
  static std::string Entry(int n, const std::string& name, const std::string& icon = "",
                           const std::string& file = "w.ltx") {
    // Uses CRLF endings and ends with a blank line, with FileSection s and FileParam k fixed; for
    // example, Entry(2, "second", "b.bmp") is entry 2 pointing at key k of section s in w.ltx.
    return "[Param_" + std::to_string(n) + "]\r\nName=" + name + "\r\nHelp=\r\nIcon=" + icon + "\r\nFileName=" + file +
           "\r\nFileSection=s\r\nFileParam=k\r\n\r\n";
  }
  // Records a test failure if ReadIzbr returns false but still returns the entry; the help lines
  // arrive in the caller's list.
  TIzbr Read(const AnsiString& group, int index, TStringList& help) {
    TIzbr izbr = IzbrToRead(group, index, &help);
    EXPECT_TRUE(ReadIzbr(izbr));
    return izbr;
  }

  // Lives for the whole test, so every question asked during a test lands in scripted.ui.asks.
  ScopedScriptedUi scripted;
};

}  // namespace

// Rows run from index 1 up to the number of sections, one row per index, and an index with no
// section or no Name shows as "<...>". In the private-profile case, the three sections give three
// rows: PARAM_1 matches index 1 in any case and its first Name wins, and param_2 gives the
// trimmed, unquoted name. Param_01 is not Param_3, so row 3 is "<...>".
TEST_F(FavouritesTab, RowsFollowTheSectionCountAndTheNamesOfEntriesOneToN) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"entries 1 and 3", "[Param_1]\r\nName=one\r\n[Param_3]\r\nName=three\r\n", {"one", "<...>"}},
      {"no Name key", "[Param_1]\r\nFileName=a.ltx\r\n", {"<...>"}},
      {"an empty Name", "[Param_1]\r\nName=\r\nIcon=x\r\n", {""}},
      {"read as a private-profile read gives it",
       "[param_2]\r\nname = \"quoted\" \r\n[Param_01]\r\nName=zero\r\n[PARAM_1]\r\nName=first\r\nName=second\r\n",
       {"first", "quoted", "<...>"}},
      {"a repeated section counts once for its name, twice in the count",
       "[Param_1]\r\nName=a\r\n[Param_1]\r\nName=b\r\n",
       {"a", "<...>"}},
      {"a bare line is a key with an empty value", "[Param_1]\r\nName\r\n", {""}},
  };
  // Each case rewrites the same group file, so no case sees the text of an earlier one.
  for (const Case& c : cases) {
    root.Write(Group("g"), c.text);
    EXPECT_EQ(RowsOf("g"), c.rows) << c.what;
  }
  EXPECT_TRUE(RowsOf("missing").empty());
  // A 3000-character name comes back cut to 2047 characters.
  root.Write(Group("long"), "[Param_1]\r\nName=" + std::string(3000, 'n') + "\r\n");
  EXPECT_EQ(RowsOf("long").at(0).size(), 2047u) << "as the list of the entry's name reads it";
}

// 2000 entries are listed in full and in order, so the listing has no small fixed cap.
TEST_F(FavouritesTab, ThousandsOfEntriesAreAllListed) {
  std::string text;
  for (int n = 1; n <= 2000; ++n) text += Entry(n, "fav " + std::to_string(n));
  root.Write(Group("big"), text);
  const std::vector<std::string> rows = RowsOf("big");
  ASSERT_EQ(rows.size(), 2000u);
  EXPECT_EQ(rows.front(), "fav 1");
  EXPECT_EQ(rows.back(), "fav 2000");
}

// The name is matched with case: "Beta" finds row 1, while "beta" falls back to the remembered row
// 2. With no match, a remembered row past the end (7) becomes the last row (2), and -1 becomes row
// 0. An empty list always gives -1.
TEST_F(FavouritesTab, ComboIndexAfterReload) {
  const TStringList names = Lines({"alpha", "Beta", "gamma"});
  struct Case {
    const char* name;
    int remembered, chosen;
  };
  const Case cases[] = {
      {"Beta", 0, 1}, {"beta", 2, 2}, {"", -1, 0}, {"", 7, 2}, {"", 1, 1}, {"none", -1, 0}, {"gamma", -1, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComboIndexAfterReload(names, c.name, c.remembered), c.chosen) << c.name << " " << c.remembered;
  EXPECT_EQ(ComboIndexAfterReload(TStringList(), "alpha", 0), -1);
  EXPECT_EQ(ComboIndexAfterReload(TStringList(), "", -1), -1);
}

// The panel lines are joined with no separator and written after one blank, so {"a", "b"} becomes
// "k= ab". The comment line and other keys are kept, and an unchanged value is rewritten with the
// blank too.
TEST_F(FavouritesTab, ApplyWritesOneBlankAndTheLinesRunTogether) {
  root.Write("gamedata/w.ltx", "; weapons\r\n[s]\r\nk=5\r\nother=1\r\n");
  EXPECT_TRUE(ApplyPanelValue("w.ltx", "s", "k", Lines({"a", "b"}), false));
  EXPECT_EQ(root.Read("gamedata/w.ltx"), "; weapons\r\n[s]\r\nk= ab\r\nother=1\r\n");
  EXPECT_TRUE(ApplyPanelValue("w.ltx", "s", "other", Lines({"1"}), false));
  EXPECT_EQ(root.Read("gamedata/w.ltx"), "; weapons\r\n[s]\r\nk= ab\r\nother= 1\r\n") << "an unchanged value too";
  // Trailing blanks of the file name go as Windows drops them; names of
  // sections and keys are trimmed by the reader.
  EXPECT_TRUE(ApplyPanelValue("w.ltx  ", " s ", " k ", Lines({"7"}), false));
  EXPECT_EQ(root.Read("gamedata/w.ltx"), "; weapons\r\n[s]\r\nk= 7\r\nother= 1\r\n");
  const std::string longValue(3000, 'v');
  // A 3000-character value is written whole; the 2047 cut of the readers does not apply to
  // writing.
  EXPECT_TRUE(ApplyPanelValue("w.ltx", "s", "k", Lines({longValue.c_str()}), false));
  EXPECT_EQ(root.Read("gamedata/w.ltx"), "; weapons\r\n[s]\r\nk= " + longValue + "\r\nother= 1\r\n");
  // An existing key needs no question, and with backup false no Backup folder is made.
  EXPECT_TRUE(scripted.ui.asks.empty());
  EXPECT_FALSE(root.Exists("Backup"));
}

// An empty file, section or key name makes the call fail before any question is asked, and the
// file is left untouched.
TEST_F(FavouritesTab, ApplyWithAnEmptyFieldFailsWithoutAQuestion) {
  root.Write("gamedata/w.ltx", "[s]\r\nk=5\r\n");
  EXPECT_FALSE(ApplyPanelValue("", "s", "k", Lines({"1"}), true));
  EXPECT_FALSE(ApplyPanelValue("w.ltx", "", "k", Lines({"1"}), true));
  EXPECT_FALSE(ApplyPanelValue("w.ltx", "s", "", Lines({"1"}), true));
  EXPECT_TRUE(scripted.ui.asks.empty());
  EXPECT_EQ(root.Read("gamedata/w.ltx"), "[s]\r\nk=5\r\n");
}

// A key missing from its section brings one Yes/No/All question: answer 7 leaves the file and
// returns false, and answer 6 appends "new= 1" to section s.
TEST_F(FavouritesTab, ApplyToAMissingKeyAsksAndWritesOnlyOnYes) {
  root.Write("gamedata/w.ltx", "[s]\r\nk=5\r\n");
  scripted.ui.askAnswers = {7};
  EXPECT_FALSE(ApplyPanelValue("w.ltx", "s", "new", Lines({"1"}), false));
  EXPECT_EQ(root.Read("gamedata/w.ltx"), "[s]\r\nk=5\r\n");
  ASSERT_EQ(scripted.ui.asks.size(), 1u);
  EXPECT_EQ(scripted.ui.asks[0].buttons, abYesNoAll);
  scripted.ui.askAnswers = {6};
  EXPECT_TRUE(ApplyPanelValue("w.ltx", "s", "new", Lines({"1"}), false));
  EXPECT_EQ(root.Read("gamedata/w.ltx"), "[s]\r\nk=5\r\nnew= 1\r\n");
}

// The first write passes false, so no backup is made; the second passes true and keeps the text as
// it stood after the first write.
TEST_F(FavouritesTab, ApplyBacksTheGameFileUpWhenAsked) {
  root.Write("gamedata/cfg/w.ltx", "[s]\r\nk=5\r\n");
  EXPECT_TRUE(ApplyPanelValue("cfg\\w.ltx", "s", "k", Lines({"6"}), false));
  EXPECT_FALSE(root.Exists("Backup"));
  EXPECT_TRUE(ApplyPanelValue("cfg\\w.ltx", "s", "k", Lines({"7"}), true));
  // The backup set folder is named by FormatBackupTime, called again here after the apply, and
  // mirrors the path below gamedata with .bak appended.
  const std::string set = "Backup/" + std::string(FormatBackupTime()) + "/";
  EXPECT_EQ(root.Read(set + "cfg/w.ltx.bak"), "[s]\r\nk= 6\r\n") << "the file as it was before";
  EXPECT_EQ(root.Read("gamedata/cfg/w.ltx"), "[s]\r\nk= 7\r\n");
  // A missing game file leaves nothing to back up; "no" creates nothing.
  scripted.ui.askAnswers = {7};
  EXPECT_FALSE(ApplyPanelValue("cfg\\none.ltx", "s", "k", Lines({"1"}), true));
  EXPECT_FALSE(root.Exists(set + "cfg/none.ltx.bak"));
  EXPECT_FALSE(root.Exists("gamedata/cfg/none.ltx"));
}

// GamePath is cleared and the current directory is moved to an empty folder, so any write relative
// to it would show up there.
TEST_F(FavouritesTab, ApplyWithoutAGamedataFolderWritesNothingAnywhere) {
  const fs::path here = root.Native() / "cwd";
  fs::create_directories(here);
  const fs::path saved = fs::current_path();
  fs::current_path(here);
  GamePath.clear();
  const bool written = ApplyPanelValue("w.ltx", "s", "k", Lines({"1"}), true);
  // The current directory is restored right after the call, before the checks.
  fs::current_path(saved);
  EXPECT_FALSE(written);
  EXPECT_TRUE(scripted.ui.asks.empty());
  EXPECT_TRUE(fs::is_empty(here));
  EXPECT_FALSE(root.Exists("Backup"));
}

// SaveShownIzbr stores the shown name, file, section and key in entry 2 but keeps the icon already
// in the file, so "not this" is dropped. The help read back has %S% replaced by the section and
// %V% by an empty value, and entry 1 is untouched.
TEST_F(FavouritesTab, SaveKeepsThePictureAndStoresTheRowsName) {
  root.Write(Group("g"), Entry(1, "first", "pics\\a.bmp") + Entry(2, "second", "b.bmp"));
  TStringList help = Lines({"line %S%", "value %V%"});
  TIzbr shown = IzbrToRead("g", 2, &help);
  shown.Name = "<...>";
  shown.Icon = "not this";
  shown.QuelmorParam.FileName = "cfg\\x.ltx";
  shown.QuelmorParam.Section = "sec";
  shown.QuelmorParam.Param = "key";
  SaveShownIzbr(shown);

  TStringList readHelp;
  const TIzbr saved = Read("g", 2, readHelp);
  EXPECT_EQ(saved.Name, "<...>");
  EXPECT_EQ(saved.Icon, "b.bmp");
  EXPECT_EQ(saved.QuelmorParam.FileName, "cfg\\x.ltx");
  EXPECT_EQ(saved.QuelmorParam.Section, "sec");
  EXPECT_EQ(saved.QuelmorParam.Param, "key");
  EXPECT_EQ(readHelp.Strings(), Lines({"line sec", "value "}).Strings());
  EXPECT_EQ(Read("g", 1, readHelp).Name, "first");
}

// The group name "%S% x" is used as the literal file name, and the group "s x" next to it must
// stay unchanged.
TEST_F(FavouritesTab, SaveGoesIntoTheGroupsOwnFileOnlyAndNeverAppends) {
  // "%S% x" would turn into "s x" by the template: that group must stay.
  const std::string own = Entry(1, "mine"), other = Entry(1, "theirs");
  root.Write(Group("%S% x"), own);
  root.Write(Group("s x"), other);
  TStringList help = Lines({"h"});
  TIzbr shown = IzbrToRead("%S% x", 1, &help);
  shown.Name = "renamed";
  shown.QuelmorParam.FileName = "w.ltx";
  shown.QuelmorParam.Section = "s";
  shown.QuelmorParam.Param = "k";
  SaveShownIzbr(shown);
  EXPECT_EQ(root.Read(Group("s x")), other);
  TStringList readHelp;
  EXPECT_EQ(Read("%S% x", 1, readHelp).Name, "renamed");

  const std::string before = root.Read(Group("%S% x"));
  // Index 0 and index 2 (past the only entry) write nothing, an entry with an empty key is not
  // saved, and a group with no file is not created.
  for (int index : {0, 2}) {
    shown.Index = index;
    SaveShownIzbr(shown);
  }
  shown.Index = 1;
  shown.QuelmorParam.Param = "";
  SaveShownIzbr(shown);
  shown.Group = "gone";
  shown.QuelmorParam.Param = "k";
  SaveShownIzbr(shown);
  EXPECT_EQ(root.Read(Group("%S% x")), before) << "no append, no new entry, nothing incomplete";
  EXPECT_FALSE(root.Exists(Group("gone")));
}

// Row 2 of a group holding sections 1 and 3 shows "<...>", and saving it creates Param_2 with an
// empty icon; entries 1 and 3 keep their text.
TEST_F(FavouritesTab, SaveOnTheRowOfAGapCreatesThatEntryInTheGroupsOwnFile) {
  root.Write(Group("%S% x"), Entry(1, "one", "a.bmp") + Entry(3, "three"));
  ASSERT_EQ(RowsOf("%S% x"), (std::vector<std::string>{"one", "<...>"}));
  TStringList help = Lines({"h %S%"});
  TIzbr shown = IzbrToRead("%S% x", 2, &help);
  shown.Name = "<...>";
  shown.QuelmorParam.FileName = "w.ltx";
  shown.QuelmorParam.Section = "s";
  shown.QuelmorParam.Param = "k";
  SaveShownIzbr(shown);

  TStringList readHelp;
  const TIzbr saved = Read("%S% x", 2, readHelp);
  EXPECT_EQ(saved.Name, "<...>");
  EXPECT_EQ(saved.Icon, "");
  EXPECT_EQ(saved.QuelmorParam.FileName, "w.ltx");
  EXPECT_EQ(saved.QuelmorParam.Section, "s");
  EXPECT_EQ(saved.QuelmorParam.Param, "k");
  EXPECT_EQ(readHelp.Strings(), Lines({"h s"}).Strings());
  EXPECT_EQ(Read("%S% x", 1, readHelp).Icon, "a.bmp");
  EXPECT_EQ(Read("%S% x", 3, readHelp).Name, "three");
  EXPECT_FALSE(root.Exists(Group("s x")));
}

// SetIzbrIcon changes only the Icon key of one entry and clears it when given an empty name.
TEST_F(FavouritesTab, PictureSetAndClearedKeepsTheRestOfTheEntry) {
  root.Write(Group("g"), Entry(1, "first") + Entry(2, "second", "old.bmp"));
  SetIzbrIcon("g", 2, "pics\\new.jpg");
  TStringList help;
  TIzbr entry = Read("g", 2, help);
  EXPECT_EQ(entry.Icon, "pics\\new.jpg");
  EXPECT_EQ(entry.Name, "second");
  EXPECT_EQ(entry.QuelmorParam.Param, "k");
  SetIzbrIcon("g", 2, "");
  EXPECT_EQ(Read("g", 2, help).Icon, "");
  // Index 3 (no such entry), index 0 and a group with no file change nothing, and no file is
  // created.
  const std::string before = root.Read(Group("g"));
  SetIzbrIcon("g", 3, "x.bmp");
  SetIzbrIcon("g", 0, "x.bmp");
  SetIzbrIcon("none", 1, "x.bmp");
  EXPECT_EQ(root.Read(Group("g")), before);
  EXPECT_FALSE(root.Exists(Group("none")));
}
