#include "core/StdFunct.h"

#include <cstring>

#include "platform/CaseRules.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"

AnsiString GamePath;
AnsiString IzbrPath;
AnsiString ProfPath;
bool ContinueWork = false;
bool FillingPanel = false;

void ClearQuelmorParam(TQuelmorParam& Param) {
  Param.FullPath.clear();
  Param.FileName.clear();
  Param.Section.clear();
  Param.Param.clear();
  Param.Value.clear();
}

bool GameFileNameIsSafe(std::string_view FileName) {
  if (FileName.empty()) return false;
  if (FileName.size() >= 2 && FileName[1] == ':') return false;
  if (FileName[0] == '\\' || FileName[0] == '/') return false;
  // One pass over the name: no part between separators (or the ends) is "..".
  std::size_t start = 0;
  for (std::size_t i = 0; i <= FileName.size(); ++i) {
    if (i < FileName.size() && FileName[i] != '\\' && FileName[i] != '/') continue;
    if (i - start == 2 && FileName[start] == '.' && FileName[start + 1] == '.') return false;
    start = i + 1;
  }
  return true;
}

bool NewEntryFileNameIsValid(std::string_view Name) {
  if (Name.empty() || Name == "." || Name == "..") return false;
  for (const char c : Name) {
    // A control character cuts the path at a NUL and breaks the lists of
    // names at a line end.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

bool IsFullDrivePath(std::string_view Path) {
  if (Path.size() < 3 || Path[1] != ':' || (Path[2] != '\\' && Path[2] != '/')) return false;
  const unsigned char d = static_cast<unsigned char>(Path[0]);
  return (d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z');
}

bool ParamIsComplete(std::string_view FullPath, std::string_view FileName, std::string_view Section,
                     std::string_view Param) {
  return IsFullDrivePath(FullPath) && GameFileNameIsSafe(FileName) && !Section.empty() && !Param.empty();
}

bool ParamIsComplete(const TQuelmorParam& Param) {
  return ParamIsComplete(Param.FullPath, Param.FileName, Param.Section, Param.Param);
}

bool IzbrIsComplete(const TIzbr& Izbr) {
  return !Izbr.Group.empty() && !Izbr.Name.empty() && GameFileNameIsSafe(Izbr.QuelmorParam.FileName) &&
         !Izbr.QuelmorParam.Section.empty() && !Izbr.QuelmorParam.Param.empty();
}

namespace {

// Where the pattern next stands in the text from `from` on, letters in
// either case; npos when nowhere.
std::size_t FindNoCase(const AnsiString& Text, std::string_view Pattern, std::size_t from) {
  if (Pattern.empty() || from > Text.size() || Text.size() - from < Pattern.size()) return AnsiString::npos;
  const char* const data = Text.data();
  const std::size_t last = Text.size() - Pattern.size();  // the last place a match can start
  const auto restMatches = [&](std::size_t i) {
    for (std::size_t k = 1; k < Pattern.size(); ++k)
      if (AsciiLowerChar(static_cast<unsigned char>(data[i + k])) !=
          AsciiLowerChar(static_cast<unsigned char>(Pattern[k])))
        return false;
    return true;
  };
  const unsigned char first = AsciiLowerChar(static_cast<unsigned char>(Pattern[0]));
  if (first < 'a' || first > 'z') {
    // A first byte that is no letter ("%" of every template field) has no
    // other case: its places are found by a byte search.
    for (std::size_t i = from; i <= last; ++i) {
      const void* hit = std::memchr(data + i, Pattern[0], last - i + 1);
      if (hit == nullptr) return AnsiString::npos;
      i = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      if (restMatches(i)) return i;
    }
    return AnsiString::npos;
  }
  for (std::size_t i = from; i <= last; ++i)
    if (AsciiLowerChar(static_cast<unsigned char>(data[i])) == first && restMatches(i)) return i;
  return AnsiString::npos;
}

}  // namespace

AnsiString ReplaceNoCase(const AnsiString& Text, const AnsiString& NewText, const AnsiString& Pattern) {
  if (Text.empty() || Pattern.empty()) return Text;
  AnsiString result;
  result.reserve(Text.size());
  // Text between matches is copied in runs.
  std::size_t copied = 0;
  for (std::size_t at = FindNoCase(Text, Pattern, 0); at != AnsiString::npos; at = FindNoCase(Text, Pattern, copied)) {
    result.append(Text, copied, at - copied);
    result += NewText;
    copied = at + Pattern.size();
  }
  result.append(Text, copied, AnsiString::npos);
  return result;
}

AnsiString ApplyParamTemplate(const AnsiString& Text, const TQuelmorParam& Param) {
  if (Text.find('%') == AnsiString::npos) return Text;
  // The fields in their order, each over what the ones before made; a field
  // whose pattern is not there leaves the text as it is.
  AnsiString result = Text;
  const auto has = [&result](std::string_view pattern) { return FindNoCase(result, pattern, 0) != AnsiString::npos; };
  if (has("%F%")) result = ReplaceNoCase(result, ExtractFileName(Param.FullPath), "%F%");
  if (has("%S%")) result = ReplaceNoCase(result, Param.Section, "%S%");
  if (has("%P%")) result = ReplaceNoCase(result, Param.Param, "%P%");
  if (has("%V%")) result = ReplaceNoCase(result, Param.Value, "%V%");
  return result;
}

void ApplyParamTemplateToLines(TStringList& Lines, const TQuelmorParam& Param) {
  const int count = Lines.Count();
  for (int i = 0; i < count; ++i)
    if (Lines[i].find('%') != AnsiString::npos) Lines[i] = ApplyParamTemplate(Lines[i], Param);
}

namespace {
bool IsDriveForm(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }
}  // namespace

AnsiString ExpandAppPath(const AnsiString& Path) {
  if (IsDriveForm(Path)) return Path;
  return ProgramFolder() + Path;
}

AnsiString ShrinkAppPath(const AnsiString& Path) {
  const AnsiString folder = ProgramFolder();
  if (Path.compare(0, folder.size(), folder) != 0) return Path;
  AnsiString rest = Path.substr(folder.size());
  // A remainder that itself looks like a drive path would not expand back.
  if (IsDriveForm(rest)) return Path;
  return rest;
}

std::int32_t MaxOf(std::int32_t A, std::int32_t B) { return A > B ? A : B; }

bool DirAccessible(const AnsiString& Dir) {
  if (Trim(Dir).empty()) return false;
  const AnsiString previous = GetCurrentDir();
  bool changed = false;
  try {
    changed = SetCurrentDir(Dir);
  } catch (...) {
    changed = false;
  }
  SetCurrentDir(previous);
  return changed;
}
