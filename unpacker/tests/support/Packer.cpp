/*
 * Builds the byte images of archives for the tests, from file contents down to coded bits.
 * BuildArchive packs each file (stored, LZO1X-1 or no data) and asks PlacedEntries where each file
 * lands. EncodeTable serialises the entries, and Chunk wraps the data and the table. A flagged
 * table is LZH-compressed, prefixed with its length and scrambled as a whole. The LZH stream comes
 * from LzhCompress, a greedy hash-chain matcher whose tokens LzhEncode writes through the adaptive
 * Huffman Coder, fixed distance codes and BitWriter.
 */
#include "Packer.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace packer {

namespace {

// ---- Adaptive Huffman coder of the LZHUF scheme, encoding side ----------
// Written on its own (not shared with the unpacker) so that the tests check
// the decoder against a second reading of the scheme.

constexpr int kChars = 314;
// Each of the 314 symbols has a leaf, joined by 313 internal nodes; the root takes the last slot,
// 626.
constexpr int kNodes = 2 * kChars - 1;
constexpr int kRoot = kNodes - 1;
// When the root's count reaches this, every count is halved. The root starts at 314 and rises by
// one per symbol, so the first rebuild comes at symbol 16071.
constexpr unsigned kRebuildAt = 16384;

// Collects bits most significant first; Finish pads the last byte with zero bits, so the bits 101
// end up as 0xA0.
class BitWriter {
 public:
  void Put(unsigned value, int bits) {
    for (int b = bits - 1; b >= 0; --b) PutBit((value >> b) & 1);
  }
  void PutBit(int bit) {
    acc_ = static_cast<unsigned char>((acc_ << 1) | bit);
    if (++n_ == 8) {
      out_ += static_cast<char>(acc_);
      acc_ = 0;
      n_ = 0;
    }
  }
  std::string Finish() {
    while (n_ != 0) PutBit(0);
    return out_;
  }

 private:
  std::string out_;
  unsigned char acc_ = 0;
  int n_ = 0;
};

class Coder {
 public:
  // Nodes are kept in ascending count by index. down_ holds a node's first child, whose sibling is
  // the next index, or kNodes + symbol for a leaf. up_ maps both node indexes and kNodes + symbol
  // to parents. The starting tree pairs nodes 0-1, 2-3 and so on.
  Coder() {
    freq_.assign(kNodes + 1, 0);
    up_.assign(kNodes + kChars, 0);
    down_.assign(kNodes, 0);
    for (int s = 0; s < kChars; ++s) {
      freq_[s] = 1;
      down_[s] = kNodes + s;
      up_[kNodes + s] = s;
    }
    int child = 0;
    for (int node = kChars; node <= kRoot; ++node, child += 2) {
      freq_[node] = freq_[child] + freq_[child + 1];
      down_[node] = child;
      up_[child] = node;
      up_[child + 1] = node;
    }
    freq_[kNodes] = 0xFFFF;
    // Bump climbs until it reaches 0, and freq_[kNodes] above the root stops its scan for a higher
    // count.
    up_[kRoot] = 0;
  }

  void Encode(int symbol, BitWriter& out, LzhStats& stats) {
    std::vector<int> path;  // leaf to root
    for (int node = up_[kNodes + symbol]; node != kRoot; node = up_[node]) {
      // A node that is its parent's first child gives 0, the second child gives 1; bits are
      // gathered leaf first and written reversed.
      path.push_back(down_[up_[node]] == node ? 0 : 1);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) out.PutBit(*it);
    ++stats.Symbols;
    // The check comes after the code is written and before the count rises, so a rebuild changes
    // only the codes of later symbols.
    if (freq_[kRoot] == kRebuildAt) {
      if (stats.FirstRebuildAt == 0) stats.FirstRebuildAt = stats.Symbols;
      Rebuild();
    }
    Bump(symbol);
  }

