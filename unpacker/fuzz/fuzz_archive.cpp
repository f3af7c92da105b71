// Runs the whole archive walk on arbitrary archives. The first byte of an
// input chooses how the rest becomes an archive:
//   0: the rest is the archive;
//   1: the rest is a plain table, in a table chunk;
//   2: the rest is a flagged table payload (scrambled length and stream);
//   3: the rest is a plain table, packed and scrambled into a flagged chunk.
// In 1 to 3 data offsets point into the archive itself. Everything is
// written below a sandbox two levels deep; anything that lands outside the
// output folder, or a progress value out of order, stops the fuzzer.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Extract.h"
#include "FileTable.h"
#include "Packer.h"

namespace fs = std::filesystem;

namespace {

class CheckingUi final : public IExtractionUi {
 public:
  int last = -1;
  void StartProgressDialog() override { ProgressDlgHandle = this; }
  void SetProgressPos(int percent) override {
    if (percent < 0 || percent > 100 || percent < last) std::abort();
    last = percent;
  }
  void ShowUnsupportedFile() override {}
};

const fs::path& Sandbox() {
  static const fs::path root = [] {
    fs::path p = fs::path("/dev/shm") / ("unpacker-fuzz-" + std::to_string(getpid()));
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Sandbox(), ec);
    });
    return p;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string archive;
  switch (data[0] & 3) {
    case 0:
      archive = rest;
      break;
    case 1:
      archive = packer::Chunk(1, rest);
      break;
    case 2: {
      // Tables up to the 4 MiB limit are the tests' business; here they
      // would only slow the search down.
      std::uint8_t length[4] = {};
      std::memcpy(length, rest.data(), std::min<std::size_t>(rest.size(), 4));
      DescrambleTable(length, 4);
      if ((length[2] | length[3]) != 0 && (length[3] & 0x80) == 0) return 0;
      archive = packer::Chunk(1 | packer::kFlagged, rest);
      break;
    }
    case 3:
      if (rest.size() > 8192) return 0;  // the test packer is slow on big tables
      archive = packer::Chunk(1 | packer::kFlagged, packer::FlaggedPayload(rest));
      break;
  }
  const fs::path inner = Sandbox() / "a" / "b";
  fs::create_directories(inner);
  const fs::path file = inner / "game.db0";
  {
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(archive.data(), static_cast<std::streamsize>(archive.size()));
  }
  CheckingUi ui;
  SetExtractionUi(&ui);
  ProgressDlgHandle = nullptr;
  CancelFlag = 0;
  ExtractArchive(file.string(), (inner / "out").string());
  SetExtractionUi(nullptr);
  ProgressDlgHandle = nullptr;

  // Only the archive and the output folder may stand in the sandbox.
  for (const auto& e : fs::recursive_directory_iterator(Sandbox())) {
    const fs::path rel = fs::relative(e.path(), Sandbox());
    const std::string r = rel.generic_string();
    if (r != "a" && r != "a/b" && r != "a/b/game.db0" && r.rfind("a/b/out", 0) != 0) std::abort();
  }
  fs::remove_all(inner / "out");
  return 0;
}
