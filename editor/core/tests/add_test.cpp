#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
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

namespace {

TStringList Names(const std::vector<std::string>& names) {
  TStringList list;
  for (const auto& n : names) list.Add(n);
  return list;
}

// A game file of sections "sec_s" with keys "k0".., each value "v<s><k>"
// written with blanks around it.
std::string GameText(int sections, int keys) {
  std::string text;
  for (int s = 0; s < sections; ++s) {
    text += "[sec_" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < keys; ++k)
      text += "k" + std::to_string(k) + " =  v" + std::to_string(s) + std::to_string(k) + "  \r\n";
  }
  return text;
}

}  // namespace

class AddTest : public StoreWithBackupsFixture {
 protected:
  void SetUp() override {
    StoreWithBackupsFixture::SetUp();
    ContinueWork = true;
  }

  void WriteGame(const std::string& rel, const std::string& text) { root.Write("gamedata/" + rel, text); }

  // The search tab's template: the focused file, section and key, the
  // default names and the initial-value block.
  TIzbr IzbrTemplate(const AnsiString& file, const AnsiString& section = "") {
    TIzbr izbr;
    izbr.Group = "%F%";
    izbr.Name = "%P%";
    izbr.Help = &help;
    izbr.QuelmorParam.FileName = file;
    izbr.QuelmorParam.FullPath = GamePath + file;
    izbr.QuelmorParam.Section = section;
    return izbr;
  }
  TProfPar ProfTemplate(const AnsiString& file, const AnsiString& section = "") {
    TProfPar prof;
    prof.Profile = "%F%";
    prof.ProfName = "%P%";
    prof.Enabled = true;
    prof.Remove = false;
    prof.QuelmorParam.FileName = file;
    prof.QuelmorParam.FullPath = GamePath + file;
    prof.QuelmorParam.Section = section;
    return prof;
  }

  TIzbr ReadFavourite(const AnsiString& group, int index, TStringList& lines) {
    TIzbr izbr = IzbrToRead(group, index, &lines);
    EXPECT_TRUE(ReadIzbr(izbr)) << group << " " << index;
    return izbr;
  }

  std::string FirstCopy(const std::string& rel) { return "Backup/[first]/" + rel + ".bak"; }

  // Every file below the favourites and profiles folders.
  std::map<std::string, std::string> Targets() const {
    std::map<std::string, std::string> files;
    for (const char* folder : {"Pages", "Profiles"})
      for (const auto& e : fs::directory_iterator(root.Native() / folder))
        files[std::string(folder) + "/" + e.path().filename().string()] =
            root.Read(std::string(folder) + "/" + e.path().filename().string());
    return files;
  }

  TStringList help = InitialValueHelp();
  ScopedScriptedUi scripted;
  ScriptedUi& ui = scripted.ui;
};

TEST_F(AddTest, InitialValueBlock) {
  const TStringList lines = InitialValueHelp();
  ASSERT_EQ(lines.Count(), 4);
  EXPECT_EQ(lines[0], Ansi("Первоначальное значение:"));
  EXPECT_EQ(lines[1], "=============================");
  EXPECT_EQ(lines[2], "%V%");
  EXPECT_EQ(lines[3], "=============================");
}

