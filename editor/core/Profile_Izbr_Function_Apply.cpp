#include "core/Profile_Izbr_Function_Apply.h"

#include <map>
#include <memory>

#include "core/Profile_Izbr_Function_GameFile.h"
#include "core/Profile_Izbr_Function_Store.h"
#include "core/StdFunct.h"
#include "core/UserInterface.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"

namespace {

// The profile, loaded once for the run: the progress window keeps every
// other command away, so only an entry that writes into the profile file
// itself can change it, and then it is loaded again.
class TLoadedProfile {
 public:
  explicit TLoadedProfile(const AnsiString& Profile) : path_(ProfFileName(Profile)) { Load(); }

  const TMemIniFile& File() const { return *file_; }

  // After a write into GameFile (a full path): reload when that was the profile.
  void Written(const AnsiString& GameFile) {
    auto [it, added] = isProfile_.try_emplace(GameFile, false);
    // Names do not change their file during the run, so one look per name serves.
    if (added) {
      TFileIdentity game, profile;
      it->second = GetFileIdentity(GameFile, game) && GetFileIdentity(path_, profile) && game == profile;
    }
    if (it->second) Load();
  }

 private:
  void Load() { file_ = std::make_unique<TMemIniFile>(path_); }

  AnsiString path_;
  std::unique_ptr<TMemIniFile> file_;
  std::map<AnsiString, bool> isProfile_;
};

void ApplyEntries(const AnsiString& Profile, int Count, int Step, bool ShowProgress, bool BackupFirst,
                  bool& SkipMissing, bool& AskMissing) {
  // An existing file without any section counts -1 and visits no entry.
  if (Count < 1) return;
  TLoadedProfile profile(Profile);
  for (int i = 1; i <= Count; ++i) {
    // A click on Cancel is handled here, so the entry below is still written.
    Ui().ProcessMessages();
    TProfPar entry;
    entry.Profile = Profile;
    entry.Index = i;
    ReadProfParFrom(profile.File(), entry);
    if (entry.Enabled) {
      if (BackupFirst) BackupGameFile(entry.QuelmorParam.FileName, "");
      if (WriteParamToGameFile(entry.QuelmorParam, SkipMissing, AskMissing))
        profile.Written(entry.QuelmorParam.FullPath);
    }
    if (!ContinueWork) break;
    if (ShowProgress) Ui().SetGaugePos(i * Step);
  }
}

}  // namespace

void ApplyProfile(const AnsiString& Profile, bool ShowProgress, bool BackupFirst) {
  const int count = CountEntries(Profile, false);
  // A file without any section counts -1: it has no entries either, and is
  // applied as nothing, silently.
  if (count <= 0) return;
  const int step = 1000 / count;
  bool skipMissing = ProfileIsSafe(Profile);
  bool askMissing = false;
  if (ShowProgress) Ui().ProgressShow();
  ContinueWork = true;
  try {
    // One whole-file write per game file for the run instead of one per
    // entry; reads and backup copies in the run see the held-back changes.
    TIniWriteSession session;
    try {
      ApplyEntries(Profile, count, step, ShowProgress, BackupFirst, skipMissing, askMissing);
    } catch (...) {
      // The entries before the error stay written; the error that ended
      // the run is the one reported, not a later failure to write.
      try {
        session.Flush();
      } catch (...) {
      }
      throw;
    }
    session.Flush();
  } catch (...) {
    // The window has no close control and keeps the main window's tabs
    // disabled: it must not outlive the run.
    if (ShowProgress) Ui().ProgressClose();
    throw;
  }
  if (ShowProgress) Ui().ProgressClose();
}
