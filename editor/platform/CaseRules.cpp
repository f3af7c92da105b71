#include "platform/CaseRules.h"

#include <array>

namespace {

struct FoldTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  std::array<int, 256> weight{};
};

// Built from the code-page table: a Cyrillic capital and its small form lie
// 0x20 (Russian letters) or 0x50 (Ё and the other Slavic letters) apart in
// Unicode, and Ґ/ґ are a pair of their own.
FoldTables BuildTables() {
  FoldTables t;
  for (int c = 0; c < 256; ++c) {
    t.upper[c] = static_cast<unsigned char>(c);
    t.lower[c] = static_cast<unsigned char>(c);
  }
  for (int c = 'a'; c <= 'z'; ++c) {
    t.upper[c] = static_cast<unsigned char>(c - 32);
    t.lower[c - 32] = static_cast<unsigned char>(c);
  }
  for (int c = 0x80; c < 256; ++c) {
    const char32_t u = AnsiCharToUnicode(static_cast<unsigned char>(c));
    char32_t capital = 0;
    if (u >= 0x0430 && u <= 0x044F)
      capital = u - 0x20;
    else if (u >= 0x0450 && u <= 0x045F)
      capital = u - 0x50;
    else if (u == 0x0491)
      capital = 0x0490;
    if (capital == 0) continue;
    const unsigned char up = UnicodeToAnsiChar(capital);
    if (up == '?') continue;
    t.upper[c] = up;
    t.lower[up] = static_cast<unsigned char>(c);
  }
  // Sort weights of small-folded bytes: code order, except ё right after е.
  // The Russian small letters а..я already stand in alphabetical order in the
  // code page; folding to small letters keeps "_" and its neighbours before
  // every letter.
  for (int c = 0; c < 256; ++c) t.weight[c] = c * 2;
  t.weight[0xB8] = 0xE5 * 2 + 1;
  return t;
}

const FoldTables& Tables() {
  static const FoldTables t = BuildTables();
  return t;
}

template <typename Fold>
AnsiString Map(std::string_view s, Fold fold) {
  AnsiString out(s);
  for (char& c : out) c = static_cast<char>(fold(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

unsigned char AsciiUpperChar(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
unsigned char AsciiLowerChar(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
AnsiString AsciiUpperCase(std::string_view s) { return Map(s, AsciiUpperChar); }
AnsiString AsciiLowerCase(std::string_view s) { return Map(s, AsciiLowerChar); }

unsigned char CpUpperChar(unsigned char c) { return Tables().upper[c]; }
unsigned char CpLowerChar(unsigned char c) { return Tables().lower[c]; }
AnsiString CpUpperCase(std::string_view s) { return Map(s, CpUpperChar); }
AnsiString CpLowerCase(std::string_view s) { return Map(s, CpLowerChar); }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // names met again are mostly spelt alike
  const auto& up = Tables().upper;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && up[static_cast<unsigned char>(a[i])] != up[static_cast<unsigned char>(b[i])]) return false;
  return true;
}

int CompareText(std::string_view a, std::string_view b) {
  const auto& up = Tables().upper;
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int x = up[static_cast<unsigned char>(a[i])];
    const int y = up[static_cast<unsigned char>(b[i])];
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int LocaleCompareText(std::string_view a, std::string_view b) {
  const auto& t = Tables();
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int x = t.weight[t.lower[static_cast<unsigned char>(a[i])]];
    const int y = t.weight[t.lower[static_cast<unsigned char>(b[i])]];
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool LocaleLessText(std::string_view a, std::string_view b) { return LocaleCompareText(a, b) < 0; }
