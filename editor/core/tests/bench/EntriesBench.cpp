// Commands over many entries, benchmark (not a test; run it from a release
// build):
//   core_entries_bench [work folder] [command number] [entries]
// With a command number (1 to 8, in the order printed) and a number of
// entries, only that command runs, once, at that size: for a profiler
// (callgrind, which follows the child, with --toggle-collect=*RunCommandOnce*
// counts the command alone).
// A group and a profile of 2,000, 8,000 and 20,000 entries over thirty game
// files of about 200 KB, each entry a key of its own. Each command runs in a
// child process of its own, five times, on fresh copies of the files it
// changes; game files are written well before (the private-profile cache
// compares young files byte for byte at every read, and users' game files
// are old). Next to each run, in the same child: a plain read of every file
// the command reads, once, and an atomic rewrite of every file it writes
// with the bytes the command left in it, through the editor's own
// whole-file write. Reported: the best time of five, the
// best plain time of the five, their ratio, the growth from size to size, and the
// peak resident memory of the child (VmHWM, reset as the command starts)
// next to the bytes of the files it touches.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchFiles.h"
#include "ScriptedUi.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

// This machine's times vary by a third from run to run: five runs find the
// best of both sides more surely than three.
constexpr int kRuns = 5;

void Fail(const std::string& what) {
  std::fprintf(stderr, "benchmark check failed: %s\n", what.c_str());
  std::fflush(stderr);
  _exit(1);
}

TListView AllRows(TEntryStore control, int entries) {
  TListView list;
  list.Store = control;
  list.Count = entries;
  list.Selected.assign(entries, true);
  return list;
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

// What one command touches: the files it reads and the files it writes (its
// results, for the plain rewrite).
struct Touched {
  std::vector<fs::path> read, written;
};

struct Command {
  const char* name;
  bool ownGameFiles;  // changes the game files: a copy of its own per run
  std::function<void(ScriptedUi&, int entries)> run;
  std::function<Touched(const fs::path& run, const fs::path& game)> touched;
  std::function<void(int entries)> check;
};

std::vector<fs::path> GameFiles(const fs::path& game) {
  std::vector<fs::path> files;
  for (int f = 0; f < kFiles; ++f) files.push_back(game / GameName(f));
  return files;
}

std::vector<fs::path> BackupCopies(const fs::path& run) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(run / "Backup"))
    if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

