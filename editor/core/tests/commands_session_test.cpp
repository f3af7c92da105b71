/*
 * Checks that the batch commands over favourites groups and profile entries leave every file in
 * the program folder byte for byte as a reference routine does that reads and writes one entry at
 * a time through the store's single functions. ExpectSameBytes drives each case: it writes a fixed
 * set of start files, runs the reference on its own scripted UI and snapshots the folder. It then
 * writes the start files again, runs the command with its answers queued on the fixture's UI,
 * checks that every queued answer was taken and no progress is showing, and compares the two
 * snapshots. A last test times moves at two sizes to catch cost that grows with the square of the
 * entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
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

// The commands over many entries read each group or profile file once and
// write each changed file once. These tests hold them to the bytes of the
// way they were first built, one single read and one single write per entry
// (the store's single functions, which every command used to call per row).

namespace {

// Every file below the program folder, by relative name.
std::map<std::string, std::string> Snapshot(const TempFolder& root) {
  // Keys are paths relative to the root, so a file that exists in only one run shows up as a map
  // difference; std::map keeps the comparison independent of the directory walk's order.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root.Native())) {
    // Only regular files are compared, so a folder that one run creates and leaves empty does not
    // count.
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), root.Native()).string();
    files[rel] = root.Read(rel);
  }
  return files;
}

// Every selected index must be below count, since it indexes Selected directly. ItemIndex is the
// smallest selected row, or -1 when nothing is selected; the item texts are only placeholders.
TListView List(TEntryStore control, int count, const std::set<int>& selected) {
  TListView list;
  list.Store = control;
  list.Count = count;
  list.Selected.assign(count, false);
  for (int r : selected) list.Selected[r] = true;
  list.ItemIndex = selected.empty() ? -1 : *selected.begin();
  for (int r = 0; r < count; ++r) list.Items.push_back("row " + std::to_string(r));
  return list;
}
// The group "g" shows four rows (its entry 3 is a gap), the profile "p" three
// and a stale fourth.
TListView Favourites(const std::set<int>& selected) { return List(TEntryStore::Favourites, 4, selected); }
// Four rows against the three sections of profile "p", so row 3 asks for entry 4, which does not
// exist.
TListView Entries(const std::set<int>& selected) { return List(TEntryStore::Profiles, 4, selected); }

// With all set, every row below Count is taken whatever its selection; otherwise only selected
// rows are.
bool Chosen(bool all, const TListView& list, int r) { return all ? r < list.Count : list.IsSelected(r); }

// Setting the file name also rebuilds FullPath from GamePath; any field other than efFileName and
// efSection goes to Param.
void SetField(TQuelmorParam& p, TEntryField field, const AnsiString& text) {
  if (field == efFileName) {
    p.FileName = text;
    p.FullPath = GamePath + text;
  } else if (field == efSection) {
    p.Section = text;
  } else {
    p.Param = text;
  }
}

// ---- The commands as one single read and one single write per entry.

void SingleSetIzbrField(bool all, const TListView& list, const AnsiString& group, const AnsiString& text,
                        TEntryField field) {
  // One help list serves every row; each TIzbr is given a pointer to it. Rows map to entries r +
  // 1, because sections are numbered from 1.
  TStringList help;
  for (int r = 0; r < list.Count; ++r) {
    TIzbr izbr{group, "", &help, "", {}, r + 1};
    // A row whose ReadIzbr fails, such as the gap at entry 3 of "g", is skipped without being
    // written.
    if (!Chosen(all, list, r) || !ReadIzbr(izbr)) continue;
    SetField(izbr.QuelmorParam, field, text);
    // An entry the change leaves incomplete is not rewritten, so its file bytes stay as read.
    if (IzbrIsComplete(izbr)) RewriteIzbr(izbr);
  }
}

// The return of ReadProfPar is not looked at here, so a row with no section is still changed and
// handed to RewriteProfPar.
template <typename Change>
void SingleProfRows(bool all, const TListView& list, const AnsiString& profile, Change change) {
  for (int r = 0; r < list.Count; ++r) {
    if (!Chosen(all, list, r)) continue;
    TProfPar p;
    p.Profile = profile;
    p.Index = r + 1;
    ReadProfPar(p);
    change(p);
    RewriteProfPar(p);
  }
}

// Only selected rows are renamed; there is no all flag.
void SingleRenameIzbr(const TListView& list, const AnsiString& group, const AnsiString& typed) {
  TStringList help;
  for (int r = 0; r < list.Count; ++r) {
    TIzbr izbr{group, "", &help, "", {}, r + 1};
    if (!list.IsSelected(r) || !ReadIzbr(izbr)) continue;
    // The typed name is set before the completeness check, so the check sees the typed text rather
    // than the stored name.
    izbr.Name = typed;
    if (!IzbrIsComplete(izbr)) continue;
    // Value is cleared before the template is applied, so the template is expanded for the entry
    // without its value.
    izbr.QuelmorParam.Value.clear();
    izbr.Name = ApplyParamTemplate(typed, izbr.QuelmorParam);
    RewriteIzbr(izbr);
  }
}

// One copy or move as the four commands run it: each chosen row read from the
// source, converted, appended to the target by the single writer; a move then
// deletes the source file or exactly the rows written.
void SingleCopyMove(bool fromFavourites, bool toFavourites, bool copy, bool all, const TListView& list,
                    const AnsiString& source, const AnsiString& target) {
  // The source file name is worked out once. It serves the section check for profile rows, the
  // same-file test and the delete at the end of a move.
  const AnsiString sourceFile = fromFavourites ? IzbrFileName(source) : ProfFileName(source);
  // Marks the rows that actually got written. A partial move deletes exactly these rows from the
  // source and no others.
  std::vector<bool> written(list.Count, false);
  int count = 0;
  // Set when any row landed in the source file itself. Deleting the whole source would then also
  // erase the rows just appended to it.
  bool intoSource = false;
  TStringList sourceHelp, help;
  for (int r = 0; r < list.Count; ++r) {
    if (!Chosen(all, list, r)) continue;
    TIzbr izbr{source, "", &sourceHelp, "", {}, r + 1};
    TProfPar prof;
    prof.Profile = source;
    prof.Index = r + 1;
    // A profile row counts only if its Param_N section exists and ReadProfPar succeeds, so the
    // stale row 3 of "p" is skipped. A favourite row counts only if ReadIzbr succeeds.
    if (fromFavourites ? !ReadIzbr(izbr)
                       : !TMemIniFile(sourceFile).SectionExists(EntrySectionName(r + 1)) || !ReadProfPar(prof))
      continue;
    AnsiString file;
    int index = 0;
    if (toFavourites) {
      TIzbr out = izbr;
      if (fromFavourites) {
        // Favourite to favourite: the entry as read, with only its group changed.
        out.Group = target;
      } else {
        // Profile to favourite: the help starts from InitialValueHelp. The entry takes the
        // profile's name, icon and location, and its value is re-read whole from the game file
        // instead of being taken from the profile.
        help = InitialValueHelp();
        out = TIzbr{target, prof.ProfName, &help, prof.Icon, prof.QuelmorParam, 0};
        out.QuelmorParam.Value.clear();
        ReadWholeParamFromGameFile(out.QuelmorParam);
      }
      // Index 0 is handed to the writer, and Index is read back after the write. If it is still 0,
      // the row is neither counted nor deleted by a move.
      out.Index = 0;
      WriteIzbr(out);
      // The target file is taken from the written entry, since a target such as "%F%" or "%S% x"
      // can name a different file for each entry.
      file = IzbrTargetFileName(out);
      index = out.Index;
    } else {
      TProfPar out = prof;
      // Favourite to profile: a fresh entry, enabled, with the favourite's name, icon and
      // location, and its value re-read from the game file.
      if (fromFavourites) {
        out = TProfPar{};
        out.Profile = target;
        out.ProfName = izbr.Name;
        out.Enabled = true;
        out.Icon = izbr.Icon;
        out.QuelmorParam = izbr.QuelmorParam;
        out.QuelmorParam.Value.clear();
        ReadWholeParamFromGameFile(out.QuelmorParam);
      } else {
        out.Profile = target;
      }
      out.Index = 0;
      WriteProfPar(out);
      file = ProfTargetFileName(out);
      index = out.Index;
    }
    if (index == 0) continue;
    written[r] = true;
    ++count;
    if (SameTargetFile(file, sourceFile)) intoSource = true;
  }
  // A copy, or a move that wrote nothing, leaves the source untouched.
  if (copy || count == 0) return;
  // The whole source file goes only when all rows were chosen, each was written and none went into
  // the source. For example, moving all four rows of "g" writes three, because row 2 is the gap.
  // Since 3 is not 4, the rows are deleted one by one instead.
  if (all && count == list.Count && !intoSource) {
    DeleteFile(sourceFile);
    return;
  }
  // A copy of the list whose selection is the written flags, marked with the source's store kind,
  // so DeleteSelectedEntries removes only the appended rows.
  TListView moved = list;
  moved.Store = fromFavourites ? TEntryStore::Favourites : TEntryStore::Profiles;
  moved.Selected = written;
  DeleteSelectedEntries(moved, source);
}

// ---- The fixture the commands run on.

const char kLocation1[] = "FileName=a.ltx\r\nFileSection=s\r\nFileParam=k1\r\n";

class CommandsSession : public StoreWithBackupsFixture {
 protected:
  // Removes the whole folder first so that both runs of a case start from identical bytes.
  void WriteStartFiles() {
    fs::remove_all(root.Native());
    for (const char* folder : {"Pages", "Profiles", "gamedata"}) fs::create_directories(root.Native() / folder);
    TStringList help;
    help.Add(" %V% help");
    // Helps are stored as a hex stream of their lines, built here from one line holding "%V%".
    const std::string hex = LinesToHexStream(help);
    // Entry 3 is a gap; names with blanks and a template; a comment.
    root.Write(Group("g"), "; mine\r\n[Param_1]\r\nName = one \r\nHelp=" + hex + "\r\nIcon=\r\n" + kLocation1 +
                               "\r\n[Param_2]\r\nName=%P% two\r\nHelp=\r\nIcon=b.bmp\r\nFileName=a.ltx\r\n"
                               "FileSection=s\r\nFileParam=k2\r\n\r\n[Param_4]\r\nName=four\r\nHelp=" +
                               hex +
                               "\r\nIcon=\r\nFileName=sub\\B.ltx\r\nFileSection=t\r\nFileParam=y\r\n\r\n"
                               "[Param_5]\r\nName=five\r\n" +
                               kLocation1);
    // Group "Other" already holds one entry, so a move into it appends after that entry.
    root.Write(Group("Other"), "[Param_1]\r\nName=other\r\n" + std::string(kLocation1));
    // Profile "p" has a name and a value with blanks around them, a quoted value, a flag mix and
    // an entry pointing at missing.ltx.
    root.Write(Prof("p"),
               "[General]\r\nSafe=1\r\nHelp=4142\r\n\r\n"
               "[Param_1]\r\nProfName=first \r\nIcon=i.bmp\r\nEnabled=1\r\nRemove=0\r\nFileName=a.ltx\r\n"
               "Section=s\r\nParam=k1\r\nValue= 5\r\n\r\n"
               "[Param_2]\r\nProfName=%S% second\r\nEnabled=1\r\nRemove=1\r\nFileName=sub\\b.ltx\r\n"
               "Section=t\r\nParam=x\r\nValue=\"q\"\r\n\r\n"
               "[Param_3]\r\nProfName=third\r\nEnabled=0\r\nRemove=1\r\nFileName=missing.ltx\r\n"
               "Section=s\r\nParam=k\r\nValue=\r\n");
    // The game files that entry locations point into; sub/b.ltx is in lower case while entries
    // write sub\B.ltx and sub\b.ltx.
    root.Write("gamedata/a.ltx", "[s]\r\nk1 = 1\r\nk2=\"two\"  \r\n\r\n[t]\r\nx=3\r\n");
    root.Write("gamedata/sub/b.ltx", "; game\r\n[t]\r\nx = 4\r\n");
    // Clears the TIniFile cache so the next run reads the files just written.
    TIniFile::ClearCache();
  }

  void Answer(const AnsiString& text) {
    // The reply overwrites whatever text the box was opened with and returns 1.
    ui.inputTextAnswers.push_back([text](AnsiString& box) {
      box = text;
      return 1;
    });
  }
  void Lines(std::vector<AnsiString> lines) {
    // The memo is emptied first, so the reply replaces the edited lines rather than adding to
    // them.
    ui.editLinesAnswers.push_back([lines](TStringList& memo) {
      memo.Clear();
      for (const AnsiString& l : lines) memo.Add(l);
      return 1;
    });
  }
  void Choose(const AnsiString& name) {
    // The same name is given whatever source of names the command asks from.
    ui.selectNameAnswers.push_back([name](TNameSource, AnsiString& text) {
      text = name;
      return 1;
    });
  }

  struct Case {
    const char* what;
    // The old way: single functions per entry, answers taken from its own UI.
    std::function<void(ScriptedUi&)> single;
    std::function<void()> command;  // the command, its answers queued
  };

  // The reference runs with its own ScriptedUi so that it cannot take answers queued for the
  // command. The fixture's UI is put back before the snapshot.
  void ExpectSameBytes(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      WriteStartFiles();
      ScriptedUi singleUi;
      SetUi(&singleUi);
      c.single(singleUi);
      SetUi(&ui);
      const auto expected = Snapshot(root);
      WriteStartFiles();
      c.command();
      // Every answer queued for the command must have been taken.
      EXPECT_TRUE(ui.askAnswers.empty() && ui.inputTextAnswers.empty() && ui.editLinesAnswers.empty() &&
                  ui.selectNameAnswers.empty())
          << "every answer was asked for";
      EXPECT_FALSE(ui.ProgressShowing());
      const auto got = Snapshot(root);
      EXPECT_EQ(got, expected);
      // The UI is reset so that the next case starts with empty queues.
      ui = ScriptedUi();
    }
  }

  ScopedScriptedUi scoped;
  // A reference into the scoped UI; commands and helpers queue their answers here.
  ScriptedUi& ui = scoped.ui;
};

}  // namespace

TEST_F(CommandsSession, EditsAndRenamesEndInTheBytesOfOneRewritePerEntry) {
  ExpectSameBytes({
      {"file name of chosen favourites, a gap among them",
       [](ScriptedUi&) {
         // The reference gets the text directly. The command's text argument is only the box's
         // starting text, which the queued answer overwrites.
         SingleSetIzbrField(false, Favourites({0, 1, 2, 3}), "g", " new.ltx", efFileName);
       },
       [this] {
         Answer(" new.ltx");
         SetIzbrField(false, Favourites({0, 1, 2, 3}), "g", "", efFileName);
       }},
      {"an empty section leaves favourites as they were",
       [](ScriptedUi&) { SingleSetIzbrField(true, Favourites({}), "g", "", efSection); },
       [this] {
         Answer("");
         // The empty answer overwrites the "s" the box starts with, so the command must end like a
         // rewrite with an empty section.
         SetIzbrField(true, Favourites({}), "g", "s", efSection);
       }},
      {"key of every favourite", [](ScriptedUi&) { SingleSetIzbrField(true, Favourites({}), "g", "key ", efParam); },
       [this] {
         Answer("key ");
         SetIzbrField(true, Favourites({}), "g", "", efParam);
       }},
      {"section of profile entries, a stale row among them",
       [](ScriptedUi&) {
         // Row 3 has no section in "p", so this shows how a stale row is written.
         SingleProfRows(false, Entries({0, 2, 3}), "p",
                        [](TProfPar& e) { SetField(e.QuelmorParam, efSection, " t "); });
       },
       [this] {
         Answer(" t ");
         SetProfField(false, Entries({0, 2, 3}), "p", "", efSection);
       }},
      {"value of profile entries",
       [](ScriptedUi&) {
         SingleProfRows(false, Entries({0, 1, 3}), "p", [](TProfPar& e) { e.QuelmorParam.Value = " 405"; });
       },
       [this] {
         // The two edited lines must come out as the same bytes as the value " 405" set by the
         // reference.
         Lines({"40", "5"});
         SetProfValues(false, Entries({0, 1, 3}), "p", TStringList());
       }},
      {"favourites renamed with a template and a trailing blank",
       [](ScriptedUi&) {
         SingleRenameIzbr(Favourites({0, 1, 2, 3}), "g", "%P% of %F% ");
       },
       [this] {
         Answer("%P% of %F% ");
         RenameEntries("g", Favourites({0, 1, 2, 3}));
       }},
      {"a name that the template leaves empty is refused",
       [](ScriptedUi&) {
         SingleRenameIzbr(Favourites({0, 3}), "g", "%V%");
       },
       [this] {
         Answer("%V%");
         RenameEntries("g", Favourites({0, 3}));
       }},
      {"profile entries renamed after their value",
       [](ScriptedUi&) {
         SingleProfRows(false, Entries({0, 1, 3}), "p",
                        [](TProfPar& e) { e.ProfName = ApplyParamTemplate(" %V% of %S%", e.QuelmorParam); });
       },
       [this] {
         Answer(" %V% of %S%");
         RenameEntries("p", Entries({0, 1, 3}));
       }},
      {"states of chosen rows",
       [](ScriptedUi&) {
         // Rows 0, 2 and 8 of the command are entries 1, 3 and 9; remove marks them both enabled
         // and removed, and ignore clears Enabled of entry 2.
         for (int i : {1, 3, 9}) {
           SetProfParEnabled("p", i, true);
           SetProfParRemove("p", i, true);
         }
         SetProfParEnabled("p", 2, false);
       },
       [] {
         SetProfParStates("p", {0, 2, 8}, psRemove);
         SetProfParStates("p", {1}, psIgnore);
       }},
  });
}

// Entries edited outside the editor: keys in other letter case and order, a
// key twice, a line without "=", flags written otherwise, blanks around
// values, a section name in other letter case, a stale row. The value is
// set and every other field goes back as read.
TEST_F(CommandsSession, ValuesOfEntriesWrittenOutsideTheEditorEndInTheBytesOfOneRewritePerEntry) {
  // Called inside both runs, because ExpectSameBytes rewrites the start files before each run and
  // those do not hold "odd".
  const auto writeOdd = [this] {
    root.Write(Prof("odd"),
               "[General]\r\nSafe=1\r\n\r\n"
               "[Param_1]\r\nvalue=old\r\nPROFNAME = first\r\nenabled=true\r\nRemove= 1 \r\nFileName=a.ltx\r\n"
               "bare line\r\nSection=s\r\nParam=k1\r\nValue=second\r\n\r\n"
               "[param_2]\r\nProfName=two\r\nEnabled=2\r\nRemove=x\r\nIcon= i.bmp\r\n\r\n"
               "[Param_3]\r\nEnabled=-1\r\nProfName=three\r\nProfName=again\r\nValue=  v  \r\nIcon=\r\n");
  };
  ExpectSameBytes({
      {"value of entries written otherwise",
       [&](ScriptedUi&) {
         writeOdd();
         SingleProfRows(true, Entries({}), "odd", [](TProfPar& e) { e.QuelmorParam.Value = " 7 "; });
       },
       [&] {
         writeOdd();
         Lines({"7 "});
         SetProfValues(true, Entries({}), "odd", TStringList());
       }},
  });
}

TEST_F(CommandsSession, CopiesAndMovesEndInTheBytesOfOneWritePerEntry) {
  // Queues the target name, which the command asks for, then requires the command to return true.
  const auto copy = [this](auto command, bool isCopy, bool all, TListView list, const AnsiString& source,
                           const AnsiString& target) {
    Choose(target);
    EXPECT_TRUE(command(isCopy, all, list, source));
  };
  ExpectSameBytes({
      {"favourites copied into their own group",
       [](ScriptedUi&) { SingleCopyMove(true, true, true, true, Favourites({}), "g", "g"); },
       [&] { copy(CopyOrMoveIzbrToIzbr, true, true, Favourites({}), "g", "g"); }},
      {"chosen favourites moved into their own group, in other letter case",
       [](ScriptedUi&) {
         // Target "G" differs from source "g" only in letter case.
         SingleCopyMove(true, true, false, false, Favourites({0, 2, 3}), "g", "G");
       },
       [&] {
         copy(CopyOrMoveIzbrToIzbr, false, false, Favourites({0, 2, 3}), "g", "G");
       }},
      {"every favourite moved into an existing group",
       [](ScriptedUi&) { SingleCopyMove(true, true, false, true, Favourites({}), "g", "OTHER"); },
       [&] { copy(CopyOrMoveIzbrToIzbr, false, true, Favourites({}), "g", "OTHER"); }},
      {"favourites moved into profiles named after their game files",
       [](ScriptedUi&) {
         // The "%F%" target sends each favourite to a profile named after its game file.
         SingleCopyMove(true, false, false, false, Favourites({1, 3}), "g", "%F%");
       },
       [&] {
         copy(CopyOrMoveIzbrToProf, false, false, Favourites({1, 3}), "g", "%F%");
       }},
      {"every profile entry moved into favourites groups named after their sections",
       [](ScriptedUi&) { SingleCopyMove(false, true, false, true, Entries({}), "p", "%S% x"); },
       [&] { copy(CopyOrMoveProfToIzbr, false, true, Entries({}), "p", "%S% x"); }},
      {"chosen profile entries moved into their own profile, a stale row among them",
       [](ScriptedUi&) {
         SingleCopyMove(false, false, false, false, Entries({0, 2, 3}), "p", "p");
       },
       [&] {
         copy(CopyOrMoveProfToProf, false, false, Entries({0, 2, 3}), "p", "p");
       }},
      {"every profile entry copied into a new profile",
       [](ScriptedUi&) { SingleCopyMove(false, false, true, true, Entries({}), "p", "new"); },
       [&] { copy(CopyOrMoveProfToProf, true, true, Entries({}), "p", "new"); }},
  });
}

TEST_F(CommandsSession, GameFileCommandsEndInTheBytesOfOneWritePerEntry) {
  ExpectSameBytes({
      {"values with backups, a missing key created for all",
       [](ScriptedUi& answers) {
         // One answer is queued for the prompt about the missing key. skip and ask are passed by
         // reference across the rows, so an answer given for all carries on to later rows.
         answers.askAnswers = {10};
         bool skip = false, ask = true;
         TStringList help;
         // Rows 0, 1 and 3 only, since row 2 is the gap; the command is given all four rows.
         for (int r : {0, 1, 3}) {
           TIzbr izbr{"g", "", &help, "", {}, r + 1};
           ReadIzbr(izbr);
           BackupGameFile(izbr.QuelmorParam.FileName, "");
           izbr.QuelmorParam.Value = " 7";
           WriteParamToGameFile(izbr.QuelmorParam, skip, ask);
         }
       },
       [this] {
         Lines({"7"});
         ui.askAnswers.push_back(10);
         EXPECT_TRUE(SetIzbrValues(false, Favourites({0, 1, 2, 3}), "g", TStringList(), true));
       }},
      {"keys deleted, yes then yes for all",
       [](ScriptedUi& answers) {
         TStringList help;
         // One answer variable is shared across the rows; two answers are queued for the prompts,
         // 6 and then 10.
         int answer = 7;
         answers.askAnswers = {6, 10};
         for (int r : {0, 1, 3}) {
           TIzbr izbr{"g", "", &help, "", {}, r + 1};
           ReadIzbr(izbr);
           DeleteFromGameFile(izbr.QuelmorParam, dkParam, answer);
         }
       },
       [this] {
         ui.askAnswers = {6, 10};
         DeleteIzbrFromGameFiles(true, Favourites({}), "g", dkParam);
       }},
      {"sections deleted",
       [](ScriptedUi&) {
         TStringList help;
         // Starting from 10, the reference asks nothing, and the command gets that same 10 queued.
         int answer = 10;
         for (int r : {0, 1, 3}) {
           TIzbr izbr{"g", "", &help, "", {}, r + 1};
           ReadIzbr(izbr);
           DeleteFromGameFile(izbr.QuelmorParam, dkSection, answer);
         }
       },
       [this] {
         ui.askAnswers = {10};
         DeleteIzbrFromGameFiles(false, Favourites({0, 1, 2, 3}), "g", dkSection);
       }},
      {"the named backup of a profile's entries",
       [](ScriptedUi&) {
         // Only the two game files of "p" that exist get the named backup; missing.ltx gets none.
         for (const char* file : {"a.ltx", "sub\\b.ltx"}) BackupGameFile(file, "mine");
       },
       [this] {
         Answer("mine");
         EXPECT_TRUE(BackupEntryFiles("p", Entries({}), true, false));
       }},
  });
}

// Helps as stored: streams that writing the lines back gives again, and
// streams that it changes, side by side so that a help read for one entry
// must never be written for the next.
TEST_F(CommandsSession, FavouritesHelpsEndInTheBytesOfOneWritePerEntry) {
  const std::vector<std::string> helps = {
      "6F6E650D0A74776F0D0A",  // two lines
      "6f6e650d0a",            // lower-case digits
      "6f6E650D0A",            // a lower-case digit among upper-case ones
      "",                      // no help
      "610D620D0A",            // a lone CR
      "4100420D0A",            // a NUL byte
      "610A620D0A",            // a lone LF
      "0D0A0D0A",              // two empty lines
      "6F6E65",                // no final CR LF
      "2546250D0A",            // "%F%"
      "410D0A0D",              // a CR at the end
      "41ZZ420D0A",            // a bad pair
      "\"410D0A\"",            // quoted
      "410D0A4",               // an odd digit
  };
  // Keys alternate between k1 and k2 with the entry number, so neighbouring entries point at
  // different keys of one section.
  const auto writeHelps = [this, &helps](const std::string& group, const std::string& head) {
    std::string text = head;
    for (std::size_t i = 0; i < helps.size(); ++i)
      text += "[Param_" + std::to_string(i + 1) + "]\r\nName=n" + std::to_string(i) + "\r\nHelp=" + helps[i] +
              "\r\nIcon=\r\nFileName=a.ltx\r\nFileSection=s\r\nFileParam=k" + std::to_string(i % 2 + 1) + "\r\n\r\n";
    root.Write(Group(group), text);
  };
  const int rows = static_cast<int>(helps.size());
  // Nine of the fourteen rows.
  const std::set<int> some = {0, 1, 2, 4, 5, 8, 9, 10, 12};
  // A line the private-profile reader reads otherwise than the whole-file
  // load makes the single functions work on the group.
  const std::string odd = "[Param_0] note\r\nName=z\r\n\r\n";
  const auto copy = [this](auto command, bool isCopy, bool all, TListView list, const AnsiString& source,
                           const AnsiString& target) {
    Choose(target);
    EXPECT_TRUE(command(isCopy, all, list, source));
  };
  struct Way {
    const char* what;
    std::string sourceHead, targetHead;
  };
  // Three setups: a target that already holds one entry, a target whose head has the odd line, and
  // a source whose head has it.
  for (const Way& way : {Way{"files loaded whole", "", "[Param_1]\r\nName=t\r\n" + std::string(kLocation1) + "\r\n"},
                         Way{"a target worked on directly", "", odd}, Way{"a source worked on directly", odd, ""}}) {
    SCOPED_TRACE(way.what);
    // Both ways start from the same files.
    const auto withFiles = [&](const char* what, std::function<void()> single, std::function<void()> command) {
      const auto files = [&] {
        writeHelps("h", way.sourceHead);
        root.Write(Group("t"), way.targetHead);
      };
      return Case{what,
                  [=](ScriptedUi&) {
                    files();
                    single();
                  },
                  [=] {
                    files();
                    command();
                  }};
    };
    const TListView all = List(TEntryStore::Favourites, rows, {});
    const TListView chosen = List(TEntryStore::Favourites, rows, some);
    ExpectSameBytes({
        withFiles(
            "every favourite copied into its own group", [&] { SingleCopyMove(true, true, true, true, all, "h", "h"); },
            [&] { copy(CopyOrMoveIzbrToIzbr, true, true, all, "h", "h"); }),
        withFiles(
            "chosen favourites moved into another group",
            [&] { SingleCopyMove(true, true, false, false, chosen, "h", "t"); },
            [&] { copy(CopyOrMoveIzbrToIzbr, false, false, chosen, "h", "t"); }),
        withFiles(
            "every favourite moved into groups named by the template",
            [&] { SingleCopyMove(true, true, false, true, all, "h", "%P% x"); },
            [&] { copy(CopyOrMoveIzbrToIzbr, false, true, all, "h", "%P% x"); }),
        withFiles(
            "chosen favourites renamed", [&] { SingleRenameIzbr(chosen, "h", "%P% of %F%"); },
            [&] {
              Answer("%P% of %F%");
              RenameEntries("h", chosen);
            }),
        withFiles(
            "key of every favourite", [&] { SingleSetIzbrField(true, all, "h", "k2", efParam); },
            [&] {
              Answer("k2");
              SetIzbrField(true, all, "h", "", efParam);
            }),
    });
  }
}

// A return to a read or a write of the file per entry shows as growth with
// the square of the entries. A move of all but one row of a group into a
// new group (read, append, delete and renumber) at two sizes, taken in
// turns, against each other and against one plain atomic write of the
// target's final bytes.
TEST_F(CommandsSession, ManyEntriesCostOneReadAndOneWritePerFile) {
  // Builds a group of N entries, each with its own key k1 to kN.
  const auto group = [](int entries) {
    std::string text;
    for (int i = 1; i <= entries; ++i)
      text += "[Param_" + std::to_string(i) + "]\r\nName=favourite " + std::to_string(i) +
              "\r\nHelp=41\r\nIcon=\r\nFileName=a.ltx\r\nFileSection=s\r\nFileParam=k" + std::to_string(i) + "\r\n\r\n";
    return text;
  };
  // Starts high so that the smallest plain write time at 4,000 entries is kept.
  double plain = 1e9;
  const auto move = [&](int entries) {
    root.Write(Group("source"), group(entries));
    // The target is removed so that each move creates a new group.
    fs::remove(root.Native() / "Pages" / "target.izbr");
    std::set<int> rows;
    // Rows 1 to entries - 1: every row but the first.
    for (int r = 1; r < entries; ++r) rows.insert(r);
    Choose("target");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(CopyOrMoveIzbrToIzbr(false, false, List(TEntryStore::Favourites, entries, rows), "source"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Checks that the move really happened: entries - 1 rows in the target and one left in the
    // source.
    EXPECT_EQ(CountEntries("target", true), entries - 1);
    EXPECT_EQ(CountEntries("source", true), 1);
    const std::string bytes = root.Read(Group("target"));
    const auto plainStart = std::chrono::steady_clock::now();
    // Writes the target's final bytes again in one atomic write, as the baseline cost of a single
    // write.
    WriteFileAtomic(IzbrFileName("target"), bytes);
    const double write = std::chrono::duration<double>(std::chrono::steady_clock::now() - plainStart).count();
    if (entries == 4000) plain = std::min(plain, write);
    return seconds;
  };
  WriteStartFiles();
  double small = 1e9, large = 1e9;
  // The two sizes take turns three times, and the best time of each is kept to lower noise.
  for (int r = 0; r < 3; ++r) {
    small = std::min(small, move(500));
    large = std::min(large, move(4000));
  }
  std::printf("move of 499 rows %.3f s, of 3,999 rows %.3f s; a plain write of the larger target %.4f s\n", small,
              large, plain);
  // With eight times the entries, linear cost is about 8 times and per-entry file work about 64
  // times; a bound of 24 lies between them.
  EXPECT_LT(large, 24 * small) << "eight times the entries";
  // One write per entry would cost about 4,000 such writes; the margin keeps
  // a loaded machine from failing a sound run.
  EXPECT_LT(large, 1000 * plain);
}
