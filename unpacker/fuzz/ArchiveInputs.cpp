/*
 * Turns fuzzer inputs into archive bytes and thread settings, and builds the named seeds with the
 * test packer. ArchiveFromFuzzInput reads the options byte and wraps the rest according to its
 * mode. ArchiveSeeds puts the options byte that selects the matching mode in front of each built
 * archive or table.
 */
#include "ArchiveInputs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "FileTable.h"
#include "Packer.h"

using namespace packer;

std::optional<FuzzArchive> ArchiveFromFuzzInput(std::string_view input) {
  if (input.empty()) return std::nullopt;
  const auto options = static_cast<unsigned char>(input[0]);
  const std::string rest(input.substr(1));
  FuzzArchive a;
  // Bits 2 to 4 plus one: 0x1C gives 7 + 1 = 8 decoders; 0x3C gives 8 as well, and its bit 5 stops
  // them from starting.
  a.Decoders = 1 + ((options >> 2) & 7);
  a.ThreadsStart = (options & 0x20) == 0;
  switch (options & 3) {
    case 0:
      a.Bytes = rest;
      break;
    case 1:
      a.Bytes = Chunk(1, rest);
      break;
    case 2: {
      // Tables up to the 4 MiB limit are the tests' business; here they
      // would only slow the search down.
      std::uint8_t length[4] = {};
      // A rest shorter than four bytes leaves the missing length bytes zero; only this copy is
      // descrambled, not the input.
      std::memcpy(length, rest.data(), std::min<std::size_t>(rest.size(), 4));
      DescrambleTable(length, 4);
      // The input is kept when descrambled bytes 2 and 3 are both zero, or when byte 3 has its top
      // bit set.
      if ((length[2] | length[3]) != 0 && (length[3] & 0x80) == 0) return std::nullopt;
      a.Bytes = Chunk(1 | kFlagged, rest);
      break;
    }
    case 3:
      if (rest.size() > 8192) return std::nullopt;  // the test packer is slow on big tables
      a.Bytes = Chunk(1 | kFlagged, FlaggedPayload(rest));
      break;
  }
  return a;
}

std::string SeedText(std::size_t n) {
  std::string s;
  while (s.size() < n) s += "[weapon]\r\ncost = 100\r\nammo = 9x18\r\n";
  s.resize(n);
  return s;
}

std::vector<std::pair<std::string, std::string>> ArchiveSeeds() {
  std::vector<std::pair<std::string, std::string>> seeds;
  ArchiveSpec spec;
  spec.Files = {{"readme.txt", "hello", Kind::Stored},
                {"config\\w_pistol.ltx", SeedText(500), Kind::Lzo},
                {"a/b/c.txt", "abc", Kind::Stored},
                {"nodata", "", Kind::NoData}};
  spec.Before = Chunk(3, "junk");
  seeds.emplace_back("plain", std::string("\x00", 1) + BuildArchive(spec));
  spec.Flagged = true;
  seeds.emplace_back("flagged", std::string("\x00", 1) + BuildArchive(spec));
  // Eight decoders, of which none can start.
  seeds.emplace_back("flagged-fallback", std::string("\x3C", 1) + BuildArchive(spec));
  // Packed entries enough to keep eight decoders busy, one of them damaged.
  ArchiveSpec many;
  // Makes 24 files over folders d0 to d2, each 700 + 50·i bytes, so f23 holds 1850. Entries with i
  // of 3, 7, 11 and so on are Stored, the rest Lzo.
  for (int i = 0; i < 24; ++i) {
    many.Files.push_back({"d" + std::to_string(i % 3) + "\\f" + std::to_string(i), SeedText(700 + 50 * i),
                          i % 4 == 3 ? Kind::Stored : Kind::Lzo});
  }
  const std::string whole = BuildArchive(many);
  seeds.emplace_back("many", std::string("\x1C", 1) + whole);
  std::vector<Entry> damaged = PlacedEntries(many);
  const std::size_t tableChunk = Chunk(1, EncodeTable(damaged)).size();
  // Entry 17 is an Lzo one, since 17 % 4 is 1. Its rebuilt table chunk replaces the last
  // tableChunk bytes of whole, which relies on the table chunk closing the archive.
  damaged[17].PackedSize /= 2;
  seeds.emplace_back("many-damaged", std::string("\x1C", 1) + whole.substr(0, whole.size() - tableChunk) +
                                         Chunk(1, EncodeTable(damaged)));

  // Tables whose offsets point into the archive that the fuzzer wraps them in.
  const std::vector<Entry> entries = {
      {"x.txt", 4, 4, 0}, {"d\\y.txt", 8, 8, 2}, {"z.lzo", 40, 8, 8}, {"..\\no", 1, 1, 1}};
  // The entry whose name has a ".." part sends the walk down its unsafe-name path.
  const std::string table = EncodeTable(entries);
  seeds.emplace_back("table", std::string("\x01", 1) + table);
  seeds.emplace_back("table-packed", std::string("\x03", 1) + table);
  seeds.emplace_back("payload", std::string("\x02", 1) + FlaggedPayload(table));
  return seeds;
}
