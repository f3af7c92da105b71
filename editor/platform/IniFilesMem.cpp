#include <algorithm>
#include <cassert>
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
  uint32_t id = 0;                // made_[id - 1]
  uint32_t hash = 0;              // of the name, without regard to case
  bool first = false;             // the first of its name: the one a lookup finds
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

// The texts searched here are mostly names and short values: a word at a
// time, without a library call, below a length.

// True when one of the eight bytes is a CR or an LF.
inline bool WordHasLineBreak(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  const uint64_t cr = w ^ (kOnes * '\r'), lf = w ^ (kOnes * '\n');
  return (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs;
}

bool HasLineBreak(std::string_view s) {
  const size_t n = s.size();
  if (n >= 16) return platform_detail::HasLineBreak(s);
  if (n >= 8)
    return WordHasLineBreak(case_detail::Word8(s.data())) || WordHasLineBreak(case_detail::Word8(s.data() + n - 8));
  for (const char c : s)
    if (c == '\r' || c == '\n') return true;
  return false;
}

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

// A trimmed line that TIniFile reads as a header where loading here does not,
// or under another name: "[" with a "]" before the last character.
bool HeaderReadOtherwise(std::string_view s) {
  if (s.empty() || s.front() != '[') return false;
  const size_t close = s.find(']');
  return close != std::string_view::npos && close + 1 != s.size();
}

// The end of the line from `from` (its first CR or LF, or the end of the
// text) and, in `eq`, the place of its first "=" before that end (npos
// without one): one pass over the line for both, sixteen bytes at a time.
size_t LineEnd(std::string_view s, size_t from, size_t& eq) {
  const char* p = s.data();
  const size_t n = s.size();
  size_t i = from;
  eq = std::string_view::npos;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), is = _mm_set1_epi8('=');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned breaks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    unsigned eqs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, is)));
    if (breaks != 0) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(breaks));
      eqs &= (1u << at) - 1;
      if (eq == std::string_view::npos && eqs != 0) eq = i + static_cast<size_t>(__builtin_ctz(eqs));
      return i + at;
    }
    if (eq == std::string_view::npos && eqs != 0) eq = i + static_cast<size_t>(__builtin_ctz(eqs));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\r' || p[i] == '\n') return i;
    if (p[i] == '=' && eq == std::string_view::npos) eq = i;
  }
  return n;
}

// What loading the text makes at most: lines (each ends at a line break, CR
// LF being one, or at the end of the text) and headers (each starts with
// "["). Known first, the lists are made in their size and never grow.
void LoadBounds(std::string_view s, size_t& lines, size_t& headers) {
  const char* p = s.data();
  const size_t n = s.size();
  size_t i = 0, breaks = 0, opens = 0;
#if defined(__SSE2__)
  // Counted per byte lane (a match is -1) and summed before a lane can
  // overflow: no bit count per block, which this target has no instruction for.
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), open = _mm_set1_epi8('['),
                zero = _mm_setzero_si128();
  const auto sum = [&zero](__m128i lanes) {
    const __m128i halves = _mm_sad_epu8(lanes, zero);
    return static_cast<size_t>(_mm_cvtsi128_si64(halves)) +
           static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
  };
  while (i + 17 <= n) {
    __m128i breakLanes = zero, openLanes = zero;
    for (int round = 0; round < 255 && i + 17 <= n; ++round, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      // An LF, or a CR that no LF follows.
      const __m128i ends =
          _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(v, cr)));
      breakLanes = _mm_sub_epi8(breakLanes, ends);
      openLanes = _mm_sub_epi8(openLanes, _mm_cmpeq_epi8(v, open));
    }
    breaks += sum(breakLanes);
    opens += sum(openLanes);
  }
#endif
  for (; i < n; ++i) {
    breaks += p[i] == '\n' || (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n'));
    opens += p[i] == '[';
  }
  lines = breaks + 1;
  headers = opens;
}

