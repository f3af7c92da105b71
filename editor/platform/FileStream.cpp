#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"

AnsiString CannotOpenFileText(std::string_view winPath, int err) {
  return "Cannot open file \"" + ExpandFileName(winPath) + "\". " + SysErrorMessage(err);
}

AnsiString CannotCreateFileText(std::string_view winPath, int err) {
  return "Cannot create file \"" + ExpandFileName(winPath) + "\". " + SysErrorMessage(err);
}

TFileStream::TFileStream(const AnsiString& winPath, TFileMode mode) : fileName_(winPath) {
  if (mode == fmOpenRead) {
    fd_ = open(ToNativePath(winPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw EFOpenError(CannotOpenFileText(winPath, errno));
    struct stat st;
    if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      close(fd_);
      fd_ = -1;
      throw EFOpenError(CannotOpenFileText(winPath, EISDIR));
    }
  } else {
    fd_ = open(ToNativePath(winPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EFCreateError(CannotCreateFileText(winPath, errno));
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd_, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void TFileStream::ReadBuffer(void* buffer, std::size_t count) {
  if (Read(buffer, count) != count) throw EInOutError("Stream read error");
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  const auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd_, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void TFileStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (Write(buffer, count) != count) throw EInOutError("Stream write error");
}

std::int64_t TFileStream::Size() const {
  struct stat st;
  return fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

std::int64_t TFileStream::Position() const { return lseek(fd_, 0, SEEK_CUR); }

void TFileStream::Seek(std::int64_t position) { lseek(fd_, position, SEEK_SET); }
