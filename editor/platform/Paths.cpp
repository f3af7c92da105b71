#include "platform/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/CaseRules.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Exists(const std::string& native) {
  struct stat st;
  return lstat(native.c_str(), &st) == 0;
}

// A drive that no prefix maps lies below a plain file, so nothing (not even
// a folder creation by root) can make it exist.
constexpr const char* kUnmappedRoot = "/dev/null/unmapped-drive-";

std::string DriveRoot(char letter) {
  const char lower = static_cast<char>(AsciiLowerChar(static_cast<unsigned char>(letter)));
  if (lower == 'z') return "/";
  std::string prefix;
  if (const char* wp = std::getenv("WINEPREFIX"); wp != nullptr && *wp != '\0') {
    prefix = wp;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    prefix = std::string(home) + "/.wine";
  }
  if (!prefix.empty()) {
    std::string link = prefix + "/dosdevices/" + lower + ":";
    struct stat st;
    if (stat(link.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return link + "/";
  }
  return std::string(kUnmappedRoot) + lower + "/";
}

// The name in folder `dir` (native, ending in '/') that equals `wanted` without
// regard to case; empty when there is none. Of several, the smallest by byte
// order, so that the choice does not depend on the listing order.
std::string FindCaseVariant(const std::string& dir, const AnsiString& wanted) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!SameText(Utf8ToAnsi(name), wanted)) continue;
    if (best.empty() || name < best) best = name;
  }
  closedir(d);
  return best;
}

}  // namespace

namespace {

// The one conversion; lookupLast false takes the last component as spelt (the
// name something is to get) while its folders are still looked up.
std::string Convert(std::string_view winPath, bool lookupLast) {
  std::string root;
  std::string_view rest = winPath;
  bool absolute = false;
  if (rest.size() >= 2 && rest[1] == ':' && AsciiUpperChar(static_cast<unsigned char>(rest[0])) >= 'A' &&
      AsciiUpperChar(static_cast<unsigned char>(rest[0])) <= 'Z') {
    root = DriveRoot(rest[0]);
    rest.remove_prefix(2);
    absolute = true;
  } else if (!rest.empty() && IsSeparator(rest[0])) {
    root = "/";
    absolute = true;
  }
  bool trailing = !rest.empty() && IsSeparator(rest.back());

  // "." and ".." are resolved by name, as Windows does, not through links.
  std::vector<std::string_view> parts;
  parts.reserve(16);
  for (size_t i = 0; i < rest.size();) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    std::string_view part = rest.substr(i, j - i);
    i = j;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      if (absolute) continue;  // nothing lies above a root
      parts.push_back(part);
      continue;
    }
    if (j == rest.size()) {
      // Windows drops trailing blanks and dots of the last name; one made of
      // nothing else names the folder it stands in.
      while (!part.empty() && (part.back() == ' ' || part.back() == '.')) part.remove_suffix(1);
      if (part.empty()) {
        trailing = true;
        continue;
      }
    }
    parts.push_back(part);
  }

  // The path as spelt, built once; the first `count` components of it end
  // at prefixEnd(count).
  std::string spelt = root;
  std::vector<size_t> ends;
  ends.reserve(parts.size());
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) spelt += '/';
    AppendAnsiAsUtf8(spelt, parts[k]);
    ends.push_back(spelt.size());
  }
  const auto prefixEnd = [&](size_t count) { return count == 0 ? root.size() : ends[count - 1]; };
  const auto prefix = [&](size_t count) { return spelt.substr(0, prefixEnd(count)); };
  const auto name = [&](size_t k) {
    const size_t begin = k == 0 ? root.size() : ends[k - 1] + 1;
    return std::string_view(spelt).substr(begin, ends[k] - begin);
  };
  auto finish = [&](std::string p) {
    if (trailing && !parts.empty()) p += '/';
    if (p.empty() && !winPath.empty()) p = ".";
    return p;
  };

  // Mostly the path exists as spelt: one lstat. Otherwise the longest prefix
  // that exists as spelt is kept, and only the components after it are
  // looked up without regard to case.
  const size_t lookedUp = lookupLast ? parts.size() : (parts.empty() ? 0 : parts.size() - 1);
  if (lookedUp == 0) return finish(std::move(spelt));
  if (Exists(lookedUp == parts.size() ? spelt : prefix(lookedUp))) return finish(std::move(spelt));
  size_t known = lookedUp - 1;
  while (known > 0 && !Exists(prefix(known))) --known;

  std::string result = prefix(known);
  bool lookup = true;  // below a missing component nothing can be found either
  for (size_t k = known; k < parts.size(); ++k) {
    if (k > 0) result += '/';
    // The component at `known` is known to be missing as spelt.
    if (!lookup || k >= lookedUp || parts[k] == ".." || (k > known && Exists(result + std::string(name(k))))) {
      result += name(k);
      continue;
    }
    const std::string variant = FindCaseVariant(result, AnsiString(parts[k]));
    if (variant.empty()) {
      lookup = false;
      result += name(k);
    } else {
      result += variant;
    }
  }
  return finish(std::move(result));
}

}  // namespace

std::string ToNativePath(std::string_view winPath) { return Convert(winPath, true); }

std::string ToNativeTargetPath(std::string_view winPath) { return Convert(winPath, false); }

AnsiString FromNativePath(std::string_view native) {
  AnsiString result;
  std::string_view rest = native;
  if (!rest.empty() && rest[0] == '/') result = "Z:\\";
  const bool trailing = !rest.empty() && rest.back() == '/';
  bool first = true;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == '/') ++i;
    size_t j = i;
    while (j < rest.size() && rest[j] != '/') ++j;
    if (j == i) break;
    if (!first) result += '\\';
    first = false;
    result += Utf8ToAnsi(rest.substr(i, j - i));
    i = j;
  }
  if (trailing && !result.empty() && result.back() != '\\') result += '\\';
  return result;
}

namespace {
std::optional<AnsiString>& ProgramFolderOverride() {
  static std::optional<AnsiString> folder;
  return folder;
}
}  // namespace

AnsiString ProgramFolder() {
  if (ProgramFolderOverride()) {
    AnsiString f = *ProgramFolderOverride();
    if (f.empty() || f.back() != '\\') f += '\\';
    return f;
  }
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return "Z:\\";
    if (static_cast<size_t>(n) < buf.size()) {
      std::string exe(buf.data(), static_cast<size_t>(n));
      exe.erase(exe.rfind('/') + 1);
      return FromNativePath(exe);
    }
    buf.resize(buf.size() * 2);
  }
}

void SetProgramFolderForTests(std::optional<AnsiString> winFolder) { ProgramFolderOverride() = std::move(winFolder); }

AnsiString GetCurrentDir() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return "";
    buf.resize(buf.size() * 2);
  }
  return FromNativePath(buf.data());
}

bool SetCurrentDir(std::string_view winPath) { return chdir(ToNativePath(winPath).c_str()) == 0; }

AnsiString ExpandFileName(std::string_view winPath) {
  AnsiString p(winPath);
  for (char& c : p)
    if (c == '/') c = '\\';
  if (p.size() >= 2 && p[1] == ':') return p;
  AnsiString cur = GetCurrentDir();
  if (!p.empty() && p[0] == '\\') return cur.substr(0, 2) + p;  // rooted on the current drive
  if (cur.empty() || cur.back() != '\\') cur += '\\';
  return cur + p;
}
