#include "core/Profile_Izbr_Function_Store.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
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
template <typename Names>
int ProfileEntriesOf(const Names& Sections) {
  int entries = static_cast<int>(Sections.size());
  for (const auto& s : Sections)
    if (SameText(s, kGeneral)) {
      --entries;
      break;
    }
  return entries;
}
int ProfileEntries(const TStringList& Sections) { return ProfileEntriesOf(Sections.Strings()); }

// The keys of an entry's section, in the order a new entry writes them;
// keys the section has already keep their places. The values are views of
// the record, or of the texts made for the entry (Name and Help).
struct TEntryKeys {
  TEntryKeys() = default;
  TEntryKeys(const TEntryKeys&) = delete;
  TEntryKeys& operator=(const TEntryKeys&) = delete;

  std::span<const TMemIniFile::TKeyValue> Keys() const { return {Slots.data(), Count}; }

  AnsiString Name, Help;  // when made for the entry
  std::array<TMemIniFile::TKeyValue, 8> Slots;
  std::size_t Count = 0;
};

// Name views the record's name or Out.Name, Help the help's stream.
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

// A profile entry's keys, in the order a new entry writes them.
constexpr std::array<std::string_view, 8> kProfParNames = {"ProfName", "Icon",    "Enabled", "Remove",
                                                           "FileName", "Section", "Param",   "Value"};

// The keys of those values (Enabled and Remove as "1" or "0").
void ProfParKeysOf(const std::array<std::string_view, 8>& Values, TEntryKeys& Out) {
  for (std::size_t i = 0; i < Values.size(); ++i) Out.Slots[i] = {kProfParNames[i], Values[i]};
  Out.Count = Values.size();
}

std::string_view Flag(bool Set) { return Set ? "1" : "0"; }

// The key lines of a profile entry exactly as a write leaves them: the
// names in their order and spelling, each once, and the flags as Flag gives
// them. Writing the fields read from such lines changes none of them.
bool InProfParLayout(const std::vector<TMemIniFile::TKeyValue>& Keys) {
  if (Keys.size() != kProfParNames.size()) return false;
  for (std::size_t i = 0; i < Keys.size(); ++i)
    if (!SameBytes(Keys[i].Key, kProfParNames[i])) return false;
  const auto flag = [](std::string_view v) { return v == "0" || v == "1"; };
  return flag(Keys[2].Value) && flag(Keys[3].Value);
}

// ProfName views the record's name or Out.Name.
void ProfParKeys(const TProfPar& ProfPar, std::string_view ProfName, TEntryKeys& Out) {
  const TQuelmorParam& param = ProfPar.QuelmorParam;
  ProfParKeysOf({ProfName, ProfPar.Icon, Flag(ProfPar.Enabled), Flag(ProfPar.Remove), param.FileName, param.Section,
                 param.Param, param.Value},
                Out);
}

// Lines.Text() as a hex stream, encoded straight into it; with a template,
// each line with a template field templated first (the others go as they
// are, without a copy).
AnsiString HexStreamOf(const TStringList& Lines, const TQuelmorParam* Template) {
  std::size_t size = 0;
  for (const AnsiString& line : Lines.Strings()) size += 2 * (line.size() + 2);
  AnsiString hex;
  hex.reserve(size + (Template ? 64 : 0));
  for (const AnsiString& line : Lines.Strings()) {
    if (Template && line.find('%') != AnsiString::npos)
      AppendHex(hex, ApplyParamTemplate(line, *Template));
    else
      AppendHex(hex, line);
    hex += "0D0A";
  }
  return hex;
}

AnsiString HelpHexOf(const TStringList* Help) { return Help ? LinesToHexStream(*Help) : AnsiString(); }

// True when the lines HexStreamToLines makes of Hex, written back by
// HexStreamOf (templated or not), give Hex again: pairs of upper-case
// digits, as AppendHex writes them; no "%" that a template would replace;
// and bytes that are whole lines, each ended by CR LF (the split also
// breaks at a lone CR or LF, and a last line without its break gets one).
// Looked at as digits, a pair at a time: only pairs whose first digit is
// "0" or "2" can be a CR, a LF or a "%".
bool HelpStreamWritesBack(std::string_view Hex) {
  enum : unsigned char { kDigit = 1, kLow = 2 };
  static constexpr auto kKind = [] {
    std::array<unsigned char, 256> t{};
    for (const char c : std::string_view("0123456789ABCDEF")) t[static_cast<unsigned char>(c)] = kDigit;
    t['0'] |= kLow;
    t['2'] |= kLow;
    return t;
  }();
  if (Hex.size() % 2 != 0) return false;
  const char* p = Hex.data();
  const char* const end = p + Hex.size();
  while (p != end) {
    const unsigned char first = kKind[static_cast<unsigned char>(p[0])];
    if ((first & kKind[static_cast<unsigned char>(p[1])] & kDigit) == 0) return false;
    if (first & kLow) {
      if (p[0] == '2' && p[1] == '5') return false;  // "%"
      if (p[0] == '0' && p[1] == 'A') return false;  // a LF without its CR
      if (p[0] == '0' && p[1] == 'D') {
        if (end - p < 4 || p[2] != '0' || p[3] != 'A') return false;  // a CR without its LF
        p += 2;
      }
    }
    p += 2;
  }
  return Hex.empty() || Hex.ends_with("0D0A");
}

