#include "core/Profile_Izbr_Function_EntryLayout.h"

// The hex streams of favourites' help lines.

namespace store_detail {

AnsiString HexStreamOf(const TStringList& Lines, const TQuelmorParam* Template) {
  std::size_t size = 0;
  for (const AnsiString& line : Lines.Strings()) size += 2 * (line.size() + 2);
  AnsiString hex;
  hex.reserve(size + (Template ? 64 : 0));
  for (const AnsiString& line : Lines.Strings()) {
    if (Template && line.find('%') != AnsiString::npos)
      AppendHex(hex, ApplyParamTemplate(line, *Template));
    else
      AppendHex(hex, line);
    hex += "0D0A";
  }
  return hex;
}

AnsiString HelpHexOf(const TStringList* Help) { return Help ? LinesToHexStream(*Help) : AnsiString(); }

bool HelpStreamWritesBack(std::string_view Hex) {
  enum : unsigned char { kDigit = 1, kLow = 2 };
  static constexpr auto kKind = [] {
    std::array<unsigned char, 256> t{};
    for (const char c : std::string_view("0123456789ABCDEF")) t[static_cast<unsigned char>(c)] = kDigit;
    t['0'] |= kLow;
    t['2'] |= kLow;
    return t;
  }();
  if (Hex.size() % 2 != 0) return false;
  const char* p = Hex.data();
  const char* const end = p + Hex.size();
  while (p != end) {
    const unsigned char first = kKind[static_cast<unsigned char>(p[0])];
    if ((first & kKind[static_cast<unsigned char>(p[1])] & kDigit) == 0) return false;
    if (first & kLow) {
      if (p[0] == '2' && p[1] == '5') return false;  // "%"
      if (p[0] == '0' && p[1] == 'A') return false;  // a LF without its CR
      if (p[0] == '0' && p[1] == 'D') {
        if (end - p < 4 || p[2] != '0' || p[3] != 'A') return false;  // a CR without its LF
        p += 2;
      }
    }
    p += 2;
  }
  return Hex.empty() || Hex.ends_with("0D0A");
}

}  // namespace store_detail

using namespace store_detail;

AnsiString LinesToHexStream(const TStringList& Lines) { return HexStreamOf(Lines, nullptr); }

void HexStreamToLines(std::string_view Hex, TStringList& Lines) {
  // A bad pair comes only from an edit outside the editor; zero bytes would
  // put control characters into the lines, so the bytes from there on are
  // dropped.
  Lines.SetText(HexToBytes(Hex));
}
