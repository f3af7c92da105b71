#pragma once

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

// Byte equality.
inline bool SameBytes(std::string_view a, std::string_view b) { return a == b; }

// 3. The order "by the user's locale without regard to case": Russian
// alphabetical order (Ё right after Е), Latin letters in their order, the rest
// by code. Fixed, whatever the machine's locale says.
int LocaleCompareText(std::string_view a, std::string_view b);
bool LocaleLessText(std::string_view a, std::string_view b);  // strict weak order for std::sort
