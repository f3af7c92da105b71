#pragma once

// The archive fuzzer's inputs and how they become archives; the tests run the
// same seeds.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct FuzzArchive {
  std::string Bytes;
  unsigned Decoders = 1;     // threads asked for, 1 to 8, the walk's own among them
  bool ThreadsStart = true;  // false: none can start, so the walk's own thread does all
};

// Bits 0 and 1 of an input's first byte choose how the rest becomes an archive:
//   0: the rest is the archive;
//   1: the rest is a plain table, in a table chunk;
//   2: the rest is a flagged table payload (scrambled length and stream);
//   3: the rest is a plain table, packed and scrambled into a flagged chunk.
// In 1 to 3 data offsets point into the archive itself. Bits 2 to 4 give the
// decoder threads less one, bit 5 makes them fail to start. Nothing for inputs
// not worth the time (tables far beyond what the search needs).
std::optional<FuzzArchive> ArchiveFromFuzzInput(std::string_view input);

// Text of n bytes in the manner of the game's files, for seeds.
std::string SeedText(std::size_t n);

// The seeds of the archive fuzzer by name: well-formed archives and tables
// made by the test packer.
std::vector<std::pair<std::string, std::string>> ArchiveSeeds();