std::vector<fs::path> Join(std::vector<fs::path> a, const std::vector<fs::path>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void Answer(ScriptedUi& ui, const AnsiString& text) {
  ui.inputTextAnswers.push_back([text](AnsiString& box) {
    box = text;
    return 1;
  });
}
void Choose(ScriptedUi& ui, const AnsiString& name) {
  ui.selectNameAnswers.push_back([name](TNameSource, AnsiString& text) {
    text = name;
    return 1;
  });
}
void Lines(ScriptedUi& ui, const AnsiString& line) {
  ui.editLinesAnswers.push_back([line](TStringList& memo) {
    memo.Clear();
    memo.Add(line);
    return 1;
  });
}

std::vector<Command> Commands() {
  return {
      {"move group to group", false,
       [](ScriptedUi& ui, int n) {
         Choose(ui, "moved");
         if (!CopyOrMoveIzbrToIzbr(false, true, AllRows(TEntryStore::Favourites, n), "g")) Fail("the move did not run");
       },
       [](const fs::path& run, const fs::path&) {
         // The group read is gone; its master copy holds the same bytes.
         const fs::path source = run.parent_path() / "master" / "g.izbr";
         return Touched{{source}, {run / "Pages" / "moved.izbr"}};
       },
       [](int n) {
         if (CountEntries("moved", true) != n || FileExists(IzbrPath + "g.izbr")) Fail("the move");
       }},
      {"copy profile to a new group", false,
       [](ScriptedUi& ui, int n) {
         Choose(ui, "copied");
         if (!CopyOrMoveProfToIzbr(true, true, AllRows(TEntryStore::Profiles, n), "p")) Fail("the copy did not run");
       },
       [](const fs::path& run, const fs::path& game) {
         return Touched{Join({run / "Profiles" / "p.prof"}, GameFiles(game)), {run / "Pages" / "copied.izbr"}};
       },
       [](int n) {
         if (CountEntries("copied", true) != n) Fail("the copy into a group");
       }},
      {"copy group to a new profile", false,
       [](ScriptedUi& ui, int n) {
         Choose(ui, "copied");
         if (!CopyOrMoveIzbrToProf(true, true, AllRows(TEntryStore::Favourites, n), "g")) Fail("the copy did not run");
       },
       [](const fs::path& run, const fs::path& game) {
         return Touched{Join({run / "Pages" / "g.izbr"}, GameFiles(game)), {run / "Profiles" / "copied.prof"}};
       },
       [](int n) {
         if (CountEntries("copied", false) != n) Fail("the copy into a profile");
       }},
      {"SetIzbrValues with backups", true,
       [](ScriptedUi& ui, int n) {
         Lines(ui, "42");
         if (!SetIzbrValues(true, AllRows(TEntryStore::Favourites, n), "g", TStringList(), true)) Fail("the values");
       },
       [](const fs::path& run, const fs::path& game) {
         // A copy is made of the bytes of the game file read.
         return Touched{Join({run / "Pages" / "g.izbr"}, GameFiles(game)), Join(GameFiles(game), BackupCopies(run))};
       },
       [](int n) {
         TIniFile last(GamePath + GameName((n - 1) % kFiles));
         if (last.ReadString("sec_" + std::to_string(((n - 1) / kFiles) % kSections),
                             "key_" + std::to_string(((n - 1) / kFiles / kSections) % kKeysPerSection), "") != "42")
           Fail("the last value");
       }},
      {"SetProfValues", false,
       [](ScriptedUi& ui, int n) {
         Lines(ui, "42");
         if (!SetProfValues(true, AllRows(TEntryStore::Profiles, n), "p", TStringList())) Fail("the profile values");
       },
       [](const fs::path& run, const fs::path&) {
         return Touched{{run / "Profiles" / "p.prof"}, {run / "Profiles" / "p.prof"}};
       },
       [](int n) {
         TProfPar p;
         p.Profile = "p";
         p.Index = n;
         ReadProfPar(p);
         if (p.QuelmorParam.Value != "42") Fail("the last profile value");
       }},
      {"RenameEntries", false,
       [](ScriptedUi& ui, int n) {
         Answer(ui, "renamed %P%");
         if (!RenameEntries("g", AllRows(TEntryStore::Favourites, n))) Fail("the rename");
       },
       [](const fs::path& run, const fs::path&) {
         return Touched{{run / "Pages" / "g.izbr"}, {run / "Pages" / "g.izbr"}};
       },
       [](int n) {
         TStringList help;
         TIzbr izbr;
         izbr.Group = "g";
         izbr.Index = n;
         izbr.Help = &help;
         if (!ReadIzbr(izbr) || izbr.Name.rfind("renamed key_", 0) != 0) Fail("the last name");
       }},
      {"BackupEntryFiles of a profile", false,
       [](ScriptedUi& ui, int n) {
         Answer(ui, "bench");
         if (!BackupEntryFiles("p", AllRows(TEntryStore::Profiles, n), true, false)) Fail("the backup");
       },
       [](const fs::path& run, const fs::path& game) {
         return Touched{Join({run / "Profiles" / "p.prof"}, GameFiles(game)), BackupCopies(run)};
       },
       [](int) {
         if (!FileExists(ProgramFolder() + "Backup\\bench\\" + GameName(kFiles - 1) + ".bak")) Fail("the copies");
       }},
      {"delete from game files", true,
       [](ScriptedUi& ui, int n) {
         ui.askAnswers.push_back(10);
         DeleteIzbrFromGameFiles(true, AllRows(TEntryStore::Favourites, n), "g", dkParam);
       },
       [](const fs::path& run, const fs::path& game) {
         return Touched{Join({run / "Pages" / "g.izbr"}, GameFiles(game)), GameFiles(game)};
       },
       [](int n) {
         TIniFile last(GamePath + GameName((n - 1) % kFiles));
         if (last.ValueExists("sec_" + std::to_string(((n - 1) / kFiles) % kSections),
                              "key_" + std::to_string(((n - 1) / kFiles / kSections) % kKeysPerSection)))
           Fail("the last key is still there");
       }},
  };
}

// Not inlined, so a profiler can be told to count this call alone.
[[gnu::noinline]] void RunCommandOnce(const Command& c, ScriptedUi& ui, int entries) { c.run(ui, entries); }

struct Result {
  double command = 0, plain = 0;
  long peakKb = 0, startKb = 0;
  std::uintmax_t touchedBytes = 0;
};

// One run in a child: the run folder gets fresh copies of the group and the
// profile, the folders are set, then the command, its check and the plain
// read and rewrite of what it touched.
Result RunInChild(const Command& c, int entries, const fs::path& master, const fs::path& run, const fs::path& game) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) Fail("pipe");
  // The memory the set-up freed goes back to the system first: the child
  // would otherwise copy every page of it that it reuses (copy on write),
  // which a program started afresh never does.
  malloc_trim(0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    fs::remove_all(run);
    fs::create_directories(run / "Pages");
    fs::create_directories(run / "Profiles");
    fs::copy_file(master / "g.izbr", run / "Pages" / "g.izbr");
    fs::copy_file(master / "p.prof", run / "Profiles" / "p.prof");
    const AnsiString runWin = FromNativePath(fs::absolute(run).string()) + "\\";
    GamePath = FromNativePath(fs::absolute(game).string()) + "\\";
    IzbrPath = runWin + "Pages\\";
    ProfPath = runWin + "Profiles\\";
    SetProgramFolderForTests(runWin);
    TIniFile::ClearCache();
    ScopedScriptedUi scoped;
    Result r;
    WriteText("/proc/self/clear_refs", "5");
    r.startKb = StatusKb("VmRSS:");
    auto start = Clock::now();
    RunCommandOnce(c, scoped.ui, entries);
    r.command = Seconds(start);
    r.peakKb = StatusKb("VmHWM:");
    c.check(entries);
    const Touched t = c.touched(run, game);
    r.touchedBytes = 0;
    for (const fs::path& p : t.read) r.touchedBytes += fs::file_size(p);
    for (const fs::path& p : t.written)
      if (std::find(t.read.begin(), t.read.end(), p) == t.read.end()) r.touchedBytes += fs::file_size(p);
    // The plain peer: each file read once, each written file written once
    // with the bytes the command left in it (taken beforehand, untimed).
    std::vector<AnsiString> readNames, writtenNames;
    for (const fs::path& p : t.read) readNames.push_back(FromNativePath(fs::absolute(p).string()));
    std::vector<std::string> bytes(t.written.size());
    for (std::size_t i = 0; i < t.written.size(); ++i) {
      writtenNames.push_back(FromNativePath(fs::absolute(t.written[i]).string()));
      if (!ReadFileBytes(writtenNames[i], bytes[i])) Fail("read of a written file");
    }
    start = Clock::now();
    std::string scratch;
    for (const AnsiString& name : readNames)
      if (!ReadFileBytes(name, scratch)) Fail("plain read");
    for (std::size_t i = 0; i < writtenNames.size(); ++i) WriteFileAtomic(writtenNames[i], bytes[i]);
    r.plain = Seconds(start);
    if (write(pipeFds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(2);
    _exit(0);
  }
  close(pipeFds[1]);
  Result r;
  const ssize_t got = read(pipeFds[0], &r, sizeof r);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != static_cast<ssize_t>(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail(std::string("the run of ") + c.name + " at " + std::to_string(entries));
  return r;
}

// The work folder made anew with the master group and profile.
fs::path WriteMaster(const fs::path& root, int entries) {
  fs::remove_all(root);
  const fs::path master = root / "master";
  fs::create_directories(master);
  WriteGroup(master / "g.izbr", entries);
  WriteProfile(master / "p.prof", entries);
  return master;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tq_entries_bench");
  const std::vector<Command> commands = Commands();
  if (argc > 3) {
    const std::size_t c = std::strtoul(argv[2], nullptr, 10) - 1;
    const int n = std::atoi(argv[3]);
    if (c >= commands.size() || n < 1) Fail("a command number from 1 to 8 and a number of entries");
    const fs::path master = WriteMaster(root, n);
    WriteGameFiles(root / "games" / "one");
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    const Result r = RunInChild(commands[c], n, master, root / "run", root / "games" / "one");
    std::printf("%s, %d entries: %.3f s, plain %.3f s, %.2fx\n", commands[c].name, n, r.command, r.plain,
                r.command / r.plain);
    fs::remove_all(root);
    return 0;
  }
  const int sizes[] = {2000, 8000, 20000};
  std::vector<std::vector<Result>> best(commands.size());
  for (int n : sizes) {
    const fs::path master = WriteMaster(root, n);
    WriteGameFiles(root / "games" / "shared");
    for (std::size_t c = 0; c < commands.size(); ++c)
      if (commands[c].ownGameFiles)
        for (int r = 0; r < kRuns; ++r) WriteGameFiles(root / "games" / (std::to_string(c) + "_" + std::to_string(r)));
    // Game files are settled long before a command meets them.
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    std::printf("%d entries (group %ju KB, profile %ju KB):\n", n,
                static_cast<std::uintmax_t>(fs::file_size(master / "g.izbr") / 1024),
                static_cast<std::uintmax_t>(fs::file_size(master / "p.prof") / 1024));
    for (std::size_t c = 0; c < commands.size(); ++c) {
      Result chosen;
      chosen.command = 1e30;
      double plain = 1e30;
      long peak = 0;
      // In turns with the other commands would mix their files' ages; each
      // command's runs follow one another.
      for (int r = 0; r < kRuns; ++r) {
        const fs::path game = commands[c].ownGameFiles ? root / "games" / (std::to_string(c) + "_" + std::to_string(r))
                                                       : root / "games" / "shared";
        const Result res = RunInChild(commands[c], n, master, root / "run", game);
        peak = std::max(peak, res.peakKb);
        plain = std::min(plain, res.plain);
        if (res.command < chosen.command) chosen = res;
      }
      // The best of either: the file system's flushes vary much from run to run.
      chosen.plain = plain;
      chosen.peakKb = peak;
      best[c].push_back(chosen);
      const double limitMb = 5.0 * static_cast<double>(chosen.touchedBytes) / (1 << 20) + 50;
      std::printf("  %-30s %8.3f s  plain %7.3f s  %5.2fx  peak %6.1f MB (limit %6.1f MB, files %6.1f MB)\n",
                  commands[c].name, chosen.command, chosen.plain, chosen.command / chosen.plain,
                  static_cast<double>(peak) / 1024, limitMb, static_cast<double>(chosen.touchedBytes) / (1 << 20));
      std::fflush(stdout);
    }
  }
  std::printf("growth (2,000 -> 8,000 is fourfold, 8,000 -> 20,000 two and a half fold):\n");
  for (std::size_t c = 0; c < commands.size(); ++c)
    std::printf("  %-30s %5.2fx  %5.2fx\n", commands[c].name, best[c][1].command / best[c][0].command,
                best[c][2].command / best[c][1].command);
  fs::remove_all(root);
  return 0;
}
