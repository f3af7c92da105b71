#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ScriptedUi.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "store_fixture.h"

namespace {

using TCommand = bool (*)(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName);

// A favourite or profile entry as the test writes it.
struct Fav {
  std::string name, file = "a.ltx", section = "s", key = "k1";
  std::string help = "";  // one help line, or none when empty
  std::string icon = "pic.bmp";
};
struct ProfEntry {
  std::string name, file = "a.ltx", section = "s", key = "k1", value = "v";
  std::string enabled = "1", remove = "0";
};

const char kGame[] = "[s]\r\nk1=30\r\nk2=\"quoted\"  \r\n";

class CopyMoveTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    ContinueWork = false;
    root.Write("gamedata/a.ltx", kGame);
    root.Write("gamedata/b.ltx", kGame);
  }

  static std::string GroupText(const std::vector<Fav>& favs) {
    std::string text;
    for (std::size_t i = 0; i < favs.size(); ++i) {
      const Fav& f = favs[i];
      TStringList help;
      if (!f.help.empty()) help.Add(f.help);
      text += "[Param_" + std::to_string(i + 1) + "]\r\nName=" + f.name + "\r\nHelp=" + LinesToHexStream(help) +
              "\r\nIcon=" + f.icon + "\r\nFileName=" + f.file + "\r\nFileSection=" + f.section +
              "\r\nFileParam=" + f.key + "\r\n\r\n";
    }
    return text;
  }
  void WriteGroup(const std::string& name, const std::vector<Fav>& favs) { root.Write(Group(name), GroupText(favs)); }

  static std::string ProfileText(const std::vector<ProfEntry>& entries) {
    std::string text = "[General]\r\nSafe=0\r\nHelp=4142\r\n\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ProfEntry& e = entries[i];
      text += "[Param_" + std::to_string(i + 1) + "]\r\nProfName=" + e.name + "\r\nIcon=i.bmp\r\nEnabled=" + e.enabled +
              "\r\nRemove=" + e.remove + "\r\nFileName=" + e.file + "\r\nSection=" + e.section + "\r\nParam=" + e.key +
              "\r\nValue=" + e.value + "\r\n\r\n";
    }
    return text;
  }
  void WriteProfile(const std::string& name, const std::vector<ProfEntry>& entries) {
    root.Write(Prof(name), ProfileText(entries));
  }

  static TListView List(TEntryStore control, int count, const std::set<int>& selected) {
    TListView list;
    list.Store = control;
    list.Count = count;
    list.Selected.assign(count, false);
    for (int r : selected) list.Selected[r] = true;
    return list;
  }
  static TListView Favourites(int count, const std::set<int>& selected = {}) {
    return List(TEntryStore::Favourites, count, selected);
  }
  static TListView Entries(int count, const std::set<int>& selected = {}) {
    return List(TEntryStore::Profiles, count, selected);
  }

  // The choose-a-name box closed with OK on `name`.
  void Choose(const AnsiString& name) {
    ui.selectNameAnswers.push_back([this, name](TNameSource source, AnsiString& text) {
      shownSource = source;
      shownText = text;
      text = name;
      return 1;
    });
  }

  TIzbr ReadFav(const AnsiString& group, int index) {
    TIzbr izbr = IzbrToRead(group, index, &readHelp);
    EXPECT_TRUE(ReadIzbr(izbr)) << group << " " << index;
    return izbr;
  }
  TProfPar ReadEntry(const AnsiString& profile, int index) {
    TProfPar p = ProfToRead(profile, index);
    ReadProfPar(p);
    return p;
  }
  std::vector<AnsiString> FavNames(const AnsiString& group) {
    std::vector<AnsiString> names;
    for (int i = 1; i <= CountEntries(group, true); ++i) names.push_back(ReadFav(group, i).Name);
    return names;
  }
  std::vector<AnsiString> EntryNames(const AnsiString& profile) {
    std::vector<AnsiString> names;
    for (int i = 1; i <= CountEntries(profile, false); ++i) names.push_back(ReadEntry(profile, i).ProfName);
    return names;
  }

  ScopedScriptedUi scoped;
  ScriptedUi& ui = scoped.ui;
  TStringList readHelp;
  TNameSource shownSource{};
  AnsiString shownText;
};

using Names = std::vector<AnsiString>;

}  // namespace

