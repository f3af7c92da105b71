#include <gtest/gtest.h>

#include "platform/AnsiString.h"

TEST(CodePage, EveryByteRoundTripsThroughUtf8AndUtf16) {
  for (int b = 0; b < 256; ++b) {
    const AnsiString one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(one)), one) << b;
    EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16(one)), one) << b;
  }
}

TEST(CodePage, SourceLiteralsBecomeCodePageBytes) {
  EXPECT_EQ(Ansi("Да"), "\xC4\xE0");
  EXPECT_EQ(Ansi("Ёё№"), "\xA8\xB8\xB9");
  EXPECT_EQ(AnsiToUtf8("\x98"), "\xC2\x98");
  EXPECT_EQ(Ansi("日本"), "??");  // characters the code page lacks
}
