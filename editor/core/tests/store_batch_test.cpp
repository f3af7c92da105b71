#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Profile_Izbr_Function.h"
#include "platform/Exceptions.h"
#include "store_fixture.h"

namespace fs = std::filesystem;

namespace {

// Every file below the favourites and profiles folders, by relative name.
std::map<std::string, std::string> Snapshot(const TempFolder& root) {
  std::map<std::string, std::string> files;
  for (const char* folder : {"Pages", "Profiles"})
    for (const auto& e : fs::directory_iterator(root.Native() / folder))
      files[std::string(folder) + "/" + e.path().filename().string()] =
          root.Read(std::string(folder) + "/" + e.path().filename().string());
  return files;
}

// One entry to append: a favourite or a profile entry.
struct Append {
  bool favourite;
  AnsiString target;  // group or profile name, template included
  AnsiString name;
  AnsiString value;
};

}  // namespace

class StoreBatch : public StoreFixture {
 protected:
  void WriteStartFiles() {
    for (const char* folder : {"Pages", "Profiles"}) {
      fs::remove_all(root.Native() / folder);
      fs::create_directories(root.Native() / folder);
    }
    // Comments, blanks around values and lines before the first header: gone
    // at the first load, in either way of writing.
    root.Write(Group("mixed"), "; mine\r\n[Param_1]\r\nName = spaced \r\n\r\n; between\r\n[Param_2]\r\nName=b\r\n");
    root.Write(Group("Twin"), "[Param_1]\r\nName=upper\r\n");
    root.Write(Group("twin"), "[Param_1]\r\nName=lower\r\n[Param_2]\r\nName=lower2\r\n");
    root.Write(Group("gap"), "[Param_1]\r\nName=a\r\n[Param_3]\r\nName=c\r\n");
    root.Write(Prof("prof"), "[General]\r\nSafe=0\r\n[Param_1]\r\nProfName=x\r\nValue= kept blank\r\n");
    root.Write(Prof("pgap"), "[General]\r\nSafe=1\r\n[Param_1]\r\nProfName=a\r\n[Param_3]\r\nProfName=c\r\n");
  }

  TStringList help;

  int AppendOne(const Append& a, TEntryBatch* batch) {
    if (a.favourite) {
      TIzbr izbr = MakeIzbr(a.target, a.name, &help);
      izbr.QuelmorParam.Value = a.value;
      izbr.Index = 7;  // ignored by the batch; the single writer is handed 0
      if (batch) return batch->AppendIzbr(izbr);
      izbr.Index = 0;
      WriteIzbr(izbr);
      return izbr.Index;
    }
    TProfPar p = MakeProfPar(a.target, a.name, 0);
    p.QuelmorParam.Value = a.value;
    if (batch) return batch->AppendProfPar(p);
    WriteProfPar(p);
    return p.Index;
  }
};

// The batch leaves every file byte for byte as one write per entry does.
TEST_F(StoreBatch, FilesEndAsOneWritePerEntryLeavesThem) {
  help.Add(" %V% help ");
  help.Add("");
  const std::vector<Append> appends = {
      {true, "%F%", "%P% ", " 30 "},       // group named after the game file, entry name with a trailing blank
      {false, "prof", "%S% ", " 30"},      // value with a leading blank, then reloaded
      {true, "%S%", "n1", "v"},            // group named after the section
      {true, "%F%", " second", "v"},       // the first "%F%" entry is reloaded now
      {true, "MIXED", "other case", "v"},  // existing file spelt in other letter case
      {true, "mixed", "same file", ""},
      {true, "Twin", "t1", ""},  // two files differing only in case stay two
      {true, "twin", "t2", ""},
      {true, "Fresh", "f1", ""},  // a new file, then named in other case: one file
      {true, "FRESH", "f2", ""},
      {true, "gap", "after the gap", ""},  // appended after the highest number in use
      {false, "pgap", "after the gap", " x"},
      {false, "%P%", "new profile", " y "},  // "General" added first
      {false, "%P%", "second", " z"},
      {false, "prof", "last", "  end  "},
      {true, "%P%", "%P% ", ""},
  };
  WriteStartFiles();
  std::vector<int> single;
  for (const Append& a : appends) single.push_back(AppendOne(a, nullptr));
  const auto expected = Snapshot(root);

  WriteStartFiles();
  std::vector<int> batched;
  {
    TEntryBatch batch;
    for (const Append& a : appends) batched.push_back(AppendOne(a, &batch));
    batch.Flush();
  }
  EXPECT_EQ(batched, single);
  EXPECT_EQ(Snapshot(root), expected);
  EXPECT_EQ(expected.size(), 11u) << "w_pistol.ltx, wpn_pistol, ammo, mixed, Twin, twin, Fresh, gap; prof, pgap, ammo";
  EXPECT_EQ(single[10], 4) << "Param_3 is not overwritten";
  EXPECT_NE(expected.at(Group("gap")).find("[Param_3]\r\nName=c\r\n"), std::string::npos);
  EXPECT_EQ(single[11], 4);
  EXPECT_NE(expected.at(Prof("pgap")).find("[Param_3]\r\nProfName=c\r\n"), std::string::npos);
}

