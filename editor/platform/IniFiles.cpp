#include "platform/IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/AtomicWriter.h"
#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"
#include "platform/StringList.h"

namespace {

constexpr size_t kValueBuffer = platform_detail::kIniReadLimit + 1;
constexpr size_t kListBuffer = 16384;  // section and key name lists
constexpr size_t npos = std::string::npos;

using platform_detail::HasLineBreak;

// ---------------------------------------------------------------------------
// The file as lines: byte offsets only, so that a write can splice the one
// line it changes into the untouched rest.

// An offset into a file held whole (a file the editor reads is far below
// 4 GiB) kept in 32 bits, npos included: a game file has many keys, and
// half the size of each makes a parse cost half the memory and cache.
class Offset {
 public:
  Offset(size_t v = 0) : v_(v == npos ? kNone : static_cast<uint32_t>(v)) {}  // NOLINT: as a size_t
  operator size_t() const { return v_ == kNone ? npos : v_; }                 // NOLINT: as a size_t
  Offset& operator-=(size_t d) {
    v_ = static_cast<uint32_t>(v_ - d);
    return *this;
  }

 private:
  static constexpr uint32_t kNone = ~uint32_t{0};
  uint32_t v_;
};

// A key line in 20 bytes: a game file has many keys, and the parse of every
// file a command reads is held at once. What the bytes give is not kept: the
// name starts at the line's first non-blank byte, the trimmed text ends at
// the last one, the next line after the break; the section is the one whose
// range of keys holds it.
struct IniKey {
  Offset lineBegin;   // first byte of the line
  Offset eq;          // the line's first '=', or npos
  Offset contentEnd;  // end of the line before its break
  uint32_t nameLen : 30;
  uint32_t erased : 1;   // its line went (a session's delete); never found or listed
  uint32_t shared : 1;   // its section (the first of its name) holds another key of its name
  Offset splice = npos;  // its held change (ParsedIni's splices), if any
};
static_assert(sizeof(IniKey) == 20);

struct IniSection {
  size_t nameBegin, nameLen;
  size_t headerBegin, headerContentEnd, headerNext;
  size_t end;  // first byte of the next header line, or the end of the file
  size_t firstKey, keyCount;
  bool erased = false;  // its lines went in place, as IniKey::erased
};

// The code page's upper case of every byte, as a table: the hashes below
// fold every byte of many names.
const std::array<unsigned char, 256>& UpperFold() {
  static const auto fold = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = CpUpperChar(static_cast<unsigned char>(c));
    return t;
  }();
  return fold;
}

// Hash of a name folded by the code-page rule, so that names equal without
// regard to case meet in one bucket.
uint64_t FoldedHash(uint64_t seed, std::string_view name) {
  const auto& fold = UpperFold();
  // Eight bytes at a time: plain ASCII (the usual name) is folded by clearing
  // bit 5 of each byte, which joins more than the letters but never parts
  // equal names; other bytes go through the code page's table.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (seed * 0xC2B2AE3D27D4EB4Full) ^ name.size();
  const auto mix = [&h](uint64_t w) {
    h = (h ^ w) * 0x9FB21C651E98DF25ull;
    h ^= h >> 29;
  };
  size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, name.data() + i, 8);
    if ((w & 0x8080808080808080ull) == 0) {
      w &= ~0x2020202020202020ull;
    } else {
      w = 0;
      for (int j = 7; j >= 0; --j) w = (w << 8) | fold[static_cast<unsigned char>(name[i + j])];
    }
    mix(w);
  }
  if (i < name.size()) {
    uint64_t w = 0;
    std::memcpy(&w, name.data() + i, name.size() - i);
    if ((w & 0x8080808080808080ull) != 0) {
      w = 0;
      for (size_t j = name.size(); j-- > i;) w = (w << 8) | fold[static_cast<unsigned char>(name[j])];
    }
    mix(w & ~0x2020202020202020ull);
  }
  // The index takes the low bits: every byte must reach them.
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ull;
  return h ^ (h >> 32);
}

// An open-addressing index of the first entry of each name; `same(i)` tells
// whether entry i is the one looked for. A slot is 32 bits: the entry's
// number (entry + 1; 0 is free) in the low bits that the count needs, above
// it as many bits of the hash as are left, checked before the names are
// compared. Half the size of a slot of two words: a game file has many keys.
class FirstIndex {
 public:
  void Reserve(size_t count) {
    size_t size = 16;
    while (size < count * 2) size *= 2;
    slots_.assign(size, 0);
    // Entries, numbered from 0 to count - 1, are fewer than 2^31 (each is a
    // line of a file below 4 GiB).
    bits_ = static_cast<unsigned>(std::max<int>(1, std::bit_width(count)));
  }
  template <typename Same>
  std::optional<size_t> Find(uint64_t hash, Same same) const {
    const uint32_t tag = Tag(hash);
    for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const uint32_t slot = slots_[i];
      if (slot == 0) return std::nullopt;
      if ((slot & ~EntryMask()) == tag && same((slot & EntryMask()) - 1)) return (slot & EntryMask()) - 1;
    }
  }
  // The entry of the name already there, or nothing once `entry` is in.
  template <typename Same>
  std::optional<size_t> FindOrInsert(uint64_t hash, size_t entry, Same same) {
    const uint32_t tag = Tag(hash);
    size_t i = hash & (slots_.size() - 1);
    for (; slots_[i] != 0; i = (i + 1) & (slots_.size() - 1))
      if ((slots_[i] & ~EntryMask()) == tag && same((slots_[i] & EntryMask()) - 1))
        return (slots_[i] & EntryMask()) - 1;
    if (entry + 1 > EntryMask()) throw std::logic_error("index entry beyond its count");
    slots_[i] = tag | static_cast<uint32_t>(entry + 1);
    return std::nullopt;
  }
  // False when an entry of the name is there already.
  template <typename Same>
  bool Insert(uint64_t hash, size_t entry, Same same) {
    return !FindOrInsert(hash, entry, same);
  }

 private:
  uint32_t EntryMask() const { return (uint32_t{1} << bits_) - 1; }
  // The bits of the hash's high half that the entry's number leaves.
  uint32_t Tag(uint64_t hash) const { return static_cast<uint32_t>(hash >> 32) & ~EntryMask(); }
  std::vector<uint32_t> slots_;
  unsigned bits_ = 1;
};

