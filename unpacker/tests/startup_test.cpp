#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(UnpackerStartup, ExitsWithZeroWithoutArguments) {
  const std::string cmd = std::string("\"") + UNPACKER_EXE + "\" >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