 private:
  void Rebuild() {
    std::vector<std::pair<unsigned, int>> leaves;  // (halved frequency, child entry), node order
    for (int node = 0; node < kNodes; ++node) {
      // Rounding up keeps every leaf above 0: 3 becomes 2 and 1 stays 1. Collecting in node order
      // keeps the leaves sorted.
      if (down_[node] >= kNodes) leaves.emplace_back((freq_[node] + 1) / 2, down_[node]);
    }
    for (int i = 0; i < kChars; ++i) {
      freq_[i] = leaves[i].first;
      down_[i] = leaves[i].second;
    }
    int pair = 0;
    for (int node = kChars; node < kNodes; ++node, pair += 2) {
      // Each new node joins the next pair of the sorted list and is inserted by its count.
      const unsigned f = freq_[pair] + freq_[pair + 1];
      // After every node of equal frequency.
      int at = node;
      while (at > 0 && freq_[at - 1] > f) --at;
      for (int m = node; m > at; --m) {
        freq_[m] = freq_[m - 1];
        down_[m] = down_[m - 1];
      }
      freq_[at] = f;
      down_[at] = pair;
    }
    // Parents are rebuilt from down_ after all moves.
    for (int node = 0; node < kNodes; ++node) {
      const int c = down_[node];
      up_[c] = node;
      if (c < kNodes) up_[c + 1] = node;
    }
  }

  void Bump(int symbol) {
    int node = up_[kNodes + symbol];
    do {
      const unsigned raised = ++freq_[node];
      // Once its count passes the next node's, the node trades places, whole subtrees included,
      // with the last node still below it. For example, with counts 2,2,2,3 and the first raised
      // to 3, it swaps with the third.
      if (raised > freq_[node + 1]) {
        // Move past every node of lower frequency, swapping whole subtrees.
        int last = node + 1;
        while (freq_[last + 1] < raised) ++last;
        std::swap(freq_[node], freq_[last]);
        const int a = down_[node];
        const int b = down_[last];
        Reparent(a, last);
        Reparent(b, node);
        down_[node] = b;
        down_[last] = a;
        node = last;
      }
      node = up_[node];
    } while (node != 0);  // the leaf may be node 0; the root's parent is 0
  }

  // A leaf marker (kNodes or above) has one up_ slot; an internal node's two children share the
  // parent.
  void Reparent(int child, int parent) {
    up_[child] = parent;
    if (child < kNodes) up_[child + 1] = parent;
  }

  std::vector<unsigned> freq_;
  std::vector<int> up_;
  std::vector<int> down_;
};

// Distances: the upper 6 bits h go into a code of len(h) bits, the lower 6
// bits follow unchanged. Codes are handed out in order of h.
struct DistCodes {
  std::array<int, 64> len{};
  std::array<unsigned, 64> code{};
  DistCodes() {
    // Each pair is {how many h values, code length}. A code of length L takes 2^(8-L) of the 256
    // byte prefixes, and 32+48+64+48+48+16 fills all 256.
    const int counts[][2] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};
    unsigned first = 0;  // next free first byte
    int h = 0;
    for (const auto& c : counts) {
      for (int k = 0; k < c[0]; ++k, ++h) {
        len[h] = c[1];
        // The code is the top L bits of the next free prefix: h=1 gets 32 >> 4 = 2, the 4-bit code
        // 0010.
        code[h] = first >> (8 - c[1]);
        first += 1u << (8 - c[1]);
      }
    }
  }
};

const DistCodes& Dist() {
  static const DistCodes d;
  return d;
}

constexpr int kWindow = 4096;
constexpr int kPrefill = 4036;  // spaces before the first written position
constexpr int kMaxMatch = 60;

}  // namespace

