/*
 * Decodes LZHUF streams. An adaptive Huffman tree yields symbols: 0–255 are literal bytes and
 * 256–313 are match lengths of 3–60. Each match then reads a distance whose upper 6 bits use the
 * fixed prefix tables. Unpack allocates the window and tree tables, builds the tree, and loops
 * DecodeSymbol and DecodeDistance. It pulls input one byte at a time through the Input callback,
 * passes each output byte to Output, and frees the tables on both the normal and the exception
 * path. UpdateTree keeps node counts ascending by index after each symbol, and RebuildTree halves
 * them when the root reaches RebuildFrequency.
 */
#include "lzh.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by the first byte of a distance code: code holds the distance's upper 6 bits, and bits
// holds the length of that prefix code.
struct DistTables {
  std::array<std::uint8_t, 256> code{};
  std::array<std::uint8_t, 256> bits{};
};

// Both tables follow from the code lengths: the upper 6 bits h of a distance
// are coded in DistBits bits, so each h owns 2^(8 - bits) first-byte values.
constexpr DistTables MakeDistTables() {
  struct Run {
    int values;  // how many h have this length
    int length;  // code length in bits
  };
  // The counts sum to 64 values of h and to 32+48+64+48+48+16 = 256 slots, so each first byte gets
  // exactly one entry. For example, the 3 h of length 4 take 16 slots each, indexes 32 to 79.
  constexpr Run runs[] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};
  DistTables t;
  int index = 0;
  int h = 0;
  for (const Run& run : runs) {
    for (int v = 0; v < run.values; ++v, ++h) {
      for (int k = 0; k < (1 << (8 - run.length)); ++k, ++index) {
        t.code[index] = static_cast<std::uint8_t>(h);
        t.bits[index] = static_cast<std::uint8_t>(run.length);
      }
    }
  }
  return t;
}

constexpr DistTables kDist = MakeDistTables();
constexpr const auto& DistCode = kDist.code;
constexpr const auto& DistBits = kDist.bits;
static_assert(kDist.code[31] == 0 && kDist.code[32] == 1 && kDist.code[80] == 4 && kDist.code[144] == 12 &&
              kDist.code[192] == 24 && kDist.code[240] == 48 && kDist.code[255] == 63);
static_assert(kDist.bits[31] == 3 && kDist.bits[32] == 4 && kDist.bits[80] == 5 && kDist.bits[144] == 6 &&
              kDist.bits[192] == 7 && kDist.bits[255] == 8);

// 4155 is WindowSize + LookAhead - 1, and 628 is NodeCount plus the sentinel slot. 941 is
// NodeCount + SymbolCount, because each leaf's parent is stored at NodeCount + symbol.
constexpr int kWindowBlock = 4155;
constexpr int kFreqEntries = 628;
constexpr int kParentEntries = 941;
constexpr int kChildEntries = 627;

const char kAllocFailed[] = "LZH : Cannot get memory for dictionary tables";

template <typename T>
T* AllocBlock(std::size_t count) {
  void* p = std::malloc(count * sizeof(T));
  // Throwing rather than returning null lets AllocTables undo a partial allocation in one place.
  if (!p) throw ElzhException(kAllocFailed);
  return static_cast<T*>(p);
}

template <typename T>
void FreeBlock(T*& p) {
  std::free(p);
  // Nulling the pointer lets FreeTables run again, from the destructor after Unpack, without
  // freeing twice.
  p = nullptr;
}

}  // namespace

TLZH::~TLZH() { FreeTables(); }

void TLZH::AllocTables() {
  // Starts each run with an empty bit buffer, so no bits are carried over from an earlier Unpack.
  FBitBuffer = 0;
  FBitCount = 0;
  try {
    FWindow = AllocBlock<std::uint8_t>(kWindowBlock);
    FNodeFreq = AllocBlock<std::uint16_t>(kFreqEntries);
    FNodeParent = AllocBlock<std::int16_t>(kParentEntries);
    FNodeChild = AllocBlock<std::int16_t>(kChildEntries);
  } catch (...) {
    // Blocks not yet allocated are still null, and freeing null does nothing.
    FreeTables();
    throw;
  }
}

