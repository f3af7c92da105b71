// The 8-bit text of metafiles: read in the code page of its font's
// character set, and in the symbols of the symbol fonts.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "MetafileFixtures.h"
#include "RecordingCanvas.h"
#include "pictures/Metafile.h"
#include "pictures/MetafileText.h"
#include "pictures/Pictures.h"

namespace {

using metafile::detail::DecodeText;

std::string Hex(const std::u16string& s) {
  std::string out;
  for (const char16_t c : s) {
    char unit[8];
    std::snprintf(unit, sizeof unit, "%04X ", unsigned(c));
    out += unit;
  }
  return out;
}

TEST(MetafileText, EightBitTextIsReadInTheCodePageOfItsFontsCharacterSet) {
  const struct {
    int charset;
    const char* bytes;
    std::u16string text;
  } cases[] = {
      {0, "A\x80\xE9", u"A\u20AC\u00E9"},            // ANSI: Windows-1252
      {1, "\xC0\xFF", u"\u0410\u044F"},              // DEFAULT: Windows-1251
      {186, "\xC0\xE8", u"\u0104\u010D"},            // Baltic: Windows-1257
      {238, "\x8A\xB9", u"\u0160\u0105"},            // Central European: Windows-1250
      {204, "\xC0\xFF", u"\u0410\u044F"},            // Cyrillic: Windows-1251
      {161, "\xC1\xF9", u"\u0391\u03C9"},            // Greek: Windows-1253
      {162, "\xD0\xFD", u"\u011E\u0131"},            // Turkish: Windows-1254
      {177, "\xE0\xFA", u"\u05D0\u05EA"},            // Hebrew: Windows-1255
      {178, "\xC7\xE1", u"\u0627\u0644"},            // Arabic: Windows-1256
      {222, "\xA1\xE1", u"\u0E01\u0E41"},            // Thai: Windows-874
      {255, "\xB0\x82", u"\u2591\u00E9"},            // OEM: code page 437
      {128, "A\x82\xA0\x93\xFA", u"A\u3042\u65E5"},  // Shift-JIS: code page 932, two bytes a character
      {134, "\xC4\xE3\xBA\xC3", u"\u4F60\u597D"},    // GB2312: code page 936
      {129, "\xB0\xA1z", u"\uAC00z"},                // Hangul: code page 949
      {136, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},    // Big5: code page 950
      {99, "\xC0", u"\u0410"},                       // unknown: as the default
      // A byte the code page lacks, and a lead byte cut off at the end.
      {161, "a\xAA", u"a?"},
      {136, "\xA4\xA4\xA4", u"\u4E2D?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "character set " << c.charset << ", bytes " << c.bytes);
    const std::u16string got = DecodeText(c.bytes, c.charset, u"Arial");
    EXPECT_EQ(got, c.text) << Hex(got);
  }
}

TEST(MetafileText, SymbolFontsShowTheCharactersOfTheirGlyphs) {
  const struct {
    std::u16string face;
    int charset;
    const char* bytes;
    std::u16string text;
  } cases[] = {
      {u"Symbol", 2, "abp\xA5\xD6", u"\u03B1\u03B2\u03C0\u221E\u221A"},
      {u"Symbol", 2, "\xE6\xE7\xE8", u"\u239B\u239C\u239D"},  // the pieces of a tall parenthesis
      {u"Wingdings", 2, "J\xFC\xE8", u"\u263A\u2714\U0001F87A"},
      {u"Wingdings", 2, "!\"", u"\U0001F589\u2702"},
      {u"WINGDINGS", 2, "J", u"\u263A"},  // the face name in any case
      {u"Wingdings 2", 2, "RT", u"\u2611\u2612"},
      {u"Wingdings 3", 2, "pq\x95", u"\u25B2\u25BC\U0001F800"},
      {u"Webdings", 2, "!a", u"\U0001F577\u2714"},
      // In the default character set a symbol font is found by its name.
      {u"Wingdings", 1, "J", u"\u263A"},
      // A symbol font we know nothing of: the glyphs where its own font holds them.
      {u"Marlett", 2, "ab", u"\uF061\uF062"},
      // Where a known font has no character Unicode holds, and below the space.
      {u"Wingdings", 2, "\xFF\t", u"\uF0FF\t"},
      // The name of a symbol font in another character set reads as text.
      {u"Wingdings", 0, "J\xE9", u"J\u00E9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "bytes " << c.bytes << " in " << QString::fromStdU16String(c.face).toStdString()
                                    << ", character set " << c.charset);
    const std::u16string got = DecodeText(c.bytes, c.charset, c.face);
    EXPECT_EQ(got, c.text) << Hex(got);
  }
}

std::vector<std::u16string> TextsOf(const std::string& bytes) {
  fixtures::RecordingCanvas canvas;
  EXPECT_TRUE(metafile::Play(bytes.data(), bytes.size(), canvas));
  return canvas.texts;
}

TEST(MetafileText, TextRecordsAreReadAsTheSelectedFontsCharacterSetSays) {
  using V = std::vector<std::u16string>;
  EXPECT_EQ(TextsOf(fixtures::TextInFontWmf("Wingdings", 2, "J")), V{u"\u263A"});
  EXPECT_EQ(TextsOf(fixtures::TextInFontEmf("Wingdings", 2, "J")), V{u"\u263A"});
  EXPECT_EQ(TextsOf(fixtures::TextInFontWmf("PMingLiU", 136, "\xA4\xA4\xA4\xE5")), V{u"\u4E2D\u6587"});
  EXPECT_EQ(TextsOf(fixtures::TextInFontEmf("PMingLiU", 136, "\xA4\xA4\xA4\xE5")), V{u"\u4E2D\u6587"});
  EXPECT_EQ(TextsOf(fixtures::TextInFontWmf("Arial", 1, "\xCF\xF0\xE8")), V{u"\u041F\u0440\u0438"});
  // UTF-16 text is Unicode already, whatever the font.
  EXPECT_EQ(TextsOf(fixtures::WideTextInFontEmf("Wingdings", 2, u"J\u0416")), V{u"J\u0416"});
}

// The symbols reach the picture as glyphs: a font that has them is
// installed, and each looks unlike the others (missing glyphs would all be
// the same box, or nothing).
TEST(MetafileText, SymbolFontTextIsDrawnInGlyphsThatDiffer) {
  const struct {
    const char* face;
    const char* bytes;
  } cases[] = {{"Wingdings", "!"},      {"Wingdings", "\""}, {"Wingdings", "\xFE"}, {"Wingdings 2", "R"},
               {"Wingdings 3", "\x95"}, {"Webdings", "!"},   {"Symbol", "a"}};
  std::set<std::vector<uchar>> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.face << " " << c.bytes);
    const QImage image = pictures::RenderMetafile(fixtures::TextInFontWmf(c.face, 2, c.bytes), QSize(96, 64));
    ASSERT_FALSE(image.isNull());
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    bool drawn = false;
    for (int y = 0; y < argb.height() && !drawn; ++y)
      for (int x = 0; x < argb.width() && !drawn; ++x) drawn = qAlpha(argb.pixel(x, y)) != 0;
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(seen.insert(std::vector<uchar>(argb.constBits(), argb.constBits() + argb.sizeInBytes())).second)
        << "drawn like one before it";
  }
}

}  // namespace
