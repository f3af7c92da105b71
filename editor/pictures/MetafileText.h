#pragma once

// The 8-bit text of the metafile records: its code page is the one the
// font's character set names, and the symbol fonts draw symbols.

#include <string>
#include <string_view>

namespace metafile::detail {

// Character sets of a logical font (lfCharSet) with a meaning of their own.
inline constexpr int kDefaultCharset = 1, kSymbolCharset = 2;

// The bytes of a WMF or ANSI EMF text drawn in a font of `charset` named
// `face`, as Unicode:
// - the symbol fonts Symbol, Wingdings, Wingdings 2, Wingdings 3 and
//   Webdings (in the symbol character set, or in the default one, which
//   finds them by their name) as the characters their glyphs show; any
//   other symbol font as the private-use characters U+F020 to U+F0FF that
//   its own glyphs stand at;
// - the Windows character sets through their code pages (iconv), the
//   multi-byte ones as whole strings; a byte the code page lacks is '?';
// - the default character set and any unknown one as Windows-1251.
std::u16string DecodeText(std::string_view bytes, int charset, std::u16string_view face);

// The face to draw DecodeText's text in: for a symbol font whose glyphs it
// gave as Unicode characters, one that holds them (the symbol font holds
// only its own glyphs, by the bytes); else `face`.
std::u16string FaceToDraw(int charset, std::u16string_view face);

}  // namespace metafile::detail
