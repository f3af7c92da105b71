#include "core/Profile_Izbr_Function_Store.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/CaseRules.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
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

// The keys of an entry's section, in the order a new entry writes them;
// keys the section has already keep their places.
void PutIzbrKeys(TMemIniFile& File, int Index, const TIzbr& Izbr, const AnsiString& Name, const AnsiString& HelpHex) {
  const AnsiString sec = EntrySectionName(Index);
  File.WriteString(sec, "Name", Name);
  File.WriteString(sec, "Help", HelpHex);
  File.WriteString(sec, "Icon", Izbr.Icon);
  File.WriteString(sec, "FileName", Izbr.QuelmorParam.FileName);
  File.WriteString(sec, "FileSection", Izbr.QuelmorParam.Section);
  File.WriteString(sec, "FileParam", Izbr.QuelmorParam.Param);
}

void PutProfParKeys(TMemIniFile& File, int Index, const TProfPar& ProfPar, const AnsiString& ProfName) {
  const AnsiString sec = EntrySectionName(Index);
  File.WriteString(sec, "ProfName", ProfName);
  File.WriteString(sec, "Icon", ProfPar.Icon);
  File.WriteBool(sec, "Enabled", ProfPar.Enabled);
  File.WriteBool(sec, "Remove", ProfPar.Remove);
  File.WriteString(sec, "FileName", ProfPar.QuelmorParam.FileName);
  File.WriteString(sec, "Section", ProfPar.QuelmorParam.Section);
  File.WriteString(sec, "Param", ProfPar.QuelmorParam.Param);
  File.WriteString(sec, "Value", ProfPar.QuelmorParam.Value);
}

AnsiString HelpHexOf(const TStringList* Help) { return Help ? LinesToHexStream(*Help) : AnsiString(); }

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

// The highest entry number in use: sections "Param_" n, the prefix in any
// letter case, as the readers find them.
int HighestEntryNumber(const TStringList& Sections) {
  int highest = 0;
  for (const AnsiString& s : Sections.Strings()) highest = std::max(highest, SectionEntryNumber(s));
  return highest;
}

// The number an appended entry takes: one past the count of entries, or past
// the highest number in use when a file edited outside the editor has a gap,
// so an append never lands on an entry that is there.
int AppendNumber(const TStringList& Sections, int Entries) {
  return std::max(Entries, HighestEntryNumber(Sections)) + 1;
}

// The number a favourite is written under: Index, or the append number.
int IzbrNumber(const TMemIniFile& File, int Index) {
  if (Index != 0) return Index;
  TStringList sections;
  File.ReadSections(sections);
  return AppendNumber(sections, sections.Count());
}

// The same for a profile entry; AddGeneral tells that the file has no
// section yet and first gets "General", the entry then being 1.
int ProfParNumber(const TMemIniFile& File, int Index, bool& AddGeneral) {
  TStringList sections;
  File.ReadSections(sections);
  AddGeneral = sections.Count() == 0;
  if (AddGeneral) return 1;
  return Index != 0 ? Index : AppendNumber(sections, ProfileEntries(sections));
}

// Writes the favourite's keys with the template applied.
void PutIzbrAt(TMemIniFile& File, int Index, const TIzbr& Izbr) {
  const TQuelmorParam& param = Izbr.QuelmorParam;
  TStringList help;
  if (Izbr.Help) help.Assign(*Izbr.Help);
  ApplyParamTemplateToLines(help, param);
  PutIzbrKeys(File, Index, Izbr, ApplyParamTemplate(Izbr.Name, param), LinesToHexStream(help));
}

void PutProfParAt(TMemIniFile& File, int Index, bool AddGeneral, const TProfPar& ProfPar) {
  if (AddGeneral) File.WriteBool(kGeneral, "Safe", true);
  PutProfParKeys(File, Index, ProfPar, ApplyParamTemplate(ProfPar.ProfName, ProfPar.QuelmorParam));
}

// Which file a Windows-form path leads to: an existing one by identity, a
// missing one by its folder and its name, which the case-insensitive lookup
// will match once the first write has created it.
struct TFileKey {
  bool Exists = false;
  TFileIdentity Id;
  std::string Folder;
  AnsiString Name;
};

TFileKey FileKeyOf(const AnsiString& Path) {
  TFileKey key;
  key.Exists = GetFileIdentity(Path, key.Id);
  if (key.Exists) return key;
  const std::string native = ToNativePath(Path);
  const std::size_t slash = native.rfind('/');
  key.Folder = slash == std::string::npos ? std::string() : native.substr(0, slash);
  key.Name = Utf8ToAnsi(slash == std::string::npos ? native : native.substr(slash + 1));
  return key;
}

bool SameFileKey(const TFileKey& A, const TFileKey& B) {
  if (A.Exists != B.Exists) return false;
  if (A.Exists) return A.Id == B.Id;
  return A.Folder == B.Folder && SameText(A.Name, B.Name);
}