// Each command's box: caption for a copy or a move, label, the text it starts
// with and the names it offers. A box not closed with OK ends the command
// with false, no window shown and nothing written.
TEST_F(CopyMoveTest, DialogTextsAndABoxNotClosedWithOkDoesNothing) {
  struct Case {
    TCommand command;
    bool copy;
    bool fromFavourites;
    const char *caption, *label, *initial;
    TNameSource source;
  };
  const Case cases[] = {
      {CopyOrMoveIzbrToIzbr, true, true, "Копирование...", "Выберите раздел:", "", TNameSource::FavouritesGroups},
      {CopyOrMoveIzbrToIzbr, false, true, "Перемещение...", "Выберите раздел:", "", TNameSource::FavouritesGroups},
      {CopyOrMoveIzbrToProf, true, true, "Копирование в профиль...", "Выберите профиль:", "grp", TNameSource::Profiles},
      {CopyOrMoveIzbrToProf, false, true, "Перемещение в профиль...", "Выберите профиль:", "grp",
       TNameSource::Profiles},
      {CopyOrMoveProfToProf, true, false, "Копирование...", "Выберите профиль:", "", TNameSource::Profiles},
      {CopyOrMoveProfToProf, false, false, "Перемещение...", "Выберите профиль:", "", TNameSource::Profiles},
      {CopyOrMoveProfToIzbr, true, false, "Копирование в избранное...", "Выберите раздел:", "prof",
       TNameSource::FavouritesGroups},
      {CopyOrMoveProfToIzbr, false, false, "Перемещение в избранное...", "Выберите раздел:", "prof",
       TNameSource::FavouritesGroups},
  };
  const AnsiString group = "grp", profile = "prof";
  WriteGroup(group, {{"f1"}});
  WriteProfile(profile, {{"e1"}});
  const std::string groupText = root.Read(Group(group)), profileText = root.Read(Prof(profile));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    ScriptedUi run;
    SetUi(&run);
    TNameSource source{};
    AnsiString initial = "unset";
    // Cancelled with a name typed: the box hands the text back, which must not be used.
    run.selectNameAnswers.push_back([&](TNameSource s, AnsiString& text) {
      source = s;
      initial = text;
      text = "typed";
      return 2;
    });
    const bool result =
        c.fromFavourites ? c.command(c.copy, true, Favourites(1), group) : c.command(c.copy, true, Entries(1), profile);
    SetUi(&ui);
    EXPECT_FALSE(result);
    ASSERT_EQ(run.dialogs.size(), 1u);
    EXPECT_EQ(run.dialogs[0].function, "SelectNameDlg");
    EXPECT_EQ(run.dialogs[0].caption, Ansi(c.caption));
    EXPECT_EQ(run.dialogs[0].labelText, Ansi(c.label));
    EXPECT_EQ(initial, Ansi(c.initial));
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(run.progressShows, 0);
    EXPECT_EQ(root.Read(Group(group)), groupText);
    EXPECT_EQ(root.Read(Prof(profile)), profileText);
    EXPECT_FALSE(root.Exists(Group("typed")) || root.Exists(Prof("typed")));
  }
}

// A source without entries (no name, no file, an empty file, a profile
// without sections) gives false and asks nothing.
TEST_F(CopyMoveTest, SourceWithoutEntriesAsksNothing) {
  root.Write(Group("empty"), "");
  root.Write(Prof("empty"), "");
  root.Write(Prof("general"), "[General]\r\nSafe=1\r\n");
  for (const AnsiString name : {"", "missing", "empty", "general"}) {
    SCOPED_TRACE(name);
    for (const bool copy : {true, false}) {
      EXPECT_FALSE(CopyOrMoveIzbrToIzbr(copy, true, Favourites(1, {0}), name));
      EXPECT_FALSE(CopyOrMoveIzbrToProf(copy, false, Favourites(1, {0}), name));
      EXPECT_FALSE(CopyOrMoveProfToProf(copy, true, Entries(1, {0}), name));
      EXPECT_FALSE(CopyOrMoveProfToIzbr(copy, false, Entries(1, {0}), name));
    }
  }
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(ui.progressShows, 0);
  EXPECT_EQ(root.Read(Prof("empty")), "");
  EXPECT_EQ(root.Read(Prof("general")), "[General]\r\nSafe=1\r\n");
}

