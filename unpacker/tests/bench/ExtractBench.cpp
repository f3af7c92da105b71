// Extraction benchmark (not a test; run it from a release build):
//   unpacker_bench [tmpfs folder [disk folder]]
// Generates an archive of 2,000 files and about 300 MB, half stored and half
// LZO1X, with a scrambled and packed table, and times in one run, best of
// three, in a tmpfs folder and then in a disk folder:
//   - the unpacker binary extracting it (on disk followed by `sync -f`);
//   - decoding alone: one pread and one lzo1x_decompress_safe per entry from
//     the archive file, nothing written; on one thread, and spread over as
//     many threads as the unpacker decodes on;
//   - `cp -r` of the extracted tree (on disk followed by `sync -f`);
//   - the floor program (unpacker_floor), which decodes and writes the same
//     entries on every core in no order (on disk followed by `sync -f`);
// and prints the unpacker's time as ratios to them, whether its tree, the
// floor's and the copy are the same (`diff -r`), its peak memory (from
// /usr/bin/time -v where installed) beyond its footprint without a table
// next to its bound, the largest entry's blocks plus the 64 MB budget, and
// the load average before and after, since other work on the machine moves
// every figure.
#include <fcntl.h>
#include <lzo/lzo1x.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Extract.h"
#include "Packer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 3;
const char* const kTime = "/usr/bin/time";

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Run {
  double seconds = 0;
  long peakKb = 0;
  int status = -1;
};

bool Succeeded(const Run& r) { return WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0; }

// Runs the commands one after the other, each waited for, and times them
// together; stops at the first that fails. The peak memory is the first
// command's: its own, or that of the program it runs under /usr/bin/time -v.
Run RunNow(const std::vector<std::vector<std::string>>& commands, const std::string& timeReport) {
  Run r;
  const auto start = Clock::now();
  for (std::size_t c = 0; c < commands.size(); ++c) {
    std::vector<char*> argv;
    for (const std::string& a : commands[c]) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    struct rusage ru {};
    wait4(pid, &r.status, 0, &ru);
    if (c == 0) r.peakKb = ru.ru_maxrss;
    if (!Succeeded(r)) break;
  }
  r.seconds = Seconds(start);
  if (!timeReport.empty()) {
    std::ifstream in(timeReport);
    const std::string key = "Maximum resident set size (kbytes):";
    for (std::string line; std::getline(in, line);) {
      const auto at = line.find(key);
      if (at != std::string::npos) r.peakKb = std::stol(line.substr(at + key.size()));
    }
  }
  return r;
}

// A child forked at the start, while this process is still small, starts
// every command: a child's peak memory counts what it held before exec, and
// forking from the benchmark itself, which holds the generated data, would
// also cost that copy's page tables in every timing.
class Launcher {
 public:
  void Start() {
    if (pipe(toChild_) != 0 || pipe(fromChild_) != 0) std::exit(1);
    if (fork() == 0) {
      // Only the ends it uses, so that it ends when the benchmark does.
      close(toChild_[1]);
      close(fromChild_[0]);
      for (;;) {
        std::string msg;
        char c;
        while (read(toChild_[0], &c, 1) == 1 && c != '\n') msg += c;
        if (msg.empty()) _exit(0);
        // Commands separated by '\x1e', arguments by '\x1f'; the last field the
        // time report's path or empty.
        std::vector<std::vector<std::string>> commands(1);
        std::string field;
        std::string report;
        for (char ch : msg + '\x1e') {
          if (ch == '\x1f' || ch == '\x1e') {
            commands.back().push_back(field);
            field.clear();
            if (ch == '\x1e') commands.emplace_back();
          } else {
            field += ch;
          }
        }
        commands.pop_back();
        report = commands.back().front();
        commands.pop_back();
        const Run r = RunNow(commands, report);
        if (write(fromChild_[1], &r, sizeof r) != sizeof r) _exit(1);
      }
    }
    close(toChild_[0]);
    close(fromChild_[1]);
  }

  Run Launch(const std::vector<std::vector<std::string>>& commands, const std::string& timeReport = "") {
    std::string msg;
    for (const auto& cmd : commands) {
      for (std::size_t i = 0; i < cmd.size(); ++i) msg += (i ? "\x1f" : "") + cmd[i];
      msg += '\x1e';
    }
    msg += timeReport + '\n';
    if (write(toChild_[1], msg.data(), msg.size()) != static_cast<ssize_t>(msg.size())) std::exit(1);
    Run r;
    if (read(fromChild_[0], &r, sizeof r) != sizeof r) std::exit(1);
    return r;
  }

 private:
  int toChild_[2];
  int fromChild_[2];
};

std::string Text(std::mt19937& rng, std::size_t size) {
  static const char* const words[] = {"[weapon]\r\n", "cost = ",   "100\r\n",   "ammo_class = ", "9x18\r\n",
                                      "inv_weight ",  "= 1.5\r\n", "visual = ", "models\\",      "wpn_pm.ogf\r\n"};
  std::string s;
  s.reserve(size + 32);
  while (s.size() < size) {
    s += words[rng() % 10];
    if (rng() % 4 == 0) s += std::to_string(rng() % 100000);
  }
  s.resize(size);
  return s;
}

