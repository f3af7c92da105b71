// Writes the fuzzers' first corpora: archives and streams made by the test
// packer, so that the fuzzers start from well-formed inputs.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Packer.h"

namespace fs = std::filesystem;
using namespace packer;

namespace {

void Put(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Text(std::size_t n) {
  std::string s;
  while (s.size() < n) s += "[weapon]\r\ncost = 100\r\nammo = 9x18\r\n";
  s.resize(n);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const fs::path root = argv[1];

  const std::string text = Text(3000);
  const std::string lzhText = LzhCompress(text);
  Put(root / "lzh", "text", std::string("\x00", 1) + U16(3000) + lzhText);
  std::string scrambled = lzhText;
  Scramble(scrambled);
  Put(root / "lzh", "text-scrambled", std::string("\x01", 1) + U16(3000) + scrambled);
  Put(root / "lzh", "match", std::string("\x00", 1) + U16(3) + LzhEncode({LzhToken::Match(3, 0)}));

  Put(root / "lzo_bound", "text", LzoCompress(text));
  Put(root / "lzo_bound", "zeros", LzoCompress(std::string(100000, '\0')));
  Put(root / "lzo_bound", "zeros-short", LzoCompress(std::string(300, '\0')));
  Put(root / "lzo_bound", "bytes", LzoCompress("abcdefghijklmnopqrstuvwxyz0123456789"));

  ArchiveSpec spec;
  spec.Files = {{"readme.txt", "hello", Kind::Stored},
                {"config\\w_pistol.ltx", Text(500), Kind::Lzo},
                {"a/b/c.txt", "abc", Kind::Stored},
                {"nodata", "", Kind::NoData}};
  spec.Before = Chunk(3, "junk");
  Put(root / "archive", "plain", std::string("\x00", 1) + BuildArchive(spec));
  spec.Flagged = true;
  Put(root / "archive", "flagged", std::string("\x00", 1) + BuildArchive(spec));

  // Tables whose offsets point into the archive that the fuzzer wraps them in.
  std::vector<Entry> entries = {{"x.txt", 4, 4, 0}, {"d\\y.txt", 8, 8, 2}, {"z.lzo", 40, 8, 8}, {"..\\no", 1, 1, 1}};
  const std::string table = EncodeTable(entries);
  Put(root / "archive", "table", std::string("\x01", 1) + table);
  Put(root / "archive", "table-packed", std::string("\x03", 1) + table);
  Put(root / "archive", "payload", std::string("\x02", 1) + FlaggedPayload(table));
  return 0;
}
