#include "core/Profile_Izbr_Function_Apply.h"

#include "core/Profile_Izbr_Function_GameFile.h"
#include "core/Profile_Izbr_Function_Store.h"
#include "core/StdFunct.h"
#include "core/StdFunct_Backup.h"
#include "core/UserInterface.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"

namespace {

void ApplyEntries(TEntryBatch& Run, const AnsiString& Profile, int Count, int Step, bool ShowProgress, bool BackupFirst,
                  bool& SkipMissing, bool& AskMissing) {
  // An existing file without any section counts -1 and visits no entry.
  if (Count < 1) return;
  for (int i = 1; i <= Count; ++i) {
    // A click on Cancel is handled here, so the entry below is still written.
    Ui().ProcessMessages();
    TProfPar entry;
    entry.Profile = Profile;
    entry.Index = i;
    Run.ReadProfPar(entry);
    if (entry.Enabled) {
      if (BackupFirst) Run.Backup(entry.QuelmorParam.FileName);
      WriteParamToGameFile(entry.QuelmorParam, SkipMissing, AskMissing, &Run.Files());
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
  TProgressWindow window(ShowProgress);
  ContinueWork = true;
  // One whole-file write per game file for the run instead of one per
  // entry; reads and backup copies in the run see the held-back changes.
  // The profile is loaded once for the run: the progress window keeps every
  // other command away, so only an entry that writes into the profile file
  // itself can change it, and then it is loaded again. The entries before an
  // error stay written (the end of the run writes them), and the error that
  // ended the run is the one reported.
  TEntryBatch run;
  ApplyEntries(run, Profile, count, step, ShowProgress, BackupFirst, skipMissing, askMissing);
  run.Flush();
}
