/*
 * Converts text between single-byte code-page bytes and UTF-8 or UTF-16. Bytes below 0x80 are the
 * same as their code points; the upper 128 bytes go through the one table kHigh, and encoding
 * looks them up in a reverse map built from that same table. The UTF-8 paths copy runs of ASCII in
 * bulk and only hand the other characters, one at a time, to AppendUtf8 or NextUtf8.
 */
#include "platform/AnsiString.h"

#include <array>
#include <unordered_map>

namespace {

// Windows-1251, bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

const std::unordered_map<char32_t, unsigned char>& ReverseTable() {
  // A function-local static is built once, and safely across threads, on the first non-ASCII
  // lookup. Later calls reuse it.
  static const auto table = [] {
    std::unordered_map<char32_t, unsigned char> t;
    // Each key is a code point from the table, and its value is the byte 0x80 plus that entry's
    // index.
    for (unsigned i = 0; i < kHigh.size(); ++i) t.emplace(kHigh[i], static_cast<unsigned char>(0x80 + i));
    return t;
  }();
  return table;
}

// Picks the length, one to four bytes, from the code point's range. For example, U+0416 is below
// 0x800, so it gives 0xC0|(0x416>>6) = 0xD0, then 0x80|(0x416&0x3F) = 0x96.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]; a malformed one counts as one
// unknown character so that decoding always moves on.
char32_t NextUtf8(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut short by the end of the input consumes only its lead byte.
  if (i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    // If a byte is not a continuation byte, only the lead byte is consumed. The offending byte is
    // then read again as the start of the next sequence.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += len;
  return cp;
}

}  // namespace

// Bytes below 0x80 need no table.
char32_t AnsiCharToUnicode(unsigned char c) { return c < 0x80 ? c : kHigh[c - 0x80]; }

unsigned char UnicodeToAnsiChar(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  const auto& rev = ReverseTable();
  const auto it = rev.find(cp);
  // Any code point the reverse map lacks, including U+FFFD from malformed UTF-8, yields '?'.
  return it == rev.end() ? '?' : it->second;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  AppendAnsiAsUtf8(out, ansi);
  return out;
}

void AppendAnsiAsUtf8(std::string& out, std::string_view ansi) {
  // Runs of ASCII, the usual text of names and paths, go over as they are.
  size_t i = 0;
  while (i < ansi.size()) {
    size_t j = i;
    while (j < ansi.size() && static_cast<unsigned char>(ansi[j]) < 0x80) ++j;
    // Uses std::string's append(view, pos, count), so the whole run is copied at once.
    out.append(ansi, i, j - i);
    // The run reached the end of the input, so no non-ASCII byte is left.
    if (j == ansi.size()) break;
    AppendUtf8(out, AnsiCharToUnicode(static_cast<unsigned char>(ansi[j])));
    i = j + 1;
  }
}

AnsiString Utf8ToAnsi(std::string_view utf8) {
  AnsiString out;
  // Output never exceeds the input length, since each UTF-8 sequence or malformed byte becomes
  // exactly one byte.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t j = i;
    while (j < utf8.size() && static_cast<unsigned char>(utf8[j]) < 0x80) ++j;
    out.append(utf8, i, j - i);
    i = j;
    // NextUtf8 advances i past the sequence it decoded, so the loop never stalls on bad input.
    if (i < utf8.size()) out += static_cast<char>(UnicodeToAnsiChar(NextUtf8(utf8, i)));
  }
  return out;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  // Every character of the code page lies in the basic plane.
  for (const char c : ansi) out += static_cast<char16_t>(AnsiCharToUnicode(static_cast<unsigned char>(c)));
  return out;
}

AnsiString Utf16ToAnsi(std::u16string_view utf16) {
  AnsiString out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    // Joins a high and a following low surrogate. For example, D83D DE00 gives 0x10000 +
    // (0x3D<<10) + 0x200 = 0x1F600. A lone surrogate is passed through as its own value.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    out += static_cast<char>(UnicodeToAnsiChar(cp));
  }
  return out;
}