const AnsiString* HeldStream(const THeldHelp* Help) { return Help != nullptr && Help->Held ? &Help->Hex : nullptr; }

// The favourite's keys as a rewrite in place writes them: the help held as
// its stream, or the lines encoded.
void PlainIzbrKeys(const TIzbr& Izbr, const THeldHelp* Help, TEntryKeys& Out) {
  if (const AnsiString* held = HeldStream(Help))
    IzbrKeysOf(Izbr, Izbr.Name, *held, Out);
  else
    IzbrKeys(Izbr, Izbr.Name, HelpHexOf(Izbr.Help), Out);
}

// The favourite's keys with the template applied to its name and help lines
// (a held stream has no template field).
void TemplatedIzbrKeys(const TIzbr& Izbr, const THeldHelp* Help, TEntryKeys& Out) {
  Out.Name = ApplyParamTemplate(Izbr.Name, Izbr.QuelmorParam);
  if (const AnsiString* held = HeldStream(Help))
    IzbrKeysOf(Izbr, Out.Name, *held, Out);
  else
    IzbrKeys(Izbr, Out.Name, Izbr.Help ? HexStreamOf(*Izbr.Help, &Izbr.QuelmorParam) : AnsiString(), Out);
}

// What a single function is handed for a favourite whose help is held as
// its stream: a copy with the lines made of it. Write gets the record to
// write and gives its result.
template <typename Write>
auto WithHelpLines(const TIzbr& Izbr, const THeldHelp* Help, Write write) {
  const AnsiString* held = HeldStream(Help);
  if (held == nullptr) return write(Izbr);
  TStringList lines;
  HexStreamToLines(*held, lines);
  TIzbr copy = Izbr;
  copy.Help = &lines;
  return write(copy);
}

void TemplatedProfParKeys(const TProfPar& ProfPar, TEntryKeys& Out) {
  Out.Name = ApplyParamTemplate(ProfPar.ProfName, ProfPar.QuelmorParam);
  ProfParKeys(ProfPar, Out.Name, Out);
}

// Section ("Param_" n) gets the keys, all or none; a file without sections
// first gets "General" with "Safe" = 1 (AddGeneral), once the entry is sure
// to be written.
void PutEntry(TMemIniFile& File, const AnsiString& Section, bool AddGeneral, const TEntryKeys& Keys,
              bool NewSection = false) {
  if (AddGeneral) {
    for (const TMemIniFile::TKeyValue& k : Keys.Keys()) File.CheckWritable(Section, k.Key, k.Value);
    File.WriteBool(kGeneral, "Safe", true);
  }
  File.WriteKeys(Section, Keys.Keys(), true, NewSection);
}

// What the profile readers read, from the whole file or from a file held in
// memory over many writes.
template <typename File>
void ReadProfParFrom(const File& file, TProfPar& ProfPar) {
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
}

// What ReadIzbr reads, through the private-profile reader or its view of a
// file held in memory.
template <typename File>
bool ReadIzbrFrom(const File& file, TIzbr& Izbr) {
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

// ReadIzbrFrom through the private-profile reader's view of a group file
// held in memory (IniFileSection), the section's keys taken once into a list
// that the caller keeps from entry to entry.
// A help that would be written back as it is stored goes into Help, when
// given, instead of the lines.
bool ReadHeldIzbr(const TMemIniFile& File, std::vector<TMemIniFile::TKeyValue>& Keys, TIzbr& Izbr, THeldHelp* Help) {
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
  if (Izbr.Help) {
    const std::string_view help = whole(v[1]);
    if (Help != nullptr && HelpStreamWritesBack(help)) {
      Help->Hex.assign(help);
      Help->Held = true;
    } else {
      HexStreamToLines(help, *Izbr.Help);
    }
  }
  read(Izbr.Icon, v[2]);
  read(Izbr.QuelmorParam.FileName, v[3]);
  Izbr.QuelmorParam.FullPath.assign(GamePath).append(Izbr.QuelmorParam.FileName);
  read(Izbr.QuelmorParam.Section, v[4]);
  read(Izbr.QuelmorParam.Param, v[5]);
  return true;
}

// ReadProfParFrom of a profile file held in memory over many writes, read as
// loading it after its last write reads it: the section written last (Last)
// still holds its values as written, which the load trims. The fields come
// as views into the file, in the order of kProfParNames, which last until
// its next change; Enabled and Remove as the text read.
void HeldProfParFields(const TMemIniFile& File, std::vector<TMemIniFile::TKeyValue>& Keys, const AnsiString& Last,
                       const AnsiString& Section, std::array<std::string_view, 8>& Fields) {
  File.SectionKeys(Section, Keys);
  std::array<std::optional<std::string_view>, 8> v;
  PickKeys(Keys, kProfParNames, v);
  const bool settled = Section == Last;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::string_view t = v[i] ? *v[i] : std::string_view();
    Fields[i] = settled ? TrimView(t) : t;
  }
}

