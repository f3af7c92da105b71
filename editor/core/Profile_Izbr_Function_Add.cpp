#include "core/Profile_Izbr_Function_Add.h"

#include <optional>
#include <utility>

#include "core/Profile_Izbr_Function_GameFile.h"
#include "core/Profile_Izbr_Function_Store.h"
#include "core/StdFunct_Backup.h"
#include "core/UserInterface.h"
#include "platform/IniFiles.h"

const char kFirstAddBackupSet[] = "[first]";

TStringList InitialValueHelp() {
  TStringList lines;
  lines.Add(Ansi("Первоначальное значение:"));
  lines.Add("=============================");
  lines.Add("%V%");
  lines.Add("=============================");
  return lines;
}

namespace {

// What differs between adding favourites and adding profile entries.
struct TIzbrKind {
  using Record = TIzbr;
  static void Append(TEntryBatch& Batch, TIzbr& Izbr) { Batch.AppendIzbr(Izbr); }
};
struct TProfKind {
  using Record = TProfPar;
  static void Append(TEntryBatch& Batch, TProfPar& ProfPar) { Batch.AppendProfPar(ProfPar); }
};

// The adds nested in a bigger add leave the window to the level that showed it.
bool ShowsProgress(bool Always) { return Always || !Ui().ProgressShowing(); }

// The targets of one call: the outermost level owns them and writes them at
// its end (Finish); an error on the way writes what was appended before it,
// as single writes would have left it, and the error goes on.
class TTargets {
 public:
  explicit TTargets(TEntryBatch* Outer) : batch_(Outer ? Outer : &own_.emplace()) {}
  TEntryBatch& Batch() { return *batch_; }
  void Finish() {
    if (own_) own_->Flush();
  }

 private:
  std::optional<TEntryBatch> own_;
  TEntryBatch* batch_;
};

// Names are only read from a game file below the gamedata folder; without a
// gamedata folder a relative path would read whatever the current folder holds.
bool GameFileReachable(const TQuelmorParam& Param) {
  return IsFullDrivePath(Param.FullPath) && GameFileNameIsSafe(Param.FileName);
}

void AdvanceGauge(int Step) { Ui().SetGaugePos(Ui().GaugePos() + Step); }

template <typename Kind>
void AddKeys(TEntryBatch* Outer, const TStringList& Params, typename Kind::Record Copy, int From, int To, bool Backup) {
  TProgressWindow window(ShowsProgress(false));
  TTargets targets(Outer);
  const int step = Params.Empty() ? 0 : (To - From) / Params.Count();
  Ui().SetGaugePos(From);
  for (const AnsiString& key : Params.Strings()) {
    Ui().ProcessMessages();
    Copy.QuelmorParam.Param = key;
    ReadWholeParamFromGameFile(Copy.QuelmorParam, &targets.Batch().Files());
    Copy.Index = 0;
    Kind::Append(targets.Batch(), Copy);
    AdvanceGauge(step);
    if (!ContinueWork) break;
  }
  targets.Finish();
  if (Backup) BackupGameFile(Copy.QuelmorParam.FileName, kFirstAddBackupSet);
}

template <typename Kind>
void AddSections(TEntryBatch* Outer, const TStringList& Sections, typename Kind::Record Copy, int From, int To,
                 bool Backup) {
  TProgressWindow window(ShowsProgress(false));
  TTargets targets(Outer);
  const int step = Sections.Empty() ? 0 : (To - From) / Sections.Count();
  const bool reachable = GameFileReachable(Copy.QuelmorParam);
  const TIniFile game(Copy.QuelmorParam.FullPath, &targets.Batch().Files());
  TStringList keys;
  for (int j = 0; j < Sections.Count(); ++j) {
    Ui().ProcessMessages();
    Copy.QuelmorParam.Section = Sections[j];
    keys.Clear();
    // Every key, also behind what a key list buffer could hold.
    if (reachable) game.ReadKeyNames(Sections[j], keys);
    AddKeys<Kind>(&targets.Batch(), keys, Copy, From + j * step, From + j * step + step, false);
    if (!ContinueWork) break;
  }
  targets.Finish();
  if (Backup) BackupGameFile(Copy.QuelmorParam.FileName, kFirstAddBackupSet);
}

template <typename Kind>
void AddFiles(const TStringList& Files, typename Kind::Record Copy, bool Backup) {
  if (Files.Empty()) return;
  TProgressWindow window(ShowsProgress(true));
  TTargets targets(nullptr);
  TStringList sections;
  const int step = 1000 / Files.Count();
  for (int i = 0; i < Files.Count(); ++i) {
    Ui().ProcessMessages();
    Copy.QuelmorParam.FileName = Files[i];
    Copy.QuelmorParam.FullPath = GamePath + Files[i];
    sections.Clear();
    if (GameFileReachable(Copy.QuelmorParam))
      TIniFile(Copy.QuelmorParam.FullPath, &targets.Batch().Files()).ReadSectionNames(sections);
    AddSections<Kind>(&targets.Batch(), sections, Copy, i * step, i * step + step, false);
    if (Backup) BackupGameFile(Files[i], kFirstAddBackupSet);
    if (!ContinueWork) break;
  }
  targets.Finish();
}

}  // namespace

void AddParamsToIzbr(const TStringList& Params, TIzbr Izbr, int From, int To, bool Backup) {
  AddKeys<TIzbrKind>(nullptr, Params, std::move(Izbr), From, To, Backup);
}

void AddSectionsToIzbr(const TStringList& Sections, TIzbr Izbr, int From, int To, bool Backup) {
  AddSections<TIzbrKind>(nullptr, Sections, std::move(Izbr), From, To, Backup);
}

void AddFilesToIzbr(const TStringList& Files, TIzbr Izbr, bool Backup) {
  AddFiles<TIzbrKind>(Files, std::move(Izbr), Backup);
}

void AddParamsToProf(const TStringList& Params, TProfPar ProfPar, int From, int To, bool Backup) {
  AddKeys<TProfKind>(nullptr, Params, std::move(ProfPar), From, To, Backup);
}

void AddSectionsToProf(const TStringList& Sections, TProfPar ProfPar, int From, int To, bool Backup) {
  AddSections<TProfKind>(nullptr, Sections, std::move(ProfPar), From, To, Backup);
}

void AddFilesToProf(const TStringList& Files, TProfPar ProfPar, bool Backup) {
  AddFiles<TProfKind>(Files, std::move(ProfPar), Backup);
}
