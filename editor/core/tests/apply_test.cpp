#include <gtest/gtest.h>

#include <filesystem>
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

// One entry of a profile file as the test writes it.
struct Entry {
  bool enabled;
  std::string file, section, key, value;
  bool remove = false;
};

// A program folder whose profiles, game files and backups lie below it.
class ApplyTest : public StoreWithBackupsFixture {
 protected:
  // The profile file's text, "General" first, entries numbered from 1.
  static std::string ProfileText(bool safe, const std::vector<Entry>& entries) {
    std::string text = std::string("[General]\r\nSafe=") + (safe ? "1" : "0") + "\r\n\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      text += "[Param_" + std::to_string(i + 1) + "]\r\nProfName=e" + std::to_string(i + 1) +
              "\r\nIcon=\r\nEnabled=" + (e.enabled ? "1" : "0") + "\r\nRemove=" + (e.remove ? "1" : "0") +
              "\r\nFileName=" + e.file + "\r\nSection=" + e.section + "\r\nParam=" + e.key + "\r\nValue=" + e.value +
              "\r\n\r\n";
    }
    return text;
  }
  void WriteProfile(const std::string& name, bool safe, const std::vector<Entry>& entries) {
    root.Write(Prof(name), ProfileText(safe, entries));
  }

  void WriteGame(const std::string& rel, const std::string& text) { root.Write("gamedata/" + rel, text); }
  std::string ReadGame(const std::string& rel) { return root.Read("gamedata/" + rel); }
  bool HasKey(const AnsiString& file, const AnsiString& section, const AnsiString& key) {
    return TIniFile(GamePath + file).ValueExists(section, key);
  }
  AnsiString GameValue(const AnsiString& file, const AnsiString& section, const AnsiString& key) {
    return TIniFile(GamePath + file).ReadString(section, key, "<none>");
  }

  // The backup copy of a game file in the set of the test's minute.
  std::string DatedCopy(const std::string& rel) { return "Backup/" + FormatBackupTime() + "/" + rel + ".bak"; }

  ScopedScriptedUi scoped;
  ScriptedUi& ui = scoped.ui;
};

}  // namespace

TEST_F(ApplyTest, ProfileWithoutEntriesDoesNothingAtAll) {
  root.Write(Prof("general"), "[General]\r\nSafe=0\r\n");
  root.Write(Prof("nosections"), "; only a comment\r\n");
  for (const AnsiString name : {"general", "missing", "", "nosections"}) {
    SCOPED_TRACE(name);
    ContinueWork = false;
    ApplyProfile(name, true, true);
    EXPECT_EQ(ui.pumps, 0);
    EXPECT_TRUE(ui.gaugePositions.empty());
    EXPECT_FALSE(ui.ProgressShowing());
    EXPECT_EQ(ui.progressShows, 0) << "no window for a profile without entries";
    EXPECT_FALSE(ContinueWork) << "the flag is not touched";
  }
  EXPECT_FALSE(root.Exists("Backup"));
  EXPECT_EQ(ui.progressShows, ui.progressCloses);
}

TEST_F(ApplyTest, EnabledEntriesAreWrittenAndEveryEntryAdvancesTheGauge) {
  WriteGame("a.ltx", "[s]\r\nk1=1\r\nk2=2\r\nk3=3\r\n");
  WriteProfile(
      "p", true,
      {{true, "a.ltx", "s", "k1", "333"}, {false, "a.ltx", "s", "k2", "666"}, {true, "a.ltx", "s", "k3", "999"}});
  ContinueWork = false;  // a stale Cancel of an earlier operation stops nothing
  std::vector<bool> showingAtPump;
  ui.onPump = [&](int) { showingAtPump.push_back(ui.ProgressShowing()); };

  ApplyProfile("p", true, false);

  EXPECT_EQ(GameValue("a.ltx", "s", "k1"), "333");
  EXPECT_EQ(GameValue("a.ltx", "s", "k2"), "2");
  EXPECT_EQ(GameValue("a.ltx", "s", "k3"), "999");
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{333, 666, 999}));
  EXPECT_EQ(showingAtPump, (std::vector<bool>{true, true, true})) << "one pump at the top of each entry";
  EXPECT_EQ(ui.progressShows, 1);
  EXPECT_EQ(ui.progressCloses, 1);
  EXPECT_FALSE(ui.ProgressShowing());
  EXPECT_EQ(ui.GaugePos(), 0);
  EXPECT_TRUE(ContinueWork) << "a full run leaves the flag set";
  EXPECT_TRUE(ui.asks.empty());
  EXPECT_FALSE(root.Exists("Backup"));
}