// Within a kind every stored field goes along; only the group or profile and
// the number change. A profile row whose entry is gone is passed over.
TEST_F(CopyMoveTest, WithinAKindEveryStoredFieldIsCarried) {
  WriteGroup("g", {{"f1", "a.ltx", "s", "k1", "line", "one.bmp"}, {"f2", "b.ltx", "t", "k9", "", ""}});
  WriteProfile("p", {{"e1", "a.ltx", "s", "k1", " 5", "0", "1"}, {"e2", "b.ltx", "t", "k9", "", "1", "0"}});

  Choose("t");
  EXPECT_TRUE(CopyOrMoveIzbrToIzbr(true, true, Favourites(2), "g"));
  ASSERT_EQ(CountEntries("t", true), 2);
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    TStringList sourceHelp;
    TIzbr source = IzbrToRead("g", i, &sourceHelp);
    ASSERT_TRUE(ReadIzbr(source));
    const TIzbr copy = ReadFav("t", i);
    EXPECT_EQ(copy.Name, source.Name);
    EXPECT_EQ(readHelp.Strings(), sourceHelp.Strings());
    EXPECT_EQ(copy.Icon, source.Icon);
    EXPECT_EQ(copy.QuelmorParam.FileName, source.QuelmorParam.FileName);
    EXPECT_EQ(copy.QuelmorParam.Section, source.QuelmorParam.Section);
    EXPECT_EQ(copy.QuelmorParam.Param, source.QuelmorParam.Param);
  }
  EXPECT_EQ(readHelp.Strings(), Names{});
  EXPECT_EQ(ReadFav("t", 1).QuelmorParam.FileName, "a.ltx");
  EXPECT_EQ(readHelp.Strings(), Names{"line"});

  Choose("q");
  // A third row the profile no longer has: no entry of empty fields appears.
  EXPECT_TRUE(CopyOrMoveProfToProf(true, true, Entries(3), "p"));
  ASSERT_EQ(CountEntries("q", false), 2);
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    const TProfPar source = ReadEntry("p", i), copy = ReadEntry("q", i);
    EXPECT_EQ(copy.ProfName, source.ProfName);
    EXPECT_EQ(copy.Icon, source.Icon);
    EXPECT_EQ(copy.Enabled, source.Enabled);
    EXPECT_EQ(copy.Remove, source.Remove);
    EXPECT_EQ(copy.QuelmorParam.FileName, source.QuelmorParam.FileName);
    EXPECT_EQ(copy.QuelmorParam.Section, source.QuelmorParam.Section);
    EXPECT_EQ(copy.QuelmorParam.Param, source.QuelmorParam.Param);
    EXPECT_EQ(copy.QuelmorParam.Value, source.QuelmorParam.Value);
  }
  EXPECT_EQ(ReadEntry("q", 1).QuelmorParam.Value, "5");
  EXPECT_FALSE(ReadEntry("q", 1).Enabled);
  EXPECT_TRUE(ReadEntry("q", 1).Remove);
}

// A favourite becomes an enabled entry to be written whose value is read from
// the game file now, as written; a missing key, and a location that cannot
// be read, give an empty value, not the row before's.
TEST_F(CopyMoveTest, FavouriteIntoProfileTakesTheGameValueNow) {
  WriteGroup("g", {{"f1", "a.ltx", "s", "k1", "help"},
                   {"f2", "a.ltx", "s", "k2"},
                   {"f3", "a.ltx", "s", "missing"},
                   {"f4", "a.ltx", "s", "k1"},
                   {"f5", "..\\outside.ltx", "s", "k1"}});
  root.Write("outside.ltx", kGame);

  Choose("p");
  EXPECT_TRUE(CopyOrMoveIzbrToProf(true, true, Favourites(5), "g"));
  EXPECT_EQ(shownText, "g");
  EXPECT_EQ(root.Read(Prof("p")).rfind("[General]\r\nSafe=1\r\n\r\n[Param_1]\r\n", 0), 0u)
      << "a new profile starts safe";
  struct Expected {
    const char *name, *key, *value;
  };
  const Expected expected[] = {
      {"f1", "k1", "30"}, {"f2", "k2", "\"quoted\""}, {"f3", "missing", ""}, {"f4", "k1", "30"}, {"f5", "k1", ""}};
  ASSERT_EQ(CountEntries("p", false), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TProfPar e = ReadEntry("p", i + 1);
    EXPECT_EQ(e.ProfName, expected[i].name);
    EXPECT_TRUE(e.Enabled);
    EXPECT_FALSE(e.Remove);
    EXPECT_EQ(e.Icon, "pic.bmp");
    EXPECT_EQ(e.QuelmorParam.Section, "s");
    EXPECT_EQ(e.QuelmorParam.Param, expected[i].key);
    EXPECT_EQ(e.QuelmorParam.Value, expected[i].value);
  }
  EXPECT_EQ(root.Read(Prof("p")).find("Help"), std::string::npos) << "the favourite's help is not carried";
}

