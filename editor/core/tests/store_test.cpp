/*
 * Tests the store functions behind favourite groups and profiles: the hex text that holds help
 * lines, writing and reading favourite entries in group files, listing group and profile names,
 * counting entries and reading a profile's Safe flag. Each fixture test writes exact bytes into
 * the fixture's root folder through root.Write, calls one store function and compares root.Read or
 * the returned record with exact expected text, so key order and CR LF breaks matter. Table-driven
 * tests reset the file before each case, so no case depends on the one before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/Profile_Izbr_Function.h"
#include "store_fixture.h"

namespace {

// Copying the lines into a vector lets EXPECT_EQ compare whole lists and print both sides when
// they differ.
std::vector<AnsiString> LinesOf(const TStringList& list) { return list.Strings(); }

TStringList ListOf(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* l : lines) list.Add(l);
  return list;
}

// The exact text a new favourite section gets from MakeIzbr with this name and help.
std::string IzbrSection(int index, const std::string& name, const std::string& hex) {
  // The backslashes are doubled only for C++; the file holds single ones, and each section ends
  // with an empty line.
  return "[Param_" + std::to_string(index) + "]\r\nName=" + name + "\r\nHelp=" + hex +
         "\r\nIcon=pic.bmp\r\nFileName=config\\weapons\\w_pistol.ltx\r\nFileSection=wpn_pistol\r\n"
         "FileParam=ammo\r\n\r\n";
}

}  // namespace

// Each line, the last and empty ones included, gives its bytes as upper-case hex pairs followed by
// 0D0A: "AB" gives 41420D0A, "" gives 0D0A, and the Cyrillic letter made by Ansi is the single
// byte DF.
TEST(StoreHexStream, WritesUpperCasePairsOfEveryLineWithItsBreak) {
  EXPECT_EQ(LinesToHexStream(TStringList()), "");
  TStringList lines = ListOf({"AB", ""});
  lines.Add(Ansi("Я"));
  EXPECT_EQ(LinesToHexStream(lines), "41420D0A0D0ADF0D0A");
}

// Worked case "410D0D0A42": the lone CR ends "A", the CR LF that follows ends an empty line, and
// "B" is the last line, giving A, "", B.
TEST(StoreHexStream, ReadsPairsUpToTheFirstBadOne) {
  struct Case {
    const char* what;
    const char* hex;
    std::vector<AnsiString> lines;
  };
  const Case cases[] = {
      {"empty value", "", {}},
      {"one line without a break", "414243", {"ABC"}},
      {"final break adds no empty line", "41420D0A", {"AB"}},
      {"CR, LF and CR LF all break", "410D420A430D0A44", {"A", "B", "C", "D"}},
      {"empty lines inside stay", "410D0A0D0A42", {"A", "", "B"}},
      {"a CR before a CR LF breaks twice", "410D0D0A42", {"A", "", "B"}},
      {"LF after LF", "0A0A", {"", ""}},
      {"a final CR adds no empty line", "410D", {"A"}},
      {"small letters read as digits", "6a6B", {"jk"}},
      {"odd last digit ignored", "41424", {"AB"}},
      {"bytes from a bad pair on are dropped", "4142ZZ4344", {"AB"}},
      {"a pair with one bad digit is bad", "41G14243", {"A"}},
      {"bad first pair gives no lines", "4G41", {}},
  };
  for (const auto& c : cases) {
    // A list read into before: more lines than most cases make, longer ones too.
    TStringList lines = ListOf({"stale", "a stale line longer than any case", "", "stale too"});
    // The expected lists hold none of the stale lines, so HexStreamToLines must replace the list's
    // content, not add to it.
    HexStreamToLines(c.hex, lines);
    EXPECT_EQ(LinesOf(lines), c.lines) << c.what;
  }
}

using StoreIzbr = StoreFixture;

// An entry whose Index is 0 is appended as one more than the highest section number, and WriteIzbr
// stores that number back in izbr.Index: a missing or empty file gives Param_1, and the
// three-section file gives Param_4 placed after the untouched entries.
TEST_F(StoreIzbr, AppendsWithIndexZeroAndHandsTheNumberBack) {
  const std::string three = "[Param_1]\r\nName=a\r\n\r\n[Param_2]\r\nName=b\r\n\r\n[Param_3]\r\nName=c\r\n\r\n";
  struct Case {
    const char* what;
    std::optional<std::string> before;
    int expected;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, 1},
      {"empty file", "", 1},
      {"file with entries 1 to 3", three, 4},
  };
  for (const auto& c : cases) {
    // Removing the file first makes "missing file" truly missing even after an earlier case
    // created it.
    std::filesystem::remove(root.Native() / Group("g"));
    if (c.before) root.Write(Group("g"), *c.before);
    TStringList help = ListOf({"h"});
    TIzbr izbr = MakeIzbr("g", "new", &help);
    WriteIzbr(izbr);
    EXPECT_EQ(izbr.Index, c.expected) << c.what;
    // The help list {"h"} is encoded as 68 followed by 0D0A.
    EXPECT_EQ(root.Read(Group("g")), (c.expected == 4 ? three : "") + IzbrSection(c.expected, "new", "680D0A"))
        << c.what;
  }
}

// With Index 1 the existing section is rewritten in place. Keys already present keep their
// position with new values, the unknown key Extra stays, and missing keys follow in the usual
// order. An empty help list gives "Help=".
TEST_F(StoreIzbr, ExistingKeysKeepTheirPlaceAndOtherKeysStay) {
  root.Write(Group("g"), "[Param_1]\r\nFileName=old\r\nExtra=keep me\r\nName=old\r\n");
  TStringList help;
  TIzbr izbr = MakeIzbr("g", "new", &help);
  izbr.Index = 1;
  WriteIzbr(izbr);
  EXPECT_EQ(izbr.Index, 1);
  EXPECT_EQ(root.Read(Group("g")),
            "[Param_1]\r\nFileName=config\\weapons\\w_pistol.ltx\r\nExtra=keep me\r\nName=new\r\nHelp=\r\n"
            "Icon=pic.bmp\r\nFileSection=wpn_pistol\r\nFileParam=ammo\r\n\r\n");
}

// An entry without a name, a parameter or a group is rejected: Index stays 0 and no file is
// created, not even one named after the empty group.
TEST_F(StoreIzbr, IncompleteFavouriteWritesNothing) {
  TStringList help;
  TIzbr noName = MakeIzbr("g", "", &help);
  TIzbr noParam = MakeIzbr("g", "n", &help);
  noParam.QuelmorParam.Param.clear();
  TIzbr noGroup = MakeIzbr("", "n", &help);
  for (TIzbr* izbr : {&noName, &noParam, &noGroup}) {
    WriteIzbr(*izbr);
    EXPECT_EQ(izbr->Index, 0);
  }
  EXPECT_FALSE(root.Exists(Group("g")));
  EXPECT_FALSE(root.Exists(Group("")));
}

// Placeholders are expanded from the entry's game data only while writing: %F% becomes the file's
// base name, %P% the parameter, %S% the section and %V% the value, in either letter case. The
// value keeps its leading blank, so "was %V%" reads back as "was  30". The in-memory Group and the
// caller's help list keep their placeholders.
TEST_F(StoreIzbr, TemplateAppliesToGroupNameAndHelpOnWritingOnly) {
  TStringList help = ListOf({"was %V%", "in %f%"});
  TIzbr izbr = MakeIzbr("%F%", "%P% of %S%", &help);
  WriteIzbr(izbr);
  EXPECT_EQ(izbr.Group, "%F%");
  EXPECT_EQ(LinesOf(help), (std::vector<AnsiString>{"was %V%", "in %f%"}));  // the caller's list untouched
  ASSERT_TRUE(root.Exists(Group("w_pistol.ltx")));
  EXPECT_FALSE(root.Exists(Group("%F%")));

  // Read back under the placeholder itself: no such file.
  TStringList readHelp;
  // Reading does not expand placeholders, so the group "%F%" names a file that was never written
  // and the read fails.
  TIzbr byPlaceholder = IzbrToRead("%F%", 1, &readHelp);
  EXPECT_FALSE(ReadIzbr(byPlaceholder));

  TIzbr read = byPlaceholder;
  read.Group = "w_pistol.ltx";
  ASSERT_TRUE(ReadIzbr(read));
  EXPECT_EQ(read.Name, "ammo of wpn_pistol");
  EXPECT_EQ(LinesOf(readHelp), (std::vector<AnsiString>{"was  30", "in w_pistol.ltx"}));

  // Placeholders standing in a file come back as they stand.
  root.Write(Group("t"), "[Param_1]\r\nName=%S% %V%\r\nFileName=%F%\r\n");
  read.Group = "t";
  ASSERT_TRUE(ReadIzbr(read));
  EXPECT_EQ(read.Name, "%S% %V%");
  EXPECT_EQ(read.QuelmorParam.FileName, "%F%");
}

// Game text substituted into a name has its backslashes, slashes and colons replaced by "_", so
// the section "..\..\evil" and the value "a/b:c" yield the file ".._.._evil-a_b_c" inside the
// favourites folder. The same holds for a profile name built from %V%.
TEST_F(StoreIzbr, GameTextPutInByTheTemplateCannotLeaveTheFolder) {
  TStringList help;
  TIzbr izbr = MakeIzbr("%S%-%V%", "n", &help);
  izbr.QuelmorParam.Section = "..\\..\\evil";
  izbr.QuelmorParam.Value = "a/b:c";
  WriteIzbr(izbr);
  EXPECT_TRUE(root.Exists(Group(".._.._evil-a_b_c")));
  EXPECT_FALSE(root.Exists("../evil-a"));

  TProfPar p = MakeProfPar("%V%", "n", 0);
  p.QuelmorParam.Value = "..\\..\\x";
  WriteProfPar(p);
  EXPECT_TRUE(root.Exists(Prof(".._.._x")));
  // Pages, Profiles, gamedata: nothing written beside them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Native()), std::filesystem::directory_iterator{}),
            3);
}

// Reading strips the quotes around Name and the blanks around Icon, decodes Help "41" into the
// caller's list in place of its stale lines, and builds FullPath as GamePath plus FileName. Value
// is not part of a favourite entry, so the caller's "kept" survives.
TEST_F(StoreIzbr, ReadsFieldsRebuildsFullPathAndStripsQuotes) {
  root.Write(Group("g"),
             "[Param_1]\r\nName=\"quoted name\"\r\nHelp=41\r\nIcon= pic.bmp \r\nFileName=cfg\\a.ltx\r\n"
             "FileSection=sec\r\nFileParam=key\r\n");
  TStringList help = ListOf({"stale", "lines"});
  TIzbr izbr = IzbrToRead("g", 1, &help);
  izbr.QuelmorParam.Value = "kept";
  ASSERT_TRUE(ReadIzbr(izbr));
  EXPECT_EQ(izbr.Name, "quoted name");
  EXPECT_EQ(LinesOf(help), std::vector<AnsiString>{"A"});
  EXPECT_EQ(izbr.Icon, "pic.bmp");
  EXPECT_EQ(izbr.QuelmorParam.FileName, "cfg\\a.ltx");
  EXPECT_EQ(izbr.QuelmorParam.FullPath, GamePath + "cfg\\a.ltx");
  EXPECT_EQ(izbr.QuelmorParam.Section, "sec");
  EXPECT_EQ(izbr.QuelmorParam.Param, "key");
  EXPECT_EQ(izbr.QuelmorParam.Value, "kept");
}

// In each of these cases ReadIzbr returns false and changes neither the record's name nor the
// caller's help list.
TEST_F(StoreIzbr, MissingEntryReadsFalseAndLeavesTheRecord) {
  root.Write(Group("g"), "[Param_1]\r\nName=a\r\n[Param_2]\r\n");
  struct Case {
    const char* what;
    AnsiString group;
    int index;
  };
  const Case cases[] = {
      {"neither name nor number", "", 0},
      {"entry beyond the last", "g", 3},
      {"section without keys", "g", 2},
      {"missing file", "nope", 1},
  };
  for (const auto& c : cases) {
    TStringList help = ListOf({"mine"});
    TIzbr izbr = IzbrToRead(c.group, c.index, &help);
    izbr.Name = "unchanged";
    EXPECT_FALSE(ReadIzbr(izbr)) << c.what;
    EXPECT_EQ(izbr.Name, "unchanged") << c.what;
    EXPECT_EQ(LinesOf(help), std::vector<AnsiString>{"mine"}) << c.what;
  }
}

// Help of any size must come back whole. 341 lines of "x" are 341 × 3 = 1,023 raw bytes, or 2,046
// hex digits.
TEST_F(StoreIzbr, HelpOfAnyLengthSurvivesReadAndWriteBack) {
  struct Case {
    const char* what;
    int lines;
    AnsiString line;
  };
  const Case cases[] = {
      {"no lines", 0, ""},
      {"341 one-letter lines (1,023 bytes)", 341, "x"},
      {"far beyond the private-profile read", 1500, Ansi("длинная").c_str()},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(root.Native() / Group("g"));
    TStringList help;
    for (int i = 0; i < c.lines; ++i) help.Add(c.line);
    TIzbr izbr = MakeIzbr("g", "n", &help);
    WriteIzbr(izbr);
    const std::string written = root.Read(Group("g"));
    // Checking the full Help value plus its line break shows the written text was not cut short.
    EXPECT_NE(written.find("Help=" + LinesToHexStream(help) + "\r\n"), std::string::npos) << c.what;

    TStringList readHelp = ListOf({"stale"});
    TIzbr read = IzbrToRead("g", 1, &readHelp);
    ASSERT_TRUE(ReadIzbr(read)) << c.what;
    EXPECT_EQ(LinesOf(readHelp), LinesOf(help)) << c.what;

    // What a command does that reads an entry and saves it again.
    read.QuelmorParam.Value = " 30";
    // Saving an entry that was just read must reproduce the file byte for byte.
    WriteIzbr(read);
    EXPECT_EQ(root.Read(Group("g")), written) << c.what;
  }
}

using StoreNames = StoreFixture;

// In the favourites folder only names ending in lower-case ".izbr" are listed, with that ending
// removed once, so "old.izbr.izbr" becomes "old.izbr" and folders count as well. "B.IZBR" is
// listed whole. The .txt, .bak and .prof files are skipped. For profiles, "Q.Prof" is listed whole
// in the same way.
TEST_F(StoreNames, ListsBaseNamesFoldersAndOtherCaseWhole) {
  const std::vector<AnsiString> files = {
      "a.izbr", "B.IZBR", Ansi("Оружие.izbr"), "old.izbr.izbr", "note.txt", "x.izbr.bak", "a.prof", "p.prof"};
  for (const AnsiString& f : files) root.Write("Pages/" + AnsiToUtf8(f), "");
  std::filesystem::create_directories(root.Native() / "Pages" / "folder.izbr");
  root.Write("Profiles/p.prof", "");
  root.Write("Profiles/Q.Prof", "");

  TStringList list = ListOf({"stale"});
  ListIzbrOrProfNames(list, true);
  std::vector<AnsiString> names = LinesOf(list);
  // Both sides are sorted because the listing order follows the directory and is not fixed.
  std::sort(names.begin(), names.end());
  std::vector<AnsiString> expected = {"B.IZBR", "a", "folder", "old.izbr", Ansi("Оружие")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);

  ListIzbrOrProfNames(list, false);
  names = LinesOf(list);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<AnsiString>{"Q.Prof", "p"}));

  // A folder that does not exist yields an empty list, and the names from the earlier call are
  // cleared.
  IzbrPath = root.Win() + "missing\\";
  ListIzbrOrProfNames(list, true);
  EXPECT_EQ(list.Count(), 0);
}

// A missing or empty name gives 0. Group files count every section, comments skipped and a foreign
// section included. For profiles, "normal" has four sections including General and counts 3,
// "nogeneral" has two and counts 2, "lowgeneral" counts 1, and an empty profile file gives -1.
TEST_F(StoreNames, CountsEntries) {
  root.Write(Prof("empty"), "");
  root.Write(Prof("normal"), "[General]\r\nSafe=1\r\n[Param_1]\r\nA=1\r\n[Param_2]\r\nA=1\r\n[Param_3]\r\nA=1\r\n");
  root.Write(Prof("nogeneral"), "[Param_1]\r\nA=1\r\n[Param_2]\r\nA=1\r\n");
  root.Write(Prof("lowgeneral"), "[general]\r\nSafe=0\r\n[Param_1]\r\nA=1\r\n");
  root.Write(Group("empty"), "");
  root.Write(Group("two"), "; comment\r\n[Param_1]\r\nName=a\r\n[Param_2]\r\nName=b\r\n");
  root.Write(Group("foreign"), "[Param_1]\r\nName=a\r\n[Other]\r\nX=1\r\n");
  // Far more names than a section list buffer holds.
  std::string big;
  for (int i = 1; i <= 2000; ++i) big += "[Param_" + std::to_string(i) + "]\r\nName=n\r\n";
  root.Write(Group("big"), big);
  struct Case {
    const char* name;
    bool favourites;
    int expected;
  };
  const Case cases[] = {
      {"", false, 0},       {"", true, 0},        {"missing", false, 0},   {"missing", true, 0},
      {"empty", false, -1}, {"normal", false, 3}, {"nogeneral", false, 2}, {"lowgeneral", false, 1},
      {"empty", true, 0},   {"two", true, 2},     {"foreign", true, 2},    {"big", true, 2000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CountEntries(c.name, c.favourites), c.expected) << c.name << (c.favourites ? " group" : " profile");
}

// A profile is safe unless its General section's Safe key reads as the integer zero. Section and
// key match in any case, "$0" reads as hexadecimal zero, and a non-number, a missing key, a
// missing file or an empty name all count as safe.
TEST_F(StoreNames, ProfileIsSafeUnlessGeneralSaysOff) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
    bool expected;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, true},
      {"no Safe key", "[General]\r\nHelp=41\r\n", true},
      {"Safe=1", "[General]\r\nSafe=1\r\n", true},
      {"Safe=0", "[General]\r\nSafe=0\r\n", false},
      {"hexadecimal zero", "[general]\r\nsafe=$0\r\n", false},
      {"not a number", "[General]\r\nSafe=no\r\n", true},
  };
  EXPECT_TRUE(ProfileIsSafe(""));
  for (const auto& c : cases) {
    std::filesystem::remove(root.Native() / Prof("p"));
    if (c.file) root.Write(Prof("p"), *c.file);
    // Clearing the ini cache makes each case read its own newly written file.
    TIniFile::ClearCache();
    EXPECT_EQ(ProfileIsSafe("p"), c.expected) << c.what;
  }
}