TEST_F(ApplyTest, SafeProfileSkipsMissingItemsSilentlyOthersCreateThem) {
  for (const bool safe : {true, false}) {
    SCOPED_TRACE(safe ? "safe" : "not safe");
    fs::remove_all(root.Native() / "gamedata");
    WriteGame("a.ltx", "[s]\r\nk1=1\r\nk5=5\r\n");
    WriteProfile("p", safe,
                 {{true, "a.ltx", "s", "k1", "one"},
                  {true, "a.ltx", "s", "newkey", "two"},
                  {true, "a.ltx", "newsec", "k", "three"},
                  {true, "new.ltx", "s", "k", "four"},
                  {true, "a.ltx", "s", "k5", "five"}});

    ApplyProfile("p", true, false);

    EXPECT_EQ(GameValue("a.ltx", "s", "k1"), "one");
    EXPECT_EQ(GameValue("a.ltx", "s", "k5"), "five") << "entries after a skipped one are written";
    EXPECT_EQ(HasKey("a.ltx", "s", "newkey"), !safe);
    EXPECT_EQ(HasKey("a.ltx", "newsec", "k"), !safe);
    EXPECT_EQ(root.Exists("gamedata/new.ltx"), !safe);
    if (!safe) {
      EXPECT_EQ(GameValue("a.ltx", "s", "newkey"), "two");
      EXPECT_EQ(GameValue("new.ltx", "s", "k"), "four");
    }
    EXPECT_TRUE(ui.asks.empty()) << "nothing is ever asked";
  }
}

TEST_F(ApplyTest, EntryMarkedForRemovalIsWrittenNotDeleted) {
  WriteGame("a.ltx", "[s]\r\nk=old\r\nother=1\r\n");
  Entry remove{true, "a.ltx", "s", "k", "new"};
  remove.remove = true;
  WriteProfile("p", true, {remove});

  ApplyProfile("p", false, false);

  EXPECT_EQ(ReadGame("a.ltx"), "[s]\r\nk=new\r\nother=1\r\n");
}

TEST_F(ApplyTest, OddEntriesArePassedOverAndTheRestWritten) {
  WriteGame("a.ltx", "[s]\r\nk1=1\r\nk3=3\r\n");
  // An incomplete entry, and one whose game file lies outside the gamedata
  // folder (a profile may come from someone else), write nothing.
  WriteProfile("p", false,
               {{true, "a.ltx", "s", "k1", "x"},
                {true, "a.ltx", "s", "", "y"},
                {true, "..\\outside.ltx", "s", "k", "z"},
                {true, "a.ltx", "s", "k3", "w"}});

  ApplyProfile("p", true, true);

  EXPECT_EQ(ReadGame("a.ltx"), "[s]\r\nk1=x\r\nk3=w\r\n");
  EXPECT_FALSE(root.Exists("outside.ltx"));
  EXPECT_FALSE(root.Exists("Backup/" + FormatBackupTime() + "/outside.ltx.bak"));
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{250, 500, 750, 1000}));
}

TEST_F(ApplyTest, FileMissingAnEntrysSectionCountsOnlyTheSectionsItHolds) {
  WriteGame("a.ltx", "[s]\r\nk1=1\r\nk3=3\r\n");
  std::string text = ProfileText(
      false, {{true, "a.ltx", "s", "k1", "x"}, {true, "a.ltx", "s", "k2", "y"}, {true, "a.ltx", "s", "k3", "z"}});
  text.erase(text.find("[Param_2]"), text.find("[Param_3]") - text.find("[Param_2]"));
  root.Write(Prof("p"), text);

  ApplyProfile("p", true, false);

  EXPECT_EQ(ReadGame("a.ltx"), "[s]\r\nk1=x\r\nk3=3\r\n") << "entry 2 reads as not enabled, entry 3 is never reached";
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{500, 1000}));
}

