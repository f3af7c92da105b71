#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "WindowManagerDisplay.h"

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

  // Windows form of a native path, as the settings file keeps folders.
  static std::string WinPath(const fs::path& native) {
    std::string s = "Z:" + native.string();
    for (char& ch : s)
      if (ch == '/') ch = '\\';
    return s;
  }
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

// A program folder with a gamedata folder and profiles that change its one
// game file.
class EditorProfileRun : public EditorRun {
 protected:
  void SetUp() override {
    EditorRun::SetUp();
    game_ = dir_ / "game" / "gamedata";
    Write(GameFile(), "[weapon]\r\nammo = 10\r\n");
    Write(dir_ / "Settings.ini", "[General]\r\nPath=" + WinPath(game_) + "\\\r\n");
    for (const char* name : {"p", "q", "my profile"}) WriteProfile(name, std::string(" 2") + name[0]);
  }
  fs::path GameFile() const { return game_ / "config" / "w_pistol.ltx"; }
  void WriteProfile(const std::string& name, const std::string& value) const {
    Write(dir_ / "Profiles" / (name + ".prof"),
          "[General]\r\nSafe=1\r\n[Param_1]\r\nProfName=ammo\r\nEnabled=1\r\nRemove=0\r\n"
          "FileName=config\\w_pistol.ltx\r\nSection=weapon\r\nParam=ammo\r\nValue=" +
              value + "\r\n");
  }
  // The value the game file holds now ("10" until a profile changed it).
  std::string Ammo() const {
    const std::string text = Read(GameFile());
    const auto at = text.find("ammo =");
    if (at == std::string::npos) return "?";
    std::string v = text.substr(at + 6, text.find('\r', at) - at - 6);
    while (!v.empty() && v.front() == ' ') v.erase(v.begin());
    return v;
  }
  int BackupCopies() const {
    int n = 0;
    if (fs::exists(dir_ / "Backup"))
      for (auto& e : fs::recursive_directory_iterator(dir_ / "Backup"))
        if (e.path().filename() == "w_pistol.ltx.bak") ++n;
    return n;
  }

  fs::path game_;
};

TEST_F(EditorProfileRun, AProfileAndSlashQApplyTheProfileWriteTheSettingsAndEnd) {
  const TRun run = RunOffscreen("/p /q", 30);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Ammo(), "2p");
  EXPECT_EQ(BackupCopies(), 0);
  // Closing wrote the whole settings file; the folder is kept.
  const std::string settings = Read(dir_ / "Settings.ini");
  EXPECT_NE(settings.find("Ver=1.1.0.2."), std::string::npos) << settings;
  EXPECT_NE(settings.find("Path=" + WinPath(game_)), std::string::npos) << settings;
}

// Arguments past the third are the editor's too: Qt takes none of them for
// an option of its own (a "-platform" that cannot start would end the run).
TEST_F(EditorProfileRun, QtTakesNoneOfTheArguments) {
  for (const char* args : {"'/p' /q -platform xcb", "/p /q -platform", "/p /q -style Windows -reverse"}) {
    Write(GameFile(), "[weapon]\r\nammo = 10\r\n");
    const TRun run = RunOffscreen(args, 30);
    EXPECT_TRUE(run.ended) << args;
    EXPECT_EQ(run.code, 0) << args << "\n" << run.err;
    EXPECT_EQ(Ammo(), "2p") << args;
  }
}

TEST_F(EditorProfileRun, SlashBInEitherPlaceAndAnyCaseBacksUpFirst) {
  for (const char* args : {"/p /b /q", "/p /q /b", "/P /B /Q", "/p /Q /b"}) {
    Write(GameFile(), "[weapon]\r\nammo = 10\r\n");
    fs::remove_all(dir_ / "Backup");
    const TRun run = RunOffscreen(args, 30);
    EXPECT_TRUE(run.ended) << args;
    EXPECT_EQ(run.code, 0) << args << "\n" << run.err;
    EXPECT_EQ(Ammo(), "2p") << args;
    EXPECT_EQ(BackupCopies(), 1) << args;
  }
}