// One line as both readers of private-profile text see it.
struct IniLine {
  size_t begin;           // first byte of the line
  size_t contentEnd;      // end of the line before its break
  size_t next;            // first byte of the following line
  std::string_view text;  // the line trimmed
};

// The line rules of the private-profile reader, in one place: a UTF-8 mark
// before the first header is passed over (the bytes stay); a line starting
// with "[" and holding "]" is a header named by the trimmed text between
// them; a line starting with ";" is a comment; any other non-empty line inside
// a section is a key, named by the trimmed text before its first "=" (all of
// it when there is none). header(line, name) and key(line, name, eq) are
// called in file order, eq being the "=" in line.text or npos. Gives the
// offset after the mark; `firstBreak` receives the file's first line break.
template <typename Header, typename Key>
size_t WalkIniLines(std::string_view bytes, std::string* firstBreak, Header&& header, Key&& key) {
  const char* p = bytes.data();
  const size_t n = bytes.size();
  size_t pos = 0;
  if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) pos = 3;
  const size_t contentStart = pos;
  bool inSection = false;
  while (pos < n) {
    const size_t e = platform_detail::NextLineBreak(bytes, pos);
    size_t next = e;
    if (e < n) {
      next = (p[e] == '\r' && e + 1 < n && p[e + 1] == '\n') ? e + 2 : e + 1;
      if (firstBreak != nullptr && firstBreak->empty()) firstBreak->assign(p + e, next - e);
    }
    const std::string_view text = TrimView(std::string_view(p + pos, e - pos));
    if (!text.empty()) {
      const size_t close = text[0] == '[' ? text.find(']') : npos;
      if (close != npos) {
        inSection = true;
        header(IniLine{pos, e, next, text}, TrimView(text.substr(1, close - 1)));
      } else if (text[0] != ';' && inSection) {
        const size_t eq = text.find('=');
        key(IniLine{pos, e, next, text}, eq == npos ? text : TrimView(text.substr(0, eq)), eq);
      }
    }
    pos = next;
  }
  return contentStart;
}

class ParsedIni {
 public:
  explicit ParsedIni(std::string bytes);

  // The bytes parsed, without the changes held aside (Text() has them);
  // offsets, and the edits made from them, are of these bytes.
  const std::string& Bytes() const { return bytes_; }
  const std::string& LineBreak() const { return eol_; }
  size_t ContentStart() const { return contentStart_; }
  const std::vector<IniSection>& Sections() const { return sections_; }

  std::string_view Name(const IniSection& s) const { return {bytes_.data() + s.nameBegin, s.nameLen}; }
  std::string_view Name(const IniKey& k) const {
    // An erased key's offsets may lie past the bytes: its name is empty.
    if (k.nameLen == 0) return {};
    size_t at = k.lineBegin;
    while (static_cast<unsigned char>(bytes_[at]) <= 32) ++at;
    return {bytes_.data() + at, k.nameLen};
  }
  // The end of the key line's trimmed text.
  size_t TextEnd(const IniKey& k) const {
    size_t at = k.contentEnd;
    while (at > k.lineBegin && static_cast<unsigned char>(bytes_[at - 1]) <= 32) --at;
    return at;
  }
  // The first byte of the line after the key's (the line rules' breaks).
  size_t Next(const IniKey& k) const {
    const size_t e = k.contentEnd;
    if (e >= bytes_.size()) return e;
    return bytes_[e] == '\r' && e + 1 < bytes_.size() && bytes_[e + 1] == '\n' ? e + 2 : e + 1;
  }
  std::string_view Value(const IniKey& k) const {
    if (k.splice != npos) {
      // A held value: after "=", or "=" and the value after a bare name.
      const std::string_view v = splices_[k.splice].insert;
      return TrimView(k.eq == npos ? v.substr(1) : v);
    }
    if (k.eq == npos) return {};
    return TrimView(std::string_view(bytes_).substr(k.eq + 1, k.contentEnd - k.eq - 1));
  }
  const IniKey& Key(const IniSection& s, size_t i) const { return keys_[s.firstKey + i]; }
  size_t KeyIndex(const IniKey& k) const { return static_cast<size_t>(&k - keys_.data()); }
  // The section whose keys hold key `key`.
  size_t SectionOf(size_t key) const;

  // The changes a session makes many of are held aside instead of
  // being spliced into the bytes one by one, each of which would move every
  // byte and offset behind it: the lines stay what they were, so the parse
  // and its offsets keep serving lookups and further edits of these kinds.
  // Key `key`'s value (bytes [from, to): the value, or the blanks after a
  // name without "=", `insert` then starting with "=") becomes `insert`.
  void HoldValue(size_t key, size_t from, size_t to, std::string insert);
  // Key `key`'s line goes. Where the lines around the gap could then read
  // otherwise (a lone CR meeting an LF, a same-named key that the lookup
  // would find next), the bytes are made and parsed anew at once.
  void HoldErasedKey(size_t key);
  // The held value of a key, or null.
  const std::string* HeldValue(size_t key) const {
    const IniKey& k = keys_[key];
    return k.splice != npos && !k.erased ? &splices_[k.splice].insert : nullptr;
  }
  bool Holds() const { return !splices_.empty(); }
  // The bytes with every held change made, and their size.
  std::string Text() const;
  size_t Size() const { return bytes_.size() + spliced_; }
  // Makes the held changes and parses the result anew.
  void Settle() { *this = ParsedIni(Text()); }