TEST_F(ApplyTest, BackupsCopyEachEnabledEntrysExistingGameFileBeforeItsWrite) {
  const std::string original = "[s]\r\nk=old\r\n";
  WriteGame("sub/a.ltx", original);
  WriteGame("b.ltx", original);
  WriteGame("c.ltx", original);
  WriteProfile("p", true,
               {{true, "sub\\a.ltx", "s", "k", "new"},
                {true, "b.ltx", "nosection", "k", "skipped"},  // write skipped, copy still made
                {false, "c.ltx", "s", "k", "disabled"},
                {true, "missing.ltx", "s", "k", "skipped"}});

  ApplyProfile("p", true, true);

  EXPECT_EQ(ReadGame("sub/a.ltx"), "[s]\r\nk=new\r\n");
  EXPECT_EQ(ReadGame("b.ltx"), original);
  EXPECT_EQ(root.Read(DatedCopy("sub/a.ltx")), original) << "the copy holds the file as it was before the write";
  EXPECT_EQ(root.Read(DatedCopy("b.ltx")), original);
  EXPECT_FALSE(root.Exists(DatedCopy("c.ltx"))) << "an entry that is not enabled is not copied";
  EXPECT_FALSE(root.Exists(DatedCopy("missing.ltx")));
  EXPECT_FALSE(root.Exists("gamedata/missing.ltx"));
}

TEST_F(ApplyTest, CancelIsSeenAtTheNextPumpAndTheEntryAfterItIsStillWritten) {
  // The pump at which the click is handled -> entries written.
  struct Case {
    bool backupFirst;
    int cancelAtPump;
    int written;
    std::vector<int> gauge;
  };
  const Case cases[] = {
      {false, 1, 1, {}},          // clicked at once: the first entry is still written
      {false, 3, 3, {200, 400}},  // clicked while entry 2 is written: entry 3 follows, 4 and 5 not
      {false, 5, 5, {200, 400, 600, 800}},
      {true, 4, 2, {200}},  // handled in the backup copy of entry 2: that entry is finished
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "backup " << c.backupFirst << ", pump " << c.cancelAtPump);
    WriteGame("a.ltx", "[s]\r\nk1=0\r\nk2=0\r\nk3=0\r\nk4=0\r\nk5=0\r\n");
    std::vector<Entry> entries;
    for (int i = 1; i <= 5; ++i) entries.push_back({true, "a.ltx", "s", "k" + std::to_string(i), "9"});
    WriteProfile("p", true, entries);
    ScriptedUi fresh;
    SetUi(&fresh);
    fresh.onPump = [&](int pump) {
      if (pump == c.cancelAtPump) ContinueWork = false;
    };

    ApplyProfile("p", true, c.backupFirst);

    for (int i = 1; i <= 5; ++i)
      EXPECT_EQ(GameValue("a.ltx", "s", "k" + IntToStr(i)), i <= c.written ? "9" : "0") << "entry " << i;
    EXPECT_EQ(fresh.gaugePositions, c.gauge);
    EXPECT_EQ(fresh.progressCloses, 1);
    EXPECT_FALSE(fresh.ProgressShowing());
    EXPECT_FALSE(ContinueWork) << "a stopped run leaves the flag cleared";
    SetUi(&ui);
  }
}

TEST_F(ApplyTest, MoreThanAThousandEntriesLeaveTheGaugeAtZero) {
  constexpr int kEntries = 1500;
  // Every entry loads the whole profile file: most entries are bare sections
  // (not enabled) to keep the file small; the first, a middle and the last are written.
  std::string profile = "[General]\r\nSafe=1\r\n";
  for (int i = 1; i <= kEntries; ++i) {
    const std::string n = std::to_string(i);
    profile += "[Param_" + n + "]\r\n";
    if (i == 1 || i == 750 || i == kEntries)
      profile += "Enabled=1\r\nFileName=a.ltx\r\nSection=s\r\nParam=k" + n + "\r\nValue=" + n + "\r\n";
  }
  WriteGame("a.ltx", "[s]\r\nk1=0\r\nk750=0\r\nk1500=0\r\n");
  root.Write(Prof("big"), profile);
  ASSERT_EQ(CountEntries("big", false), kEntries);

  ApplyProfile("big", true, false);

  EXPECT_EQ(ui.pumps, kEntries);
  EXPECT_EQ(ui.gaugePositions, std::vector<int>(kEntries, 0));
  EXPECT_EQ(ReadGame("a.ltx"), "[s]\r\nk1=1\r\nk750=750\r\nk1500=1500\r\n");
  EXPECT_EQ(ui.progressCloses, 1);
  EXPECT_EQ(ui.GaugePos(), 0);
}

