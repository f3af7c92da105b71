/*
 * Sets up and tears down a program folder for one test. MakeFolder builds the folder, its extra
 * subfolders and the test paths, then points the program folder there; DropFolder undoes these in
 * reverse order.
 */
#include "GuiFolderTest.h"

#include "forms/FormsUi.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

void GuiFolderTest::SetUpTestSuite() { CreateForms(); }

void GuiFolderTest::MakeFolder(const std::string& prefix, const char* profiles,
                               std::initializer_list<const char*> extra) {
  root_.emplace(prefix);
  folder_ = root_->Native();
  win_ = root_->Win();
  for (const char* sub : extra) fs::create_directories(folder_ / sub);
  paths_.emplace(*root_, profiles);
  SetProgramFolderForTests(win_);
}

void GuiFolderTest::DropFolder() {
  paths_.reset();
  SetProgramFolderForTests(std::nullopt);
  root_.reset();
}
