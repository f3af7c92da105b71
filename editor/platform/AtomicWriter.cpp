#include "platform/AtomicWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
}  // namespace platform_detail

int AtomicWriter::Fail(int err) {
  Discard();
  return err;
}

int AtomicWriter::Open(std::string_view winPath) {
  Discard();
  target_ = FollowLinks(ToNativePath(winPath));
  struct stat old;
  const bool hadOld = stat(target_.c_str(), &old) == 0;
  if (hadOld) {
    if (S_ISDIR(old.st_mode)) return EISDIR;
    // A file without any write permission is read-only, also for root: the
    // rename below would otherwise replace it behind its owner's back.
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(target_.c_str(), W_OK) != 0) return EACCES;
  }
  const size_t slash = target_.rfind('/');
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  temp_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + "." + base + ".XXXXXX";
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int e = errno;
    temp_.clear();
    return e;
  }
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

int AtomicWriter::Write(const void* data, std::size_t count) {
  if (fd_ < 0) return EBADF;
  constexpr size_t kChunk = 64 * 1024;
  const auto* p = static_cast<const char*>(data);
  size_t done = 0;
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
  if (fsync(fd_) != 0) return Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    const int e = errno;
    unlink(temp_.c_str());
    temp_.clear();
    return e;
  }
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

void AtomicWriter::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}