void TLZH::FreeTables() {
  // Releasing a heap block cannot fail here, so the decoder's second message
  // ("LZH : Error freeing memory for dictionary tables") is never raised.
  FreeBlock(FNodeChild);
  FreeBlock(FNodeParent);
  FreeBlock(FNodeFreq);
  FreeBlock(FWindow);
}

void TLZH::Refill() {
  // Keeps at least 9 bits buffered, MSB first, which is enough for ReadByte. From empty, the first
  // byte goes in at << 8 (count 8) and the second at << 0 (count 16). Past the end of input, zero
  // bytes are fed in, so decoding continues until TextSize.
  while (FBitCount <= 8) {
    std::uint8_t byte = 0;
    std::uint16_t done = 0;
    FInput(FContext, &byte, 1, done);
    if (done != 1) byte = 0;
    FBitBuffer = static_cast<std::uint16_t>(FBitBuffer | (byte << (8 - FBitCount)));
    FBitCount = static_cast<std::uint8_t>(FBitCount + 8);
  }
}

int TLZH::ReadBit() {
  Refill();
  const int bit = FBitBuffer >> 15;
  FBitBuffer = static_cast<std::uint16_t>(FBitBuffer << 1);
  --FBitCount;
  return bit;
}

int TLZH::ReadByte() {
  Refill();
  const int byte = FBitBuffer >> 8;
  FBitBuffer = static_cast<std::uint16_t>(FBitBuffer << 8);
  FBitCount = static_cast<std::uint8_t>(FBitCount - 8);
  return byte;
}

void TLZH::InitTree() {
  for (int s = 0; s < SymbolCount; ++s) {
    FNodeFreq[s] = 1;
    // A child value of NodeCount or more marks a leaf: NodeCount + s stands for symbol s.
    FNodeChild[s] = static_cast<std::int16_t>(NodeCount + s);
    FNodeParent[NodeCount + s] = static_cast<std::int16_t>(s);
  }
  // Internal node n joins nodes i and i+1. Only the left index is stored; the right one is the
  // stored child + 1.
  for (int n = SymbolCount, i = 0; n < NodeCount; ++n, i += 2) {
    FNodeFreq[n] = static_cast<std::uint16_t>(FNodeFreq[i] + FNodeFreq[i + 1]);
    FNodeChild[n] = static_cast<std::int16_t>(i);
    FNodeParent[i] = FNodeParent[i + 1] = static_cast<std::int16_t>(n);
  }
  // The 0xFFFF sentinel stops UpdateTree's scan for a higher slot, and the root's parent 0 ends
  // its walk up the tree.
  FNodeFreq[NodeCount] = 0xFFFF;
  FNodeParent[Root] = 0;
}

void TLZH::RebuildTree() {
  int j = 0;
  for (int i = 0; i < NodeCount; ++i) {
    if (FNodeChild[i] >= NodeCount) {
      // Leaves are moved to the front with their counts halved, rounding up (5 → 3, 1 → 1), so no
      // count becomes zero.
      FNodeFreq[j] = static_cast<std::uint16_t>((FNodeFreq[i] + 1) / 2);
      FNodeChild[j] = FNodeChild[i];
      ++j;
    }
  }
  for (int n = SymbolCount, i = 0; n < NodeCount; ++n, i += 2) {
    const unsigned f = FNodeFreq[i] + FNodeFreq[i + 1];
    // Inserts the pair node after every node whose count is at most f, shifting the rest up so
    // counts stay ascending.
    int k = n - 1;
    while (FNodeFreq[k] > f) --k;
    ++k;
    const std::size_t moved = static_cast<std::size_t>(n - k);
    std::memmove(&FNodeFreq[k + 1], &FNodeFreq[k], moved * sizeof(FNodeFreq[0]));
    std::memmove(&FNodeChild[k + 1], &FNodeChild[k], moved * sizeof(FNodeChild[0]));
    FNodeFreq[k] = static_cast<std::uint16_t>(f);
    FNodeChild[k] = static_cast<std::int16_t>(i);
  }
  // Parents are rebuilt from the children, because the insertions above moved nodes to new
  // indexes.
  for (int n = 0; n < NodeCount; ++n) {
    const int c = FNodeChild[n];
    if (c >= NodeCount) {
      FNodeParent[c] = static_cast<std::int16_t>(n);
    } else {
      FNodeParent[c] = FNodeParent[c + 1] = static_cast<std::int16_t>(n);
    }
  }
}

