#pragma once

#include <QString>

#include "platform/AnsiString.h"

// The widgets' side of the one code-page table.
inline QString ToQ(const AnsiString& s) {
  const std::u16string u = AnsiToUtf16(s);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

inline AnsiString FromQ(const QString& s) {
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())));
}

// A UTF-8 source literal of the system's own texts.
inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
