#include "platform/StrUtils.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::optional<std::time_t>& FixedClock() {
  static std::optional<std::time_t> clock;
  return clock;
}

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
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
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
    v = v * (hex ? 16 : 10) + d;
    // Hexadecimal covers the full 32 bits (so $FFFFFFFF is -1); decimal the int range.
    if (v > (hex ? 0xFFFFFFFFull : 0x80000000ull)) return false;
  }
  if (hex) {
    const auto bits = static_cast<std::uint32_t>(v);
    const auto value = static_cast<std::int32_t>(bits);
    out = negative ? static_cast<int>(0u - bits) : value;
    return true;
  }
  if (!negative && v > 0x7FFFFFFFull) return false;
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
  // Both digits of a byte at once.
  static constexpr auto kPairs = [] {
    std::array<std::array<char, 2>, 256> t{};
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) t[b] = {kDigits[b >> 4], kDigits[b & 0x0F]};
    return t;
  }();
  const size_t at = out.size();
  out.resize(at + bytes.size() * 2);
  char* to = out.data() + at;
#if defined(__SSE2__)
  // Sixteen bytes at a time: each nibble n becomes '0' + n, and 7 more
  // above 9 ('A' is '9' + 8), the high nibble's digit first.
  const __m128i low = _mm_set1_epi8(0x0F), zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9), seven = _mm_set1_epi8(7);
  const auto digits = [&](__m128i n) {
    return _mm_add_epi8(_mm_add_epi8(n, zero), _mm_and_si128(_mm_cmpgt_epi8(n, nine), seven));
  };
  while (bytes.size() >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
    const __m128i hi = digits(_mm_and_si128(_mm_srli_epi16(v, 4), low));
    const __m128i lo = digits(_mm_and_si128(v, low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(hi, lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_unpackhi_epi8(hi, lo));
    to += 32;
    bytes.remove_prefix(16);
  }
#endif
  for (const char c : bytes) {
    std::memcpy(to, kPairs[static_cast<unsigned char>(c)].data(), 2);
    to += 2;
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
    if ((hi | lo) < 0) break;
    *to++ = static_cast<char>(hi * 16 + lo);
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

AnsiString FormatBackupTime() {
  const std::time_t now = FixedClock() ? *FixedClock() : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Made at every entry of a run that backs up: the digits by hand, the
  // rare year that four do not hold through the formatter.
  const int year = local.tm_year + 1900;
  if (year < 0 || year > 9999) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_[%02d-%02d]", year, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min);
    return buf;
  }
  char text[] = "0000-00-00_[00-00]";
  const auto put = [&text](size_t at, int value, int digits) {
    for (int d = digits - 1; d >= 0; --d, value /= 10) text[at + d] = static_cast<char>('0' + value % 10);
  };
  put(0, year, 4);
  put(5, local.tm_mon + 1, 2);
  put(8, local.tm_mday, 2);
  put(12, local.tm_hour, 2);
  put(15, local.tm_min, 2);
  return text;
}

void SetClockForTests(std::optional<std::time_t> t) { FixedClock() = t; }