void ReadHeldProfPar(const TMemIniFile& File, std::vector<TMemIniFile::TKeyValue>& Keys, const AnsiString& Last,
                     TProfPar& ProfPar) {
  std::array<std::string_view, 8> f;
  HeldProfParFields(File, Keys, Last, EntrySectionName(ProfPar.Index), f);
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
template <typename Names>
int HighestEntryNumberOf(const Names& Sections) {
  int highest = 0;
  for (const auto& s : Sections) highest = std::max(highest, SectionEntryNumber(s));
  return highest;
}
int HighestEntryNumber(const TStringList& Sections) { return HighestEntryNumberOf(Sections.Strings()); }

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
void MakeStoreFolder(const AnsiString& FileName) {
  const AnsiString folder = ExtractFilePath(FileName);
  if ((folder == IzbrPath || folder == ProfPath) && !DirectoryExists(folder)) ForceDirs(folder);
}

void UpdateStoreFile(TMemIniFile& File) {
  MakeStoreFolder(File.FileName());
  File.UpdateFile();
}

// Writes a read entry back into the file it came from; nothing when the file
// or the entry is gone, so a stale row never creates either.
bool RewriteEntry(const AnsiString& Path, int Index, const TEntryKeys& Keys) {
  if (Index < 1 || !FileExists(Path)) return false;
  TMemIniFile file(Path);
  const AnsiString sec = EntrySectionName(Index);
  if (!SectionHasKeys(file, sec)) return false;
  PutEntry(file, sec, false, Keys);
  file.UpdateFile();
  return true;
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

// The entries of the rows set in Rows (row r is entry r + 1) go, the rest
// are renumbered.
void DeleteRows(TMemIniFile& File, const std::vector<bool>& Rows) {
  for (std::size_t r = 0; r < Rows.size(); ++r)
    if (Rows[r]) File.EraseSection(EntrySectionName(static_cast<int>(r) + 1));
  RenumberEntries(File);
}

}  // namespace

AnsiString LinesToHexStream(const TStringList& Lines) { return HexStreamOf(Lines, nullptr); }

void HexStreamToLines(std::string_view Hex, TStringList& Lines) {
  // A bad pair comes only from an edit outside the editor; zero bytes would
  // put control characters into the lines, so the bytes from there on are
  // dropped.
  Lines.SetText(HexToBytes(Hex));
}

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
  TEntryKeys keys;
  TemplatedIzbrKeys(Izbr, nullptr, keys);
  PutEntry(file, EntrySectionName(index), false, keys);
  UpdateStoreFile(file);
  Izbr.Index = index;
}

bool RewriteIzbr(const TIzbr& Izbr) {
  TEntryKeys keys;
  PlainIzbrKeys(Izbr, nullptr, keys);
  return RewriteEntry(IzbrFileName(Izbr.Group), Izbr.Index, keys);
}

bool RewriteProfPar(const TProfPar& ProfPar) {
  TEntryKeys keys;
  ProfParKeys(ProfPar, ProfPar.ProfName, keys);
  return RewriteEntry(ProfFileName(ProfPar.Profile), ProfPar.Index, keys);
}

bool ReadIzbr(TIzbr& Izbr) {
  if (Izbr.Group.empty() && Izbr.Index < 1) return false;
  return ReadIzbrFrom(TIniFile(IzbrFileName(Izbr.Group)), Izbr);
}

void WriteProfPar(TProfPar& ProfPar) {
  TMemIniFile file(ProfTargetFileName(ProfPar));
  bool addGeneral = false;
  const int index = ProfParNumber(file, ProfPar.Index, addGeneral);
  TEntryKeys keys;
  TemplatedProfParKeys(ProfPar, keys);
  PutEntry(file, EntrySectionName(index), addGeneral, keys);
  UpdateStoreFile(file);
  ProfPar.Index = index;
}

bool ReadProfPar(TProfPar& ProfPar) {
  if (ProfPar.Profile.empty() && ProfPar.Index < 1) return false;
  ReadProfParFrom(TMemIniFile(ProfFileName(ProfPar.Profile)), ProfPar);
  return true;
}

bool SameTargetFile(const AnsiString& A, const AnsiString& B) { return SameFileKey(FileKeyOf(A), FileKeyOf(B)); }

namespace {

// What tells two files of a batch apart, as SameFileKey does: an existing
// file by its identity, a missing one by its folder and folded name.
std::string KeyText(const TFileKey& Key) {
  if (Key.Exists) return "=" + std::to_string(Key.Id.Device) + ":" + std::to_string(Key.Id.Inode);
  return "?" + Key.Folder + "/" + CpUpperCase(Key.Name);
}

// A value that loading the written file would trim (blanks as TrimView's).
bool HasEndBlanks(std::string_view v) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  return !v.empty() && (blank(v.front()) || blank(v.back()));
}

}  // namespace

