// Writes the fuzzers' first corpora: archives and streams made by the test
// packer, so that the fuzzers start from well-formed inputs.
#include <filesystem>
#include <fstream>
#include <string>

#include "ArchiveInputs.h"
#include "Packer.h"

namespace fs = std::filesystem;
using namespace packer;

namespace {

// Creates the folder before every write so any corpus folder works, and writes in binary so zero
// bytes in the data are kept.
void Put(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 when no output root is given.
  if (argc < 2) return 2;
  const fs::path root = argv[1];

  const std::string text = SeedText(3000);
  const std::string lzhText = LzhCompress(text);
  // Each lzh seed starts with a byte (0 for the plain stream, 1 for the one passed through
  // Scramble), then U16 of the output length, then the stream.
  Put(root / "lzh", "text", std::string("\x00", 1) + U16(3000) + lzhText);
  std::string scrambled = lzhText;
  Scramble(scrambled);
  Put(root / "lzh", "text-scrambled", std::string("\x01", 1) + U16(3000) + scrambled);
  // A stream of a single match token, with a declared output of 3 bytes.
  Put(root / "lzh", "match", std::string("\x00", 1) + U16(3) + LzhEncode({LzhToken::Match(3, 0)}));

  Put(root / "lzo_bound", "text", LzoCompress(text));
  // Long runs of zeros pack very densely, which pushes the output-per-input ratio that lzo_bound
  // checks.
  Put(root / "lzo_bound", "zeros", LzoCompress(std::string(100000, '\0')));
  Put(root / "lzo_bound", "zeros-short", LzoCompress(std::string(300, '\0')));
  Put(root / "lzo_bound", "bytes", LzoCompress("abcdefghijklmnopqrstuvwxyz0123456789"));

  for (const auto& [name, bytes] : ArchiveSeeds()) Put(root / "archive", name, bytes);
  return 0;
}
