#pragma once

#include <filesystem>

#include "TempFolder.h"
#include "core/StdFunct.h"
#include "platform/AnsiString.h"
#include "platform/IniFiles.h"

// The favourites, profiles and game folders of one test, in a folder of its
// own: "Pages", the profiles folder and "gamedata" are made there and the
// three paths point at them while the object lives; then the old paths are
// back and the ini cache forgets the test's files.
class TestDataPaths {
 public:
  explicit TestDataPaths(const TempFolder& root, const char* profiles = "Profiles")
      : savedIzbr_(IzbrPath), savedProf_(ProfPath), savedGame_(GamePath) {
    for (const char* sub : {"Pages", profiles, "gamedata"}) std::filesystem::create_directories(root.Native() / sub);
    IzbrPath = root.Win() + "Pages\\";
    ProfPath = root.Win() + profiles + "\\";
    GamePath = root.Win() + "gamedata\\";
    TIniFile::ClearCache();
  }
  ~TestDataPaths() {
    IzbrPath = savedIzbr_;
    ProfPath = savedProf_;
    GamePath = savedGame_;
    TIniFile::ClearCache();
  }
  TestDataPaths(const TestDataPaths&) = delete;
  TestDataPaths& operator=(const TestDataPaths&) = delete;

 private:
  AnsiString savedIzbr_, savedProf_, savedGame_;
};
