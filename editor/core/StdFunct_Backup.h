#pragma once

#include <set>
#include <utility>

#include "core/ListViews.h"
#include "platform/AnsiString.h"
#include "platform/StringList.h"

// Backup sets: folders below the program folder's "Backup\", one per set,
// holding copies of game files (set folder + "\" + FileName + ".bak") in the
// folders of their game files. A copy is never replaced inside its set.

class TFileSession;
class TNoLinkFolder;

// The program folder's "Backup\\".
AnsiString BackupFolder();

// The folder of a file below the backup folder (Relative: set + "\\" +
// FileName + ".bak", or a name directly in it) and the file's name in it.
// Below the backup folder no link is followed (the folder itself may be
// one): a set folder or sub-folder that is a link is refused. With Create
// the missing folders are made; with ExactCase every name must be spelt as
// it is on disk. 0 or the errno-style reason.
int OpenBackupFolderOf(const AnsiString& Relative, bool Create, bool ExactCase, TNoLinkFolder& Folder,
                       AnsiString& Name);

// Copies GamePath + FileName into the set SetName (blank: the dated set of
// this minute). A missing game file, or a path that is no full drive path
// (no gamedata folder set), creates nothing. Raises the stream errors
// when the game file cannot be read or the copy cannot be written (also when
// a link stands in the copy's way); a copy that failed is never left in the
// set. With a session, the game file is read as the session holds it.
void BackupGameFile(const AnsiString& FileName, const AnsiString& SetName, TFileSession* Session = nullptr);

// Copies the backup copy CopyName (set + "\" + FileName + ".bak", relative to
// the backup folder) back over its game file, creating its folders. The old
// game file is replaced only once the whole copy stands beside it. False when
// the copy does not exist as a regular file reached without a link (or would
// restore outside the gamedata folder, or to a path that is no full drive
// path);
// raises the stream errors when the copy cannot be read or the game file not written.
bool RestoreBackupFile(const AnsiString& CopyName);

// Creates the missing folders of a drive path ("X:\..."); silent, stops at the
// first folder it cannot create.
void ForceDirs(const AnsiString& Path);

// Clears List and fills it with the backup copy names (node + "\" + child)
// selected in Tree: every child of a selected node, and every selected child.
void CollectSelectedTreePaths(const TTreeView& Tree, TStringList& List);

// The backups of one run over many entries: BackupGameFile(FileName, "") at
// each entry, as the run would make it, but a file already copied into the
// set of this minute is not looked for again in that set.
class TRunBackups {
 public:
  explicit TRunBackups(TFileSession* Session = nullptr) : session_(Session) {}
  void Copy(const AnsiString& FileName);

 private:
  TFileSession* session_;
  std::set<std::pair<AnsiString, AnsiString>> done_;  // set name, file name
};
