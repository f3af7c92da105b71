#include "core/Profile_Izbr_Function_Backup.h"

#include <algorithm>

#include "core/All_Dlg.h"
#include "core/Profile_Izbr_Function_Store.h"
#include "core/StdFunct.h"
#include "core/UserInterface.h"
#include "platform/CaseRules.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"

namespace {

// Inside the editor's multi-line messages a line break is LF then CR.
constexpr const char* kBreak = "\n\r";

// The copy's path below the backup folder: the tree's "\" + name of a copy
// outside any set is that name.
AnsiString CopyPath(const AnsiString& CopyName) {
  return !CopyName.empty() && CopyName[0] == '\\' ? CopyName.substr(1) : CopyName;
}

// The name after the last backslash, as the summaries list a copy.
AnsiString CopyFileName(const AnsiString& CopyName) {
  const auto pos = CopyName.rfind('\\');
  return pos == AnsiString::npos ? CopyName : CopyName.substr(pos + 1);
}

// Only a regular "*.bak" file below the backup folder, reached without a
// link and under exactly this name, is a copy to delete: the path lookup
// finds a name in another letter case when the exact one is gone, and a link
// may lead to any file.
bool DeleteBackupCopy(const AnsiString& relative) {
  if (!GameFileNameIsSafe(relative)) return false;
  TNoLinkFolder folder;
  AnsiString name;
  return OpenBackupFolderOf(relative, false, true, folder, name) == 0 && folder.DeleteRegularFile(name, "*.bak");
}

bool scanning = false;
bool scanAgain = false;

}  // namespace

bool ScanBackupCopies(std::vector<AnsiString>& Rows) {
  if (scanning) {
    scanAgain = true;
    return false;
  }
  scanning = true;
  struct Done {
    ~Done() { scanning = false; }
  } done;
  TStringList masks;
  masks.Add("*.bak");
  TStringList found;
  do {
    scanAgain = false;
    found.Clear();
    FindOwnFilesRecursive(BackupFolder(), masks, found);
  } while (scanAgain);
  std::vector<AnsiString>& rows = found.Strings();
  std::stable_sort(rows.begin(), rows.end(),
                   [](const AnsiString& a, const AnsiString& b) { return LocaleLessText(a, b); });
  Rows = std::move(rows);
  return true;
}

TTreeView GroupBackupCopies(const std::vector<AnsiString>& Rows) {
  TTreeView tree;
  // A set name that merely begins the row above ("mod" below "mod2\...")
  // is another set; only the very same name joins.
  for (const AnsiString& row : Rows) {
    const auto slash = row.find('\\');
    const AnsiString set = slash == AnsiString::npos ? AnsiString() : row.substr(0, slash);
    const AnsiString rest = slash == AnsiString::npos ? row : row.substr(slash + 1);
    if (tree.Nodes.empty() || set.empty() || tree.Nodes.back().Text != set) {
      TTreeNode node;
      node.Text = set;
      tree.Nodes.push_back(std::move(node));
    }
    TTreeNode child;
    child.Text = rest;
    tree.Nodes.back().Children.push_back(std::move(child));
  }
  return tree;
}

void OpenBackupCopies(const AnsiString& EditorPath, const TStringList& Copies) {
  if (Trim(EditorPath).empty()) return;
  for (const AnsiString& name : Copies.Strings()) ShellOpenWithProgram(EditorPath, BackupFolder() + CopyPath(name));
}

void RestoreBackupCopies(const TStringList& Copies) {
  if (AskDlg(Ansi("Восстановление..."), Ansi("Вы действительно хотите восстановить выбранные файлы?"), abYesNo) !=
      mrYes)
    return;
  AnsiString restored, notRestored;
  for (const AnsiString& name : Copies.Strings())
    (RestoreBackupFile(CopyPath(name)) ? restored : notRestored) += CopyFileName(name) + "; ";
  // The sixth letter of the second heading is a Latin "c", as the program has always shown it.
  Ui().ShowMessage(Ansi("Восстановленные Файлы:") + kBreak + restored + kBreak + kBreak +
                   Ansi("Невосcтановленные файлы: ") + kBreak + notRestored);
}

bool DeleteBackupCopies(const TStringList& Copies) {
  if (AskDlg(Ansi("Удаление..."), Ansi("Вы действительно хотите удалить выбранные файлы?"), abYesNo) != mrYes)
    return false;
  AnsiString deleted, notDeleted;
  for (const AnsiString& name : Copies.Strings())
    (DeleteBackupCopy(CopyPath(name)) ? deleted : notDeleted) += CopyFileName(name) + "; ";
  Ui().ShowMessage(Ansi("Удаленные Файлы:") + kBreak + deleted + kBreak + kBreak + Ansi("Неудаленные файлы: ") +
                   kBreak + notDeleted);
  return true;
}

bool BackupEntryFiles(const AnsiString& SourceName, const TListView& List, bool All, bool Favourites) {
  AnsiString setName = FormatBackupTime();
  if (InputTextDlg("BackUp", Ansi("Введите имя:"), setName) != mrOk) return false;
  // The group or profile file is read once for all rows, and for the count.
  TEntryBatch entries;
  if (entries.CountEntries(SourceName, Favourites) < 1) return false;

  std::vector<AnsiString> names;
  for (int r = 0; r < List.Count; ++r) {
    if (!All && !List.IsSelected(r)) continue;
    AnsiString fileName;
    if (Favourites) {
      // Only the game file's name is wanted: no help is read.
      TIzbr izbr;
      izbr.Group = SourceName;
      izbr.Index = r + 1;
      if (entries.ReadIzbr(izbr)) fileName = izbr.QuelmorParam.FileName;
    } else {
      TProfPar profPar;
      profPar.Profile = SourceName;
      profPar.Index = r + 1;
      if (entries.ReadProfPar(profPar)) fileName = profPar.QuelmorParam.FileName;
    }
    if (!fileName.empty()) names.push_back(fileName);
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const AnsiString& a, const AnsiString& b) { return LocaleLessText(a, b); });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const AnsiString& name : names) BackupGameFile(name, setName);
  return true;
}
