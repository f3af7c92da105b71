/*
 * Carries out the search tab's commands on the rows the window collected. Section and key lists
 * come from the game file only when SearchFileReachable passes. An add command fills a default
 * favourite or profile entry from the selection, shows the add dialog and hands the names to the
 * add routine for the level. Opening and backup walk the file rows in order.
 */
#include "core/Profile_Izbr_Function_SearchTab.h"

#include <algorithm>
#include <set>

#include "core/All_Dlg.h"
#include "core/Profile_Izbr_Function_Add.h"
#include "core/StdFunct_Backup.h"
#include "platform/CaseRules.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StrUtils.h"

void SortSearchRows(std::vector<AnsiString>& Rows) {
  // Stable, so rows that LocaleLessText ranks equal, duplicates included, keep the order in which
  // they were found.
  std::stable_sort(Rows.begin(), Rows.end(),
                   [](const AnsiString& a, const AnsiString& b) { return LocaleLessText(a, b); });
}

namespace {

// Without a gamedata folder a relative path would read whatever the current
// folder holds.
bool SearchFileReachable(const AnsiString& FileName) {
  // Both tests must pass: the name must be one GameFileNameIsSafe accepts, and GamePath joined
  // with it must form a full drive path.
  return GameFileNameIsSafe(FileName) && IsFullDrivePath(GamePath + FileName);
}

// What the record of an add command holds of the selection: the current
// file, and the current section and key only as deep as the command goes.
TQuelmorParam SelectionForLevel(const TQuelmorParam& Selection, TSearchAddLevel Level) {
  TQuelmorParam param;
  param.FileName = Selection.FileName;
  param.FullPath = Selection.FullPath;
  // Relies on the enum order Files < Sections < Params: at Sections the record keeps the section
  // but leaves key and value empty; at Params it keeps all four fields.
  if (Level >= TSearchAddLevel::Sections) param.Section = Selection.Section;
  if (Level >= TSearchAddLevel::Params) {
    param.Param = Selection.Param;
    param.Value = Selection.Value;
  }
  return param;
}

const char kAddCaption[] = "Добавление...";

void AddIzbrFromSearch(TSearchAddLevel Level, const TStringList& Names, const TQuelmorParam& Selection, bool Backup) {
  // The help list is local, so izbr.Help points at it only until this function returns; the "%F%"
  // and "%P%" defaults are templates, not literal names.
  TStringList help = InitialValueHelp();
  TIzbr izbr;
  izbr.Group = "%F%";
  izbr.Name = "%P%";
  izbr.Help = &help;
  izbr.QuelmorParam = SelectionForLevel(Selection, Level);
  // A cancelled dialog, or a group name that TypedFileNameAccepted refuses, ends the command with
  // nothing added.
  if (AddIzbrDlg(Ansi(kAddCaption), true, izbr) != mrOk || !TypedFileNameAccepted(izbr.Group)) return;
  switch (Level) {
    case TSearchAddLevel::Files:
      AddFilesToIzbr(Names, izbr, Backup);
      break;
    case TSearchAddLevel::Sections:
      AddSectionsToIzbr(Names, izbr, 0, 1000, Backup);
      break;
    case TSearchAddLevel::Params:
      AddParamsToIzbr(Names, izbr, 0, 1000, Backup);
      break;
  }
}

void AddProfFromSearch(TSearchAddLevel Level, const TStringList& Names, const TQuelmorParam& Selection, bool Backup) {
  TProfPar profPar;
  profPar.Profile = "%F%";
  profPar.ProfName = "%P%";
  // Unlike the favourite, a profile entry carries no help and starts enabled and not marked for
  // removal.
  profPar.Enabled = true;
  profPar.Remove = false;
  profPar.QuelmorParam = SelectionForLevel(Selection, Level);
  if (AddProfDlg(Ansi(kAddCaption), true, profPar) != mrOk || !TypedFileNameAccepted(profPar.Profile)) return;
  switch (Level) {
    case TSearchAddLevel::Files:
      AddFilesToProf(Names, profPar, Backup);
      break;
    case TSearchAddLevel::Sections:
      AddSectionsToProf(Names, profPar, 0, 1000, Backup);
      break;
    case TSearchAddLevel::Params:
      AddParamsToProf(Names, profPar, 0, 1000, Backup);
      break;
  }
}

}  // namespace

void ReadSearchFileSections(const AnsiString& FileName, TStringList& Sections) {
  Sections.Clear();
  if (SearchFileReachable(FileName)) TIniFile(GamePath + FileName).ReadSectionNames(Sections);
}

void ReadSearchSectionKeys(const AnsiString& FileName, const AnsiString& Section, TStringList& Keys) {
  Keys.Clear();
  if (SearchFileReachable(FileName)) TIniFile(GamePath + FileName).ReadKeyNames(Section, Keys);
}

bool AddFromSearch(TSearchAddLevel Level, bool Favourites, const TStringList& Names, const TQuelmorParam& Selection,
                   bool Backup) {
  // Set before either return, so even a file command without names leaves ContinueWork on.
  ContinueWork = true;
  // Only the file level checks for names; an empty list of sections or keys still opens the
  // dialog.
  if (Level == TSearchAddLevel::Files && Names.Empty()) return false;
  if (Favourites)
    AddIzbrFromSearch(Level, Names, Selection, Backup);
  else
    AddProfFromSearch(Level, Names, Selection, Backup);
  return true;
}

void OpenSearchFiles(const AnsiString& EditorPath, const TStringList& Files) {
  // A blank or whitespace-only editor path starts nothing; otherwise each row is opened on its
  // own, duplicates included.
  if (Trim(EditorPath).empty()) return;
  for (const AnsiString& row : Files.Strings()) ShellOpenWithProgram(EditorPath, GamePath + row);
}

bool BackupSearchFiles(const TStringList& Files) {
  AnsiString setName = FormatBackupTime();
  // The offered name is the current backup time; cancelling returns false before any file is
  // copied.
  if (InputTextDlg("BackUp", Ansi("Введите имя:"), setName) != mrOk) return false;
  // A file found by two masks stands twice; with a cleared name its second
  // copy could otherwise land in the next minute's set.
  std::set<AnsiString> done;
  for (const AnsiString& row : Files.Strings())
    if (done.insert(row).second) BackupGameFile(row, setName);
  return true;
}
