#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The machinery behind every whole-file write: the bytes go to a temporary
// file beside the target and replace it only once all of them are on disk.
// Until Commit succeeds the old file stays exactly as it was.
//
// The temporary file is named "." + target name + ".tessquill-tmp-" + six
// letters or digits (the target name shortened to at most 200 bytes), and
// holds an exclusive lock while it is written. A write left behind by a
// killed editor is such a file without a lock: the next write of the same
// target removes it. Nothing else beside the target is touched.
//
// When the folder refuses a new file (no permission) but the target exists
// and may be written, the target is rewritten in place at Commit (the bytes
// are held in memory until then; the space is reserved first, so a full disk
// fails before the first byte changes), flushed and synced.
class AtomicWriter {
 public:
  AtomicWriter() = default;
  ~AtomicWriter() { Discard(); }
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  // Each returns 0 or the errno-style reason of the failure; after a failure
  // the temporary file is gone.
  int Open(std::string_view winPath);
  // A new file `nativeName` in the folder dirFd, which the writer keeps open
  // for itself: the same write, but no link is followed and Commit replaces
  // nothing (EEXIST when the name is taken). The stale temporary files of
  // every target in that folder go first.
  int OpenNewIn(int dirFd, std::string_view nativeName);
  int Write(const void* data, std::size_t count);
  int Commit();
  void Discard();

  // Whether the existing file may be replaced, as far as can be told without
  // writing (a regular file with write permission: the atomic way or the
  // rewrite in place then applies): 0, or the reason Open would give.
  static int CheckReplace(std::string_view winPath);

  bool IsOpen() const { return fd_ >= 0 || inPlace_; }
  // The temporary file's descriptor; -1 while the target is to be rewritten in place.
  int Descriptor() const { return inPlace_ ? -1 : fd_; }
  bool InPlace() const { return inPlace_; }

  // After a successful Commit: the native path written and the status of the
  // file as the write left it (identity, size, modification time), so that a
  // reader can tell its own bytes from a later change.
  const std::string& Target() const { return target_; }
  const struct stat& Produced() const { return produced_; }

 private:
  int Fail(int err);
  int CommitInPlace();
  int CommitNew();
  std::string target_;
  std::string temp_;
  std::string pending_;  // the bytes of an in-place rewrite
  int fd_ = -1;
  int dirFd_ = -1;  // OpenNewIn's folder; target_ and temp_ are names in it
  bool inPlace_ = false;
  std::size_t written_ = 0;
  struct stat produced_ {};
};

namespace platform_detail {
// Set by SetWriteFailureForTests; asked after each chunk written and once
// before the rename, with the number of bytes written so far.
std::function<bool(std::size_t bytesWritten)>& WriteFailureHook();

// True when `name` (a bare file name in a folder) is a temporary file of a
// whole-file write of the target named `targetName` in the same folder.
bool IsTempFileOf(std::string_view name, std::string_view targetName);
// Removes the temporary file `name` in the folder dirFd when no writer holds
// it any more; a link or anything but a regular file stays.
void RemoveStaleTemp(int dirFd, const char* name);
}  // namespace platform_detail

// True when `name` (as the file system holds it) has the form of any
// whole-file write's temporary file, for listings and searches that must
// pass over them.
bool IsWriterTempFile(std::string_view name);
