#include "core/StdFunct_Search.h"

#include <set>
#include <vector>

#include "core/UserInterface.h"
#include "platform/Files.h"

namespace {

// Folder links may lead back into the tree; a folder seen before (same file
// identity) is not walked again, so the walk always ends.
class VisitedFolders {
 public:
  bool FirstVisit(const AnsiString& folder) {
    TFileIdentity id;
    if (!GetFileIdentity(folder, id)) return true;  // unlistable anyway: adds nothing below it
    return seen_.insert(id).second;
  }

 private:
  std::set<TFileIdentity> seen_;
};

void AppendSubFolders(const AnsiString& folder, VisitedFolders& visited, std::vector<AnsiString>& level,
                      TStringList& Dirs) {
  for (const TSearchRec& rec : ListFolder(folder, "*.*")) {
    if (!rec.Directory || rec.Hidden || rec.Name == "." || rec.Name == "..") continue;
    AnsiString sub = folder + rec.Name + "\\";
    if (!visited.FirstVisit(sub)) continue;
    level.push_back(sub);
    Dirs.Add(sub);
  }
}

}  // namespace

void FindFilesRecursive(const AnsiString& BaseDir, const TStringList& Masks, TStringList& Found) {
  if (BaseDir.empty()) return;
  TStringList dirs;
  ListSubDirs(BaseDir, dirs);
  FindFilesInDirs(dirs, Masks, Found, BaseDir);
}

void ListSubDirs(const AnsiString& BaseDir, TStringList& Dirs) {
  VisitedFolders visited;
  visited.FirstVisit(BaseDir);
  Dirs.Add(BaseDir);
  std::vector<AnsiString> current;
  AppendSubFolders(BaseDir, visited, current, Dirs);
  // Level by level without recursion, so a deep tree costs no call depth;
  // each level's folders are added as soon as they are found.
  std::vector<AnsiString> next;
  while (!current.empty()) {
    for (const AnsiString& folder : current) AppendSubFolders(folder, visited, next, Dirs);
    current.swap(next);
    next.clear();
  }
}

void FindFilesInDirs(const TStringList& Dirs, const TStringList& Masks, TStringList& Found, const AnsiString& BaseDir) {
  for (const AnsiString& mask : Masks.Strings()) {
    if (mask.empty()) continue;
    for (const AnsiString& folder : Dirs.Strings()) {
      const AnsiString relFolder = folder.size() > BaseDir.size() ? folder.substr(BaseDir.size()) : AnsiString();
      for (const TSearchRec& rec : ListFolder(folder, mask)) {
        Ui().ProcessMessages();
        Found.Add(relFolder + rec.Name);
      }
    }
  }
}
