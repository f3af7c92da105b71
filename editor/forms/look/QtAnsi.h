#pragma once

#include <QString>
#include <QStringList>

#include "platform/AnsiString.h"
#include "platform/StringList.h"

// The widgets' side of the one code-page table.
inline QString ToQ(const AnsiString& s) {
  const std::u16string u = AnsiToUtf16(s);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

inline AnsiString FromQ(const QString& s) {
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())));
}

// A list of lines, each converted.
inline QStringList ToQLines(const TStringList& lines) {
  QStringList result;
  result.reserve(lines.Count());
  for (const AnsiString& line : lines.Strings()) result << ToQ(line);
  return result;
}

inline void FromQLines(const QStringList& lines, TStringList& target) {
  target.Clear();
  for (const QString& line : lines) target.Add(FromQ(line));
}

// A UTF-8 source literal of the system's own texts.
inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