// Three keys of one section with the search tab's defaults, into a group and
// into a profile.
TEST_F(AddTest, ThreeKeysOfASection) {
  const std::string game = "[wpn]\r\na = 1\r\nb=  two words \r\nc=\"3\"\r\n";
  WriteGame("config/w_pistol.ltx", game);
  const TStringList keys = Names({"a", "b", "c"});
  const char* values[] = {"1", "two words", "\"3\""};

  AddParamsToIzbr(keys, IzbrTemplate("config\\w_pistol.ltx", "wpn"), 0, 1000, true);
  EXPECT_EQ(CountEntries("w_pistol.ltx", true), 3);
  for (int i = 0; i < 3; ++i) {
    TStringList lines;
    const TIzbr izbr = ReadFavourite("w_pistol.ltx", i + 1, lines);
    EXPECT_EQ(izbr.Name, keys[i]);
    EXPECT_EQ(izbr.QuelmorParam.FileName, "config\\w_pistol.ltx");
    EXPECT_EQ(izbr.QuelmorParam.Section, "wpn");
    EXPECT_EQ(izbr.QuelmorParam.Param, keys[i]);
    EXPECT_EQ(izbr.Icon, "");
    ASSERT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines[0], help[0]);
    EXPECT_EQ(lines[2], values[i]);
  }
  EXPECT_EQ(help[2], "%V%");  // the caller's lines stay as they were
  EXPECT_EQ(root.Read(FirstCopy("config/w_pistol.ltx")), game);
  EXPECT_EQ(ui.progressShows, 1);
  EXPECT_EQ(ui.progressCloses, 1);
  EXPECT_EQ(ui.pumps, 3 + 1);  // one per key, one in the backup copy

  // Adding again appends again; the first copy keeps the first state.
  WriteGame("config/w_pistol.ltx", game + "d=4\r\n");
  AddParamsToIzbr(keys, IzbrTemplate("config\\w_pistol.ltx", "wpn"), 0, 1000, true);
  EXPECT_EQ(CountEntries("w_pistol.ltx", true), 6);
  EXPECT_EQ(root.Read(FirstCopy("config/w_pistol.ltx")), game);

  AddParamsToProf(keys, ProfTemplate("config\\w_pistol.ltx", "wpn"), 0, 1000, false);
  EXPECT_TRUE(ProfileIsSafe("w_pistol.ltx"));
  EXPECT_EQ(TIniFile(ProfPath + "w_pistol.ltx.prof").ReadString("General", "Safe", ""), "1");
  EXPECT_EQ(CountEntries("w_pistol.ltx", false), 3);
  for (int i = 0; i < 3; ++i) {
    TProfPar prof = ProfToRead("w_pistol.ltx", i + 1);
    ReadProfPar(prof);
    EXPECT_EQ(prof.ProfName, keys[i]);
    EXPECT_TRUE(prof.Enabled);
    EXPECT_FALSE(prof.Remove);
    EXPECT_EQ(prof.QuelmorParam.Param, keys[i]);
    EXPECT_EQ(prof.QuelmorParam.Value, values[i]);
  }
}

// A target "%S%": each section's keys go to the group or profile of its name.
TEST_F(AddTest, TargetNamedAfterTheSection) {
  WriteGame("a.ltx", GameText(3, 2));
  TIzbr izbr = IzbrTemplate("a.ltx");
  izbr.Group = "%S%";
  TProfPar prof = ProfTemplate("a.ltx");
  prof.Profile = "%S%";
  AddSectionsToIzbr(Names({"sec_0", "sec_2"}), izbr, 0, 1000, false);
  AddSectionsToProf(Names({"sec_0", "sec_2"}), prof, 0, 1000, false);
  for (bool favourites : {true, false}) {
    EXPECT_EQ(CountEntries("sec_0", favourites), 2);
    EXPECT_EQ(CountEntries("sec_1", favourites), 0);
    EXPECT_EQ(CountEntries("sec_2", favourites), 2);
  }
  TStringList lines;
  EXPECT_EQ(ReadFavourite("sec_2", 2, lines).QuelmorParam.Param, "k1");
  EXPECT_EQ(lines[2], "v21");
}

// Two files, the first without sections: its share passes with no entry, and
// both are copied. A named section without keys still sets the gauge.
TEST_F(AddTest, FileWithoutSectionsAndSectionWithoutKeys) {
  WriteGame("empty.ltx", "; nothing here\r\n");
  WriteGame("b.ltx", GameText(1, 2));
  AddFilesToIzbr(Names({"empty.ltx", "b.ltx"}), IzbrTemplate(""), true);
  EXPECT_EQ(CountEntries("empty.ltx", true), 0);
  EXPECT_EQ(CountEntries("b.ltx", true), 2);
  EXPECT_TRUE(root.Exists(FirstCopy("empty.ltx")));
  EXPECT_TRUE(root.Exists(FirstCopy("b.ltx")));
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{500, 750, 1000}));

  ui.gaugePositions.clear();
  AddSectionsToProf(Names({"missing", "sec_0"}), ProfTemplate("b.ltx"), 100, 300, true);
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{100, 200, 250, 300}));
  EXPECT_EQ(CountEntries("b.ltx", false), 2);

  // No keys at all: nothing written, the gauge still set, the copy still made.
  ui.gaugePositions.clear();
  fs::remove_all(root.Native() / "Backup");
  AddParamsToProf(TStringList(), ProfTemplate("b.ltx", "sec_0"), 40, 60, true);
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{40}));
  EXPECT_EQ(CountEntries("b.ltx", false), 2);
  EXPECT_TRUE(root.Exists(FirstCopy("b.ltx")));

  // No files: no window, nothing written.
  const int shows = ui.progressShows;
  AddFilesToProf(TStringList(), ProfTemplate(""), true);
  EXPECT_EQ(ui.progressShows, shows);
}

