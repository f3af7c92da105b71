#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ScriptedUi.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"
#include "store_fixture.h"

namespace fs = std::filesystem;

namespace {

// One favourite or profile entry as the test writes it.
struct Fav {
  std::string name, file, section, key;
  std::string help = "";  // one help line, or none when empty
};
struct ProfEntry {
  std::string name, file, section, key, value;
};

class BulkTest : public StoreWithBackupsFixture {
 protected:
  static std::string FavSection(int n, const Fav& f) {
    TStringList help;
    if (!f.help.empty()) help.Add(f.help);
    return "[Param_" + std::to_string(n) + "]\r\nName=" + f.name + "\r\nHelp=" + LinesToHexStream(help) +
           "\r\nIcon=pic.bmp\r\nFileName=" + f.file + "\r\nFileSection=" + f.section + "\r\nFileParam=" + f.key +
           "\r\n\r\n";
  }
  static std::string GroupText(const std::vector<Fav>& favs) {
    std::string text;
    for (std::size_t i = 0; i < favs.size(); ++i) text += FavSection(static_cast<int>(i) + 1, favs[i]);
    return text;
  }
  void WriteGroup(const std::string& name, const std::vector<Fav>& favs) { root.Write(Group(name), GroupText(favs)); }

  static std::string ProfileText(const std::vector<ProfEntry>& entries) {
    std::string text = "[General]\r\nSafe=1\r\n\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ProfEntry& e = entries[i];
      text += "[Param_" + std::to_string(i + 1) + "]\r\nProfName=" + e.name +
              "\r\nIcon=i.bmp\r\nEnabled=1\r\nRemove=0" + "\r\nFileName=" + e.file + "\r\nSection=" + e.section +
              "\r\nParam=" + e.key + "\r\nValue=" + e.value + "\r\n\r\n";
    }
    return text;
  }
  void WriteProfile(const std::string& name, const std::vector<ProfEntry>& entries) {
    root.Write(Prof(name), ProfileText(entries));
  }

  void WriteGame(const std::string& rel, const std::string& text) { root.Write("gamedata/" + rel, text); }
  std::string ReadGame(const std::string& rel) { return root.Read("gamedata/" + rel); }
  AnsiString GameValue(const AnsiString& file, const AnsiString& section, const AnsiString& key) {
    return TIniFile(GamePath + file).ReadValueAsWritten(section, key, "<none>");
  }

  // A list of `count` rows of the given control, the listed rows selected.
  static TListView List(TEntryStore control, int count, const std::set<int>& selected, int focused = -1) {
    TListView list;
    list.Store = control;
    list.Count = count;
    list.Selected.assign(count, false);
    for (int r : selected) list.Selected[r] = true;
    list.ItemIndex = focused;
    for (int r = 0; r < count; ++r) list.Items.push_back("row " + std::to_string(r));
    return list;
  }
  static TListView Favourites(int count, const std::set<int>& selected, int focused = -1) {
    return List(TEntryStore::Favourites, count, selected, focused);
  }
  static TListView Entries(int count, const std::set<int>& selected, int focused = -1) {
    return List(TEntryStore::Profiles, count, selected, focused);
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

  // The memo box closed with OK after `lines` were typed into it.
  void TypeLines(std::vector<AnsiString> lines) {
    ui.editLinesAnswers.push_back([this, lines](TStringList& memo) {
      shownLines = memo.Strings();
      memo.Clear();
      for (const AnsiString& l : lines) memo.Add(l);
      return 1;
    });
  }
  void TypeText(const AnsiString& text) {
    ui.inputTextAnswers.push_back([this, text](AnsiString& box) {
      shownText = box;
      box = text;
      return 1;
    });
  }

  std::string DatedSet(std::time_t t) {
    SetClockForTests(t);
    std::string name = FormatBackupTime();
    SetClockForTests(kMinute);
    return "Backup/" + name + "/";
  }

  ScopedScriptedUi scoped;
  ScriptedUi& ui = scoped.ui;
  TStringList readHelp;
  std::vector<AnsiString> shownLines;
  AnsiString shownText;
};

const std::string kThreeKeys = "[s]\r\nk1=1\r\nk2=2\r\nk3=3\r\n";

}  // namespace