struct TEntryBatch::Target {
  Target(AnsiString FileName, TFileSession& Files) : Path(std::move(FileName)), Session(&Files) { Load(); }

  // The file as it is on disk now.
  void Load() {
    File.reset();
    LoadError = nullptr;
    Last.clear();
    DropKept();
    Changed = Stale = false;
    Exists = FileExists(Path);
    try {
      File = std::make_unique<TMemIniFile>(Path, Session);
    } catch (...) {
      LoadError = std::current_exception();
    }
    Direct = File && !File->SectionsAsIniFile();
    if (Direct) File.reset();
    Count();
    Fresh = File && Sections == 0;
    Text = Fresh && File->Utf8Mark() ? std::string(TMemIniFile::kUtf8Mark) : std::string();
  }

  // The counts the single writers' numbers come from, kept up to date by
  // each append instead of a list of every section per entry.
  void Count() {
    std::vector<std::string_view> sections;
    if (File) File->SectionNames(sections);
    Sections = static_cast<int>(sections.size());
    HasGeneral = Sections != ProfileEntriesOf(sections);
    Highest = HighestEntryNumberOf(sections);
  }
  int NextIzbrNumber() const { return std::max(Sections, Highest) + 1; }
  int NextProfParNumber(bool& AddGeneral) const {
    AddGeneral = Sections == 0;
    if (AddGeneral) return 1;
    return std::max(Sections - (HasGeneral ? 1 : 0), Highest) + 1;
  }

  // The file as the single functions load it; raises as their load raises.
  TMemIniFile& Loaded() {
    if (LoadError) std::rethrow_exception(LoadError);
    if (Fresh) FromText();
    return *File;
  }

  // A file without sections that so far only took appends is held as the
  // text UpdateFile would write of it: the appends cost no lines and no
  // copy of the whole file at the write. Anything else asked of it first
  // makes the file in memory of that text, which the appends made in the
  // same form as a load of it (values trimmed), so the batch goes on
  // exactly as if the appends had gone into the file.
  void FromText() {
    Fresh = false;
    const std::string text = std::move(Text);
    Text = std::string();
    std::string_view rest = text;
    if (File->Utf8Mark()) rest.remove_prefix(TMemIniFile::kUtf8Mark.size());
    std::vector<TMemIniFile::TKeyValue> keys;
    while (!rest.empty()) {
      const std::string_view header = TextLine(rest);
      keys.clear();
      for (std::string_view l = TextLine(rest); !l.empty(); l = TextLine(rest)) {
        const std::size_t eq = l.find('=');
        keys.push_back({l.substr(0, eq), l.substr(eq + 1)});
      }
      File->WriteKeys(AnsiString(header.substr(1, header.size() - 2)), keys, true, true);
    }
  }

  // The next line of the text, which ends every line with CR LF.
  static std::string_view TextLine(std::string_view& Rest) {
    const std::size_t end = Rest.find("\r\n");
    const std::string_view line = Rest.substr(0, end);
    Rest.remove_prefix(end + 2);
    return line;
  }

  // The section as UpdateFile writes it, after "General" with "Safe" = 1
  // (AddGeneral) as WriteBool writes it. False, and the text unchanged, for
  // keys the file refuses.
  bool AppendText(const AnsiString& Section, bool AddGeneral, std::span<const TMemIniFile::TKeyValue> Keys) {
    static constexpr TMemIniFile::TKeyValue kSafe[] = {{"Safe", "1"}};
    const std::size_t at = Text.size();
    if (AddGeneral) TMemIniFile::AppendSectionText(Text, kGeneral, kSafe);
    const std::size_t sectionAt = Text.size();
    if (!TMemIniFile::AppendSectionText(Text, Section, Keys)) {
      Text.resize(at);
      return false;
    }
    LastAt = sectionAt;
    return true;
  }

  // Restore for the text: the section appended last, its values kept aside
  // put back into its lines.
  void RestoreText() {
    std::string_view rest = std::string_view(Text).substr(LastAt);
    std::string tail(TextLine(rest));  // the header
    tail.append("\r\n");
    while (!rest.empty()) {
      const std::string_view l = TextLine(rest);
      const std::string_view key = l.substr(0, l.find('='));
      std::string_view value = l.substr(std::min(key.size() + 1, l.size()));
      for (std::size_t i = 0; i < KeptCount; ++i)
        if (KeptValues[i].first == key) value = KeptValues[i].second;
      if (!l.empty()) tail.append(key).append(1, '=').append(value);
      tail.append("\r\n");
    }
    Text.resize(LastAt);
    Text.append(tail);
    DropKept();
  }

  // The text goes to the whole-file write UpdateFile makes; the file is
  // loaded again at its next use.
  void WriteText() {
    Stale = true;
    MakeStoreFolder(Path);
    if (const int e = platform_detail::WriteIniBytes(ToNativePath(Path), Path, std::move(Text)); e != 0)
      throw EFCreateError(CannotCreateFileText(Path, e));
  }

