/*
 * Creates a uniquely named folder under the system temp directory and deletes it, with everything
 * in it, when the object is destroyed. It keeps two forms of the path: a native one that N()
 * extends with relative names, and a Windows-style one for code that takes Windows paths. Write,
 * Read, Mkdir and Exists all resolve their names through N(). Copying is disabled so that only one
 * object removes the folder.
 */
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "platform/AnsiString.h"
#include "platform/Paths.h"

namespace platform_test {

// A fresh folder for one test, removed with all it holds afterwards.
// Win() is its Windows form with a trailing "\".
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // create_directory returns false when the name is already taken, so a new random name is drawn
    // until one is free.
    for (;;) {
      native_ =
          (std::filesystem::temp_directory_path() / ("tq_platform_" + std::to_string(rd()) + std::to_string(rd())))
              .string();
      if (std::filesystem::create_directory(native_)) break;
    }
    win_ = FromNativePath(native_) + "\\";
  }
  ~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(native_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // native path of a relative name written with "/" (UTF-8)
  std::string N(std::string_view rel) const { return native_ + "/" + std::string(rel); }
  const std::string& Native() const { return native_; }
  const AnsiString& Win() const { return win_; }

  void Write(std::string_view rel, std::string_view bytes) const {
    const std::filesystem::path p = N(rel);
    // Missing parent folders are created first, so a nested name such as "a/b.txt" works in an
    // empty folder.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(std::string_view rel) const {
    std::ifstream in(N(rel), std::ios::binary);
    // A missing file leaves the stream failed, which yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Mkdir(std::string_view rel) const { std::filesystem::create_directories(N(rel)); }
  bool Exists(std::string_view rel) const {
    struct stat st;
    // lstat does not follow links, so a dangling symlink still counts as existing.
    return lstat(N(rel).c_str(), &st) == 0;
  }

 private:
  std::string native_;
  AnsiString win_;
};

}  // namespace platform_test