// The value is a blank followed by the memo's lines joined; the memo box
// shows a copy of the caller's lines and never changes them.
TEST_F(BulkTest, TypedValueIsABlankAndTheJoinedLinesCallersLinesUnchanged) {
  const std::pair<std::vector<AnsiString>, std::string> cases[] = {{{"40", "5"}, " 405"}, {{}, " "}};
  for (const auto& [typed, expected] : cases) {
    SCOPED_TRACE(expected);
    WriteGame("a.ltx", "[s]\r\nk1=1\r\n");
    WriteGroup("g", {{"f1", "a.ltx", "s", "k1"}});
    WriteProfile("p", {{"e1", "a.ltx", "s", "k1", "old"}});
    TStringList initial;
    initial.Add("initial");
    initial.Add("lines");

    TypeLines(typed);
    EXPECT_TRUE(SetIzbrValues(false, Favourites(1, {0}), "g", initial, false));
    EXPECT_EQ(ReadGame("a.ltx"), "[s]\r\nk1=" + expected + "\r\n") << "written as typed, the blank included";
    EXPECT_EQ(shownLines, initial.Strings());

    TypeLines(typed);
    EXPECT_TRUE(SetProfValues(false, Entries(1, {0}), "p", initial));
    EXPECT_NE(root.Read(Prof("p")).find("\r\nValue=" + expected + "\r\n"), std::string::npos) << root.Read(Prof("p"));
    EXPECT_EQ(shownLines, initial.Strings());

    EXPECT_EQ(initial.Strings(), (std::vector<AnsiString>{"initial", "lines"}));
    EXPECT_EQ(root.Read(Group("g")), GroupText({{"f1", "a.ltx", "s", "k1"}})) << "the group file is not written";
  }
  ASSERT_EQ(ui.dialogs.size(), 4u);
  for (const auto& d : ui.dialogs) {
    EXPECT_EQ(d.function, "EditLinesDlg");
    EXPECT_EQ(d.caption, Ansi("Установить значение..."));
    EXPECT_EQ(d.labelText, "");
  }
}

// Every way a value reaches a game file changes the value alone: the blanks
// around it stay, a value's own leading blank stands only where the line had
// none. The favourites tab's single write takes any value; a profile's value
// is read trimmed, so it never starts with a blank; the bulk edit's always
// does.
TEST_F(BulkTest, WritingOverAValueKeepsTheBlanksAroundItOnEveryPath) {
  struct Case {
    std::string line, value, after;
  };
  const Case cases[] = {
      {"k=v", "new", "k=new"},      {"k=v", " new", "k= new"},    {"k = v", "new", "k = new"},
      {"k = v", " new", "k = new"}, {"k =v", "new", "k =new"},    {"k =v", " new", "k = new"},
      {"k=  v", "new", "k=  new"},  {"k=  v", " new", "k=  new"}, {"k = old", "NEW VALUE 1", "k = NEW VALUE 1"},
  };
  enum class Path { single, profile, bulk };
  for (const Case& c : cases)
    for (const std::string eol : {"\r\n", "\n"})
      for (const Path path : {Path::single, Path::profile, Path::bulk}) {
        const bool blank = c.value[0] == ' ';
        if ((path == Path::profile && blank) || (path == Path::bulk && !blank)) continue;
        SCOPED_TRACE(c.line + " + \"" + c.value + "\"" + (eol == "\n" ? ", LF" : ", CR LF") + ", path " +
                     std::to_string(static_cast<int>(path)));
        WriteGame("a.ltx", "[s]" + eol + c.line + eol + "z=1" + eol);
        switch (path) {
          case Path::single: {
            TQuelmorParam param;
            param.FileName = "a.ltx";
            param.FullPath = GamePath + param.FileName;
            param.Section = "s";
            param.Param = "k";
            param.Value = c.value;
            bool skip = false, ask = true;
            EXPECT_TRUE(WriteParamToGameFile(param, skip, ask));
            break;
          }
          case Path::profile:
            WriteProfile("p", {{"e1", "a.ltx", "s", "k", c.value}});
            ApplyProfile("p", false, false);
            break;
          case Path::bulk:
            WriteGroup("g", {{"f1", "a.ltx", "s", "k"}});
            TypeLines({AnsiString(c.value.substr(1))});
            EXPECT_TRUE(SetIzbrValues(false, Favourites(1, {0}), "g", TStringList(), false));
            break;
        }
        EXPECT_EQ(ReadGame("a.ltx"), "[s]" + eol + c.after + eol + "z=1" + eol);
      }
  EXPECT_TRUE(ui.asks.empty());
}

// With no row chosen nothing is asked, shown or written; a dialog not closed
// with OK writes nothing and shows no window.
TEST_F(BulkTest, NoRowChosenOrNoOkDoesNothing) {
  WriteGame("a.ltx", kThreeKeys);
  WriteGroup("g", {{"f1", "a.ltx", "s", "k1"}, {"f2", "a.ltx", "s", "k2"}});
  WriteProfile("p", {{"e1", "a.ltx", "s", "k1", "v"}, {"e2", "a.ltx", "s", "k2", "v"}});
  const std::string group = root.Read(Group("g")), profile = root.Read(Prof("p"));
  TStringList lines;
  lines.Add("7");

  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "dialog cancelled" : "nothing selected");
    ScriptedUi run;
    SetUi(&run);
    // Selected rows but an answer other than OK, or no selected rows at all.
    const TListView favs = Favourites(2, cancelled ? std::set<int>{0, 1} : std::set<int>{});
    const TListView entries = Entries(2, cancelled ? std::set<int>{0, 1} : std::set<int>{});
    for (int i = 0; cancelled && i < 2; ++i) run.editLinesAnswers.push_back([](TStringList&) { return 2; });
    for (int i = 0; cancelled && i < 2; ++i)
      run.inputTextAnswers.push_back([](AnsiString& t) {
        t = "typed";
        return 2;
      });

    EXPECT_FALSE(SetIzbrValues(false, favs, "g", lines, true));
    EXPECT_FALSE(SetProfValues(false, entries, "p", lines));
    SetIzbrField(false, favs, "g", "x", efSection);
    SetProfField(false, entries, "p", "x", efSection);

    EXPECT_EQ(run.dialogs.size(), cancelled ? 4u : 0u);
    EXPECT_TRUE(run.asks.empty());
    EXPECT_EQ(run.progressShows, 0);
    EXPECT_EQ(run.pumps, 0);
    SetUi(&ui);
  }
  EXPECT_EQ(ReadGame("a.ltx"), kThreeKeys);
  EXPECT_EQ(root.Read(Group("g")), group);
  EXPECT_EQ(root.Read(Prof("p")), profile);
  EXPECT_FALSE(root.Exists("Backup"));
}

