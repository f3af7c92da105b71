#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/IniText.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"
#include "platform/StringList.h"

// A line of a section as loaded or written: "key=value", or a line without
// "=" that stands as it was. Its bytes are those loaded or made in the arena,
// and never change. 16 bytes: a profile of many entries holds many lines.
struct TMemIniFile::Line {
  static constexpr uint32_t kNoKey = ~uint32_t{0};
  const char* data;
  uint32_t size;
  uint32_t eq;  // the first "=", or kNoKey

  // A file read is far below 4 GiB; a line made that long is refused, not cut.
  static Line Of(const char* data, size_t size, size_t eq) {
    if (size >= kNoKey) throw std::length_error("ini line too long");
    return {data, static_cast<uint32_t>(size), eq == std::string_view::npos ? kNoKey : static_cast<uint32_t>(eq)};
  }

  std::string_view Text() const { return {data, size}; }
  bool IsKey() const { return eq != kNoKey; }
  // A line without "=" has no name: it is kept, but no key is found in it.
  std::string_view Name() const { return IsKey() ? Text().substr(0, eq) : std::string_view(); }
  std::string_view Value() const { return IsKey() ? Text().substr(eq + 1) : std::string_view(); }
};

// Made in the arena and never destroyed one by one: the arena takes back
// its lines with everything else.
struct TMemIniFile::Section {
  // Lines in the arena. Loaded, a section's lines stand in the one array of
  // all the file's lines with no room after them: the first line added
  // moves them to a block of their own (Add).
  struct LineList {
    Line* data = nullptr;
    uint32_t count = 0, room = 0;
    Line* begin() const { return data; }
    Line* end() const { return data + count; }
    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    Line& operator[](size_t i) const { return data[i]; }
    void erase(Line* at) {
      std::memmove(at, at + 1, static_cast<size_t>(end() - at - 1) * sizeof(Line));
      --count;
    }
  };
  std::string_view name;
  LineList lines;
  Section* nextOfName = nullptr;  // the next section of the same name, in file order
  uint32_t pos = 0;               // its place in sections_
  uint32_t id = 0;                // made_[id]
  uint32_t hash = 0;              // of the name, without regard to case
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

// A trimmed line that TIniFile reads as a header where loading here does not,
// or under another name: "[" with a "]" before the last character.
bool HeaderReadOtherwise(std::string_view s) {
  if (s.empty() || s.front() != '[') return false;
  const size_t close = s.find(']');
  return close != std::string_view::npos && close + 1 != s.size();
}

using ini_detail::NameHash;

}  // namespace

TMemIniFile::TMemIniFile(AnsiString fileName, TFileSession* session)
    : fileName_(std::move(fileName)), arena_(std::make_unique<std::pmr::monotonic_buffer_resource>()) {
  int err = 0;
  const bool read =
      session != nullptr ? session->ReadFileBytes(fileName_, bytes_, &err) : ReadFileBytes(fileName_, bytes_, &err);
  if (!read) {
    bytes_.clear();
    // No file (or a folder of that name) is an empty one; a file that is
    // there but cannot be read is an error.
    if (err == ENOENT || err == ENOTDIR || err == EISDIR) return;
    throw EFOpenError(CannotOpenFileText(fileName_, err));
  }
  // The mark is no part of the first line (so the first header stays one); it is written again.
  utf8Mark_ = std::string_view(bytes_).substr(0, kUtf8Mark.size()) == kUtf8Mark;
  const std::string_view text = std::string_view(bytes_).substr(utf8Mark_ ? kUtf8Mark.size() : 0);
  // Each section's loaded lines stand after those of the section before it
  // in loaded_, until its first added line moves them to room of their own.
  std::vector<size_t> firstLine;
  ini_detail::ForEachLine(text, 0, [&](size_t begin, size_t end, size_t) {
    const std::string_view s = TrimView(text.substr(begin, end - begin));
    if (s.empty() || s[0] == ';') return;
    if (s[0] == '[') {
      if (HeaderReadOtherwise(s)) sectionsAsIniFile_ = false;
      if (s.size() >= 2 && s.back() == ']') {
        const std::string_view name = TrimView(s.substr(1, s.size() - 2));
        Append(name, NameHash(name));
        firstLine.push_back(loaded_.size());
        return;
      }
    }
    if (sections_.empty()) return;
    const size_t eq = s.find('=');
    // Only blanks around the "=" make a line differ from its bytes.
    if (eq != std::string_view::npos && ((eq > 0 && IsBlank(s[eq - 1])) || (eq + 1 < s.size() && IsBlank(s[eq + 1]))))
      loaded_.push_back(MakeLine(TrimRightView(s.substr(0, eq)), TrimLeftView(s.substr(eq + 1))));
    else
      loaded_.push_back(Line::Of(s.data(), s.size(), eq));
  });
  for (size_t i = 0; i < sections_.size(); ++i) {
    Section::LineList& lines = sections_[i]->lines;
    lines.data = loaded_.data() + firstLine[i];
    lines.count = lines.room =
        static_cast<uint32_t>((i + 1 < sections_.size() ? firstLine[i + 1] : loaded_.size()) - firstLine[i]);
  }
  index_.Reset(sections_.size());
  IndexPending();
}