  // The lines of the listed sections (from their header to the next one)
  // go, in a parse that holds nothing aside. The parse is kept, the erased
  // parts marked and passed over, unless the lines around the gap could now
  // read otherwise (a lone CR meeting an LF): then the bytes are parsed anew.
  void EraseSections(const std::vector<size_t>& sections);

  // The first section of the name, and the first key of the name in it.
  // Names already trimmed by the caller.
  const IniSection* FindSection(std::string_view name) const;
  const IniKey* FindKey(const IniSection& s, std::string_view name) const;

 private:
  static constexpr uint64_t kSectionSeed = ~0ull;

  // Bytes [from, to) go; keys from `firstKey` and sections from
  // `firstSection` on have their offsets behind the gap moved back. True when
  // the gap joins a CR before it to an LF after it.
  bool RemoveBytes(size_t from, size_t to, size_t firstKey, size_t firstSection);
  void Reparse() { *this = ParsedIni(std::move(bytes_)); }
  // True when key j's line is held erased.
  bool LineHeldErased(size_t j) const {
    return keys_[j].erased && keys_[j].splice != npos && splices_[keys_[j].splice].from == keys_[j].lineBegin;
  }
  static bool InSection(const IniSection& s, size_t key) {
    return key - s.firstKey < s.keyCount;  // below firstKey wraps past keyCount
  }

  struct Splice {
    size_t from, to;  // from is npos for one given up
    std::string insert;
  };

  std::string bytes_;
  std::string eol_;
  size_t contentStart_ = 0;
  std::vector<IniSection> sections_;
  std::vector<IniKey> keys_;
  FirstIndex sectionIndex_, keyIndex_;
  // Held changes: bytes [from, to) become insert; no two overlap.
  std::vector<Splice> splices_;
  size_t spliced_ = 0;  // what they add to the size (unsigned wrap-around for less)
};

ParsedIni::ParsedIni(std::string bytes) : bytes_(std::move(bytes)) {
  const char* p = bytes_.data();
  // Room for a key per line, counted by the usual break (LF, or CR alone).
  size_t lines = platform_detail::CountOfByte(bytes_, '\n');
  if (lines == 0) lines = platform_detail::CountOfByte(bytes_, '\r');
  keys_.reserve(lines + 1);
  contentStart_ = WalkIniLines(
      bytes_, &eol_,
      [&](const IniLine& line, std::string_view name) {
        if (!sections_.empty()) sections_.back().end = line.begin;
        sections_.push_back({static_cast<size_t>(name.data() - p), name.size(), line.begin, line.contentEnd, line.next,
                             bytes_.size(), keys_.size(), 0});
      },
      [&](const IniLine& line, std::string_view name, size_t eq) {
        const size_t textBegin = static_cast<size_t>(line.text.data() - p);
        IniKey& k = keys_.emplace_back();
        k.lineBegin = line.begin;
        k.eq = eq == npos ? npos : textBegin + eq;
        k.contentEnd = line.contentEnd;
        k.nameLen = static_cast<uint32_t>(name.size());
        k.erased = k.shared = false;
        ++sections_.back().keyCount;
      });
  if (eol_.empty()) eol_ = "\r\n";

  sectionIndex_.Reserve(sections_.size());
  keyIndex_.Reserve(keys_.size());
  for (size_t i = 0; i < sections_.size(); ++i) {
    const std::string_view name = Name(sections_[i]);
    // Keys of a later section of the same name are never found.
    if (!sectionIndex_.Insert(FoldedHash(kSectionSeed, name), i,
                              [&](size_t j) { return SameText(Name(sections_[j]), name); }))
      continue;
    const IniSection& s = sections_[i];
    for (size_t k = s.firstKey; k < s.firstKey + s.keyCount; ++k) {
      const std::string_view key = Name(keys_[k]);
      if (const auto first = keyIndex_.FindOrInsert(
              FoldedHash(i, key), k, [&](size_t j) { return InSection(s, j) && SameText(Name(keys_[j]), key); }))
        keys_[*first].shared = keys_[k].shared = true;
    }
  }
}

size_t ParsedIni::SectionOf(size_t key) const {
  // The last section starting at or before the key: those before it without
  // keys start where it does.
  const auto it = std::upper_bound(sections_.begin(), sections_.end(), key,
                                   [](size_t k, const IniSection& s) { return k < s.firstKey; });
  return static_cast<size_t>(it - sections_.begin()) - 1;
}

void ParsedIni::HoldValue(size_t key, size_t from, size_t to, std::string insert) {
  IniKey& k = keys_[key];
  if (k.splice != npos) {
    Splice& held = splices_[k.splice];
    spliced_ += insert.size() - held.insert.size();
    held.insert = std::move(insert);
    return;
  }
  spliced_ += insert.size() - (to - from);
  k.splice = splices_.size();
  splices_.push_back({from, to, std::move(insert)});
}

void ParsedIni::HoldErasedKey(size_t key) {
  IniKey& k = keys_[key];
  const IniSection& s = sections_[SectionOf(key)];
  bool settle = false;
  // Only a name the section holds more than once can have a key after it.
  for (size_t j = key + 1; k.shared && j < s.firstKey + s.keyCount && !settle; ++j)
    settle = !keys_[j].erased && SameText(Name(keys_[j]), Name(k));
  // The gap, with the lines held erased right before and after it.
  size_t lo = key, hi = key;
  while (lo > 0 && LineHeldErased(lo - 1) && Next(keys_[lo - 1]) == keys_[lo].lineBegin) --lo;
  while (hi + 1 < keys_.size() && LineHeldErased(hi + 1) && Next(keys_[hi]) == keys_[hi + 1].lineBegin) ++hi;
  const size_t from = keys_[lo].lineBegin, to = Next(keys_[hi]);
  settle = settle || (from > 0 && bytes_[from - 1] == '\r' && to < bytes_.size() && bytes_[to] == '\n');
  if (k.splice != npos) {
    Splice& held = splices_[k.splice];
    spliced_ -= held.insert.size() - (held.to - held.from);
    held.from = npos;
  }
  spliced_ -= Next(k) - k.lineBegin;
  k.splice = splices_.size();
  splices_.push_back({k.lineBegin, Next(k), {}});
  k.erased = true;
  k.nameLen = 0;
  if (settle) Settle();
}

