#pragma once

#include <filesystem>
#include <map>
#include <string>

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string Str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Runs in dir and goes back on destruction.
class CurrentDirGuard {
 public:
  explicit CurrentDirGuard(const std::filesystem::path& dir);
  ~CurrentDirGuard();

 private:
  std::filesystem::path old_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// Every file below root by its path relative to root ('/' separated), with
// its contents; folders as "name/" with empty contents.
std::map<std::string, std::string> Tree(const std::filesystem::path& root);

// Data of a given size that LZO1X shrinks.
std::string Compressible(std::size_t size, unsigned seed);
// Data that it does not.
std::string Noise(std::size_t size, unsigned seed);