  // What the next single write's load makes of the section written last:
  // lines are trimmed on loading, so each value loses its blanks. Values
  // kept aside go: the file holds them trimmed already.
  void Settle() {
    DropKept();
    if (Last.empty()) return;
    File->SettleSection(Last);
    Last.clear();
  }

  // Their strings keep their room for the next entry.
  void DropKept() {
    Kept = 0;
    KeptCount = 0;
  }

  // The section written last as handed in, before the file is written: the
  // single writer's last write is never loaded again. It stays so, to be
  // settled the usual way when another section is written.
  void Restore() {
    if (Kept == 0) return;
    if (Fresh) {
      RestoreText();
      return;
    }
    std::vector<TMemIniFile::TKeyValue> keys;
    keys.reserve(KeptCount);
    for (std::size_t i = 0; i < KeptCount; ++i) keys.push_back({KeptValues[i].first, KeptValues[i].second});
    Last = EntrySectionName(Kept);
    File->WriteKeys(Last, keys, true);
    DropKept();
  }

  // Appends the keys as entry Index, after "General" when AddGeneral.
  void Append(int Index, bool AddGeneral, const TEntryKeys& Keys) {
    const AnsiString sec = EntrySectionName(Index);
    // The number is past every one in use, and a section of a name equal to
    // it in any letter case holds that number: the section is a new one.
    Put(Fresh ? *File : Loaded(), Index, sec, AddGeneral, Keys, true);
    Sections += AddGeneral ? 2 : 1;
    HasGeneral = HasGeneral || AddGeneral;
    Highest = std::max(Highest, Index);
  }

  // RewriteEntry in memory; Section is that of Index.
  bool Rewrite(int Index, const TEntryKeys& Keys) { return Rewrite(Index, EntrySectionName(Index), Keys); }
  bool Rewrite(int Index, const AnsiString& sec, const TEntryKeys& Keys) {
    if (Index < 1 || !Exists) return false;
    TMemIniFile& file = Loaded();
    if (!SectionHasKeys(file, sec)) return false;
    Put(file, Index, sec, false, Keys, false);
    return true;
  }

  // PutEntry, the values as the next write's load leaves them (trimmed),
  // those with blanks at their ends kept aside as handed in: the section
  // written before needs no settling then, and the line of a value need
  // not be made twice. A section whose values were left untrimmed (Last)
  // goes on so, and a value whose blanks hold a line break is written as
  // handed in so that it is refused as before.
  void Put(TMemIniFile& file, int Index, const AnsiString& sec, bool AddGeneral, const TEntryKeys& Keys,
           bool NewSection) {
    const std::span<const TMemIniFile::TKeyValue> keys = Keys.Keys();
    unsigned blanks = 0;  // bit i: value i has blanks at its ends
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (HasEndBlanks(keys[i].Value)) blanks |= 1u << i;
    bool lineBreak = false;
    if (blanks != 0) {
      Trimmed.Slots = Keys.Slots;
      Trimmed.Count = keys.size();
      for (unsigned b = blanks; b != 0; b &= b - 1) {
        TMemIniFile::TKeyValue& k = Trimmed.Slots[std::countr_zero(b)];
        const std::string_view v = k.Value;
        k.Value = TrimView(v);
        const std::size_t lead = static_cast<std::size_t>(k.Value.data() - v.data());
        lineBreak = lineBreak || platform_detail::HasLineBreak(v.substr(0, lead)) ||
                    platform_detail::HasLineBreak(v.substr(lead + k.Value.size()));
      }
    }
    const TEntryKeys& written = blanks != 0 ? Trimmed : Keys;
    // What the file refuses is refused by the file itself, made of the text.
    if (Fresh && (lineBreak || !AppendText(sec, AddGeneral, written.Keys()))) FromText();
    if (blanks != 0 && (lineBreak || Last == sec)) {
      Restore();
      PutEntry(file, sec, AddGeneral, Keys, NewSection);
      Wrote(sec, Keys);
      return;
    }
    if (!Fresh) PutEntry(file, sec, AddGeneral, written, NewSection);
    // Written: the section before is as the load before this write leaves
    // it. Of the same section, the keys not written now keep what they had.
    Changed = Exists = true;
    if (Last == sec) return;
    // Last and Kept are never both set.
    if (Kept != Index) {
      Settle();
      if (blanks == 0) return;
      Kept = Index;
      // An entry's keys have distinct names.
      for (unsigned b = blanks; b != 0; b &= b - 1) KeepValue(KeptCount, keys[std::countr_zero(b)]);
      return;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      std::size_t at = 0;
      while (at < KeptCount && !SameText(KeptValues[at].first, keys[i].Key)) ++at;
      if ((blanks >> i & 1u) != 0)
        KeepValue(at, keys[i]);
      else if (at < KeptCount)
        // Erased by the last one taking its place: each goes to its own line.
        std::swap(KeptValues[at], KeptValues[--KeptCount]);
    }
    if (KeptCount == 0) Kept = 0;
  }

  // Into place At of the kept values, or after them (At == KeptCount).
  void KeepValue(std::size_t At, const TMemIniFile::TKeyValue& K) {
    if (At == KeptCount && KeptCount++ == KeptValues.size()) KeptValues.emplace_back();
    KeptValues[At].first = K.Key;
    KeptValues[At].second.assign(K.Value);
  }

