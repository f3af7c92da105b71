#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The editor starts and shows its main window on the offscreen platform; the
// test ends it after a moment.
TEST(EditorStartup, StartsAndRunsItsMessageLoop) {
  const std::string cmd =
      std::string("QT_QPA_PLATFORM=offscreen timeout -s TERM 3 \"") + TESSQUILL_EXE + "\" >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // timeout's 124: still running when it was stopped, so it did not crash.
  EXPECT_EQ(WEXITSTATUS(status), 124);
}

// The build puts the default favourites and profiles folders beside the
// program, as a fresh program folder has them.
TEST(EditorBuild, PutsTheFavouritesAndProfilesFoldersBesideTheProgram) {
  const std::filesystem::path bin = std::filesystem::path(TESSQUILL_EXE).parent_path();
  for (const char* folder : {"Pages", "Profiles"}) EXPECT_TRUE(std::filesystem::is_directory(bin / folder)) << folder;
}
