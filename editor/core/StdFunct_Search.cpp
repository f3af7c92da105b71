#include "core/StdFunct_Search.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <set>
#include <vector>

#include "core/UserInterface.h"
#include "platform/AtomicWriter.h"
#include "platform/Files.h"

namespace {

// Folder links may lead back into the tree; a folder seen before (same file
// identity) is not walked again, so the walk always ends.
class VisitedFolders {
 public:
  // An identity that cannot be found is a folder that adds nothing below it.
  bool FirstVisit(const std::optional<TFileIdentity>& id) { return !id || seen_.insert(*id).second; }

 private:
  std::set<TFileIdentity> seen_;
};

// Walks the folder `base` and every folder below it breadth first: the base
// folder, then every folder one level down, and so on; within a level the
// sub-folders of an earlier folder come first. Each folder is listed once and
// handed to visit with its path relative to the base ("" or "a\\b\\"), its
// entries and itself. Hidden folders and what lies below them are left out;
// the folders below the base are reached through the names read.
template <class Folder, class Visit>
void WalkFolders(Folder base, const Visit& visit) {
  struct Pending {
    Folder folder;
    AnsiString relative;
  };
  VisitedFolders visited;
  TFileIdentity baseId;
  visited.FirstVisit(base.Identity(baseId) ? std::optional(baseId) : std::nullopt);
  std::deque<Pending> queue;
  queue.push_back({std::move(base), AnsiString()});
  while (!queue.empty()) {
    const Pending current = std::move(queue.front());
    queue.pop_front();
    const std::vector<TSearchRec> entries = current.folder.Entries();
    for (const TSearchRec& rec : entries) {
      if (!rec.Directory || rec.Hidden || rec.Name == "." || rec.Name == "..") continue;
      if (!visited.FirstVisit(rec.Identity)) continue;
      queue.push_back({current.folder.Sub(rec), current.relative + rec.Name + "\\"});
    }
    visit(current.relative, entries, current.folder);
  }
}

// A name a folder listing gives that is no match whatever the mask: the
// listing's own entries for the folder and its parent, the temporary files
// of whole-file writes, and links below the editor's own tree (only its
// listings tell links).
bool NeverFound(const TSearchRec& rec) {
  return rec.NativeName == "." || rec.NativeName == ".." || rec.Link || IsWriterTempFile(rec.NativeName);
}

// Matches of every mask line, one bucket per line, so that the result can
// come mask by mask although each folder is listed only once.
class MaskBuckets {
 public:
  explicit MaskBuckets(const TStringList& Masks) : masks_(Masks.Strings()), found_(masks_.size()) {}

  bool Empty() const {
    return std::all_of(masks_.begin(), masks_.end(), [](const AnsiString& m) { return m.empty(); });
  }

  void Match(const AnsiString& relFolder, const std::vector<TSearchRec>& entries) {
    for (const TSearchRec& rec : entries) {
      if (NeverFound(rec)) continue;
      for (std::size_t i = 0; i < masks_.size(); ++i)
        if (!masks_[i].empty() && MatchesMask(rec.Name, masks_[i])) found_[i].push_back(relFolder + rec.Name);
    }
  }

  // Pending window messages run once per match, as the user expects of a long search.
  void AppendTo(TStringList& Found) const {
    for (const std::vector<AnsiString>& bucket : found_)
      for (const AnsiString& match : bucket) {
        Ui().ProcessMessages();
        Found.Add(match);
      }
  }

 private:
  std::vector<AnsiString> masks_;
  std::vector<std::vector<AnsiString>> found_;
};

}  // namespace

void FindFilesRecursive(const AnsiString& BaseDir, const TStringList& Masks, TStringList& Found) {
  if (BaseDir.empty()) return;
  MaskBuckets buckets(Masks);
  if (buckets.Empty()) return;
  WalkFolders(TResolvedFolder(BaseDir), [&](const AnsiString& relFolder, const std::vector<TSearchRec>& entries,
                                            const TResolvedFolder&) { buckets.Match(relFolder, entries); });
  buckets.AppendTo(Found);
}

void FindOwnFilesRecursive(const AnsiString& BaseDir, const TStringList& Masks, TStringList& Found) {
  if (BaseDir.empty()) return;
  MaskBuckets buckets(Masks);
  if (buckets.Empty()) return;
  TNoLinkFolder base;
  if (base.Open(BaseDir) != 0) return;
  WalkFolders(std::move(base),
              [&](const AnsiString& relFolder, const std::vector<TSearchRec>& entries, const TNoLinkFolder& folder) {
                folder.RemoveStaleWriterTemps(entries);
                buckets.Match(relFolder, entries);
              });
  buckets.AppendTo(Found);
}

void ListSubDirs(const AnsiString& BaseDir, TStringList& Dirs) {
  WalkFolders(TResolvedFolder(BaseDir), [&](const AnsiString& relFolder, const std::vector<TSearchRec>&,
                                            const TResolvedFolder&) { Dirs.Add(BaseDir + relFolder); });
}

void FindFilesInDirs(const TStringList& Dirs, const TStringList& Masks, TStringList& Found, const AnsiString& BaseDir) {
  MaskBuckets buckets(Masks);
  if (buckets.Empty()) return;
  for (const AnsiString& folder : Dirs.Strings()) {
    const AnsiString relFolder = folder.size() > BaseDir.size() ? folder.substr(BaseDir.size()) : AnsiString();
    buckets.Match(relFolder, TResolvedFolder(folder).Entries());
  }
  buckets.AppendTo(Found);
}