std::string LzhEncode(const std::vector<LzhToken>& tokens, LzhStats* stats) {
  LzhStats local;
  LzhStats& st = stats ? *stats : local;
  st = {};
  Coder coder;
  BitWriter out;
  for (const LzhToken& t : tokens) {
    coder.Encode(t.Symbol, out, st);
    if (t.Symbol >= 256) {
      // A distance of 200 gives h = 3 and low bits 8.
      const int h = t.Distance >> 6;
      out.Put(Dist().code[h], Dist().len[h]);
      out.Put(static_cast<unsigned>(t.Distance & 63), 6);
    }
  }
  return out.Finish();
}

std::string LzhCompress(std::string_view data, LzhStats* stats) {
  const std::string s = std::string(kPrefill, ' ') + std::string(data);
  std::vector<LzhToken> tokens;
  // A table about the input's size keeps small inputs cheap.
  unsigned hashSize = 1 << 12;
  while (hashSize < s.size() && hashSize < (1u << 16)) hashSize <<= 1;
  // The table has 4096 to 65536 slots, doubled while it is below the text size: 4036 + 10000 bytes
  // give 16384.
  std::vector<int> head(hashSize, -1);
  std::vector<int> prev(s.size(), -1);
  auto hash = [&](std::size_t p) {
    return (static_cast<unsigned char>(s[p]) * 131 * 131 + static_cast<unsigned char>(s[p + 1]) * 131 +
            static_cast<unsigned char>(s[p + 2])) %
           hashSize;
  };
  auto insert = [&](std::size_t p) {
    if (p + 3 > s.size()) return;
    const unsigned h = hash(p);
    prev[p] = head[h];
    head[h] = static_cast<int>(p);
  };
  // The spaces go into the chains so the first bytes can match against them.
  for (std::size_t p = 0; p < static_cast<std::size_t>(kPrefill); ++p) insert(p);

  std::size_t pos = kPrefill;
  while (pos < s.size()) {
    const std::size_t room = std::min<std::size_t>(kMaxMatch, s.size() - pos);
    int bestLen = 0;
    int bestBack = 0;
    if (room >= 3) {
      int tries = 256;
      for (int cand = head[hash(pos)]; cand >= 0 && tries-- > 0; cand = prev[cand]) {
        const std::size_t back = pos - static_cast<std::size_t>(cand);
        // Chains run newest first, so once one candidate falls outside the window, all later ones
        // do too.
        if (back >= kWindow) break;
        std::size_t len = 0;
        while (len < room && s[cand + len] == s[pos + len]) ++len;
        if (static_cast<int>(len) > bestLen) {
          bestLen = static_cast<int>(len);
          bestBack = static_cast<int>(back);
          if (len == room) break;
        }
      }
    }
    if (bestLen >= 3) {
      // The back distance is stored less one, and the length becomes symbol len + 253: length 3 is
      // 256, and the cap of 60 is 313, the last of the 314 symbols.
      tokens.push_back(LzhToken::Match(bestLen, bestBack - 1));
      for (int k = 0; k < bestLen; ++k) insert(pos + k);
      pos += bestLen;
    } else {
      tokens.push_back(LzhToken::Literal(static_cast<unsigned char>(s[pos])));
      insert(pos);
      ++pos;
    }
  }
  return LzhEncode(tokens, stats);
}

void Scramble(std::string& bytes) {
  struct Lcg {
    std::uint32_t x;
    unsigned Next() {
      x = x * 134775813u + 1u;
      // Keeps the top 8 bits of the state, 0 to 255, to index the table directly.
      return x >> 24;
    }
  };
  std::array<unsigned char, 256> perm;
  for (int i = 0; i < 256; ++i) perm[i] = static_cast<unsigned char>(i);
  Lcg a{20091958};
  for (int n = 0; n < 2048; ++n) {
    const unsigned i = a.Next();
    unsigned j;
    do j = a.Next();
    while (j == i);
    std::swap(perm[i], perm[j]);
  }
  // The unscrambler maps x to inverse[x ^ k]; so a plain byte y goes to perm[y] ^ k.
  Lcg b{20031955};
  for (char& c : bytes) c = static_cast<char>(perm[static_cast<unsigned char>(c)] ^ b.Next());
}

