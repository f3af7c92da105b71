#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A program folder of its own for every run: the editor keeps its files
// beside itself.
class EditorRun : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tessquill_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::copy_file(TESSQUILL_EXE, dir_ / "Tessquill");
    fs::permissions(dir_ / "Tessquill", fs::perms::owner_all, fs::perm_options::add);
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct TRun {
    bool ended = false;  // ended by itself before the timeout
    int code = -1;
    std::string err;
  };

  // Runs the editor with a shell-quoted argument text. `env` goes in front
  // (for example "QT_QPA_PLATFORM=offscreen").
  TRun Run(const std::string& args, const std::string& env, int seconds) {
    const fs::path err = dir_ / "stderr.txt";
    const std::string cmd = "cd '" + dir_.string() + "' && env " + env + " ASAN_OPTIONS=detect_leaks=0" +
                            " timeout -s KILL " + std::to_string(seconds) + " ./Tessquill " + args + " >/dev/null 2>'" +
                            err.string() + "'";
    const int status = std::system(cmd.c_str());
    TRun run;
    if (WIFEXITED(status)) {
      run.code = WEXITSTATUS(status);
      run.ended = run.code != 124 && run.code != 137;
    }
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    run.err = text.str();
    return run;
  }
  TRun RunOffscreen(const std::string& args, int seconds) { return Run(args, "QT_QPA_PLATFORM=offscreen", seconds); }
  TRun RunWithoutDisplay(const std::string& args, int seconds) {
    return Run(args, "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", seconds);
  }

  fs::path dir_;
};

TEST_F(EditorRun, SlashQAsSecondOrThirdArgumentEndsTheRun) {
  // A first run: the gamedata folder is not set, so its message comes up and
  // must close by itself.
  for (const char* args : {"/p /q", "x /q", "/p /b /q", "/p /Q /B", "/P /B /Q", "/q /q", "'/my profile' /q"}) {
    const TRun run = RunOffscreen(args, 30);
    EXPECT_TRUE(run.ended) << args;
    EXPECT_EQ(run.code, 0) << args << "\n" << run.err;
  }
}

TEST_F(EditorRun, WithoutSlashQInItsPlaceTheEditorStaysOpen) {
  for (const char* args : {"/q", "/p", "/p x y /q", "/q/q"}) {
    const TRun run = RunOffscreen(args, 3);
    EXPECT_FALSE(run.ended) << args << " code " << run.code << "\n" << run.err;
  }
}

TEST_F(EditorRun, WithoutADisplayOnlyARunThatEndsByItselfStarts) {
  TRun run = RunWithoutDisplay("/p /q", 30);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.code, 0) << run.err;

  for (const char* args : {"", "/p", "/q"}) {
    run = RunWithoutDisplay(args, 30);
    EXPECT_TRUE(run.ended) << args;
    EXPECT_NE(run.code, 0) << args;
    EXPECT_NE(run.err.find("display"), std::string::npos) << args << "\n" << run.err;
  }
}

}  // namespace