TEST_F(EditorProfileRun, OnlyTheFirstThreeArgumentsAreRead) {
  // "/q" alone names the profile q and leaves the editor open.
  TRun run = RunOffscreen("/q", 5);
  EXPECT_FALSE(run.ended);
  EXPECT_EQ(Ammo(), "2q");
  // No profile before "/q": nothing is applied, the run ends.
  Write(GameFile(), "[weapon]\r\nammo = 10\r\n");
  run = RunOffscreen("x /q", 30);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(Ammo(), "10");
  // A fourth argument is not read.
  run = RunOffscreen("/p x y /q", 5);
  EXPECT_FALSE(run.ended);
  EXPECT_EQ(Ammo(), "2p");
  // A quoted first argument may hold blanks.
  run = RunOffscreen("'/my profile' /q", 30);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(Ammo(), "2m");
}

TEST_F(EditorProfileRun, AProfileThatFailsWithoutADisplayEndsTheRunWithItsError) {
  // The game file stands where a folder is: writing it fails.
  Write(dir_ / "Profiles" / "bad.prof",
        "[General]\r\nSafe=0\r\n[Param_1]\r\nProfName=x\r\nEnabled=1\r\nFileName=config\r\n"
        "Section=weapon\r\nParam=ammo\r\nValue= 1\r\n");
  const std::string before = Read(dir_ / "Settings.ini");
  const TRun run = RunWithoutDisplay("/bad /q", 30);
  EXPECT_TRUE(run.ended);
  EXPECT_NE(run.code, 0);
  EXPECT_NE(run.err.find("Tessquill: "), std::string::npos) << run.err;
  // "/q" was not acted on: the settings were not written.
  EXPECT_EQ(Read(dir_ / "Settings.ini"), before);
  // With a display the error is shown and the editor stays open.
  EXPECT_FALSE(RunOffscreen("/bad /q", 4).ended);
}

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

// Under a window manager the stored corner and size are the frame's, and
// they come back as the frame's: start after start, the window stays where
// it was, as large as it was, also when the run ends before the window
// manager has moved the window to its place.
TEST_F(EditorRun, TheWindowStaysInItsPlaceStartAfterStartUnderAWindowManager) {
  TWindowManagerDisplay x;
  if (x.Display().empty()) GTEST_SKIP() << "no Xvfb and openbox here";
  const fs::path game = dir_ / "game" / "gamedata";
  fs::create_directories(game);
  // Profiles that end the run at different moments: before the window
  // manager has framed the window, once it has framed it where its own
  // placement puts it but not yet moved it as asked, and once it has placed
  // it (window messages run between the entries).
  for (const int entries : {0, 400, 4000}) {
    std::string profile = "[General]\r\nSafe=1\r\n";
    for (int i = 1; i <= entries; ++i)
      profile += "[Param_" + std::to_string(i) +
                 "]\r\nProfName=k\r\nEnabled=1\r\nRemove=0\r\nFileName=g.ltx\r\n"
                 "Section=s\r\nParam=k" +
                 std::to_string(i) + "\r\nValue=1\r\n";
    Write(dir_ / "Profiles" / ("p" + std::to_string(entries) + ".prof"), profile);
  }
  Write(game / "g.ltx", "[s]\r\n");
  for (const char* args : {"/p0 /q", "/p400 /q", "/p4000 /q"}) {
    Write(dir_ / "Settings.ini", "[General]\r\nPath=" + WinPath(game) +
                                     "\\\r\n[Window]\r\nLeft=20\r\nTop=20\r\n"
                                     "Height=480\r\nWidth=640\r\nMaximized=0\r\n");
    for (int start = 1; start <= 3; ++start) {
      const TRun run = Run(args, "-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=" + x.Display(), 60);
      ASSERT_TRUE(run.ended) << args << " start " << start;
      ASSERT_EQ(run.code, 0) << args << " start " << start << "\n" << run.err;
      const std::string settings = Read(dir_ / "Settings.ini");
      EXPECT_NE(settings.find("\r\nLeft=20\r\nTop=20\r\nHeight=480\r\nWidth=640\r\n"), std::string::npos)
          << args << " start " << start << "\n"
          << settings;
    }
  }
}

}  // namespace
