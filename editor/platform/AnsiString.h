#pragma once

#include <string>
#include <string_view>

// Every string of the platform and core layers: bytes in the editor's code
// page, Windows-1251. Nothing in core decodes them, so a user's file keeps
// every byte it had.
using AnsiString = std::string;

// One table serves every conversion. The code page's one unassigned byte 0x98
// maps to U+0098 and back, so every byte round-trips; characters the code page
// lacks become '?'.
char32_t AnsiCharToUnicode(unsigned char c);
unsigned char UnicodeToAnsiChar(char32_t cp);  // '?' when the code page lacks it

std::string AnsiToUtf8(std::string_view ansi);
// The same, appended to out.
void AppendAnsiAsUtf8(std::string& out, std::string_view ansi);
AnsiString Utf8ToAnsi(std::string_view utf8);
std::u16string AnsiToUtf16(std::string_view ansi);
AnsiString Utf16ToAnsi(std::u16string_view utf16);

// Turns a UTF-8 source literal ("Файл не существует...") into code-page bytes.
inline AnsiString Ansi(std::string_view utf8Literal) { return Utf8ToAnsi(utf8Literal); }
