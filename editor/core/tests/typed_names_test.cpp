// Group and profile names that the user types become file names below the
// favourites or profiles folder: every command that takes such a name
// refuses one that would lead elsewhere, before anything is written.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScriptedUi.h"
#include "TempFolder.h"
#include "core/ExtendedSearch.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

const char kGame[] = "[s]\r\nk1=1\r\nk2=2\r\n";
const char kSourceGroup[] =
    "[Param_1]\r\nName=f1\r\nHelp=\r\nIcon=\r\nFileName=a.ltx\r\nFileSection=s\r\nFileParam=k1\r\n\r\n"
    "[Param_2]\r\nName=f2\r\nHelp=\r\nIcon=\r\nFileName=a.ltx\r\nFileSection=s\r\nFileParam=k2\r\n\r\n";
const char kSourceProfile[] =
    "[General]\r\nSafe=0\r\n\r\n"
    "[Param_1]\r\nProfName=e1\r\nIcon=\r\nEnabled=1\r\nRemove=0\r\nFileName=a.ltx\r\nSection=s\r\nParam=k1\r\nValue="
    "5\r\n\r\n"
    "[Param_2]\r\nProfName=e2\r\nIcon=\r\nEnabled=1\r\nRemove=0\r\nFileName=a.ltx\r\nSection=s\r\nParam=k2\r\nValue="
    "6\r\n\r\n";

struct NoView : IExtSearchView {
  void SetControlsEnabled(bool) override {}
  void HitsAdded() override {}
};

// The program folder "prog" inside a folder of the test's own, so that a
// name that climbs out of "Pages" or "Profiles" would land where the test
// looks; drive C: of the Wine prefix is inside it too.
class TypedNames : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {GamePath, IzbrPath, ProfPath};
    if (const char* wp = std::getenv("WINEPREFIX")) savedPrefix_ = wp;
    fs::create_directories(top.Native() / "wine/dosdevices");
    fs::create_directories(top.Native() / "drive_c");
    fs::create_directory_symlink(top.Native() / "drive_c", top.Native() / "wine/dosdevices/c:");
    setenv("WINEPREFIX", (top.Native() / "wine").c_str(), 1);
    const AnsiString prog = top.Win() + "prog\\";
    GamePath = prog + "gamedata\\";
    IzbrPath = prog + "Pages\\";
    ProfPath = prog + "Profiles\\";
    SetProgramFolderForTests(prog);
    ContinueWork = false;
  }
  void TearDown() override {
    SetProgramFolderForTests(std::nullopt);
    if (savedPrefix_)
      setenv("WINEPREFIX", savedPrefix_->c_str(), 1);
    else
      unsetenv("WINEPREFIX");
    GamePath = saved_[0];
    IzbrPath = saved_[1];
    ProfPath = saved_[2];
    TIniFile::ClearCache();
  }

  // A fresh program folder: one game file, a source group and profile "src".
  void Fresh() {
    fs::remove_all(top.Native() / "prog");
    top.Write("prog/gamedata/a.ltx", kGame);
    top.Write("prog/Pages/src.izbr", kSourceGroup);
    top.Write("prog/Profiles/src.prof", kSourceProfile);
    TIniFile::ClearCache();
  }

  // Every file and folder below the test's folder, files with their bytes.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(top.Native()); it != fs::recursive_directory_iterator(); ++it) {
      const std::string rel = fs::relative(it->path(), top.Native()).generic_string();
      tree[rel] = fs::is_regular_file(it->symlink_status()) ? top.Read(rel) : "(folder)";
    }
    return tree;
  }

  TempFolder top{"tq_names_"};
  ScopedScriptedUi scoped;
  ScriptedUi& ui = scoped.ui;

 private:
  std::vector<AnsiString> saved_;
  std::optional<std::string> savedPrefix_;
};

TListView Rows(TEntryStore control, bool selectFirst) {
  TListView list;
  list.Store = control;
  list.Count = 2;
  list.Selected = {selectFirst, false};
  return list;
}

}  // namespace