TEST_F(StoreBatch, TargetRuleIsTheSingleWritersAndNamesOneFile) {
  TStringList h;
  TIzbr izbr = MakeIzbr("%F% x", "n", &h);
  EXPECT_EQ(IzbrTargetFileName(izbr), IzbrPath + "w_pistol.ltx x.izbr");
  TProfPar p = MakeProfPar("%S%", "n", 0);
  EXPECT_EQ(ProfTargetFileName(p), ProfPath + "wpn_pistol.prof");

  root.Write(Group("Twin"), "");
  root.Write(Group("twin"), "");
  root.Write(Group("One"), "");
  EXPECT_TRUE(SameTargetFile(IzbrPath + "one.izbr", IzbrPath + "ONE.izbr"));
  EXPECT_FALSE(SameTargetFile(IzbrPath + "Twin.izbr", IzbrPath + "twin.izbr"));
  EXPECT_TRUE(SameTargetFile(IzbrPath + "New.izbr", IzbrPath + "nEW.izbr"));
  EXPECT_FALSE(SameTargetFile(IzbrPath + "New.izbr", ProfPath + "New.izbr"));
  EXPECT_FALSE(SameTargetFile(IzbrPath + "One.izbr", IzbrPath + "New.izbr"));
}

// A target that cannot be written keeps its old bytes whole; the others are
// written all the same, and the first failure reaches the caller.
TEST_F(StoreBatch, FailingTargetsKeepTheirBytesOthersAreWrittenFirstErrorReported) {
  const std::string big = "[Param_1]\r\nName=" + std::string(100000, 'b') + "\r\n";
  root.Write(Group("small"), "[Param_1]\r\nName=s\r\n");
  root.Write(Group("big"), big);
  root.Write(Prof("p"), "[General]\r\nSafe=1\r\n");
  TEntryBatch batch;
  for (const char* g : {"small", "big", "nofolder\\x", "small"}) {
    TIzbr izbr = MakeIzbr(g, "n", &help);
    batch.AppendIzbr(izbr);
  }
  TProfPar p = MakeProfPar("p", "e", 0);
  batch.AppendProfPar(p);
  // Only the big file's write gets that far.
  SetWriteFailureForTests([](std::size_t written) { return written > 50000; });
  try {
    batch.Flush();
    ADD_FAILURE() << "the failure was swallowed";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot create file \"" + IzbrPath + "big.izbr\". ", 0), 0u) << e.Message();
  }
  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(root.Read(Group("big")), big);
  EXPECT_FALSE(root.Exists("Pages/nofolder"));
  const std::string small = root.Read(Group("small"));
  EXPECT_NE(small.find("[Param_3]"), std::string::npos);
  EXPECT_NE(root.Read(Prof("p")).find("[Param_1]\r\nProfName=e"), std::string::npos);

  // The batch is empty again: a second flush writes nothing.
  root.Write(Group("small"), "changed outside");
  batch.Flush();
  EXPECT_EQ(root.Read(Group("small")), "changed outside");
}

// An entry that cannot be written leaves its file in memory as it was; the
// entries before it are written when the batch goes away, as single writes
// would have left them.
TEST_F(StoreBatch, RefusedEntryLeavesNoPartOfItselfAndEarlierEntriesStay) {
  const std::string text = "[Param_1]\r\nName=a\r\n";
  root.Write(Group("g"), text);
  {
    TEntryBatch batch;
    TIzbr first = MakeIzbr("g", "first", &help);
    EXPECT_EQ(batch.AppendIzbr(first), 2);
    TIzbr bad = MakeIzbr("g", "bad", &help);
    bad.Icon = "line\r\nbreak";
    EXPECT_THROW(batch.AppendIzbr(bad), EIniFileException);
    TProfPar badProf = MakeProfPar("new", "bad", 0);
    badProf.QuelmorParam.Value = "x\ny";
    EXPECT_THROW(batch.AppendProfPar(badProf), EIniFileException);
    TIzbr incomplete = MakeIzbr("g", "", &help);
    incomplete.Index = 5;
    EXPECT_EQ(batch.AppendIzbr(incomplete), 0);
    EXPECT_EQ(incomplete.Index, 5);
  }
  const std::string result = root.Read(Group("g"));
  EXPECT_EQ(result.find("[Param_3]"), std::string::npos);
  EXPECT_EQ(result.find("bad"), std::string::npos);
  EXPECT_NE(result.find("[Param_2]\r\nName=first\r\n"), std::string::npos);
  EXPECT_FALSE(root.Exists(Prof("new")));
}
