/*
 * Tests StdFunct helpers. These cover the %F%, %S%, %P% and %V% placeholders in a text or in each
 * line of a list, case-folding replacement, completeness and path checks for parameter and
 * favourite records, paths expanded from and shrunk to the program folder, the folder check,
 * MaxOf, and the check on new group and profile names.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "core/StdFunct.h"
#include "platform/Paths.h"

namespace {

TQuelmorParam MakeParam(AnsiString fullPath, AnsiString section, AnsiString param, AnsiString value) {
  TQuelmorParam p;
  p.FullPath = std::move(fullPath);
  // FileName is fixed, but %F% takes the part of FullPath after its last backslash or colon.
  p.FileName = "cfg\\w.ltx";
  p.Section = std::move(section);
  p.Param = std::move(param);
  p.Value = std::move(value);
  return p;
}

struct TemplateCase {
  const char* what;
  AnsiString text;
  TQuelmorParam param;
  AnsiString expected;
};

}  // namespace

TEST(ParamTemplate, ReplacesThePlaceholdersInOrder) {
  const TQuelmorParam base = MakeParam("Z:\\game\\cfg\\w.ltx", "sect", "key", "42");
  // The cases show one pass per placeholder in the order F, S, P, V, with no rescan of inserted
  // text. A section holding %P% therefore gets the key, while a key holding %S% keeps it. For
  // "%%F%%" with FullPath ending in "S", the F pass leaves "%S%", which the S pass turns into
  // "sect".
  const TemplateCase cases[] = {
      {"no percent sign", "plain text", base, "plain text"},
      {"percent but no placeholder", "100% %x% %%", base, "100% %x% %%"},
      {"all four", "%F%|%S%|%P%|%V%", base, "w.ltx|sect|key|42"},
      {"small letters match", "%f%|%s%|%p%|%v%", base, "w.ltx|sect|key|42"},
      {"every occurrence", "%V%%v%%V%", base, "424242"},
      {"Cyrillic look-alike does not match", Ansi("%Р%|%С%|%Ѕ%"), base, Ansi("%Р%|%С%|%Ѕ%")},
      {"value that is itself the placeholder stays", "<%V%>", MakeParam("Z:\\a", "s", "p", "%V%"), "<%V%>"},
      {"section holding %P% gets the key", "%S%", MakeParam("Z:\\a", "a%P%b", "k", "v"), "akb"},
      {"key holding %S% keeps it", "%P%", MakeParam("Z:\\a", "s", "x%S%y", "v"), "x%S%y"},
      {"file name holding %V% gets the value", "%F%", MakeParam("Z:\\g\\%v%.ltx", "s", "p", "7"), "7.ltx"},
      {"value holding %F% keeps it", "%V%", MakeParam("Z:\\g\\w.ltx", "s", "p", "%F%"), "%F%"},
      {"a field and the text around it make a later placeholder", "%%F%%", MakeParam("Z:\\g\\S", "sect", "p", "v"),
       "sect"},
      {"empty fields remove their placeholders", "[%S%][%V%]", MakeParam("Z:\\a", "", "p", ""), "[][]"},
      {"file name after the last colon", "%F%", MakeParam("d:w.ltx", "s", "p", "v"), "w.ltx"},
      {"whole full path without separators", "%F%", MakeParam("w.ltx", "s", "p", "v"), "w.ltx"},
      {"full path ending in a backslash", "[%F%]", MakeParam("Z:\\dir\\", "s", "p", "v"), "[]"},
      {"full path ending in a colon", "[%F%]", MakeParam("C:", "s", "p", "v"), "[]"},
      {"empty full path", "[%F%]", MakeParam("", "s", "p", "v"), "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyParamTemplate(c.text, c.param), c.expected) << c.what;
}

TEST(ParamTemplate, ReplaceNoCaseFoldsOnlyLatinLettersAndNeverRescans) {
  struct Case {
    AnsiString text, newText, pattern, expected;
  };
  // Only ASCII letters fold. Matches do not overlap and inserted text is not rescanned, so "aaa"
  // with "aa" gives "xa". An empty pattern changes nothing.
  const Case cases[] = {
      {"", "x", "a", ""},
      {"abc", "x", "", "abc"},
      {"aAa", "b", "a", "bbb"},
      {"xABx", "-", "ab", "x-x"},
      {"aaa", "x", "aa", "xa"},
      {"a", "aA", "A", "aA"},  // the inserted text holds the pattern: replaced once
      {"ab", "ABAB", "ab", "ABAB"},
      {"ab", "x", "abc", "ab"},
      {Ansi("Ааа"), "x", Ansi("а"), Ansi("Аxx")},  // Cyrillic must match exactly
      {Ansi("%Ф%"), "x", Ansi("%ф%"), Ansi("%Ф%")},
      // A first byte without case: a place where the rest differs, one too
      // near the end, matches side by side and at the very end.
      {"%x%%s%", "-", "%S%", "%x%-"},
      {"ab%s", "-", "%S%", "ab%s"},
      {"%s%%S%", "-", "%s%", "--"},
      {"a1B1b", "-", "1b", "a--"},
      {"1%2", "-", "%2", "1-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReplaceNoCase(c.text, c.newText, c.pattern), c.expected) << c.text << " / " << c.pattern;
}

TEST(ParamTemplate, LinesAreReplacedInPlace) {
  TStringList lines;
  lines.Add("Value: %V%");
  lines.Add("no placeholder");
  lines.Add("%s%/%p%");
  ApplyParamTemplateToLines(lines, MakeParam("Z:\\g\\a.ltx", "sec", "key", "1"));
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[0], "Value: 1");
  EXPECT_EQ(lines[1], "no placeholder");
  EXPECT_EQ(lines[2], "sec/key");
}

TEST(Completeness, NeedsTheLocationAndARelativeGameFileName) {
  TQuelmorParam p = MakeParam("Z:\\g\\cfg\\w.ltx", "s", "k", "");
  // FullPath, FileName, Section and Param must be non-empty, while Value may be empty.
  EXPECT_TRUE(ParamIsComplete(p)) << "an empty value is allowed";
  for (AnsiString TQuelmorParam::*field :
       {&TQuelmorParam::FullPath, &TQuelmorParam::FileName, &TQuelmorParam::Section, &TQuelmorParam::Param}) {
    TQuelmorParam q = p;
    q.*field = "";
    EXPECT_FALSE(ParamIsComplete(q));
  }

  TIzbr izbr;
  izbr.Group = "g";
  izbr.Name = "n";
  izbr.QuelmorParam = p;
  izbr.QuelmorParam.FullPath = "";
  EXPECT_TRUE(IzbrIsComplete(izbr)) << "FullPath, Value, Help and Icon are not looked at";
  for (AnsiString TIzbr::*field : {&TIzbr::Group, &TIzbr::Name}) {
    TIzbr q = izbr;
    q.*field = "";
    EXPECT_FALSE(IzbrIsComplete(q));
  }
  for (AnsiString TQuelmorParam::*field : {&TQuelmorParam::FileName, &TQuelmorParam::Section, &TQuelmorParam::Param}) {
    TIzbr q = izbr;
    q.QuelmorParam.*field = "";
    EXPECT_FALSE(IzbrIsComplete(q));
  }

  // Names from files that other users hand round must stay below the gamedata folder.
  struct Case {
    AnsiString fileName;
    bool safe;
  };
  // A relative name with either kind of slash passes. Drive forms, rooted paths, UNC paths and any
  // ".." as a whole path part fail. Dots inside a part, as in "..a", are allowed.
  const Case names[] = {
      {"w.ltx", true},           {"cfg\\w.ltx", true},   {"cfg/w.ltx", true},  {"..a\\b..\\c..d", true},
      {".\\w.ltx", true},        {"C:\\w.ltx", false},   {"c:w.ltx", false},   {"\\w.ltx", false},
      {"\\\\srv\\w", false},     {"/etc/passwd", false}, {"..\\w.ltx", false}, {"../w.ltx", false},
      {"cfg\\..\\..\\w", false}, {"cfg/../w", false},    {"cfg\\..", false},   {"..", false},
  };
  for (const auto& c : names) {
    TQuelmorParam q = p;
    q.FileName = c.fileName;
    EXPECT_EQ(ParamIsComplete(q), c.safe) << c.fileName;
    TIzbr z = izbr;
    z.QuelmorParam.FileName = c.fileName;
    EXPECT_EQ(IzbrIsComplete(z), c.safe) << c.fileName;
  }
}

TEST(Completeness, ClearEmptiesAllFive) {
  TQuelmorParam p = MakeParam("a", "b", "c", "d");
  ClearQuelmorParam(p);
  EXPECT_EQ(p.FullPath + p.FileName + p.Section + p.Param + p.Value, "");
}

class AppPath : public ::testing::Test {
 protected:
  // TearDown passes nullopt so that later tests do not see this program folder.
  void SetUp() override { SetProgramFolderForTests(AnsiString("Z:\\opt\\Tessquill\\")); }
  void TearDown() override { SetProgramFolderForTests(std::nullopt); }
};

TEST_F(AppPath, ExpandTreatsOnlyTheDriveFormAsAbsoluteAndShrinkNeedsTheExactFolder) {
  struct Case {
    AnsiString path, result;
  };
  // Only a drive letter and colon count as absolute. Anything else, even a leading backslash, gets
  // the program folder in front, which gives the doubled backslash.
  const Case expand[] = {
      {"C:\\Games\\Pages\\", "C:\\Games\\Pages\\"},
      {"c:", "c:"},
      {"Pages\\", "Z:\\opt\\Tessquill\\Pages\\"},
      {"", "Z:\\opt\\Tessquill\\"},
      {"a", "Z:\\opt\\Tessquill\\a"},
      {"\\root\\x", "Z:\\opt\\Tessquill\\\\root\\x"},
  };
  for (const auto& c : expand) EXPECT_EQ(ExpandAppPath(c.path), c.result) << c.path;
  // Shrinking needs the program folder with its backslash and in the same case. Otherwise the path
  // is returned unchanged.
  const Case shrink[] = {
      {"Z:\\opt\\Tessquill\\Pages\\", "Pages\\"},
      {"z:\\OPT\\tessquill\\Pages\\", "z:\\OPT\\tessquill\\Pages\\"},
      {"Z:\\opt\\Other\\", "Z:\\opt\\Other\\"},
      {"Z:\\opt\\Tessquill", "Z:\\opt\\Tessquill"},
      {"Pages\\", "Pages\\"},
  };
  for (const auto& c : shrink) EXPECT_EQ(ShrinkAppPath(c.path), c.result) << c.path;
  for (AnsiString path : {"Z:\\opt\\Tessquill\\Pages\\", "Z:\\opt\\Tessquill\\", "C:\\x\\", "Z:\\opt\\Tessquill\\a:b",
                          "Z:\\opt\\Tessquill\\Profiles\\my.prof"})
    EXPECT_EQ(ExpandAppPath(ShrinkAppPath(path)), path) << path;
}

TEST(DirAccessible, ReportsTheFolderAndLeavesTheCurrentFolderAsItWas) {
  TempFolder temp;
  const AnsiString before = GetCurrentDir();
  EXPECT_TRUE(DirAccessible(temp.Win()));
  // The check must restore the current folder after each call.
  EXPECT_EQ(GetCurrentDir(), before);
  EXPECT_FALSE(DirAccessible(temp.Win() + "missing\\"));
  EXPECT_EQ(GetCurrentDir(), before);
  EXPECT_FALSE(DirAccessible(""));
  EXPECT_FALSE(DirAccessible(" \t "));
  EXPECT_EQ(GetCurrentDir(), before);
  temp.Write("file.txt", "x");
  EXPECT_FALSE(DirAccessible(temp.Win() + "file.txt"));
  EXPECT_EQ(GetCurrentDir(), before);
}

TEST(MaxOf, GivesTheLarger) {
  EXPECT_EQ(MaxOf(-5, 3), 3);
  EXPECT_EQ(MaxOf(7, 7), 7);
  EXPECT_EQ(MaxOf(INT32_MAX, INT32_MIN), INT32_MAX);
}

TEST(Completeness, ANewGroupOrProfileNameStaysInItsFolder) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {{"tweaks", true}, {"Мои правки", true}, {"a.b", true},    {" x ", true},  {"", false},
               {"a\\b", false},  {"..\\x", false},     {"sub/x", false}, {"C:x", false}, {"..", false},
               {".", false},     {"...", true},        {"..x", true},    {"\\x", false}, {"C:\\x", false},
               {"x\ny", false},  {"x\ry", false},      {"x\ty", false}};
  // Path separators, a drive colon, "." and "..", and CR, LF or tab are rejected. Names made only
  // of three dots or starting with "..x" are allowed.
  for (const auto& c : cases) EXPECT_EQ(NewEntryFileNameIsValid(Ansi(c.name)), c.valid) << c.name;
  // The string_view length keeps the NUL inside the name, so it is checked too.
  EXPECT_FALSE(NewEntryFileNameIsValid(std::string_view("x\0y", 3)));
  EXPECT_FALSE(NewEntryFileNameIsValid(std::string_view("\0", 1)));
}
