// TIniFile: each read looks the file up in its parse, each write makes the
// edit of its line, in the file or in the command's session.
#include <algorithm>
#include <string>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniSession.h"
#include "platform/Paths.h"
#include "platform/StringList.h"

using namespace ini_detail;

namespace {

constexpr size_t kValueBuffer = platform_detail::kIniReadLimit + 1;
constexpr size_t kListBuffer = 16384;  // section and key name lists

using platform_detail::HasLineBreak;

// Names as a list buffer of the given size hands them over: each name with
// its terminator, the list closed by one more; the name that does not fit is
// cut and ends the list. An empty name would end the list early, so it is
// passed over instead of hiding the names after it.
class ListBuffer {
 public:
  explicit ListBuffer(TStringList& out) : out_(out) {}
  bool Add(std::string_view name) {
    if (full_) return false;
    if (name.empty()) return true;
    if (name.size() + 1 <= room_) {
      out_.Add(AnsiString(name));
      room_ -= name.size() + 1;
      return true;
    }
    if (room_ > 1) out_.Add(AnsiString(name.substr(0, room_ - 1)));
    full_ = true;
    return false;
  }

 private:
  TStringList& out_;
  size_t room_ = kListBuffer - 1;
  bool full_ = false;
};

void Store(const std::string& native, const AnsiString& winPath, std::string bytes) {
  if (const int e = platform_detail::WriteIniBytes(native, winPath, std::move(bytes)); e != 0)
    throw EInOutError(SysErrorMessage(e));
}

// The private-profile functions took C strings: a zero byte ended them.
std::string_view CutAtZero(std::string_view s) { return s.substr(0, std::min(s.size(), s.find('\0'))); }

}  // namespace

