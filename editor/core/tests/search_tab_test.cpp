/*
 * Tests the search-tab functions: sorting result rows, listing the sections and keys of a found
 * file, adding results to a favourites group or a profile through the add dialog, opening rows in
 * an external editor, and backing up found files. SetUp writes two game files under gamedata. The
 * ScopedScriptedUi member answers each dialog from queued callbacks and records what was shown.
 * Results are relative names that the code joins to the global GamePath.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ScriptedUi.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"
#include "store_fixture.h"

namespace fs = std::filesystem;

namespace {

TStringList Names(const std::vector<std::string>& names) {
  TStringList list;
  for (const auto& n : names) list.Add(n);
  return list;
}

// The selection as the search tab reads it at depth 3.
TQuelmorParam Selection(const AnsiString& file, const AnsiString& section, const AnsiString& key,
                        const AnsiString& value) {
  // FullPath is GamePath joined with the relative name, the same way the tab builds it.
  TQuelmorParam p;
  p.FileName = file;
  p.FullPath = GamePath + file;
  p.Section = section;
  p.Param = key;
  p.Value = value;
  return p;
}

}  // namespace

class SearchTabTest : public StoreWithBackupsFixture {
 protected:
  void SetUp() override {
    StoreWithBackupsFixture::SetUp();
    // a\w.ltx holds three keys in two sections (s1: k1, k2; s2: k3), and b.ltx holds one key (x in
    // t).
    root.Write("gamedata/a/w.ltx", "[s1]\r\nk1=1\r\nk2=2\r\n[s2]\r\nk3=3\r\n");
    root.Write("gamedata/b.ltx", "[t]\r\nx=9\r\n");
  }

  ScopedScriptedUi scripted;
  // This reference binds to scripted.ui. Members are initialised in declaration order, so scripted
  // must stay declared first.
  ScriptedUi& ui = scripted.ui;
};

TEST_F(SearchTabTest, RowsSortWithoutRegardToCaseLatinBeforeCyrillicYoAfterYe) {
  std::vector<AnsiString> rows = {Ansi("ёж.ltx"), "b.ltx", Ansi("Жук.ltx"),  "A.ltx",
                                  Ansi("еж.ltx"), "a.ltx", Ansi("Ёлка.ltx"), "B.ltx"};
  SortSearchRows(rows);
  // Equal rows but for case keep the order they were found in.
  const std::vector<AnsiString> expected = {"A.ltx",        "a.ltx",        "b.ltx",          "B.ltx",
                                            Ansi("еж.ltx"), Ansi("ёж.ltx"), Ansi("Ёлка.ltx"), Ansi("Жук.ltx")};
  EXPECT_EQ(rows, expected);
}

TEST_F(SearchTabTest, SectionsAndKeysOfAFileFoundEarlier) {
  TStringList names;
  names.Add("stale");
  ReadSearchFileSections("a\\w.ltx", names);
  EXPECT_EQ(names.Strings(), (std::vector<AnsiString>{"s1", "s2"}));
  // The section name is matched regardless of case ("S1" finds s1), and the list is cleared before
  // it is filled.
  ReadSearchSectionKeys("a\\w.ltx", "S1", names);
  EXPECT_EQ(names.Strings(), (std::vector<AnsiString>{"k1", "k2"}));

  // A file gone since the search, a folder row and a name leaving the
  // gamedata folder give nothing, as does a missing gamedata folder.
  fs::remove(root.Native() / "gamedata/b.ltx");
  for (const char* row : {"b.ltx", ".", "..", "a"}) {
    ReadSearchFileSections(row, names);
    EXPECT_TRUE(names.Empty()) << row;
  }
  // This file sits one level above gamedata, so "..\\w.ltx" must be refused.
  root.Write("w.ltx", "[outside]\r\nk=1\r\n");
  ReadSearchFileSections("..\\w.ltx", names);
  EXPECT_TRUE(names.Empty());
  GamePath = "";
  ReadSearchFileSections("a\\w.ltx", names);
  EXPECT_TRUE(names.Empty());
}

TEST_F(SearchTabTest, BigSectionListsEveryKey) {
  std::string text = "[big]\r\n";
  for (int k = 0; k < 2000; ++k) text += "a_rather_long_key_name_number_" + std::to_string(k) + "=v\r\n";
  root.Write("gamedata/big.ltx", text);
  TStringList keys;
  ReadSearchSectionKeys("big.ltx", "big", keys);
  ASSERT_EQ(keys.Count(), 2000);
  EXPECT_EQ(keys[1999], "a_rather_long_key_name_number_1999");
}

// The six commands: what the dialog is shown and what lands in the target.
TEST_F(SearchTabTest, AddCommandsShowTheDefaultRecordAndAddOnOk) {
  struct Case {
    TSearchAddLevel level;
    bool favourites;
    std::vector<std::string> names;
    // An entry is written for every key the command covers. Files covers all keys of each file
    // (a\w.ltx 3 + b.ltx 1 = 4), Sections covers the keys of each named section (s2 1 + s1 2 = 3),
    // and Params covers each named key.
    int entries;  // written into the target on OK
  };
  const Case cases[] = {
      {TSearchAddLevel::Files, true, {"a\\w.ltx", "b.ltx"}, 4},
      {TSearchAddLevel::Files, false, {"a\\w.ltx"}, 3},
      {TSearchAddLevel::Sections, true, {"s2", "s1"}, 3},
      {TSearchAddLevel::Sections, false, {"s1"}, 2},
      {TSearchAddLevel::Params, true, {"k2"}, 1},
      {TSearchAddLevel::Params, false, {"k1", "k2"}, 2},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const std::string target = "t" + std::to_string(n++);
    // Each dialog callback checks that AddFromSearch set this flag before showing the dialog.
    ContinueWork = false;
    const TQuelmorParam selection = Selection("a\\w.ltx", "s1", "k1", "1");
    TQuelmorParam shown;
    if (c.favourites) {
      ui.addIzbrAnswers.push_back([&](TIzbr& izbr) {
        EXPECT_EQ(izbr.Group, "%F%");
        EXPECT_EQ(izbr.Name, "%P%");
        EXPECT_EQ(izbr.Help->Strings(), InitialValueHelp().Strings());
        EXPECT_TRUE(ContinueWork);
        shown = izbr.QuelmorParam;
        izbr.Group = target;
        // Returning 1 accepts the dialog, and the group set here becomes the file that is written.
        return 1;
      });
    } else {
      ui.addProfAnswers.push_back([&](TProfPar& profPar) {
        EXPECT_EQ(profPar.Profile, "%F%");
        EXPECT_EQ(profPar.ProfName, "%P%");
        EXPECT_TRUE(profPar.Enabled);
        EXPECT_FALSE(profPar.Remove);
        EXPECT_TRUE(ContinueWork);
        shown = profPar.QuelmorParam;
        profPar.Profile = target;
        return 1;
      });
    }
    ui.dialogs.clear();
    // The last argument is the backup flag. It is off here, so no Backup folder may appear.
    EXPECT_TRUE(AddFromSearch(c.level, c.favourites, Names(c.names), selection, false));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].caption, Ansi("Добавление..."));
    // The record holds the selection only as deep as the command goes.
    EXPECT_EQ(shown.FileName, "a\\w.ltx");
    EXPECT_EQ(shown.FullPath, GamePath + "a\\w.ltx");
    EXPECT_EQ(shown.Section, c.level >= TSearchAddLevel::Sections ? "s1" : "");
    EXPECT_EQ(shown.Param, c.level >= TSearchAddLevel::Params ? "k1" : "");
    EXPECT_EQ(shown.Value, c.level >= TSearchAddLevel::Params ? "1" : "");
    const std::string file = c.favourites ? Group(target) : Prof(target);
    TIniFile written(root.Win() + AnsiString(c.favourites ? "Pages\\" : "Profiles\\") + target +
                     (c.favourites ? ".izbr" : ".prof"));
    // Param_N present and Param_N+1 absent shows that exactly N entries were written.
    EXPECT_TRUE(written.SectionExists("Param_" + std::to_string(c.entries))) << root.Read(file);
    EXPECT_FALSE(written.SectionExists("Param_" + std::to_string(c.entries + 1))) << root.Read(file);
  }
  EXPECT_FALSE(fs::exists(root.Native() / "Backup"));
}

TEST_F(SearchTabTest, CancelAddsNothingAndAFileCommandWithoutFilesShowsNothing) {
  ui.addIzbrAnswers.push_back([](TIzbr& izbr) {
    izbr.Group = "g";
    // Returning 2 cancels: nothing is written, no backup is made and no progress is shown, even
    // with the backup flag on.
    return 2;
  });
  EXPECT_TRUE(
      AddFromSearch(TSearchAddLevel::Params, true, Names({"k1"}), Selection("a\\w.ltx", "s1", "k1", "1"), true));
  EXPECT_FALSE(fs::exists(root.Native() / "Pages/g.izbr"));
  EXPECT_FALSE(fs::exists(root.Native() / "Backup"));
  EXPECT_EQ(ui.progressShows, 0);

  for (bool favourites : {true, false}) {
    ContinueWork = false;
    // With no files, the Files command shows no dialog and returns false, but still sets
    // ContinueWork. The single dialog counted below is the cancelled one.
    EXPECT_FALSE(
        AddFromSearch(TSearchAddLevel::Files, favourites, TStringList(), Selection("a\\w.ltx", "", "", ""), true));
    EXPECT_TRUE(ContinueWork);
  }
  EXPECT_EQ(ui.dialogs.size(), 1u);
}

TEST_F(SearchTabTest, BackupFlagCopiesEachFileIntoFirstOnce) {
  ui.addProfAnswers.push_back([](TProfPar& p) {
    p.Profile = "p";
    return 1;
  });
  // With the backup flag on, each file is copied under Backup/[first] with its relative folders
  // kept and ".bak" appended.
  AddFromSearch(TSearchAddLevel::Files, false, Names({"a\\w.ltx", "b.ltx"}), Selection("a\\w.ltx", "", "", ""), true);
  EXPECT_EQ(root.Read("Backup/[first]/a/w.ltx.bak"), root.Read("gamedata/a/w.ltx"));
  EXPECT_EQ(root.Read("Backup/[first]/b.ltx.bak"), root.Read("gamedata/b.ltx"));
}

TEST_F(SearchTabTest, OpenStartsTheEditorOncePerRowOnItsFullPath) {
  std::vector<std::pair<AnsiString, AnsiString>> started;
  // The hook records each start instead of running a program.
  SetShellOpenHookForTests(
      [&](const AnsiString& program, const AnsiString& path) { started.emplace_back(program, path); });
  OpenSearchFiles("Z:\\usr\\bin\\ed it", Names({"b.ltx", "a\\w.ltx", "gone.ltx"}));
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[0], std::make_pair(AnsiString("Z:\\usr\\bin\\ed it"), GamePath + "b.ltx"));
  EXPECT_EQ(started[1].second, GamePath + "a\\w.ltx");
  // Whether the file is there is not looked at.
  EXPECT_EQ(started[2].second, GamePath + "gone.ltx");
  started.clear();
  // An empty or blank editor path starts nothing.
  OpenSearchFiles("", Names({"b.ltx"}));
  OpenSearchFiles("  ", Names({"b.ltx"}));
  EXPECT_TRUE(started.empty());
}

TEST_F(SearchTabTest, NamedBackup) {
  // The typed name; a row listed twice is copied once; a folder row and a
  // missing file copy nothing.
  ui.inputTextAnswers.push_back([](AnsiString& name) {
    // The dialog offers FormatBackupTime() as the default name.
    EXPECT_EQ(name, FormatBackupTime());
    name = "mine";
    return 1;
  });
  EXPECT_TRUE(BackupSearchFiles(Names({"b.ltx", "a\\w.ltx", "b.ltx", "..", ".", "gone.ltx"})));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].caption, "BackUp");
  EXPECT_EQ(ui.dialogs[0].labelText, Ansi("Введите имя:"));
  EXPECT_EQ(root.Read("Backup/mine/b.ltx.bak"), "[t]\r\nx=9\r\n");
  EXPECT_TRUE(fs::exists(root.Native() / "Backup/mine/a/w.ltx.bak"));
  int copies = 0;
  for (const auto& e : fs::recursive_directory_iterator(root.Native() / "Backup"))
    if (e.is_regular_file()) ++copies;
  // Six rows give two copies: the duplicate b.ltx is copied once, and ".", ".." and gone.ltx copy
  // nothing.
  EXPECT_EQ(copies, 2);

  // A cleared name: the dated set of the moment of the copy.
  std::tm when{};
  when.tm_year = 2024 - 1900;
  // tm_mon counts from zero, so 4 shows as 05 in the folder name. tm_isdst -1 leaves daylight
  // saving to mktime.
  when.tm_mon = 4;
  when.tm_mday = 7;
  when.tm_hour = 13;
  when.tm_min = 5;
  when.tm_isdst = -1;
  SetClockForTests(std::mktime(&when));
  ui.inputTextAnswers.push_back([](AnsiString& name) {
    name = "";
    return 1;
  });
  // An emptied name falls back to the time-stamped folder name, built from the fixed clock.
  EXPECT_TRUE(BackupSearchFiles(Names({"b.ltx"})));
  EXPECT_TRUE(fs::exists(root.Native() / "Backup/2024-05-07_[13-05]/b.ltx.bak"));

  // Cancel: nothing, whatever was typed.
  ui.inputTextAnswers.push_back([](AnsiString& name) {
    name = "other";
    return 2;
  });
  EXPECT_FALSE(BackupSearchFiles(Names({"b.ltx"})));
  EXPECT_FALSE(fs::exists(root.Native() / "Backup/other"));
}
