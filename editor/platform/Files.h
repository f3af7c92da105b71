#pragma once

#include <sys/stat.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/Exceptions.h"

// File and folder operations on Windows-form paths.

bool FileExists(std::string_view winPath);  // a regular file, or a link to one
bool DirectoryExists(std::string_view winPath);
bool CreateDir(std::string_view winPath);
bool DeleteFile(std::string_view winPath);
bool RemoveDir(std::string_view winPath);
// Never replaces an existing target; a rename changing only letter case works.
bool RenameFile(std::string_view oldWin, std::string_view newWin);

AnsiString SysErrorMessage(int err);  // the system's reason text

// The largest file a whole-file read takes: a name in a shared folder may
// lead anywhere, and a file is held in memory whole.
inline constexpr std::int64_t kMaxReadFileBytes = std::int64_t(256) << 20;

// Reads a whole file the way every whole-file read goes (see
// platform_detail::OpenRegularFileAt): a regular file, or a link to one, of
// at most kMaxReadFileBytes. False with an errno code in *err when it cannot
// be opened or read (EISDIR a folder, EINVAL another kind of file, EFBIG a
// larger one).
bool ReadFileBytes(std::string_view winPath, std::string& out, int* err = nullptr);

// The one whole-file write: a temporary file in the same folder, flushed, then
// renamed over the old one, keeping the old file's permissions and writing
// through a symbolic link to its target. On failure the old file is untouched
// and EInOutError(reason) is thrown.
void WriteFileAtomic(std::string_view winPath, std::string_view bytes);
// The same write, reporting the errno-style reason instead (0 on success).
int TryWriteFileAtomic(std::string_view winPath, std::string_view bytes);
// Tests: the hook is asked after each chunk written; true makes the write fail there.
void SetWriteFailureForTests(std::function<bool(std::size_t bytesWritten)> fail);

// Byte-for-byte copy through WriteFileAtomic; throws EFOpenError / EFCreateError.
void CopyFileBytes(std::string_view srcWin, std::string_view dstWin);

// What a path leads to (links followed), equal for two names of one file or folder.
struct TFileIdentity {
  std::uint64_t Device = 0, Inode = 0;
  auto operator<=>(const TFileIdentity&) const = default;
};
bool GetFileIdentity(std::string_view winPath, TFileIdentity& id);  // false when it cannot be found

struct TSearchRec {
  AnsiString Name;
  bool Directory = false;  // links followed; a dangling link is none
  bool Hidden = false;     // name starts with '.'
  std::int64_t Size = 0;
  // Of a folder other than "." and "..", when it could be looked at.
  std::optional<TFileIdentity> Identity;
  std::string NativeName;  // as the file system holds it, to reach the entry again
};
// Entries matching mask, "." and ".." included, in the order Windows' file
// system lists them: "." and "..", then by name without regard to case
// (code-page folding), then by code. The same on every machine.
std::vector<TSearchRec> ListFolder(std::string_view winFolder, std::string_view mask);

// A folder found once by its Windows path; the folders below it are reached
// through the names read from it, so walking a tree resolves no path again.
class TResolvedFolder {
 public:
  explicit TResolvedFolder(std::string_view winFolder);
  // The folder an entry read from this one names.
  TResolvedFolder Sub(const TSearchRec& entry) const;
  // Every entry in ListFolder's order; empty when the folder cannot be listed.
  // Only folders, links and entries the listing gives no type for are looked
  // at, so sizes stay 0.
  std::vector<TSearchRec> Entries() const;
  bool Identity(TFileIdentity& id) const;  // false when it cannot be found

 private:
  TResolvedFolder() = default;
  std::string native_;  // ends in '/'
};
// '*' and '?' matched case-insensitively; "*.*" matches every name.
bool MatchesMask(std::string_view name, std::string_view mask);

// Starts program with the file's full path as its one argument; no wait, no report.
void ShellOpenWithProgram(const AnsiString& program, const AnsiString& fileWinPath);
// Tests: while a hook is set, ShellOpenWithProgram hands it the program and
// the full Windows-form path instead of starting anything (an empty function
// restores the real start).
void SetShellOpenHookForTests(std::function<void(const AnsiString& program, const AnsiString& fileWinPath)> hook);
// Opens a link ("mailto:...") with the desktop's handler.
void ShellOpenUrl(const AnsiString& url);

namespace platform_detail {
// The one way a file is opened to be read whole: without blocking on the
// open (a FIFO or a device under a file's name never hangs the editor and is
// not even opened when it can be told by its name), a regular file only (a
// link to one is followed unless openFlags hold O_NOFOLLOW), of at most
// kMaxReadFileBytes. The descriptor then reads as usual. -1 with errno set
// (EISDIR a folder, EINVAL another kind of file, EFBIG too large, ELOOP a
// link refused); `st` is the opened file's status.
int OpenRegularFileAt(int dirFd, const char* path, int openFlags, struct stat& st);
// Every byte of such a file, the bound held while it grows: 0 or errno; the
// status before and after reading, when asked for.
int ReadRegularFileAt(int dirFd, const char* path, int openFlags, std::string& out, struct stat* before = nullptr,
                      struct stat* after = nullptr);
}  // namespace platform_detail