// Cancel clicked while the second of five keys is written: it is seen at the
// pump before the third, which is still written; nothing further starts, and
// the current file is still copied.
TEST_F(AddTest, CancelStopsEveryLevel) {
  WriteGame("a.ltx", GameText(2, 5));
  WriteGame("b.ltx", GameText(1, 1));
  // Pumps: file a (1), its first section (2), keys 1 to 3 (3, 4, 5).
  ui.onPump = [](int pump) {
    if (pump == 5) ContinueWork = false;
  };
  AddFilesToIzbr(Names({"a.ltx", "b.ltx"}), IzbrTemplate(""), true);
  EXPECT_EQ(CountEntries("a.ltx", true), 3);
  TStringList lines;
  EXPECT_EQ(ReadFavourite("a.ltx", 3, lines).QuelmorParam.Param, "k2");
  EXPECT_FALSE(root.Exists(Group("b.ltx")));
  EXPECT_TRUE(root.Exists(FirstCopy("a.ltx")));
  EXPECT_FALSE(root.Exists(FirstCopy("b.ltx")));
  EXPECT_EQ(ui.pumps, 6);  // the five above and the one in the copy
  EXPECT_FALSE(ui.ProgressShowing());
  EXPECT_EQ(ui.progressCloses, 1);
}

// Three files of two sections of three keys: the shares and their steps,
// every division dropping its remainder.
TEST_F(AddTest, GaugePositions) {
  for (const char* f : {"a.ltx", "b.ltx", "c.ltx"}) WriteGame(f, GameText(2, 3));
  AddFilesToProf(Names({"a.ltx", "b.ltx", "c.ltx"}), ProfTemplate(""), false);
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{0,   55,  110, 165, 166, 221, 276, 331, 333, 388, 443, 498,
                                                 499, 554, 609, 664, 666, 721, 776, 831, 832, 887, 942, 997}));
  EXPECT_EQ(CountEntries("c.ltx", false), 6);
}

// More than 1,000 files: each file's share is 0 and the gauge stays there.
TEST_F(AddTest, MoreFilesThanGaugeSteps) {
  WriteGame("f0.ltx", GameText(1, 2));
  std::vector<std::string> files;
  for (int i = 0; i < 1001; ++i) files.push_back("f" + std::to_string(i) + ".ltx");
  AddFilesToIzbr(Names(files), IzbrTemplate(""), false);
  EXPECT_EQ(CountEntries("f0.ltx", true), 2);
  ASSERT_FALSE(ui.gaugePositions.empty());
  for (int pos : ui.gaugePositions) EXPECT_EQ(pos, 0);
}

// The window is shown and closed by the outermost level only: a level that
// finds it up leaves it up.
TEST_F(AddTest, WindowBelongsToTheOutermostLevel) {
  WriteGame("a.ltx", GameText(2, 2));
  AddSectionsToIzbr(Names({"sec_0", "sec_1"}), IzbrTemplate("a.ltx"), 0, 1000, false);
  EXPECT_EQ(ui.progressShows, 1);
  EXPECT_EQ(ui.progressCloses, 1);

  ui.ProgressShow();
  AddParamsToIzbr(Names({"k0"}), IzbrTemplate("a.ltx", "sec_0"), 0, 1000, false);
  AddSectionsToProf(Names({"sec_0"}), ProfTemplate("a.ltx"), 0, 1000, false);
  EXPECT_TRUE(ui.ProgressShowing());
  EXPECT_EQ(ui.progressShows, 2);
  EXPECT_EQ(ui.progressCloses, 1);
  ui.ProgressClose();
  EXPECT_EQ(CountEntries("a.ltx", true), 5);
  EXPECT_EQ(CountEntries("a.ltx", false), 2);
}

