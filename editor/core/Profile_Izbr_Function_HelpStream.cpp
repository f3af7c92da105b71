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

}  // namespace store_detail

using namespace store_detail;

AnsiString LinesToHexStream(const TStringList& Lines) { return HexStreamOf(Lines, nullptr); }

void HexStreamToLines(std::string_view Hex, TStringList& Lines) {
  // A bad pair comes only from an edit outside the editor; zero bytes would
  // put control characters into the lines, so the bytes from there on are
  // dropped.
  Lines.SetText(HexToBytes(Hex));
}
