/*
 * Filesystem and data helpers for the tests. TempDir makes a unique folder under the system temp
 * path and deletes it recursively on destruction, and CurrentDirGuard changes the working
 * directory until it goes out of scope. WriteFile and ReadFile move whole files as raw bytes, and
 * Tree snapshots a folder as a path-to-contents map. Both generators draw from a seeded mt19937,
 * so equal seeds give equal data.
 */
#include "TestFiles.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "unpacker-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights are first added to the folder itself so its entries can still be removed; errors
  // land in ec instead of being thrown.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

CurrentDirGuard::CurrentDirGuard(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }

CurrentDirGuard::~CurrentDirGuard() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  // A missing root gives an empty map, not an error.
  if (!fs::exists(root)) return tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).generic_string();
    if (e.is_directory()) {
      tree[rel + "/"] = "";
    } else {
      tree[rel] = ReadFile(e.path());
    }
  }
  return tree;
}

std::string Compressible(std::size_t size, unsigned seed) {
  static const char* const words[] = {"weapon ", "ammo ",  "pistol ",  "[section]\r\n", "cost = ", "100\r\n",
                                      "npc ",    "quest ", "texture ", "model_",        "sound_",  "= true\r\n"};
  std::mt19937 rng(seed);
  std::string s;
  s.reserve(size + 16);
  while (s.size() < size) s += words[rng() % (sizeof words / sizeof words[0])];
  s.resize(size);
  return s;
}

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}