std::string ParsedIni::Text() const {
  if (splices_.empty()) return bytes_;
  std::vector<const Splice*> order;
  order.reserve(splices_.size());
  for (const Splice& sp : splices_)
    if (sp.from != npos) order.push_back(&sp);
  std::sort(order.begin(), order.end(), [](const Splice* a, const Splice* b) { return a->from < b->from; });
  std::string out;
  out.reserve(Size());
  size_t at = 0;
  for (const Splice* sp : order) {
    out.append(bytes_, at, sp->from - at);
    out.append(sp->insert);
    at = sp->to;
  }
  out.append(bytes_, at, npos);
  return out;
}

const IniSection* ParsedIni::FindSection(std::string_view name) const {
  const auto i =
      sectionIndex_.Find(FoldedHash(kSectionSeed, name), [&](size_t j) { return SameText(Name(sections_[j]), name); });
  // Every section of an erased one's name went with it.
  return i && !sections_[*i].erased ? &sections_[*i] : nullptr;
}

const IniKey* ParsedIni::FindKey(const IniSection& s, std::string_view name) const {
  const size_t section = static_cast<size_t>(&s - sections_.data());
  const auto i = keyIndex_.Find(FoldedHash(section, name),
                                [&](size_t j) { return InSection(s, j) && SameText(Name(keys_[j]), name); });
  // A key is erased in place only when no other of its name follows it.
  return i && !keys_[*i].erased ? &keys_[*i] : nullptr;
}

bool ParsedIni::RemoveBytes(size_t from, size_t to, size_t firstKey, size_t firstSection) {
  const bool joins = from > 0 && bytes_[from - 1] == '\r' && to < bytes_.size() && bytes_[to] == '\n';
  bytes_.erase(from, to - from);
  const size_t delta = to - from;
  for (size_t j = firstKey; j < keys_.size(); ++j) {
    IniKey& k = keys_[j];
    k.lineBegin -= delta;
    if (k.eq != npos) k.eq -= delta;
    k.contentEnd -= delta;
  }
  for (size_t i = firstSection; i < sections_.size(); ++i) {
    IniSection& sec = sections_[i];
    for (size_t* at : {&sec.nameBegin, &sec.headerBegin, &sec.headerContentEnd, &sec.headerNext, &sec.end})
      if (*at >= to) *at -= delta;
  }
  return joins;
}

void ParsedIni::EraseSections(const std::vector<size_t>& sections) {
  bool reparse = false;
  // From the last, so that the offsets of those still to go stay as found.
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
    IniSection& s = sections_[*it];
    reparse = RemoveBytes(s.headerBegin, s.end, s.firstKey + s.keyCount, *it + 1) || reparse;
    s.erased = true;
    s.nameLen = 0;
    for (size_t j = s.firstKey; j < s.firstKey + s.keyCount; ++j) {
      keys_[j].erased = true;
      keys_[j].nameLen = 0;
    }
  }
  if (reparse) return Reparse();
  // The first header may have held the file's first line break.
  const size_t at = bytes_.find_first_of("\r\n", contentStart_);
  if (at == npos)
    eol_ = "\r\n";
  else
    eol_ = bytes_.compare(at, 2, "\r\n") == 0 ? "\r\n" : bytes_.substr(at, 1);
}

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

// ---------------------------------------------------------------------------
// Reading the file, and the cache of parses.
//
// A parse is reused only while the file's identity, size, modification and
// change times are as they were. Those times have a coarse grain, so an entry
// is trusted on them alone only once it was read (or checked against the
// disk) well after the file's last change; until then every use compares
// the file's bytes with the cached ones, which costs a read but no parse.

struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};

  bool operator==(const FileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return s;
}

// Longer than the time grain of any file system the editor may meet.
constexpr time_t kSettleSeconds = 3;

timespec Now() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return t;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Settled: the last change lies so far before `checkedAt` that no later change
// can carry the same times. The change time is the one to judge by: any write,
// and any setting of the modification time, moves it to the present.
bool Settled(const FileStamp& s, const timespec& checkedAt) {
  timespec limit = checkedAt;
  limit.tv_sec -= kSettleSeconds;
  return Before(s.ctime, limit);
}

enum class ReadResult { ok, missing, failed };

struct FileBytes {
  ReadResult result = ReadResult::missing;
  std::string bytes;
  FileStamp stamp;
  bool steady = false;  // unchanged while it was read
  timespec startedAt{};
};

// Reads the file through one descriptor and stamps it from that descriptor,
// so the bytes and the stamp belong to the same file.
FileBytes ReadNative(const std::string& native) {
  FileBytes r;
  r.startedAt = Now();
  struct stat before, after;
  if (const int e = platform_detail::ReadRegularFileAt(AT_FDCWD, native.c_str(), 0, r.bytes, &before, &after); e != 0) {
    r.result = (e == ENOENT || e == ENOTDIR) ? ReadResult::missing : ReadResult::failed;
    return r;
  }
  r.result = ReadResult::ok;
  r.stamp = StampOf(before);
  r.steady = r.stamp == StampOf(after) && r.bytes.size() == static_cast<size_t>(before.st_size);
  return r;
}

struct CacheEntry {
  std::string native;
  FileStamp stamp;
  std::optional<timespec> checkedAt;  // none: never compared with the disk
  std::shared_ptr<const ParsedIni> ini;
  // Our own write left the file with this stamp: its bytes are known, so the
  // file needs no settling while the stamp holds.
  bool own = false;
  // The bytes of our own whole-file write, parsed at their first use instead
  // (`ini` null): a program that rewrites a file often reads few of them.
  std::shared_ptr<const std::string> written;

  size_t Size() const { return ini ? ini->Bytes().size() : written->size(); }
};