  // After a write of Section, all of it made: the section written before
  // it, if another one, is as the load before this write would have left
  // it. Of the same section only the keys just written were written last,
  // so it needs nothing. A refused write left everything as it was, the
  // section written before it included.
  // A section whose values were all handed in without blanks at their ends
  // is already as a load leaves it: it needs no settling later.
  void Wrote(const AnsiString& Section, const TEntryKeys& Keys) {
    if (Last != Section) {
      Settle();
      for (const TMemIniFile::TKeyValue& k : Keys.Keys())
        if (HasEndBlanks(k.Value)) {
          Last = Section;
          break;
        }
    }
    Changed = Exists = true;
  }

  AnsiString Path;  // the name it was first reached by
  TFileSession* Session;
  std::string KeyText;
  std::optional<TFileIdentity> Id;    // of the file when keyed, if there was one
  std::uint64_t SessionChanges = 0;   // the session's changes of it when loaded
  std::unique_ptr<TMemIniFile> File;  // none in the direct way, or when it could not be read
  std::exception_ptr LoadError;
  // Read by TIniFile otherwise than loaded whole: every change goes to the
  // disk at once through the single functions.
  bool Direct = false;
  // Held as Text (FromText), File as loaded; LastAt: where the section
  // appended last starts in it.
  bool Fresh = false;
  std::string Text;
  std::size_t LastAt = 0;
  bool Exists = false;  // a file was there when it was loaded, or has been written since
  bool Changed = false;
  bool Stale = false;   // to be loaded again at its next use
  bool Failed = false;  // the last Flush could not write it
  AnsiString Last;      // section written last, values as handed in
  // Or the section written last, its values trimmed, and those of them
  // with blanks at their ends as handed in: key as spelt (an entry's keys
  // are named by the fixed names, which outlive the batch), value copied.
  int Kept = 0;                                                      // its entry number; 0: none
  std::vector<std::pair<std::string_view, std::string>> KeptValues;  // the first KeptCount
  std::size_t KeptCount = 0;
  TEntryKeys Trimmed;  // room for the trimmed values of each write
  int Sections = 0;    // sections of the file, "General" included
  bool HasGeneral = false;
  int Highest = 0;  // the highest entry number in use
  int Number = 0;   // its place in the batch's list
  // The keys of the section read last, the list kept for the next read.
  std::vector<TMemIniFile::TKeyValue> Keys;
};

TEntryBatch::TEntryBatch() = default;

TEntryBatch::~TEntryBatch() {
  try {
    Flush();
  } catch (...) {
    // Reported only through Flush; here another error is usually on its way.
  }
}

void TEntryBatch::Key(Target& T) {
  if (!T.KeyText.empty()) {
    const auto it = byKey_.find(T.KeyText);
    if (it != byKey_.end() && it->second == &T) byKey_.erase(it);
  }
  const TFileKey key = FileKeyOf(T.Path);
  T.KeyText = KeyText(key);
  byKey_[T.KeyText] = &T;
  T.Id.reset();
  if (key.Exists) T.Id = key.Id;
  T.SessionChanges = T.Id ? files_.ChangesOf(T.Id->Device, T.Id->Inode) : 0;
}

TEntryBatch::Target& TEntryBatch::Current(Target& T) {
  if (T.Id && !T.Changed && files_.ChangesOf(T.Id->Device, T.Id->Inode) != T.SessionChanges) T.Stale = true;
  if (T.Stale) {
    T.Load();
    Key(T);
  }
  // The single functions reach the disk: what the session holds of the file
  // goes there first.
  if (T.Direct) files_.Settle(T.Path);
  return T;
}

TEntryBatch::Target* TEntryBatch::Known(const AnsiString& FileName) const {
  if (const auto it = byName_.find(FileName); it != byName_.end()) return it->second;
  const auto it = byKey_.find(KeyText(FileKeyOf(FileName)));
  return it == byKey_.end() ? nullptr : it->second;
}

TEntryBatch::Target& TEntryBatch::StoreTarget(bool Favourites, const AnsiString& Name) {
  // A command goes back and forth between a few files (a source and a
  // target): their names are kept for the calls after.
  for (const Recent& r : recent_)
    if (r.File != nullptr && !r.File->Stale && r.Favourites == Favourites && r.Name == Name) return Current(*r.File);
  Target& t = TargetFor(Favourites ? IzbrFileName(Name) : ProfFileName(Name));
  Recent& slot = recent_[nextRecent_];
  nextRecent_ = (nextRecent_ + 1) % recent_.size();
  slot = {&t, Favourites, Name};
  return t;
}

TEntryBatch::Target& TEntryBatch::TargetFor(const AnsiString& FileName) {
  const auto named = byName_.find(FileName);
  Target* t = named != byName_.end() ? named->second : Known(FileName);
  if (t == nullptr) {
    targets_.push_back(std::make_unique<Target>(FileName, files_));
    t = targets_.back().get();
    t->Number = static_cast<int>(targets_.size()) - 1;
    Key(*t);
  }
  if (named == byName_.end()) byName_.emplace(FileName, t);
  return Current(*t);
}

