/*
 * Parses and formats integers, booleans, hexadecimal bytes, Windows-form path parts and a
 * timestamp. TryStrToInt is the one integer parser, and StrToIntDef and StrToBoolDef fall back to
 * a default when it fails. The three path extractors share NameStart, which finds where the last
 * name begins. FormatBackupTime reads FixedClock, which SetClockForTests fills, so a test sees one
 * fixed time until it passes std::nullopt.
 */
#include "platform/StrUtils.h"

#include <cstdint>
#include <cstdio>

namespace {

// A function-local static is built on first use, so the clock is ready whenever it is asked for;
// empty means the real clock.
std::optional<std::time_t>& FixedClock() {
  static std::optional<std::time_t> clock;
  return clock;
}

// "C:\a\b.txt" gives 5, "C:x" gives 2, and a path with neither '\' nor ':' gives 0, the whole
// string being the name.
size_t NameStart(std::string_view path) {
  const size_t p = path.find_last_of("\\:");
  return p == std::string_view::npos ? 0 : p + 1;
}

}  // namespace

AnsiString TrimLeft(std::string_view s) { return AnsiString(TrimLeftView(s)); }

AnsiString TrimRight(std::string_view s) { return AnsiString(TrimRightView(s)); }

AnsiString Trim(std::string_view s) { return AnsiString(TrimView(s)); }

AnsiString IntToStr(long long value) { return std::to_string(value); }

bool TryStrToInt(std::string_view s, int& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;  // the class library lets leading spaces pass
  bool negative = false;
  // The sign comes before any hex prefix, so "-$10" gives -16.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix with no digits after it ("-", "$", "0x") fails, as does an empty string.
  if (i == s.size()) return false;
  std::uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    // The bound check after each digit keeps v at most 0xFFFFFFFF before the next step, so v * 16
    // + 15 never overflows 64 bits.
    v = v * (hex ? 16 : 10) + d;
    // Hexadecimal covers the full 32 bits (so $FFFFFFFF is -1); decimal the int range.
    if (v > (hex ? 0xFFFFFFFFull : 0x80000000ull)) return false;
  }
  if (hex) {
    const auto bits = static_cast<std::uint32_t>(v);
    const auto value = static_cast<std::int32_t>(bits);
    // "-$1" gives 0u - 1 = 0xFFFFFFFF, which converts to -1.
    out = negative ? static_cast<int>(0u - bits) : value;
    return true;
  }
  // 2147483648 passes the loop only for a minus sign: "-2147483648" gives INT_MIN and "2147483648"
  // fails.
  if (!negative && v > 0x7FFFFFFFull) return false;
  // The value is negated as long long because negating the int 2147483648 would not fit.
  out = negative ? static_cast<int>(-static_cast<long long>(v)) : static_cast<int>(v);
  return true;
}

int StrToIntDef(std::string_view s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

AnsiString BoolToStr01(bool value) { return value ? "1" : "0"; }

bool StrToBoolDef(std::string_view s, bool def) {
  int v;
  return TryStrToInt(s, v) ? v != 0 : def;
}

AnsiString ExtractFileName(std::string_view path) { return AnsiString(path.substr(NameStart(path))); }

AnsiString ExtractFilePath(std::string_view path) { return AnsiString(path.substr(0, NameStart(path))); }

AnsiString ExtractFileExt(std::string_view path) {
  const size_t start = NameStart(path);
  const size_t dot = path.rfind('.');
  // A dot before the name start lies in a folder, so "a.b\c" has no extension; otherwise the dot
  // is kept, "x.txt" giving ".txt".
  if (dot == std::string_view::npos || dot < start) return "";
  return AnsiString(path.substr(dot));
}

AnsiString IncludeTrailingBackslash(std::string_view path) {
  AnsiString out(path);
  if (out.empty() || out.back() != '\\') out += '\\';
  return out;
}

AnsiString BytesToHex(std::string_view bytes) {
  AnsiString out;
  AppendHex(out, bytes);
  return out;
}

void AppendHex(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.reserve(out.size() + bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
}

std::string HexToBytes(std::string_view hex) {
  std::string out(hex.size() / 2, '\0');
  const char* from = hex.data();
  char* to = out.data();
  char* const end = to + out.size();
  for (; to != end; from += 2) {
    const int hi = HexDigitValue(from[0]);
    const int lo = HexDigitValue(from[1]);
    // hi | lo is negative when either digit is -1, so "41zz42" gives one byte, 0x41.
    if ((hi | lo) < 0) break;
    *to++ = static_cast<char>(hi * 16 + lo);
  }
  // Shrinks the output to the pairs converted before a stop.
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

AnsiString FormatBackupTime() {
  const std::time_t now = FixedClock() ? *FixedClock() : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[80];
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d_[%02d-%02d]", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  return text;
}

void SetClockForTests(std::optional<std::time_t> t) { FixedClock() = t; }