class ParseCache {
 public:
  std::optional<CacheEntry> Find(const std::string& native) {
    std::lock_guard lock(mutex_);
    const auto it = byName_.find(native);
    if (it == byName_.end()) return std::nullopt;
    entries_.splice(entries_.begin(), entries_, it->second);
    return entries_.front();
  }

  void Put(CacheEntry entry) {
    std::lock_guard lock(mutex_);
    DropLocked(entry.native);
    bytes_ += entry.Size();
    entries_.push_front(std::move(entry));
    byName_[entries_.front().native] = entries_.begin();
    while (entries_.size() > 1 && (entries_.size() > kMaxEntries || bytes_ > kMaxBytes)) {
      bytes_ -= entries_.back().Size();
      byName_.erase(entries_.back().native);
      entries_.pop_back();
    }
  }

  // The parse of bytes kept unparsed, for the entry that still holds them.
  void Parsed(const std::string& native, const std::shared_ptr<const std::string>& written,
              std::shared_ptr<const ParsedIni> ini) {
    std::lock_guard lock(mutex_);
    if (const auto it = byName_.find(native); it != byName_.end() && it->second->written == written) {
      it->second->ini = std::move(ini);
      it->second->written = nullptr;
    }
  }

  void Drop(const std::string& native) {
    std::lock_guard lock(mutex_);
    DropLocked(native);
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    byName_.clear();
    bytes_ = 0;
  }

 private:
  // Enough for the game files one command over many entries goes through
  // in turn: every file past the count would be read and parsed again at
  // each of its entries.
  static constexpr size_t kMaxEntries = 64;
  static constexpr size_t kMaxBytes = 32u << 20;  // file bytes; a parse takes about three times more

  void DropLocked(const std::string& native) {
    const auto it = byName_.find(native);
    if (it == byName_.end()) return;
    bytes_ -= it->second->Size();
    entries_.erase(it->second);
    byName_.erase(it);
  }

  std::mutex mutex_;
  std::list<CacheEntry> entries_;  // the one used last first
  std::unordered_map<std::string, std::list<CacheEntry>::iterator> byName_;
  size_t bytes_ = 0;
};

ParseCache& Cache() {
  static ParseCache cache;
  return cache;
}

const std::shared_ptr<const ParsedIni>& EmptyIni() {
  static const auto empty = std::make_shared<const ParsedIni>(std::string());
  return empty;
}

struct CurrentFile {
  ReadResult result = ReadResult::missing;
  std::shared_ptr<const ParsedIni> ini;  // never null
};

// The file as it is on disk now, parsed.
CurrentFile LoadCurrent(const std::string& native) {
  CurrentFile cur;
  cur.ini = EmptyIni();
  std::optional<CacheEntry> hit = Cache().Find(native);
  if (hit && !hit->ini) {
    hit->ini = std::make_shared<const ParsedIni>(*hit->written);
    Cache().Parsed(native, hit->written, hit->ini);
  }
  if (hit) {
    struct stat st;
    if (stat(native.c_str(), &st) == 0 && StampOf(st) == hit->stamp &&
        (hit->own || (hit->checkedAt && Settled(hit->stamp, *hit->checkedAt)))) {
      cur.result = ReadResult::ok;
      cur.ini = hit->ini;
      return cur;
    }
  }
  FileBytes r = ReadNative(native);
  cur.result = r.result;
  if (r.result != ReadResult::ok) {
    if (hit) Cache().Drop(native);
    return cur;
  }
  if (hit && hit->ini->Bytes() == r.bytes) {
    cur.ini = hit->ini;
  } else {
    cur.ini = std::make_shared<const ParsedIni>(std::move(r.bytes));
  }
  if (r.steady) {
    Cache().Put({native, r.stamp, r.startedAt, cur.ini, false, nullptr});
  } else if (hit) {
    Cache().Drop(native);
  }
  return cur;
}

// ---------------------------------------------------------------------------
// Writes: the new bytes are the old ones with one range replaced.

struct IniEdit {
  size_t from, to;     // the range replaced
  std::string insert;  // its new bytes
  size_t key = npos;   // the key whose value (and nothing else) the edit replaces
  // What the edit erases, for making it in place: a key's line, or sections.
  size_t erasedKey = npos;
  std::vector<size_t> erasedSections = {};
};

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

// Edits that a parse holds aside: a value, a key's line erased.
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

void Store(const std::string& native, const AnsiString& winPath, std::string bytes) {
  if (const int e = platform_detail::WriteIniBytes(native, winPath, std::move(bytes)); e != 0)
    throw EInOutError(SysErrorMessage(e));
}

// The private-profile functions took C strings: a zero byte ended them.
std::string_view CutAtZero(std::string_view s) { return s.substr(0, std::min(s.size(), s.find('\0'))); }

// The whole-file write of an ini file; what `keep` puts into the cache entry
// (called only after the write: the parse or the bytes written) becomes the
// cache's settled parse.
template <typename Keep>
int WriteParsed(const std::string& native, const AnsiString& winPath, const std::string& bytes, Keep keep) {
  Cache().Drop(native);
  AtomicWriter writer;
  int e = writer.Open(winPath);
  if (e == 0) e = writer.Write(bytes.data(), bytes.size());
  if (e == 0) e = writer.Commit();
  if (e != 0) return e;
  // The file as our write left it holds exactly these bytes: kept as a
  // settled parse while its stamp holds. If someone else changed it already
  // (another identity, size or time), it is compared on its first use.
  const struct stat& made = writer.Produced();
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return 0;
  const bool ours = st.st_dev == made.st_dev && st.st_ino == made.st_ino && st.st_size == made.st_size &&
                    st.st_mtim.tv_sec == made.st_mtim.tv_sec && st.st_mtim.tv_nsec == made.st_mtim.tv_nsec;
  CacheEntry entry{native, StampOf(st), std::nullopt, nullptr, ours, nullptr};
  keep(entry);
  Cache().Put(std::move(entry));
  return 0;
}

