#pragma once

// The ini layer's own (no part of the platform's interface): what a
// TFileSession holds of the files its command meets.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "platform/IniCache.h"

// The session: the files one command met, by native name, each with its parse
// and, once changed, the identity it had at its first change (so that another
// name of the same file finds it too).

struct TFileSession::State {
  struct File {
    std::string native;
    std::shared_ptr<const ini_detail::ParsedIni> read;  // as met; taken as the file from then on
    // Changed in place only while nobody else holds it: a reader keeps the
    // parse it took.
    std::shared_ptr<ini_detail::ParsedIni> pending;
    AnsiString winPath;  // of the first change, for the writer and its error
    dev_t dev = 0;
    ino_t ino = 0;
    bool report = false;  // a failed write is reported (not only key deletions)
  };
  std::vector<std::unique_ptr<File>> files;
  std::unordered_map<std::string, File*> byNative;
  std::unordered_map<AnsiString, File*> byName;  // names that led to a file met
  std::vector<File*> order;                      // the changed files, in the order of their first change
  std::unordered_set<AnsiString> regular;        // names FileExists found a regular file under
  std::map<std::pair<dev_t, ino_t>, std::uint64_t> changes;
  std::optional<AnsiString> firstError;  // of a write made before Finish

  // The file of that name; a name is remembered once it led to a file.
  File& Named(const AnsiString& winPath);

  ini_detail::CurrentFile Load(const AnsiString& winPath);

  // The edit `makeEdit` gives for the file's parse (nullopt: nothing to
  // change) is made in the session, and true comes back. False leaves the
  // write to the way without a session: a file that is missing, unreadable
  // or refuses writing (the write then fails or creates the file at once).
  using MakeEdit = std::function<std::optional<ini_detail::IniEdit>(const ini_detail::ParsedIni&)>;
  bool Defer(const AnsiString& winPath, bool reportFailure, const MakeEdit& makeEdit);

  // The file's pending bytes go to the disk; the file is met anew afterwards.
  int Write(File& f);
};

namespace ini_detail {
// The file for a reader, through the session when there is one.
CurrentFile LoadFor(const AnsiString& winPath, TFileSession::State* session);
}  // namespace ini_detail
