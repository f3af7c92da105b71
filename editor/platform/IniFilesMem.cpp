#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory_resource>
#include <new>
#include <vector>

#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"
#include "platform/StringList.h"

// A line of a section as loaded or written: "key=value", or a line without
// "=" that stands as it was. Its bytes are those loaded or made in the arena,
// and never change.
struct TMemIniFile::Line {
  static constexpr size_t kNoKey = std::string_view::npos;
  const char* data;
  size_t size;
  size_t eq;  // the first "=", or kNoKey

  std::string_view Text() const { return {data, size}; }
  bool IsKey() const { return eq != kNoKey; }
  // A line without "=" has no name: it is kept, but no key is found in it.
  std::string_view Name() const { return IsKey() ? Text().substr(0, eq) : std::string_view(); }
  std::string_view Value() const { return IsKey() ? Text().substr(eq + 1) : std::string_view(); }
};

// Made in the arena and never destroyed one by one: the arena takes back
// its line list with everything else.
struct TMemIniFile::Section {
  explicit Section(std::pmr::memory_resource* arena) : lines(arena) {}
  std::string_view name;
  std::pmr::vector<Line> lines;
  size_t pos = 0;                 // its place in sections_
  Section* nextOfName = nullptr;  // the next section of the same name, in file order
};

namespace {

// A line is that key's when "=" stands right after a name equal to the key
// without regard to case: folding keeps the length, so the place of the first
// "=" is checked first.
template <typename Lines>
auto FindLine(Lines& lines, std::string_view key) {
  for (auto it = lines.begin(); it != lines.end(); ++it)
    if (it->eq == key.size() && SameText(it->Name(), key)) return it;
  return lines.end();
}

using platform_detail::HasLineBreak;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Loading trims every line and the blanks around its "=": a name with blanks
// at either end would not be found again.
bool Trimmed(std::string_view s) { return s.empty() || (!IsBlank(s.front()) && !IsBlank(s.back())); }

// What CheckWritable asks of a key name and a value, the section's part
// aside: one look at each byte of the (short) name.
bool KeyAndValueWritable(std::string_view key, std::string_view value) {
  if (HasLineBreak(value)) return false;
  if (key.empty()) return true;
  if (IsBlank(key.front()) || IsBlank(key.back()) || key.front() == ';' || key.front() == '[') return false;
  for (const char c : key)
    if (c == '=' || c == '\r' || c == '\n') return false;
  return true;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// A trimmed line that TIniFile reads as a header where loading here does not,
// or under another name: "[" with a "]" before the last character.
bool HeaderReadOtherwise(std::string_view s) {
  if (s.empty() || s.front() != '[') return false;
  const size_t close = s.find(']');
  return close != std::string_view::npos && close + 1 != s.size();
}

}  // namespace

TMemIniFile::TMemIniFile(AnsiString fileName)
    : fileName_(std::move(fileName)),
      arena_(std::make_unique<std::pmr::monotonic_buffer_resource>()),
      index_(arena_.get()) {
  int err = 0;
  if (!ReadFileBytes(fileName_, bytes_, &err)) {
    bytes_.clear();
    // No file (or a folder of that name) is an empty one; a file that is
    // there but cannot be read is an error.
    if (err == ENOENT || err == ENOTDIR || err == EISDIR) return;
    throw EFOpenError(CannotOpenFileText(fileName_, err));
  }
  // The mark is no part of the first line (so the first header stays one); it is written again.
  utf8Mark_ = std::string_view(bytes_).substr(0, kUtf8Mark.size()) == kUtf8Mark;
  const std::string_view text = std::string_view(bytes_).substr(utf8Mark_ ? kUtf8Mark.size() : 0);
  Section* current = nullptr;
  // The lines of the section being read, given to it at once when it ends.
  std::vector<Line> lines;
  const auto close = [&] {
    if (current != nullptr) current->lines.assign(lines.begin(), lines.end());
    lines.clear();
  };
  // Lines end at CR LF, LF or CR, as TStringList splits them. The next CR
  // and the next LF are each looked for again only once passed.
  const auto nextOf = [&text](char c, size_t from) {
    const void* hit = std::memchr(text.data() + from, c, text.size() - from);
    return hit == nullptr ? text.size() : static_cast<size_t>(static_cast<const char*>(hit) - text.data());
  };
  size_t start = 0;
  size_t cr = nextOf('\r', 0), lf = nextOf('\n', 0);
  while (start < text.size()) {
    if (cr < start) cr = nextOf('\r', start);
    if (lf < start) lf = nextOf('\n', start);
    const size_t end = std::min(cr, lf);
    const std::string_view s = TrimView(text.substr(start, end - start));
    start = end;
    if (start < text.size()) start += text[start] == '\r' && start + 1 < text.size() && text[start + 1] == '\n' ? 2 : 1;
    if (s.empty() || s[0] == ';') continue;
    if (HeaderReadOtherwise(s)) sectionsAsIniFile_ = false;
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') {
      close();
      current = &Add(TrimView(s.substr(1, s.size() - 2)));
    } else if (current != nullptr) {
      const size_t eq = s.find('=');
      if (eq == std::string_view::npos) {
        lines.push_back({s.data(), s.size(), Line::kNoKey});
        continue;
      }
      const std::string_view name = TrimRightView(s.substr(0, eq));
      const std::string_view value = TrimLeftView(s.substr(eq + 1));
      // Only blanks around the "=" make a line differ from its bytes.
      if (name.size() == eq && value.size() == s.size() - eq - 1)
        lines.push_back({s.data(), s.size(), eq});
      else
        lines.push_back(MakeLine(name, value));
    }
  }
  close();
}

