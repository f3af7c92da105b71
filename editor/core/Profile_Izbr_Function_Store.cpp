// The single-file functions of the store: each call loads the file, changes
// it and writes it whole once.
#include "core/Profile_Izbr_Function_Store.h"

#include <string>

#include "core/Profile_Izbr_Function_EntryLayout.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"

using namespace store_detail;

namespace {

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

}  // namespace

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
  TemplatedIzbrKeys(Izbr, keys);
  PutEntry(file, EntrySectionName(index), false, keys);
  UpdateStoreFile(file);
  Izbr.Index = index;
}

bool RewriteIzbr(const TIzbr& Izbr) {
  TEntryKeys keys;
  PlainIzbrKeys(Izbr, keys);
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