uint32_t NameHash(std::string_view name) {
  const uint64_t h = platform_detail::FoldedNameHash(0, name);
  return static_cast<uint32_t>(h) ^ static_cast<uint32_t>(h >> 32);
}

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
  if (text.empty()) return;
  size_t lineBound = 0, headerBound = 0;
  LoadBounds(text, lineBound, headerBound);
  sections_.reserve(headerBound);
  made_.reserve(headerBound);
  // Every loaded line in one array, each section's after the one before;
  // the sections in another.
  Line* next = static_cast<Line*>(arena_->allocate(lineBound * sizeof(Line), alignof(Line)));
  [[maybe_unused]] const Line* const linesEnd = next + lineBound;
  Section* place = headerBound == 0
                       ? nullptr
                       : static_cast<Section*>(arena_->allocate(headerBound * sizeof(Section), alignof(Section)));
  Section* current = nullptr;
  const auto close = [&] {
    if (current == nullptr) return;
    current->lines.count = current->lines.room = static_cast<uint32_t>(next - current->lines.data);
  };
  const char* const p = text.data();
  // Lines end at CR LF, LF or CR, as TStringList splits them.
  size_t start = 0;
  while (start < text.size()) {
    size_t eq = 0;
    const size_t end = LineEnd(text, start, eq);
    size_t b = start, e = end;
    start = end;
    if (start < text.size()) start += text[start] == '\r' && start + 1 < text.size() && text[start + 1] == '\n' ? 2 : 1;
    if (b == e) continue;
    // Most lines have nothing to trim.
    if (IsBlank(p[b]) || IsBlank(p[e - 1])) {
      while (b < e && IsBlank(p[b])) ++b;
      while (e > b && IsBlank(p[e - 1])) --e;
      if (b == e) continue;
    }
    const std::string_view s(p + b, e - b);
    if (s[0] == ';') continue;
    if (s[0] == '[') {
      if (HeaderReadOtherwise(s)) sectionsAsIniFile_ = false;
      if (s.size() >= 2 && s.back() == ']') {
        close();
        const std::string_view name = TrimView(s.substr(1, s.size() - 2));
        assert(sections_.size() < headerBound);
        current = &Append(name, NameHash(name), place++);
        current->lines.data = next;
        continue;
      }
    }
    if (current == nullptr) continue;
    assert(next < linesEnd);
    // A "=" is never a blank: when there is one, it stands inside the trimmed line.
    if (eq == std::string_view::npos) {
      *next++ = Line::Of(s.data(), s.size(), std::string_view::npos);
    } else if ((eq == b || !IsBlank(p[eq - 1])) && (eq + 1 == e || !IsBlank(p[eq + 1]))) {
      *next++ = Line::Of(s.data(), s.size(), eq - b);
    } else {
      // Only blanks around the "=" make a line differ from its bytes.
      *next++ = MakeLine(TrimRightView(s.substr(0, eq - b)), TrimLeftView(s.substr(eq - b + 1)));
    }
  }
  close();
  // Indexed once all are known: the table made in its size at once.
  BuildIndex();
}

TMemIniFile::~TMemIniFile() = default;

namespace {

// A table of at most half its slots taken once `count` more are in.
size_t IndexSize(size_t count) {
  size_t size = 16;
  while ((count + 1) * 2 > size) size *= 2;
  return size;
}

}  // namespace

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

TMemIniFile::IndexSlot* TMemIniFile::FindSlot(std::string_view name, uint32_t hash) {
  if (index_.empty()) return nullptr;
  const size_t mask = index_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    IndexSlot& slot = index_[i];
    if (slot.id == 0) return nullptr;
    if (slot.id != kErased && slot.hash == hash && SameText(made_[slot.id - 1]->name, name)) return &slot;
  }
}

void TMemIniFile::Regrow(size_t count) {
  std::vector<IndexSlot> old = std::move(index_);
  index_.assign(IndexSize(count), IndexSlot{});
  indexUsed_ = 0;
  const size_t mask = index_.size() - 1;
  for (const IndexSlot& slot : old) {
    if (slot.id == 0 || slot.id == kErased) continue;
    size_t i = slot.hash & mask;
    while (index_[i].id != 0) i = (i + 1) & mask;
    index_[i] = slot;
    ++indexUsed_;
  }
}

void TMemIniFile::RoomForOne() {
  if ((indexUsed_ + 1) * 2 <= index_.size()) return;
  // Made anew without the erased slots, a quarter full at most.
  size_t live = 0;
  for (const IndexSlot& slot : index_) live += slot.id != 0 && slot.id != kErased;
  Regrow(2 * live + 1);
}

void TMemIniFile::IndexAdd(Section& s) {
  RoomForOne();
  const size_t mask = index_.size() - 1;
  size_t i = s.hash & mask;
  while (index_[i].id != 0) i = (i + 1) & mask;
  index_[i] = {s.hash, s.id};
  ++indexUsed_;
}

TMemIniFile::Section* TMemIniFile::Find(std::string_view name) {
  if (Section* near = FindNear(name)) return near;
  IndexPending();
  IndexSlot* slot = FindSlot(name, NameHash(name));
  if (slot == nullptr) return nullptr;
  last_ = made_[slot->id - 1];
  return made_[slot->id - 1];
}

TMemIniFile::Section* TMemIniFile::FindNear(std::string_view name) {
  // Byte-equal to the last name found is the same section.
  if (last_ != nullptr && SameBytes(last_->name, name)) return const_cast<Section*>(last_);
  // A command over many entries mostly goes on with the section after the
  // one it found last, or settles the one before it: found so, without a
  // look into the index.
  if (last_ != nullptr) {
    for (const size_t at : {last_->pos + 1, last_->pos - 1}) {
      if (at >= sections_.size()) continue;  // past the end, or before the first
      Section* near = sections_[at];
      if (near != nullptr && near->first && SameText(near->name, name)) {
        last_ = near;
        return near;
      }
    }
  }
  return nullptr;
}