TMemIniFile::~TMemIniFile() = default;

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
  return Line::Of(p, size, key.size());
}

uint32_t* TMemIniFile::FindSlot(std::string_view name, uint32_t hash) {
  return index_.Find(hash, [&](uint32_t id) { return SameText(made_[id]->name, name); });
}

TMemIniFile::Section* TMemIniFile::Find(std::string_view name) {
  if (Section* last = FindLast(name)) return last;
  IndexPending();
  const uint32_t* slot = FindSlot(name, NameHash(name));
  if (slot == nullptr) return nullptr;
  last_ = made_[*slot];
  return made_[*slot];
}

TMemIniFile::Section* TMemIniFile::FindLast(std::string_view name) const {
  // Byte-equal to the last name found is the same section: an entry's keys
  // are read and written one after another.
  return last_ != nullptr && SameBytes(last_->name, name) ? const_cast<Section*>(last_) : nullptr;
}

const TMemIniFile::Section* TMemIniFile::Find(std::string_view name) const {
  return const_cast<TMemIniFile*>(this)->Find(name);
}

TMemIniFile::Section& TMemIniFile::Append(std::string_view name, uint32_t hash) {
  // Ids and places are 32 bits.
  if (made_.size() >= ~uint32_t{0} / 2) throw std::length_error("too many ini sections");
  Section* s = new (arena_->allocate(sizeof(Section), alignof(Section))) Section;
  s->name = name;
  s->hash = hash;
  s->pos = static_cast<uint32_t>(sections_.size());
  s->id = static_cast<uint32_t>(made_.size());
  sections_.push_back(s);
  made_.push_back(s);
  return *s;
}

void TMemIniFile::IndexPending() {
  for (; indexed_ < made_.size(); ++indexed_) {
    Section& s = *made_[indexed_];
    // After the first of its name, if the index holds one.
    if (const auto first =
            index_.FindOrAdd(s.hash, s.id, [&](uint32_t id) { return SameText(made_[id]->name, s.name); })) {
      Section* before = made_[*first];
      while (before->nextOfName != nullptr) before = before->nextOfName;
      before->nextOfName = &s;
    }
  }
}

