#include "core/Profile_Izbr_Function_Apply.h"

#include "core/Profile_Izbr_Function_GameFile.h"
#include "core/Profile_Izbr_Function_Store.h"
#include "core/StdFunct.h"
#include "core/UserInterface.h"

namespace {

void ApplyEntries(const AnsiString& Profile, int Count, int Step, bool ShowProgress, bool BackupFirst,
                  bool& SkipMissing, bool& AskMissing) {
  // An existing file without any section counts -1 and visits no entry.
  for (int i = 1; i <= Count; ++i) {
    // A click on Cancel is handled here, so the entry below is still written.
    Ui().ProcessMessages();
    TProfPar entry;
    entry.Profile = Profile;
    entry.Index = i;
    ReadProfPar(entry);
    if (entry.Enabled) {
      if (BackupFirst) BackupGameFile(entry.QuelmorParam.FileName, "");
      WriteParamToGameFile(entry.QuelmorParam, SkipMissing, AskMissing);
    }
    if (!ContinueWork) break;
    if (ShowProgress) Ui().SetGaugePos(i * Step);
  }
}

}  // namespace

void ApplyProfile(const AnsiString& Profile, bool ShowProgress, bool BackupFirst) {
  const int count = CountEntries(Profile, false);
  if (count == 0) return;
  const int step = 1000 / count;
  bool skipMissing = ProfileIsSafe(Profile);
  bool askMissing = false;
  if (ShowProgress) Ui().ProgressShow();
  ContinueWork = true;
  try {
    ApplyEntries(Profile, count, step, ShowProgress, BackupFirst, skipMissing, askMissing);
  } catch (...) {
    // The window has no close control and keeps the main window's tabs
    // disabled: it must not outlive the run.
    if (ShowProgress) Ui().ProgressClose();
    throw;
  }
  if (ShowProgress) Ui().ProgressClose();
}
