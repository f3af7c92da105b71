#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/AnsiString.h"

// Three case rules, each used wherever it applies.

// 1. Only the Latin letters A to Z.
unsigned char AsciiUpperChar(unsigned char c);
unsigned char AsciiLowerChar(unsigned char c);
AnsiString AsciiUpperCase(std::string_view s);
AnsiString AsciiLowerCase(std::string_view s);

// 2. Code-page folding: Latin and every Cyrillic letter of Windows-1251.
unsigned char CpUpperChar(unsigned char c);
unsigned char CpLowerChar(unsigned char c);
AnsiString CpUpperCase(std::string_view s);
AnsiString CpLowerCase(std::string_view s);

// Equality and comparison of code-page-folded bytes (names of sections, keys,
// files and folders).
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);  // <0, 0, >0

// Byte equality; the short texts that names and most values are without a
// library call: eight bytes at a time, the last word overlapping the one
// before it.
namespace case_detail {
inline std::uint64_t Word8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
inline std::uint32_t Word4(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
}  // namespace case_detail
inline bool SameBytes(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n >= 32) return std::memcmp(p, q, n) == 0;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (case_detail::Word8(p + i) != case_detail::Word8(q + i)) return false;
    return case_detail::Word8(p + n - 8) == case_detail::Word8(q + n - 8);
  }
  if (n >= 4)
    return case_detail::Word4(p) == case_detail::Word4(q) &&
           case_detail::Word4(p + n - 4) == case_detail::Word4(q + n - 4);
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != q[i]) return false;
  return true;
}

// 3. The order "by the user's locale without regard to case": Russian
// alphabetical order (Ё right after Е), Latin letters in their order, the rest
// by code. Fixed, whatever the machine's locale says.
int LocaleCompareText(std::string_view a, std::string_view b);
bool LocaleLessText(std::string_view a, std::string_view b);  // strict weak order for std::sort