TEST_F(ApplyTest, ErrorEndsTheRunAtItsEntryClosesTheWindowAndReachesTheCaller) {
  // Safe off: the file in a missing folder is to be created, and cannot be.
  WriteProfile(
      "p", false,
      {{true, "a.ltx", "s", "k1", "1"}, {true, "nofolder\\x.ltx", "s", "k", "2"}, {true, "a.ltx", "s", "k3", "3"}});
  for (const bool show : {true, false}) {
    SCOPED_TRACE(show ? "window" : "no window");
    WriteGame("a.ltx", "[s]\r\nk1=0\r\nk3=0\r\n");
    ScriptedUi run;
    SetUi(&run);
    try {
      ApplyProfile("p", show, false);
      ADD_FAILURE() << "the write error was swallowed";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(e.Message(), "Unable to write to " + GamePath + "nofolder\\x.ltx");
    }
    EXPECT_EQ(GameValue("a.ltx", "s", "k1"), "1") << "entries before the error stay written";
    EXPECT_EQ(GameValue("a.ltx", "s", "k3"), "0") << "entries after it are not reached";
    EXPECT_FALSE(run.ProgressShowing());
    EXPECT_EQ(run.progressShows, show ? 1 : 0);
    EXPECT_EQ(run.progressCloses, run.progressShows);
    SetUi(&ui);
  }
}

TEST_F(ApplyTest, FailedBackupCopyEndsTheRunBeforeTheWrite) {
  WriteGame("a.ltx", "[s]\r\nk=0\r\n");
  WriteProfile("p", true, {{true, "a.ltx", "s", "k", "1"}});
  SetWriteFailureForTests([](std::size_t) { return true; });

  EXPECT_THROW(ApplyProfile("p", true, true), Exception);

  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(ReadGame("a.ltx"), "[s]\r\nk=0\r\n");
  EXPECT_FALSE(root.Exists(DatedCopy("a.ltx")));
  EXPECT_EQ(ui.progressShows, 1);
  EXPECT_EQ(ui.progressCloses, 1);
  EXPECT_FALSE(ui.ProgressShowing());
}

TEST_F(ApplyTest, WithoutProgressNoWindowShowsAndEveryEntryIsWritten) {
  WriteGame("a.ltx", "[s]\r\nk1=0\r\nk2=0\r\n");
  WriteProfile("p", true, {{true, "a.ltx", "s", "k1", "1"}, {true, "a.ltx", "s", "k2", "2"}});
  ContinueWork = false;

  ApplyProfile("p", false, true);

  EXPECT_EQ(ReadGame("a.ltx"), "[s]\r\nk1=1\r\nk2=2\r\n");
  EXPECT_EQ(root.Read(DatedCopy("a.ltx")), "[s]\r\nk1=0\r\nk2=0\r\n");
  EXPECT_EQ(ui.progressShows, 0);
  EXPECT_EQ(ui.progressCloses, 0);
  EXPECT_TRUE(ui.gaugePositions.empty());
  EXPECT_TRUE(ContinueWork);
}

// Far more entries than a section list buffer holds: every one is counted
// and written, none passed over.
TEST_F(ApplyTest, FiveThousandEntriesAreCountedAndAppliedWhole) {
  constexpr int kEntries = 5000, kFiles = 50;
  std::vector<std::string> games(kFiles, "[s]\r\n");
  std::vector<Entry> entries;
  for (int i = 0; i < kEntries; ++i) {
    const std::string key = "k" + std::to_string(i);
    games[i % kFiles] += key + "=old\r\n";
    entries.push_back({true, "g" + std::to_string(i % kFiles) + ".ltx", "s", key, "v" + std::to_string(i)});
  }
  for (int f = 0; f < kFiles; ++f) WriteGame("g" + std::to_string(f) + ".ltx", games[f]);
  WriteProfile("big", true, entries);
  ASSERT_EQ(CountEntries("big", false), kEntries);

  ApplyProfile("big", false, false);

  for (int f = 0; f < kFiles; ++f) {
    std::string expected = "[s]\r\n";
    for (int i = f; i < kEntries; i += kFiles) expected += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
    EXPECT_EQ(ReadGame("g" + std::to_string(f) + ".ltx"), expected) << f;
  }
  EXPECT_EQ(ui.pumps, kEntries);
}

