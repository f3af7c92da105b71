/*
 * Compares AnsiToUtf8 with the system iconv's CP1251 conversion for each single byte. The test is
 * skipped when iconv cannot convert even 'A' that way.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "CodePage.h"

namespace {

std::string SystemCp1251ToUtf8(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  // Returns an empty string on any iconv failure, so a byte iconv rejects must also convert to
  // empty.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* ip = in;
  char* op = out;
  std::size_t il = 1, ol = sizeof out;
  const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  return ok ? std::string(out, op) : std::string();
}

}  // namespace

TEST(CodePage, EveryByteConvertsAsTheSystemsTableDoes) {
  if (SystemCp1251ToUtf8('A') != "A") GTEST_SKIP() << "no CP1251 in iconv";
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98) continue;  // unassigned in the code page
    EXPECT_EQ(AnsiToUtf8(std::string(1, static_cast<char>(b))), SystemCp1251ToUtf8(static_cast<unsigned char>(b)))
        << "byte " << b;
  }
  // The skipped byte is checked against a fixed two-byte result instead.
  EXPECT_EQ(AnsiToUtf8("\x98"), "\xC2\x98");
}
