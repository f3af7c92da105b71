// Group and profile files the store meets in a shared folder: names that
// lead to something that is no file, and folders that are not there yet.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "ScriptedUi.h"
#include "core/Profile_Izbr_Function.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "store_fixture.h"

namespace fs = std::filesystem;

namespace {

class StoreHostile : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    ContinueWork = true;
    root.Write("gamedata/a.ltx", "[s]\r\nk1=1\r\nk2=2\r\n");
  }

  void WriteSourceGroup() {
    TStringList help;
    TIzbr izbr = MakeIzbr("src", "entry", &help);
    izbr.QuelmorParam.FileName = "a.ltx";
    izbr.QuelmorParam.FullPath = GamePath + "a.ltx";
    izbr.QuelmorParam.Section = "s";
    izbr.QuelmorParam.Param = "k1";
    WriteIzbr(izbr);
  }

  // Every file below the program folder but the game file, with its bytes
  // (what is no regular file shows as its kind).
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root.Native()); it != fs::recursive_directory_iterator(); ++it) {
      const std::string rel = fs::relative(it->path(), root.Native()).generic_string();
      if (rel == "gamedata/a.ltx") continue;
      const fs::file_status st = it->symlink_status();
      if (fs::is_regular_file(st))
        files[rel] = fs::file_size(it->path()) > 4096 ? "large" : root.Read(rel);
      else if (!fs::is_directory(st))
        files[rel] = "special";
    }
    return files;
  }

  ScopedScriptedUi scoped;
  ScriptedUi& ui = scoped.ui;
};

// Runs `command` on a thread and fails when it does not come back in time; a
// command blocked on the FIFO is let go (a writer opens it and leaves).
void ReturnsInTime(const fs::path& fifo, const std::function<void()>& command) {
  auto done = std::async(std::launch::async, command);
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "blocked";
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
  }
  done.get();
}

}  // namespace

// A copy, a move and an add whose target group is a FIFO, a link to
// /dev/zero or a file past the size bound: none hangs or eats memory, each
// fails with the open message, nothing is written and the moved entry stays.
// A folder of the name loads as an empty file, which cannot be written.
TEST_F(StoreHostile, ATargetThatIsNoRegularFileOfASaneSizeFailsAtOnceAndWritesNothing) {
  struct Kind {
    const char* what;
    int err;
    std::function<void(const fs::path&)> make;
    const char* message = "Cannot open file \"";
  } kinds[] = {
      {"folder", EISDIR, [](const fs::path& p) { fs::create_directories(p / "inside"); }, "Cannot create file \""},
      {"FIFO", EINVAL, [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"link to /dev/zero", EINVAL, [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"too large", EFBIG,
       [](const fs::path& p) {
         const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(ftruncate(fd, kMaxReadFileBytes + 1), 0);
         close(fd);
       }},
  };
  auto copyOrMove = [&](bool copy) {
    return [this, copy] {
      ui.selectNameAnswers.push_back([](TNameSource, AnsiString& text) {
        text = "target";
        return 1;
      });
      TListView rows;
      rows.Store = TEntryStore::Favourites;
      rows.Count = 1;
      rows.Selected = {false};
      CopyOrMoveIzbrToIzbr(copy, true, rows, "src");
    };
  };
  struct Command {
    const char* what;
    std::function<void()> run;
  } commands[] = {
      {"copy", copyOrMove(true)},
      {"move", copyOrMove(false)},
      {"add",
       [&] {
         TStringList keys;
         keys.Add("k1");
         keys.Add("k2");
         TIzbr izbr;
         TStringList help;
         izbr.Group = "target";
         izbr.Name = "%P%";
         izbr.Help = &help;
         izbr.QuelmorParam.FileName = "a.ltx";
         izbr.QuelmorParam.FullPath = GamePath + "a.ltx";
         izbr.QuelmorParam.Section = "s";
         AddParamsToIzbr(keys, izbr, 0, 1000, false);
       }},
  };
  for (const Kind& k : kinds) {
    for (const Command& c : commands) {
      SCOPED_TRACE(std::string(k.what) + ", " + c.what);
      fs::remove_all(root.Native() / "Pages");
      fs::create_directories(root.Native() / "Pages");
      WriteSourceGroup();
      const fs::path target = root.Native() / "Pages/target.izbr";
      k.make(target);
      const auto before = Files();
      ReturnsInTime(target, [&] {
        try {
          c.run();
          ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), k.message + IzbrPath + "target.izbr\". " + SysErrorMessage(k.err));
        }
      });
      EXPECT_EQ(Files(), before);
      EXPECT_FALSE(ui.ProgressShowing());
    }
  }
}

// Reading such a group or profile gives nothing, at once.
TEST_F(StoreHostile, ReadingSuchAGroupOrProfileReturnsAtOnce) {
  ASSERT_EQ(mkfifo((root.Native() / "Pages/g.izbr").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((root.Native() / "Profiles/p.prof").c_str(), 0600), 0);
  ReturnsInTime(root.Native() / "Pages/g.izbr", [&] {
    TStringList help;
    TIzbr izbr = IzbrToRead("g", 1, &help);
    EXPECT_FALSE(ReadIzbr(izbr));
    EXPECT_EQ(CountEntries("g", true), 0);
  });
  ReturnsInTime(root.Native() / "Profiles/p.prof", [&] {
    TProfPar prof = ProfToRead("p", 1);
    EXPECT_THROW(ReadProfPar(prof), EFOpenError);
    EXPECT_TRUE(ProfileIsSafe("p"));
  });
}

// A fresh program folder has neither "Pages\" nor "Profiles\": the first
// group or profile written makes its folder, with every missing folder above
// it, through the single writers and through a batch.
TEST_F(StoreHostile, TheFirstFileWrittenMakesItsFolder) {
  struct Case {
    const char* what;
    std::function<void()> write;
    std::vector<std::string> files;
  } cases[] = {
      {"a favourite",
       [&] {
         TStringList help;
         TIzbr izbr = MakeIzbr("g", "n", &help);
         WriteIzbr(izbr);
       },
       {"Pages/g.izbr"}},
      {"a profile entry",
       [&] {
         TProfPar prof = MakeProfPar("p", "n", 0);
         WriteProfPar(prof);
       },
       {"Profiles/p.prof"}},
      {"a batch",
       [&] {
         TEntryBatch batch;
         TStringList help;
         TIzbr izbr = MakeIzbr("g", "n", &help);
         batch.AppendIzbr(izbr);
         TProfPar prof = MakeProfPar("p", "n", 0);
         batch.AppendProfPar(prof);
         batch.Flush();
       },
       {"Pages/g.izbr", "Profiles/p.prof"}},
  };
  for (const Case& c : cases) {
    for (const std::string chain : {"", "deeper/still/"}) {
      SCOPED_TRACE(std::string(c.what) + " in \"" + chain + "\"");
      fs::remove_all(root.Native() / "Pages");
      fs::remove_all(root.Native() / "Profiles");
      fs::remove_all(root.Native() / "deeper");
      const AnsiString folder = chain.empty() ? AnsiString() : AnsiString("deeper\\still\\");
      IzbrPath = root.Win() + folder + "Pages\\";
      ProfPath = root.Win() + folder + "Profiles\\";
      c.write();
      for (const std::string& file : c.files) {
        const bool favourites = file.rfind("Pages/", 0) == 0;
        EXPECT_TRUE(root.Exists(chain + file)) << file;
        EXPECT_EQ(CountEntries(favourites ? "g" : "p", favourites), 1) << file;
      }
    }
  }
}
