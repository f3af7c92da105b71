#include "core/Profile_Izbr_Function_Favourites.h"

#include <string_view>
#include <vector>

#include "core/Profile_Izbr_Function_GameFile.h"
#include "core/Profile_Izbr_Function_Store.h"
#include "core/StdFunct_Backup.h"
#include "platform/CaseRules.h"
#include "platform/IniFiles.h"

namespace {

const char kNoName[] = "<...>";
// What a private-profile read gives at most.
constexpr std::size_t kReadLimit = 2047;

// A value as written, as a private-profile read gives it back.
AnsiString AsRead(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return AnsiString(v.substr(0, kReadLimit));
}

}  // namespace

void ListIzbrRows(const AnsiString& Group, TStringList& Rows) {
  Rows.Clear();
  // One scan instead of a lookup per row: a young file is read again by every
  // private-profile call, and a group may hold thousands of entries.
  TIniScan scan;
  if (!scan.Load(IzbrFileName(Group))) return;
  const auto& sections = scan.Sections();
  const int count = static_cast<int>(sections.size());
  // Where the lookup of entry n lands: the first section of that name.
  std::vector<int> sectionOf(static_cast<std::size_t>(count) + 1, -1);
  for (int i = 0; i < count; ++i) {
    const int n = SectionEntryNumber(scan.Name(sections[i]));
    if (n >= 1 && n <= count && sectionOf[n] < 0) sectionOf[n] = i;
  }
  for (int n = 1; n <= count; ++n) {
    AnsiString row = kNoName;
    if (sectionOf[n] >= 0)
      for (const TIniScan::Key& key : scan.Keys(sections[sectionOf[n]]))
        if (SameText(scan.Name(key), "Name")) {
          row = AsRead(scan.Value(key));
          break;
        }
    Rows.Add(row);
  }
}

int ComboIndexAfterReload(const TStringList& Names, const AnsiString& NameToSelect, int Remembered) {
  if (!NameToSelect.empty())
    for (int i = 0; i < Names.Count(); ++i)
      if (Names[i] == NameToSelect) return i;
  if (Names.Count() == 0) return -1;
  if (Remembered < 0) return 0;
  if (Remembered >= Names.Count()) return Names.Count() - 1;
  return Remembered;
}

bool ApplyPanelValue(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Param,
                     const TStringList& Lines, bool Backup) {
  TQuelmorParam param;
  param.FileName = FileName;
  param.FullPath = GamePath + FileName;
  param.Section = Section;
  param.Param = Param;
  param.Value.assign(1, ' ');
  for (const AnsiString& line : Lines.Strings()) param.Value += line;
  if (Backup) BackupGameFile(FileName, "");
  bool skipMissing = false, askMissing = true;
  return WriteParamToGameFile(param, skipMissing, askMissing);
}

void SaveShownIzbr(const TIzbr& Izbr) {
  TIzbr entry = Izbr;
  entry.QuelmorParam.FullPath = GamePath + entry.QuelmorParam.FileName;
  entry.QuelmorParam.Value.clear();
  if (entry.Index < 1 || !IzbrIsComplete(entry)) return;
  // The picture may have been set since the entry was shown.
  TStringList storedHelp;
  TIzbr stored;
  stored.Group = entry.Group;
  stored.Index = entry.Index;
  stored.Help = &storedHelp;
  const bool listedOnly = !ReadIzbr(stored);
  entry.Icon = listedOnly ? AnsiString() : stored.Icon;
  TStringList help;
  if (Izbr.Help) help.Assign(*Izbr.Help);
  ApplyParamTemplateToLines(help, entry.QuelmorParam);
  entry.Help = &help;
  entry.Name = ApplyParamTemplate(entry.Name, entry.QuelmorParam);
  // A gap in the file's numbers is listed as a row: Save there creates it.
  if (listedOnly && !AddListedGapEntry(entry.Group, true, entry.Index, entry.Name)) return;
  RewriteIzbr(entry);
}

void SetIzbrIcon(const AnsiString& Group, int Index, const AnsiString& Icon) {
  if (Index < 1) return;
  TStringList help;
  TIzbr entry;
  entry.Group = Group;
  entry.Index = Index;
  entry.Help = &help;
  if (!ReadIzbr(entry)) return;
  entry.Icon = Icon;
  entry.QuelmorParam.Value.clear();
  ApplyParamTemplateToLines(help, entry.QuelmorParam);
  entry.Name = ApplyParamTemplate(entry.Name, entry.QuelmorParam);
  RewriteIzbr(entry);
}