// The files come out byte for byte as one WriteIzbr / WriteProfPar per key:
// targets named by file, section and key, an entry name ending in a blank
// (which the next write's reload drops), targets with comments and entries,
// one spelt in another letter case than the name its template gives.
TEST_F(AddTest, SameBytesAsOneWritePerKey) {
  WriteGame("w_a.ltx", GameText(3, 4) + "[sec_1]\r\nk9=repeated header\r\n");
  WriteGame("dir/w_b.ltx", "[sec_0]\r\nk0 = \"quoted\" \r\nk1=\r\n" + GameText(3, 4).substr(9));
  const TStringList files = Names({"w_a.ltx", "dir\\w_b.ltx"});
  auto startFiles = [&] {
    for (const char* folder : {"Pages", "Profiles"}) {
      fs::remove_all(root.Native() / folder);
      fs::create_directories(root.Native() / folder);
    }
    const std::string old = "; mine\r\n[Param_1]\r\nName = old \r\n\r\n[Param_2]\r\nName=old2\r\n";
    root.Write(Group("W_A.LTX"), old);
    root.Write(Group("SEC_1"), old);
    root.Write(Group("k2"), old);
    root.Write(Prof("W_A.LTX"), "[General]\r\nSafe=0\r\n; mine\r\n[Param_1]\r\nValue= kept blank\r\n");
    root.Write(Prof("Sec_2"), "[General]\r\nSafe=0\r\n");
  };
  for (const char* target : {"%F%", "%S%", "%P%"}) {
    TIzbr izbr = IzbrTemplate("");
    izbr.Group = target;
    izbr.Name = "%P% ";
    TProfPar prof = ProfTemplate("");
    prof.Profile = target;
    prof.ProfName = "%P% ";

    startFiles();
    AddFilesToIzbr(files, izbr, false);
    AddFilesToProf(files, prof, false);
    const auto added = Targets();

    startFiles();
    for (const AnsiString& file : files.Strings()) {
      izbr.QuelmorParam.FileName = prof.QuelmorParam.FileName = file;
      izbr.QuelmorParam.FullPath = prof.QuelmorParam.FullPath = GamePath + file;
      TStringList sections, keys;
      TIniFile(GamePath + file).ReadSectionNames(sections);
      for (const AnsiString& section : sections.Strings()) {
        TIniFile(GamePath + file).ReadKeyNames(section, keys);
        for (const AnsiString& key : keys.Strings()) {
          izbr.QuelmorParam.Section = prof.QuelmorParam.Section = section;
          izbr.QuelmorParam.Param = prof.QuelmorParam.Param = key;
          ReadWholeParamFromGameFile(izbr.QuelmorParam);
          prof.QuelmorParam.Value = izbr.QuelmorParam.Value;
          izbr.Index = prof.Index = 0;
          WriteIzbr(izbr);
          WriteProfPar(prof);
        }
      }
    }
    // Entries go by file: all favourites of a file before its profile entries
    // in the add, interleaved here; each kind has its own files, so the
    // order between the two kinds does not matter.
    EXPECT_EQ(added, Targets()) << target;
    if (std::string(target) == "%F%") {
      // Only the last entry of a file keeps the blank that a reload drops.
      const std::string& last = added.at("Pages/w_b.ltx.izbr");
      EXPECT_EQ(last.find("Name=k3 \r\n"), last.rfind("Name=k"));
      EXPECT_NE(last.find("Name=k0\r\n"), std::string::npos);
      EXPECT_EQ(added.at("Pages/W_A.LTX.izbr").find("; mine"), std::string::npos);
    }
    EXPECT_GT(added.size(), 5u) << target;
  }
}

// Name lists and values are read whole: a section of 2,000 keys and a file
// of 3,001 sections are added entirely, with their counts; a value of 3,000
// characters is kept whole.
TEST_F(AddTest, LongListsAndValuesAreAddedWhole) {
  std::string text = "[big]\r\n";
  for (int k = 0; k < 2000; ++k) text += "key_number_" + std::to_string(10000 + k) + "=" + std::to_string(k) + "\r\n";
  for (int s = 0; s < 3000; ++s)
    text += "[section_number_" + std::to_string(10000 + s) + "]\r\nx=" + std::to_string(s) + "\r\n";
  const std::string longValue(3000, 'v');
  text += "[long]\r\nvalue=" + longValue + "\r\n";
  WriteGame("big.ltx", text);

  TStringList keys;
  TIniFile(GamePath + "big.ltx").ReadKeyNames("big", keys);
  ASSERT_EQ(keys.Count(), 2000);
  AddParamsToIzbr(keys, IzbrTemplate("big.ltx", "big"), 0, 1000, false);
  EXPECT_EQ(CountEntries("big.ltx", true), 2000);
  TStringList lines;
  EXPECT_EQ(ReadFavourite("big.ltx", 2000, lines).QuelmorParam.Param, "key_number_11999");
  EXPECT_EQ(lines[2], "1999");

  AddFilesToProf(Names({"big.ltx"}), ProfTemplate(""), false);
  EXPECT_EQ(CountEntries("big.ltx", false), 5001);
  TProfPar last = ProfToRead("big.ltx", 5001);
  ReadProfPar(last);
  EXPECT_EQ(last.QuelmorParam.Section, "long");
  EXPECT_EQ(last.QuelmorParam.Value, longValue);
  TProfPar before = ProfToRead("big.ltx", 5000);
  ReadProfPar(before);
  EXPECT_EQ(before.QuelmorParam.Section, "section_number_12999");

  TIzbr izbr = IzbrTemplate("big.ltx", "long");
  izbr.Group = "long";
  AddParamsToIzbr(Names({"value"}), izbr, 0, 1000, false);
  EXPECT_EQ(ReadFavourite("long", 1, lines).QuelmorParam.Param, "value");
  EXPECT_EQ(lines[2], longValue);
}

