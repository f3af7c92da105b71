#pragma once

#include <ctime>
#include <optional>
#include <string_view>

#include "platform/AnsiString.h"

// Trimming drops characters of code 32 and below.
AnsiString Trim(std::string_view s);
AnsiString TrimLeft(std::string_view s);
AnsiString TrimRight(std::string_view s);
// The same without a copy, for parsers that run over every line of large files.
// Inline: the ini engines trim every name and value they meet.
inline std::string_view TrimLeftView(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= 32) ++b;
  return s.substr(b);
}
inline std::string_view TrimRightView(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(0, e);
}
inline std::string_view TrimView(std::string_view s) { return TrimLeftView(TrimRightView(s)); }

AnsiString IntToStr(long long value);
// Signed decimal, or hexadecimal after "$" or "0x"/"0X"; anything else gives def.
int StrToIntDef(std::string_view s, int def);
bool TryStrToInt(std::string_view s, int& out);

AnsiString BoolToStr01(bool value);               // "1" / "0"
bool StrToBoolDef(std::string_view s, bool def);  // integer forms, non-zero is true

// Parts of a Windows-form path; the name starts after the last '\' or ':'.
AnsiString ExtractFileName(std::string_view path);
AnsiString ExtractFilePath(std::string_view path);  // up to and including the last '\' or ':'
AnsiString ExtractFileExt(std::string_view path);   // from the name's last '.', "" if none
AnsiString IncludeTrailingBackslash(std::string_view path);

// Bytes as two upper-case hexadecimal digits each, nothing between them.
AnsiString BytesToHex(std::string_view bytes);
// The same, appended to out.
void AppendHex(std::string& out, std::string_view bytes);
// The reverse, pair by pair from the start (either letter case): an odd last
// digit is ignored, and the conversion stops at the first pair that is not
// hexadecimal.
std::string HexToBytes(std::string_view hex);
// The value of a hexadecimal digit (either letter case), -1 for any other byte.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(c | 0x20);
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Local time as "yyyy-mm-dd_[hh-nn]".
AnsiString FormatBackupTime();
// Fixes the clock for tests; std::nullopt returns to the real clock.
void SetClockForTests(std::optional<std::time_t> t);