std::string LzoCompress(std::string_view data) {
  // lzo_init runs once per process; a failed start makes every call throw.
  static const bool ready = lzo_init() == LZO_E_OK;
  if (!ready) throw std::runtime_error("lzo_init");
  std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
  // Room of n + n/16 + 64 + 3 bytes, LZO's growth bound for incompressible input.
  std::string out(data.size() + data.size() / 16 + 64 + 3, '\0');
  lzo_uint outLen = out.size();
  if (lzo1x_1_compress(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       reinterpret_cast<unsigned char*>(out.data()), &outLen, work.data()) != LZO_E_OK) {
    throw std::runtime_error("lzo1x_1_compress");
  }
  out.resize(outLen);
  return out;
}

std::string U16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string U32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string EncodeTable(const std::vector<Entry>& entries) {
  std::string t;
  for (const Entry& e : entries) {
    // The record length counts the four 32-bit fields and the name but not itself: the name a.txt
    // gives 21, in a 23-byte record.
    t += U16(static_cast<std::uint16_t>(16 + e.Name.size()));
    t += U32(e.UnpackedSize) + U32(e.PackedSize) + U32(e.Spare) + e.Name + U32(e.DataOffset);
  }
  return t;
}

std::string Chunk(std::uint32_t id, std::string_view payload) {
  return U32(id) + U32(static_cast<std::uint32_t>(payload.size())) + std::string(payload);
}

std::string FlaggedPayloadWithLength(std::int32_t unpackedLength, std::string_view stream) {
  // The stated length is taken as given and may differ from what the stream unpacks to; the length
  // and the stream are scrambled together.
  std::string p = U32(static_cast<std::uint32_t>(unpackedLength)) + std::string(stream);
  Scramble(p);
  return p;
}

std::string FlaggedPayload(std::string_view table) {
  return FlaggedPayloadWithLength(static_cast<std::int32_t>(table.size()), LzhCompress(table));
}

namespace {

std::string Packed(const File& f) {
  switch (f.Mode) {
    case Kind::Stored:
      return f.Data;
    case Kind::Lzo:
      return LzoCompress(f.Data);
    case Kind::NoData:
      return {};
  }
  return {};
}

}  // namespace

std::vector<Entry> PlacedEntries(const ArchiveSpec& spec) {
  std::vector<Entry> entries;
  // The first file's data begins after the Before bytes and the data chunk's 8-byte header.
  std::uint32_t offset = static_cast<std::uint32_t>(spec.Before.size() + 8);
  for (const File& f : spec.Files) {
    const std::string data = Packed(f);
    Entry e;
    e.Name = f.Name;
    e.UnpackedSize = static_cast<std::uint32_t>(f.Data.size());
    e.PackedSize = static_cast<std::uint32_t>(data.size());
    e.DataOffset = f.Mode == Kind::NoData ? 0 : offset;
    // Only an exact size match is refused; a larger LZO output passes.
    if (f.Mode == Kind::Lzo && e.PackedSize == e.UnpackedSize) throw std::logic_error("packed as large as plain");
    entries.push_back(e);
    offset += static_cast<std::uint32_t>(data.size());
  }
  return entries;
}

std::string BuildArchive(const ArchiveSpec& spec) {
  std::string data;
  // PlacedEntries packs the files again; its offsets agree because Packed gives the same bytes for
  // the same file.
  for (const File& f : spec.Files) data += Packed(f);
  const std::string table = EncodeTable(PlacedEntries(spec));
  std::string a = spec.Before + Chunk(2, data);
  // A flagged table goes in under id 1 with the top bit set, scrambled and compressed; otherwise
  // the raw table goes in under id 1.
  a += spec.Flagged ? Chunk(1 | kFlagged, FlaggedPayload(table)) : Chunk(1, table);
  return a + spec.After;
}

}  // namespace packer
