#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/AnsiString.h"

enum TFileMode { fmOpenRead, fmCreate };

// A file opened for reading, or created (emptied) for writing.
// Opening fails with EFOpenError "Cannot open file "%s". %s", creating with
// EFCreateError "Cannot create file "%s". %s" (full Windows-form path, then
// the system's reason).
class TFileStream {
 public:
  TFileStream(const AnsiString& winPath, TFileMode mode);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count);  // bytes read, 0 at the end
  void ReadBuffer(void* buffer, std::size_t count);   // EInOutError unless all were read
  std::size_t Write(const void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);  // EInOutError unless all were written
  std::int64_t Size() const;
  std::int64_t Position() const;
  void Seek(std::int64_t position);
  const AnsiString& FileName() const { return fileName_; }

 private:
  AnsiString fileName_;
  int fd_ = -1;
};

// The messages of the two stream errors.
AnsiString CannotOpenFileText(std::string_view winPath, int err);
AnsiString CannotCreateFileText(std::string_view winPath, int err);