void TLZH::UpdateTree(int Symbol) {
  // Rebuilding at 0x4000 keeps every count, none larger than the root's, below the 0xFFFF
  // sentinel.
  if (FNodeFreq[Root] == RebuildFrequency) RebuildTree();
  int c = FNodeParent[NodeCount + Symbol];
  do {
    const unsigned k = ++FNodeFreq[c];
    // A count that passes its neighbour's swaps with the last node whose count is still below k.
    // For counts 1,1,2, node 0 rising to 2 swaps with node 1.
    if (k > FNodeFreq[c + 1]) {
      int l = c + 1;
      while (FNodeFreq[l + 1] < k) ++l;
      FNodeFreq[c] = FNodeFreq[l];
      FNodeFreq[l] = static_cast<std::uint16_t>(k);

      // The two slots trade subtrees. The moved children, both siblings of a pair for an internal
      // node, get their parent set to the new slot.
      const int i = FNodeChild[c];
      FNodeParent[i] = static_cast<std::int16_t>(l);
      if (i < NodeCount) FNodeParent[i + 1] = static_cast<std::int16_t>(l);
      const int j = FNodeChild[l];
      FNodeChild[l] = static_cast<std::int16_t>(i);
      FNodeParent[j] = static_cast<std::int16_t>(c);
      if (j < NodeCount) FNodeParent[j + 1] = static_cast<std::int16_t>(c);
      FNodeChild[c] = static_cast<std::int16_t>(j);
      c = l;
    }
    c = FNodeParent[c];
  } while (c != 0);
}

int TLZH::DecodeSymbol() {
  int c = FNodeChild[Root];
  while (c < NodeCount) c = FNodeChild[c + ReadBit()];
  const int symbol = c - NodeCount;
  UpdateTree(symbol);
  return symbol;
}

int TLZH::DecodeDistance() {
  int i = ReadByte();
  const int high = DistCode[i];
  // The first byte holds the prefix plus 8 - length low bits, so length - 2 more bits complete the
  // low 6. For example, byte 0x05 (length 3) followed by bit 1 gives i = 11 and distance 11.
  for (int n = DistBits[i] - 2; n > 0; --n) i = i * 2 + ReadBit();
  return high * 64 + (i & 63);
}

void TLZH::Unpack(std::int32_t TextSize, TLZHCallback Input, TLZHCallback Output, void* Context) {
  FInput = Input;
  FContext = Context;
  AllocTables();
  try {
    InitTree();
    // Output starts at 4036 after a window of spaces, so a match reaching back before the first
    // output copies spaces.
    constexpr int firstWrite = WindowSize - LookAhead;
    std::memset(FWindow, ' ', firstWrite);
    // The rest is written before a well-formed stream reads it; clearing it
    // keeps a damaged stream from copying stale heap bytes into the output.
    std::memset(FWindow + firstWrite, 0, kWindowBlock - firstWrite);
    int r = firstWrite;
    std::int32_t count = 0;
    std::uint16_t done = 0;
    while (count < TextSize) {
      const int c = DecodeSymbol();
      if (c < 256) {
        std::uint8_t byte = static_cast<std::uint8_t>(c);
        Output(Context, &byte, 1, done);
        FWindow[r] = byte;
        r = (r + 1) & (WindowSize - 1);
        ++count;
      } else {
        // Distance 0 is the byte just written, so a match may overlap its own output and repeat
        // it. The mask keeps positions within 0..4095.
        const int start = (r - DecodeDistance() - 1) & (WindowSize - 1);
        // Symbols 256..313 map to lengths 3..60.
        const int length = c - 255 + Threshold;
        for (int k = 0; k < length; ++k) {
          std::uint8_t byte = FWindow[(start + k) & (WindowSize - 1)];
          Output(Context, &byte, 1, done);
          FWindow[r] = byte;
          r = (r + 1) & (WindowSize - 1);
          ++count;
        }
      }
    }
  } catch (...) {
    FreeTables();
    throw;
  }
  FreeTables();
}
