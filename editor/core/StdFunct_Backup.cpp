#include "core/StdFunct_Backup.h"

#include "core/StdFunct.h"
#include "core/UserInterface.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"

namespace {

AnsiString BackupFolder() { return ProgramFolder() + "Backup\\"; }

// A set name is one folder directly below the backup folder: restoring takes
// the set to end at the first backslash, so separators, a drive colon and the
// "." and ".." names would put copies elsewhere or restore them to the wrong
// file, and a leading "." would hide the set from the backup tab's scan. Such
// characters become "_".
AnsiString SafeSetName(const AnsiString& SetName) {
  AnsiString name = SetName;
  for (char& c : name) {
    if (c == '\\' || c == '/' || c == ':') c = '_';
  }
  if (!name.empty() && name[0] == '.') name[0] = '_';
  return name;
}

// Everything up to and including the last backslash; empty without one.
AnsiString FolderPart(const AnsiString& path) {
  const auto pos = path.rfind('\\');
  return pos == AnsiString::npos ? AnsiString() : path.substr(0, pos + 1);
}

}  // namespace

void BackupGameFile(const AnsiString& FileName, const AnsiString& SetName) {
  Ui().ProcessMessages();
  const AnsiString gameFile = GamePath + FileName;
  // A name leaving the gamedata folder would put its copy outside the set;
  // without a gamedata folder the name would be taken in the current folder.
  if (!GameFileNameIsSafe(FileName) || !IsFullDrivePath(gameFile) || !FileExists(gameFile)) return;
  ForceDirs(BackupFolder());
  const AnsiString setName = Trim(SetName).empty() ? FormatBackupTime() : SafeSetName(SetName);
  const AnsiString setFolder = BackupFolder() + setName + "\\";
  ForceDirs(setFolder + FolderPart(FileName));
  const AnsiString copy = setFolder + FileName + ".bak";
  if (FileExists(copy)) return;
  // Written to a temporary file and renamed into place: a copy that fails
  // midway never stands in the set, where it could never be replaced.
  CopyFileBytes(gameFile, copy);
}

bool RestoreBackupFile(const AnsiString& CopyName) {
  const auto firstSlash = CopyName.find('\\');
  AnsiString relative = firstSlash == AnsiString::npos ? CopyName : CopyName.substr(firstSlash + 1);
  relative.resize(relative.size() > 4 ? relative.size() - 4 : 0);
  const AnsiString gameFile = GamePath + relative;
  const AnsiString copy = BackupFolder() + CopyName;
  // Without a gamedata folder the game file would land in the current folder.
  if (!FileExists(copy) || !GameFileNameIsSafe(relative) || !IsFullDrivePath(gameFile)) return false;
  ForceDirs(ExtractFilePath(gameFile));
  // The whole copy is written beside the game file and then renamed over it,
  // so a failure leaves the old game file as it was.
  CopyFileBytes(copy, gameFile);
  return true;
}

void ForceDirs(const AnsiString& Path) {
  try {
    AnsiString path = Trim(Path);
    if (path.empty()) return;
    if (path.back() != '\\') path += '\\';
    if (path.size() < 4 || path[1] != ':') return;
    AnsiString walked = path.substr(0, 3);
    std::size_t start = 3;
    while (start < path.size()) {
      const std::size_t end = path.find('\\', start);
      walked += path.substr(start, end - start + 1);
      start = end + 1;
      if (DirectoryExists(walked)) continue;
      if (!CreateDir(walked)) return;
    }
  } catch (...) {
    // Creating folders is best effort; the copy that needs them reports the failure.
  }
}

void CollectSelectedTreePaths(const TTreeView& Tree, TStringList& List) {
  List.Clear();
  // Tree order over every level; only nodes with children yield names.
  auto walk = [&List](const std::vector<TTreeNode>& nodes, auto& self) -> void {
    for (const TTreeNode& node : nodes) {
      for (const TTreeNode& child : node.Children) {
        if (node.Selected || child.Selected) List.Add(node.Text + "\\" + child.Text);
      }
      self(node.Children, self);
    }
  };
  walk(Tree.Nodes, walk);
}

void TRunBackups::Copy(const AnsiString& FileName) {
  const AnsiString set = FormatBackupTime();
  if (done_.count({set, FileName}) > 0) {
    // The pump BackupGameFile would have let run.
    Ui().ProcessMessages();
    return;
  }
  BackupGameFile(FileName, "");
  // Remembered only when the copy now stands in that set: the minute did not
  // turn meanwhile, and the game file was there to be copied (one created
  // later in the run is copied at its next entry).
  if (FormatBackupTime() == set && FileExists(GamePath + FileName)) done_.insert({set, FileName});
}
