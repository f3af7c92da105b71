#pragma once

#include <string>
#include <string_view>

// Entry names are Windows-1251 bytes; file names here are UTF-8. The one
// unassigned byte 0x98 maps to U+0098, so every byte has a character.
std::string AnsiToUtf8(std::string_view ansi);
