/*
 * Tests the backup tab's commands against a temporary program folder: the scan that lists copies
 * under "Backup", the tree that groups them by set, and the open, restore, delete and named-backup
 * commands. Each test builds files through the fixture's root, then drives the commands. The
 * scripted UI answers confirmations, name prompts and message pumps, and records what was shown.
 * Shell and write hooks stand in for starting the editor and for failing writes. Results are
 * checked on disk and in the recorded boxes. Copies() and TreeText flatten disk and tree state
 * into strings so that whole expectations compare at once.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScriptedUi.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"
#include "store_fixture.h"

namespace fs = std::filesystem;

namespace {

// The program folder is the fixture's root: favourites in "Pages\",
// profiles in "Profiles\", game files in "gamedata\", copies in "Backup\".
class BackupTabTest : public StoreWithBackupsFixture {
 protected:
  // Paths are relative to the backup folder with "/" separators, so WriteCopy("s/a.bak") creates
  // Backup/s/a.bak.
  void WriteCopy(const std::string& rel, const std::string& bytes = "copy") { root.Write("Backup/" + rel, bytes); }
  bool HasCopy(const std::string& rel) const { return root.Exists("Backup/" + rel); }

  // Builds the selection lists the commands take, keeping the given order, because summaries list
  // names in that order.
  static TStringList Names(std::initializer_list<const char*> names) {
    TStringList list;
    for (const char* n : names) list.Add(n);
    return list;
  }

  // An entry of group or profile `source` whose game file is `file`.
  void AddEntry(const AnsiString& source, const AnsiString& file, bool favourites) {
    // Starts from the fixture's sample parameter and changes only the file name and its full path
    // under the game folder, so entries differ just by the file they point at.
    TQuelmorParam param = PistolAmmo();
    param.FileName = file;
    param.FullPath = GamePath + file;
    if (favourites) {
      TStringList help;
      // The list passed to MakeIzbr is a local that is dropped after the write.
      TIzbr izbr = MakeIzbr(source, "entry", &help);
      izbr.QuelmorParam = param;
      WriteIzbr(izbr);
    } else {
      TProfPar p = MakeProfPar(source, "entry", 0);
      p.QuelmorParam = param;
      WriteProfPar(p);
    }
  }

  // Selected is padded with false up to count, so Rows(4, {false, true}) selects only row 1. Store
  // is always Favourites here, and callers that test profiles overwrite it.
  static TListView Rows(int count, std::vector<bool> selected = {}) {
    TListView view;
    view.Store = TEntryStore::Favourites;
    view.Count = count;
    view.Selected = std::move(selected);
    view.Selected.resize(count);
    for (int r = 0; r < count; ++r) view.Items.push_back("row");
    return view;
  }

  // Every regular file below Backup, relative, with "/".
  std::vector<std::string> Copies() const {
    // An absent Backup folder yields an empty list rather than an iterator error. The sort makes
    // comparisons independent of directory order.
    std::vector<std::string> files;
    if (!fs::exists(root.Native() / "Backup")) return files;
    for (const auto& e : fs::recursive_directory_iterator(root.Native() / "Backup"))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root.Native() / "Backup").generic_string());
    std::sort(files.begin(), files.end());
    return files;
  }

  // Holds the scripted answers and recorded dialogs for the whole test.
  ScopedScriptedUi ui;
};

// "set{child,child}|set{...}" with "*" after a selected node.
std::string TreeText(const TTreeView& tree) {
  // Renders only node and child texts, for example a set "s" holding a.bak and sub\b.bak as
  // "s{a.bak,sub\b.bak}". A loose copy renders with an empty name, "{loose.bak}". Selection is
  // checked separately by the callers.
  std::string text;
  for (const TTreeNode& node : tree.Nodes) {
    if (!text.empty()) text += "|";
    text += node.Text + "{";
    for (std::size_t i = 0; i < node.Children.size(); ++i) text += (i ? "," : "") + node.Children[i].Text;
    text += "}";
  }
  return text;
}

AnsiString Summary(const char* firstHeading, const AnsiString& first, const char* secondHeading,
                   const AnsiString& second) {
  // Rebuilds the two-part result box with "\n\r" breaks, for example heading A, list "x; ", a
  // blank line, then heading B and its list.
  return Ansi(firstHeading) + "\n\r" + first + "\n\r\n\r" + Ansi(secondHeading) + "\n\r" + second;
}

}  // namespace

// ---------------------------------------------------------------------------
// Scan and grouping.

TEST_F(BackupTabTest, ScanSortsTheCopiesAndTheTreeGroupsOnlyRowsOfExactlyTheSameSet) {
  // files empty means the Backup folder is removed and not recreated. rows are the expected
  // backslash paths in scan order, and tree is TreeText of the grouping.
  struct Case {
    const char* name;
    std::vector<std::string> files;  // below Backup; none at all: no Backup folder
    std::vector<AnsiString> rows;
    std::string tree;
  } cases[] = {
      {"no backup folder", {}, {}, ""},
      {"first-add, dated and typed sets; sub-folders stay in the child",
       {"[first]/config/weapons/w.ltx.bak", "[first]/a.ltx.bak", "2024-03-03_[14-05]/b.ltx.bak", "my set/c.ltx.bak",
        "my set/notes.txt"},
       {"2024-03-03_[14-05]\\b.ltx.bak", "[first]\\a.ltx.bak", "[first]\\config\\weapons\\w.ltx.bak",
        "my set\\c.ltx.bak"},
       "2024-03-03_[14-05]{b.ltx.bak}|[first]{a.ltx.bak,config\\weapons\\w.ltx.bak}|my set{c.ltx.bak}"},
      {"a set name that begins the row above",
       {"mod/a.ltx.bak", "mod2/b.ltx.bak", "before/x.bak", "before mod/y.bak"},
       {"before mod\\y.bak", "before\\x.bak", "mod2\\b.ltx.bak", "mod\\a.ltx.bak"},
       "before mod{y.bak}|before{x.bak}|mod2{b.ltx.bak}|mod{a.ltx.bak}"},
      {"sets differing in letter case only",
       {"Mod/a.bak", "mod/b.bak"},
       {"Mod\\a.bak", "mod\\b.bak"},
       "Mod{a.bak}|mod{b.bak}"},
      {"loose copies are nodes of their own",
       {"loose.ltx.bak", "other.bak", "set/s.bak"},
       {"loose.ltx.bak", "other.bak", "set\\s.bak"},
       "{loose.ltx.bak}|{other.bak}|set{s.bak}"},
  };
  // Each case wipes Backup first so no copies leak between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root.Native() / "Backup");
    for (const std::string& f : c.files) WriteCopy(f);
    // Rows starts non-empty, so the scan must replace the list, not append to it.
    std::vector<AnsiString> rows = {"left over"};
    ASSERT_TRUE(ScanBackupCopies(rows));
    EXPECT_EQ(rows, c.rows);
    const TTreeView tree = GroupBackupCopies(rows);
    EXPECT_EQ(TreeText(tree), c.tree);
    // A fresh grouping selects nothing.
    for (const TTreeNode& node : tree.Nodes) EXPECT_FALSE(node.Selected);
  }
}

TEST_F(BackupTabTest, AScanAskedForFromItsOwnMessagePumpMakesTheRunningScanStartOver) {
  WriteCopy("s/a.bak");
  WriteCopy("s/b.bak");
  bool nestedResult = true;
  std::vector<AnsiString> nestedRows = {"untouched"};
  // Acts only on pump 1, during the first scan, after it has already seen a.bak. The nested call
  // must refuse with false and leave its list alone, and the outer scan starts over without the
  // removed file.
  ui.ui.onPump = [&](int pump) {
    if (pump != 1) return;
    // A delete run from this pump removes a copy the scan has already seen.
    fs::remove(root.Native() / "Backup/s/a.bak");
    nestedResult = ScanBackupCopies(nestedRows);
  };
  std::vector<AnsiString> rows;
  ASSERT_TRUE(ScanBackupCopies(rows));
  EXPECT_FALSE(nestedResult);
  EXPECT_EQ(nestedRows, std::vector<AnsiString>{"untouched"});
  EXPECT_EQ(rows, std::vector<AnsiString>{"s\\b.bak"});
  // Pump 1 and pump 2 fall in the first pass. The restarted pass then pumps once, for the single
  // remaining copy.
  EXPECT_EQ(ui.ui.pumps, 3);  // two matches, then one after the restart

  // The next scan runs normally.
  ui.ui.onPump = nullptr;
  // With the hook cleared, no nesting happens and the scan reports success again.
  EXPECT_TRUE(ScanBackupCopies(rows));
}

// ---------------------------------------------------------------------------
// Open.

TEST_F(BackupTabTest, OpenStartsTheEditorOncePerCopyInOrderUnlessItsPathIsBlank) {
  std::vector<std::pair<AnsiString, AnsiString>> started;
  // Records each program and file pair instead of launching anything.
  SetShellOpenHookForTests(
      [&](const AnsiString& program, const AnsiString& file) { started.emplace_back(program, file); });

  // A program name that is empty or only spaces and tabs starts nothing. The untrimmed " my editor
  // " below is passed through unchanged.
  for (const char* blank : {"", "   ", " \t"}) OpenBackupCopies(blank, Names({"s\\a.bak"}));
  EXPECT_TRUE(started.empty());

  // A set node opens every copy of its set; the loose copy's tree name is that copy.
  TTreeView tree = GroupBackupCopies({"loose.bak", "s\\a.bak", "s\\sub\\b.bak", "t\\c.bak"});
  // Node 0 is the loose copy's node and node 1 is set "s". Selecting the set takes both of its
  // copies, while set "t" stays unselected.
  tree.Nodes[1].Selected = true;
  tree.Nodes[0].Children[0].Selected = true;
  TStringList selected;
  CollectSelectedTreePaths(tree, selected);
  OpenBackupCopies(" my editor ", selected);
  // Full paths are built from the Windows form of the root plus "Backup\".
  const AnsiString backup = root.Win() + "Backup\\";
  const std::vector<std::pair<AnsiString, AnsiString>> expected = {{" my editor ", backup + "loose.bak"},
                                                                   {" my editor ", backup + "s\\a.bak"},
                                                                   {" my editor ", backup + "s\\sub\\b.bak"}};
  EXPECT_EQ(started, expected);
}

// ---------------------------------------------------------------------------
// Restore.

TEST_F(BackupTabTest, RestoreAsksThenNamesWhatWasAndWasNotRestored) {
  root.Write("gamedata/a.ltx", "now a");
  WriteCopy("s1/a.ltx.bak", "old a");
  WriteCopy("s2/cfg/b.ltx.bak", "old b");
  WriteCopy("loose.ltx.bak", "old loose");
  // A leading backslash names a loose copy with an empty set. Restore drops the set folder and the
  // ".bak", so s1\a.ltx.bak goes back to gamedata/a.ltx.
  const TStringList copies = Names({"s1\\a.ltx.bak", "s2\\cfg\\b.ltx.bak", "\\loose.ltx.bak"});

  // With answer 7 the command writes nothing and shows no summary, as the checks below show.
  ui.ui.askAnswers = {7};
  RestoreBackupCopies(copies);
  ASSERT_EQ(ui.ui.asks.size(), 1u);
  EXPECT_EQ(ui.ui.asks[0].caption, Ansi("Восстановление..."));
  EXPECT_EQ(ui.ui.asks[0].text, Ansi("Вы действительно хотите восстановить выбранные файлы?"));
  EXPECT_EQ(ui.ui.asks[0].buttons, abYesNo);
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(root.Read("gamedata/a.ltx"), "now a");

  // With s2 gone, b.ltx.bak cannot be restored. Each summary entry is the bare file name followed
  // by "; ".
  fs::remove_all(root.Native() / "Backup/s2");
  ui.ui.askAnswers = {6};
  RestoreBackupCopies(copies);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  // The Latin "c" in the second heading is the program's own spelling.
  EXPECT_EQ(ui.ui.messages[0], Summary("Восстановленные Файлы:", "a.ltx.bak; loose.ltx.bak; ",
                                       "Невос\x63тановленные файлы: ", "b.ltx.bak; "));
  EXPECT_EQ(root.Read("gamedata/a.ltx"), "old a");
  EXPECT_EQ(root.Read("gamedata/loose.ltx"), "old loose");
  // A failed restore does not create the copy's sub-folder in the game folder.
  EXPECT_FALSE(root.Exists("gamedata/cfg"));

  // Nothing selected: the box all the same, both lists empty.
  ui.ui.askAnswers = {6};
  // An empty selection is still confirmed and still reported, with both lists empty.
  RestoreBackupCopies(TStringList());
  EXPECT_EQ(ui.ui.messages.back(), Summary("Восстановленные Файлы:", "", "Невос\x63тановленные файлы: ", ""));
}

TEST_F(BackupTabTest, ARestoreThatCannotWriteEndsTheCommandWithTheErrorAndNoSummary) {
  for (const char* f : {"a", "b", "c"}) {
    root.Write(std::string("gamedata/") + f + ".ltx", "now");
    WriteCopy(std::string("s/") + f + ".ltx.bak", "old");
  }
  int writes = 0;
  // A small file is asked about twice (its one chunk, then the commit): the second file fails.
  SetWriteFailureForTests([&](std::size_t) { return ++writes == 3; });
  ui.ui.askAnswers = {6};
  EXPECT_THROW(RestoreBackupCopies(Names({"s\\a.ltx.bak", "s\\b.ltx.bak", "s\\c.ltx.bak"})), std::exception);
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(root.Read("gamedata/a.ltx"), "old");
  EXPECT_EQ(root.Read("gamedata/b.ltx"), "now");
  EXPECT_EQ(root.Read("gamedata/c.ltx"), "now");
}

// ---------------------------------------------------------------------------
// Delete.

TEST_F(BackupTabTest, DeleteRemovesOnlyTheFilesItsRowsNameExactly) {
  WriteCopy("s/a.ltx.bak");
  WriteCopy("s/sub/b.ltx.bak");
  WriteCopy("t/only.ltx.bak");
  // The row "u\a.ltx.bak" differs from this file only in case. Matching is exact, so this file
  // survives and the row is reported as not deleted.
  WriteCopy("u/A.ltx.bak");  // the row below names "a.ltx.bak", which is gone
  WriteCopy("loose.bak");
  // A folder whose name ends in ".bak" is not a file, so deleting it fails and it stays.
  fs::create_directories(root.Native() / "Backup/s/x.bak");
  root.Write("outside.bak", "not a copy");
  // Rows that name a folder ("s"), leave Backup ("..\outside.bak") or name a missing file
  // ("s\gone.bak") all end up in the not-deleted list.
  const TStringList copies = Names({"s\\a.ltx.bak", "t\\only.ltx.bak", "u\\a.ltx.bak", "s\\x.bak", "s", "\\loose.bak",
                                    "..\\outside.bak", "s\\sub\\b.ltx.bak", "s\\gone.bak"});

  ui.ui.askAnswers = {7};
  // Refusing returns false and leaves all five files in place.
  EXPECT_FALSE(DeleteBackupCopies(copies));
  EXPECT_EQ(Copies().size(), 5u);
  ASSERT_EQ(ui.ui.asks.size(), 1u);
  EXPECT_EQ(ui.ui.asks[0].caption, Ansi("Удаление..."));
  EXPECT_EQ(ui.ui.asks[0].text, Ansi("Вы действительно хотите удалить выбранные файлы?"));
  EXPECT_TRUE(ui.ui.messages.empty());

  ui.ui.askAnswers = {6};
  EXPECT_TRUE(DeleteBackupCopies(copies));
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], Summary("Удаленные Файлы:", "a.ltx.bak; only.ltx.bak; loose.bak; b.ltx.bak; ",
                                       "Неудаленные файлы: ", "a.ltx.bak; x.bak; s; outside.bak; gone.bak; "));
  EXPECT_EQ(Copies(), std::vector<std::string>{"u/A.ltx.bak"});
  EXPECT_TRUE(fs::is_directory(root.Native() / "Backup/s/x.bak"));
  // Deleting the last copy of set t keeps its folder.
  EXPECT_TRUE(fs::is_directory(root.Native() / "Backup/t"));  // emptied set folders stay
  EXPECT_TRUE(root.Exists("outside.bak"));
}

// A shared backup tree with links to folders and files outside it: the scan
// lists only copies in real folders, and no restore or delete goes through a
// link or takes anything but a regular "*.bak" file.
TEST_F(BackupTabTest, NothingIsListedRestoredOrDeletedThroughALink) {
  root.Write("outside/secret.txt", "secret");
  root.Write("outside/x.bak", "planted");
  root.Write("outside/sub/secret.txt", "secret");
  root.Write("gamedata/x", "game x");
  const fs::path outside = root.Native() / "outside", backup = root.Native() / "Backup";
  WriteCopy("S0/real.ltx.bak", "real");
  WriteCopy("S9/other.txt", "not a copy");
  WriteCopy("S2/.keep", "");
  // S0/sub and L are directory links to outside, and S2/link.bak and the loose.bak are file links
  // to outside/x.bak.
  fs::create_directory_symlink(outside / "sub", backup / "S0/sub");
  fs::create_directory_symlink(outside, backup / "L");
  fs::create_symlink(outside / "x.bak", backup / "S2/link.bak");
  fs::create_symlink(outside / "x.bak", backup / "loose.bak");

  std::vector<AnsiString> rows;
  ASSERT_TRUE(ScanBackupCopies(rows));
  // Only the copy in a real folder is listed. S9's .txt and S2's .keep do not appear either.
  EXPECT_EQ(rows, std::vector<AnsiString>{"S0\\real.ltx.bak"});

  // Restoring does not look at the ".bak"; deleting takes only such a file.
  const TStringList linked = Names({"S0\\sub\\secret.txt", "S2\\link.bak", "L\\x.bak", "\\loose.bak"});
  TStringList hostile = linked;
  hostile.Add("S9\\other.txt");
  hostile.Add("S0\\sub");
  // One answer for each of the two commands below.
  ui.ui.askAnswers = {6, 6};
  RestoreBackupCopies(linked);
  DeleteBackupCopies(hostile);
  ASSERT_EQ(ui.ui.messages.size(), 2u);
  // Every linked row fails to restore, so the restored list is empty.
  EXPECT_EQ(ui.ui.messages[0], Summary("Восстановленные Файлы:", "",
                                       "Невос\x63тановленные файлы: ", "secret.txt; link.bak; x.bak; loose.bak; "));
  EXPECT_EQ(ui.ui.messages[1], Summary("Удаленные Файлы:", "", "Неудаленные файлы: ",
                                       "secret.txt; link.bak; x.bak; loose.bak; other.txt; sub; "));
  // Restored names would drop ".bak", so these paths are where a restore through a link would have
  // written.
  for (const char* restored : {"gamedata/sub", "gamedata/link", "gamedata/loose"})
    EXPECT_FALSE(root.Exists(restored)) << restored;
  EXPECT_EQ(root.Read("outside/secret.txt"), "secret");
  EXPECT_EQ(root.Read("outside/sub/secret.txt"), "secret");
  EXPECT_EQ(root.Read("outside/x.bak"), "planted");
  EXPECT_EQ(root.Read("gamedata/x"), "game x");
  // Deleting leaves the links themselves in place.
  EXPECT_TRUE(fs::is_symlink(backup / "S2/link.bak") && fs::is_symlink(backup / "loose.bak"));
  EXPECT_EQ(root.Read("Backup/S9/other.txt"), "not a copy");

  // The backup folder itself may be a link: the user's own choice.
  fs::rename(backup, root.Native() / "real backup");
  fs::create_directory_symlink(root.Native() / "real backup", backup);
  ASSERT_TRUE(ScanBackupCopies(rows));
  EXPECT_EQ(rows, std::vector<AnsiString>{"S0\\real.ltx.bak"});
  ui.ui.askAnswers = {6};
  DeleteBackupCopies(Names({"S0\\real.ltx.bak"}));
  EXPECT_FALSE(root.Exists("real backup/S0/real.ltx.bak"));
}

// Breadth first, a level of many sets waits its turn at once: the walk must
// not hold a descriptor for each of them.
TEST_F(BackupTabTest, AScanOfManySetsFitsInAFewDescriptors) {
  constexpr int kSets = 300;
  for (int i = 0; i < kSets; ++i) WriteCopy("set" + std::to_string(i) + "/config/w.ltx.bak");
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  int open = 0;
  // Counts the descriptors already open so the limit below leaves only 32 spare.
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++open;
  }
  struct rlimit tight = saved;
  // 300 sets sit on one level. Holding a descriptor per waiting folder would exceed open+32, so
  // success shows the walk keeps only a few open.
  tight.rlim_cur = static_cast<rlim_t>(open + 32);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<AnsiString> rows;
  const bool scanned = ScanBackupCopies(rows);
  // The limit is restored before asserting, so a failure does not leave later tests starved of
  // descriptors.
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(scanned);
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(kSets));
}

// A run killed while it wrote a copy leaves a temporary file that no write of
// a time-named set would ever remove: the scan removes it (never one still
// being written, never one reached through a link) and lists none.
TEST_F(BackupTabTest, TheScanRemovesStaleWriterTemporariesOnly) {
  // The stale temporary sits in a time-named set. The live one gets an exclusive lock below, which
  // marks it as still being written.
  const std::string stale = "2024-03-03_[14-05]/config/.w.ltx.bak.tessquill-tmp-AAAAAA",
                    live = "s/.a.ltx.bak.tessquill-tmp-BBBBBB";
  WriteCopy("2024-03-03_[14-05]/config/w.ltx.bak");
  WriteCopy(stale, "half");
  WriteCopy(live, "being written");
  // This temporary is reachable only through link L and must survive.
  root.Write("outside/.x.bak.tessquill-tmp-CCCCCC", "not ours to judge");
  fs::create_directory_symlink(root.Native() / "outside", root.Native() / "Backup/L");
  // O_CLOEXEC keeps the descriptor out of any child process. LOCK_NB makes the lock attempt fail
  // at once instead of waiting if the file is already locked.
  const int held = open((root.Native() / "Backup" / live).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

  TStringList masks;
  masks.Add("*");
  TStringList everything;
  // With mask "*" the walk returns folders as well as files, breadth first: both top-level sets,
  // then the config folder, then the copy. Temporaries and the link are absent.
  FindOwnFilesRecursive(root.Win() + "Backup\\", masks, everything);
  // Closing drops the lock, so the live temporary now counts as abandoned.
  close(held);
  EXPECT_EQ(everything.Strings(), (std::vector<AnsiString>{"2024-03-03_[14-05]", "s", "2024-03-03_[14-05]\\config",
                                                           "2024-03-03_[14-05]\\config\\w.ltx.bak"}));
  EXPECT_FALSE(HasCopy(stale));
  EXPECT_TRUE(HasCopy(live));
  EXPECT_TRUE(root.Exists("outside/.x.bak.tessquill-tmp-CCCCCC"));

  // The writer is gone now: the tab's next scan clears it as well.
  std::vector<AnsiString> rows;
  ASSERT_TRUE(ScanBackupCopies(rows));
  EXPECT_EQ(rows, std::vector<AnsiString>{"2024-03-03_[14-05]\\config\\w.ltx.bak"});
  EXPECT_FALSE(HasCopy(live));
}

// ---------------------------------------------------------------------------
// Named backup of entries.

TEST_F(BackupTabTest, BackupEntryFilesAsksTheNameThenCopiesEachGameFileOnce) {
  // Each game file's content is its own name. Group g points at b twice, one at c twice and
  // profile p at c then a.
  for (const char* f : {"a.ltx", "b.ltx", "c.ltx", "cfg/d.ltx"}) root.Write(std::string("gamedata/") + f, f);
  AddEntry("g", "b.ltx", true);
  AddEntry("g", "a.ltx", true);
  AddEntry("g", "b.ltx", true);
  AddEntry("g", "cfg\\d.ltx", true);
  AddEntry("one", "c.ltx", true);
  AddEntry("one", "c.ltx", true);
  AddEntry("p", "c.ltx", false);
  AddEntry("p", "a.ltx", false);

  // answer is the name box result, typed the name entered, result the expected return, and copies
  // the expected Backup contents.
  struct Case {
    const char* name;
    AnsiString source;
    bool favourites;
    TListView list;
    bool all;
    int answer;
    AnsiString typed;
    bool result;
    std::vector<std::string> copies;
  } cases[] = {
      {"box cancelled", "g", true, Rows(4), true, 2, "x", false, {}},
      {"no such group: false after the box", "none", true, Rows(0), true, 1, "x", false, {}},
      {"a group on one game file", "one", true, Rows(2), true, 1, "one", true, {"one/c.ltx.bak"}},
      {"all rows, each file once",
       "g",
       true,
       Rows(4),
       true,
       1,
       "all",
       true,
       {"all/a.ltx.bak", "all/b.ltx.bak", "all/cfg/d.ltx.bak"}},
      {"selected rows",
       "g",
       true,
       Rows(4, {false, true, false, true}),
       false,
       1,
       "sel",
       true,
       {"sel/a.ltx.bak", "sel/cfg/d.ltx.bak"}},
      {"profile entries", "p", false, Rows(2), true, 1, "prof", true, {"prof/a.ltx.bak", "prof/c.ltx.bak"}},
      {"a blank name gives the dated set",
       "p",
       false,
       Rows(2, {true}),
       false,
       1,
       "  ",
       true,
       {FormatBackupTime() + "/c.ltx.bak"}},
      {"rows past the entries read nothing", "one", true, Rows(4), true, 1, "more", true, {"more/c.ltx.bak"}},
      {"a profile row past its entries reads an empty file name",
       "p",
       false,
       Rows(3),
       true,
       1,
       "pm",
       true,
       {"pm/a.ltx.bak", "pm/c.ltx.bak"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root.Native() / "Backup");
    ui.ui.dialogs.clear();
    AnsiString shown;
    // Records the name the box was prefilled with, then replaces it with the case's input.
    ui.ui.inputTextAnswers = {[&](AnsiString& text) {
      shown = text;
      text = c.typed;
      return c.answer;
    }};
    // Set after Rows(), which always sets Favourites.
    c.list.Store = c.favourites ? TEntryStore::Favourites : TEntryStore::Profiles;
    EXPECT_EQ(BackupEntryFiles(c.source, c.list, c.all, c.favourites), c.result);
    ASSERT_EQ(ui.ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.ui.dialogs[0].caption, "BackUp");
    EXPECT_EQ(ui.ui.dialogs[0].labelText, Ansi("Введите имя:"));
    // The box is always prefilled with the time-based name that a blank entry also falls back to.
    EXPECT_EQ(shown, FormatBackupTime());
    EXPECT_EQ(Copies(), c.copies);
  }
  // No case shows a message box, and no progress display is left open.
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_FALSE(ui.ui.ProgressShowing());
}

TEST_F(BackupTabTest, BackupEntryFilesStopsAtACopyThatFails) {
  for (const char* f : {"a.ltx", "b.ltx", "c.ltx"}) root.Write(std::string("gamedata/") + f, f);
  // Entries run c, a, b, yet only a is copied before the failure. This shows the copies go in name
  // order: a takes calls 1–2, b fails at call 3, and c never starts.
  for (const char* f : {"c.ltx", "a.ltx", "b.ltx"}) AddEntry("g", f, true);
  int writes = 0;
  // A small file is asked about twice (its one chunk, then the commit): the second file fails.
  SetWriteFailureForTests([&](std::size_t) { return ++writes == 3; });
  ui.ui.inputTextAnswers = {[](AnsiString& text) {
    text = "s";
    return 1;
  }};
  EXPECT_THROW(BackupEntryFiles("g", Rows(3), true, true), std::exception);
  EXPECT_EQ(Copies(), std::vector<std::string>{"s/a.ltx.bak"});
}
