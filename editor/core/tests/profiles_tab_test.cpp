/*
 * Tests the profile-tab functions: reading a profile file into a TProfileView, stepping and
 * batch-setting each entry's three-way state, saving the edit panel, and setting icons and the
 * Safe flag. Each test writes a profile through the StoreFixture's root, calls the function under
 * test, then checks either a view read back or the exact bytes of the file. Flags clears the
 * TIniFile cache before each read, so the "Enabled/Remove" pair it returns comes from the file as
 * it is on disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Profile_Izbr_Function.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/StrUtils.h"
#include "store_fixture.h"

namespace fs = std::filesystem;

namespace {

TStringList Lines(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* l : lines) list.Add(l);
  return list;
}

// A profile entry as the editor writes it.
std::string Entry(int n, const std::string& name, const std::string& enabled, const std::string& remove,
                  const std::string& value = "30") {
  // The line ends are CRLF and a blank line follows each entry. Enabled and Remove are passed as
  // raw text so that cases can hold forms such as "$1" or "yes". For example, Entry(2, "b", "1",
  // "0") starts "[Param_2]\r\nProfName=b" and ends "Value=30\r\n\r\n".
  return "[Param_" + std::to_string(n) + "]\r\nProfName=" + name + "\r\nIcon=\r\nEnabled=" + enabled +
         "\r\nRemove=" + remove + "\r\nFileName=w.ltx\r\nSection=s\r\nParam=k\r\nValue=" + value + "\r\n\r\n";
}

// Most profiles below start with this section, which turns Safe on.
const char kGeneral[] = "[General]\r\nSafe=1\r\n\r\n";

class ProfilesTab : public StoreFixture {
 protected:
  // The view starts with a stale row and Safe off, so a check passes only if ReadProfileView
  // clears the rows and sets Safe itself.
  TProfileView View(const AnsiString& profile) {
    TProfileView view;
    view.Rows.push_back("stale");
    view.Safe = false;
    ReadProfileView(profile, view);
    return view;
  }
  // "Enabled" and "Remove" of an entry as the file holds them now.
  std::string Flags(const AnsiString& profile, int index) {
    // Without this, an earlier cached read could hide what a setter just wrote.
    TIniFile::ClearCache();
    TIniFile file(ProfFileName(profile));
    const AnsiString sec = EntrySectionName(index);
    // A missing key reads as "-", so "-/-" means the entry has neither flag.
    return file.ReadString(sec, "Enabled", "-") + "/" + file.ReadString(sec, "Remove", "-");
  }
};

TEST_F(ProfilesTab, ShowingReadsRowsStatesSafeAndDescriptionAndWritesNothing) {
  TStringList longDescription;
  for (int i = 0; i < 300; ++i) longDescription.Add("line " + std::to_string(i));  // far beyond 1,023 bytes
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> rows;
    std::vector<TProfState> states;
    bool safe;
  };
  // From the cases: Enabled=0 gives psIgnore whatever Remove holds; Enabled=1 gives psWrite or
  // psRemove depending on Remove. "$1" and "0x1" read as 1, "yes" reads as 0, and an empty Remove
  // reads as 0. The quotes around a name are dropped. A missing ProfName and a missing Param_2
  // both show as "<...>". With two entry sections (Param_1, Param_3), the rows cover indexes 1 and
  // 2, so Param_3 is not listed.
  const std::vector<Case> cases = {
      {"the three states, and Remove without Enabled",
       kGeneral + Entry(1, "a", "0", "1") + Entry(2, "b", "1", "0") + Entry(3, "c", "1", "1"),
       {"a", "b", "c"},
       {psIgnore, psWrite, psRemove},
       true},
      {"integer forms and a text that is none",
       kGeneral + Entry(1, "a", "$1", "0x1") + Entry(2, "b", "yes", "1") + Entry(3, "\"q\"", "2", ""),
       {"a", "b", "q"},
       {psRemove, psIgnore, psWrite},
       true},
      {"no ProfName, and no Param_2",
       std::string(kGeneral) + "[Param_1]\r\nEnabled=1\r\n\r\n[Param_3]\r\nProfName=c\r\nEnabled=1\r\n\r\n",
       {"<...>", "<...>"},
       {psWrite, psIgnore},
       true},
      {"no General: every section is an entry, Safe on",
       Entry(1, "a", "1", "0") + Entry(2, "b", "0", "0"),
       {"a", "b"},
       {psWrite, psIgnore},
       true},
      {"General elsewhere, names in other letter case",
       "[param_1]\r\nPROFNAME=a\r\nenabled=1\r\n[GENERAL]\r\nsafe=0\r\n",
       {"a"},
       {psWrite},
       false},
      {"an empty file", "", {}, {}, true},
      {"comments and blank lines only", ";x\r\n\r\n", {}, {}, true},
      {"General only, Safe off", "[General]\r\nSafe=0\r\n", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root.Write(Prof("p"), c.file);
    const TProfileView view = View("p");
    EXPECT_EQ(std::vector<std::string>(view.Rows.begin(), view.Rows.end()), c.rows);
    EXPECT_EQ(view.States, c.states);
    EXPECT_EQ(view.Safe, c.safe);
    EXPECT_EQ(view.Description.Count(), 0);
    // The rows are the entries that applying the profile goes through.
    EXPECT_EQ(static_cast<int>(view.Rows.size()), std::max(CountEntries("p", false), 0));
    // Showing a profile must leave its bytes untouched.
    EXPECT_EQ(root.Read(Prof("p")), c.file);
  }

  // The description is stored as the hex stream of its lines under General's Help key, and it must
  // come back line for line.
  root.Write(Prof("d"), "[General]\r\nHelp=" + LinesToHexStream(longDescription) + "\r\n");
  EXPECT_EQ(View("d").Description.Strings(), longDescription.Strings());
  // A profile without a file shows no rows with Safe on, and reading it does not create the file.
  const TProfileView missing = View("gone");
  EXPECT_TRUE(missing.Rows.empty());
  EXPECT_TRUE(missing.Safe);
  EXPECT_FALSE(root.Exists(Prof("gone")));
}

TEST_F(ProfilesTab, ABigProfileListsEveryEntry) {
  std::string file = kGeneral;
  for (int n = 1; n <= 2000; ++n) file += Entry(n, "Param_entry_" + std::to_string(n), n % 2 ? "1" : "0", "0");
  root.Write(Prof("big"), file);
  const TProfileView view = View("big");
  // Odd entries are enabled, so index 1998 (entry 1999) is psWrite and index 1999 (entry 2000) is
  // psIgnore.
  ASSERT_EQ(view.Rows.size(), 2000u);
  EXPECT_EQ(view.Rows.back(), "Param_entry_2000");
  EXPECT_EQ(view.States[1998], psWrite);
  EXPECT_EQ(view.States[1999], psIgnore);
}

TEST_F(ProfilesTab, ClickStepsThroughTheThreeStatesAndKeepsRemoveWhenIgnored) {
  root.Write(Prof("p"), kGeneral + Entry(1, "a", "0", "0") + Entry(2, "b", "0", "0"));
  TProfState state = psIgnore;
  // Row 1 is entry 2. From psIgnore the steps write 1/0, 1/1, 0/1 and then 1/0: going to Ignore
  // keeps Remove, and going back to Write clears it.
  for (const char* expected : {"1/0", "1/1", "0/1", "1/0"}) {
    ASSERT_TRUE(StepProfParState("p", 1, state));
    state = NextProfState(state);
    EXPECT_EQ(Flags("p", 2), expected);
  }
  EXPECT_EQ(state, psWrite);
  EXPECT_EQ(Flags("p", 1), "0/0");
  // A row without its entry creates none.
  const std::string before = root.Read(Prof("p"));
  // Row 5 would be entry 6, which is not in the file, so the call returns false.
  EXPECT_FALSE(StepProfParState("p", 5, psIgnore));
  EXPECT_EQ(root.Read(Prof("p")), before);
}

// One load and one write give exactly the bytes of one single setter call
// per key and row, on a file with everything the whole-file write changes.
TEST_F(ProfilesTab, SettingStatesOfRowsMatchesTheSingleSettersByteForByte) {
  // The file holds what a whole-file rewrite might disturb: a comment line, a padded and quoted
  // name, "$1", an extra key, a padded value, a gap at entry 4 and a second Param_2 section.
  const std::string messy = ";comment\r\n[General]\r\nSafe=1\r\n\r\n" + Entry(1, "a", "0", "1") +
                            "[Param_2]\r\n  ProfName = \" b \"  \r\nEnabled=$1\r\nextra=x\r\n\r\n" +
                            Entry(3, "c", "1", "1", " v ") + Entry(5, "e", "1", "0") + Entry(2, "dup", "1", "1");
  const std::vector<int> rows = {0, 1, 3, 4};  // row 3 is entry 4, which is not there
  for (TProfState state : {psIgnore, psWrite, psRemove}) {
    SCOPED_TRACE(int(state));
    root.Write(Prof("single"), messy);
    // The single setters mirror the three states: Ignore clears only Enabled, Write sets Enabled
    // and clears Remove, and Remove sets both.
    for (int r : rows) {
      switch (state) {
        case psIgnore:
          SetProfParEnabled("single", r + 1, false);
          break;
        case psWrite:
          SetProfParEnabled("single", r + 1, true);
          SetProfParRemove("single", r + 1, false);
          break;
        case psRemove:
          SetProfParEnabled("single", r + 1, true);
          SetProfParRemove("single", r + 1, true);
          break;
      }
    }
    root.Write(Prof("batch"), messy);
    // Only the rows whose entries exist are reported; row 3 is skipped.
    EXPECT_EQ(SetProfParStates("batch", rows, state), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(root.Read(Prof("batch")), root.Read(Prof("single")));
    const TProfileView view = View("batch");
    EXPECT_EQ(view.States[0], state);
    EXPECT_EQ(view.States[1], state);
    EXPECT_EQ(view.States[2], psRemove);  // not chosen
  }
  root.Write(Prof("batch"), messy);
  EXPECT_TRUE(SetProfParStates("batch", {}, psWrite).empty());
  // Rows 3 and 7 map to entries 4 and 8, which do not exist.
  EXPECT_TRUE(SetProfParStates("batch", {3, 7}, psWrite).empty());
  EXPECT_EQ(root.Read(Prof("batch")), messy);  // nothing to set: not even rewritten
}

TEST_F(ProfilesTab, SettingStatesNeverCreatesAFileAndAFailedWriteKeepsIt) {
  EXPECT_TRUE(SetProfParStates("gone", {0}, psWrite).empty());
  EXPECT_TRUE(SetProfParStates(" ", {0}, psWrite).empty());
  EXPECT_FALSE(root.Exists(Prof("gone")));

  const std::string file = kGeneral + Entry(1, "a", "0", "0");
  root.Write(Prof("p"), file);
  // The hook fails every write. Both calls must throw, and the file must keep its earlier bytes.
  // Clearing the hook afterwards lets later writes succeed.
  SetWriteFailureForTests([](std::size_t) { return true; });
  EXPECT_THROW(SetProfParStates("p", {0}, psRemove), Exception);
  EXPECT_THROW(StepProfParState("p", 0, psIgnore), Exception);
  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(root.Read(Prof("p")), file);
}

TEST_F(ProfilesTab, SaveWritesTheDescriptionThenTheShownEntryInPlace) {
  root.Write(Prof("p"), kGeneral + Entry(1, "a", "1", "1") + Entry(2, "b", "0", "0"));
  // Index 2 is entry 2 ("b"). The panel sets the file, section, key and value, and keeps the name
  // and the flags.
  SaveProfilePanel("p", Lines({"first", "", "third"}), 2, "dir\\x.ltx", "sec", "key", Lines({"a", "b"}));
  TProfPar entry = ProfToRead("p", 2);
  ReadProfPar(entry);
  EXPECT_EQ(entry.ProfName, "b");
  EXPECT_FALSE(entry.Enabled);
  EXPECT_EQ(entry.QuelmorParam.FileName, "dir\\x.ltx");
  EXPECT_EQ(entry.QuelmorParam.Section, "sec");
  EXPECT_EQ(entry.QuelmorParam.Param, "key");
  EXPECT_NE(root.Read(Prof("p")).find("\r\nValue= ab\r\n"), std::string::npos);
  EXPECT_EQ(View("p").Description.Strings(), Lines({"first", "", "third"}).Strings());
  // Entry 1 keeps its flags when another entry is saved.
  EXPECT_EQ(Flags("p", 1), "1/1");

  // No entry shown: the description alone, the rest byte for byte.
  root.Write(Prof("q"), kGeneral + Entry(1, "a", "1", "0"));
  // Index 0 means no entry is shown. Only an empty Help key is added after Safe, and the entries
  // stay as they were.
  SaveProfilePanel("q", Lines({}), 0, "f", "s", "k", Lines({"zz"}));
  EXPECT_EQ(root.Read(Prof("q")), "[General]\r\nSafe=1\r\nHelp=\r\n\r\n" + Entry(1, "a", "1", "0"));

  // Placeholders in the profile's and the entry's names stay where they are.
  root.Write(Prof("a%S%"), kGeneral + Entry(1, "%V% of %S%", "1", "0"));
  SaveProfilePanel("a%S%", Lines({"d"}), 1, "f.ltx", "sec", "key", Lines({"7"}));
  TProfPar placeholders = ProfToRead("a%S%", 1);
  ReadProfPar(placeholders);
  EXPECT_EQ(placeholders.ProfName, "%V% of %S%");
  EXPECT_EQ(placeholders.QuelmorParam.Value, "7");
  // "asec" is the name "a%S%" would get if %S% were replaced with the section.
  EXPECT_FALSE(root.Exists(Prof("asec")));

  // A profile gone meanwhile, or an entry gone, is not brought back.
  SaveProfilePanel("gone", Lines({"d"}), 1, "f", "s", "k", Lines({"v"}));
  EXPECT_FALSE(root.Exists(Prof("gone")));
  SaveProfilePanel("q", Lines({}), 4, "f", "s", "k", Lines({"v"}));
  EXPECT_EQ(root.Read(Prof("q")).find("Param_4"), std::string::npos);

  // A gap in the numbers is listed as a "<...>" row; Save there creates that
  // entry in this profile's file, so the typed fields are not lost.
  root.Write(Prof("g%S%"), kGeneral + Entry(1, "a", "1", "0") + Entry(3, "c", "1", "1"));
  ASSERT_EQ(View("g%S%").Rows, (std::vector<AnsiString>{"a", "<...>"}));
  // Saving the "<...>" row at index 2 creates Param_2 with both flags at 0, and leaves Param_3 as
  // 1/1.
  SaveProfilePanel("g%S%", Lines({}), 2, "f.ltx", "sec", "key", Lines({"5"}));
  TProfPar gap = ProfToRead("g%S%", 2);
  ReadProfPar(gap);
  EXPECT_EQ(gap.QuelmorParam.FileName, "f.ltx");
  EXPECT_EQ(gap.QuelmorParam.Section, "sec");
  EXPECT_EQ(gap.QuelmorParam.Param, "key");
  EXPECT_EQ(gap.QuelmorParam.Value, "5");
  EXPECT_EQ(Flags("g%S%", 2), "0/0");
  EXPECT_EQ(Flags("g%S%", 3), "1/1");
  EXPECT_FALSE(root.Exists(Prof("gsec")));
}

TEST_F(ProfilesTab, PictureAndSafeGoIntoTheProfileItself) {
  root.Write(Prof("a%F%"), kGeneral + Entry(1, "%P%", "1", "0", " v"));
  SetProfParIcon("a%F%", 1, "Pics\\x.bmp");
  TProfPar entry = ProfToRead("a%F%", 1);
  ReadProfPar(entry);
  EXPECT_EQ(entry.Icon, "Pics\\x.bmp");
  EXPECT_EQ(entry.ProfName, "%P%");
  // The value " v" reads back as "v".
  EXPECT_EQ(entry.QuelmorParam.Value, "v");
  SetProfParIcon("a%F%", 1, "");
  ReadProfPar(entry);
  EXPECT_EQ(entry.Icon, "");
  // Neither a missing entry nor a missing profile is created by setting an icon.
  SetProfParIcon("a%F%", 3, "y.bmp");
  SetProfParIcon("gone", 1, "y.bmp");
  EXPECT_FALSE(root.Exists(Prof("gone")));
  EXPECT_EQ(root.Read(Prof("a%F%")).find("Param_3"), std::string::npos);

  const std::string before = kGeneral + Entry(1, "a", "1", "0");
  root.Write(Prof("s"), before);
  WriteProfileSafe("s", false);
  std::string expected = before;
  // Only the Safe value may change; every other byte stays the same.
  expected.replace(expected.find("Safe=1"), 6, "Safe=0");
  EXPECT_EQ(root.Read(Prof("s")), expected);
  EXPECT_FALSE(ProfileIsSafe("s"));
}

}  // namespace