// Cancel is handled at the pump on top of a row: that row is still done, the
// next is not; the window closes.
TEST_F(BulkTest, CancelAtTheFourthRowsPumpStopsBeforeTheFifth) {
  std::string game = "[s]\r\n";
  std::vector<Fav> favs;
  for (int i = 1; i <= 6; ++i) {
    game += "k" + std::to_string(i) + "=0\r\n";
    favs.push_back({"f", "a.ltx", "s", "k" + std::to_string(i)});
  }
  WriteGame("a.ltx", game);
  WriteGroup("g", favs);
  std::vector<bool> showingAtPump;
  ui.onPump = [&](int pump) {
    showingAtPump.push_back(ui.ProgressShowing());
    if (pump == 4) ContinueWork = false;
  };
  TypeLines({"9"});

  EXPECT_TRUE(SetIzbrValues(true, Favourites(6, {}), "g", TStringList(), false));

  for (int i = 1; i <= 6; ++i) EXPECT_EQ(GameValue("a.ltx", "s", "k" + IntToStr(i)), i <= 4 ? "9" : "0") << i;
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{166, 332, 498, 664}));
  EXPECT_EQ(showingAtPump, std::vector<bool>(4, true));
  EXPECT_EQ(ui.progressShows, 1);
  EXPECT_EQ(ui.progressCloses, 1);
  EXPECT_FALSE(ui.ProgressShowing());
}

// More than 1000 rows: the step is 0, the gauge never moves. An unreadable
// favourite is passed over without advancing the gauge.
TEST_F(BulkTest, GaugeStepsAndUnreadableRows) {
  constexpr int kRows = 1500;
  std::string group;
  for (int i = 1; i <= kRows; ++i) group += FavSection(i, {"f", "missing.ltx", "s", "k"});
  root.Write(Group("big"), group);
  ui.askAnswers = {9};
  TypeLines({"1"});

  EXPECT_TRUE(SetIzbrValues(true, Favourites(kRows, {}), "big", TStringList(), false));

  EXPECT_EQ(ui.gaugePositions, std::vector<int>(kRows, 0));
  EXPECT_EQ(ui.pumps, kRows);
  EXPECT_EQ(ui.asks.size(), 1u);
  EXPECT_FALSE(root.Exists("gamedata/missing.ltx"));

  // Entry 2 is a bare header, entry 3 is not there at all.
  WriteGame("a.ltx", kThreeKeys);
  root.Write(Group("g"),
             FavSection(1, {"f", "a.ltx", "s", "k1"}) + "[Param_2]\r\n\r\n" + FavSection(4, {"f", "a.ltx", "s", "k3"}));
  ScriptedUi run;
  SetUi(&run);
  TypeLines({"5"});
  run.editLinesAnswers = std::move(ui.editLinesAnswers);
  EXPECT_TRUE(SetIzbrValues(false, Favourites(4, {0, 1, 2, 3}), "g", TStringList(), false));
  EXPECT_EQ(ReadGame("a.ltx"), "[s]\r\nk1= 5\r\nk2=2\r\nk3= 5\r\n") << "a skipped row does not repeat the one before";
  EXPECT_EQ(run.gaugePositions, (std::vector<int>{250, 500}));
  EXPECT_EQ(run.pumps, 4);
  SetUi(&ui);
}

// Backups: a game file is copied once per set, before its first write; the
// set is named by the clock at each row.
TEST_F(BulkTest, BackupsCopyEachGameFileOncePerMinuteBeforeItsFirstWrite) {
  WriteGame("sub/a.ltx", kThreeKeys);
  WriteGroup("g", {{"f1", "sub\\a.ltx", "s", "k1"},
                   {"f2", "sub\\a.ltx", "s", "k2"},
                   {"f3", "missing.ltx", "s", "k"},
                   {"f4", "sub\\a.ltx", "s", "k3"}});
  // Two pumps per row: the row's own and the one inside the copy.
  ui.onPump = [&](int pump) {
    if (pump == 7) SetClockForTests(kMinute + 60);
  };
  ui.askAnswers = {7};
  TypeLines({"9"});

  EXPECT_TRUE(SetIzbrValues(false, Favourites(4, {0, 1, 2, 3}), "g", TStringList(), true));

  EXPECT_EQ(ReadGame("sub/a.ltx"), "[s]\r\nk1= 9\r\nk2= 9\r\nk3= 9\r\n");
  EXPECT_EQ(root.Read(DatedSet(kMinute) + "sub/a.ltx.bak"), kThreeKeys) << "the state before the first write";
  EXPECT_EQ(root.Read(DatedSet(kMinute + 60) + "sub/a.ltx.bak"), "[s]\r\nk1= 9\r\nk2= 9\r\nk3=3\r\n");
  EXPECT_FALSE(root.Exists(DatedSet(kMinute) + "missing.ltx.bak"));
  EXPECT_FALSE(root.Exists("gamedata/missing.ltx")) << "answered no";
  EXPECT_EQ(ui.pumps, 8);
}