std::string Noise(std::mt19937& rng, std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const std::uint32_t v = rng();
    std::memcpy(&s[i], &v, 4);
  }
  return s;
}

std::string Native(const std::string& name) {
  std::string rel = name;
  for (char& c : rel) c = c == '\\' ? '/' : c;
  return rel;
}

// Decoding alone, as the unpacker must at least: the data of every entry read
// from the archive file with one pread, and packed data decoded; the entries
// taken in turn by the given number of threads.
double DecodeAlone(const std::string& archivePath, const std::vector<packer::Entry>& entries, unsigned threads) {
  std::size_t largest = 0;
  for (const auto& e : entries) largest = std::max<std::size_t>(largest, std::max(e.UnpackedSize, e.PackedSize));
  const int fd = open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::exit(1);
  std::atomic<std::size_t> next{0};
  auto decode = [&] {
    std::vector<unsigned char> input(largest + 1);
    std::vector<unsigned char> output(largest + 4096);
    for (std::size_t i = next++; i < entries.size(); i = next++) {
      const packer::Entry& e = entries[i];
      unsigned char* into = e.PackedSize == e.UnpackedSize ? output.data() : input.data();
      if (pread(fd, into, e.PackedSize, e.DataOffset) != static_cast<ssize_t>(e.PackedSize)) std::exit(1);
      if (e.PackedSize == e.UnpackedSize) continue;
      lzo_uint len = e.UnpackedSize;
      if (lzo1x_decompress_safe(input.data(), e.PackedSize, output.data(), &len, nullptr) != LZO_E_OK) std::exit(1);
    }
  };
  const auto start = Clock::now();
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(decode);
  decode();
  for (std::thread& t : pool) t.join();
  const double seconds = Seconds(start);
  close(fd);
  return seconds;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

bool SameTree(const fs::path& root, const packer::ArchiveSpec& spec) {
  for (const auto& f : spec.Files) {
    std::ifstream in(root / Native(f.Name), std::ios::binary);
    const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (got != f.Data) return false;
  }
  return true;
}

struct Place {
  const char* what;
  fs::path work;
  bool sync;  // writes count once they are on the disk
};

}  // namespace

