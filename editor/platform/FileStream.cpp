/*
 * Wraps a file as a stream: either a read-only descriptor on an existing regular file, or, in
 * create mode, an AtomicWriter that changes the target only at Commit. The destructor commits a
 * created file unless an exception is unwinding, a write has failed, or the writer is already
 * closed; in those cases the write is discarded. Read and Write return counts, while ReadBuffer
 * and WriteBuffer turn short counts into exceptions.
 */
#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <vector>

#include "platform/AtomicWriter.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"

AnsiString CannotOpenFileText(std::string_view winPath, int err) {
  return "Cannot open file \"" + ExpandFileName(winPath) + "\". " + SysErrorMessage(err);
}

AnsiString CannotCreateFileText(std::string_view winPath, int err) {
  return "Cannot create file \"" + ExpandFileName(winPath) + "\". " + SysErrorMessage(err);
}

TFileStream::TFileStream(const AnsiString& winPath, TFileMode mode)
    : fileName_(winPath), uncaught_(std::uncaught_exceptions()) {
  if ((mode & fmCreate) == fmCreate) {
    writer_ = std::make_unique<AtomicWriter>();
    if (const int e = writer_->Open(winPath); e != 0) throw EFCreateError(CannotCreateFileText(winPath, e));
    // This is -1 for an in-place rewrite, so Size, Position and Seek then give 0 or do nothing.
    fd_ = writer_->Descriptor();
    return;
  }
  const std::string native = ToNativePath(winPath);
  struct stat st;
  fd_ = platform_detail::OpenRegularFileAt(AT_FDCWD, native.c_str(), 0, st);
  if (fd_ < 0) throw EFOpenError(CannotOpenFileText(winPath, errno));
}

// Declared noexcept(false) because Commit may throw EFCreateError from here.
TFileStream::~TFileStream() noexcept(false) {
  if (!writer_) {
    if (fd_ >= 0) close(fd_);
    return;
  }
  // Left by an exception, or after a failed write: the old file stays.
  if (failed_ || std::uncaught_exceptions() > uncaught_ || !writer_->IsOpen()) {
    writer_->Discard();
    return;
  }
  Commit();
}

void TFileStream::Commit() {
  if (!writer_ || !writer_->IsOpen()) return;
  // The writer closes this descriptor in Commit whether or not it succeeds.
  fd_ = -1;
  if (const int e = writer_->Commit(); e != 0) throw EFCreateError(CannotCreateFileText(fileName_, e));
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  if (fd_ < 0) return 0;
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // Retries after EINTR and stops at end of file or on an error, returning the bytes read so
    // far.
    const ssize_t n = read(fd_, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void TFileStream::ReadBuffer(void* buffer, std::size_t count) {
  if (Read(buffer, count) != count) throw EReadError("Stream read error");
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  // After one failed write, every later write returns 0, so WriteBuffer throws.
  if (!writer_ || !writer_->IsOpen() || failed_) return 0;
  if (writer_->Write(buffer, count) != 0) {
    failed_ = true;
    // The writer's failure path has already closed the descriptor and removed the temporary file.
    fd_ = -1;
    return 0;
  }
  return count;
}

void TFileStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TFileStream::CopyFrom(TFileStream& source, std::int64_t count) {
  // A count of 0 means the whole source, read from its start.
  if (count == 0) {
    source.Seek(0);
    count = source.Size();
  }
  std::vector<char> buf(64 * 1024);
  std::int64_t left = count;
  while (left > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size())));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

std::int64_t TFileStream::Size() const {
  struct stat st;
  // Gives 0 when there is no descriptor or fstat fails.
  return fd_ >= 0 && fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

std::int64_t TFileStream::Position() const { return fd_ >= 0 ? lseek(fd_, 0, SEEK_CUR) : 0; }

void TFileStream::Seek(std::int64_t position) {
  if (fd_ >= 0) lseek(fd_, position, SEEK_SET);
}