TMemIniFile::~TMemIniFile() = default;

size_t TMemIniFile::FoldedHash::operator()(std::string_view name) const {
  return static_cast<size_t>(platform_detail::FoldedNameHash(0, name));
}

bool TMemIniFile::FoldedEqual::operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }

std::string_view TMemIniFile::Keep(std::string_view text) {
  if (text.empty()) return {};
  char* p = static_cast<char*>(arena_->allocate(text.size(), 1));
  std::memcpy(p, text.data(), text.size());
  return {p, text.size()};
}

TMemIniFile::Line TMemIniFile::MakeLine(std::string_view key, std::string_view value) {
  const size_t size = key.size() + 1 + value.size();
  char* p = static_cast<char*>(arena_->allocate(size, 1));
  if (!key.empty()) std::memcpy(p, key.data(), key.size());
  p[key.size()] = '=';
  if (!value.empty()) std::memcpy(p + key.size() + 1, value.data(), value.size());
  return {p, size, key.size()};
}

TMemIniFile::Section* TMemIniFile::Find(std::string_view name) {
  // Byte-equal to the last name found is the same section.
  if (last_ != nullptr && last_->name == name) return const_cast<Section*>(last_);
  const auto it = index_.find(name);
  if (it == index_.end()) return nullptr;
  last_ = it->second;
  return it->second;
}

const TMemIniFile::Section* TMemIniFile::Find(std::string_view name) const {
  return const_cast<TMemIniFile*>(this)->Find(name);
}

TMemIniFile::Section& TMemIniFile::Add(std::string_view name) {
  Section* s = new (arena_->allocate(sizeof(Section), alignof(Section))) Section(arena_.get());
  s->name = name;
  s->pos = sections_.size();
  sections_.push_back(s);
  const auto [it, added] = index_.try_emplace(name, s);
  if (added) {
    // A new entry's keys are written one after another; a lookup of the name
    // finds the first section of it, though.
    last_ = s;
  } else {
    Section* before = it->second;
    while (before->nextOfName != nullptr) before = before->nextOfName;
    before->nextOfName = s;
  }
  return *s;
}

TMemIniFile::Section& TMemIniFile::FindOrAdd(const AnsiString& name) {
  if (Section* s = Find(name)) return *s;
  return Add(Keep(name));
}

void TMemIniFile::CheckWritable(std::string_view section, std::string_view key, std::string_view value) const {
  // Written out, a line break would split the entry into lines of their own;
  // the other names would not be found again once the file is loaded.
  if (HasLineBreak(value) || !platform_detail::IniNamesFindable(section, key) || !Trimmed(section) || !Trimmed(key))
    throw EIniFileException("Unable to write to " + fileName_);
}

AnsiString TMemIniFile::ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const {
  const Section* s = Find(section);
  if (s == nullptr) return def;
  const auto it = FindLine(s->lines, key);
  return it == s->lines.end() ? def : AnsiString(it->Value());
}

int TMemIniFile::ReadInteger(const AnsiString& section, const AnsiString& key, int def) const {
  return StrToIntDef(ReadString(section, key, ""), def);
}

bool TMemIniFile::ReadBool(const AnsiString& section, const AnsiString& key, bool def) const {
  return StrToBoolDef(ReadString(section, key, ""), def);
}

void TMemIniFile::WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value) {
  CheckWritable(section, key, value);
  Put(FindOrAdd(section), key, value);
}

void TMemIniFile::WriteKeys(const AnsiString& section, std::span<const TKeyValue> keys) {
  // CheckWritable for each key, the section's part of it once.
  CheckWritable(section, "", "");
  for (const TKeyValue& k : keys)
    if (!KeyAndValueWritable(k.Key, k.Value)) throw EIniFileException("Unable to write to " + fileName_);
  Section& s = FindOrAdd(section);
  if (s.lines.empty()) s.lines.reserve(keys.size());
  for (const TKeyValue& k : keys) Put(s, k.Key, k.Value);
}