int main(int argc, char** argv) {
  Launcher launcher;
  launcher.Start();
  const std::vector<Place> places = {
      {"tmpfs", argc > 1 ? argv[1] : "/dev/shm/unpacker-bench", false},
      {"disk", argc > 2 ? argv[2] : "/var/tmp/unpacker-bench", true},
  };

  // 2,000 files of 300 MB in all: sizes spread around 150 KB, the first 4 MB.
  std::mt19937 rng(1958);
  packer::ArchiveSpec spec;
  spec.Flagged = true;
  std::size_t total = 0;
  const std::size_t target = 300u << 20;
  for (int i = 0; i < 2000; ++i) {
    std::size_t size = i == 0 ? (4u << 20) : 20000 + rng() % 260000;
    if (i == 1999) size = target > total ? target - total : 1;
    const bool packed = i % 2 == 1;
    char name[96];
    std::snprintf(name, sizeof name, "gamedata\\dir%02d\\sub%d\\file_%04d.%s", i % 40, i % 7, i,
                  packed ? "ltx" : "dds");
    spec.Files.push_back(
        {name, packed ? Text(rng, size) : Noise(rng, size), packed ? packer::Kind::Lzo : packer::Kind::Stored});
    total += size;
  }
  const auto entries = packer::PlacedEntries(spec);
  std::size_t largest = 0;
  for (const auto& e : entries) largest = std::max(largest, std::size_t{e.UnpackedSize} + 4096 + e.PackedSize + 1);
  const unsigned threads = DecoderThreads();
  const double boundMb = largest / 1048576.0 + 64;
  const std::string archive = packer::BuildArchive(spec);
  std::printf("archive: %zu files, %.1f MB unpacked, %.1f MB on disk; largest entry's blocks %.1f MB\n",
              spec.Files.size(), total / 1048576.0, archive.size() / 1048576.0, largest / 1048576.0);
  std::printf("decoder threads: %u of %u cores\n", threads, std::thread::hardware_concurrency());
  lzo_init();
  const bool timeTool = access(kTime, X_OK) == 0;
  bool allOk = true;

  for (const Place& place : places) {
    fs::remove_all(place.work);
    fs::create_directories(place.work);
    const std::string archivePath = (place.work / "bench.db0").string();
    std::ofstream(archivePath, std::ios::binary).write(archive.data(), static_cast<std::streamsize>(archive.size()));
    const std::string emptyPath = (place.work / "empty.db0").string();
    std::ofstream(emptyPath, std::ios::binary).write("", 0);
    const std::string out = (place.work / "out-unpacker").string();
    const std::string copy = (place.work / "out-copy").string();
    const std::string floorOut = (place.work / "out-floor").string();
    const std::string listPath = (place.work / "list.txt").string();
    {
      std::ofstream list(listPath);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        list << entries[i].DataOffset << ' ' << entries[i].PackedSize << ' ' << entries[i].UnpackedSize << ' '
             << Native(spec.Files[i].Name) << '\n';
      }
    }
    const std::string report = (place.work / "time.txt").string();
    const std::vector<std::string> sync = {"/usr/bin/sync", "-f", place.work.string()};
    auto unpacker = [&](const std::string& archiveFile, const std::string& into) {
      std::vector<std::string> cmd = {UNPACKER_EXE, archiveFile, into};
      if (timeTool) cmd.insert(cmd.begin(), {kTime, "-v", "-o", report});
      std::vector<std::vector<std::string>> commands = {cmd};
      if (place.sync) commands.push_back(sync);
      return launcher.Launch(commands, timeTool ? report : "");
    };
    // Between rounds: the last output gone, and on disk its removal written.
    auto clean = [&](const std::string& folder) {
      fs::remove_all(folder);
      if (place.sync) launcher.Launch({sync});
    };
    if (place.sync) launcher.Launch({sync});

    const std::string loadBefore = LoadAverage();
    // The program's own footprint: an archive without a table.
    const Run baseline = unpacker(emptyPath, (place.work / "none").string());
    Run best{1e9, 0, 0};
    double decodeOne = 1e9;
    double decodeAll = 1e9;
    double cp = 1e9;
    double floorTime = 1e9;
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
      clean(out);
      const Run r = unpacker(archivePath, out);
      ok = ok && Succeeded(r);
      if (round == 0) ok = ok && SameTree(out, spec);
      if (r.seconds < best.seconds) best.seconds = r.seconds;
      best.peakKb = std::max(best.peakKb, r.peakKb);

      decodeOne = std::min(decodeOne, DecodeAlone(archivePath, entries, 1));
      decodeAll = std::min(decodeAll, DecodeAlone(archivePath, entries, threads));

      clean(copy);
      std::vector<std::vector<std::string>> commands = {{"/bin/cp", "-r", out, copy}};
      if (place.sync) commands.push_back(sync);
      const Run c = launcher.Launch(commands);
      ok = ok && Succeeded(c);
      cp = std::min(cp, c.seconds);

      clean(floorOut);
      commands = {{FLOOR_EXE, archivePath, listPath, floorOut}};
      if (place.sync) commands.push_back(sync);
      const Run f = launcher.Launch(commands);
      ok = ok && Succeeded(f);
      floorTime = std::min(floorTime, f.seconds);
    }
    const bool same = Succeeded(launcher.Launch({{"/usr/bin/diff", "-r", out, floorOut}})) &&
                      Succeeded(launcher.Launch({{"/usr/bin/diff", "-r", out, copy}}));
    ok = ok && same;
    const std::string loadAfter = LoadAverage();
    std::printf("\n%s (%s), best of %d; load average %s before, %s after:\n", place.what, place.work.c_str(), kRounds,
                loadBefore.c_str(), loadAfter.c_str());
    const std::string unpackerLabel = place.sync ? "unpacker + sync -f" : "unpacker";
    const std::string cpLabel = place.sync ? "cp -r + sync -f" : "cp -r";
    const std::string allLabel = "decoding, " + std::to_string(threads) + " threads";
    const std::string floorLabel = place.sync ? "floor + sync -f" : "floor";
    std::printf("  %-20s %.3f s (%s)\n", unpackerLabel.c_str(), best.seconds,
                ok ? "output identical, diff -r to the floor's and the copy" : "FAILED");
    std::printf("  %-20s %.3f s   unpacker / it = %.2f\n", "decoding, 1 thread", decodeOne, best.seconds / decodeOne);
    std::printf("  %-20s %.3f s   unpacker / it = %.2f\n", allLabel.c_str(), decodeAll, best.seconds / decodeAll);
    std::printf("  %-20s %.3f s   unpacker / it = %.2f\n", cpLabel.c_str(), cp, best.seconds / cp);
    std::printf("  %-20s %.3f s   unpacker / it = %.2f\n", floorLabel.c_str(), floorTime, best.seconds / floorTime);
    const double extraMb = (best.peakKb - baseline.peakKb) / 1024.0;
    std::printf("  peak memory%s: unpacker %.1f MB, without a table %.1f MB, so %.1f MB for the extraction;\n",
                timeTool ? " (/usr/bin/time -v)" : " (wait4)", best.peakKb / 1024.0, baseline.peakKb / 1024.0, extraMb);
    std::printf("  bound: largest entry's blocks + 64 MB = %.1f MB: %s\n", boundMb,
                extraMb <= boundMb ? "within" : "EXCEEDED");
    allOk = allOk && ok;
    fs::remove_all(place.work);
  }
  return allOk ? 0 : 1;
}
