// The edits of TIniFile's writes: the range of the file's bytes a write
// replaces, and with what.
#include <algorithm>
#include <utility>

#include "platform/IniParse.h"

namespace ini_detail {

AnsiString UnableToWrite(const AnsiString& fileName) { return "Unable to write to " + fileName; }

std::string Splice(const std::string& bytes, size_t from, size_t to, std::string_view insert) {
  std::string out;
  out.reserve(bytes.size() - (to - from) + insert.size());
  out.append(bytes, 0, from);
  out.append(insert);
  out.append(bytes, to, npos);
  return out;
}

std::string Applied(const ParsedIni& ini, const IniEdit& e) { return Splice(ini.Bytes(), e.from, e.to, e.insert); }

bool Changes(const ParsedIni& ini, const IniEdit& e) {
  if (e.key != npos)
    if (const std::string* held = ini.HeldValue(e.key)) return *held != e.insert;
  return std::string_view(ini.Bytes()).substr(e.from, e.to - e.from) != e.insert;
}

bool EndsWithBreak(const std::string& bytes) {
  return !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
}

// The text of `lines` (each without a break) inserted after the line that
// ends at `contentEnd` and whose successor starts at `next`.
IniEdit InsertAfterLine(const ParsedIni& ini, size_t contentEnd, size_t next, const std::string& lines) {
  const std::string& eol = ini.LineBreak();
  const std::string& bytes = ini.Bytes();
  if (next > contentEnd) {
    // A lone CR before an empty LF line would join it into one break and
    // take that line away: the line it follows lends its own break.
    if (eol.back() == '\r' && next < bytes.size() && bytes[next] == '\n')
      return {next, next, lines + bytes.substr(contentEnd, next - contentEnd)};
    return {next, next, lines + eol};
  }
  return {contentEnd, contentEnd, eol + lines};  // the last line, without a break
}

IniEdit AppendLines(const ParsedIni& ini, const std::string& lines) {
  const std::string& bytes = ini.Bytes();
  const std::string& eol = ini.LineBreak();
  const size_t end = bytes.size();
  if (end == ini.ContentStart() || EndsWithBreak(bytes)) return {end, end, lines + eol};
  return {end, end, eol + lines};  // the file had no final break, and still has none
}

// What follows the "=" of an existing key's line once `value` is written
// over the value in `tail` (all of the line after its "="): the value alone
// changes. The modder's blanks on either side of it stay; where the line had
// none, the value's own blanks stand there (so " 30" over "k=10" gives
// "k= 30"). Never both: writing the same value again changes nothing, where
// adding them up would grow the line at each bulk edit. Blanks without a
// value count as standing before it.
std::string ValueTail(std::string_view tail, std::string_view value) {
  const auto before = [](std::string_view s, std::string_view core) {
    return core.empty() ? s : s.substr(0, static_cast<size_t>(core.data() - s.data()));
  };
  const auto after = [](std::string_view s, std::string_view core) {
    return core.empty() ? std::string_view() : s.substr(static_cast<size_t>(core.data() - s.data()) + core.size());
  };
  const std::string_view old = TrimView(tail), now = TrimView(value);
  std::string_view lead = before(tail, old), trail = after(tail, old);
  if (lead.empty()) lead = before(value, now);
  if (trail.empty()) trail = after(value, now);
  std::string out;
  out.reserve(lead.size() + now.size() + trail.size());
  out.append(lead).append(now).append(trail);
  return out;
}

IniEdit ValueEdit(const ParsedIni& ini, std::string_view section, std::string_view key, const AnsiString& value) {
  const IniSection* s = ini.FindSection(section);
  const std::string line = AnsiString(key) + "=" + value;
  if (s == nullptr) return AppendLines(ini, "[" + AnsiString(section) + "]" + ini.LineBreak() + line);
  if (const IniKey* k = ini.FindKey(*s, key)) {
    // The line as it reads now: a value a write session holds replaces all
    // of the line after the "=" (or after a bare name, "=" first).
    const std::string* held = ini.HeldValue(ini.KeyIndex(*k));
    if (k->eq != npos) {
      const std::string_view tail = held != nullptr
                                        ? std::string_view(*held)
                                        : std::string_view(ini.Bytes()).substr(k->eq + 1, k->contentEnd - k->eq - 1);
      return {k->eq + 1, k->contentEnd, ValueTail(tail, value), ini.KeyIndex(*k)};
    }
    const std::string_view tail = held != nullptr ? std::string_view(*held).substr(1) : std::string_view();
    return {ini.TextEnd(*k), k->contentEnd, "=" + ValueTail(tail, value), ini.KeyIndex(*k)};
  }
  for (size_t i = s->keyCount; i-- > 0;) {
    const IniKey& last = ini.Key(*s, i);
    if (!last.erased) return InsertAfterLine(ini, last.contentEnd, ini.Next(last), line);
  }
  return InsertAfterLine(ini, s->headerContentEnd, s->headerNext, line);
}

// Every section of the name goes, so that none of them turns up in its place.
std::optional<IniEdit> EraseEdit(const ParsedIni& ini, std::string_view name) {
  std::string bytes = ini.Bytes();
  std::vector<size_t> erased;
  const auto& sections = ini.Sections();
  for (size_t i = sections.size(); i-- > 0;) {
    const IniSection& s = sections[i];
    if (s.erased || !SameText(ini.Name(s), name)) continue;
    bytes.erase(s.headerBegin, s.end - s.headerBegin);
    erased.insert(erased.begin(), i);
  }
  if (erased.empty()) return std::nullopt;
  IniEdit e{0, ini.Bytes().size(), std::move(bytes)};
  e.erasedSections = std::move(erased);
  return e;
}

std::optional<IniEdit> DeleteEdit(const ParsedIni& ini, std::string_view section, std::string_view key) {
  const IniSection* s = ini.FindSection(section);
  const IniKey* k = s == nullptr ? nullptr : ini.FindKey(*s, key);
  if (k == nullptr) return std::nullopt;
  IniEdit e{k->lineBegin, ini.Next(*k), {}};
  e.erasedKey = ini.KeyIndex(*k);
  return e;
}

bool HeldKind(const IniEdit& e) { return e.key != npos || e.erasedKey != npos; }

// Makes the edit in a parse held by a session: values and erased key
// lines held aside, erased sections in place, anything else made in the
// bytes and parsed anew. Only held kinds may meet a parse that holds
// changes: the offsets of the others are those of bytes with nothing held.
void ApplyHeld(ParsedIni& ini, const IniEdit& e) {
  if (e.key != npos)
    ini.HoldValue(e.key, e.from, e.to, e.insert);
  else if (e.erasedKey != npos)
    ini.HoldErasedKey(e.erasedKey);
  else if (!e.erasedSections.empty())
    ini.EraseSections(e.erasedSections);
  else
    ini = ParsedIni(Applied(ini, e));
}

}  // namespace ini_detail
