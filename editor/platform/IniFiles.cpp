#include "platform/IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/AtomicWriter.h"
#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniText.h"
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
  const size_t contentStart = bytes.starts_with(TMemIniFile::kUtf8Mark) ? TMemIniFile::kUtf8Mark.size() : 0;
  bool inSection = false;
  ini_detail::ForEachLine(bytes, contentStart, [&](size_t begin, size_t end, size_t next) {
    if (firstBreak != nullptr && firstBreak->empty()) firstBreak->assign(bytes.substr(end, next - end));
    const std::string_view text = TrimView(bytes.substr(begin, end - begin));
    if (text.empty()) return;
    const size_t close = text[0] == '[' ? text.find(']') : npos;
    if (close != npos) {
      inSection = true;
      header(IniLine{begin, end, next, text}, TrimView(text.substr(1, close - 1)));
    } else if (text[0] != ';' && inSection) {
      const size_t eq = text.find('=');
      key(IniLine{begin, end, next, text}, eq == npos ? text : TrimView(text.substr(0, eq)), eq);
    }
  });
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
  size_t Next(const IniKey& k) const { return ini_detail::AfterBreak(bytes_, k.contentEnd); }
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
  ini_detail::NameTable sectionIndex_, keyIndex_;
  // Held changes: bytes [from, to) become insert; no two overlap.
  std::vector<Splice> splices_;
  size_t spliced_ = 0;  // what they add to the size (unsigned wrap-around for less)
};

