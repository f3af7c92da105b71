/*
 * Tests for the profile store and the operations shared with favourites: appending through
 * WriteProfPar, reading profile entries, deleting selected rows with renumbering, moving keys
 * between sections, setting one entry flag, and failing writes. Each test runs in the fixture's
 * own program folder and compares whole file texts byte for byte. The helpers below build that
 * text in the exact layout the writers produce, with a blank line after every section, so any
 * change to field order, key names or spacing shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Profile_Izbr_Function.h"
#include "platform/Exceptions.h"
#include "store_fixture.h"

namespace {

// The header a profile written from a missing or empty file begins with, in the layout the writer
// gives it.
const std::string kGeneral = "[General]\r\nSafe=1\r\n\r\n";

// The exact text of an entry that MakeProfPar(profile, name, ...) writes.
std::string ProfSection(int index, const std::string& name, const std::string& value = " 30") {
  // The value defaults to " 30", the value PistolAmmo carries, because a single append stores the
  // value with its leading blank.
  return "[Param_" + std::to_string(index) + "]\r\nProfName=" + name +
         "\r\nIcon=i.bmp\r\nEnabled=1\r\nRemove=0\r\nFileName=config\\weapons\\w_pistol.ltx\r\n"
         "Section=wpn_pistol\r\nParam=ammo\r\nValue=" +
         value + "\r\n\r\n";
}

// Minimal numbered sections, each holding key plus its own number, e.g. Entries(1, 2) gives
// "[Param_1]\r\nName=e1\r\n\r\n[Param_2]\r\nName=e2\r\n\r\n"; from greater than to gives an empty
// string.
std::string Entries(int from, int to, const std::string& key = "Name=e") {
  std::string s;
  for (int i = from; i <= to; ++i) s += "[Param_" + std::to_string(i) + "]\r\n" + key + std::to_string(i) + "\r\n\r\n";
  return s;
}

// Selected may be shorter or longer than count; the delete cases rely on both.
TListView View(TEntryStore control, int count, std::vector<bool> selected) {
  TListView v;
  v.Store = control;
  v.Count = count;
  v.Selected = std::move(selected);
  return v;
}

}  // namespace

using StoreProf = StoreFixture;

// The index handed in is ignored: the new entry takes one past the highest number in the file, so
// a missing file with index 5 still gets Param_1.
TEST_F(StoreProf, AppendsAndHandsTheNumberBack) {
  const std::string three = kGeneral + Entries(1, 3);
  const std::string noGeneral = Entries(1, 3);
  struct Case {
    const char* what;
    std::optional<std::string> before;
    int index, expected;
    // Compared together with ProfSection(expected, "new") appended, so this is the whole file
    // minus the new entry.
    std::string after;  // the file's text before the new entry
  };
  // The last case shows that a file which already has entries gets no General section added, and
  // entries 1 to 3 are kept.
  const Case cases[] = {
      {"missing file, index 0", std::nullopt, 0, 1, kGeneral},
      {"missing file, index 5", std::nullopt, 5, 1, kGeneral},
      {"empty file, index 5", "", 5, 1, kGeneral},
      {"General and entries 1 to 3", three, 0, 4, three},
      {"entries without General: nothing overwritten", noGeneral, 0, 4, noGeneral},
  };
  // Removing first makes the nullopt cases start from no file, whatever the previous case left.
  for (const auto& c : cases) {
    std::filesystem::remove(root.Native() / Prof("p"));
    if (c.before) root.Write(Prof("p"), *c.before);
    TProfPar p = MakeProfPar("p", "new", c.index);
    WriteProfPar(p);
    EXPECT_EQ(p.Index, c.expected) << c.what;
    EXPECT_EQ(root.Read(Prof("p")), c.after + ProfSection(c.expected, "new")) << c.what;
  }
}

// "%S%" names the file after the section (wpn_pistol), and "%P% = %V%" becomes "ammo =  30": two
// blanks, since %V% keeps the value's leading blank. The record's own Profile stays "%S%".
TEST_F(StoreProf, TemplateAppliesToProfileAndEntryNameOnWritingOnly) {
  TProfPar p = MakeProfPar("%S%", "%P% = %V%", 0);
  WriteProfPar(p);
  EXPECT_EQ(p.Profile, "%S%");
  EXPECT_EQ(root.Read(Prof("wpn_pistol")), kGeneral + ProfSection(1, "ammo =  30"));

  // The reader does not expand the template, so it looks for a file literally named after it,
  // finds none and returns true with defaults.
  TProfPar byPlaceholder = ProfToRead("%S%", 1);
  ASSERT_TRUE(ReadProfPar(byPlaceholder));  // no such file: defaults
  EXPECT_EQ(byPlaceholder.ProfName, "");

  // Template text stored in a file comes back verbatim on reading.
  root.Write(Prof("t"), "[Param_1]\r\nProfName=%S% %V%\r\n");
  TProfPar read = ProfToRead("t", 1);
  ASSERT_TRUE(ReadProfPar(read));
  EXPECT_EQ(read.ProfName, "%S% %V%");
}

// The profile reader keeps quotes, reads "Remove=$1" as true, derives FullPath as GamePath plus
// FileName and drops the value's leading blank.
TEST_F(StoreProf, ReadsFieldsKeepingQuotesAndLosingTheLeadingBlank) {
  root.Write(Prof("p"),
             "[General]\r\nSafe=1\r\n[Param_1]\r\nProfName=\"quoted\"\r\nIcon=i.bmp\r\nEnabled=1\r\nRemove=$1\r\n"
             "FileName=cfg\\a.ltx\r\nSection=sec\r\nParam=key\r\nValue= 5\r\n");
  TProfPar p = ProfToRead("p", 1);
  ASSERT_TRUE(ReadProfPar(p));
  EXPECT_EQ(p.ProfName, "\"quoted\"");
  EXPECT_EQ(p.Icon, "i.bmp");
  EXPECT_TRUE(p.Enabled);
  EXPECT_TRUE(p.Remove);
  EXPECT_EQ(p.QuelmorParam.FileName, "cfg\\a.ltx");
  EXPECT_EQ(p.QuelmorParam.FullPath, GamePath + "cfg\\a.ltx");
  EXPECT_EQ(p.QuelmorParam.Section, "sec");
  EXPECT_EQ(p.QuelmorParam.Param, "key");
  EXPECT_EQ(p.QuelmorParam.Value, "5");

  // The same quoted name through the favourites reader loses its quotes.
  root.Write(Group("g"), "[Param_1]\r\nName=\"quoted\"\r\n");
  TStringList help;
  TIzbr izbr = IzbrToRead("g", 1, &help);
  ASSERT_TRUE(ReadIzbr(izbr));
  EXPECT_EQ(izbr.Name, "quoted");
}

// Number 9 is past entries 1 to 3: reading still succeeds but resets every field, including the
// Remove flag set beforehand, and FullPath becomes GamePath alone.
TEST_F(StoreProf, EntryBeyondTheLastReadsAsDefaults) {
  root.Write(Prof("p"), kGeneral + Entries(1, 3, "ProfName=e"));
  TProfPar p = MakeProfPar("p", "old", 9);
  p.Remove = true;
  ASSERT_TRUE(ReadProfPar(p));
  EXPECT_EQ(p.ProfName, "");
  EXPECT_EQ(p.Icon, "");
  EXPECT_FALSE(p.Enabled);
  EXPECT_FALSE(p.Remove);
  EXPECT_EQ(p.QuelmorParam.FileName, "");
  EXPECT_EQ(p.QuelmorParam.FullPath, GamePath);
  EXPECT_EQ(p.QuelmorParam.Section, "");
  EXPECT_EQ(p.QuelmorParam.Param, "");
  EXPECT_EQ(p.QuelmorParam.Value, "");

  // An empty profile name makes the read fail and leaves the record untouched.
  TProfPar none = MakeProfPar("", "kept", 0);
  EXPECT_FALSE(ReadProfPar(none));
  EXPECT_EQ(none.ProfName, "kept");
}

// A later append reloads the whole file: older values lose their leading blank ("30"), notes and
// blank lines go, while the entry being added keeps " 40".
TEST_F(StoreProf, WholeFileWriteDropsBlankOfValueCommentsAndBlankLines) {
  TProfPar first = MakeProfPar("p", "first", 0);
  WriteProfPar(first);
  EXPECT_NE(root.Read(Prof("p")).find("Value= 30\r\n"), std::string::npos);  // stored as the record holds it

  // Someone's notes in the file.
  root.Write(Prof("p"), "; my profile\r\n\r\n" + root.Read(Prof("p")) + "; end\r\n   \r\n");
  TProfPar second = MakeProfPar("p", "second", 0);
  second.QuelmorParam.Value = " 40";
  WriteProfPar(second);
  EXPECT_EQ(second.Index, 2);
  EXPECT_EQ(root.Read(Prof("p")), kGeneral + ProfSection(1, "first", "30") + ProfSection(2, "second", " 40"));
}

using StoreDelete = StoreFixture;

// Flags are zero-based rows, and remaining entries are renumbered from 1 in order: flags at rows 1
// and 3 of five remove e2 and e4, leaving e1, e3, e5 as Param_1 to Param_3.
TEST_F(StoreDelete, DeletesSelectedRowsAndRenumbers) {
  const std::string twoAndThree = "[Param_1]\r\nName=e2\r\n\r\n[Param_2]\r\nName=e3\r\n\r\n";
  struct Case {
    const char* what;
    TEntryStore control;
    std::string file, before;
    int rows;
    std::vector<bool> selected;
    std::string after;
  };
  // With no row selected the file is still rewritten, which drops comments; deleting every row
  // leaves an empty file; missing flags count as unselected; flags past Count are ignored.
  const Case cases[] = {
      {"rows 1 and 3 of five entries",
       TEntryStore::Favourites,
       Group("x"),
       Entries(1, 5),
       5,
       {false, true, false, true, false},
       "[Param_1]\r\nName=e1\r\n\r\n[Param_2]\r\nName=e3\r\n\r\n[Param_3]\r\nName=e5\r\n\r\n"},
      {"profile: General stays first",
       TEntryStore::Profiles,
       Prof("x"),
       kGeneral + Entries(1, 3),
       3,
       {true, false, false},
       kGeneral + twoAndThree},
      {"no row selected: rewritten, comments gone",
       TEntryStore::Favourites,
       Group("x"),
       "; note\r\n\r\n" + Entries(1, 2) + "\r\n",
       2,
       {false, false},
       Entries(1, 2)},
      {"all rows", TEntryStore::Favourites, Group("x"), Entries(1, 2), 2, {true, true}, ""},
      {"fewer flags than rows", TEntryStore::Favourites, Group("x"), Entries(1, 3), 3, {true}, twoAndThree},
      {"flags beyond the rows are not rows",
       TEntryStore::Favourites,
       Group("x"),
       Entries(1, 3),
       1,
       {false, true},
       Entries(1, 3)},
  };
  // Each case overwrites the same file, so no case depends on the one before.
  for (const auto& c : cases) {
    root.Write(c.file, c.before);
    DeleteSelectedEntries(View(c.control, c.rows, c.selected), "x");
    EXPECT_EQ(root.Read(c.file), c.after) << c.what;
  }
}

// A list of neither kind touches no file, not even to drop comments, and a missing group or
// profile is not created.
TEST_F(StoreDelete, OtherListsAndMissingFilesAreLeftAlone) {
  const std::string text = "; mine\r\n" + Entries(1, 2);
  root.Write(Group("x"), text);
  root.Write(Prof("x"), text);
  DeleteSelectedEntries(View(TEntryStore::None, 2, {true, true}), "x");
  EXPECT_EQ(root.Read(Group("x")), text);
  EXPECT_EQ(root.Read(Prof("x")), text);

  DeleteSelectedEntries(View(TEntryStore::Favourites, 1, {true}), "gone");
  DeleteSelectedEntries(View(TEntryStore::Profiles, 1, {true}), "gone");
  EXPECT_FALSE(root.Exists(Group("gone")));
  EXPECT_FALSE(root.Exists(Prof("gone")));
}

// Files edited outside the editor: no two entries may become one.
TEST_F(StoreDelete, RenumbersIrregularFilesWithoutMergingEntries) {
  // Hand-edited files: entries are ordered by number, the prefix matches in any letter case, and
  // names without a plain number follow in file order.
  struct Case {
    const char* what;
    std::string before;
    std::vector<bool> selected;
    std::string after;
  };
  // A section with no keys is dropped rather than renumbered onto, duplicate section names stay
  // separate entries, and sections outside the prefix, such as "[~1]", are kept ahead of the
  // entries.
  const Case cases[] = {
      {"entries out of order keep the order of their numbers",
       "[Param_3]\r\nName=c\r\n[Param_1]\r\nName=a\r\n[Param_2]\r\nName=b\r\n",
       {false, false, false},
       "[Param_1]\r\nName=a\r\n\r\n[Param_2]\r\nName=b\r\n\r\n[Param_3]\r\nName=c\r\n\r\n"},
      {"deleting from entries out of order",
       "[Param_3]\r\nName=c\r\n[Param_1]\r\nName=a\r\n[Param_2]\r\nName=b\r\n",
       {true, false, false},
       "[Param_1]\r\nName=b\r\n\r\n[Param_2]\r\nName=c\r\n\r\n"},
      {"a gap and a later entry standing first",
       "[Param_5]\r\nName=e\r\n[Param_1]\r\nName=a\r\n[Param_2]\r\nName=b\r\n",
       {false, false, false},
       "[Param_1]\r\nName=a\r\n\r\n[Param_2]\r\nName=b\r\n\r\n[Param_3]\r\nName=e\r\n\r\n"},
      {"another spelling of the prefix is an entry too",
       "[Param_1]\r\nName=a\r\n[param_3]\r\nName=c\r\n[PARAM_2]\r\nName=b\r\n",
       {true, false, false},
       "[Param_1]\r\nName=b\r\n\r\n[Param_2]\r\nName=c\r\n\r\n"},
      {"names without a plain number follow the numbered ones",
       "[Param_x]\r\nName=x\r\n[Param_02]\r\nName=z\r\n[Param_1]\r\nName=a\r\n",
       {false, false, false},
       "[Param_1]\r\nName=a\r\n\r\n[Param_2]\r\nName=x\r\n\r\n[Param_3]\r\nName=z\r\n\r\n"},
      {"a section without keys is not renamed onto",
       "[Param_1]\r\nName=a\r\n[Param_2]\r\n[Param_3]\r\nName=c\r\n",
       {true, false, false},
       "[Param_1]\r\nName=c\r\n\r\n"},
      {"two sections of one name stay two entries",
       "[Param_1]\r\nName=a\r\n[Param_2]\r\nName=b\r\n[param_2]\r\nName=c\r\n",
       {false, false, false},
       "[Param_1]\r\nName=a\r\n\r\n[Param_2]\r\nName=b\r\n\r\n[Param_3]\r\nName=c\r\n\r\n"},
      {"temporary names cannot meet a section of the file",
       "[~1]\r\nX=1\r\n[Param_2]\r\nName=b\r\n[Param_1]\r\nName=a\r\n",
       {false, false},
       "[~1]\r\nX=1\r\n\r\n[Param_1]\r\nName=a\r\n\r\n[Param_2]\r\nName=b\r\n\r\n"},
  };
  // The row count is taken from the flags, so every case has exactly one flag per row.
  for (const auto& c : cases) {
    root.Write(Group("x"), c.before);
    DeleteSelectedEntries(View(TEntryStore::Favourites, static_cast<int>(c.selected.size()), c.selected), "x");
    EXPECT_EQ(root.Read(Group("x")), c.after) << c.what;
  }
}

// Empty or unchanged names and a section without keys are left alone ("Empty" stays, no "E").
// Renaming A onto B merges keys: B's k2 takes A's value 2, k3 stays and k1 is appended; B then
// becomes C at the end.
TEST_F(StoreDelete, RenameIniSectionMovesKeysInOrder) {
  root.Write(Group("x"), "[A]\r\nk1=1\r\nk2=2\r\n[B]\r\nk2=old\r\nk3=3\r\n[Empty]\r\n");
  TMemIniFile file(IzbrFileName("x"));
  RenameIniSection(file, "A", "");       // no new name
  RenameIniSection(file, "A", "A");      // same name
  RenameIniSection(file, "Empty", "E");  // no keys
  RenameIniSection(file, "A", "B");      // into an existing section
  RenameIniSection(file, "B", "C");      // to a new one at the end
  file.UpdateFile();
  EXPECT_EQ(root.Read(Group("x")), "[Empty]\r\n\r\n[C]\r\nk2=2\r\nk3=3\r\nk1=1\r\n\r\n");
}

using StoreFlags = StoreFixture;

// Only the one key of entry 2 changes; entries 1 and 3 and the other fields keep their bytes,
// because the start text is already in the writer's layout.
TEST_F(StoreFlags, SetsOneFlagAndKeepsTheEntrysOtherFields) {
  const std::string entry2 =
      "[Param_2]\r\nProfName=cost %V%\r\nIcon=b.bmp\r\nEnabled=1\r\nRemove=0\r\nFileName=cfg\\b.ltx\r\n"
      "Section=s2\r\nParam=p2\r\nValue=v2\r\n\r\n";
  root.Write(Prof("p"), kGeneral + Entries(1, 1, "ProfName=e") + entry2 + Entries(3, 3, "ProfName=e"));
  SetProfParRemove("p", 2, true);
  std::string expected = entry2;
  // 8 is the length of "Remove=0"; 9 below is that of "Enabled=1".
  expected.replace(expected.find("Remove=0"), 8, "Remove=1");
  EXPECT_EQ(root.Read(Prof("p")), kGeneral + Entries(1, 1, "ProfName=e") + expected + Entries(3, 3, "ProfName=e"));

  SetProfParEnabled("p", 2, false);
  expected.replace(expected.find("Enabled=1"), 9, "Enabled=0");
  EXPECT_EQ(root.Read(Prof("p")), kGeneral + Entries(1, 1, "ProfName=e") + expected + Entries(3, 3, "ProfName=e"));
}

// Blank name, number 0, an entry past the last and a missing profile: neither setter writes, so
// even the comment line survives and no file is created.
TEST_F(StoreFlags, DoesNothingWithoutAnEntry) {
  const std::string text = "; mine\r\n" + kGeneral + Entries(1, 2, "ProfName=e");
  root.Write(Prof("p"), text);
  root.Write(Prof(" "), text);
  struct Case {
    const char* what;
    AnsiString profile;
    int index;
  };
  const Case cases[] = {
      {"blank name", " ", 1}, {"number 0", "p", 0}, {"entry beyond the last", "p", 7}, {"missing profile", "gone", 1}};
  for (const auto& c : cases) {
    SetProfParEnabled(c.profile, c.index, true);
    SetProfParRemove(c.profile, c.index, true);
  }
  EXPECT_EQ(root.Read(Prof("p")), text);
  EXPECT_EQ(root.Read(Prof(" ")), text);
  EXPECT_FALSE(root.Exists(Prof("gone")));
}

using StoreFailure = StoreFixture;

// Each command's write is forced to fail: the error names the target with the EIO reason, the file
// keeps its earlier text, and no index is handed back.
TEST_F(StoreFailure, FileThatCannotBeWrittenStaysAsItWas) {
  const std::string text = "; mine\r\n" + kGeneral + Entries(1, 2, "ProfName=e");
  TStringList help;
  TIzbr izbr = MakeIzbr("x", "n", &help);
  TProfPar prof = MakeProfPar("x", "n", 0);
  struct Case {
    const char* what;
    std::string file;
    AnsiString path;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"WriteIzbr", Group("x"), IzbrPath + "x.izbr", [&] { WriteIzbr(izbr); }},
      {"WriteProfPar", Prof("x"), ProfPath + "x.prof", [&] { WriteProfPar(prof); }},
      {"DeleteSelectedEntries", Prof("x"), ProfPath + "x.prof",
       [&] { DeleteSelectedEntries(View(TEntryStore::Profiles, 1, {true}), "x"); }},
      {"SetProfParEnabled", Prof("x"), ProfPath + "x.prof", [&] { SetProfParEnabled("x", 1, false); }},
  };
  for (const auto& c : cases) {
    root.Write(c.file, text);
    // The hook fails the write whatever the byte count.
    SetWriteFailureForTests([](std::size_t) { return true; });
    try {
      c.run();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file \"" + c.path + "\". " + SysErrorMessage(EIO)) << c.what;
    }
    SetWriteFailureForTests(nullptr);
    EXPECT_EQ(root.Read(c.file), text) << c.what;
  }
  EXPECT_EQ(izbr.Index, 0);  // no number handed back for an entry that was not written
  EXPECT_EQ(prof.Index, 0);
}

// A folder that cannot be made (a file stands in its way) and a read-only
// file: the system's reason follows the path.
TEST_F(StoreFailure, FileThatCannotBeCreatedGivesTheCreateMessage) {
  const std::string text = kGeneral + Entries(1, 1, "ProfName=e");
  root.Write(Prof("ro"), text);
  std::filesystem::permissions(root.Native() / Prof("ro"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  root.Write("file", "in the way");
  // A path through a regular file, so making the folder fails with ENOTDIR.
  const AnsiString missing = root.Win() + "file\\missing\\";
  TStringList help;
  TIzbr izbr = MakeIzbr("x", "n", &help);
  TProfPar prof = MakeProfPar("ro", "n", 0);
  struct Case {
    const char* what;
    AnsiString path;
    int err;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"folder that cannot be made", missing + "x.izbr", ENOTDIR,
       [&] {
         // Only this case points the favourites folder at the impossible path.
         IzbrPath = missing;
         WriteIzbr(izbr);
       }},
      {"read-only file", ProfPath + "ro.prof", EACCES, [&] { WriteProfPar(prof); }},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file \"" + c.path + "\". " + SysErrorMessage(c.err)) << c.what;
    }
  }
  // Neither the file in the way nor the read-only profile was altered by the failed writes.
  EXPECT_EQ(root.Read("file"), "in the way");
  EXPECT_EQ(root.Read(Prof("ro")), text);
  EXPECT_EQ(izbr.Index, 0);
  EXPECT_EQ(prof.Index, 0);
}
