// Runs the whole archive walk on arbitrary archives, made from an input as
// ArchiveFromFuzzInput says, with one to eight decoder threads or with none
// able to start. Everything is written below a sandbox two levels deep;
// anything that lands outside the output folder, or a progress value out of
// order, stops the fuzzer.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "ArchiveInputs.h"
#include "Extract.h"
#include "ThreadStartHook.h"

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
  const std::optional<FuzzArchive> made =
      ArchiveFromFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!made) return 0;
  const std::string& archive = made->Bytes;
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
  SetDecoderThreads(made->Decoders);
  SetStartableWorkerThreads(made->ThreadsStart ? ~0u : 0);
  ExtractArchive(file.string(), (inner / "out").string());
  SetDecoderThreads(0);
  SetStartableWorkerThreads(~0u);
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
