#pragma once

// The ini layer's own (no part of the platform's interface): TIniFile's
// reading of a file, through the cache of parses of files that stayed as
// they were, and the whole-file write that leaves its bytes in the cache.

#include <memory>
#include <string>

#include "platform/IniParse.h"

namespace ini_detail {

enum class ReadResult { ok, missing, failed };

struct CurrentFile {
  ReadResult result = ReadResult::missing;
  std::shared_ptr<const ParsedIni> ini;  // never null
};

// The file as it is on disk now, parsed.
CurrentFile LoadCurrent(const std::string& native);
// The cache forgets the file.
void DropCached(const std::string& native);
// The write of a parse a session holds: what it holds aside is made first,
// so the file gets the bytes in full; 0 or the errno-style reason.
int WriteHeld(const std::string& native, const AnsiString& winPath, const std::shared_ptr<ParsedIni>& ini);

}  // namespace ini_detail
