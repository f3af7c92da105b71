#pragma once

// The layout of an entry in a group or profile file, shared by the store's
// single-file functions and its batch: the section and key names, the keys
// of a record, the readers of a section, the entry numbers, and which file a
// name leads to.

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Profile_Izbr_Function_Store.h"
#include "platform/CaseRules.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StrUtils.h"

namespace store_detail {

inline const char kIzbrExt[] = ".izbr";
inline const char kProfExt[] = ".prof";
inline const char kEntryPrefix[] = "Param_";
inline const char kGeneral[] = "General";

// Lines of a loaded file are its keys: one without "=" is a key with an empty value.
inline bool SectionHasKeys(const TMemIniFile& File, const AnsiString& Section) { return File.SectionExists(Section); }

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
inline int ProfileEntries(const TStringList& Sections) { return ProfileEntriesOf(Sections.Strings()); }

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
void IzbrKeysOf(const TIzbr& Izbr, std::string_view Name, std::string_view Help, TEntryKeys& Out);

void IzbrKeys(const TIzbr& Izbr, std::string_view Name, AnsiString HelpHex, TEntryKeys& Out);

// A profile entry's keys, in the order a new entry writes them.
inline constexpr std::array<std::string_view, 8> kProfParNames = {"ProfName", "Icon",    "Enabled", "Remove",
                                                                  "FileName", "Section", "Param",   "Value"};

// The keys of those values (Enabled and Remove as "1" or "0").
void ProfParKeysOf(const std::array<std::string_view, 8>& Values, TEntryKeys& Out);

inline std::string_view Flag(bool Set) { return Set ? "1" : "0"; }

// ProfName views the record's name or Out.Name.
void ProfParKeys(const TProfPar& ProfPar, std::string_view ProfName, TEntryKeys& Out);

// Lines.Text() as a hex stream, encoded straight into it; with a template,
// each line with a template field templated first (the others go as they
// are, without a copy).
AnsiString HexStreamOf(const TStringList& Lines, const TQuelmorParam* Template);

AnsiString HelpHexOf(const TStringList* Help);

// The favourite's keys as a rewrite in place writes them, the help lines
// encoded.
void PlainIzbrKeys(const TIzbr& Izbr, TEntryKeys& Out);

// The favourite's keys with the template applied to its name and help lines.
void TemplatedIzbrKeys(const TIzbr& Izbr, TEntryKeys& Out);

void TemplatedProfParKeys(const TProfPar& ProfPar, TEntryKeys& Out);

// Section ("Param_" n) gets the keys, all or none; a file without sections
// first gets "General" with "Safe" = 1 (AddGeneral), once the entry is sure
// to be written.
void PutEntry(TMemIniFile& File, const AnsiString& Section, bool AddGeneral, const TEntryKeys& Keys,
              bool NewSection = false);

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

// ReadIzbrFrom through the private-profile reader's view of a group file
// held in memory (IniFileSection), the section's keys taken once into a list
// that the caller keeps from entry to entry.
bool ReadHeldIzbr(const TMemIniFile& File, std::vector<TMemIniFile::TKeyValue>& Keys, TIzbr& Izbr);

// ReadProfParFrom of a profile file held in memory over many writes, read as
// loading it after its last write reads it: values trimmed (the section
// written last still holds them as handed in). The fields come as views into
// the file, in the order of kProfParNames, which last until its next change;
// Enabled and Remove as the text read.
void HeldProfParFields(const TMemIniFile& File, std::vector<TMemIniFile::TKeyValue>& Keys, const AnsiString& Section,
                       std::array<std::string_view, 8>& Fields);

void ReadHeldProfPar(const TMemIniFile& File, std::vector<TMemIniFile::TKeyValue>& Keys, TProfPar& ProfPar);

// The highest entry number in use: sections "Param_" n, the prefix in any
// letter case, as the readers find them.
template <typename Names>
int HighestEntryNumberOf(const Names& Sections) {
  int highest = 0;
  for (const auto& s : Sections) highest = std::max(highest, SectionEntryNumber(s));
  return highest;
}
inline int HighestEntryNumber(const TStringList& Sections) { return HighestEntryNumberOf(Sections.Strings()); }

// The number a favourite is written under: Index, or the append number.
int IzbrNumber(const TMemIniFile& File, int Index);

// The same for a profile entry; AddGeneral tells that the file has no
// section yet and first gets "General", the entry then being 1.
int ProfParNumber(const TMemIniFile& File, int Index, bool& AddGeneral);

// Which file a Windows-form path leads to: an existing one by identity, a
// missing one by its folder and its name, which the case-insensitive lookup
// will match once the first write has created it.
struct TFileKey {
  bool Exists = false;
  TFileIdentity Id;
  std::string Folder;
  AnsiString Name;
};

TFileKey FileKeyOf(const AnsiString& Path);

bool SameFileKey(const TFileKey& A, const TFileKey& B);

// What tells two files of a batch apart, as SameFileKey does: an existing
// file by its identity, a missing one by its folder and folded name.
std::string KeyText(const TFileKey& Key);

// Every write that may create a group or profile file goes through here: a
// fresh program folder has neither its favourites nor its profiles folder,
// so the first file written into one makes it (with any folder above it that
// is missing, as every folder the editor needs is made).
void MakeStoreFolder(const AnsiString& FileName);

void UpdateStoreFile(TMemIniFile& File);

// The entries of the rows set in Rows (row r is entry r + 1) go, the rest
// are renumbered.
void DeleteRows(TMemIniFile& File, const std::vector<bool>& Rows);

}  // namespace store_detail
