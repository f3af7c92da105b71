#include "GuiFolderTest.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <random>

#include "core/StdFunct.h"
#include "forms/FormsUi.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

void GuiFolderTest::SetUpTestSuite() { CreateForms(); }

void GuiFolderTest::MakeFolder(const std::string& prefix, const char* profiles,
                               std::initializer_list<const char*> extra) {
  std::random_device rd;
  do folder_ = fs::temp_directory_path() / (prefix + std::to_string(rd()));
  while (!fs::create_directory(folder_));
  for (const char* sub : {"Pages", profiles, "gamedata"}) fs::create_directories(folder_ / sub);
  for (const char* sub : extra) fs::create_directories(folder_ / sub);
  savedIzbr_ = IzbrPath;
  savedProf_ = ProfPath;
  savedGame_ = GamePath;
  win_ = FromNativePath(folder_.string()) + "\\";
  IzbrPath = win_ + "Pages\\";
  ProfPath = win_ + profiles + "\\";
  GamePath = win_ + "gamedata\\";
  SetProgramFolderForTests(win_);
  TIniFile::ClearCache();
}

void GuiFolderTest::DropFolder() {
  IzbrPath = savedIzbr_;
  ProfPath = savedProf_;
  GamePath = savedGame_;
  SetProgramFolderForTests(std::nullopt);
  TIniFile::ClearCache();
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

void GuiFolderTest::Write(const std::string& rel, const std::string& text) const {
  fs::create_directories((folder_ / rel).parent_path());
  std::ofstream(folder_ / rel, std::ios::binary | std::ios::trunc) << text;
}

std::string GuiFolderTest::Read(const std::string& rel) const {
  std::ifstream in(folder_ / rel, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool GuiFolderTest::Exists(const std::string& rel) const { return fs::exists(folder_ / rel); }
