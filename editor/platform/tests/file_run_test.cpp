#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StringList.h"
#include "support/TempDir.h"

using platform_test::TempDir;

namespace {

// What the editor's own steps show of the files, with and without a run: a
// run takes what it found out as staying so, but every deletion, rename and
// whole-file write of the editor's own is seen at once, as without it.
std::vector<std::string> Observe(const TempDir& dir, bool inRun) {
  const AnsiString a = dir.Win() + "a.ini", b = dir.Win() + "b.ini", c = dir.Win() + "sub\\c.ini";
  const AnsiString upper = dir.Win() + "A.INI", folder = dir.Win() + "sub\\";
  dir.Write("a.ini", "[s]\r\nk=1\r\n");
  dir.Write("b.ini", "[s]\r\nk=from b\r\n");
  dir.Write("Var.ini", "[s]\r\nk=variant\r\n");
  dir.Mkdir("sub");
  std::vector<std::string> seen;
  const auto look = [&](const char* step) {
    std::string line = step;
    for (const AnsiString& name : {a, upper, c, dir.Win() + "var.ini"})
      line += " | " + std::string(FileExists(name) ? "file " : "none ") + TIniFile(name).ReadString("s", "k", "-") +
              " " + ToNativePath(name).substr(dir.Native().size());
    seen.push_back(line);
  };
  std::optional<TFileRun> run;
  if (inRun) run.emplace();
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"start", [] {}},
      {"ini write", [&] { TIniFile(a).WriteString("s", "k", "2"); }},
      {"whole write", [&] { WriteFileAtomic(a, "[s]\r\nk=3\r\n"); }},
      {"copy over", [&] { CopyFileBytes(b, a); }},
      {"rename", [&] { ASSERT_TRUE(RenameFile(a, c)); }},
      {"ini write creates", [&] { TIniFile(a).WriteString("s", "k", "new"); }},
      {"delete", [&] { ASSERT_TRUE(DeleteFile(c)); }},
      {"mem write",
       [&] {
         TMemIniFile mem(a);
         mem.WriteString("s", "k", "mem");
         mem.UpdateFile();
       }},
      {"list write",
       [&] {
         TStringList lines;
         lines.Add("[s]");
         lines.Add("k=list");
         lines.SaveToFile(c);
       }},
      {"rename back",
       [&] {
         ASSERT_TRUE(DeleteFile(a));
         ASSERT_TRUE(RenameFile(c, upper));
       }},
      {"folder gone",
       [&] {
         ASSERT_TRUE(RemoveDir(folder));
         ASSERT_TRUE(CreateDir(folder));
       }},
  };
  for (const auto& [name, step] : steps) {
    step();
    look(name);
  }
  return seen;
}

TEST(FileRun, TheEditorsOwnChangesAreSeenAsWithoutARun) {
  std::vector<std::string> plain, inRun;
  {
    TempDir dir;
    plain = Observe(dir, false);
  }
  {
    TempDir dir;
    inRun = Observe(dir, true);
  }
  EXPECT_EQ(inRun, plain);
  // The steps did what they say.
  ASSERT_EQ(plain.size(), 11u);
  EXPECT_NE(plain[3].find("file from b /a.ini"), std::string::npos) << plain[3];
  EXPECT_NE(plain[4].find("none - /a.ini"), std::string::npos) << plain[4];
  EXPECT_NE(plain[9].find("file list /A.INI"), std::string::npos) << plain[9];
  EXPECT_NE(plain[0].find("file variant /Var.ini"), std::string::npos) << plain[0];
}

// Runs nest: the inner one's end leaves the outer one's memory alone, and
// each run and each forgetting has a number of its own.
TEST(FileRun, RunsNestAndForgettingRenumbers) {
  EXPECT_EQ(platform_detail::FileRunNumber(), 0u);
  std::uint64_t outer = 0;
  {
    TFileRun run;
    outer = platform_detail::FileRunNumber();
    EXPECT_NE(outer, 0u);
    {
      TFileRun inner;
      EXPECT_EQ(platform_detail::FileRunNumber(), outer);
    }
    EXPECT_EQ(platform_detail::FileRunNumber(), outer);
    platform_detail::ForgetRunFiles();
    EXPECT_NE(platform_detail::FileRunNumber(), outer);
    EXPECT_NE(platform_detail::FileRunNumber(), 0u);
  }
  EXPECT_EQ(platform_detail::FileRunNumber(), 0u);
  TFileRun next;
  EXPECT_GT(platform_detail::FileRunNumber(), outer);
}

}  // namespace
