#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/AnsiString.h"

// Open modes; the sharing flags are accepted and have no effect here.
enum : unsigned {
  fmOpenRead = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};
using TFileMode = unsigned;

class AtomicWriter;

// A file opened for reading, or created for writing.
//
// Opening fails with EFOpenError "Cannot open file "%s". %s", creating with
// EFCreateError "Cannot create file "%s". %s" (the full Windows-form path,
// then the system's reason).
//
// A created file is written like every whole file: into a temporary file
// beside it, which replaces the old file only when the stream is finished
// (Commit, or the destructor) without an exception on the way. A stream left
// by an exception leaves the old file as it was. Keep such streams on the
// stack: a failing commit in the destructor throws EFCreateError from there.
class TFileStream {
 public:
  TFileStream(const AnsiString& winPath, TFileMode mode);
  ~TFileStream() noexcept(false);
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count);  // bytes read, 0 at the end
  void ReadBuffer(void* buffer, std::size_t count);   // EReadError unless all were read
  std::size_t Write(const void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);  // EWriteError unless all were written
  // Appends count bytes of source from its position (all of it from the start when count is 0).
  std::int64_t CopyFrom(TFileStream& source, std::int64_t count);
  std::int64_t Size() const;
  std::int64_t Position() const;
  void Seek(std::int64_t position);
  // Created files: puts the written bytes in place now; EFCreateError on failure.
  void Commit();
  const AnsiString& FileName() const { return fileName_; }

 private:
  AnsiString fileName_;
  int fd_ = -1;
  std::unique_ptr<AtomicWriter> writer_;
  int uncaught_ = 0;
  bool failed_ = false;
};

// The messages of the two stream errors.
AnsiString CannotOpenFileText(std::string_view winPath, int err);
AnsiString CannotCreateFileText(std::string_view winPath, int err);