void TMemIniFile::Put(Section& s, std::string_view key, std::string_view value) {
  const auto it = FindLine(s.lines, key);
  if (it == s.lines.end()) {
    s.lines.push_back(MakeLine(key, value));
    return;
  }
  // The key takes the spelling of this write, as the whole line is replaced.
  if (it->Name() == key && it->Value() == value) return;
  *it = MakeLine(key, value);
}

void TMemIniFile::WriteInteger(const AnsiString& section, const AnsiString& key, int value) {
  WriteString(section, key, IntToStr(value));
}

void TMemIniFile::WriteBool(const AnsiString& section, const AnsiString& key, bool value) {
  WriteString(section, key, BoolToStr01(value));
}

void TMemIniFile::ReadSections(TStringList& strings) const {
  strings.Clear();
  for (const Section* s : sections_)
    if (s) strings.Add(AnsiString(s->name));
}

void TMemIniFile::ReadSection(const AnsiString& section, TStringList& strings) const {
  strings.Clear();
  if (const Section* s = Find(section))
    for (const Line& line : s->lines) strings.Add(AnsiString(line.Name()));
}

void TMemIniFile::ReadSectionValues(const AnsiString& section, TStringList& strings) const {
  strings.Clear();
  if (const Section* s = Find(section))
    for (const Line& line : s->lines) strings.Add(AnsiString(line.Text()));
}

bool TMemIniFile::SectionExists(const AnsiString& section) const {
  const Section* s = Find(section);
  return s != nullptr && !s->lines.empty();
}

bool TMemIniFile::ValueExists(const AnsiString& section, const AnsiString& key) const {
  const Section* s = Find(section);
  return s != nullptr && FindLine(s->lines, key) != s->lines.end();
}

void TMemIniFile::EraseSection(const AnsiString& section) {
  last_ = nullptr;
  const auto named = index_.find(std::string_view(section));
  if (named == index_.end()) return;
  Section* first = named->second;
  index_.erase(named);
  if (Section* next = first->nextOfName) index_.emplace(next->name, next);
  sections_[first->pos] = nullptr;
  // Compacted once half the places are empty: erasing many sections stays
  // linear, and a short file is never kept with gaps.
  if (++erased_ * 2 < sections_.size()) return;
  std::erase(sections_, nullptr);
  for (size_t i = 0; i < sections_.size(); ++i) sections_[i]->pos = i;
  erased_ = 0;
}

void TMemIniFile::DeleteKey(const AnsiString& section, const AnsiString& key) {
  Section* s = Find(section);
  if (s == nullptr) return;
  if (const auto it = FindLine(s->lines, key); it != s->lines.end()) s->lines.erase(it);
}

bool TMemIniFile::RenameSection(const AnsiString& oldName, const AnsiString& newName) {
  if (newName.empty() || oldName == newName) return false;
  Section* old = Find(oldName);
  if (old == nullptr || old->lines.empty()) return false;
  std::pmr::vector<Line> moved = std::move(old->lines);
  EraseSection(oldName);
  Section& target = FindOrAdd(newName);
  for (const Line& line : moved) {
    const auto it = line.IsKey() ? FindLine(target.lines, line.Name()) : target.lines.end();
    if (it == target.lines.end())
      target.lines.push_back(line);
    else
      *it = line;
  }
  return true;
}

void TMemIniFile::SettleSection(const AnsiString& section) {
  Section* s = Find(section);
  if (s == nullptr) return;
  for (Line& line : s->lines) {
    if (!line.IsKey()) continue;
    const std::string_view value = TrimView(line.Value());
    if (value.size() == line.size - line.eq - 1) continue;
    line = MakeLine(line.Name(), value);
  }
}

bool TMemIniFile::IniFileSection(const AnsiString& section, std::vector<TKeyValue>& keys) const {
  keys.clear();
  const Section* s = Find(TrimView(section));
  if (s == nullptr) return false;
  for (const Line& line : s->lines) {
    if (line.IsKey())
      keys.push_back({TrimView(line.Name()), TrimView(line.Value())});
    else
      keys.push_back({TrimView(line.Text()), {}});
  }
  return true;
}

void TMemIniFile::UpdateFile() {
  size_t size = kUtf8Mark.size();
  for (const Section* s : sections_) {
    if (!s) continue;
    size += s->name.size() + 6;
    for (const Line& line : s->lines) size += line.size + 2;
  }
  std::string text;
  text.reserve(size);
  if (utf8Mark_) text = kUtf8Mark;
  for (const Section* s : sections_) {
    if (!s) continue;
    text.append(1, '[').append(s->name).append("]\r\n");
    for (const Line& line : s->lines) text.append(line.Text()).append("\r\n");
    text.append("\r\n");
  }
  if (const int e = platform_detail::WriteIniBytes(ToNativePath(fileName_), fileName_, std::move(text)); e != 0)
    throw EFCreateError(CannotCreateFileText(fileName_, e));
}