namespace platform_detail {

bool HasLineBreak(std::string_view s) {
  // Names and short values are looked at byte by byte; over longer texts
  // (the hex streams of help lines) two plain searches are much faster than
  // one for either byte.
  if (s.size() < 16) {
    for (const char c : s)
      if (c == '\r' || c == '\n') return true;
    return false;
  }
  return s.find('\r') != npos || s.find('\n') != npos;
}

std::string_view IniUnquoted(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

bool IniNamesFindable(std::string_view section, std::string_view key) {
  if (HasLineBreak(section) || HasLineBreak(key)) return false;
  section = TrimView(section);
  key = TrimView(key);
  // "]" would end the header early; a key line starting with ";" is a
  // comment and one starting with "[" may be a header; the first "=" ends
  // the key's name.
  if (section.find(']') != npos) return false;
  if (!key.empty() && (key[0] == ';' || key[0] == '[')) return false;
  return key.find('=') == npos;
}

}  // namespace platform_detail

TIniFile::TIniFile(AnsiString fileName, TFileSession* session) : fileName_(std::move(fileName)), session_(session) {}

TFileSession::State* TIniFile::Session() const { return session_ != nullptr ? session_->state_.get() : nullptr; }

AnsiString TIniFile::ReadStringWhole(const AnsiString& section, const AnsiString& key, const AnsiString& def) const {
  const CurrentFile cur = LoadFor(fileName_, Session());
  const ParsedIni& ini = *cur.ini;
  const IniSection* s = ini.FindSection(TrimView(section));
  const IniKey* k = s == nullptr ? nullptr : ini.FindKey(*s, TrimView(key));
  // The default comes back trimmed like any value read.
  if (k == nullptr) return AnsiString(TrimView(def));
  return AnsiString(platform_detail::IniUnquoted(ini.Value(*k)));
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const {
  AnsiString v = ReadStringWhole(section, key, def);
  if (v.size() > kValueBuffer - 1) v.resize(kValueBuffer - 1);
  return v;
}

int TIniFile::ReadInteger(const AnsiString& section, const AnsiString& key, int def) const {
  return StrToIntDef(ReadString(section, key, ""), def);
}

bool TIniFile::ReadBool(const AnsiString& section, const AnsiString& key, bool def) const {
  return StrToBoolDef(ReadString(section, key, ""), def);
}

void TIniFile::WriteString(const AnsiString& sectionIn, const AnsiString& keyIn, const AnsiString& valueIn) {
  const std::string_view section = CutAtZero(sectionIn), key = CutAtZero(keyIn);
  const AnsiString value(CutAtZero(valueIn));
  // A line break would add lines of its own to the file and change what its
  // other lines mean; a name the reader would not find again would add
  // another copy of the key on every write.
  if (HasLineBreak(value) || !platform_detail::IniNamesFindable(section, key))
    throw EIniFileException(UnableToWrite(fileName_));
  const auto edit = [&](const ParsedIni& ini) { return ValueEdit(ini, TrimView(section), TrimView(key), value); };
  if (Session() != nullptr && Session()->Defer(fileName_, true, edit)) return;
  const std::string native = ToNativePath(fileName_);
  const CurrentFile cur = LoadCurrent(native);
  if (cur.result == ReadResult::failed) throw EIniFileException(UnableToWrite(fileName_));
  const IniEdit e = edit(*cur.ini);
  if (cur.result == ReadResult::ok && !Changes(*cur.ini, e)) return;
  try {
    Store(native, fileName_, Applied(*cur.ini, e));
  } catch (const Exception&) {
    throw EIniFileException(UnableToWrite(fileName_));
  }
}

void TIniFile::WriteInteger(const AnsiString& section, const AnsiString& key, int value) {
  WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const AnsiString& section, const AnsiString& key, bool value) {
  WriteString(section, key, BoolToStr01(value));
}

void TIniFile::ReadSections(TStringList& strings) const {
  strings.Clear();
  const CurrentFile cur = LoadFor(fileName_, Session());
  ListBuffer buffer(strings);
  for (const IniSection& s : cur.ini->Sections())
    if (!buffer.Add(cur.ini->Name(s))) break;
}

void TIniFile::ReadSection(const AnsiString& section, TStringList& strings) const {
  strings.Clear();
  const CurrentFile cur = LoadFor(fileName_, Session());
  const IniSection* s = cur.ini->FindSection(TrimView(section));
  if (s == nullptr) return;
  ListBuffer buffer(strings);
  for (size_t i = 0; i < s->keyCount; ++i)
    if (!buffer.Add(cur.ini->Name(cur.ini->Key(*s, i)))) break;
}

void TIniFile::ReadSectionNames(TStringList& strings) const {
  strings.Clear();
  const CurrentFile cur = LoadFor(fileName_, Session());
  for (const IniSection& s : cur.ini->Sections())
    if (s.nameLen != 0) strings.Add(AnsiString(cur.ini->Name(s)));
}

void TIniFile::ReadKeyNames(const AnsiString& section, TStringList& strings) const {
  strings.Clear();
  const CurrentFile cur = LoadFor(fileName_, Session());
  const IniSection* s = cur.ini->FindSection(TrimView(section));
  if (s == nullptr) return;
  for (size_t i = 0; i < s->keyCount; ++i) {
    const std::string_view name = cur.ini->Name(cur.ini->Key(*s, i));
    if (!name.empty()) strings.Add(AnsiString(name));
  }
}

AnsiString TIniFile::ReadValueAsWritten(const AnsiString& section, const AnsiString& key, const AnsiString& def) const {
  const CurrentFile cur = LoadFor(fileName_, Session());
  const ParsedIni& ini = *cur.ini;
  const IniSection* s = ini.FindSection(TrimView(section));
  const IniKey* k = s == nullptr ? nullptr : ini.FindKey(*s, TrimView(key));
  return k == nullptr ? def : AnsiString(ini.Value(*k));
}

bool TIniFile::SectionExists(const AnsiString& section) const {
  const CurrentFile cur = LoadFor(fileName_, Session());
  const IniSection* s = cur.ini->FindSection(TrimView(section));
  if (s == nullptr) return false;
  for (size_t i = 0; i < s->keyCount; ++i)
    if (!cur.ini->Name(cur.ini->Key(*s, i)).empty()) return true;
  return false;
}

// Looks at every key, not only those a key list would hold: in a section
// with a long list of names a key behind the list's cut still exists, and
// a safe profile must not pass it over.
bool TIniFile::ValueExists(const AnsiString& section, const AnsiString& key) const {
  const CurrentFile cur = LoadFor(fileName_, Session());
  const IniSection* s = cur.ini->FindSection(TrimView(section));
  return s != nullptr && cur.ini->FindKey(*s, TrimView(key)) != nullptr;
}

void TIniFile::EraseSection(const AnsiString& section) {
  const auto edit = [name = TrimView(section)](const ParsedIni& ini) { return EraseEdit(ini, name); };
  if (Session() != nullptr && Session()->Defer(fileName_, true, edit)) return;
  const std::string native = ToNativePath(fileName_);
  const CurrentFile cur = LoadCurrent(native);
  if (cur.result == ReadResult::missing) return;
  if (cur.result == ReadResult::failed) throw EIniFileException(UnableToWrite(fileName_));
  const std::optional<IniEdit> e = edit(*cur.ini);
  if (!e) return;
  try {
    Store(native, fileName_, Applied(*cur.ini, *e));
  } catch (const Exception&) {
    throw EIniFileException(UnableToWrite(fileName_));
  }
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& key) {
  const auto edit = [&](const ParsedIni& ini) { return DeleteEdit(ini, TrimView(section), TrimView(key)); };
  if (Session() != nullptr && Session()->Defer(fileName_, false, edit)) return;
  const std::string native = ToNativePath(fileName_);
  const CurrentFile cur = LoadCurrent(native);
  if (cur.result != ReadResult::ok) return;
  const std::optional<IniEdit> e = edit(*cur.ini);
  if (!e) return;
  try {
    Store(native, fileName_, Applied(*cur.ini, *e));
  } catch (const Exception&) {
    // A key that cannot be deleted is not reported.
  }
}
