#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The machinery behind every whole-file write: the bytes go to a temporary
// file beside the target and replace it only once all of them are on disk.
// Until Commit succeeds the old file stays exactly as it was.
class AtomicWriter {
 public:
  AtomicWriter() = default;
  ~AtomicWriter() { Discard(); }
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  // Each returns 0 or the errno-style reason of the failure; after a failure
  // the temporary file is gone.
  int Open(std::string_view winPath);
  int Write(const void* data, std::size_t count);
  int Commit();
  void Discard();

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

 private:
  int Fail(int err);
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  std::size_t written_ = 0;
};

namespace platform_detail {
// Set by SetWriteFailureForTests; asked after each chunk written and once
// before the rename, with the number of bytes written so far.
std::function<bool(std::size_t bytesWritten)>& WriteFailureHook();
}  // namespace platform_detail
