#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "core/Profile_Izbr_Function_GameFile.h"
#include "core/StdFunct.h"
#include "platform/IniFiles.h"

namespace {

class Lamps : public ::testing::Test {
 protected:
  void SetUp() override {
    GamePath = game.Win();
    game.Write("config/w.ltx", "[wpn]\r\nAmmo=10\r\n\r\n[bare]\r\n; only a comment\r\n[Other]\r\nx=1\r\n");
  }
  void TearDown() override {
    GamePath.clear();
    TIniFile::ClearCache();
  }
  TempFolder game;
};

std::string Show(const TLampStates& s) {
  return std::to_string(s.File) + std::to_string(s.Section) + std::to_string(s.Param);
}

struct LampCase {
  const char* file;
  const char* section;
  const char* key;
  const char* want;  // file, section, key: 0 grey, 1 red, 2 green
};

}  // namespace

TEST_F(Lamps, StatesFollowTheFileTheSectionAndTheKey) {
  const LampCase cases[] = {
      // The nine rows of the table.
      {"config\\w.ltx", "", "Ammo", "200"},
      {"config\\w.ltx", "wpn", "", "220"},
      {"config\\w.ltx", "wpn", "Ammo", "222"},
      {"config\\w.ltx", "wpn", "none", "221"},
      {"config\\w.ltx", "nosec", "", "210"},
      {"config\\w.ltx", "nosec", "Ammo", "211"},
      {"config\\none.ltx", "", "Ammo", "100"},
      {"config\\none.ltx", "wpn", "", "110"},
      {"config\\none.ltx", "wpn", "Ammo", "111"},
      // Blank file edit: all grey whatever the others hold.
      {" \t ", "wpn", "Ammo", "000"},
      {"", "wpn", "Ammo", "000"},
      // Blanks around every text are not part of the names.
      {"  config\\w.ltx \t", " wpn ", " Ammo\t", "222"},
      // A header without keys is no section.
      {"config\\w.ltx", "bare", "", "210"},
      {"config\\w.ltx", "bare", "Ammo", "211"},
      // Letter case of section and key does not matter.
      {"config\\w.ltx", "WPN", "aMMO", "222"},
      {"config\\w.ltx", "other", "X", "222"},
      // A folder named like the file is no file.
      {"config", "wpn", "", "110"},
      // Names the writer refuses are missing even when such a file exists.
      {"..\\w.ltx", "wpn", "Ammo", "111"},
      {"\\config\\w.ltx", "wpn", "", "110"},
      {"config\\..\\config\\w.ltx", "wpn", "Ammo", "111"},
  };
  for (const LampCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " | " + c.section + " | " + c.key);
    EXPECT_EQ(Show(GameFileLampStates(c.file, c.section, c.key)), c.want);
  }
}

TEST_F(Lamps, RefusedNameIsRedEvenWhenItNamesAFile) {
  // GamePath one folder down, so "..\w.ltx" names an existing file above it.
  game.Write("gamedata/x.ltx", "[a]\r\nb=1\r\n");
  game.Write("w.ltx", "[wpn]\r\nAmmo=10\r\n");
  GamePath = game.Win() + "gamedata\\";
  EXPECT_EQ(Show(GameFileLampStates("x.ltx", "a", "b")), "222");
  EXPECT_EQ(Show(GameFileLampStates("..\\w.ltx", "wpn", "Ammo")), "111");
  EXPECT_EQ(Show(GameFileLampStates(game.Win() + "w.ltx", "wpn", "Ammo")), "111");
}

TEST_F(Lamps, WithoutAGamedataFolderEveryFileIsRed) {
  GamePath.clear();
  EXPECT_EQ(Show(GameFileLampStates("config\\w.ltx", "", "")), "100");
  EXPECT_EQ(Show(GameFileLampStates("config\\w.ltx", "wpn", "")), "110");
  EXPECT_EQ(Show(GameFileLampStates("config\\w.ltx", "wpn", "Ammo")), "111");
}

TEST_F(Lamps, AKeyPastTheListBufferIsFound) {
  std::string text = "[big]\r\n";
  for (int i = 0; i < 3000; ++i) text += "key_number_" + std::to_string(i) + "=1\r\n";
  game.Write("big.ltx", text);
  EXPECT_EQ(Show(GameFileLampStates("big.ltx", "big", "key_number_2999")), "222");
}
