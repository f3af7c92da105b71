/*
 * Checks that LZHUnpackBlock decodes the streams that the test packer builds, and that
 * DescrambleTable undoes packer::Scramble. The round trips run LzhCompress output back through the
 * decoder. The single tests build exact token streams with LzhEncode to pin down edge cases: no
 * output for size zero, a first match read from a window of spaces, a last match copied past the
 * text size, and the tree rebuild frequency. Cut-short and garbage streams must still end near the
 * requested size.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FileTable.h"
#include "Packer.h"
#include "TestFiles.h"

using packer::LzhToken;

namespace {

struct Decoded {
  std::string bytes;
  bool hasBlock = false;
};

// Wraps LZHUnpackBlock and copies the block into a string, so tests compare plain strings. The
// block's Table is released with std::free; a null Table leaves bytes empty and hasBlock false.
Decoded Decode(const std::string& stream, std::int32_t unpackedLength) {
  TLZHBlock block = LZHUnpackBlock(reinterpret_cast<const std::uint8_t*>(stream.data()),
                                   static_cast<std::int32_t>(stream.size()), unpackedLength);
  Decoded d;
  d.hasBlock = block.Table != nullptr;
  // TableLength, not unpackedLength, gives the copy size, because the decoder may write past the
  // requested size.
  if (block.Table) d.bytes.assign(reinterpret_cast<const char*>(block.Table), block.TableLength);
  std::free(block.Table);
  return d;
}

// Each byte value 0 to 255 once, in order: 256 bytes.
std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

}  // namespace

struct RoundTripCase {
  const char* name;
  std::string data;
};

// Lets gtest print a failing case by its name rather than dumping its data bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class LzhRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(LzhRoundTrip, DecodesWhatThePackerCoded) {
  const std::string& data = GetParam().data;
  const Decoded d = Decode(packer::LzhCompress(data), static_cast<std::int32_t>(data.size()));
  EXPECT_EQ(d.bytes.size(), data.size());
  EXPECT_TRUE(d.bytes == data);
}

INSTANTIATE_TEST_SUITE_P(Streams, LzhRoundTrip,
                         ::testing::Values(RoundTripCase{"OneByte", "x"},
                                           RoundTripCase{"AllByteValues", AllBytes() + AllBytes()},
                                           RoundTripCase{"LeadingSpacesFromTheWindow", std::string(100, ' ') + "tail"},
                                           RoundTripCase{"RepeatsAcrossTheWindowEdge", Noise(3000, 1) + Noise(3000, 1)},
                                           // Over 32 KiB, so the output block grows more than once.
                                           RoundTripCase{"TextOf100K", Compressible(100000, 7)},
                                           RoundTripCase{"NoiseOf40K", Noise(40000, 3)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Lzh, TextSizeZeroReadsNothingAndGivesNoBlock) {
  // A null stream with a length: any read would fault.
  TLZHBlock block = LZHUnpackBlock(nullptr, 10, 0);
  // With text size zero the decoder returns before touching the stream, and allocates nothing.
  EXPECT_EQ(block.Table, nullptr);
  EXPECT_EQ(block.TableLength, 0);
}

TEST(Lzh, FirstMatchAtDistanceZeroGivesThreeSpaces) {
  const std::string stream = packer::LzhEncode({LzhToken::Match(3, 0)});
  EXPECT_EQ(Decode(stream, 3).bytes, "   ");
}

TEST(Lzh, LastMatchIsCopiedWholePastTextSize) {
  // "ab" then a 60-byte match one back: "abbbb...".
  const std::string stream =
      packer::LzhEncode({LzhToken::Literal('a'), LzhToken::Literal('b'), LzhToken::Match(60, 0)});
  // Text size 3, yet the 60-byte match is copied whole: 2 literals plus 60 gives 62 bytes, 59 past
  // the size.
  const Decoded d = Decode(stream, 3);
  EXPECT_EQ(d.bytes.size(), 62u);
  EXPECT_EQ(d.bytes, "a" + std::string(61, 'b'));
}

TEST(Lzh, TreeIsRebuiltAtRootFrequency16384) {
  // Varied symbols past the rebuild; a decoder that rebuilt at another
  // frequency would go wrong from symbol 16,071 on.
  std::vector<LzhToken> tokens;
  std::string expected;
  const std::string noise = Noise(30000, 11);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    tokens.push_back(LzhToken::Literal(static_cast<unsigned char>(noise[i])));
    expected += noise[i];
    // After every seventh literal (i = 6, 13, ...) comes a match at distance 0 that repeats that
    // literal; at i = 6 its length is 3 + 6 = 9.
    if (i % 7 == 6) {
      tokens.push_back(LzhToken::Match(3 + static_cast<int>(i % 20), 0));
      expected += std::string(3 + i % 20, noise[i]);
    }
  }
  packer::LzhStats stats;
  const std::string stream = packer::LzhEncode(tokens, &stats);
  // Both checks are on the encoder side, so a mismatch fails here rather than as a misleading
  // decode error. The decoder's first rebuild must fall where the encoder's did, and the stream
  // holds more than 32,142 symbols.
  ASSERT_EQ(stats.FirstRebuildAt, 16071);
  ASSERT_GT(stats.Symbols, 2 * 16071);
  const Decoded d = Decode(stream, static_cast<std::int32_t>(expected.size()));
  EXPECT_TRUE(d.bytes == expected);
}

TEST(Lzh, StreamCutShortStillEndsAfterTextSize) {
  const std::string data = Compressible(20000, 5);
  const std::string stream = packer::LzhCompress(data);
  const std::string cut = stream.substr(0, stream.size() / 2);
  const Decoded d = Decode(cut, static_cast<std::int32_t>(data.size()));
  EXPECT_GE(d.bytes.size(), data.size());
  // 59 over is the most seen, as in LastMatchIsCopiedWholePastTextSize (62 bytes for a size of 3).
  EXPECT_LE(d.bytes.size(), data.size() + 59);
  // What the kept half codes comes out right.
  EXPECT_EQ(d.bytes.substr(0, 1000), data.substr(0, 1000));
}

TEST(Lzh, GarbageStreamGivesTextSizeOrUpTo59More) {
  // Twenty cases: noise of 500 to 1,203 bytes decoded as if it coded 1,000 to 22,109 bytes.
  for (unsigned seed = 0; seed < 20; ++seed) {
    const std::string garbage = Noise(500 + seed * 37, seed);
    const std::int32_t size = 1000 + static_cast<std::int32_t>(seed) * 1111;
    const Decoded d = Decode(garbage, size);
    EXPECT_GE(d.bytes.size(), static_cast<std::size_t>(size));
    EXPECT_LE(d.bytes.size(), static_cast<std::size_t>(size) + 59);
  }
}

TEST(Descramble, UndoesThePackersScramblingAtEveryPosition) {
  std::string plain;
  // 8 × 256 = 2,048 bytes, so each byte value sits at eight different positions.
  for (int round = 0; round < 8; ++round) plain += AllBytes();
  std::string scrambled = plain;
  packer::Scramble(scrambled);
  // Guards against Scramble leaving the data as it was, which would let the round trip pass
  // trivially.
  EXPECT_NE(scrambled, plain);
  DescrambleTable(reinterpret_cast<std::uint8_t*>(scrambled.data()), static_cast<std::int32_t>(scrambled.size()));
  EXPECT_EQ(scrambled, plain);
}

TEST(Descramble, CountZeroOrLessLeavesTheBufferAlone) {
  for (std::int32_t count : {0, -1}) {
    std::string bytes = "abcd";
    DescrambleTable(reinterpret_cast<std::uint8_t*>(bytes.data()), count);
    EXPECT_EQ(bytes, "abcd");
  }
}