// The write of a held file: what it holds aside is made first, so the file
// gets the bytes in full, and the cache keeps them to be parsed at their next
// read.
int WriteHeld(const std::string& native, const AnsiString& winPath, const std::shared_ptr<ParsedIni>& ini) {
  if (!ini->Holds()) return WriteParsed(native, winPath, ini->Bytes(), [&ini](CacheEntry& entry) { entry.ini = ini; });
  auto text = std::make_shared<const std::string>(ini->Text());
  return WriteParsed(native, winPath, *text, [&text](CacheEntry& entry) { entry.written = text; });
}

}  // namespace

// ---------------------------------------------------------------------------
// The session: the files one command met, by native name, each with its parse
// and, once changed, the identity it had at its first change (so that another
// name of the same file finds it too).

struct TFileSession::State {
  struct File {
    std::string native;
    std::shared_ptr<const ParsedIni> read;  // as met; taken as the file from then on
    // Changed in place only while nobody else holds it: a reader keeps the
    // parse it took.
    std::shared_ptr<ParsedIni> pending;
    AnsiString winPath;  // of the first change, for the writer and its error
    dev_t dev = 0;
    ino_t ino = 0;
    bool report = false;  // a failed write is reported (not only key deletions)
  };
  std::vector<std::unique_ptr<File>> files;
  std::unordered_map<std::string, File*> byNative;
  std::unordered_map<AnsiString, File*> byName;  // names that led to a file met
  std::vector<File*> order;                      // the changed files, in the order of their first change
  std::unordered_set<AnsiString> regular;        // names FileExists found a regular file under
  std::map<std::pair<dev_t, ino_t>, std::uint64_t> changes;
  std::optional<AnsiString> firstError;  // of a write made before Finish

  // The file of that name; a name is remembered once it led to a file.
  File& Named(const AnsiString& winPath) {
    if (const auto it = byName.find(winPath); it != byName.end()) return *it->second;
    std::string native = ToNativePath(winPath);
    File* f = nullptr;
    if (const auto it = byNative.find(native); it != byNative.end()) f = it->second;
    struct stat st;
    if (f == nullptr && !order.empty() && stat(native.c_str(), &st) == 0)
      for (File* changed : order)
        if (changed->dev == st.st_dev && changed->ino == st.st_ino) f = changed;
    if (f == nullptr) {
      files.push_back(std::make_unique<File>());
      f = files.back().get();
      f->native = native;
      byNative.emplace(std::move(native), f);
    }
    return *f;
  }

  CurrentFile Load(const AnsiString& winPath) {
    File& f = Named(winPath);
    if (!f.pending && !f.read) {
      CurrentFile cur = LoadCurrent(f.native);
      if (cur.result != ReadResult::ok) return cur;
      f.read = std::move(cur.ini);
    }
    byName.emplace(winPath, &f);
    if (f.pending) return {ReadResult::ok, f.pending};
    return {ReadResult::ok, f.read};
  }

  // The edit `makeEdit` gives for the file's parse (nullopt: nothing to
  // change) is made in the session, and true comes back. False leaves the
  // write to the way without a session: a file that is missing, unreadable
  // or refuses writing (the write then fails or creates the file at once).
  template <typename MakeEdit>
  bool Defer(const AnsiString& winPath, bool reportFailure, MakeEdit makeEdit) {
    File& f = Named(winPath);
    if (f.pending) {
      const auto own = [&f] {
        if (f.pending.use_count() > 1) f.pending = std::make_shared<ParsedIni>(*f.pending);
      };
      std::optional<IniEdit> edit = makeEdit(*f.pending);
      // Only held kinds may meet a parse that holds changes.
      if (edit && !HeldKind(*edit) && f.pending->Holds()) {
        own();
        f.pending->Settle();
        edit = makeEdit(*f.pending);
      }
      if (!edit || !Changes(*f.pending, *edit)) return true;
      own();
      ApplyHeld(*f.pending, *edit);
      f.report = f.report || reportFailure;
      ++changes[{f.dev, f.ino}];
      return true;
    }
    const CurrentFile cur = Load(winPath);
    if (cur.result != ReadResult::ok) return false;
    const std::optional<IniEdit> edit = makeEdit(*cur.ini);
    if (!edit || !Changes(*cur.ini, *edit)) return true;
    // What can be checked cheaply fails here, at its write, as without a session.
    struct stat st;
    if (AtomicWriter::CheckReplace(winPath) != 0 || stat(f.native.c_str(), &st) != 0) return false;
    if (HeldKind(*edit) || !edit->erasedSections.empty()) {
      f.pending = std::make_shared<ParsedIni>(*cur.ini);
      ApplyHeld(*f.pending, *edit);
    } else {
      f.pending = std::make_shared<ParsedIni>(Applied(*cur.ini, *edit));
    }
    f.read = nullptr;
    f.winPath = winPath;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.report = reportFailure;
    order.push_back(&f);
    ++changes[{f.dev, f.ino}];
    Cache().Drop(f.native);
    return true;
  }

  // The file's pending bytes go to the disk; the file is met anew afterwards.
  int Write(File& f) {
    const std::shared_ptr<ParsedIni> ini = std::move(f.pending);
    f.read = nullptr;
    order.erase(std::remove(order.begin(), order.end(), &f), order.end());
    const int e = WriteHeld(f.native, f.winPath, ini);
    return e != 0 && f.report ? e : 0;
  }
};

TFileSession::TFileSession() : state_(std::make_unique<State>()) {}

TFileSession::~TFileSession() {
  try {
    Finish();
  } catch (...) {
    // Reported only by Finish; here another error is usually on its way.
  }
}

void TFileSession::Finish() {
  std::optional<AnsiString> first = std::exchange(state_->firstError, std::nullopt);
  while (!state_->order.empty()) {
    State::File& f = *state_->order.front();
    if (state_->Write(f) != 0 && !first) first = UnableToWrite(f.winPath);
  }
  if (first) throw EIniFileException(*first);
}

