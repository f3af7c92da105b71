#pragma once

// A small packer for the game's archives, the inverse of the unpacker: it
// builds every archive the tests need, well-formed or damaged on purpose.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace packer {

// One coded symbol of an LZH stream: a literal byte (Symbol < 256) or a match
// of Symbol - 253 bytes starting Distance + 1 bytes back.
struct LzhToken {
  int Symbol;
  int Distance = 0;
  static LzhToken Literal(unsigned char c) { return {c, 0}; }
  static LzhToken Match(int length, int distance) { return {length + 253, distance}; }
};

struct LzhStats {
  int Symbols = 0;
  int FirstRebuildAt = 0;  // 1-based number of the symbol whose update rebuilt the tree first; 0: none
};

// Encodes the tokens (adaptive Huffman coding of the LZHUF scheme).
std::string LzhEncode(const std::vector<LzhToken>& tokens, LzhStats* stats = nullptr);
// Compresses data with greedy matching over the space-filled window.
std::string LzhCompress(std::string_view data, LzhStats* stats = nullptr);

// The scrambling that DescrambleTable undoes.
void Scramble(std::string& bytes);

std::string LzoCompress(std::string_view data);

std::string U16(std::uint16_t v);
std::string U32(std::uint32_t v);

struct Entry {
  std::string Name;
  std::uint32_t UnpackedSize = 0;
  std::uint32_t PackedSize = 0;
  std::uint32_t DataOffset = 0;
  std::uint32_t Spare = 0xDEADBEEF;
};

// The table bytes: the entries back to back.
std::string EncodeTable(const std::vector<Entry>& entries);

constexpr std::uint32_t kFlagged = 0x80000000u;

std::string Chunk(std::uint32_t id, std::string_view payload);
// A flagged table chunk's payload: the unpacked length, then the LZH stream, all scrambled.
std::string FlaggedPayload(std::string_view table);
std::string FlaggedPayloadWithLength(std::int32_t unpackedLength, std::string_view stream);

enum class Kind { Stored, Lzo, NoData };

struct File {
  std::string Name;
  std::string Data;
  Kind Mode = Kind::Stored;
};

// An archive: optional chunks before the table, one chunk (type 2) holding the
// files' data, the table chunk (flagged or not), then optional trailing bytes.
struct ArchiveSpec {
  std::vector<File> Files;
  bool Flagged = false;
  std::string Before;  // whole chunks (or anything) placed first
  std::string After;   // bytes after the table chunk
};

std::string BuildArchive(const ArchiveSpec& spec);

// The table entries BuildArchive makes for spec's files (offsets as placed).
std::vector<Entry> PlacedEntries(const ArchiveSpec& spec);

}  // namespace packer