ParsedIni::ParsedIni(std::string bytes) : bytes_(std::move(bytes)) {
  const char* p = bytes_.data();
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

  sectionIndex_.Reset(sections_.size());
  keyIndex_.Reset(keys_.size());
  for (size_t i = 0; i < sections_.size(); ++i) {
    const std::string_view name = Name(sections_[i]);
    // Keys of a later section of the same name are never found.
    if (sectionIndex_.FindOrAdd(ini_detail::NameHash(name), static_cast<uint32_t>(i),
                                [&](size_t j) { return SameText(Name(sections_[j]), name); }))
      continue;
    const IniSection& s = sections_[i];
    for (size_t k = s.firstKey; k < s.firstKey + s.keyCount; ++k) {
      const std::string_view key = Name(keys_[k]);
      if (const auto first =
              keyIndex_.FindOrAdd(ini_detail::NameHash(key, static_cast<uint32_t>(i)), static_cast<uint32_t>(k),
                                  [&](size_t j) { return InSection(s, j) && SameText(Name(keys_[j]), key); }))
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
      sectionIndex_.Find(ini_detail::NameHash(name), [&](size_t j) { return SameText(Name(sections_[j]), name); });
  // Every section of an erased one's name went with it.
  return i && !sections_[*i].erased ? &sections_[*i] : nullptr;
}

const IniKey* ParsedIni::FindKey(const IniSection& s, std::string_view name) const {
  const size_t section = static_cast<size_t>(&s - sections_.data());
  const auto i = keyIndex_.Find(ini_detail::NameHash(name, static_cast<uint32_t>(section)),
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

bool HasLineBreak(std::string_view s) { return s.find('\r') != npos || s.find('\n') != npos; }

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

// The values of one file's reads found in one pass over its bytes, without
// a parse: the first section of each name, and in it the first key of each
// name, as the parse's lookup finds them.
void ScanValues(std::string_view bytes, std::span<const TIniValueRead* const> reads) {
  struct Key {
    uint32_t section;
    std::string_view name, value;
    bool found = false;
  };
  std::vector<std::string_view> sections;  // each name asked for once
  std::vector<Key> keys;                   // each key of a section once
  std::vector<uint32_t> keyOf;             // per read
  ini_detail::NameTable sectionIndex, keyIndex;
  const auto sameSection = [&](std::string_view name) {
    return [&sections, name](uint32_t j) { return SameText(sections[j], name); };
  };
  const auto sameKey = [&](uint32_t section, std::string_view name) {
    return [&keys, section, name](uint32_t j) { return keys[j].section == section && SameText(keys[j].name, name); };
  };
  for (const TIniValueRead* r : reads) {
    const std::string_view section = TrimView(r->Section), key = TrimView(r->Key);
    const uint32_t s =
        sectionIndex
            .FindOrAdd(ini_detail::NameHash(section), static_cast<uint32_t>(sections.size()), sameSection(section))
            .value_or(static_cast<uint32_t>(sections.size()));
    if (s == sections.size()) sections.push_back(section);
    const uint32_t k =
        keyIndex.FindOrAdd(ini_detail::NameHash(key, s), static_cast<uint32_t>(keys.size()), sameKey(s, key))
            .value_or(static_cast<uint32_t>(keys.size()));
    if (k == keys.size()) keys.push_back({s, key, {}});
    keyOf.push_back(k);
  }
  std::vector<bool> seen(sections.size());
  uint32_t current = 0;
  bool wanted = false;  // the section is the first of a name asked for
  WalkIniLines(
      bytes, nullptr,
      [&](const IniLine&, std::string_view name) {
        const uint32_t* s = sectionIndex.Find(ini_detail::NameHash(name), sameSection(name));
        wanted = s != nullptr && !seen[*s];
        if (wanted) seen[current = *s] = true;
      },
      [&](const IniLine& line, std::string_view name, size_t eq) {
        if (!wanted) return;
        const uint32_t* k = keyIndex.Find(ini_detail::NameHash(name, current), sameKey(current, name));
        if (k == nullptr || keys[*k].found) return;
        keys[*k].found = true;
        if (eq != npos) keys[*k].value = TrimView(line.text.substr(eq + 1));
      });
  for (size_t i = 0; i < reads.size(); ++i) reads[i]->Value->assign(keys[keyOf[i]].value);
}

}  // namespace

void ReadValuesAsWritten(std::span<const TIniValueRead> reads) {
  // Grouped by file, each file read once.
  std::vector<const TIniValueRead*> byFile;
  byFile.reserve(reads.size());
  for (const TIniValueRead& r : reads) byFile.push_back(&r);
  std::stable_sort(byFile.begin(), byFile.end(),
                   [](const TIniValueRead* a, const TIniValueRead* b) { return a->FileName < b->FileName; });
  std::string bytes;
  for (size_t from = 0, to; from < byFile.size(); from = to) {
    for (to = from + 1; to < byFile.size() && byFile[to]->FileName == byFile[from]->FileName;) ++to;
    // Missing or unreadable: every value is the default.
    if (platform_detail::ReadRegularFileAt(AT_FDCWD, ToNativePath(byFile[from]->FileName).c_str(), 0, bytes) != 0)
      bytes.clear();
    ScanValues(bytes, std::span(byFile.data() + from, to - from));
  }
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
  ini_detail::NameTable sections, keys;
  sections.Reset(sections_.size());
  for (uint32_t i = 0; i < sections_.size(); ++i) {
    Section& s = sections_[i];
    const std::string_view name = Name(s);
    const auto first = sections.FindOrAdd(ini_detail::NameHash(name), i,
                                          [&](uint32_t j) { return SameText(Name(sections_[j]), name); });
    if (first) {
      s.firstKey = sections_[*first].firstKey;
      s.keyCount = sections_[*first].keyCount;
      continue;
    }
    if (s.keyCount < 2) continue;
    keys.Reset(s.keyCount);
    for (uint32_t k = s.firstKey; k < s.firstKey + s.keyCount; ++k) {
      Key& key = keys_[k];
      const std::string_view keyName = Name(key);
      if (const auto f = keys.FindOrAdd(ini_detail::NameHash(keyName), k,
                                        [&](uint32_t j) { return SameText(Name(keys_[j]), keyName); })) {
        key.value = keys_[*f].value;
        key.valueLen = keys_[*f].valueLen;
      }
    }
  }
  return true;
}