// A file with a gap in its numbers keeps its entries: the new one is 4.
TEST_F(AddTest, AppendsAfterTheHighestNumber) {
  WriteGame("a.ltx", GameText(1, 1));
  root.Write(Group("a.ltx"), "[Param_1]\r\nName=one\r\n[Param_3]\r\nName=three\r\n");
  root.Write(Prof("a.ltx"), "[General]\r\nSafe=0\r\n[Param_1]\r\nProfName=one\r\n[Param_3]\r\nProfName=three\r\n");
  AddParamsToIzbr(Names({"k0"}), IzbrTemplate("a.ltx", "sec_0"), 0, 1000, false);
  AddParamsToProf(Names({"k0"}), ProfTemplate("a.ltx", "sec_0"), 0, 1000, false);
  TMemIniFile group(IzbrPath + "a.ltx.izbr");
  EXPECT_EQ(group.ReadString("Param_1", "Name", ""), "one");
  EXPECT_EQ(group.ReadString("Param_3", "Name", ""), "three");
  EXPECT_EQ(group.ReadString("Param_4", "Name", ""), "k0");
  TMemIniFile profile(ProfPath + "a.ltx.prof");
  EXPECT_EQ(profile.ReadString("Param_1", "ProfName", ""), "one");
  EXPECT_EQ(profile.ReadString("Param_3", "ProfName", ""), "three");
  EXPECT_EQ(profile.ReadString("Param_4", "ProfName", ""), "k0");
  EXPECT_EQ(profile.ReadString("General", "Safe", ""), "0");
}

// A read-only target among others: the failure comes when the targets are
// written at the end; that file keeps its bytes, the others are written, the
// error reaches the caller and the window is closed.
TEST_F(AddTest, TargetThatCannotBeWritten) {
  WriteGame("a.ltx", GameText(3, 2));
  const std::string old = "[Param_1]\r\nName=old\r\n";
  root.Write(Group("sec_1"), old);
  root.Write(Prof("sec_1"), old);
  for (const char* rel : {"Pages/sec_1.izbr", "Profiles/sec_1.prof"})
    fs::permissions(root.Native() / rel, fs::perms::owner_read | fs::perms::group_read);
  TIzbr izbr = IzbrTemplate("a.ltx");
  izbr.Group = "%S%";
  TProfPar prof = ProfTemplate("a.ltx");
  prof.Profile = "%S%";
  const TStringList sections = Names({"sec_0", "sec_1", "sec_2"});
  struct Case {
    bool favourites;
    AnsiString path;
    std::function<void()> run;
  };
  const Case cases[] = {
      {true, IzbrPath + "sec_1.izbr", [&] { AddSectionsToIzbr(sections, izbr, 0, 1000, true); }},
      {false, ProfPath + "sec_1.prof", [&] { AddFilesToProf(Names({"a.ltx"}), prof, true); }},
  };
  for (const Case& c : cases) {
    const int closes = ui.progressCloses;
    try {
      c.run();
      ADD_FAILURE() << c.path << ": no error";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file \"" + c.path + "\". " + SysErrorMessage(EACCES));
    }
    EXPECT_FALSE(ui.ProgressShowing());
    EXPECT_EQ(ui.progressCloses, closes + 1);
    EXPECT_EQ(CountEntries("sec_0", c.favourites), 2);
    EXPECT_EQ(CountEntries("sec_2", c.favourites), 2);
  }
  EXPECT_EQ(root.Read(Group("sec_1")), old);
  EXPECT_EQ(root.Read(Prof("sec_1")), old);
}

// An error on the way (a target that cannot be read) ends the call at that
// entry; what was appended before it is written and the window is closed.
TEST_F(AddTest, ErrorOnTheWayKeepsWhatCameBefore) {
  WriteGame("a.ltx", GameText(2, 2));
  fs::create_directories(root.Native() / "Pages" / "sec_1.izbr");  // no file to be read
  TIzbr izbr = IzbrTemplate("");
  izbr.Group = "%S%";
  EXPECT_THROW(AddFilesToIzbr(Names({"a.ltx"}), izbr, false), Exception);
  EXPECT_FALSE(ui.ProgressShowing());
  EXPECT_EQ(ui.progressCloses, 1);
  EXPECT_EQ(CountEntries("sec_0", true), 2);
}
