#include "core/Profile_Izbr_Function_Profiles.h"

#include <optional>
#include <string_view>

#include "platform/CaseRules.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StrUtils.h"

namespace {

const char kGeneral[] = "General";
const char kNoName[] = "<...>";
// What a private-profile read of a value gives at most.
constexpr std::size_t kReadLimit = 2047;

// A value as written, as a private-profile read gives it back whole: one
// pair of enclosing quotes removed.
std::string_view Unquoted(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

// The first key of that name in a scanned section, as a lookup finds it.
const TIniScan::Key* FindKey(const TIniScan& scan, const TIniScan::Section* section, std::string_view name) {
  if (section == nullptr) return nullptr;
  for (const TIniScan::Key& key : scan.Keys(*section))
    if (SameText(scan.Name(key), name)) return &key;
  return nullptr;
}

bool ReadBool(const TIniScan& scan, const TIniScan::Section* section, std::string_view name, bool def) {
  const TIniScan::Key* key = FindKey(scan, section, name);
  return key ? StrToBoolDef(Unquoted(scan.Value(*key)).substr(0, kReadLimit), def) : def;
}

// Sets the flags of the rows' entries in one load and one write, each entry
// written back whole as its single setter would write it.
std::vector<int> SetEntryFlags(const AnsiString& Profile, const std::vector<int>& Rows, std::optional<bool> Enabled,
                               std::optional<bool> Remove) {
  std::vector<int> set;
  if (Trim(Profile).empty()) return set;
  // A profile deleted meanwhile must not come back holding these keys only.
  if (!FileExists(ProfFileName(Profile))) return set;
  TEntryBatch batch;
  for (int row : Rows) {
    TProfPar entry;
    entry.Profile = Profile;
    entry.Index = row + 1;
    if (entry.Index < 1) continue;
    batch.ReadProfPar(entry);
    if (Enabled) entry.Enabled = *Enabled;
    if (Remove) entry.Remove = *Remove;
    if (batch.RewriteProfPar(entry)) set.push_back(row);
  }
  batch.Flush();
  return set;
}

}  // namespace

void ReadProfileView(const AnsiString& Profile, TProfileView& View) {
  View.Rows.clear();
  View.States.clear();
  View.Safe = true;
  View.Description.Clear();
  if (Profile.empty()) return;
  // One scan instead of a lookup per row: a profile may hold thousands of
  // entries, and a young file is read again by every private-profile call.
  TIniScan scan;
  if (!scan.Load(ProfFileName(Profile))) return;
  const auto& sections = scan.Sections();
  const TIniScan::Section* general = nullptr;
  for (const TIniScan::Section& s : sections)
    if (SameText(scan.Name(s), kGeneral)) {
      general = &s;
      break;
    }
  // The entries as CountEntries counts them: every section but "General",
  // so a file without sections has none and one that lost "General" keeps
  // its last entry.
  const int count = static_cast<int>(sections.size()) - (general ? 1 : 0);
  // Where the lookup of entry n lands: the first section of that name.
  std::vector<const TIniScan::Section*> sectionOf(static_cast<std::size_t>(count) + 1, nullptr);
  for (const TIniScan::Section& s : sections) {
    const int n = SectionEntryNumber(scan.Name(s));
    if (n >= 1 && n <= count && sectionOf[n] == nullptr) sectionOf[n] = &s;
  }
  View.Rows.reserve(count);
  View.States.reserve(count);
  for (int n = 1; n <= count; ++n) {
    const TIniScan::Section* entry = sectionOf[n];
    const bool enabled = ReadBool(scan, entry, "Enabled", false);
    View.States.push_back(enabled ? ProfStateOf(true, ReadBool(scan, entry, "Remove", false)) : psIgnore);
    const TIniScan::Key* name = FindKey(scan, entry, "ProfName");
    View.Rows.emplace_back(name ? AnsiString(Unquoted(scan.Value(*name)).substr(0, kReadLimit)) : AnsiString(kNoName));
  }
  View.Safe = ReadBool(scan, general, "Safe", true);
  if (const TIniScan::Key* help = FindKey(scan, general, "Help"))
    HexStreamToLines(Unquoted(scan.Value(*help)), View.Description);
}

TProfState NextProfState(TProfState State) {
  switch (State) {
    case psIgnore:
      return psWrite;
    case psWrite:
      return psRemove;
    default:
      return psIgnore;
  }
}

std::vector<int> SetProfParStates(const AnsiString& Profile, const std::vector<int>& Rows, TProfState State) {
  switch (State) {
    case psIgnore:
      return SetEntryFlags(Profile, Rows, false, std::nullopt);
    case psWrite:
      return SetEntryFlags(Profile, Rows, true, false);
    default:
      return SetEntryFlags(Profile, Rows, true, true);
  }
}

bool StepProfParState(const AnsiString& Profile, int Row, TProfState Current) {
  switch (NextProfState(Current)) {
    case psWrite:
      return !SetEntryFlags(Profile, {Row}, true, false).empty();
    case psRemove:
      return !SetEntryFlags(Profile, {Row}, std::nullopt, true).empty();
    default:
      // The entry keeps "Remove" on in the file.
      return !SetEntryFlags(Profile, {Row}, false, std::nullopt).empty();
  }
}

void SaveProfilePanel(const AnsiString& Profile, const TStringList& Description, int Index, const AnsiString& FileName,
                      const AnsiString& Section, const AnsiString& Param, const TStringList& ValueLines) {
  const AnsiString path = ProfFileName(Profile);
  if (!FileExists(path)) return;
  TIniFile(path).WriteString(kGeneral, "Help", LinesToHexStream(Description));
  if (Index < 1) return;
  TProfPar entry;
  entry.Profile = Profile;
  entry.Index = Index;
  ReadProfPar(entry);
  // A gap in the file's numbers is listed as a "<...>" row: Save there
  // creates it, its name and flags as read.
  if (!AddListedGapEntry(Profile, false, Index, entry.ProfName)) return;
  entry.QuelmorParam.FileName = FileName;
  entry.QuelmorParam.FullPath = GamePath + FileName;
  entry.QuelmorParam.Section = Section;
  entry.QuelmorParam.Param = Param;
  entry.QuelmorParam.Value.assign(1, ' ');
  for (const AnsiString& line : ValueLines.Strings()) entry.QuelmorParam.Value += line;
  // Into the file it was read from, name and fields as they are: a profile
  // or entry name holding the template's placeholders stays as it is.
  RewriteProfPar(entry);
}

void SetProfParIcon(const AnsiString& Profile, int Index, const AnsiString& Icon) {
  if (Index < 1) return;
  TProfPar entry;
  entry.Profile = Profile;
  entry.Index = Index;
  ReadProfPar(entry);
  entry.Icon = Icon;
  RewriteProfPar(entry);
}

void WriteProfileSafe(const AnsiString& Profile, bool Safe) {
  if (Profile.empty()) return;
  TIniFile(ProfFileName(Profile)).WriteBool(kGeneral, "Safe", Safe);
}