// Every write that may create a group or profile file goes through here: a
// fresh program folder has neither its favourites nor its profiles folder,
// so the first file written into one makes it (with any folder above it that
// is missing, as every folder the editor needs is made).
void UpdateStoreFile(TMemIniFile& File) {
  const AnsiString folder = ExtractFilePath(File.FileName());
  if ((folder == IzbrPath || folder == ProfPath) && !DirectoryExists(folder)) ForceDirs(folder);
  File.UpdateFile();
}

// Writes a read entry back into the file it came from; nothing when the file
// or the entry is gone, so a stale row never creates either.
template <typename Put>
void RewriteEntry(const AnsiString& Path, int Index, Put put) {
  if (Index < 1 || !FileExists(Path)) return;
  TMemIniFile file(Path);
  if (!SectionHasKeys(file, EntrySectionName(Index))) return;
  put(file);
  file.UpdateFile();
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

TProfState ProfStateOf(bool Enabled, bool Remove) {
  if (!Enabled) return psIgnore;
  return Remove ? psRemove : psWrite;
}

AnsiString EntrySectionName(int Index) { return kEntryPrefix + IntToStr(Index); }

int SectionEntryNumber(std::string_view SectionName) {
  const std::size_t prefixLength = sizeof(kEntryPrefix) - 1;
  if (SectionName.size() <= prefixLength || !SameText(SectionName.substr(0, prefixLength), kEntryPrefix)) return 0;
  return CanonicalEntryNumber(SectionName.substr(prefixLength));
}

AnsiString IzbrFileName(const AnsiString& Group) { return IzbrPath + Group + kIzbrExt; }

AnsiString ProfFileName(const AnsiString& Profile) { return ProfPath + Profile + kProfExt; }

AnsiString IzbrTargetFileName(const TIzbr& Izbr) {
  return IzbrFileName(TemplatedBaseName(Izbr.Group, Izbr.QuelmorParam));
}

AnsiString ProfTargetFileName(const TProfPar& ProfPar) {
  return ProfFileName(TemplatedBaseName(ProfPar.Profile, ProfPar.QuelmorParam));
}

void WriteIzbr(TIzbr& Izbr) {
  if (!IzbrIsComplete(Izbr)) return;
  TMemIniFile file(IzbrTargetFileName(Izbr));
  const int index = IzbrNumber(file, Izbr.Index);
  PutIzbrAt(file, index, Izbr);
  UpdateStoreFile(file);
  Izbr.Index = index;
}

void RewriteIzbr(const TIzbr& Izbr) {
  RewriteEntry(IzbrFileName(Izbr.Group), Izbr.Index,
               [&](TMemIniFile& file) { PutIzbrKeys(file, Izbr.Index, Izbr, Izbr.Name, HelpHexOf(Izbr.Help)); });
}

void RewriteProfPar(const TProfPar& ProfPar) {
  RewriteEntry(ProfFileName(ProfPar.Profile), ProfPar.Index,
               [&](TMemIniFile& file) { PutProfParKeys(file, ProfPar.Index, ProfPar, ProfPar.ProfName); });
}

bool RewriteProfParIn(TMemIniFile& File, const TProfPar& ProfPar) {
  if (ProfPar.Index < 1 || !SectionHasKeys(File, EntrySectionName(ProfPar.Index))) return false;
  PutProfParKeys(File, ProfPar.Index, ProfPar, ProfPar.ProfName);
  return true;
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
  TMemIniFile file(ProfTargetFileName(ProfPar));
  bool addGeneral = false;
  const int index = ProfParNumber(file, ProfPar.Index, addGeneral);
  PutProfParAt(file, index, addGeneral, ProfPar);
  UpdateStoreFile(file);
  ProfPar.Index = index;
}

bool SameTargetFile(const AnsiString& A, const AnsiString& B) { return SameFileKey(FileKeyOf(A), FileKeyOf(B)); }

struct TEntryBatch::Target {
  Target(const AnsiString& FileName, TFileKey Key) : Key(std::move(Key)), File(FileName) {
    TStringList sections;
    File.ReadSections(sections);
    Sections = sections.Count();
    HasGeneral = Sections != ProfileEntries(sections);
    Highest = HighestEntryNumber(sections);
  }

  // The numbers the single writers would take, from counts kept up to date
  // by each append instead of a list of every section per entry.
  int NextIzbrNumber() const { return std::max(Sections, Highest) + 1; }
  int NextProfParNumber(bool& AddGeneral) const {
    AddGeneral = Sections == 0;
    if (AddGeneral) return 1;
    return std::max(Sections - (HasGeneral ? 1 : 0), Highest) + 1;
  }

  // What the next single write's load would make of the entry appended last:
  // lines are trimmed on loading, so each value loses its blanks.
  void Settle() {
    if (Last.empty()) return;
    TStringList lines;
    File.ReadSectionValues(Last, lines);
    for (const AnsiString& line : lines.Strings()) {
      const std::size_t eq = line.find('=');
      if (eq != AnsiString::npos)
        File.WriteString(Last, line.substr(0, eq), Trim(std::string_view(line).substr(eq + 1)));
    }
    Last.clear();
  }

  // Appends through Put; an entry that cannot be written (a value with a line
  // break) leaves the file in memory as it was, as a failed single write does.
  template <typename Put>
  void Append(int Index, bool AddedGeneral, Put put) {
    Settle();
    const AnsiString sec = EntrySectionName(Index);
    try {
      put();
    } catch (...) {
      File.EraseSection(sec);
      if (AddedGeneral) File.EraseSection(kGeneral);
      throw;
    }
    Last = sec;
    Changed = true;
    // The number is past every one in use, so the section is a new one.
    Sections += AddedGeneral ? 2 : 1;
    HasGeneral = HasGeneral || AddedGeneral;
    Highest = std::max(Highest, Index);
  }

  TFileKey Key;
  TMemIniFile File;
  AnsiString Last;  // section appended last, values as handed in
  bool Changed = false;
  int Sections = 0;  // sections of the file, "General" included
  bool HasGeneral = false;
  int Highest = 0;  // the highest entry number in use
};

TEntryBatch::TEntryBatch() = default;

TEntryBatch::~TEntryBatch() {
  try {
    Flush();
  } catch (...) {
    // Reported only through Flush; here another error is usually on its way.
  }
}

TEntryBatch::Target& TEntryBatch::TargetFor(const AnsiString& FileName) {
  TFileKey key = FileKeyOf(FileName);
  for (const auto& t : targets_)
    if (SameFileKey(t->Key, key)) return *t;
  targets_.push_back(std::make_unique<Target>(FileName, std::move(key)));
  return *targets_.back();
}

int TEntryBatch::AppendIzbr(TIzbr& Izbr) {
  if (!IzbrIsComplete(Izbr)) return 0;
  Target& t = TargetFor(IzbrTargetFileName(Izbr));
  const int index = t.NextIzbrNumber();
  t.Append(index, false, [&] { PutIzbrAt(t.File, index, Izbr); });
  Izbr.Index = index;
  return index;
}

int TEntryBatch::AppendProfPar(TProfPar& ProfPar) {
  Target& t = TargetFor(ProfTargetFileName(ProfPar));
  bool addGeneral = false;
  const int index = t.NextProfParNumber(addGeneral);
  t.Append(index, addGeneral, [&] { PutProfParAt(t.File, index, addGeneral, ProfPar); });
  ProfPar.Index = index;
  return index;
}

void TEntryBatch::Flush() {
  std::vector<std::unique_ptr<Target>> targets = std::move(targets_);
  targets_.clear();
  std::exception_ptr first;
  for (const auto& t : targets) {
    if (!t->Changed) continue;
    try {
      UpdateStoreFile(t->File);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void ReadProfParFrom(const TMemIniFile& File, TProfPar& ProfPar) {
  const AnsiString sec = EntrySectionName(ProfPar.Index);
  ProfPar.ProfName = File.ReadString(sec, "ProfName", "");
  ProfPar.Icon = File.ReadString(sec, "Icon", "");
  ProfPar.Enabled = File.ReadBool(sec, "Enabled", false);
  ProfPar.Remove = File.ReadBool(sec, "Remove", false);
  TQuelmorParam& param = ProfPar.QuelmorParam;
  param.FileName = File.ReadString(sec, "FileName", "");
  param.FullPath = GamePath + param.FileName;
  param.Section = File.ReadString(sec, "Section", "");
  param.Param = File.ReadString(sec, "Param", "");
  param.Value = File.ReadString(sec, "Value", "");
}

bool ReadProfPar(TProfPar& ProfPar) {
  if (ProfPar.Profile.empty() && ProfPar.Index < 1) return false;
  const TMemIniFile file(ProfFileName(ProfPar.Profile));
  ReadProfParFrom(file, ProfPar);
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
  // Every section counts: a list cut at its buffer would make a big profile
  // apply only its first entries and report success.
  TStringList sections;
  file.ReadSectionNames(sections);
  if (Favourites) return sections.Count();
  if (sections.Count() == 0) return -1;
  return ProfileEntries(sections);
}

bool AddListedGapEntry(const AnsiString& Name, bool Favourites, int Index, const AnsiString& EntryName) {
  if (Index < 1 || Index > CountEntries(Name, Favourites)) return false;
  TMemIniFile file(Favourites ? IzbrFileName(Name) : ProfFileName(Name));
  const AnsiString sec = EntrySectionName(Index);
  if (SectionHasKeys(file, sec)) return true;
  file.WriteString(sec, Favourites ? "Name" : "ProfName", EntryName);
  file.UpdateFile();
  return true;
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
  TProfPar entry;
  entry.Profile = Profile;
  entry.Index = Index;
  ReadProfPar(entry);
  set(entry);
  // A row that no longer has its entry creates nothing: the rewrite leaves a
  // missing file or entry alone.
  RewriteProfPar(entry);
}

}  // namespace

void SetProfParEnabled(const AnsiString& Profile, int Index, bool Value) {
  SetProfParFlag(Profile, Index, [Value](TProfPar& p) { p.Enabled = Value; });
}

void SetProfParRemove(const AnsiString& Profile, int Index, bool Value) {
  SetProfParFlag(Profile, Index, [Value](TProfPar& p) { p.Remove = Value; });
}