int TEntryBatch::AppendIzbr(TIzbr& Izbr, int* File) { return AppendIzbr(Izbr, nullptr, File); }

int TEntryBatch::AppendIzbr(TIzbr& Izbr, const THeldHelp& Help, int* File) { return AppendIzbr(Izbr, &Help, File); }

int TEntryBatch::AppendIzbr(TIzbr& Izbr, const THeldHelp* Help, int* File) {
  if (!IzbrIsComplete(Izbr)) return 0;
  // Without a template the file is the group's own.
  Target& t =
      Izbr.Group.find('%') == AnsiString::npos ? StoreTarget(true, Izbr.Group) : TargetFor(IzbrTargetFileName(Izbr));
  if (File != nullptr) *File = t.Number;
  if (t.Direct) {
    Izbr.Index = WithHelpLines(Izbr, Help, [](TIzbr written) {
      written.Index = 0;
      WriteIzbr(written);
      return written.Index;
    });
    return Izbr.Index;
  }
  const int index = t.NextIzbrNumber();
  TEntryKeys keys;
  TemplatedIzbrKeys(Izbr, Help, keys);
  t.Append(index, false, keys);
  Izbr.Index = index;
  return index;
}

int TEntryBatch::AppendProfPar(TProfPar& ProfPar, int* File) {
  Target& t = ProfPar.Profile.find('%') == AnsiString::npos ? StoreTarget(false, ProfPar.Profile)
                                                            : TargetFor(ProfTargetFileName(ProfPar));
  if (File != nullptr) *File = t.Number;
  if (t.Direct) {
    ProfPar.Index = 0;
    WriteProfPar(ProfPar);
    return ProfPar.Index;
  }
  bool addGeneral = false;
  const int index = t.NextProfParNumber(addGeneral);
  TEntryKeys keys;
  TemplatedProfParKeys(ProfPar, keys);
  t.Append(index, addGeneral, keys);
  ProfPar.Index = index;
  return index;
}

int TEntryBatch::CountEntries(const AnsiString& Name, bool Favourites) {
  if (Name.empty()) return 0;
  Target& t = StoreTarget(Favourites, Name);
  if (!t.Exists) return 0;
  // The private-profile reader's count, of what the file holds now.
  if (t.Direct || t.LoadError) return ::CountEntries(Name, Favourites);
  // Loaded whole, the file has the reader's sections; it lists no section
  // without a name, though.
  std::vector<std::string_view> named;
  t.Loaded().SectionNames(named);
  std::erase_if(named, [](std::string_view s) { return s.empty(); });
  if (Favourites) return static_cast<int>(named.size());
  if (named.empty()) return -1;
  return ProfileEntriesOf(named);
}

bool TEntryBatch::ReadIzbr(TIzbr& Izbr) { return ReadIzbr(Izbr, nullptr); }

bool TEntryBatch::ReadIzbr(TIzbr& Izbr, THeldHelp& Help) { return ReadIzbr(Izbr, &Help); }

bool TEntryBatch::ReadIzbr(TIzbr& Izbr, THeldHelp* Help) {
  if (Help != nullptr) Help->Held = false;
  if (Izbr.Group.empty() && Izbr.Index < 1) return false;
  Target& t = StoreTarget(true, Izbr.Group);
  if (t.Direct) return ::ReadIzbr(Izbr);
  // The private-profile reader reads a file it cannot read as an empty one.
  if (t.LoadError) return false;
  return ReadHeldIzbr(t.Loaded(), t.Keys, Izbr, Help);
}

bool TEntryBatch::ReadProfPar(TProfPar& ProfPar) {
  if (ProfPar.Profile.empty() && ProfPar.Index < 1) return false;
  Target& t = StoreTarget(false, ProfPar.Profile);
  if (t.Direct) return ::ReadProfPar(ProfPar);
  ReadHeldProfPar(t.Loaded(), t.Keys, t.Last, ProfPar);
  return true;
}

bool TEntryBatch::ReadProfParIfThere(TProfPar& ProfPar) {
  Target& t = StoreTarget(false, ProfPar.Profile);
  const AnsiString sec = EntrySectionName(ProfPar.Index);
  if (t.Direct) {
    const TMemIniFile file(t.Path);
    if (!file.SectionExists(sec)) return false;
    ReadProfParFrom(file, ProfPar);
    return true;
  }
  if (!t.Loaded().SectionExists(sec)) return false;
  ReadHeldProfPar(*t.File, t.Keys, t.Last, ProfPar);
  return true;
}

bool TEntryBatch::RewriteIzbr(const TIzbr& Izbr) { return RewriteIzbr(Izbr, nullptr); }

bool TEntryBatch::RewriteIzbr(const TIzbr& Izbr, const THeldHelp& Help) { return RewriteIzbr(Izbr, &Help); }