// One table over every command that takes a typed group or profile name:
// the four copies and moves (all rows and the selected ones), the adds of
// the search tab and of the extended search, the renames. A name that leaves
// the folder, names a drive or holds a control character shows the message,
// writes, renames and deletes nothing anywhere; a fair name with Cyrillic
// letters and blanks makes its file in the target folder.
TEST_F(TypedNames, ANameThatCannotBeAFileOfItsFolderIsRefusedBeforeAnythingIsWritten) {
  using TCopyMove = bool (*)(bool, bool, const TListView&, const AnsiString&);
  struct Command {
    std::string what;
    bool favouritesTarget;  // the typed name names a group, else a profile
    std::function<void(const AnsiString& typed)> run;
  };
  std::vector<Command> commands;
  const struct {
    const char* what;
    TCopyMove command;
    bool fromFavourites, toFavourites;
  } copyMoves[] = {
      {"IzbrToIzbr", CopyOrMoveIzbrToIzbr, true, true},
      {"IzbrToProf", CopyOrMoveIzbrToProf, true, false},
      {"ProfToProf", CopyOrMoveProfToProf, false, false},
      {"ProfToIzbr", CopyOrMoveProfToIzbr, false, true},
  };
  for (const auto& c : copyMoves)
    for (const bool copy : {true, false})
      for (const bool allRows : {true, false}) {
        const std::string what = std::string(copy ? "copy " : "move ") + (allRows ? "all " : "selected ") + c.what;
        commands.push_back({what, c.toFavourites, [this, c, copy, allRows](const AnsiString& typed) {
                              ui.selectNameAnswers.push_back([typed](TNameSource, AnsiString& text) {
                                text = typed;
                                return 1;
                              });
                              c.command(copy, allRows,
                                        Rows(c.fromFavourites ? TEntryStore::Favourites : TEntryStore::Profiles, true),
                                        "src");
                            }});
      }
  TQuelmorParam selection;
  selection.FileName = "a.ltx";
  selection.Section = "s";
  for (const bool favourites : {true, false}) {
    commands.push_back({favourites ? "search tab add to favourites" : "search tab add to profile", favourites,
                        [this, favourites, &selection](const AnsiString& typed) {
                          if (favourites)
                            ui.addIzbrAnswers.push_back([typed](TIzbr& izbr) {
                              izbr.Group = typed;
                              return 1;
                            });
                          else
                            ui.addProfAnswers.push_back([typed](TProfPar& prof) {
                              prof.Profile = typed;
                              return 1;
                            });
                          selection.FullPath = GamePath + selection.FileName;
                          TStringList keys;
                          keys.Add("k1");
                          AddFromSearch(TSearchAddLevel::Params, favourites, keys, selection, true);
                        }});
    commands.push_back({favourites ? "extended search add to favourites" : "extended search add to profile", favourites,
                        [this, favourites](const AnsiString& typed) {
                          NoView view;
                          TExtendedSearch search;
                          search.View = &view;
                          search.PumpPacing = std::chrono::microseconds(0);
                          search.Settings.Text = "k";
                          search.Settings.Params = true;
                          search.Settings.Values = false;
                          search.Settings.MustOccur = true;
                          search.Settings.InFound = false;
                          TStringList files;
                          files.Add("a.ltx");
                          search.SearchFiles(files);
                          ContinueWork = true;
                          ASSERT_EQ(search.Found.Count(), 2);
                          ui.progressShows = 0;  // the search's own
                          if (favourites) {
                            ui.addIzbrAnswers.push_back([typed](TIzbr& izbr) {
                              izbr.Group = typed;
                              return 1;
                            });
                            search.AddFoundToIzbr({0, 1}, true);
                          } else {
                            ui.addProfAnswers.push_back([typed](TProfPar& prof) {
                              prof.Profile = typed;
                              return 1;
                            });
                            search.AddFoundToProf({0, 1}, true);
                          }
                        }});
    commands.push_back({favourites ? "rename group" : "rename profile", favourites,
                        [favourites](const AnsiString& typed) { RenameGroupOrProfile(favourites, "src", typed); }});
  }

  const AnsiString refused[] = {
      "..",
      "..\\..\\x",
      "../x",
      "\\x",
      "a\\b",
      "C:\\x",
      "Z:\\tmp\\x",
      "..\\x",
      "..\\..\\outside\\y",
      ".",
      AnsiString(),
      "/x",
      "C:x",
      AnsiString("x\0y", 3),
      "x\r\ny",
      "x\ny",
      "x\ry",
      "x\ty",
  };
  const AnsiString message = Ansi(
      "Недопустимое имя! Имя не может быть пустым, \".\" или \"..\" и не может содержать \\ / : и управляющие "
      "символы.");
  const bool tmpHadX = fs::exists("/tmp/x.izbr") || fs::exists("/tmp/x.prof");

  for (const Command& c : commands) {
    for (const AnsiString& typed : refused) {
      SCOPED_TRACE(c.what + " [" + AnsiToUtf8(typed) + "]");
      Fresh();
      const auto before = Tree();
      ui.messages.clear();
      ui.progressShows = 0;
      try {
        c.run(typed);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
      EXPECT_EQ(ui.messages, std::vector<AnsiString>{message});
      EXPECT_EQ(ui.progressShows, 0);
      EXPECT_EQ(Tree(), before);
      if (!tmpHadX) {
        EXPECT_FALSE(fs::exists("/tmp/x.izbr") || fs::exists("/tmp/x.prof"));
      }
    }
    SCOPED_TRACE(c.what + " [fair name]");
    Fresh();
    ui.messages.clear();
    const AnsiString fair = Ansi(" Мои правки 2 ");
    c.run(fair);
    EXPECT_TRUE(ui.messages.empty());
    const fs::path made = c.favouritesTarget ? top.Native() / "prog/Pages" / AnsiToUtf8(fair + ".izbr")
                                             : top.Native() / "prog/Profiles" / AnsiToUtf8(fair + ".prof");
    EXPECT_TRUE(fs::is_regular_file(made));
  }
  EXPECT_TRUE(ui.selectNameAnswers.empty() && ui.addIzbrAnswers.empty() && ui.addProfAnswers.empty());
}