const TMemIniFile::Section* TMemIniFile::Find(std::string_view name) const {
  return const_cast<TMemIniFile*>(this)->Find(name);
}

TMemIniFile::Section& TMemIniFile::Append(std::string_view name, uint32_t hash, void* place) {
  // Ids and places are 32 bits, kErased aside.
  if (made_.size() + 1 >= kErased) throw std::length_error("too many ini sections");
  Section* s = new (place != nullptr ? place : arena_->allocate(sizeof(Section), alignof(Section))) Section;
  s->name = name;
  s->hash = hash;
  s->pos = static_cast<uint32_t>(sections_.size());
  sections_.push_back(s);
  made_.push_back(s);
  s->id = static_cast<uint32_t>(made_.size());
  return *s;
}

void TMemIniFile::BuildIndex() {
  index_.assign(IndexSize(sections_.size()), IndexSlot{});
  indexUsed_ = 0;
  // Each slot fetched ahead of its turn.
  const size_t mask = index_.size() - 1;
  constexpr size_t kAhead = 16;
  for (size_t k = 0; k < sections_.size(); ++k) {
    if (k + kAhead < sections_.size()) __builtin_prefetch(&index_[sections_[k + kAhead]->hash & mask], 1);
    Index(*sections_[k]);
  }
  indexed_ = made_.size();
  last_ = nullptr;
}

void TMemIniFile::IndexPending() {
  for (; indexed_ < made_.size(); ++indexed_) {
    Section& s = *made_[indexed_];
    // Added as new, it is the first of its name, as Index then finds.
    s.first = false;
    Index(s);
  }
}

void TMemIniFile::Index(Section& s) {
  RoomForOne();
  // One walk along the slots: it ends at the first of the name, or at the
  // free slot the name then takes.
  const size_t mask = index_.size() - 1;
  for (size_t i = s.hash & mask;; i = (i + 1) & mask) {
    IndexSlot& slot = index_[i];
    if (slot.id == 0) {
      slot = {s.hash, s.id};
      ++indexUsed_;
      s.first = true;
      return;
    }
    if (slot.id == kErased || slot.hash != s.hash || !SameText(made_[slot.id - 1]->name, s.name)) continue;
    Section* before = made_[slot.id - 1];
    while (before->nextOfName != nullptr) before = before->nextOfName;
    before->nextOfName = &s;
    return;
  }
}

TMemIniFile::Section& TMemIniFile::FindOrAdd(const AnsiString& name) {
  if (Section* near = FindNear(name)) return *near;
  IndexPending();
  // One hash and one look into the index, for a new entry's section too.
  const uint32_t hash = NameHash(name);
  if (IndexSlot* slot = FindSlot(name, hash)) {
    last_ = made_[slot->id - 1];
    return *made_[slot->id - 1];
  }
  // A new entry's keys are written one after another.
  Section& s = Append(Keep(name), hash);
  IndexAdd(s);
  ++indexed_;
  s.first = true;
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
  // CheckWritable for each key, the section's part of it once.
  if (!entryNames) CheckWritable(section, "", "");
  for (const TKeyValue& k : keys) {
    if (entryNames ? HasLineBreak(k.Value) : !KeyAndValueWritable(k.Key, k.Value))
      throw EIniFileException("Unable to write to " + fileName_);
    if (k.Key.size() + 1 + k.Value.size() >= Line::kNoKey) throw std::length_error("ini line too long");
  }
  Section* added = nullptr;
  if (newSection) {
    added = &Append(Keep(section), NameHash(section));
    added->first = true;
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
    size_t bytes = 0;
    for (const TKeyValue& k : keys) bytes += k.Key.size() + 1 + k.Value.size();
    char* p = static_cast<char*>(arena_->allocate(bytes == 0 ? 1 : bytes, 1));
    Line* line = Room(s, keys.size());
    for (const TKeyValue& k : keys) {
      const size_t size = k.Key.size() + 1 + k.Value.size();
      if (!k.Key.empty()) std::memcpy(p, k.Key.data(), k.Key.size());
      p[k.Key.size()] = '=';
      if (!k.Value.empty()) std::memcpy(p + k.Key.size() + 1, k.Value.data(), k.Value.size());
      *line++ = Line::Of(p, size, k.Key.size());
      p += size;
    }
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
  IndexSlot* slot = FindSlot(section, NameHash(section));
  if (slot == nullptr) return;
  Section* first = made_[slot->id - 1];
  // The next of the name is found by the same hash.
  if (Section* next = first->nextOfName) {
    slot->id = next->id;
    next->first = true;
  } else {
    slot->id = kErased;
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