bool TFileSession::FileExists(const AnsiString& winPath) {
  if (state_->regular.contains(winPath)) return true;
  if (!::FileExists(winPath)) return false;
  state_->regular.insert(winPath);
  return true;
}

bool TFileSession::ReadFileBytes(const AnsiString& winPath, std::string& out, int* err) {
  const State::File& f = state_->Named(winPath);
  if (!f.pending) return ::ReadFileBytes(winPath, out, err);
  out = f.pending->Text();
  if (err != nullptr) *err = 0;
  return true;
}

void TFileSession::Settle(const AnsiString& winPath) {
  State::File& f = state_->Named(winPath);
  if (f.pending) {
    if (state_->Write(f) != 0 && !state_->firstError) state_->firstError = UnableToWrite(f.winPath);
  }
  f.read = nullptr;
}

std::uint64_t TFileSession::ChangesOf(dev_t device, ino_t inode) const {
  const auto it = state_->changes.find({device, inode});
  return it == state_->changes.end() ? 0 : it->second;
}

namespace {

// The file for a reader, through the session when there is one.
CurrentFile LoadFor(const AnsiString& winPath, TFileSession::State* session) {
  return session != nullptr ? session->Load(winPath) : LoadCurrent(ToNativePath(winPath));
}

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
  return std::memchr(s.data(), '\r', s.size()) != nullptr || std::memchr(s.data(), '\n', s.size()) != nullptr;
}

uint64_t FoldedNameHash(uint64_t seed, std::string_view name) { return FoldedHash(seed, name); }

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

int WriteIniBytes(const std::string& native, const AnsiString& winPath, std::string bytes) {
  const std::string& written = bytes;
  return WriteParsed(native, winPath, written, [&bytes](CacheEntry& entry) {
    entry.written = std::make_shared<const std::string>(std::move(bytes));
  });
}

}  // namespace platform_detail

// ---------------------------------------------------------------------------

TIniFile::TIniFile(AnsiString fileName, TFileSession* session) : fileName_(std::move(fileName)), session_(session) {}

TFileSession::State* TIniFile::Session() const { return session_ != nullptr ? session_->state_.get() : nullptr; }

void TIniFile::ClearCache() { Cache().Clear(); }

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

namespace {

// Enough to read many game files at disk or memory speed; more threads
// would mostly wait for each other.
constexpr size_t kReadThreads = 4;

// The reads of one file, names trimmed: each distinct section, and each
// distinct key of a section, once.
class TWantedValues {
 public:
  explicit TWantedValues(std::span<const TIniValueRead* const> reads) : reads_(reads) {
    keyOf_.reserve(reads.size());
    sectionIndex_.Reserve(reads.size());
    keyIndex_.Reserve(reads.size());
    for (const TIniValueRead* r : reads) {
      const std::string_view section = TrimView(r->Section), key = TrimView(r->Key);
      const size_t s = sections_.size();
      const auto known = sectionIndex_.FindOrInsert(
          FoldedHash(kSectionSeed, section), s, [&](size_t j) { return SameText(View(sections_[j].name), section); });
      if (!known) sections_.push_back(WantedSection{Keep(section), false, 0});
      const size_t inSection = known ? *known : s;
      const size_t k = keys_.size();
      const auto knownKey = keyIndex_.FindOrInsert(FoldedHash(inSection, key), k, [&](size_t j) {
        return keys_[j].section == inSection && SameText(View(keys_[j].name), key);
      });
      if (!knownKey) {
        keys_.push_back(WantedKey{Keep(key), inSection, false, {}});
        sections_[inSection].keys |= KeyBit(key);
      }
      keyOf_.push_back(knownKey ? *knownKey : k);
    }
  }

  // What the parse's lookup finds: the first section of the name, and in it
  // the first key of the name.
  void Scan(std::string_view bytes) {
    size_t current = npos;
    WalkIniLines(
        bytes, nullptr,
        [&](const IniLine&, std::string_view name) {
          current = npos;
          const auto s = sectionIndex_.Find(FoldedHash(kSectionSeed, name),
                                            [&](size_t j) { return SameText(View(sections_[j].name), name); });
          if (s && !sections_[*s].seen) {
            sections_[*s].seen = true;
            current = *s;
          }
        },
        [&](const IniLine& line, std::string_view name, size_t eq) {
          if (current == npos || (sections_[current].keys & KeyBit(name)) == 0) return;
          const auto k = keyIndex_.Find(FoldedHash(current, name), [&](size_t j) {
            return keys_[j].section == current && SameText(View(keys_[j].name), name);
          });
          if (!k || keys_[*k].found) return;
          keys_[*k].found = true;
          keys_[*k].value = eq == npos ? std::string_view() : TrimView(line.text.substr(eq + 1));
        });
  }
  void Lookup(const ParsedIni& ini) {
    for (WantedKey& k : keys_) {
      const IniSection* s = ini.FindSection(View(sections_[k.section].name));
      const IniKey* key = s == nullptr ? nullptr : ini.FindKey(*s, View(k.name));
      k.found = key != nullptr;
      if (k.found) k.value = ini.Value(*key);
    }
  }
  // Each read's value; the empty default for one not found.
  void Give() const {
    for (size_t i = 0; i < reads_.size(); ++i) {
      const WantedKey& k = keys_[keyOf_[i]];
      reads_[i]->Value->assign(k.found ? k.value : std::string_view());
    }
  }