// The profile is read once per run, but a write into the profile file itself
// is seen by the entries after it.
TEST_F(ApplyTest, EntryWritingIntoTheProfileFileItselfIsSeenByTheEntriesAfterIt) {
  GamePath = ProfPath;
  root.Write(Prof("a"), "[s]\r\nk=0\r\n");
  WriteProfile("p", true,
               {{true, "p.prof", "Param_2", "Enabled", "0"},
                {true, "a.prof", "s", "k", "2"},
                {true, "p.prof", "Param_3", "Value", "3"}});

  ApplyProfile("p", false, false);

  EXPECT_EQ(root.Read(Prof("a")), "[s]\r\nk=0\r\n") << "entry 2 was disabled by entry 1";
  EXPECT_EQ(TIniFile(ProfPath + "p.prof").ReadString("Param_3", "Value", ""), "3");
}

// On a first run no gamedata folder is set: paths would be taken in whatever
// folder the editor was started from, so nothing is read, copied or created.
TEST_F(ApplyTest, WithoutAGamedataFolderNothingIsCreatedInTheCurrentFolder) {
  WriteProfile("p", false, {{true, "a.ltx", "s", "k", "1"}, {true, "cfg\\b.ltx", "s", "k", "2"}});
  TempFolder current;
  current.Write("cfg/b.ltx", "[s]\r\nk=0\r\n");
  root.Write("Backup/set/a.ltx.bak", "[s]\r\nk=9\r\n");
  const AnsiString saved = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(current.Win()));
  GamePath = "";

  ApplyProfile("p", false, true);
  const bool restored = RestoreBackupFile("set\\a.ltx.bak");

  SetCurrentDir(saved);
  EXPECT_FALSE(restored);
  EXPECT_FALSE(current.Exists("a.ltx"));
  EXPECT_EQ(current.Read("cfg/b.ltx"), "[s]\r\nk=0\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(current.Native()), fs::directory_iterator()), 1);
  EXPECT_FALSE(root.Exists("Backup/" + FormatBackupTime()));
}

// Each game file is written once at the end of the run; a backup copy made
// on the way holds what the entries before it wrote.
TEST_F(ApplyTest, BackupCopiesHoldWhatTheEarlierEntriesWrote) {
  WriteGame("a.ltx", "[s]\r\nk1=0\r\nk2=0\r\nk3=0\r\n");
  WriteProfile("p", true,
               {{true, "a.ltx", "s", "k1", "1"}, {true, "a.ltx", "s", "k2", "2"}, {true, "a.ltx", "s", "k3", "3"}});
  // Two pumps per entry (its start, its backup copy): each entry from the
  // second on copies into a set of a minute of its own.
  ui.onPump = [](int pump) {
    if (pump % 2 == 1) SetClockForTests(kMinute + 60 * (pump / 2));
  };

  ApplyProfile("p", true, true);

  for (int entry = 0; entry < 3; ++entry) {
    SetClockForTests(kMinute + 60 * entry);
    std::string expected = "[s]\r\n";
    for (int k = 1; k <= 3; ++k)
      expected += "k" + std::to_string(k) + "=" + (k <= entry ? std::to_string(k) : "0") + "\r\n";
    EXPECT_EQ(root.Read(DatedCopy("a.ltx")), expected) << "the copy before entry " << entry + 1;
  }
  EXPECT_EQ(ReadGame("a.ltx"), "[s]\r\nk1=1\r\nk2=2\r\nk3=3\r\n");
}

