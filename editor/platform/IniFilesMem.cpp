#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory_resource>

#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"
#include "platform/StringList.h"

// Each section keeps its lines as loaded or written, "key=value" or a line
// without "=" that stands as it was.
struct TMemIniFile::Section {
  explicit Section(std::pmr::memory_resource* arena) : lines(arena) {}
  AnsiString name;
  // From the file's arena: a file of many entries holds many short lines,
  // and freeing them one by one would cost more than making them.
  std::pmr::vector<std::pmr::string> lines;
  size_t pos = 0;  // its place in sections_
};

namespace {

// A line without "=" has no name: it is kept, but no key is found in it.
std::string_view LineName(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

bool IsKeyLine(std::string_view line) { return line.find('=') != std::string_view::npos; }

std::string_view LineValue(std::string_view line) {
  const size_t eq = line.find('=');
  return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

// A line is that key's when "=" stands right after a name equal to the key
// without regard to case: folding keeps the length, so the place of "=" is
// checked first.
bool IsLineOf(std::string_view line, std::string_view key) {
  if (line.size() <= key.size() || line[key.size()] != '=') return false;
  const std::string_view name = line.substr(0, key.size());
  return name.find('=') == std::string_view::npos && SameText(name, key);
}

template <typename Lines>
auto FindLine(Lines& lines, std::string_view key) {
  for (auto it = lines.begin(); it != lines.end(); ++it)
    if (IsLineOf(*it, key)) return it;
  return lines.end();
}

using platform_detail::HasLineBreak;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Loading trims every line and the blanks around its "=": a name with blanks
// at either end would not be found again.
bool Trimmed(std::string_view s) { return s.empty() || (!IsBlank(s.front()) && !IsBlank(s.back())); }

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
    : fileName_(std::move(fileName)), arena_(std::make_unique<std::pmr::monotonic_buffer_resource>()) {
  std::string bytes;
  int err = 0;
  if (!ReadFileBytes(fileName_, bytes, &err)) {
    // No file (or a folder of that name) is an empty one; a file that is
    // there but cannot be read is an error.
    if (err == ENOENT || err == ENOTDIR || err == EISDIR) return;
    throw EFOpenError(CannotOpenFileText(fileName_, err));
  }
  // The mark is no part of the first line (so the first header stays one); it is written again.
  utf8Mark_ = std::string_view(bytes).substr(0, kUtf8Mark.size()) == kUtf8Mark;
  const std::string_view text = std::string_view(bytes).substr(utf8Mark_ ? kUtf8Mark.size() : 0);
  Section* current = nullptr;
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
      current = &Add(Trim(s.substr(1, s.size() - 2)));
    } else if (current != nullptr) {
      const size_t eq = s.find('=');
      if (eq == std::string_view::npos) {
        current->lines.emplace_back(s);
      } else {
        const std::string_view name = TrimRightView(s.substr(0, eq));
        const std::string_view value = TrimLeftView(s.substr(eq + 1));
        std::pmr::string& line = current->lines.emplace_back();
        line.reserve(name.size() + 1 + value.size());
        line.append(name).append(1, '=').append(value);
      }
    }
  }
}

TMemIniFile::~TMemIniFile() = default;

size_t TMemIniFile::FoldedHash::operator()(std::string_view name) const {
  size_t h = 14695981039346656037ull;
  for (const char c : name) h = (h ^ CpUpperChar(static_cast<unsigned char>(c))) * 1099511628211ull;
  return h;
}

bool TMemIniFile::FoldedEqual::operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }

TMemIniFile::Section* TMemIniFile::Find(std::string_view name) {
  // Byte-equal to the last name found is the same section.
  if (last_ != nullptr && last_->name == name) return const_cast<Section*>(last_);
  const auto it = index_.find(name);
  if (it == index_.end()) return nullptr;
  last_ = it->second.front();
  return it->second.front();
}

const TMemIniFile::Section* TMemIniFile::Find(std::string_view name) const {
  return const_cast<TMemIniFile*>(this)->Find(name);
}

TMemIniFile::Section& TMemIniFile::Add(AnsiString name) {
  sections_.push_back(std::make_unique<Section>(arena_.get()));
  Section* s = sections_.back().get();
  s->name = std::move(name);
  s->pos = sections_.size() - 1;
  std::vector<Section*>& named = index_[s->name];
  named.push_back(s);
  // A new entry's keys are written one after another; a lookup of the name
  // finds the first section of it, though.
  if (named.size() == 1) last_ = s;
  return *s;
}

