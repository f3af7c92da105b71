#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "TempFolder.h"
#include "TestDataPaths.h"
#include "core/StdFunct.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"

// A program folder of its own for each test: favourites in "Pages\",
// profiles in "Profiles\", game files in "gamedata\".
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { paths_.emplace(root); }
  void TearDown() override {
    SetWriteFailureForTests(nullptr);
    paths_.reset();
  }

  static std::string Group(const std::string& name) { return "Pages/" + name + ".izbr"; }
  static std::string Prof(const std::string& name) { return "Profiles/" + name + ".prof"; }

  // The parameter every written record here points at.
  TQuelmorParam PistolAmmo() const {
    TQuelmorParam param;
    param.FileName = "config\\weapons\\w_pistol.ltx";
    param.FullPath = GamePath + param.FileName;
    param.Section = "wpn_pistol";
    param.Param = "ammo";
    param.Value = " 30";
    return param;
  }

  // A favourite complete enough to be written.
  TIzbr MakeIzbr(const AnsiString& group, const AnsiString& name, TStringList* help) const {
    TIzbr izbr = IzbrToRead(group, 0, help);
    izbr.Name = name;
    izbr.Icon = "pic.bmp";
    izbr.QuelmorParam = PistolAmmo();
    return izbr;
  }

  TProfPar MakeProfPar(const AnsiString& profile, const AnsiString& name, int index) const {
    TProfPar p = ProfToRead(profile, index);
    p.ProfName = name;
    p.Enabled = true;
    p.Icon = "i.bmp";
    p.QuelmorParam = PistolAmmo();
    return p;
  }

  // Records as a reader is handed them.
  static TIzbr IzbrToRead(const AnsiString& group, int index, TStringList* help) {
    TIzbr izbr;
    izbr.Group = group;
    izbr.Index = index;
    izbr.Help = help;
    return izbr;
  }
  static TProfPar ProfToRead(const AnsiString& profile, int index) {
    TProfPar p;
    p.Profile = profile;
    p.Index = index;
    return p;
  }

  TempFolder root;

 private:
  std::optional<TestDataPaths> paths_;
};

// The same with the program folder (and so "Backup\") in the test's folder
// and the clock set to one minute, for the commands that make backups.
class StoreWithBackupsFixture : public StoreFixture {
 protected:
  static constexpr std::time_t kMinute = 1709474700;  // some minute of March 2024

  void SetUp() override {
    StoreFixture::SetUp();
    SetProgramFolderForTests(root.Win());
    SetClockForTests(kMinute);
    ContinueWork = false;
  }
  void TearDown() override {
    SetShellOpenHookForTests(nullptr);
    SetClockForTests(std::nullopt);
    SetProgramFolderForTests(std::nullopt);
    StoreFixture::TearDown();
  }
};
