#include "core/Profile_Izbr_Function_EntryLayout.h"

#include <charconv>
#include <climits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/Paths.h"

namespace store_detail {

namespace {

// An entry's fields read in one pass over the keys of its section (in file
// order): value i is that of the first key named Names[i] without regard to
// case, or none. An entry the editor wrote holds its keys in the order of
// the names, so key j is tried against name j first.
template <std::size_t N>
void PickKeys(const std::vector<TMemIniFile::TKeyValue>& Keys, const std::array<std::string_view, N>& Names,
              std::array<std::optional<std::string_view>, N>& Values) {
  std::size_t left = N;
  for (std::size_t j = 0; j < Keys.size() && left > 0; ++j)
    for (std::size_t n = 0; n < N; ++n) {
      const std::size_t i = (j + n) % N;
      if (Values[i] || !SameText(Keys[j].Key, Names[i])) continue;
      Values[i] = Keys[j].Value;
      --left;
      break;
    }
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

// The number an appended entry takes: one past the count of entries, or past
// the highest number in use when a file edited outside the editor has a gap,
// so an append never lands on an entry that is there.
int AppendNumber(const TStringList& Sections, int Entries) {
  return std::max(Entries, HighestEntryNumber(Sections)) + 1;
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
    std::unordered_map<AnsiString, int> named;
    for (const TEntrySection& e : entries) ++named[CpUpperCase(e.Name)];
    auto nameIsShared = [&](std::size_t i) { return named[CpUpperCase(entries[i].Name)] > 1; };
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

  std::unordered_set<AnsiString> taken;
  for (const AnsiString& s : sections.Strings()) taken.insert(CpUpperCase(s));
  auto nameTaken = [&](const AnsiString& name) { return taken.count(CpUpperCase(name)) > 0; };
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

void IzbrKeysOf(const TIzbr& Izbr, std::string_view Name, std::string_view Help, TEntryKeys& Out) {
  const TQuelmorParam& param = Izbr.QuelmorParam;
  Out.Slots = {{{"Name", Name},
                {"Help", Help},
                {"Icon", Izbr.Icon},
                {"FileName", param.FileName},
                {"FileSection", param.Section},
                {"FileParam", param.Param}}};
  Out.Count = 6;
}

void IzbrKeys(const TIzbr& Izbr, std::string_view Name, AnsiString HelpHex, TEntryKeys& Out) {
  Out.Help = std::move(HelpHex);
  IzbrKeysOf(Izbr, Name, Out.Help, Out);
}

void ProfParKeysOf(const std::array<std::string_view, 8>& Values, TEntryKeys& Out) {
  for (std::size_t i = 0; i < Values.size(); ++i) Out.Slots[i] = {kProfParNames[i], Values[i]};
  Out.Count = Values.size();
}

void ProfParKeys(const TProfPar& ProfPar, std::string_view ProfName, TEntryKeys& Out) {
  const TQuelmorParam& param = ProfPar.QuelmorParam;
  ProfParKeysOf({ProfName, ProfPar.Icon, Flag(ProfPar.Enabled), Flag(ProfPar.Remove), param.FileName, param.Section,
                 param.Param, param.Value},
                Out);
}

void PlainIzbrKeys(const TIzbr& Izbr, TEntryKeys& Out) { IzbrKeys(Izbr, Izbr.Name, HelpHexOf(Izbr.Help), Out); }

void TemplatedIzbrKeys(const TIzbr& Izbr, TEntryKeys& Out) {
  Out.Name = ApplyParamTemplate(Izbr.Name, Izbr.QuelmorParam);
  IzbrKeys(Izbr, Out.Name, Izbr.Help ? HexStreamOf(*Izbr.Help, &Izbr.QuelmorParam) : AnsiString(), Out);
}

void TemplatedProfParKeys(const TProfPar& ProfPar, TEntryKeys& Out) {
  Out.Name = ApplyParamTemplate(ProfPar.ProfName, ProfPar.QuelmorParam);
  ProfParKeys(ProfPar, Out.Name, Out);
}

void PutEntry(TMemIniFile& File, const AnsiString& Section, bool AddGeneral, const TEntryKeys& Keys, bool NewSection) {
  if (AddGeneral) {
    for (const TMemIniFile::TKeyValue& k : Keys.Keys()) File.CheckWritable(Section, k.Key, k.Value);
    File.WriteBool(kGeneral, "Safe", true);
  }
  File.WriteKeys(Section, Keys.Keys(), true, NewSection);
}

bool ReadHeldIzbr(const TMemIniFile& File, std::vector<TMemIniFile::TKeyValue>& Keys, TIzbr& Izbr) {
  const AnsiString sec = EntrySectionName(Izbr.Index);
  File.IniFileSection(sec, Keys);
  // A section counts with a key of a name, as TIniFile::SectionExists.
  if (std::none_of(Keys.begin(), Keys.end(), [](const TMemIniFile::TKeyValue& k) { return !k.Key.empty(); }))
    return false;
  static constexpr std::array<std::string_view, 6> kNames = {"Name",     "Help",        "Icon",
                                                             "FileName", "FileSection", "FileParam"};
  std::array<std::optional<std::string_view>, 6> v;
  PickKeys(Keys, kNames, v);
  // As TIniFile's ReadStringWhole (no quotes) and ReadString (cut, too).
  const auto whole = [](const std::optional<std::string_view>& value) {
    return value ? platform_detail::IniUnquoted(*value) : std::string_view();
  };
  // Into the record's strings, their room kept from entry to entry.
  const auto read = [&](AnsiString& to, const std::optional<std::string_view>& value) {
    to.assign(whole(value).substr(0, platform_detail::kIniReadLimit));
  };
  read(Izbr.Name, v[0]);
  if (Izbr.Help) HexStreamToLines(whole(v[1]), *Izbr.Help);
  read(Izbr.Icon, v[2]);
  read(Izbr.QuelmorParam.FileName, v[3]);
  Izbr.QuelmorParam.FullPath.assign(GamePath).append(Izbr.QuelmorParam.FileName);
  read(Izbr.QuelmorParam.Section, v[4]);
  read(Izbr.QuelmorParam.Param, v[5]);
  return true;
}

void HeldProfParFields(const TMemIniFile& File, std::vector<TMemIniFile::TKeyValue>& Keys, const AnsiString& Section,
                       std::array<std::string_view, 8>& Fields) {
  File.SectionKeys(Section, Keys);
  std::array<std::optional<std::string_view>, 8> v;
  PickKeys(Keys, kProfParNames, v);
  for (std::size_t i = 0; i < v.size(); ++i) Fields[i] = v[i] ? TrimView(*v[i]) : std::string_view();
}

void ReadHeldProfPar(const TMemIniFile& File, std::vector<TMemIniFile::TKeyValue>& Keys, TProfPar& ProfPar) {
  std::array<std::string_view, 8> f;
  HeldProfParFields(File, Keys, EntrySectionName(ProfPar.Index), f);
  // Into the record's strings, their room kept from entry to entry.
  ProfPar.ProfName.assign(f[0]);
  ProfPar.Icon.assign(f[1]);
  ProfPar.Enabled = StrToBoolDef(f[2], false);
  ProfPar.Remove = StrToBoolDef(f[3], false);
  TQuelmorParam& param = ProfPar.QuelmorParam;
  param.FileName.assign(f[4]);
  param.FullPath.assign(GamePath).append(param.FileName);
  param.Section.assign(f[5]);
  param.Param.assign(f[6]);
  param.Value.assign(f[7]);
}

int IzbrNumber(const TMemIniFile& File, int Index) {
  if (Index != 0) return Index;
  TStringList sections;
  File.ReadSections(sections);
  return AppendNumber(sections, sections.Count());
}

int ProfParNumber(const TMemIniFile& File, int Index, bool& AddGeneral) {
  TStringList sections;
  File.ReadSections(sections);
  AddGeneral = sections.Count() == 0;
  if (AddGeneral) return 1;
  return Index != 0 ? Index : AppendNumber(sections, ProfileEntries(sections));
}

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

std::string KeyText(const TFileKey& Key) {
  if (Key.Exists) return "=" + std::to_string(Key.Id.Device) + ":" + std::to_string(Key.Id.Inode);
  return "?" + Key.Folder + "/" + CpUpperCase(Key.Name);
}

void MakeStoreFolder(const AnsiString& FileName) {
  const AnsiString folder = ExtractFilePath(FileName);
  if ((folder == IzbrPath || folder == ProfPath) && !DirectoryExists(folder)) ForceDirs(folder);
}

void UpdateStoreFile(TMemIniFile& File) {
  MakeStoreFolder(File.FileName());
  File.UpdateFile();
}

void DeleteRows(TMemIniFile& File, const std::vector<bool>& Rows) {
  for (std::size_t r = 0; r < Rows.size(); ++r)
    if (Rows[r]) File.EraseSection(EntrySectionName(static_cast<int>(r) + 1));
  RenumberEntries(File);
}

}  // namespace store_detail

using namespace store_detail;

TProfState ProfStateOf(bool Enabled, bool Remove) {
  if (!Enabled) return psIgnore;
  return Remove ? psRemove : psWrite;
}

AnsiString EntrySectionName(int Index) {
  // Made several times for every entry a command goes over: in one piece.
  char name[32] = "Param_";
  const auto made = std::to_chars(name + sizeof(kEntryPrefix) - 1, name + sizeof name, Index);
  return AnsiString(name, made.ptr);
}

int SectionEntryNumber(std::string_view SectionName) {
  const std::size_t prefixLength = sizeof(kEntryPrefix) - 1;
  if (SectionName.size() <= prefixLength || !SameText(SectionName.substr(0, prefixLength), kEntryPrefix)) return 0;
  return CanonicalEntryNumber(SectionName.substr(prefixLength));
}

namespace {

// Made once per entry by the commands over many entries: in one piece.
AnsiString StoreFileName(const AnsiString& Folder, const AnsiString& Name, std::string_view Ext) {
  AnsiString path;
  path.reserve(Folder.size() + Name.size() + Ext.size());
  path.append(Folder).append(Name).append(Ext);
  return path;
}

}  // namespace

AnsiString IzbrFileName(const AnsiString& Group) { return StoreFileName(IzbrPath, Group, kIzbrExt); }

AnsiString ProfFileName(const AnsiString& Profile) { return StoreFileName(ProfPath, Profile, kProfExt); }

bool SameTargetFile(const AnsiString& A, const AnsiString& B) { return SameFileKey(FileKeyOf(A), FileKeyOf(B)); }