// A profile entry becomes a favourite whose help holds the game's value now;
// its stored value and state are not carried.
TEST_F(CopyMoveTest, ProfileEntryIntoFavouritesRecordsTheGameValueInItsHelp) {
  WriteProfile("p", {{"e1", "a.ltx", "s", "k1", "stored", "0", "1"}, {"e2", "b.ltx", "s", "missing", "x"}});

  Choose("g");
  EXPECT_TRUE(CopyOrMoveProfToIzbr(true, true, Entries(2), "p"));
  EXPECT_EQ(shownText, "p");
  const std::string rule = "=============================";
  const std::string head = Ansi("Первоначальное значение:");
  const TIzbr first = ReadFav("g", 1);
  EXPECT_EQ(first.Name, "e1");
  EXPECT_EQ(first.Icon, "i.bmp");
  EXPECT_EQ(first.QuelmorParam.FileName, "a.ltx");
  EXPECT_EQ(first.QuelmorParam.Param, "k1");
  EXPECT_EQ(readHelp.Strings(), (Names{head, rule, "30", rule}));
  EXPECT_EQ(ReadFav("g", 2).QuelmorParam.FileName, "b.ltx");
  EXPECT_EQ(readHelp.Strings(), (Names{head, rule, "", rule}));
  const std::string text = root.Read(Group("g"));
  for (const char* absent : {"stored", "Enabled", "Remove", "Value"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;

  // Without a gamedata folder nothing is read: the help gets no value, not the stored one.
  GamePath = "";
  Choose("g0");
  EXPECT_TRUE(CopyOrMoveProfToIzbr(true, false, Entries(2, {0}), "p"));
  EXPECT_EQ(ReadFav("g0", 1).Name, "e1");
  EXPECT_EQ(readHelp.Strings(), (Names{head, rule, "", rule}));
}

// Copies go after the target's entries in the order of the source rows; a
// "%F%" target gives one group per game file.
TEST_F(CopyMoveTest, AppendedInSourceOrderAndTheTemplateNamesTheTarget) {
  WriteGroup("g", {{"f1", "a.ltx"}, {"f2", "b.ltx"}, {"f3", "a.ltx"}, {"f4", "b.ltx"}});
  WriteGroup("t", {{"t1"}, {"t2"}});

  Choose("t");
  EXPECT_TRUE(CopyOrMoveIzbrToIzbr(true, false, Favourites(4, {3, 0, 2}), "g"));
  EXPECT_EQ(FavNames("t"), (Names{"t1", "t2", "f1", "f3", "f4"}));

  Choose("%F%");
  EXPECT_TRUE(CopyOrMoveIzbrToIzbr(true, true, Favourites(4), "g"));
  EXPECT_EQ(FavNames("a.ltx"), (Names{"f1", "f3"}));
  EXPECT_EQ(FavNames("b.ltx"), (Names{"f2", "f4"}));
  EXPECT_FALSE(root.Exists(Group("%F%")));
  EXPECT_EQ(FavNames("g"), (Names{"f1", "f2", "f3", "f4"}));
}

// Moving into another group or profile: all rows take the source file away,
// selected rows leave the rest renumbered.
TEST_F(CopyMoveTest, MoveRemovesTheSourceEntriesOrFile) {
  WriteGroup("g", {{"f1"}, {"f2"}, {"f3"}});
  WriteProfile("p", {{"e1"}, {"e2"}, {"e3"}});

  Choose("h");
  EXPECT_TRUE(CopyOrMoveIzbrToIzbr(false, false, Favourites(3, {0, 2}), "g"));
  EXPECT_EQ(FavNames("g"), (Names{"f2"}));
  EXPECT_EQ(FavNames("h"), (Names{"f1", "f3"}));

  Choose("q");
  EXPECT_TRUE(CopyOrMoveProfToProf(false, false, Entries(3, {1}), "p"));
  EXPECT_EQ(EntryNames("p"), (Names{"e1", "e3"}));
  EXPECT_EQ(EntryNames("q"), (Names{"e2"}));
  EXPECT_EQ(TIniFile(ProfPath + "p.prof").ReadString("General", "Help", ""), "4142");

  Choose("h");
  EXPECT_TRUE(CopyOrMoveIzbrToProf(false, true, Favourites(1), "g"));
  EXPECT_FALSE(root.Exists(Group("g")));
  EXPECT_EQ(EntryNames("h"), (Names{"f2"}));

  Choose("g2");
  EXPECT_TRUE(CopyOrMoveProfToIzbr(false, true, Entries(2), "p"));
  EXPECT_FALSE(root.Exists(Prof("p")));
  EXPECT_EQ(FavNames("g2"), (Names{"e1", "e3"}));
}

// Into the source itself: a copy lists the entries twice; a move of selected
// rows ends with them at the end in order; a move of all rows, named as the
// source, in other letter case or reached through the template, loses
// nothing and keeps the order.
TEST_F(CopyMoveTest, IntoItselfNothingIsLost) {
  WriteGroup("MyGroup", {{"a"}, {"b"}, {"c"}, {"d"}});
  Choose("MyGroup");
  EXPECT_TRUE(CopyOrMoveIzbrToIzbr(true, true, Favourites(4), "MyGroup"));
  EXPECT_EQ(FavNames("MyGroup"), (Names{"a", "b", "c", "d", "a", "b", "c", "d"}));

  WriteGroup("MyGroup", {{"a"}, {"b"}, {"c"}, {"d"}});
  Choose("MyGroup");
  EXPECT_TRUE(CopyOrMoveIzbrToIzbr(false, false, Favourites(4, {0, 2}), "MyGroup"));
  EXPECT_EQ(FavNames("MyGroup"), (Names{"b", "d", "a", "c"}));

  for (const AnsiString target : {"MyGroup", "mygroup"}) {
    SCOPED_TRACE(target);
    WriteGroup("MyGroup", {{"a"}, {"b"}, {"c"}});
    Choose(target);
    EXPECT_TRUE(CopyOrMoveIzbrToIzbr(false, true, Favourites(3), "MyGroup"));
    EXPECT_EQ(FavNames("MyGroup"), (Names{"a", "b", "c"}));
    EXPECT_FALSE(root.Exists(Group("mygroup")));

    WriteProfile("MyProf", {{"a"}, {"b"}});
    Choose(target == "MyGroup" ? AnsiString("MyProf") : AnsiString("myprof"));
    EXPECT_TRUE(CopyOrMoveProfToProf(false, true, Entries(2), "MyProf"));
    EXPECT_EQ(EntryNames("MyProf"), (Names{"a", "b"}));
  }

  // "%F%" of the entry on a.ltx is the source group "a.ltx" itself.
  WriteGroup("a.ltx", {{"on a", "a.ltx"}, {"on b", "b.ltx"}});
  Choose("%F%");
  EXPECT_TRUE(CopyOrMoveIzbrToIzbr(false, true, Favourites(2), "a.ltx"));
  EXPECT_EQ(FavNames("a.ltx"), (Names{"on a"}));
  EXPECT_EQ(FavNames("b.ltx"), (Names{"on b"}));
}

// A move of all rows in which the writer refuses one entry (a favourite
// without a name): that entry stays in the source, renumbered, with the
// profile's "General"; the others are gone from it.
TEST_F(CopyMoveTest, EntryTheWriterRefusesStaysInTheSource) {
  WriteProfile("p", {{"e1"}, {""}, {"e3"}});
  Choose("g");
  EXPECT_TRUE(CopyOrMoveProfToIzbr(false, true, Entries(3), "p"));
  EXPECT_EQ(FavNames("g"), (Names{"e1", "e3"}));
  ASSERT_EQ(CountEntries("p", false), 1);
  EXPECT_EQ(ReadEntry("p", 1).ProfName, "");
  EXPECT_EQ(ReadEntry("p", 1).QuelmorParam.Value, "v");
  EXPECT_FALSE(ProfileIsSafe("p")) << "General stays";

  // Nothing written at all: nothing deleted, the file not rewritten.
  WriteProfile("p", {{""}});
  const std::string before = root.Read(Prof("p"));
  Choose("g");
  EXPECT_TRUE(CopyOrMoveProfToIzbr(false, true, Entries(1), "p"));
  EXPECT_EQ(root.Read(Prof("p")), before);
  EXPECT_EQ(CountEntries("g", true), 2);
}

// "Отмена" seen at the pump of the fourth of five chosen rows: three rows
// are copied, the fourth is not started, the source keeps all five.
TEST_F(CopyMoveTest, CancelStopsBeforeTheNextRowAndAMoveDeletesNothing) {
  WriteGroup("g", {{"f1"}, {"f2"}, {"f3"}, {"f4"}, {"f5"}, {"f6"}});
  const std::string before = root.Read(Group("g"));
  int maxWhileUp = -1;
  ui.onPump = [&](int pump) {
    if (pump == 1) maxWhileUp = ui.GaugeMax();
    EXPECT_TRUE(ui.ProgressShowing());
    // Row 0 is not chosen: the fourth chosen row's pump is the fifth pump.
    if (pump == 5) ContinueWork = false;
  };
  Choose("t");
  EXPECT_TRUE(CopyOrMoveIzbrToIzbr(false, false, Favourites(6, {1, 2, 3, 4, 5}), "g"));
  EXPECT_EQ(FavNames("t"), (Names{"f2", "f3", "f4"}));
  EXPECT_EQ(root.Read(Group("g")), before);
  EXPECT_EQ(maxWhileUp, 5);
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ui.pumps, 5);
  EXPECT_EQ(ui.progressShows, 1);
  EXPECT_EQ(ui.progressCloses, 1);
  EXPECT_FALSE(ui.ProgressShowing());
}

// A move whose targets are written at its end: a target whose write fails
// (a full disk) keeps its old bytes and its entries stay in the source; the
// entries of the targets written leave it, in the source's one write. No
// entry ends in neither place; the first error reaches the caller and the
// window is closed.
TEST_F(CopyMoveTest, AFailedTargetWriteKeepsItsEntriesInTheSource) {
  root.Write("gamedata/big.ltx", "[s]\r\nk1=" + std::string(60000, 'v') + "\r\n");
  WriteProfile("p", {{"e1", "big.ltx"}, {"e2"}, {"e3", "big.ltx"}, {"e4"}});
  WriteGroup("a.ltx", {{"there before"}});
  const std::string group = root.Read(Group("a.ltx"));
  // Only the write of the group holding the big value gets that far.
  SetWriteFailureForTests([](std::size_t written) { return written > 50000; });
  Choose("%F%");
  try {
    CopyOrMoveProfToIzbr(false, true, Entries(4), "p");
    ADD_FAILURE() << "the failure was swallowed";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot create file \"" + IzbrPath + "big.ltx.izbr\". ", 0), 0u) << e.Message();
  }
  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(ui.progressShows, 1);
  EXPECT_EQ(ui.progressCloses, 1);
  EXPECT_FALSE(ui.ProgressShowing());
  EXPECT_FALSE(root.Exists(Group("big.ltx")));
  EXPECT_EQ(FavNames("a.ltx"), (Names{"there before", "e2", "e4"}));
  EXPECT_EQ(EntryNames("p"), (Names{"e1", "e3"})) << "what did not reach its target stays, renumbered";

  // The source's own write failing leaves every entry in both places.
  WriteProfile("p", {{"e1"}, {"e2"}});
  root.Write(Group("a.ltx"), group);
  const std::string source = root.Read(Prof("p"));
  const std::size_t sourceAfter = ProfileText({{"e2"}}).size();
  SetWriteFailureForTests([sourceAfter](std::size_t written) { return written == sourceAfter; });
  Choose("%F%");
  EXPECT_THROW(CopyOrMoveProfToIzbr(false, false, Entries(2, {0}), "p"), EFCreateError);
  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(root.Read(Prof("p")), source);
  EXPECT_EQ(FavNames("a.ltx"), (Names{"there before", "e1"}));
}

// Selected mode without a selected row: the box is still shown, the gauge's
// maximum is 0, nothing is written or deleted and the source not rewritten.
TEST_F(CopyMoveTest, NoSelectedRowAsksAndChangesNothing) {
  WriteGroup("g", {{"f1"}, {"f2"}});
  WriteProfile("p", {{"e1"}});
  const std::string group = root.Read(Group("g")), profile = root.Read(Prof("p"));
  int maxWhileUp = -1;
  ui.onPump = [&](int) { maxWhileUp = ui.GaugeMax(); };
  Choose("t");
  EXPECT_TRUE(CopyOrMoveIzbrToIzbr(false, false, Favourites(2), "g"));
  EXPECT_EQ(maxWhileUp, 0);
  Choose("t");
  EXPECT_TRUE(CopyOrMoveProfToIzbr(false, false, Entries(1), "p"));
  EXPECT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(ui.progressCloses, 2);
  EXPECT_TRUE(ui.gaugePositions.empty());
  EXPECT_EQ(root.Read(Group("g")), group);
  EXPECT_EQ(root.Read(Prof("p")), profile);
  EXPECT_FALSE(root.Exists(Group("t")));
}
