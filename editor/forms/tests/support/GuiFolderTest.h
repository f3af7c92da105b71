#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "TempFolder.h"
#include "TestDataPaths.h"
#include "platform/AnsiString.h"

// A GUI test over a program folder of its own under the temporary folder:
// "Pages", the profiles folder and "gamedata" in it, the favourites,
// profiles and game paths and the program folder pointing there (core's
// tests have the same folders through StoreFixture). DropFolder puts the
// paths and the program folder back, forgets the ini cache and removes the
// folder.
class GuiFolderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();

  // `prefix` starts the folder's name; `profiles` names the profiles folder;
  // `extra` are further folders to make.
  void MakeFolder(const std::string& prefix, const char* profiles = "Profiles",
                  std::initializer_list<const char*> extra = {});
  void DropFolder();

  // The bytes of a file below the folder, its folders made as needed.
  void Write(const std::string& rel, const std::string& text) const { root_->Write(rel, text); }
  std::string Read(const std::string& rel) const { return root_->Read(rel); }
  bool Exists(const std::string& rel) const { return root_->Exists(rel); }

  std::filesystem::path folder_;
  AnsiString win_;  // the folder's Windows-form path, with a closing backslash

 private:
  std::optional<TempFolder> root_;
  std::optional<TestDataPaths> paths_;
};
