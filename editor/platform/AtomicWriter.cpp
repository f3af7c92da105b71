#include "platform/AtomicWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/AnsiString.h"
#include "platform/CaseRules.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace {

std::string NativeDirName(const std::string& native) {
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return native.substr(0, slash);
}

// The file a write must replace: the end of a chain of symbolic links, so
// that a link stays a link and its target gets the new bytes.
std::string FollowLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return path;
    target.resize(static_cast<size_t>(n));
    path = target[0] == '/' ? target : NativeDirName(path) + "/" + target;
  }
  return path;
}

constexpr std::string_view kTempMarker = ".tessquill-tmp-";
constexpr size_t kTempRandom = 6;     // the letters mkostemp puts in place of "XXXXXX"
constexpr size_t kTempBaseMax = 200;  // keeps the temporary name within the 255 bytes of a name

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The part of the target name the temporary name carries, cut at a character.
std::string_view TempBase(std::string_view targetName) {
  if (targetName.size() <= kTempBaseMax) return targetName;
  size_t cut = kTempBaseMax;
  while (cut > 0 && (static_cast<unsigned char>(targetName[cut]) & 0xC0) == 0x80) --cut;
  return targetName.substr(0, cut);
}

// The target-name part of a temporary name, or nothing.
bool TempNameBase(std::string_view name, std::string_view& base) {
  const size_t tail = kTempMarker.size() + kTempRandom;
  if (name.size() < 1 + tail || name[0] != '.') return false;
  if (name.substr(name.size() - tail, kTempMarker.size()) != kTempMarker) return false;
  for (size_t i = name.size() - kTempRandom; i < name.size(); ++i)
    if (!IsAlnum(name[i])) return false;
  base = name.substr(1, name.size() - 1 - tail);
  return true;
}

// Temporary files that no writer holds any more (their writer was killed)
// go; a live writer holds its lock. `ours` chooses them by name, so a file
// that is not a writer's is never looked at.
template <class Ours>
void RemoveStaleTempsAt(int dirFd, const Ours& ours) {
  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* d = fdopendir(listFd);
  if (d == nullptr) {
    close(listFd);
    return;
  }
  while (const dirent* e = readdir(d))
    if (ours(std::string_view(e->d_name))) platform_detail::RemoveStaleTemp(dirFd, e->d_name);
  closedir(d);
}

void RemoveStaleTemps(const std::string& dir, std::string_view targetName) {
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  RemoveStaleTempsAt(dirFd,
                     [targetName](std::string_view name) { return platform_detail::IsTempFileOf(name, targetName); });
  close(dirFd);
}

// Six letters or digits, as mkostemp puts them in.
std::string RandomLetters() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char raw[kTempRandom];
  if (getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
    static unsigned counter = 0;
    for (size_t i = 0; i < kTempRandom; ++i) raw[i] = static_cast<unsigned char>((getpid() >> i) + ++counter * 131);
  }
  std::string out(kTempRandom, 'x');
  for (size_t i = 0; i < kTempRandom; ++i) out[i] = kLetters[raw[i] % (sizeof kLetters - 1)];
  return out;
}

// What Open refuses of an existing target before writing anything.
int RefusedTarget(const std::string& target, const struct stat& old) {
  if (S_ISDIR(old.st_mode)) return EISDIR;
  // A file without any write permission is read-only, also for root: the
  // rename below would otherwise replace it behind its owner's back.
  if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(target.c_str(), W_OK) != 0) return EACCES;
  return 0;
}

mode_t CurrentUmask() {
  const mode_t m = umask(0);
  umask(m);
  return m;
}

}  // namespace

namespace platform_detail {
std::function<bool(std::size_t)>& WriteFailureHook() {
  static std::function<bool(std::size_t)> hook;
  return hook;
}

bool IsTempFileOf(std::string_view name, std::string_view targetName) {
  std::string_view base;
  if (!TempNameBase(name, base)) return false;
  const std::string_view own = TempBase(targetName);
  if (base == own) return true;
  // The same file named in another letter case.
  return base.size() == own.size() && SameText(Utf8ToAnsi(base), Utf8ToAnsi(own));
}

void RemoveStaleTemp(int dirFd, const char* name) {
  const int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held, named;
  // Still the file that was locked, and not a link put in its place.
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino) {
    unlinkat(dirFd, name, 0);
  }
  close(fd);
}
}  // namespace platform_detail

bool IsWriterTempFile(std::string_view name) {
  std::string_view base;
  return TempNameBase(name, base);
}

int AtomicWriter::Fail(int err) {
  Discard();
  return err;
}

int AtomicWriter::CheckReplace(std::string_view winPath) {
  const std::string target = FollowLinks(ToNativePath(winPath));
  struct stat old;
  if (stat(target.c_str(), &old) != 0) return errno;
  return RefusedTarget(target, old);
}