// The group file read once for the run is read again after a row's value
// went into the group file itself (a group kept below the gamedata folder),
// so the rows after it act on what it wrote.
TEST_F(BulkTest, AValueWrittenIntoTheGroupFileItselfIsSeenByTheRowsAfterIt) {
  IzbrPath = GamePath + "Pages\\";
  WriteGame("a.ltx", kThreeKeys);
  root.Write("gamedata/Pages/g.izbr", GroupText({{"points at the second", "Pages\\g.izbr", "Param_2", "FileParam"},
                                                 {"second", "a.ltx", "s", "k2"}}));
  ui.askAnswers = {6};
  TypeLines({"k9"});

  EXPECT_TRUE(SetIzbrValues(true, Favourites(2, {}), "g", TStringList(), false));

  EXPECT_EQ(ReadGame("a.ltx"), kThreeKeys + "k9= k9\r\n") << "the second row took the key the first one wrote";
  EXPECT_EQ(ReadFav("g", 2).QuelmorParam.Param, "k9");
  ASSERT_EQ(ui.asks.size(), 1u);
}

// An answer for all about a missing file, section or key holds for the rest
// of the run; present keys are written in any case.
TEST_F(BulkTest, AnswersForAllHoldForTheWholeRun) {
  struct Case {
    int answer;
    bool created;
  } cases[] = {{9, false}, {10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    fs::remove_all(root.Native() / "gamedata");
    WriteGame("a.ltx", "[s]\r\nk1=1\r\nk5=5\r\n");
    WriteGroup("g", {{"f1", "a.ltx", "s", "k1"},
                     {"f2", "a.ltx", "s", "newkey"},
                     {"f3", "a.ltx", "newsec", "k"},
                     {"f4", "new.ltx", "s", "k"},
                     {"f5", "a.ltx", "s", "k5"}});
    ScriptedUi run;
    SetUi(&run);
    run.askAnswers = {c.answer};
    run.editLinesAnswers.push_back([](TStringList& l) {
      l.Clear();
      l.Add("x");
      return 1;
    });

    EXPECT_TRUE(SetIzbrValues(false, Favourites(5, {0, 1, 2, 3, 4}), "g", TStringList(), false));

    ASSERT_EQ(run.asks.size(), 1u);
    EXPECT_EQ(run.asks[0].caption, Ansi("Параметр не существует..."));
    EXPECT_EQ(run.asks[0].buttons, abYesNoAll);
    EXPECT_EQ(GameValue("a.ltx", "s", "k1"), "x");
    EXPECT_EQ(GameValue("a.ltx", "s", "k5"), "x");
    EXPECT_EQ(GameValue("a.ltx", "s", "newkey"), c.created ? "x" : "<none>");
    EXPECT_EQ(GameValue("a.ltx", "newsec", "k"), c.created ? "x" : "<none>");
    EXPECT_EQ(root.Exists("gamedata/new.ltx"), c.created);
    SetUi(&ui);
  }
}

// Deletions ask per favourite until an answer for all; favourites whose game
// file is missing, or whose entry is gone, are passed over unasked.
TEST_F(BulkTest, DeletionsAskUntilAnAnswerForAll) {
  const std::string b = "[s]\r\nk=1\r\nkeep=2\r\n";
  struct Case {
    std::deque<int> answers;
    std::size_t asks;
    bool aDeleted, bDeleted;
  } cases[] = {{{9}, 1, false, false}, {{10}, 1, true, true}, {{6, 7}, 2, true, false}, {{7, 6}, 2, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.front());
    WriteGame("a.ltx", b);
    WriteGame("b.ltx", b);
    // Entry 3 is a bare header: the row is not acted on.
    root.Write(Group("g"), FavSection(1, {"f", "missing.ltx", "s", "k"}) + FavSection(2, {"f", "a.ltx", "s", "k"}) +
                               "[Param_3]\r\n\r\n" + FavSection(4, {"f", "b.ltx", "s", "k"}));
    ScriptedUi run;
    SetUi(&run);
    run.askAnswers = c.answers;
    ContinueWork = false;

    DeleteIzbrFromGameFiles(false, Favourites(4, {0, 1, 2, 3}), "g", dkParam);

    EXPECT_EQ(run.asks.size(), c.asks);
    if (!run.asks.empty()) {
      EXPECT_EQ(run.asks[0].caption, Ansi("Удаление параметра..."));
    }
    EXPECT_EQ(ReadGame("a.ltx"), c.aDeleted ? "[s]\r\nkeep=2\r\n" : b);
    EXPECT_EQ(ReadGame("b.ltx"), c.bDeleted ? "[s]\r\nkeep=2\r\n" : b);
    EXPECT_EQ(run.progressShows, 0) << "no window";
    EXPECT_EQ(run.pumps, 4);
    EXPECT_FALSE(root.Exists("gamedata/missing.ltx"));
    SetUi(&ui);
  }
}

// The field commands: the typed text unchanged into the field, the rest of
// each entry as read; an empty text leaves favourites alone but is stored in
// profile entries; an unknown code returns at once.
TEST_F(BulkTest, FieldCommandsReplaceOneLocationField) {
  const std::vector<Fav> favs = {{"f1", "a.ltx", "s", "k1", "help %P%"}, {"f2", "b.ltx", "t", "k2"}};
  const std::vector<ProfEntry> entries = {{"e1", "a.ltx", "s", "k1", " v1"}, {"e2", "b.ltx", "t", "k2", "v2"}};
  struct Case {
    TEntryField field;
    AnsiString text, caption;
  } cases[] = {
      {efFileName, "sub\\new.ltx", Ansi("Установить имя файла...")},
      {efSection, "new sec", Ansi("Установить имя секции...")},
      {efParam, "newkey", Ansi("Установить имя параметра...")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    WriteGroup("g", favs);
    WriteProfile("p", entries);
    ScriptedUi run;
    SetUi(&run);
    TypeText(c.text);
    run.inputTextAnswers = std::move(ui.inputTextAnswers);
    SetIzbrField(false, Favourites(2, {1}), "g", "default", c.field);
    EXPECT_EQ(shownText, "default");
    TypeText(c.text);
    run.inputTextAnswers = std::move(ui.inputTextAnswers);
    SetProfField(false, Entries(2, {0, 1}), "p", "dflt", c.field);
    EXPECT_EQ(shownText, "dflt");

    ASSERT_EQ(run.dialogs.size(), 2u);
    for (const auto& d : run.dialogs) {
      EXPECT_EQ(d.function, "InputTextDlg");
      EXPECT_EQ(d.caption, c.caption);
      EXPECT_EQ(d.labelText, Ansi("Введите новое:"));
    }
    EXPECT_EQ(run.progressShows, 2);
    EXPECT_EQ(run.progressCloses, 2);
    EXPECT_EQ(run.gaugePositions, (std::vector<int>{1000, 500, 1000}));

    const TIzbr f1 = ReadFav("g", 1);
    EXPECT_EQ(f1.QuelmorParam.FileName, "a.ltx") << "an unselected row is left alone";
    const TIzbr f2 = ReadFav("g", 2);
    EXPECT_EQ(f2.Name, "f2");
    EXPECT_EQ(f2.Icon, "pic.bmp");
    TQuelmorParam want{GamePath + "b.ltx", "b.ltx", "t", "k2", ""};
    TQuelmorParam wantProf{GamePath + "b.ltx", "b.ltx", "t", "k2", "v2"};
    for (TQuelmorParam* p : {&want, &wantProf}) {
      if (c.field == efFileName) p->FileName = c.text, p->FullPath = GamePath + c.text;
      if (c.field == efSection) p->Section = c.text;
      if (c.field == efParam) p->Param = c.text;
    }
    EXPECT_EQ(f2.QuelmorParam.FullPath, want.FullPath);
    EXPECT_EQ(f2.QuelmorParam.FileName, want.FileName);
    EXPECT_EQ(f2.QuelmorParam.Section, want.Section);
    EXPECT_EQ(f2.QuelmorParam.Param, want.Param);
    const TProfPar e2 = ReadEntry("p", 2);
    EXPECT_EQ(e2.ProfName, "e2");
    EXPECT_TRUE(e2.Enabled);
    EXPECT_EQ(e2.Icon, "i.bmp");
    EXPECT_EQ(e2.QuelmorParam.FullPath, wantProf.FullPath);
    EXPECT_EQ(e2.QuelmorParam.Section, wantProf.Section);
    EXPECT_EQ(e2.QuelmorParam.Param, wantProf.Param);
    EXPECT_EQ(e2.QuelmorParam.Value, "v2");
    SetUi(&ui);
  }

  // Empty text: the favourites writer refuses such a favourite; a profile
  // entry stores the empty field. Unknown codes: no dialog at all.
  WriteGroup("g", favs);
  WriteProfile("p", entries);
  const std::string group = root.Read(Group("g"));
  TypeText("");
  SetIzbrField(true, Favourites(2, {}), "g", "d", efParam);
  TypeText("");
  SetProfField(true, Entries(2, {}), "p", "d", efParam);
  EXPECT_EQ(root.Read(Group("g")), group);
  EXPECT_EQ(ReadEntry("p", 1).QuelmorParam.Param, "");
  EXPECT_EQ(ReadEntry("p", 2).QuelmorParam.Param, "");
  EXPECT_EQ(ReadEntry("p", 1).QuelmorParam.Value, "v1") << "the rest as read";
  const std::size_t dialogs = ui.dialogs.size();
  for (const int code : {0, 4}) {
    SetIzbrField(true, Favourites(2, {}), "g", "d", static_cast<TEntryField>(code));
    SetProfField(true, Entries(2, {}), "p", "d", static_cast<TEntryField>(code));
  }
  EXPECT_EQ(ui.dialogs.size(), dialogs);
  EXPECT_EQ(ui.progressShows, 2);
}

// The typed name goes through the template for each entry; a favourite has
// no value, a profile entry its stored one.
TEST_F(BulkTest, RenameGivesEachSelectedEntryTheTemplatedName) {
  WriteGroup("g", {{"f1", "a.ltx", "s", "k1", "help %P%"}, {"f2", "a.ltx", "s", "k2"}, {"f3", "a.ltx", "s", "k3"}});
  WriteProfile("p", {{"e1", "a.ltx", "s", "k1", "v1"}, {"e2", "a.ltx", "s", "k2", "v2"}});
  TypeText("%P% [%V%]");
  EXPECT_TRUE(RenameEntries("g", Favourites(3, {0, 2}, 1)));
  EXPECT_EQ(shownText, "row 1") << "the focused row's text";
  TypeText("%P% [%V%]");
  EXPECT_TRUE(RenameEntries("p", Entries(2, {1})));
  EXPECT_EQ(shownText, "") << "no focused row";

  EXPECT_EQ(ReadFav("g", 1).Name, "k1 []");
  EXPECT_EQ(readHelp.Strings(), std::vector<AnsiString>{"help %P%"}) << "help lines go back as read";
  EXPECT_EQ(ReadFav("g", 2).Name, "f2");
  EXPECT_EQ(ReadFav("g", 3).Name, "k3 []");
  EXPECT_EQ(ReadEntry("p", 1).ProfName, "e1");
  EXPECT_EQ(ReadEntry("p", 2).ProfName, "k2 [v2]");
  EXPECT_EQ(ReadEntry("p", 2).QuelmorParam.Value, "v2");
  for (const auto& d : ui.dialogs) {
    EXPECT_EQ(d.caption, Ansi("Переименование..."));
    EXPECT_EQ(d.labelText, Ansi("Введите имя параметра:"));
  }
  EXPECT_EQ(ui.progressShows, 0);
  EXPECT_EQ(ui.pumps, 0);
}

// As the favourites writer does, a rename is refused for a missing typed
// name, not for a name that the template empties: a favourite has no value.
TEST_F(BulkTest, RenameTestsTheTypedNameBeforeTheTemplate) {
  const struct { AnsiString typed, name; } cases[] = {{"%V%", ""}, {"%v%%V%", ""}, {"", "f1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    WriteGroup("g", {{"f1", "a.ltx", "s", "k1", "help"}});
    TypeText(c.typed);
    EXPECT_TRUE(RenameEntries("g", Favourites(1, {0})));
    const TIzbr f1 = ReadFav("g", 1);
    EXPECT_EQ(f1.Name, c.name);
    EXPECT_EQ(f1.QuelmorParam.Param, "k1");
    EXPECT_EQ(readHelp.Strings(), std::vector<AnsiString>{"help"});
  }
}

TEST_F(BulkTest, RenameAsksOnlyForAnEntryListWithEntries) {
  WriteGroup("g", {{"f1", "a.ltx", "s", "k1"}});
  root.Write(Group("empty"), "");
  root.Write(Prof("nosections"), "; nothing\r\n");
  WriteProfile("p", {{"e1", "a.ltx", "s", "k1", "v1"}});
  const std::string group = root.Read(Group("g")), profile = root.Read(Prof("p"));

  // Not an entry list, a group or profile without entries: false, unasked.
  EXPECT_FALSE(RenameEntries("g", List(TEntryStore::None, 1, {0})));
  EXPECT_FALSE(RenameEntries("empty", Favourites(1, {0})));
  EXPECT_FALSE(RenameEntries("gone", Favourites(1, {0})));
  EXPECT_FALSE(RenameEntries("nosections", Entries(1, {0})));
  EXPECT_FALSE(RenameEntries("", Entries(1, {0})));
  EXPECT_TRUE(ui.dialogs.empty());

  // Nothing selected: asked, nothing written, true. Not OK: false.
  TypeText("new");
  EXPECT_TRUE(RenameEntries("g", Favourites(1, {})));
  ui.inputTextAnswers.push_back([](AnsiString& t) {
    t = "new";
    return 2;
  });
  EXPECT_FALSE(RenameEntries("p", Entries(1, {0})));
  EXPECT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(root.Read(Group("g")), group);
  EXPECT_EQ(root.Read(Prof("p")), profile);
}

// Entries go back into the file they were read from, also when the group's
// or profile's own name holds a placeholder; other files are never touched.
TEST_F(BulkTest, EntriesGoBackIntoTheFileTheyCameFrom) {
  WriteGame("a.ltx", kThreeKeys);
  WriteGroup("%S% tweaks", {{"f1", "a.ltx", "s", "k1", "help %S%"}, {"f2", "a.ltx", "s", "k2"}});
  WriteGroup("s tweaks", {{"other", "a.ltx", "s", "k3"}});
  WriteProfile("%S% prof", {{"e1", "a.ltx", "s", "k1", "v1"}});
  const std::string other = root.Read(Group("s tweaks"));
  const auto filesIn = [&](const char* folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(root.Native() / folder)) names.insert(e.path().filename().string());
    return names;
  };

  TypeText("newkey");
  SetIzbrField(false, Favourites(2, {0}), "%S% tweaks", "", efParam);
  TypeText("%P%!");
  EXPECT_TRUE(RenameEntries("%S% tweaks", Favourites(2, {1})));
  TypeLines({"7"});
  EXPECT_TRUE(SetProfValues(false, Entries(1, {0}), "%S% prof", TStringList()));
  TypeText("b.ltx");
  SetProfField(false, Entries(1, {0}), "%S% prof", "", efFileName);
  TypeText("%F%");
  EXPECT_TRUE(RenameEntries("%S% prof", Entries(1, {0})));

  EXPECT_EQ(root.Read(Group("s tweaks")), other);
  EXPECT_EQ(filesIn("Pages"), (std::set<std::string>{"%S% tweaks.izbr", "s tweaks.izbr"}));
  EXPECT_EQ(filesIn("Profiles"), (std::set<std::string>{"%S% prof.prof"}));
  EXPECT_EQ(CountEntries("%S% tweaks", true), 2);
  const TIzbr f1 = ReadFav("%S% tweaks", 1);
  EXPECT_EQ(f1.Name, "f1");
  EXPECT_EQ(f1.QuelmorParam.Param, "newkey");
  EXPECT_EQ(readHelp.Strings(), std::vector<AnsiString>{"help %S%"});
  EXPECT_EQ(ReadFav("%S% tweaks", 2).Name, "k2!");
  const TProfPar e1 = ReadEntry("%S% prof", 1);
  EXPECT_EQ(e1.QuelmorParam.Value, "7");
  EXPECT_EQ(e1.QuelmorParam.FileName, "b.ltx");
  EXPECT_EQ(e1.ProfName, "b.ltx");
  EXPECT_EQ(CountEntries("%S% prof", false), 1);
}

// A row whose entry cannot be read is not acted on: the run's record must
// not carry the previous row's entry into it, and a stale profile row must
// not bring back its entry or its file.
TEST_F(BulkTest, RowsWithoutTheirEntryAreNotActedOn) {
  // An empty section between entries: renaming must not copy entry 1 there.
  root.Write(Group("g"), FavSection(1, {"f1", "a.ltx", "s", "k1"}) + "[Param_2]\r\n\r\n" +
                             FavSection(3, {"f3", "a.ltx", "s", "k3"}));
  TypeText("renamed");
  EXPECT_TRUE(RenameEntries("g", Favourites(3, {0, 1, 2})));
  EXPECT_EQ(ReadFav("g", 1).Name, "renamed");
  EXPECT_EQ(ReadFav("g", 3).Name, "renamed");
  TIzbr two = IzbrToRead("g", 2, &readHelp);
  EXPECT_FALSE(ReadIzbr(two)) << "the empty section stays empty";
  TypeText("x");
  SetIzbrField(true, Favourites(3, {}), "g", "", efSection);
  EXPECT_FALSE(ReadIzbr(two));

  // The list still shows three entries; the file holds two, then none.
  WriteProfile("p", {{"e1", "a.ltx", "s", "k1", "v1"}, {"e2", "a.ltx", "s", "k2", "v2"}});
  const TListView stale = Entries(3, {0, 1, 2});
  TypeLines({"new"});
  EXPECT_TRUE(SetProfValues(false, stale, "p", TStringList()));
  TypeText("f");
  SetProfField(false, stale, "p", "", efFileName);
  TypeText("n");
  EXPECT_TRUE(RenameEntries("p", stale));
  EXPECT_EQ(CountEntries("p", false), 2);
  EXPECT_FALSE(TMemIniFile(ProfPath + "p.prof").SectionExists("Param_3"));
  EXPECT_EQ(ReadEntry("p", 2).QuelmorParam.Value, "new");

  fs::remove(root.Native() / Prof("p"));
  TypeLines({"new"});
  EXPECT_TRUE(SetProfValues(false, stale, "p", TStringList()));
  TypeText("f");
  SetProfField(false, stale, "p", "", efSection);
  EXPECT_FALSE(root.Exists(Prof("p"))) << "a profile that is gone is not made anew";
}

// Each distinct existing game file is opened once, in sorted order; names
// differing only in case count once (the earlier row's spelling); names
// leading out of the gamedata folder are never opened.
TEST_F(BulkTest, OpenEntryFilesStartsTheEditorOncePerSafeExistingFile) {
  std::vector<std::pair<AnsiString, AnsiString>> started;
  SetShellOpenHookForTests([&](const AnsiString& program, const AnsiString& file) {
    started.push_back({program, file});
  });
  WriteGame("sub/a.ltx", kThreeKeys);
  WriteGame("b.ltx", kThreeKeys);
  root.Write("outside.ltx", kThreeKeys);
  const std::vector<Fav> favs = {{"f", "b.ltx", "s", "k"},           {"f", "Sub\\A.ltx", "s", "k"},
                                 {"f", "missing.ltx", "s", "k"},     {"f", "sub\\a.ltx", "s", "k"},
                                 {"f", "..\\outside.ltx", "s", "k"}, {"f", "unselected.ltx", "s", "k"}};
  WriteGroup("g", favs);
  std::vector<ProfEntry> entries;
  for (const Fav& f : favs) entries.push_back({f.name, f.file, f.section, f.key, "v"});
  WriteProfile("p", entries);

  OpenEntryFiles(Favourites(6, {0, 1, 2, 3, 4}), "g", " kate ");
  const std::vector<std::pair<AnsiString, AnsiString>> expected = {{" kate ", GamePath + "b.ltx"},
                                                                   {" kate ", GamePath + "Sub\\A.ltx"}};
  EXPECT_EQ(started, expected);

  started.clear();
  OpenEntryFiles(List(TEntryStore::None, 7, {0, 1, 2, 3, 4, 6}), "p", " kate ");
  EXPECT_EQ(started, expected) << "any other list is a profile's; a row past its entries is passed over";

  started.clear();
  for (const AnsiString blank : {"", " \t "}) OpenEntryFiles(Favourites(6, {0, 1}), "g", blank);
  OpenEntryFiles(Favourites(6, {}), "g", "kate");
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(ui.dialogs.empty());
}

// The run's one write of the profile fails (a full disk): the file keeps its
// old bytes whole, every row has been gone through, the error reaches the
// caller and the window is closed.
TEST_F(BulkTest, AFinalWriteThatFailsKeepsTheOldFileWholeAndReachesTheCaller) {
  WriteProfile("p",
               {{"e1", "a.ltx", "s", "k1", "v1"}, {"e2", "a.ltx", "s", "k2", "v2"}, {"e3", "a.ltx", "s", "k3", "v3"}});
  const std::string before = root.Read(Prof("p"));
  ui.onPump = [](int pump) {
    if (pump == 2) SetWriteFailureForTests([](std::size_t written) { return written > 40; });
  };
  TypeLines({"new"});

  EXPECT_THROW(SetProfValues(false, Entries(3, {0, 1, 2}), "p", TStringList()), EFCreateError);

  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(ui.progressShows, 1);
  EXPECT_EQ(ui.progressCloses, 1);
  EXPECT_FALSE(ui.ProgressShowing());
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{333, 666, 999}));
  EXPECT_EQ(root.Read(Prof("p")), before);

  // A rename, without a window, the same way.
  WriteGroup("g", {{"f1", "a.ltx", "s", "k1"}, {"f2", "a.ltx", "s", "k2"}});
  const std::string group = root.Read(Group("g"));
  SetWriteFailureForTests([](std::size_t written) { return written > 40; });
  TypeText("renamed");
  EXPECT_THROW(RenameEntries("g", Favourites(2, {0, 1})), EFCreateError);
  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(root.Read(Group("g")), group);
}

