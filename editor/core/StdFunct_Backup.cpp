#include "core/StdFunct_Backup.h"

#include <cerrno>
#include <string>

#include "core/StdFunct.h"
#include "core/UserInterface.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"

namespace {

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

}  // namespace

AnsiString BackupFolder() { return ProgramFolder() + "Backup\\"; }

int OpenBackupFolderOf(const AnsiString& Relative, bool Create, bool ExactCase, TNoLinkFolder& Folder,
                       AnsiString& Name) {
  const auto slash = Relative.find_last_of("\\/");
  Name = slash == AnsiString::npos ? Relative : Relative.substr(slash + 1);
  TNoLinkFolder backup;
  if (const int e = backup.Open(BackupFolder()); e != 0) return e;
  return backup.Folder(slash == AnsiString::npos ? AnsiString() : Relative.substr(0, slash), Create, ExactCase, Folder);
}

void BackupGameFile(const AnsiString& FileName, const AnsiString& SetName, TFileSession* Session) {
  Ui().ProcessMessages();
  const AnsiString gameFile = GamePath + FileName;
  const auto exists = [&] { return Session != nullptr ? Session->FileExists(gameFile) : FileExists(gameFile); };
  // A name leaving the gamedata folder would put its copy outside the set;
  // without a gamedata folder the name would be taken in the current folder.
  if (!GameFileNameIsSafe(FileName) || !IsFullDrivePath(gameFile) || !exists()) return;
  ForceDirs(BackupFolder());
  const AnsiString setName = Trim(SetName).empty() ? FormatBackupTime() : SafeSetName(SetName);
  const AnsiString copyName = setName + "\\" + FileName + ".bak";
  const AnsiString copy = BackupFolder() + copyName;
  // A link below the backup folder would put the copy somewhere else.
  TNoLinkFolder folder;
  AnsiString name;
  if (const int e = OpenBackupFolderOf(copyName, true, false, folder, name); e != 0)
    throw EFCreateError(CannotCreateFileText(copy, e));
  auto taken = [&] {
    switch (folder.Kind(name)) {
      case TNoLinkFolder::TKind::none:
        return 0;
      case TNoLinkFolder::TKind::file:
        return -1;  // the set's copy, which is never replaced
      case TNoLinkFolder::TKind::link:
        return ELOOP;
      case TNoLinkFolder::TKind::folder:
        return EISDIR;
      default:
        return EEXIST;
    }
  };
  if (const int e = taken(); e != 0) {
    if (e < 0) return;
    throw EFCreateError(CannotCreateFileText(copy, e));
  }
  std::string bytes;
  int err = 0;
  const bool read =
      Session != nullptr ? Session->ReadFileBytes(gameFile, bytes, &err) : ReadFileBytes(gameFile, bytes, &err);
  if (!read) throw EFOpenError(CannotOpenFileText(gameFile, err));
  // Written to a temporary file and renamed into place: a copy that fails
  // midway never stands in the set, where it could never be replaced.
  if (const int e = folder.CreateNewFile(name, bytes); e != 0) {
    if (e == EEXIST && taken() < 0) return;  // made meanwhile by another run
    throw EFCreateError(CannotCreateFileText(copy, e));
  }
}

bool RestoreBackupFile(const AnsiString& CopyName) {
  const auto firstSlash = CopyName.find('\\');
  AnsiString relative = firstSlash == AnsiString::npos ? CopyName : CopyName.substr(firstSlash + 1);
  relative.resize(relative.size() > 4 ? relative.size() - 4 : 0);
  const AnsiString gameFile = GamePath + relative;
  // Without a gamedata folder the game file would land in the current folder.
  if (!GameFileNameIsSafe(relative) || !IsFullDrivePath(gameFile)) return false;
  // Only a copy reached without a link is one: anything else may be any file.
  TNoLinkFolder folder;
  AnsiString name;
  if (OpenBackupFolderOf(CopyName, false, false, folder, name) != 0 || folder.Kind(name) != TNoLinkFolder::TKind::file)
    return false;
  std::string bytes;
  if (const int e = folder.ReadRegularFile(name, bytes); e != 0) {
    if (e == ENOENT || e == ELOOP) return false;  // gone, or a link put in its place
    throw EFOpenError(CannotOpenFileText(BackupFolder() + CopyName, e));
  }
  ForceDirs(ExtractFilePath(gameFile));
  // The whole copy is written beside the game file and then renamed over it,
  // so a failure leaves the old game file as it was.
  if (const int e = TryWriteFileAtomic(gameFile, bytes); e != 0) throw EFCreateError(CannotCreateFileText(gameFile, e));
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
  BackupGameFile(FileName, "", session_);
  // Remembered only when the copy now stands in that set: the minute did not
  // turn meanwhile, and the game file was there to be copied (one created
  // later in the run is copied at its next entry).
  const AnsiString gameFile = GamePath + FileName;
  if (FormatBackupTime() == set && (session_ != nullptr ? session_->FileExists(gameFile) : FileExists(gameFile)))
    done_.insert({set, FileName});
}
