#pragma once

#include <sys/stat.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
  bool Link = false;       // a symbolic link; told only by TNoLinkFolder, which follows none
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
// A folder held open, below which nothing is reached through a link: each
// folder and file is opened from the folder above it by name with
// O_NOFOLLOW, so a link put in the place of one (also while it is in use) is
// refused, never followed. The folder itself is found by its Windows path,
// links followed. A name is found as the path lookup finds it (the exact
// name, else the smallest by bytes of those equal without regard to case)
// unless exactCase asks for the very name. Failures are errno codes: ELOOP
// a link, ENOTDIR no folder, EINVAL a name that is no name here ("..").
class TNoLinkFolder {
 public:
  enum class TKind { none, file, folder, link, other };

  TNoLinkFolder() = default;  // no folder
  int Open(std::string_view winFolder);
  // Refers to a folder: Open or Folder succeeded, or made by Sub.
  bool IsOpen() const { return fd_ != nullptr || base_ != nullptr; }

  // The folder `relative` below this one: names between "\" or "/"; ".."
  // is refused, and empty and "." names are passed over (refused with
  // exactCase). With create, missing folders are made.
  int Folder(std::string_view relative, bool create, bool exactCase, TNoLinkFolder& out) const;
  // What `name` in this folder is, its link not followed.
  TKind Kind(std::string_view name, bool exactCase = false) const;
  // As ReadFileBytes reads, but a link is refused (ELOOP).
  int ReadRegularFile(std::string_view name, std::string& out) const;
  // A new file of that name (spelt as given), written as every whole file is
  // written; it never replaces anything of that name (EEXIST). The stale
  // temporary files of whole-file writes in this folder go first.
  int CreateNewFile(std::string_view name, std::string_view bytes) const;
  // Deletes `name`, exactly as spelt, when it is a regular file whose name
  // matches mask; false for anything else.
  bool DeleteRegularFile(std::string_view name, std::string_view mask) const;

  // Entries in ListFolder's order, links not followed: a link is Link and
  // never Directory. Sizes stay 0, as with TResolvedFolder.
  std::vector<TSearchRec> Entries() const;
  // The folder an entry read from this one names. It is reached anew, name
  // by name from the nearest open folder, each time it is used, so a walk
  // holds no descriptor but its base's; when it is no folder (any more) it
  // lists nothing.
  TNoLinkFolder Sub(const TSearchRec& entry) const;
  bool Identity(TFileIdentity& id) const;
  // Removes the temporary files of whole-file writes among `entries` (read
  // from this folder) whose writer is gone: a live writer holds its lock.
  void RemoveStaleWriterTemps(const std::vector<TSearchRec>& entries) const;

 private:
  struct Descriptor;
  // This folder held open (itself when it is), or none.
  TNoLinkFolder Opened() const;
  int Lookup(std::string_view name, bool exactCase, std::string& native, struct stat& st) const;
  int Fd() const;
  std::shared_ptr<const Descriptor> fd_;
  // Made by Sub: the folder names_ lead to from the open folder base_.
  std::shared_ptr<const Descriptor> base_;
  std::vector<std::string> names_;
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
