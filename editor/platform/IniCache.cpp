// The cache of TIniFile's parses. A parse is reused only while the file's
// identity, size, modification and change times are as they were. Those
// times have a coarse grain, so an entry is trusted on them alone only once
// it was read (or checked against the disk) well after the file's last
// change; until then every use compares the file's bytes with the cached
// ones, which costs a read but no parse.
#include "platform/IniCache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/AtomicWriter.h"
#include "platform/Files.h"

namespace ini_detail {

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

void DropCached(const std::string& native) { Cache().Drop(native); }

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

// The cache keeps the bytes written to be parsed at their next read.
int WriteHeld(const std::string& native, const AnsiString& winPath, const std::shared_ptr<ParsedIni>& ini) {
  if (!ini->Holds()) return WriteParsed(native, winPath, ini->Bytes(), [&ini](CacheEntry& entry) { entry.ini = ini; });
  auto text = std::make_shared<const std::string>(ini->Text());
  return WriteParsed(native, winPath, *text, [&text](CacheEntry& entry) { entry.written = text; });
}

}  // namespace ini_detail

namespace platform_detail {

int WriteIniBytes(const std::string& native, const AnsiString& winPath, std::string bytes) {
  const std::string& written = bytes;
  return ini_detail::WriteParsed(native, winPath, written, [&bytes](ini_detail::CacheEntry& entry) {
    entry.written = std::make_shared<const std::string>(std::move(bytes));
  });
}

}  // namespace platform_detail

void TIniFile::ClearCache() { ini_detail::Cache().Clear(); }