// However the run ends, what its entries wrote is on disk when it returns.
TEST_F(ApplyTest, EveryWayOutOfTheRunLeavesItsWritesOnDisk) {
  struct Case {
    const char* what;
    int cancelAtPump;  // 0: none
    const char* thirdFile;
    std::string a, b;  // the game files afterwards
    bool raises;
  };
  const Case cases[] = {
      {"a full run", 0, "a.ltx", "[s]\r\nk=1\r\nj=3\r\n", "[s]\r\nk=2\r\n", false},
      {"Cancel", 2, "a.ltx", "[s]\r\nk=1\r\nj=0\r\n", "[s]\r\nk=2\r\n", false},
      {"an error", 0, "nofolder\\x.ltx", "[s]\r\nk=1\r\nj=0\r\n", "[s]\r\nk=2\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteGame("a.ltx", "[s]\r\nk=0\r\nj=0\r\n");
    WriteGame("b.ltx", "[s]\r\nk=0\r\n");
    WriteProfile("p", false,
                 {{true, "a.ltx", "s", "k", "1"}, {true, "b.ltx", "s", "k", "2"}, {true, c.thirdFile, "s", "j", "3"}});
    ScriptedUi run;
    SetUi(&run);
    run.onPump = [&](int pump) {
      if (pump == c.cancelAtPump) ContinueWork = false;
    };
    bool raised = false;
    try {
      ApplyProfile("p", true, false);
    } catch (const EIniFileException& e) {
      raised = true;
      EXPECT_EQ(e.Message(), "Unable to write to " + GamePath + "nofolder\\x.ltx");
    }
    SetUi(&ui);
    EXPECT_EQ(raised, c.raises);
    EXPECT_EQ(ReadGame("a.ltx"), c.a);
    EXPECT_EQ(ReadGame("b.ltx"), c.b);
    EXPECT_FALSE(run.ProgressShowing());
  }
}

// A game file that cannot take its bytes at the end: the run has applied
// every entry, then reports the first file that failed.
TEST_F(ApplyTest, AFailedWriteAtTheEndOfTheRunIsReportedThen) {
  WriteGame("a.ltx", "[s]\r\nk=0\r\n");
  WriteGame("b.ltx", "[s]\r\nk=0\r\n");
  WriteProfile("p", true, {{true, "a.ltx", "s", "k", "1"}, {true, "b.ltx", "s", "k", "2"}});
  ui.onPump = [](int pump) {
    if (pump == 2) SetWriteFailureForTests([](std::size_t) { return true; });
  };

  try {
    ApplyProfile("p", true, false);
    ADD_FAILURE() << "the failed write was not reported";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + GamePath + "a.ltx");
  }

  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(ui.gaugePositions, (std::vector<int>{500, 1000})) << "every entry was applied";
  EXPECT_EQ(ReadGame("a.ltx"), "[s]\r\nk=0\r\n");
  EXPECT_EQ(ReadGame("b.ltx"), "[s]\r\nk=0\r\n");
  EXPECT_FALSE(ui.ProgressShowing());
  EXPECT_EQ(ui.progressCloses, 1);
}

// The error that ends the run is the one reported, also when writing what
// the entries before it changed fails as well.
TEST_F(ApplyTest, TheErrorThatEndsTheRunStaysTheOneReported) {
  WriteGame("a.ltx", "[s]\r\nk=0\r\n");
  WriteProfile("p", false, {{true, "a.ltx", "s", "k", "1"}, {true, "nofolder\\x.ltx", "s", "k", "2"}});
  ui.onPump = [](int pump) {
    if (pump == 2) SetWriteFailureForTests([](std::size_t) { return true; });
  };

  try {
    ApplyProfile("p", true, false);
    ADD_FAILURE() << "the write error was swallowed";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + GamePath + "nofolder\\x.ltx");
  }

  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(ReadGame("a.ltx"), "[s]\r\nk=0\r\n");
  EXPECT_FALSE(ui.ProgressShowing());
}

// A read-only game file still fails at its own entry: the entries before it
// are written, those after it are not reached.
TEST_F(ApplyTest, AReadOnlyGameFileEndsTheRunAtItsEntry) {
  WriteGame("a.ltx", "[s]\r\nk1=0\r\nk3=0\r\n");
  WriteGame("ro.ltx", "[s]\r\nk=0\r\n");
  fs::permissions(root.Native() / "gamedata" / "ro.ltx", fs::perms::owner_read | fs::perms::group_read);
  WriteProfile("p", true,
               {{true, "a.ltx", "s", "k1", "1"}, {true, "ro.ltx", "s", "k", "2"}, {true, "a.ltx", "s", "k3", "3"}});

  try {
    ApplyProfile("p", false, false);
    ADD_FAILURE() << "the read-only file was not reported";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + GamePath + "ro.ltx");
  }

  EXPECT_EQ(ReadGame("a.ltx"), "[s]\r\nk1=1\r\nk3=0\r\n");
  EXPECT_EQ(ReadGame("ro.ltx"), "[s]\r\nk=0\r\n");
  EXPECT_EQ(ui.pumps, 2);
}
