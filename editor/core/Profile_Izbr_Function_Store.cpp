#include "core/Profile_Izbr_Function_Store.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/CaseRules.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StrUtils.h"

namespace {

const char kIzbrExt[] = ".izbr";
const char kProfExt[] = ".prof";
const char kEntryPrefix[] = "Param_";
const char kGeneral[] = "General";

// A group or profile name with the template applied. What the template puts
// in comes from game files, so it must not be able to lead the file out of
// its folder: path separators in the inserted fields become "_". What the
// user typed stays as it is.
AnsiString TemplatedBaseName(const AnsiString& Name, const TQuelmorParam& Param) {
  if (Name.find('%') == AnsiString::npos) return Name;
  auto plain = [](AnsiString s, const char* separators) {
    for (char& c : s)
      if (std::char_traits<char>::find(separators, std::char_traits<char>::length(separators), c)) c = '_';
    return s;
  };
  TQuelmorParam safe = Param;
  safe.FullPath = plain(safe.FullPath, "/");  // "%F%" is already the part after the last "\" or ":"
  safe.Section = plain(safe.Section, "\\/:");
  safe.Param = plain(safe.Param, "\\/:");
  safe.Value = plain(safe.Value, "\\/:");
  return ApplyParamTemplate(Name, safe);
}

int SectionCount(TMemIniFile& File) {
  TStringList sections;
  File.ReadSections(sections);
  return sections.Count();
}

// Lines of a loaded file are its keys: one without "=" is a key with an empty value.
bool SectionHasKeys(const TMemIniFile& File, const AnsiString& Section) { return File.SectionExists(Section); }

// Entries of a profile file: its sections but "General". A file that lost
// "General" outside the editor neither loses an entry from the count nor has
// its last entry overwritten by an append.
int ProfileEntries(const TStringList& Sections) {
  int entries = Sections.Count();
  for (const AnsiString& s : Sections.Strings())
    if (SameText(s, kGeneral)) {
      --entries;
      break;
    }
  return entries;
}

void WriteProfParTo(TMemIniFile& File, TProfPar& ProfPar, const AnsiString& ProfName) {
  const AnsiString sec = EntrySectionName(ProfPar.Index);
  File.WriteString(sec, "ProfName", ProfName);
  File.WriteString(sec, "Icon", ProfPar.Icon);
  File.WriteBool(sec, "Enabled", ProfPar.Enabled);
  File.WriteBool(sec, "Remove", ProfPar.Remove);
  File.WriteString(sec, "FileName", ProfPar.QuelmorParam.FileName);
  File.WriteString(sec, "Section", ProfPar.QuelmorParam.Section);
  File.WriteString(sec, "Param", ProfPar.QuelmorParam.Param);
  File.WriteString(sec, "Value", ProfPar.QuelmorParam.Value);
}

// The number an entry section stands for: "Param_" and a decimal number from
// 1 without leading zeros; 0 for any other text after the prefix.
int CanonicalEntryNumber(std::string_view suffix) {
  if (suffix.empty() || suffix.size() > 10 || suffix[0] < '1' || suffix[0] > '9') return 0;
  long long n = 0;
  for (char c : suffix) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n <= INT_MAX ? static_cast<int>(n) : 0;
}

struct TEntrySection {
  AnsiString Name;
  int Number;  // 0: not a plain entry number
  bool HasKeys;
};

// Renumbers the "Param_" sections 1 to N. Entries keep the order of their
// numbers (the order the lists show them in); sections without a plain
// number follow in file order. Sections already at their place and number
// stay; all others go through free temporary names first, so no rename can
// land on a name that a later entry still holds, and then take their numbers
// at the end of the file in increasing order. For a file written by the
// editor this is the plain renumbering in file order.
void RenumberEntries(TMemIniFile& File) {
  const std::size_t prefixLength = sizeof(kEntryPrefix) - 1;
  TStringList sections;
  File.ReadSections(sections);
  std::vector<TEntrySection> entries;  // file order
  for (const AnsiString& s : sections.Strings()) {
    // Readers find "param_2" as entry 2, so every spelling of the prefix takes part.
    if (s.size() < prefixLength || !SameText(std::string_view(s).substr(0, prefixLength), kEntryPrefix)) continue;
    entries.push_back({s, CanonicalEntryNumber(std::string_view(s).substr(prefixLength)), SectionHasKeys(File, s)});
  }

  std::vector<std::size_t> order;  // target order: indices into entries
  std::size_t kept = 0;
  for (;;) {
    order.resize(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const int na = entries[a].Number, nb = entries[b].Number;
      if ((na == 0) != (nb == 0)) return nb == 0;
      return na < nb;
    });
    // A section can only be reached by its name, which reaches the first of
    // that name: so two of one name both move, in file order.
    auto nameIsShared = [&](std::size_t i) {
      return std::count_if(entries.begin(), entries.end(),
                           [&](const TEntrySection& e) { return SameText(e.Name, entries[i].Name); }) > 1;
    };
    kept = 0;
    while (kept < order.size() && order[kept] == kept && entries[kept].Number == static_cast<int>(kept) + 1 &&
           !nameIsShared(kept))
      ++kept;
    // A section without keys cannot be renamed; holding nothing, it is dropped
    // rather than left where an entry would be renamed onto it.
    auto empty = std::find_if(order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                              [&](std::size_t i) { return !entries[i].HasKeys; });
    if (empty == order.end()) break;
    // Of two sections of one name the first is the one found: it may be
    // the empty one only for this look.
    if (File.SectionExists(entries[*empty].Name)) {
      entries[*empty].HasKeys = true;
      continue;
    }
    File.EraseSection(entries[*empty].Name);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*empty));
  }
  if (kept == order.size()) return;

  auto nameTaken = [&](const AnsiString& name) {
    return std::any_of(sections.Strings().begin(), sections.Strings().end(),
                       [&](const AnsiString& s) { return SameText(s, name); });
  };
  std::vector<AnsiString> temporary;
  for (std::size_t k = kept; k < order.size(); ++k) {
    AnsiString tmp = "~" + IntToStr(static_cast<long long>(k));
    while (nameTaken(tmp)) tmp = "~" + tmp;
    RenameIniSection(File, entries[order[k]].Name, tmp);
    temporary.push_back(tmp);
  }
  for (std::size_t k = kept; k < order.size(); ++k)
    RenameIniSection(File, temporary[k - kept], EntrySectionName(static_cast<int>(k) + 1));
}

}  // namespace

