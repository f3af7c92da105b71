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

TEST(CodePage, TableMatchesWindows1251) {
  struct Case {
    unsigned char byte;
    char32_t unicode;
  };
  // A sample of every region of the code page: the Slavic capitals and small
  // letters scattered over 0x80..0xBF, the punctuation there, and the two
  // runs of Russian letters.
  const Case cases[] = {
      {0x41, U'A'}, {0x7F, 0x7F},   {0x80, U'Ђ'}, {0x81, U'Ѓ'}, {0x82, U'‚'}, {0x83, U'ѓ'}, {0x88, U'€'},
      {0x8A, U'Љ'}, {0x8C, U'Њ'},   {0x8D, U'Ќ'}, {0x8E, U'Ћ'}, {0x8F, U'Џ'}, {0x90, U'ђ'}, {0x96, U'–'},
      {0x97, U'—'}, {0x98, 0x0098}, {0x99, U'™'}, {0x9A, U'љ'}, {0x9C, U'њ'}, {0x9D, U'ќ'}, {0x9E, U'ћ'},
      {0x9F, U'џ'}, {0xA0, 0x00A0}, {0xA1, U'Ў'}, {0xA2, U'ў'}, {0xA3, U'Ј'}, {0xA5, U'Ґ'}, {0xA8, U'Ё'},
      {0xAA, U'Є'}, {0xAF, U'Ї'},   {0xB2, U'І'}, {0xB3, U'і'}, {0xB4, U'ґ'}, {0xB8, U'ё'}, {0xB9, U'№'},
      {0xBA, U'є'}, {0xBC, U'ј'},   {0xBD, U'Ѕ'}, {0xBE, U'ѕ'}, {0xBF, U'ї'}, {0xC0, U'А'}, {0xC5, U'Е'},
      {0xDF, U'Я'}, {0xE0, U'а'},   {0xE5, U'е'}, {0xFF, U'я'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiCharToUnicode(c.byte), c.unicode) << int(c.byte);
    EXPECT_EQ(UnicodeToAnsiChar(c.unicode), c.byte) << int(c.byte);
  }
}

TEST(CodePage, EveryByteHasItsOwnCharacter) {
  // One table both ways: no two bytes share a character, so no byte is lost.
  for (int a = 0; a < 256; ++a)
    for (int b = a + 1; b < 256; ++b)
      ASSERT_NE(AnsiCharToUnicode(static_cast<unsigned char>(a)), AnsiCharToUnicode(static_cast<unsigned char>(b)));
}

TEST(CodePage, ForeignAndMalformedInputBecomesQuestionMarks) {
  EXPECT_EQ(Utf16ToAnsi(u"Ж\u00E9\U0001F600"), "\xC6??");  // é, and a pair of surrogates as one character
  EXPECT_EQ(Utf8ToAnsi("a\xFF"
                       "b"),
            "a?b");
  EXPECT_EQ(Utf8ToAnsi("\xD0"), "?");  // cut sequence at the end
  EXPECT_EQ(AnsiToUtf16("\xC0\xFF"), u"Ая");
}