bool TEntryBatch::RewriteIzbr(const TIzbr& Izbr, const THeldHelp* Help) {
  Target& t = StoreTarget(true, Izbr.Group);
  if (t.Direct) return WithHelpLines(Izbr, Help, [](const TIzbr& written) { return ::RewriteIzbr(written); });
  TEntryKeys keys;
  PlainIzbrKeys(Izbr, Help, keys);
  return t.Rewrite(Izbr.Index, keys);
}

bool TEntryBatch::RewriteProfPar(const TProfPar& ProfPar) {
  Target& t = StoreTarget(false, ProfPar.Profile);
  if (t.Direct) return ::RewriteProfPar(ProfPar);
  TEntryKeys keys;
  ProfParKeys(ProfPar, ProfPar.ProfName, keys);
  return t.Rewrite(ProfPar.Index, keys);
}

bool TEntryBatch::SetProfParValue(const AnsiString& Profile, int Index, const AnsiString& Value) {
  if (Profile.empty() && Index < 1) return false;
  Target& t = StoreTarget(false, Profile);
  if (t.Direct) {
    TProfPar entry;
    entry.Profile = Profile;
    entry.Index = Index;
    ::ReadProfPar(entry);
    entry.QuelmorParam.Value = Value;
    ::RewriteProfPar(entry);
    return true;
  }
  const AnsiString sec = EntrySectionName(Index);
  // An entry as the editor writes it, in a section that holds its values
  // as loaded (not the one written last), gets back every other field as
  // it stands: only its value line changes, so only that key is written.
  if (sec != t.Last && t.Kept != Index && t.Loaded().SectionKeys(sec, t.Keys) && InProfParLayout(t.Keys)) {
    TEntryKeys keys;
    keys.Slots[0] = {kProfParNames[7], Value};
    keys.Count = 1;
    t.Rewrite(Index, sec, keys);
    return true;
  }
  // The other fields go back as read, straight from the file's lines: a
  // line replaced keeps its bytes where they were.
  std::array<std::string_view, 8> f;
  HeldProfParFields(t.Loaded(), t.Keys, t.Last, sec, f);
  f[2] = Flag(StrToBoolDef(f[2], false));
  f[3] = Flag(StrToBoolDef(f[3], false));
  f[7] = Value;
  TEntryKeys keys;
  ProfParKeysOf(f, keys);
  t.Rewrite(Index, sec, keys);
  return true;
}

void TEntryBatch::DeleteEntries(bool Favourites, const AnsiString& Name, const std::vector<bool>& Rows) {
  Target& t = StoreTarget(Favourites, Name);
  if (t.Direct) {
    TListView list;
    list.Store = Favourites ? TEntryStore::Favourites : TEntryStore::Profiles;
    list.Count = static_cast<int>(Rows.size());
    list.Selected = Rows;
    ::DeleteSelectedEntries(list, Name);
    return;
  }
  // Deleting from a file that is gone must not bring it back empty.
  if (!t.Exists) return;
  TMemIniFile& file = t.Loaded();
  t.Settle();
  DeleteRows(file, Rows);
  t.Changed = true;
  t.Count();
}

void TEntryBatch::FlushTargets(const Target* Keep) {
  std::exception_ptr first;
  for (const auto& t : targets_) {
    t->Failed = false;
    if (!t->Changed || t.get() == Keep) continue;
    try {
      // A later whole write wins over what the session holds of the file.
      files_.Settle(t->Path);
      t->Restore();
      if (t->Fresh)
        t->WriteText();
      else
        UpdateStoreFile(*t->File);
      t->Changed = false;
      Key(*t);
    } catch (...) {
      if (!first) first = std::current_exception();
      // What it holds never reached the disk.
      t->Failed = t->Stale = true;
      t->Changed = false;
    }
  }
  if (first) std::rethrow_exception(first);
}

void TEntryBatch::Flush() {
  std::exception_ptr first;
  try {
    FlushTargets(nullptr);
  } catch (...) {
    first = std::current_exception();
  }
  try {
    files_.Finish();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  if (first) std::rethrow_exception(first);
}

void TEntryBatch::FlushAllBut(const AnsiString& FileName) { FlushTargets(Known(FileName)); }

bool TEntryBatch::WriteFailed(int File) const {
  return File >= 0 && File < static_cast<int>(targets_.size()) && targets_[File]->Failed;
}

bool TEntryBatch::SameFile(int File, const AnsiString& FileName) {
  return File >= 0 && File < static_cast<int>(targets_.size()) && Known(FileName) == targets_[File].get();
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
  if (ListBox.Store == TEntryStore::None) return;
  const bool favourites = ListBox.Store == TEntryStore::Favourites;
  const AnsiString path = favourites ? IzbrFileName(Name) : ProfFileName(Name);
  // Deleting from a file that is gone must not bring it back empty.
  if (!FileExists(path)) return;
  TMemIniFile file(path);
  std::vector<bool> rows(ListBox.Count > 0 ? ListBox.Count : 0);
  for (int r = 0; r < ListBox.Count; ++r) rows[r] = ListBox.IsSelected(r);
  DeleteRows(file, rows);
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