TMemIniFile::Section& TMemIniFile::FindOrAdd(const AnsiString& name) {
  if (Section* s = Find(name)) return *s;
  return Add(name);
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
  return it == s->lines.end() ? def : AnsiString(LineValue(*it));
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
  for (const TKeyValue& k : keys) CheckWritable("", k.Key, k.Value);
  Section& s = FindOrAdd(section);
  for (const TKeyValue& k : keys) Put(s, k.Key, k.Value);
}

void TMemIniFile::Put(Section& s, std::string_view key, std::string_view value) {
  const auto it = FindLine(s.lines, key);
  if (it == s.lines.end()) {
    std::pmr::string& line = s.lines.emplace_back();
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append(1, '=').append(value);
    return;
  }
  // The key takes the spelling of this write, as the whole line is replaced.
  std::pmr::string& line = *it;
  if (line.size() == key.size() + 1 + value.size() && line.compare(0, key.size(), key) == 0 &&
      line.compare(key.size() + 1, value.size(), value) == 0)
    return;
  line.assign(key).append(1, '=').append(value);
}

void TMemIniFile::WriteInteger(const AnsiString& section, const AnsiString& key, int value) {
  WriteString(section, key, IntToStr(value));
}

void TMemIniFile::WriteBool(const AnsiString& section, const AnsiString& key, bool value) {
  WriteString(section, key, BoolToStr01(value));
}

void TMemIniFile::ReadSections(TStringList& strings) const {
  strings.Clear();
  for (const auto& s : sections_)
    if (s) strings.Add(s->name);
}

void TMemIniFile::ReadSection(const AnsiString& section, TStringList& strings) const {
  strings.Clear();
  if (const Section* s = Find(section))
    for (const auto& line : s->lines) strings.Add(AnsiString(LineName(line)));
}

void TMemIniFile::ReadSectionValues(const AnsiString& section, TStringList& strings) const {
  strings.Clear();
  if (const Section* s = Find(section))
    for (const auto& line : s->lines) strings.Add(AnsiString(line));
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
  const Section* first = named->second.front();
  named->second.erase(named->second.begin());
  if (named->second.empty()) index_.erase(named);
  sections_[first->pos].reset();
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
  std::pmr::vector<std::pmr::string> moved = std::move(old->lines);
  EraseSection(oldName);
  Section& target = FindOrAdd(newName);
  for (std::pmr::string& line : moved) {
    const auto it = IsKeyLine(line) ? FindLine(target.lines, LineName(line)) : target.lines.end();
    if (it == target.lines.end())
      target.lines.push_back(std::move(line));
    else
      *it = std::move(line);
  }
  return true;
}

void TMemIniFile::SettleSection(const AnsiString& section) {
  Section* s = Find(section);
  if (s == nullptr) return;
  for (std::pmr::string& line : s->lines) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view value = TrimView(std::string_view(line).substr(eq + 1));
    if (value.size() == line.size() - eq - 1) continue;
    const AnsiString kept(value);
    line.resize(eq + 1);
    line.append(kept);
  }
}

bool TMemIniFile::IniFileSection(const AnsiString& section, std::vector<TKeyValue>& keys) const {
  keys.clear();
  const Section* s = Find(TrimView(section));
  if (s == nullptr) return false;
  for (const auto& line : s->lines) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      keys.push_back({TrimView(line), {}});
    } else {
      const std::string_view text(line);
      keys.push_back({TrimView(text.substr(0, eq)), TrimView(text.substr(eq + 1))});
    }
  }
  return true;
}

void TMemIniFile::UpdateFile() {
  size_t size = kUtf8Mark.size();
  for (const auto& s : sections_) {
    if (!s) continue;
    size += s->name.size() + 6;
    for (const auto& line : s->lines) size += line.size() + 2;
  }
  std::string text;
  text.reserve(size);
  if (utf8Mark_) text = kUtf8Mark;
  for (const auto& s : sections_) {
    if (!s) continue;
    text.append(1, '[').append(s->name).append("]\r\n");
    for (const auto& line : s->lines) text.append(line).append("\r\n");
    text.append("\r\n");
  }
  if (const int e = platform_detail::WriteIniBytes(ToNativePath(fileName_), fileName_, std::move(text)); e != 0)
    throw EFCreateError(CannotCreateFileText(fileName_, e));
}