AnsiString LinesToHexStream(const TStringList& Lines) { return BytesToHex(Lines.Text()); }

void HexStreamToLines(std::string_view Hex, TStringList& Lines) {
  // A bad pair comes only from an edit outside the editor; zero bytes would
  // put control characters into the lines, so the bytes from there on are
  // dropped.
  Lines.Clear();
  Lines.SetText(HexToBytes(Hex));
}

AnsiString EntrySectionName(int Index) { return kEntryPrefix + IntToStr(Index); }

AnsiString IzbrFileName(const AnsiString& Group) { return IzbrPath + Group + kIzbrExt; }

AnsiString ProfFileName(const AnsiString& Profile) { return ProfPath + Profile + kProfExt; }

void WriteIzbr(TIzbr& Izbr) {
  if (!IzbrIsComplete(Izbr)) return;
  const TQuelmorParam& param = Izbr.QuelmorParam;
  TMemIniFile file(IzbrFileName(TemplatedBaseName(Izbr.Group, param)));
  const int index = Izbr.Index == 0 ? SectionCount(file) + 1 : Izbr.Index;

  TStringList help;
  if (Izbr.Help) help.Assign(*Izbr.Help);
  ApplyParamTemplateToLines(help, param);

  const AnsiString sec = EntrySectionName(index);
  file.WriteString(sec, "Name", ApplyParamTemplate(Izbr.Name, param));
  file.WriteString(sec, "Help", LinesToHexStream(help));
  file.WriteString(sec, "Icon", Izbr.Icon);
  file.WriteString(sec, "FileName", param.FileName);
  file.WriteString(sec, "FileSection", param.Section);
  file.WriteString(sec, "FileParam", param.Param);
  file.UpdateFile();
  Izbr.Index = index;
}

bool ReadIzbr(TIzbr& Izbr) {
  if (Izbr.Group.empty() && Izbr.Index < 1) return false;
  TIniFile file(IzbrFileName(Izbr.Group));
  const AnsiString sec = EntrySectionName(Izbr.Index);
  if (!file.SectionExists(sec)) return false;
  Izbr.Name = file.ReadString(sec, "Name", "");
  // Read whole: a help of any length survives the read and the write-back
  // that many commands make.
  if (Izbr.Help) HexStreamToLines(file.ReadStringWhole(sec, "Help", ""), *Izbr.Help);
  Izbr.Icon = file.ReadString(sec, "Icon", "");
  Izbr.QuelmorParam.FileName = file.ReadString(sec, "FileName", "");
  Izbr.QuelmorParam.FullPath = GamePath + Izbr.QuelmorParam.FileName;
  Izbr.QuelmorParam.Section = file.ReadString(sec, "FileSection", "");
  Izbr.QuelmorParam.Param = file.ReadString(sec, "FileParam", "");
  return true;
}

