/*
 * These tests build favourite group files and profile files in the fixture's folder. Each reads
 * one entry, changes its fields and writes it back, then compares the whole file with strings
 * built by the helpers below. They check that only the entry at the given number changes, that
 * placeholders in names stay as written, and that no other file appears.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Profile_Izbr_Function.h"
#include "store_fixture.h"

namespace {

// Header section every expected profile file starts with, followed by a blank line.
const std::string kGeneral = "[General]\r\nSafe=1\r\n\r\n";

// Keys in the order the rewrite writes them, with CRLF line ends and a blank line closing the
// entry, so whole files can be compared byte for byte.
std::string ProfEntry(int index, const std::string& name, const std::string& value) {
  return "[Param_" + std::to_string(index) + "]\r\nProfName=" + name +
         "\r\nIcon=i.bmp\r\nEnabled=1\r\nRemove=0\r\nFileName=cfg\\a.ltx\r\nSection=s\r\nParam=p\r\nValue=" + value +
         "\r\n\r\n";
}

// An empty help gives a bare "Help=" line, which matches entries whose help list stays empty.
std::string IzbrEntry(int index, const std::string& name, const std::string& help) {
  return "[Param_" + std::to_string(index) + "]\r\nName=" + name + "\r\nHelp=" + help +
         "\r\nIcon=a.bmp\r\nFileName=cfg\\a.ltx\r\nFileSection=s\r\nFileParam=p\r\n\r\n";
}

}  // namespace

using StoreRewrite = StoreFixture;

// A group named after a placeholder is its own file: writing back one of its
// entries must neither apply the template to the group, the name or the help
// nor touch the file the template would lead to.
TEST_F(StoreRewrite, FavouriteGoesBackIntoItsOwnFileFieldsAsGiven) {
  root.Write(Group("%S% x"), IzbrEntry(1, "one", "") + IzbrEntry(2, "%P% two", "") + IzbrEntry(3, "three", ""));
  root.Write(Group("s x"), IzbrEntry(1, "other", ""));
  TStringList help;
  // The read fills this list, and the rewrite stores it through LinesToHexStream, as the expected
  // bytes below show.
  TIzbr izbr = IzbrToRead("%S% x", 2, &help);
  ASSERT_TRUE(ReadIzbr(izbr));
  EXPECT_EQ(izbr.Name, "%P% two");
  izbr.Name = "%P% renamed %V%";
  izbr.Icon = "b.bmp";
  help.Add("%F% help");
  // The expected entry below has no Value key, so a favourite's value is not written back.
  izbr.QuelmorParam.Value = "v";
  RewriteIzbr(izbr);

  EXPECT_EQ(root.Read(Group("%S% x")), IzbrEntry(1, "one", "") +
                                           "[Param_2]\r\nName=%P% renamed %V%\r\nHelp=" + LinesToHexStream(help) +
                                           "\r\nIcon=b.bmp\r\nFileName=cfg\\a.ltx\r\nFileSection=s\r\n"
                                           "FileParam=p\r\n\r\n" +
                                           IzbrEntry(3, "three", ""));
  EXPECT_EQ(root.Read(Group("s x")), IzbrEntry(1, "other", ""));
  EXPECT_FALSE(root.Exists(Group("p x")));
}

TEST_F(StoreRewrite, ProfileEntryGoesBackAtItsNumberEveryFieldAsGiven) {
  // Entry 2 has an extra key and Value ahead of the rest: the rewrite keeps both in place and adds
  // the missing keys after them in the writer's order.
  root.Write(Prof("%P%"), kGeneral + ProfEntry(1, "a", "1") +
                              "[Param_2]\r\nProfName=b\r\nExtra=kept\r\nValue=2\r\n\r\n" + ProfEntry(3, "c", "3"));
  TProfPar entry = ProfToRead("%P%", 2);
  ASSERT_TRUE(ReadProfPar(entry));
  entry.ProfName = "%S% b";
  entry.Icon = "i.bmp";
  entry.Enabled = true;
  entry.QuelmorParam.FileName = "cfg\\a.ltx";
  entry.QuelmorParam.Section = "s";
  entry.QuelmorParam.Param = "p";
  // The leading blank and the quotes must reach the file unchanged.
  entry.QuelmorParam.Value = " \"quoted\"";
  RewriteProfPar(entry);
  EXPECT_EQ(root.Read(Prof("%P%")),
            kGeneral + ProfEntry(1, "a", "1") +
                "[Param_2]\r\nProfName=%S% b\r\nExtra=kept\r\nValue= \"quoted\"\r\nIcon=i.bmp\r\nEnabled=1\r\n"
                "Remove=0\r\nFileName=cfg\\a.ltx\r\nSection=s\r\nParam=p\r\n\r\n" +
                ProfEntry(3, "c", "3"));
  EXPECT_FALSE(root.Exists(Prof("p")));
}

// A row whose file or entry went away (deleted, renumbered) creates nothing.
TEST_F(StoreRewrite, GoneFileOrEntryAndBadNumbersWriteNothing) {
  const std::string group = IzbrEntry(1, "one", "");
  const std::string prof = kGeneral + ProfEntry(1, "a", "1");
  root.Write(Group("g"), group);
  root.Write(Prof("p"), prof);
  struct Case {
    const char* what;
    AnsiString name;
    int index;
  };
  const Case cases[] = {
      {"missing file", "gone", 1}, {"entry beyond the last", "g", 2}, {"number 0", "g", 0}, {"negative", "g", -1}};
  for (const auto& c : cases) {
    TStringList help;
    TIzbr izbr = MakeIzbr(c.name, "n", &help);
    izbr.Index = c.index;
    RewriteIzbr(izbr);
    // The one profile file is named "p", so the cases naming "g" check that file.
    TProfPar p = MakeProfPar(c.name == "g" ? AnsiString("p") : c.name, "n", c.index);
    RewriteProfPar(p);
  }
  EXPECT_EQ(root.Read(Group("g")), group);
  EXPECT_EQ(root.Read(Prof("p")), prof);
  EXPECT_FALSE(root.Exists(Group("gone")));
  EXPECT_FALSE(root.Exists(Prof("gone")));
}

// The flag setters write back through the same path: a profile named after
// a placeholder keeps its own file.
TEST_F(StoreRewrite, FlagSettersUseTheProfilesOwnFile) {
  root.Write(Prof("%F%"), kGeneral + ProfEntry(1, "%S%", " v"));
  SetProfParRemove("%F%", 1, true);
  // The value read back loses its leading blank, so only Remove flips from 0 to 1 besides
  // "Value=v".
  std::string expected = kGeneral + ProfEntry(1, "%S%", "v");
  // 8 is the length of "Remove=0".
  expected.replace(expected.find("Remove=0"), 8, "Remove=1");
  EXPECT_EQ(root.Read(Prof("%F%")), expected);
  EXPECT_FALSE(root.Exists(Prof("a.ltx")));
}