TMemIniFile::Section& TMemIniFile::FindOrAdd(const AnsiString& name) {
  if (Section* last = FindLast(name)) return *last;
  IndexPending();
  // One hash and one look into the index, for a new entry's section too.
  const uint32_t hash = NameHash(name);
  if (const uint32_t* slot = FindSlot(name, hash)) {
    last_ = made_[*slot];
    return *made_[*slot];
  }
  // A new entry's keys are written one after another.
  Section& s = Append(Keep(name), hash);
  index_.Add(hash, s.id);
  ++indexed_;
  last_ = &s;
  return s;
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

void TMemIniFile::WriteKeys(const AnsiString& section, std::span<const TKeyValue> keys, bool entryNames,
                            bool newSection) {
  if (!entryNames) CheckWritable(section, "", "");
  for (const TKeyValue& k : keys) {
    if (!entryNames)
      CheckWritable(section, k.Key, k.Value);
    else if (HasLineBreak(k.Value))
      throw EIniFileException("Unable to write to " + fileName_);
    if (k.Key.size() + 1 + k.Value.size() >= Line::kNoKey) throw std::length_error("ini line too long");
  }
  Section* added = nullptr;
  if (newSection) {
    added = &Append(Keep(section), NameHash(section));
    last_ = added;
  }
  Section& s = added != nullptr ? *added : FindOrAdd(section);
  // Keys of distinct names, as an entry's are, need no search for their
  // lines where the section holds them first, in the same order and
  // spelling (as this writer left them), and a new section takes them as
  // they come; the rest go the way of WriteString.
  bool distinct = true;
  for (size_t i = 0; i < keys.size() && distinct && !entryNames; ++i)
    for (size_t j = 0; j < i && distinct; ++j)
      distinct = keys[i].Key.size() != keys[j].Key.size() || !SameText(keys[i].Key, keys[j].Key);
  size_t i = 0;
  if (distinct && s.lines.empty()) {
    Line* line = Room(s, keys.size());
    for (const TKeyValue& k : keys) *line++ = MakeLine(k.Key, k.Value);
    s.lines.count += static_cast<uint32_t>(keys.size());
    return;
  }
  if (distinct) {
    // Line i is the first of key i's name: the lines before it are those of
    // the other keys.
    for (; i < keys.size() && i < s.lines.size(); ++i) {
      Line& line = s.lines[i];
      if (line.eq != keys[i].Key.size() || !SameBytes(line.Name(), keys[i].Key)) break;
      if (!SameBytes(line.Value(), keys[i].Value)) line = MakeLine(keys[i].Key, keys[i].Value);
    }
  }
  for (; i < keys.size(); ++i) Put(s, keys[i].Key, keys[i].Value);
}

TMemIniFile::Line* TMemIniFile::Room(Section& s, size_t more) {
  Section::LineList& lines = s.lines;
  if (lines.room - lines.count >= more) return lines.end();
  constexpr size_t kMost = ~uint32_t{0};
  if (more > kMost - lines.count) throw std::length_error("too many ini lines");
  // At least twice the lines, to stay linear over many adds.
  const size_t room = std::min(std::max<size_t>({size_t{lines.count} * 2, lines.count + more, 4}), kMost);
  Line* moved = static_cast<Line*>(arena_->allocate(room * sizeof(Line), alignof(Line)));
  if (lines.count != 0) std::memcpy(moved, lines.data, lines.count * sizeof(Line));
  lines.data = moved;
  lines.room = static_cast<uint32_t>(room);
  return lines.end();
}

void TMemIniFile::Add(Section& s, Line line) {
  *Room(s, 1) = line;
  ++s.lines.count;
}

void TMemIniFile::Put(Section& s, std::string_view key, std::string_view value) {
  const auto it = FindLine(s.lines, key);
  if (it == s.lines.end()) {
    Add(s, MakeLine(key, value));
    return;
  }
  // The key takes the spelling of this write, as the whole line is replaced.
  if (SameBytes(it->Name(), key) && SameBytes(it->Value(), value)) return;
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

void TMemIniFile::SectionNames(std::vector<std::string_view>& names) const {
  names.clear();
  names.reserve(sections_.size());
  for (const Section* s : sections_)
    if (s) names.push_back(s->name);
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
  IndexPending();
  uint32_t* slot = FindSlot(section, NameHash(section));
  if (slot == nullptr) return;
  Section* first = made_[*slot];
  // The next of the name is found by the same hash.
  if (Section* next = first->nextOfName) {
    *slot = next->id;
  } else {
    index_.Erase(slot);
  }
  sections_[first->pos] = nullptr;
  // Compacted once half the places are empty: erasing many sections stays
  // linear, and a short file is never kept with gaps.
  if (++erased_ * 2 < sections_.size()) return;
  std::erase(sections_, nullptr);
  for (size_t i = 0; i < sections_.size(); ++i) sections_[i]->pos = static_cast<uint32_t>(i);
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
  const Section::LineList moved = old->lines;
  old->lines = {};
  EraseSection(oldName);
  Section& target = FindOrAdd(newName);
  for (const Line& line : moved) {
    const auto it = line.IsKey() ? FindLine(target.lines, line.Name()) : target.lines.end();
    if (it == target.lines.end())
      Add(target, line);
    else
      *it = line;
  }
  return true;
}

void TMemIniFile::SettleSection(const AnsiString& section) {
  // The section settled is mostly the one before the one in work: lookups
  // go on from that one.
  const Section* const found = last_;
  Section* s = Find(section);
  last_ = found;
  if (s == nullptr) return;
  for (Line& line : s->lines) {
    if (!line.IsKey()) continue;
    const std::string_view value = TrimView(line.Value());
    if (value.size() == line.size - line.eq - 1) continue;
    line = MakeLine(line.Name(), value);
  }
}

bool TMemIniFile::SectionKeys(const AnsiString& section, std::vector<TKeyValue>& keys) const {
  keys.clear();
  const Section* s = Find(section);
  if (s == nullptr) return false;
  keys.resize(s->lines.size());
  size_t n = 0;
  for (const Line& line : s->lines)
    if (line.IsKey()) keys[n++] = {line.Name(), line.Value()};
  keys.resize(n);
  return true;
}

bool TMemIniFile::IniFileSection(const AnsiString& section, std::vector<TKeyValue>& keys) const {
  keys.clear();
  const Section* s = Find(TrimView(section));
  if (s == nullptr) return false;
  keys.reserve(s->lines.size());
  for (const Line& line : s->lines) {
    if (line.IsKey())
      keys.push_back({TrimView(line.Name()), TrimView(line.Value())});
    else
      keys.push_back({TrimView(line.Text()), {}});
  }
  return true;
}

namespace {

char* PutBytes(char* p, std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  return p + bytes.size();
}

// The bytes of a section beside its lines': "[" name "]", CR LF after each
// line, one empty line.
size_t SectionFrameSize(std::string_view name, size_t lines) { return name.size() + 6 + 2 * lines; }

// A section as the whole-file write lays it out, at p (room counted with
// SectionFrameSize): its header, each line (PutLine writes its bytes and
// gives their end), one empty line, CR LF after each.
template <typename Lines, typename PutLine>
char* PutSection(char* p, std::string_view name, const Lines& lines, PutLine putLine) {
  *p++ = '[';
  p = PutBytes(p, name);
  p = PutBytes(p, "]\r\n");
  for (const auto& line : lines) {
    p = putLine(p, line);
    *p++ = '\r';
    *p++ = '\n';
  }
  return PutBytes(p, "\r\n");
}

}  // namespace

void TMemIniFile::UpdateFile() {
  size_t size = kUtf8Mark.size();
  for (const Section* s : sections_) {
    if (!s) continue;
    size += SectionFrameSize(s->name, s->lines.size());
    for (const Line& line : s->lines) size += line.size;
  }
  // Made in its size, each piece copied in without a check of the room left.
  std::string text(size, '\0');
  char* p = text.data();
  if (utf8Mark_) p = PutBytes(p, kUtf8Mark);
  for (const Section* s : sections_)
    if (s) p = PutSection(p, s->name, s->lines, [](char* at, const Line& line) { return PutBytes(at, line.Text()); });
  text.resize(static_cast<size_t>(p - text.data()));
  if (const int e = platform_detail::WriteIniBytes(ToNativePath(fileName_), fileName_, std::move(text)); e != 0)
    throw EFCreateError(CannotCreateFileText(fileName_, e));
}
