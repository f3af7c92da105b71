// Extraction benchmark (not a test; run it from a release build):
//   unpacker_bench [work folder]
// Generates an archive of 2,000 files and about 300 MB, half stored and half
// LZO1X, then times in one run: the unpacker binary extracting it, a plain
// write of the same bytes into the same tree, and decoding the same streams
// in memory; and reports the unpacker's peak memory against its largest
// entry's two blocks.
#include <lzo/lzo1x.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Packer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Run {
  double seconds = 0;
  long peakKb = 0;
  int status = -1;
};

Run RunUnpackerNow(const std::string& archive, const std::string& out) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(UNPACKER_EXE, UNPACKER_EXE, archive.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Run r;
  struct rusage ru {};
  wait4(pid, &r.status, 0, &ru);
  r.seconds = Seconds(start);
  r.peakKb = ru.ru_maxrss;
  return r;
}

// A child forked at the start, while this process is still small, starts
// the unpacker: a child's peak memory counts what it held before exec, so
// forking from the benchmark itself would count the generated data.
struct Launcher {
  int toChild[2];
  int fromChild[2];
  void Start() {
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) std::exit(1);
    if (fork() == 0) {
      // Only the ends it uses, so that it ends when the benchmark does.
      close(toChild[1]);
      close(fromChild[0]);
      char buf[4096];
      for (;;) {
        const ssize_t n = read(toChild[0], buf, sizeof buf - 1);
        if (n <= 0) _exit(0);
        buf[n] = '\0';
        const std::string archive = buf;
        const std::string out = buf + archive.size() + 1;
        const Run r = RunUnpackerNow(archive, out);
        if (write(fromChild[1], &r, sizeof r) != sizeof r) _exit(1);
      }
    }
    close(toChild[0]);
    close(fromChild[1]);
  }
  Run Launch(const std::string& archive, const std::string& out) {
    const std::string msg = archive + '\0' + out;
    if (write(toChild[1], msg.data(), msg.size() + 1) != static_cast<ssize_t>(msg.size() + 1)) std::exit(1);
    Run r;
    if (read(fromChild[0], &r, sizeof r) != sizeof r) std::exit(1);
    return r;
  }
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

}  // namespace

int main(int argc, char** argv) {
  Launcher launcher;
  launcher.Start();
  const fs::path work = argc > 1 ? argv[1] : "/tmp/unpacker-bench";
  fs::remove_all(work);
  fs::create_directories(work);

  // 2,000 files of 300 MB in all: sizes spread around 150 KB, the largest 4 MB.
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
  std::size_t largestTwoBlocks = 0;
  for (const auto& e : packer::PlacedEntries(spec)) {
    largestTwoBlocks = std::max<std::size_t>(largestTwoBlocks, e.UnpackedSize + 4096 + e.PackedSize + 1);
  }
  const std::string archive = packer::BuildArchive(spec);
  const std::string archivePath = (work / "bench.db0").string();
  std::ofstream(archivePath, std::ios::binary).write(archive.data(), static_cast<std::streamsize>(archive.size()));
  std::printf("archive: %zu files, %.1f MB unpacked, %.1f MB on disk\n", spec.Files.size(), total / 1048576.0,
              archive.size() / 1048576.0);

  // The program's own footprint: an archive without a table.
  const std::string emptyPath = (work / "empty.db0").string();
  std::ofstream(emptyPath, std::ios::binary).write("", 0);
  const Run baseline = launcher.Launch(emptyPath, (work / "none").string());

  const Run extract = launcher.Launch(archivePath, (work / "out-unpacker").string());
  const bool ok = WIFEXITED(extract.status) && WEXITSTATUS(extract.status) == 0;

  // The write limit: the same bytes into the same tree.
  auto start = Clock::now();
  const fs::path copyRoot = work / "out-copy";
  for (const auto& f : spec.Files) {
    std::string rel = f.Name;
    for (char& c : rel) c = c == '\\' ? '/' : c;
    const fs::path p = copyRoot / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(f.Data.data(), static_cast<std::streamsize>(f.Data.size()));
  }
  const double copySeconds = Seconds(start);

  // Decoding alone: the streams from the archive into memory.
  lzo_init();
  const auto entries = packer::PlacedEntries(spec);
  std::vector<unsigned char> buffer;
  std::size_t produced = 0;
  start = Clock::now();
  for (const auto& e : entries) {
    buffer.resize(e.UnpackedSize + 4096);
    const auto* src = reinterpret_cast<const unsigned char*>(archive.data()) + e.DataOffset;
    if (e.PackedSize == e.UnpackedSize) {
      std::memcpy(buffer.data(), src, e.PackedSize);
      produced += e.PackedSize;
    } else {
      lzo_uint len = e.UnpackedSize;
      if (lzo1x_decompress_safe(src, e.PackedSize, buffer.data(), &len, nullptr) != LZO_E_OK) return 1;
      produced += len;
    }
  }
  const double memorySeconds = Seconds(start);

  bool same = true;
  for (const auto& f : spec.Files) {
    std::string rel = f.Name;
    for (char& c : rel) c = c == '\\' ? '/' : c;
    std::ifstream in(work / "out-unpacker" / rel, std::ios::binary);
    const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    same = same && got == f.Data;
  }

  std::printf("unpacker: %.2f s (%s, output %s)\n", extract.seconds, ok ? "exit 0" : "FAILED",
              same ? "identical" : "DIFFERS");
  std::printf("plain write of the same tree: %.2f s\n", copySeconds);
  std::printf("decoding in memory: %.2f s (%zu MB)\n", memorySeconds, produced >> 20);
  std::printf("peak memory: unpacker %.1f MB; without a table %.1f MB; largest entry's two blocks %.1f MB\n",
              extract.peakKb / 1024.0, baseline.peakKb / 1024.0, largestTwoBlocks / 1048576.0);
  fs::remove_all(work);
  return ok && same ? 0 : 1;
}