int AtomicWriter::Open(std::string_view winPath) {
  Discard();
  const std::string native = ToNativePath(winPath);
  target_ = FollowLinks(native);
  struct stat old;
  const bool hadOld = stat(target_.c_str(), &old) == 0;
  if (hadOld) {
    if (const int e = RefusedTarget(target_, old); e != 0) return e;
  }
  const size_t slash = target_.rfind('/');
  const std::string dir = NativeDirName(target_);
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  RemoveStaleTemps(dir, base);
  temp_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + "." +
          std::string(TempBase(base)) + std::string(kTempMarker) + "XXXXXX";
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int e = errno;
    temp_.clear();
    // A folder that refuses new files while its file may be written: Windows
    // writes such a file, so it is rewritten in place.
    if ((e == EACCES || e == EPERM) && hadOld && S_ISREG(old.st_mode)) {
      fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) return errno;
      inPlace_ = true;
      pending_.clear();
      written_ = 0;
      return 0;
    }
    return e;
  }
  // Tells the next write of this target that the file is still being written.
  flock(fd_, LOCK_EX | LOCK_NB);
  if (hadOld) {
    if (fchmod(fd_, old.st_mode & 07777) != 0) return Fail(errno);
    // Keeping another owner needs privileges we may lack; the new file then
    // is ours, which is no reason to refuse the write.
    if (fchown(fd_, old.st_uid, old.st_gid) != 0) {
    }
  } else if (fchmod(fd_, 0666 & ~CurrentUmask()) != 0) {
    return Fail(errno);
  }
  written_ = 0;
  return 0;
}

int AtomicWriter::OpenNewIn(int dirFd, std::string_view nativeName) {
  Discard();
  dirFd_ = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (dirFd_ < 0) return errno;
  RemoveStaleTempsAt(dirFd_, [](std::string_view name) { return IsWriterTempFile(name); });
  target_ = std::string(nativeName);
  const std::string prefix = "." + std::string(TempBase(target_)) + std::string(kTempMarker);
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    std::string temp = prefix + RandomLetters();
    fd_ = openat(dirFd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_ = std::move(temp);
    } else if (errno != EEXIST) {
      return Fail(errno);
    }
  }
  if (fd_ < 0) return Fail(EEXIST);
  flock(fd_, LOCK_EX | LOCK_NB);
  written_ = 0;
  return 0;
}

int AtomicWriter::Write(const void* data, std::size_t count) {
  if (fd_ < 0) return EBADF;
  constexpr size_t kChunk = 64 * 1024;
  const auto* p = static_cast<const char*>(data);
  size_t done = 0;
  if (inPlace_) {
    // Held until Commit: the target must not change before every byte is there.
    while (done < count) {
      const size_t n = std::min(kChunk, count - done);
      pending_.append(p + done, n);
      done += n;
      written_ += n;
      if (const auto& hook = platform_detail::WriteFailureHook(); hook && hook(written_)) return Fail(EIO);
    }
    return 0;
  }
  while (done < count) {
    const ssize_t w = write(fd_, p + done, std::min(kChunk, count - done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    done += static_cast<size_t>(w);
    written_ += static_cast<size_t>(w);
    if (const auto& hook = platform_detail::WriteFailureHook(); hook && hook(written_)) return Fail(EIO);
  }
  return 0;
}

int AtomicWriter::Commit() {
  if (fd_ < 0) return EBADF;
  if (const auto& hook = platform_detail::WriteFailureHook(); hook && hook(written_)) return Fail(EIO);
  if (inPlace_) return CommitInPlace();
  if (fsync(fd_) != 0) return Fail(errno);
  if (fstat(fd_, &produced_) != 0) return Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) return Fail(errno);
  if (dirFd_ >= 0) return CommitNew();
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    unlink(temp_.c_str());
    temp_.clear();
    return e;
  }
  temp_.clear();
  // The new name lasts only once its folder is on disk too.
  if (const int dfd = open(NativeDirName(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return 0;
}

int AtomicWriter::CommitNew() {
  int e = 0;
  if (renameat2(dirFd_, temp_.c_str(), dirFd_, target_.c_str(), RENAME_NOREPLACE) == 0) {
    temp_.clear();
  } else {
    e = errno;
    // File systems without the no-replace flag: a hard link never replaces either.
    if (e == EINVAL) e = linkat(dirFd_, temp_.c_str(), dirFd_, target_.c_str(), 0) == 0 ? 0 : errno;
  }
  if (e == 0) fsync(dirFd_);
  Discard();
  return e;
}

int AtomicWriter::CommitInPlace() {
  struct stat st;
  if (fstat(fd_, &st) != 0) return Fail(errno);
  const off_t oldSize = st.st_size;
  const auto newSize = static_cast<off_t>(pending_.size());
  // Room for a longer file first: a full disk then fails before the first
  // byte of the old file changes.
  if (newSize > oldSize) {
    if (const int e = posix_fallocate(fd_, oldSize, newSize - oldSize); e != 0) {
      if (ftruncate(fd_, oldSize) != 0) {
      }
      return Fail(e);
    }
  }
  size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t w = pwrite(fd_, pending_.data() + done, pending_.size() - done, static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    done += static_cast<size_t>(w);
  }
  if (newSize < oldSize && ftruncate(fd_, newSize) != 0) return Fail(errno);
  if (fsync(fd_) != 0) return Fail(errno);
  if (fstat(fd_, &produced_) != 0) return Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  inPlace_ = false;
  pending_.clear();
  return close(fd) != 0 ? errno : 0;
}

void AtomicWriter::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  inPlace_ = false;
  pending_.clear();
  if (!temp_.empty()) {
    if (dirFd_ >= 0)
      unlinkat(dirFd_, temp_.c_str(), 0);
    else
      unlink(temp_.c_str());
    temp_.clear();
  }
  if (dirFd_ >= 0) {
    close(dirFd_);
    dirFd_ = -1;
  }
}
