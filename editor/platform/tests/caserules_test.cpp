/*
 * Tests the code-page case rules: folding of bytes and strings, case-blind equality and
 * comparison, byte-for-byte equality, and a locale-style order. Expected results come from letter
 * lists typed here, apart from the tables under test, and from loops over all 256 byte values. The
 * locale tests change the process locale with setlocale and set it back to "C" at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "platform/CaseRules.h"

namespace {

// Every capital of the code page with its small letter, typed independently
// of the table the code builds.
const std::vector<std::pair<std::string, std::string>>& LetterPairs() {
  // Built once on first use; Ansi turns each letter into one code-page byte, so index i in both
  // strings names one pair, and the two literals must stay in the same order.
  static const std::vector<std::pair<std::string, std::string>> pairs = [] {
    std::vector<std::pair<std::string, std::string>> p;
    const char* capitals = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЂЃЉЊЌЋЏЎЈҐЄЇІЅABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const char* smalls = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяђѓљњќћџўјґєїіѕabcdefghijklmnopqrstuvwxyz";
    const AnsiString up = Ansi(capitals), low = Ansi(smalls);
    for (size_t i = 0; i < up.size(); ++i) p.emplace_back(up.substr(i, 1), low.substr(i, 1));
    return p;
  }();
  return pairs;
}

}  // namespace

TEST(CaseRules, EveryLetterPairFoldsBothWays) {
  // 33 Russian letters, 14 other Slavic letters of the code page and 26 Latin ones.
  ASSERT_EQ(LetterPairs().size(), 33u + 14u + 26u);
  for (const auto& [up, low] : LetterPairs()) {
    EXPECT_EQ(CpUpperCase(low), up) << AnsiToUtf8(low);
    EXPECT_EQ(CpLowerCase(up), low) << AnsiToUtf8(up);
    EXPECT_TRUE(SameText(up, low)) << AnsiToUtf8(up);
    EXPECT_EQ(CompareText(up, low), 0);
  }
}

TEST(CaseRules, OnlyLettersFold) {
  int letters = 0;
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if (CpUpperChar(b) != b || CpLowerChar(b) != b) ++letters;
    // folding is a pairing: each letter comes back
    EXPECT_EQ(CpLowerChar(CpUpperChar(b)), CpLowerChar(b)) << c;
  }
  // Each of the 73 pairs counts both members, so 146 bytes fold and every other byte must map to
  // itself both ways.
  EXPECT_EQ(letters, 2 * (33 + 14 + 26));
  EXPECT_EQ(CpUpperCase(Ansi("№ µ 1_")), Ansi("№ µ 1_"));
}

TEST(CaseRules, AsciiRuleLeavesCyrillicAlone) {
  EXPECT_EQ(AsciiUpperCase(Ansi("abz Жж ё")), Ansi("ABZ Жж ё"));
  EXPECT_EQ(AsciiLowerCase(Ansi("ABZ Жж Ё")), Ansi("abz Жж Ё"));
}

TEST(CaseRules, SameTextAndCompareText) {
  EXPECT_TRUE(SameText(Ansi("Секция_Ё"), Ansi("сЕКЦИЯ_ё")));
  // Е and Ё are separate letters here, not variants of one.
  EXPECT_FALSE(SameText(Ansi("Е"), Ansi("Ё")));
  EXPECT_FALSE(SameText("ab", "abc"));
  EXPECT_LT(CompareText("ab", "abc"), 0);
  // The comparison ignores case, so "B" is compared as b against a and comes out greater.
  EXPECT_GT(CompareText("B", "a"), 0);
  EXPECT_EQ(CompareText("", ""), 0);
}

// Names are compared a word at a time where their bytes agree: a difference,
// or a letter of the other case, in any place of a text of any length.
TEST(CaseRules, SameTextAndSameBytesAtEveryPlace) {
  // Lengths 1 to 40, with the difference at every position, reach both whole words and leftover
  // tails of the word-at-a-time comparison.
  for (size_t n = 1; n <= 40; ++n) {
    AnsiString a;
    for (size_t i = 0; i < n; ++i) a += static_cast<char>('a' + i % 26);
    EXPECT_TRUE(SameBytes(a, a) && SameText(a, AnsiString(a))) << n;
    EXPECT_FALSE(SameBytes(a, a.substr(1)) || SameText(a, a.substr(1))) << n;
    for (size_t at = 0; at < n; ++at) {
      AnsiString other = a, capital = a;
      other[at] = '_';
      capital[at] = static_cast<char>(CpUpperChar(static_cast<unsigned char>(a[at])));
      EXPECT_FALSE(SameBytes(a, other)) << n << " " << at;
      EXPECT_FALSE(SameText(a, other)) << n << " " << at;
      EXPECT_FALSE(SameBytes(a, capital)) << n << " " << at;
      EXPECT_TRUE(SameText(a, capital)) << n << " " << at;
      // A capital before the place that differs does not hide it.
      capital[0] = static_cast<char>(CpUpperChar(static_cast<unsigned char>(a[0])));
      capital[at] = '_';
      EXPECT_FALSE(SameText(a, capital)) << n << " " << at;
    }
  }
  EXPECT_TRUE(SameBytes("", "") && SameText("", ""));
}

namespace {
// Takes the vector by value, so the caller's order is untouched.
std::vector<AnsiString> Sorted(std::vector<AnsiString> v) {
  std::sort(v.begin(), v.end(), LocaleLessText);
  return v;
}
}  // namespace

TEST(CaseRules, LocaleOrderIsRussianAlphabetWithYoAfterYe) {
  const std::vector<AnsiString> expected = {
      Ansi("1"), Ansi("_x"),   Ansi("a"),   Ansi("B"), Ansi("b2"), Ansi("z"), Ansi("Ђ"),   Ansi("а"), Ansi("Б"),
      Ansi("Е"), Ansi("елка"), Ansi("ель"), Ansi("Ё"), Ansi("ёж"), Ansi("Ж"), Ansi("жук"), Ansi("Я"),
  };
  std::vector<AnsiString> shuffled(expected.rbegin(), expected.rend());
  // Reversing and then rotating by five gives an input that is neither sorted nor simply reversed.
  std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
  EXPECT_EQ(Sorted(shuffled), expected);
  EXPECT_LT(LocaleCompareText(Ansi("елка"), Ansi("ёж")), 0);
  EXPECT_LT(LocaleCompareText(Ansi("ёж"), Ansi("жук")), 0);
  EXPECT_EQ(LocaleCompareText(Ansi("ЁЖ"), Ansi("ёж")), 0);
}

// Locales the machine lacks are skipped. The expected list puts "10" before "9" because the order
// compares characters, not numbers.
TEST(CaseRules, LocaleOrderDoesNotDependOnTheMachineLocale) {
  const std::vector<AnsiString> words = {Ansi("жук"),   Ansi("ёж"), Ansi("Елка"), Ansi("apple"),
                                         Ansi("Zebra"), Ansi("_a"), Ansi("10"),   Ansi("9")};
  const auto underC = [&] {
    std::setlocale(LC_ALL, "C");
    return Sorted(words);
  }();
  for (const char* name : {"ru_RU.UTF-8", "ru_RU.CP1251", "en_US.UTF-8", "C.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    EXPECT_EQ(Sorted(words), underC) << name;
  }
  // Restores "C" so later tests do not run under a locale set here.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(underC, (std::vector<AnsiString>{Ansi("10"), Ansi("9"), Ansi("_a"), Ansi("apple"), Ansi("Zebra"),
                                             Ansi("Елка"), Ansi("ёж"), Ansi("жук")}));
}

// About a hundred samples, 85 one-byte texts plus the words, check irreflexivity, asymmetry and
// transitivity, and that two texts are unordered exactly when SameText holds.
TEST(CaseRules, LocaleOrderIsAStrictWeakOrder) {
  std::vector<AnsiString> sample;
  for (int c = 1; c < 256; c += 3) sample.emplace_back(1, static_cast<char>(c));
  for (const char* w : {"", "Е", "е", "Ё", "ё", "ЁЖ", "ёж", "Еж", "еЖ", "Ж", "A", "a", "ab", "AB", "_", "a_"})
    sample.push_back(Ansi(w));
  for (const auto& a : sample) {
    EXPECT_FALSE(LocaleLessText(a, a));
    for (const auto& b : sample) {
      // equivalence is exactly code-page equality, and the order is total otherwise
      EXPECT_EQ(!LocaleLessText(a, b) && !LocaleLessText(b, a), SameText(a, b));
      if (!LocaleLessText(a, b)) continue;
      EXPECT_FALSE(LocaleLessText(b, a));
      for (const auto& c : sample)
        if (LocaleLessText(b, c)) {
          EXPECT_TRUE(LocaleLessText(a, c));
        }
    }
  }
}