void WriteProfPar(TProfPar& ProfPar) {
  const TQuelmorParam& param = ProfPar.QuelmorParam;
  TMemIniFile file(ProfFileName(TemplatedBaseName(ProfPar.Profile, param)));
  TStringList sections;
  file.ReadSections(sections);
  TProfPar entry = ProfPar;
  if (sections.Count() == 0) {
    file.WriteBool(kGeneral, "Safe", true);
    entry.Index = 1;
  } else if (entry.Index == 0) {
    entry.Index = ProfileEntries(sections) + 1;
  }
  WriteProfParTo(file, entry, ApplyParamTemplate(ProfPar.ProfName, param));
  file.UpdateFile();
  ProfPar.Index = entry.Index;
}

bool ReadProfPar(TProfPar& ProfPar) {
  if (ProfPar.Profile.empty() && ProfPar.Index < 1) return false;
  TMemIniFile file(ProfFileName(ProfPar.Profile));
  const AnsiString sec = EntrySectionName(ProfPar.Index);
  ProfPar.ProfName = file.ReadString(sec, "ProfName", "");
  ProfPar.Icon = file.ReadString(sec, "Icon", "");
  ProfPar.Enabled = file.ReadBool(sec, "Enabled", false);
  ProfPar.Remove = file.ReadBool(sec, "Remove", false);
  TQuelmorParam& param = ProfPar.QuelmorParam;
  param.FileName = file.ReadString(sec, "FileName", "");
  param.FullPath = GamePath + param.FileName;
  param.Section = file.ReadString(sec, "Section", "");
  param.Param = file.ReadString(sec, "Param", "");
  param.Value = file.ReadString(sec, "Value", "");
  return true;
}

void ListIzbrOrProfNames(TStringList& List, bool Favourites) {
  List.Clear();
  const AnsiString ext = Favourites ? kIzbrExt : kProfExt;
  for (const TSearchRec& rec : ListFolder(Favourites ? IzbrPath : ProfPath, "*" + ext)) {
    AnsiString name = rec.Name;
    // Only the extension that ends the name comes off, so a group whose own
    // name holds ".izbr" is listed under the name its file is opened by.
    if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
      name.erase(name.size() - ext.size());
    List.Add(name);
  }
}

int CountEntries(const AnsiString& Name, bool Favourites) {
  if (Name.empty()) return 0;
  const AnsiString path = Favourites ? IzbrFileName(Name) : ProfFileName(Name);
  if (!FileExists(path)) return 0;
  TIniFile file(path);
  TStringList sections;
  file.ReadSections(sections);
  if (Favourites) return sections.Count();
  if (sections.Count() == 0) return -1;
  return ProfileEntries(sections);
}

bool ProfileIsSafe(const AnsiString& Profile) {
  if (Profile.empty()) return true;
  TIniFile file(ProfFileName(Profile));
  return file.ReadBool(kGeneral, "Safe", true);
}

void DeleteSelectedEntries(const TListView& ListBox, const AnsiString& Name) {
  AnsiString path;
  if (ListBox.ControlName == "ListBox5")
    path = IzbrFileName(Name);
  else if (ListBox.ControlName == "listParamProf")
    path = ProfFileName(Name);
  else
    return;
  // Deleting from a file that is gone must not bring it back empty.
  if (!FileExists(path)) return;
  TMemIniFile file(path);
  for (int r = 0; r < ListBox.Count; ++r)
    if (ListBox.IsSelected(r)) file.EraseSection(EntrySectionName(r + 1));
  RenumberEntries(file);
  file.UpdateFile();
}

void RenameIniSection(TMemIniFile& File, const AnsiString& OldName, const AnsiString& NewName) {
  File.RenameSection(OldName, NewName);
}

namespace {

template <typename Set>
void SetProfParFlag(const AnsiString& Profile, int Index, Set set) {
  if (Index < 1 || Trim(Profile).empty()) return;
  TMemIniFile file(ProfFileName(Profile));
  // A row that no longer has its entry must not create one (or a whole
  // profile file) with empty fields.
  if (!SectionHasKeys(file, EntrySectionName(Index))) return;
  TProfPar entry;
  entry.Profile = Profile;
  entry.Index = Index;
  ReadProfPar(entry);
  set(entry);
  // Back into the file it was read from, fields as read: the template is not
  // applied a second time.
  WriteProfParTo(file, entry, entry.ProfName);
  file.UpdateFile();
}

}  // namespace

void SetProfParEnabled(const AnsiString& Profile, int Index, bool Value) {
  SetProfParFlag(Profile, Index, [Value](TProfPar& p) { p.Enabled = Value; });
}

void SetProfParRemove(const AnsiString& Profile, int Index, bool Value) {
  SetProfParFlag(Profile, Index, [Value](TProfPar& p) { p.Remove = Value; });
}