// Values into game files: a game file whose final write fails keeps its old
// bytes whole, the others get theirs, the first error reaches the caller
// once every row was done, and the window is closed.
TEST_F(BulkTest, AGameFileWhoseWriteFailsKeepsItsBytesTheOthersAreWritten) {
  const std::string big = "[s]\r\nk1=1\r\n[keep]\r\npad=" + std::string(60000, 'p') + "\r\n";
  WriteGame("big.ltx", big);
  WriteGame("small.ltx", kThreeKeys);
  WriteGroup("g", {{"b", "big.ltx", "s", "k1"}, {"s1", "small.ltx", "s", "k1"}, {"s2", "small.ltx", "s", "k2"}});
  // Only the big file's write gets that far.
  SetWriteFailureForTests([](std::size_t written) { return written > 50000; });
  TypeLines({"9"});
  try {
    SetIzbrValues(true, Favourites(3, {}), "g", TStringList(), false);
    ADD_FAILURE() << "the failure was swallowed";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + GamePath + "big.ltx");
  }
  SetWriteFailureForTests(nullptr);
  EXPECT_TRUE(ReadGame("big.ltx") == big);
  EXPECT_EQ(ReadGame("small.ltx"), "[s]\r\nk1= 9\r\nk2= 9\r\nk3=3\r\n");
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{333, 666, 999}));
  EXPECT_EQ(ui.progressCloses, 1);
  EXPECT_FALSE(ui.ProgressShowing());

  // The deletion from game files goes the same way, without a window (a
  // key that cannot be deleted is not reported, a section is).
  SetWriteFailureForTests([](std::size_t written) { return written > 50000; });
  ui.askAnswers = {10};
  EXPECT_THROW(DeleteIzbrFromGameFiles(true, Favourites(3, {}), "g", dkSection), EIniFileException);
  SetWriteFailureForTests(nullptr);
  EXPECT_TRUE(ReadGame("big.ltx") == big);
  EXPECT_EQ(ReadGame("small.ltx"), "");
}