 private:
  static constexpr uint64_t kSectionSeed = ~0ull;
  // A key line is looked up only where its bit is among those of the keys
  // wanted in its section, which passes over most lines without a hash:
  // names equal without regard to case have one length and the same last
  // two bytes once folded.
  static uint64_t KeyBit(std::string_view name) {
    const auto& fold = UpperFold();
    const size_t n = name.size();
    const unsigned last = n > 0 ? fold[static_cast<unsigned char>(name[n - 1])] : 0;
    const unsigned before = n > 1 ? fold[static_cast<unsigned char>(name[n - 2])] : 0;
    return uint64_t{1} << ((((uint64_t{n} << 16) | (last << 8) | before) * 0x9E3779B97F4A7C15ull) >> 58);
  }
  // A name kept in names_: the callers' strings lie all over their records,
  // and each look at one would miss the cache.
  struct Text {
    size_t at, size;
  };
  Text Keep(std::string_view name) {
    const Text t{names_.size(), name.size()};
    names_.append(name);
    return t;
  }
  std::string_view View(Text t) const { return std::string_view(names_).substr(t.at, t.size); }
  struct WantedSection {
    Text name;
    bool seen = false;
    uint64_t keys = 0;  // the bits of its wanted keys
  };
  struct WantedKey {
    Text name;
    size_t section;
    bool found = false;
    std::string_view value;
  };
  std::span<const TIniValueRead* const> reads_;
  std::string names_;
  std::vector<WantedSection> sections_;
  std::vector<WantedKey> keys_;
  std::vector<size_t> keyOf_;  // per read
  FirstIndex sectionIndex_, keyIndex_;
};

}  // namespace

void ReadValuesAsWritten(std::span<const TIniValueRead> reads) {
  // The reads by file, files in the order first named; a name is turned
  // into a path once.
  std::vector<std::string> natives;
  std::vector<std::vector<const TIniValueRead*>> byFile;
  {
    std::unordered_map<std::string_view, size_t> byName;
    std::unordered_map<std::string, size_t> byNative;
    for (const TIniValueRead& r : reads) {
      auto it = byName.find(r.FileName);
      if (it == byName.end()) {
        std::string native = ToNativePath(r.FileName);
        auto [at, added] = byNative.try_emplace(native, natives.size());
        if (added) {
          natives.push_back(std::move(native));
          byFile.emplace_back();
        }
        it = byName.emplace(r.FileName, at->second).first;
      }
      byFile[it->second].push_back(&r);
    }
  }
  // The files are read and scanned side by side on a few threads, each file
  // by one of them, every value written by the thread of its file.
  std::vector<size_t> toRead(natives.size());
  for (size_t f = 0; f < natives.size(); ++f) toRead[f] = f;
  std::atomic<size_t> next{0};
  std::mutex failed;
  std::exception_ptr failure;
  const auto work = [&] {
    try {
      std::string bytes;  // one buffer for every file this thread reads
      for (size_t i; (i = next.fetch_add(1)) < toRead.size();) {
        const size_t f = toRead[i];
        TWantedValues wanted(byFile[f]);
        // Missing or unreadable: every value is the default.
        if (platform_detail::ReadRegularFileAt(AT_FDCWD, natives[f].c_str(), 0, bytes) != 0) bytes.clear();
        wanted.Scan(bytes);
        wanted.Give();
      }
    } catch (...) {
      // Out of memory: the others stop at their next file.
      next = toRead.size();
      std::lock_guard lock(failed);
      if (!failure) failure = std::current_exception();
    }
  };
  const size_t threads =
      std::min<size_t>({kReadThreads, std::max(1u, std::thread::hardware_concurrency()), toRead.size()});
  std::vector<std::thread> helpers;
  // Room first: once a thread runs, nothing may throw past its join.
  helpers.reserve(threads);
  for (size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads there are do the work
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
  if (failure) std::rethrow_exception(failure);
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

// ---------------------------------------------------------------------------

bool TIniScan::Load(const AnsiString& winPath) {
  const std::string native = ToNativePath(winPath);
  FileBytes r = ReadNative(native);
  if (r.result != ReadResult::ok) {
    Scan(std::string());
    return false;
  }
  return Scan(std::move(r.bytes));
}

bool TIniScan::Scan(std::string bytes) {
  sections_.clear();
  keys_.clear();
  bytes_.clear();
  if (bytes.size() >= (uint64_t{1} << 32)) return false;
  bytes_ = std::move(bytes);
  const char* p = bytes_.data();
  const auto at = [p](std::string_view v) { return static_cast<uint32_t>(v.data() - p); };
  const auto len = [](std::string_view v) { return static_cast<uint32_t>(v.size()); };
  keys_.reserve(bytes_.size() / 40);
  bool skipping = true;  // before the first header, or in a section without a name
  WalkIniLines(
      bytes_, nullptr,
      [&](const IniLine&, std::string_view name) {
        skipping = name.empty();
        if (!skipping) sections_.push_back({at(name), len(name), static_cast<uint32_t>(keys_.size()), 0});
      },
      [&](const IniLine& line, std::string_view name, size_t eq) {
        if (skipping || name.empty()) return;
        const std::string_view value =
            eq == npos ? line.text.substr(line.text.size()) : TrimView(line.text.substr(eq + 1));
        keys_.push_back({at(name), len(name), at(value), len(value)});
        ++sections_.back().keyCount;
      });

  // The first section of each name, and in it the first key of each name.
  FirstIndex sections, keys;
  sections.Reserve(sections_.size());
  for (size_t i = 0; i < sections_.size(); ++i) {
    Section& s = sections_[i];
    const std::string_view name = Name(s);
    const auto first =
        sections.FindOrInsert(FoldedHash(~0ull, name), i, [&](size_t j) { return SameText(Name(sections_[j]), name); });
    if (first) {
      s.firstKey = sections_[*first].firstKey;
      s.keyCount = sections_[*first].keyCount;
      continue;
    }
    if (s.keyCount < 2) continue;
    // Numbered within the section, as the index's slots count on.
    keys.Reserve(s.keyCount);
    const Key* const inSection = keys_.data() + s.firstKey;
    for (uint32_t k = 0; k < s.keyCount; ++k) {
      Key& key = keys_[s.firstKey + k];
      const std::string_view keyName = Name(key);
      if (const auto f = keys.FindOrInsert(FoldedHash(0, keyName), k,
                                           [&](size_t j) { return SameText(Name(inSection[j]), keyName); })) {
        key.value = inSection[*f].value;
        key.valueLen = inSection[*f].valueLen;
      }
    }
  }
  return true;
}
