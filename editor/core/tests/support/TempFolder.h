#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "platform/AnsiString.h"
#include "platform/Paths.h"

// A fresh folder for one test, removed with everything in it afterwards;
// its name starts with `prefix`. Win() is its Windows form with a trailing
// "\", as the editor's folders are.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "tq_core_") {
    std::random_device rd;
    for (;;) {
      native_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
      if (std::filesystem::create_directory(native_)) break;
    }
    win_ = FromNativePath(native_.string());
    if (win_.empty() || win_.back() != '\\') win_ += '\\';
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(native_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Native() const { return native_; }
  const AnsiString& Win() const { return win_; }

  // Relative names use "/" here; the bytes are written and read unchanged.
  void Write(const std::string& rel, std::string_view bytes) const {
    std::filesystem::path p = native_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(native_ / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(native_ / rel); }

 private:
  std::filesystem::path native_;
  AnsiString win_;
};
