#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/AtomicWriter.h"
#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/Paths.h"

namespace {

bool StatNative(const std::string& native, struct stat& st) { return stat(native.c_str(), &st) == 0; }

TFileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool NativeIdentity(const std::string& native, TFileIdentity& id) {
  struct stat st;
  if (!StatNative(native, st)) return false;
  id = IdentityOf(st);
  return true;
}

}  // namespace

bool FileExists(std::string_view winPath) {
  const std::string native = ToNativePath(winPath);
  struct stat st;
  // A FIFO or a device named in a shared file must never be opened for reading.
  return StatNative(native, st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view winPath) {
  struct stat st;
  return StatNative(ToNativePath(winPath), st) && S_ISDIR(st.st_mode);
}

bool CreateDir(std::string_view winPath) {
  // A folder whose name differs only in case already exists, as it would on Windows.
  std::string native = ToNativePath(winPath);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return mkdir(native.c_str(), 0777) == 0;
}

bool DeleteFile(std::string_view winPath) {
  const std::string native = ToNativePath(winPath);
  struct stat st;
  if (lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(native.c_str()) == 0;
}

bool RemoveDir(std::string_view winPath) { return rmdir(ToNativePath(winPath).c_str()) == 0; }

bool RenameFile(std::string_view oldWin, std::string_view newWin) {
  const std::string from = ToNativePath(oldWin);
  struct stat src;
  if (lstat(from.c_str(), &src) != 0) return false;
  const std::string to = ToNativeTargetPath(newWin);
  // Any name equal to the new one without regard to case counts as an
  // existing target, unless it is the source itself (a case-only rename).
  const std::string existing = ToNativePath(newWin);
  struct stat dst;
  if (lstat(existing.c_str(), &dst) == 0 && !(dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)) {
    errno = EEXIST;
    return false;
  }
  const bool toExists = lstat(to.c_str(), &dst) == 0;
  if (toExists && !(dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)) {
    errno = EEXIST;
    return false;
  }
  if (from == to) return true;
  // The new name leads to the source itself on a file system that ignores case.
  if (toExists) return rename(from.c_str(), to.c_str()) == 0;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // File systems without the no-replace flag: the target was found free above.
  return errno == EINVAL && rename(from.c_str(), to.c_str()) == 0;
}

AnsiString SysErrorMessage(int err) {
  char buf[256];
  const char* text = strerror_r(err, buf, sizeof buf);
  return Utf8ToAnsi(text);
}

namespace platform_detail {

int OpenRegularFileAt(int dirFd, const char* path, int openFlags, struct stat& st) {
  const bool follow = (openFlags & O_NOFOLLOW) == 0;
  auto refuse = [](int e) {
    errno = e;
    return -1;
  };
  auto kindError = [](const struct stat& s) {
    if (S_ISDIR(s.st_mode)) return EISDIR;
    if (S_ISLNK(s.st_mode)) return ELOOP;
    if (!S_ISREG(s.st_mode)) return EINVAL;
    return s.st_size > kMaxReadFileBytes ? EFBIG : 0;
  };
  // What the name shows is not opened at all: opening some devices does
  // something by itself.
  if (fstatat(dirFd, path, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0) {
    if (const int e = kindError(st); e != 0) return refuse(e);
  }
  // The name may have been given to something else meanwhile: what counts is
  // what the descriptor holds.
  const int fd = openat(dirFd, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | openFlags);
  if (fd < 0) return -1;
  int e = fstat(fd, &st) != 0 ? errno : kindError(st);
  // A regular file never blocks; it reads as usual from here on.
  if (e == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) e = errno;
  if (e != 0) {
    close(fd);
    return refuse(e);
  }
  return fd;
}

int ReadRegularFileAt(int dirFd, const char* path, int openFlags, std::string& out, struct stat* before,
                      struct stat* after) {
  out.clear();
  struct stat st;
  const int fd = OpenRegularFileAt(dirFd, path, openFlags, st);
  if (fd < 0) return errno;
  if (before != nullptr) *before = st;
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  int e = 0;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      e = errno;
      break;
    }
    // It may have grown since it was looked at.
    if (out.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxReadFileBytes)) {
      e = EFBIG;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  if (e == 0 && after != nullptr && fstat(fd, after) != 0) e = errno;
  close(fd);
  if (e != 0) out.clear();
  return e;
}

}  // namespace platform_detail

bool ReadFileBytes(std::string_view winPath, std::string& out, int* err) {
  out.clear();
  const std::string native = ToNativePath(winPath);
  const int e = platform_detail::ReadRegularFileAt(AT_FDCWD, native.c_str(), 0, out);
  if (err != nullptr) *err = e;
  return e == 0;
}

int TryWriteFileAtomic(std::string_view winPath, std::string_view bytes) {
  AtomicWriter writer;
  if (const int e = writer.Open(winPath); e != 0) return e;
  if (const int e = writer.Write(bytes.data(), bytes.size()); e != 0) return e;
  return writer.Commit();
}

void WriteFileAtomic(std::string_view winPath, std::string_view bytes) {
  if (const int e = TryWriteFileAtomic(winPath, bytes); e != 0) throw EInOutError(SysErrorMessage(e));
}

void SetWriteFailureForTests(std::function<bool(std::size_t)> fail) {
  platform_detail::WriteFailureHook() = std::move(fail);
}

void CopyFileBytes(std::string_view srcWin, std::string_view dstWin) {
  std::string bytes;
  int err = 0;
  if (!ReadFileBytes(srcWin, bytes, &err)) throw EFOpenError(CannotOpenFileText(srcWin, err));
  if (const int e = TryWriteFileAtomic(dstWin, bytes); e != 0) throw EFCreateError(CannotCreateFileText(dstWin, e));
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*" || mask == "*") return true;
  // Iterative wildcard match with one backtrack point.
  size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() && (mask[m] == '?' || CpUpperChar(static_cast<unsigned char>(mask[m])) ==
                                                         CpUpperChar(static_cast<unsigned char>(name[n])))) {
      ++m;
      ++n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool GetFileIdentity(std::string_view winPath, TFileIdentity& id) { return NativeIdentity(ToNativePath(winPath), id); }

namespace {

int DotRank(const std::string& native) { return native == "." ? 0 : native == ".." ? 1 : 2; }

// Windows' order: "." and ".." first, then by name without regard to case,
// then by code; the name on disk settles what the code page cannot tell apart.
bool ListedBefore(const TSearchRec& a, const TSearchRec& b) {
  if (const int x = DotRank(a.NativeName), y = DotRank(b.NativeName); x != y) return x < y;
  if (const int c = CompareText(a.Name, b.Name); c != 0) return c < 0;
  if (a.Name != b.Name) return a.Name < b.Name;
  return a.NativeName < b.NativeName;
}

// Reads folder `path` (relative to dirFd); `keep` chooses the entries by
// their name before anything is looked at. With `sizes` every entry kept is
// looked at; without, only folders, links and entries of unknown type.
// Without `follow` links are looked at as links.
template <class Keep>
std::vector<TSearchRec> ReadFolder(int dirFd, const char* path, bool sizes, bool follow, const Keep& keep) {
  std::vector<TSearchRec> out;
  const int fd = openat(dirFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return out;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return out;
  }
  while (const dirent* e = readdir(d)) {
    TSearchRec rec;
    rec.Name = Utf8ToAnsi(e->d_name);
    if (!keep(rec.Name)) continue;
    rec.NativeName = e->d_name;
    rec.Hidden = !rec.Name.empty() && rec.Name[0] == '.';
    const bool dots = DotRank(rec.NativeName) < 2;
    rec.Directory = e->d_type == DT_DIR;  // a dangling link lists as what it is
    const bool look = sizes || (!dots && (e->d_type == DT_DIR || e->d_type == DT_LNK || e->d_type == DT_UNKNOWN));
    struct stat st;
    if (look && fstatat(fd, e->d_name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0) {
      rec.Directory = S_ISDIR(st.st_mode);
      rec.Link = S_ISLNK(st.st_mode);
      rec.Size = rec.Directory || rec.Link ? 0 : static_cast<std::int64_t>(st.st_size);
      if (rec.Directory && !dots) rec.Identity = IdentityOf(st);
    }
    out.push_back(std::move(rec));
  }
  closedir(d);
  std::sort(out.begin(), out.end(), ListedBefore);
  return out;
}

std::string NativeFolder(std::string_view winFolder) {
  std::string dir = ToNativePath(winFolder);
  if (dir.empty()) dir = ".";
  if (dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

std::vector<TSearchRec> ListFolder(std::string_view winFolder, std::string_view mask) {
  return ReadFolder(AT_FDCWD, NativeFolder(winFolder).c_str(), true, true,
                    [mask](const AnsiString& name) { return MatchesMask(name, mask); });
}

TResolvedFolder::TResolvedFolder(std::string_view winFolder) : native_(NativeFolder(winFolder)) {}

TResolvedFolder TResolvedFolder::Sub(const TSearchRec& entry) const {
  TResolvedFolder sub;
  sub.native_ = native_ + entry.NativeName + '/';
  return sub;
}

std::vector<TSearchRec> TResolvedFolder::Entries() const {
  return ReadFolder(AT_FDCWD, native_.c_str(), false, true, [](const AnsiString&) { return true; });
}

bool TResolvedFolder::Identity(TFileIdentity& id) const { return NativeIdentity(native_, id); }

// ---------------------------------------------------------------------------

struct TNoLinkFolder::Descriptor {
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() { close(fd); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

namespace {

constexpr int kNoLinkDir = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names of a relative path; false for one that cannot be a name here.
bool SplitNames(std::string_view relative, bool exactCase, std::vector<std::string_view>& names) {
  if (relative.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = relative.find_first_of("\\/", start);
    const std::string_view name = relative.substr(start, end == std::string_view::npos ? end : end - start);
    if (name == "..") return false;
    if (name.empty() || name == ".") {
      if (exactCase) return false;
    } else {
      names.push_back(name);
    }
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/") == std::string_view::npos;
}

}  // namespace

int TNoLinkFolder::Fd() const { return fd_ ? fd_->fd : -1; }

TNoLinkFolder TNoLinkFolder::Opened() const {
  if (fd_ || !base_) return *this;
  TNoLinkFolder open;
  int at = base_->fd;
  for (const std::string& name : names_) {
    const int next = openat(at, name.c_str(), kNoLinkDir);
    if (at != base_->fd) close(at);
    if (next < 0) return open;
    at = next;
  }
  open.fd_ = std::make_shared<const Descriptor>(at);
  return open;
}

int TNoLinkFolder::Open(std::string_view winFolder) {
  *this = TNoLinkFolder();
  const int fd = open(NativeFolder(winFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  fd_ = std::make_shared<const Descriptor>(fd);
  return 0;
}

int TNoLinkFolder::Lookup(std::string_view name, bool exactCase, std::string& native, struct stat& st) const {
  if (!fd_) return EBADF;
  if (!IsPlainName(name)) return EINVAL;
  native = AnsiToUtf8(name);
  if (fstatat(Fd(), native.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return 0;
  if (errno != ENOENT || exactCase) return errno;
  // Of the names equal without regard to case, the smallest by bytes, as
  // the path lookup chooses.
  std::string best;
  for (const TSearchRec& rec :
       ReadFolder(Fd(), ".", false, false, [&](const AnsiString& n) { return SameText(n, AnsiString(name)); })) {
    if (DotRank(rec.NativeName) == 2 && (best.empty() || rec.NativeName < best)) best = rec.NativeName;
  }
  if (best.empty()) return ENOENT;
  native = best;
  return fstatat(Fd(), native.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int TNoLinkFolder::Folder(std::string_view relative, bool create, bool exactCase, TNoLinkFolder& out) const {
  out = TNoLinkFolder();
  TNoLinkFolder at = Opened();
  if (!at.fd_) return EBADF;
  std::vector<std::string_view> names;
  if (!SplitNames(relative, exactCase, names)) return EINVAL;
  for (const std::string_view name : names) {
    std::string native;
    struct stat st;
    int e = at.Lookup(name, exactCase, native, st);
    if (e == ENOENT && create) {
      native = AnsiToUtf8(name);
      // Made by someone else meanwhile is as good.
      if (mkdirat(at.Fd(), native.c_str(), 0777) != 0 && errno != EEXIST) return errno;
      e = 0;
    } else if (e == 0 && S_ISLNK(st.st_mode)) {
      return ELOOP;
    } else if (e == 0 && !S_ISDIR(st.st_mode)) {
      return ENOTDIR;
    }
    if (e != 0) return e;
    // A link put in its place meanwhile is refused here (ELOOP).
    const int fd = openat(at.Fd(), native.c_str(), kNoLinkDir);
    if (fd < 0) return errno;
    at.fd_ = std::make_shared<const Descriptor>(fd);
  }
  out = std::move(at);
  return 0;
}

TNoLinkFolder::TKind TNoLinkFolder::Kind(std::string_view name, bool exactCase) const {
  std::string native;
  struct stat st;
  if (Opened().Lookup(name, exactCase, native, st) != 0) return TKind::none;
  if (S_ISREG(st.st_mode)) return TKind::file;
  if (S_ISDIR(st.st_mode)) return TKind::folder;
  if (S_ISLNK(st.st_mode)) return TKind::link;
  return TKind::other;
}

int TNoLinkFolder::ReadRegularFile(std::string_view name, std::string& out) const {
  out.clear();
  const TNoLinkFolder open = Opened();
  std::string native;
  struct stat st;
  if (const int e = open.Lookup(name, false, native, st); e != 0) return e;
  return platform_detail::ReadRegularFileAt(open.Fd(), native.c_str(), O_NOFOLLOW, out);
}

int TNoLinkFolder::CreateNewFile(std::string_view name, std::string_view bytes) const {
  const TNoLinkFolder open = Opened();
  if (!open.fd_) return EBADF;
  if (!IsPlainName(name)) return EINVAL;
  AtomicWriter writer;
  if (const int e = writer.OpenNewIn(open.Fd(), AnsiToUtf8(name)); e != 0) return e;
  if (const int e = writer.Write(bytes.data(), bytes.size()); e != 0) return e;
  return writer.Commit();
}

bool TNoLinkFolder::DeleteRegularFile(std::string_view name, std::string_view mask) const {
  const TNoLinkFolder open = Opened();
  std::string native;
  struct stat st;
  if (!MatchesMask(name, mask) || open.Lookup(name, true, native, st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Put in its place meanwhile, a link would lose only itself.
  return unlinkat(open.Fd(), native.c_str(), 0) == 0;
}

std::vector<TSearchRec> TNoLinkFolder::Entries() const {
  const TNoLinkFolder open = Opened();
  if (!open.fd_) return {};
  return ReadFolder(open.Fd(), ".", false, false, [](const AnsiString&) { return true; });
}

TNoLinkFolder TNoLinkFolder::Sub(const TSearchRec& entry) const {
  TNoLinkFolder sub;
  if (!IsOpen() || !IsPlainName(entry.NativeName)) return sub;
  // A walk keeps only its base open, however many folders wait their turn.
  sub.base_ = fd_ ? fd_ : base_;
  if (!fd_) sub.names_ = names_;
  sub.names_.push_back(entry.NativeName);
  return sub;
}

bool TNoLinkFolder::Identity(TFileIdentity& id) const {
  const TNoLinkFolder open = Opened();
  struct stat st;
  if (!open.fd_ || fstat(open.Fd(), &st) != 0) return false;
  id = IdentityOf(st);
  return true;
}

void TNoLinkFolder::RemoveStaleWriterTemps(const std::vector<TSearchRec>& entries) const {
  const TNoLinkFolder open = Opened();
  if (!open.fd_) return;
  for (const TSearchRec& rec : entries)
    if (!rec.Directory && !rec.Link && IsWriterTempFile(rec.NativeName))
      platform_detail::RemoveStaleTemp(open.Fd(), rec.NativeName.c_str());
}

namespace {

// Starts argv without waiting: the middle process exits at once and the
// program is adopted by init, so no zombie is left behind.
void SpawnDetached(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    if (fork() == 0) {
      setsid();
      execvp(argv[0], argv.data());
      _exit(127);
    }
    _exit(0);
  }
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

namespace {
std::function<void(const AnsiString&, const AnsiString&)>& ShellOpenHook() {
  static std::function<void(const AnsiString&, const AnsiString&)> hook;
  return hook;
}
}  // namespace

void SetShellOpenHookForTests(std::function<void(const AnsiString& program, const AnsiString& fileWinPath)> hook) {
  ShellOpenHook() = std::move(hook);
}

void ShellOpenWithProgram(const AnsiString& program, const AnsiString& fileWinPath) {
  if (program.empty()) return;
  if (ShellOpenHook()) {
    ShellOpenHook()(program, ExpandFileName(fileWinPath));
    return;
  }
  // A bare name ("gedit") is looked up on the search path; a path is converted.
  const bool bare = program.find_first_of("\\/:") == AnsiString::npos;
  SpawnDetached({bare ? AnsiToUtf8(program) : ToNativePath(program), ToNativePath(ExpandFileName(fileWinPath))});
}

void ShellOpenUrl(const AnsiString& url) { SpawnDetached({"xdg-open", AnsiToUtf8(url)}); }
