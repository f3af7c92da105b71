// TEntryBatch: one command's session of group, profile and game files.
#include "core/Profile_Izbr_Function_Store.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "core/Profile_Izbr_Function_EntryLayout.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"

using namespace store_detail;

namespace {

// A value that loading the written file would trim (blanks as TrimView's).
bool HasEndBlanks(std::string_view v) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  return !v.empty() && (blank(v.front()) || blank(v.back()));
}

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

}  // namespace

struct TEntryBatch::Target {
  Target(AnsiString FileName, TFileSession& Files) : Path(std::move(FileName)), Session(&Files) { Load(); }

  // The file as it is now (through the session, which may hold changes of
  // its game-file writes).
  void Load() {
    File.reset();
    LoadError = nullptr;
    Last.clear();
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
    return *File;
  }

  // The one place of the trimming a reload makes: the next single write
  // loads the file, and the load trims every value; the section written last
  // keeps its values as handed in until then.
  void Settle() {
    if (Last.empty()) return;
    File->SettleSection(Last);
    Last.clear();
  }

  // Appends the keys as entry Index, after "General" when AddGeneral.
  void Append(int Index, bool AddGeneral, const TEntryKeys& Keys) {
    // The number is past every one in use, and a section of a name equal to
    // it in any letter case holds that number: the section is a new one.
    Put(Loaded(), EntrySectionName(Index), AddGeneral, Keys, true);
    Sections += AddGeneral ? 2 : 1;
    HasGeneral = HasGeneral || AddGeneral;
    Highest = std::max(Highest, Index);
  }

  // RewriteEntry in memory.
  bool Rewrite(int Index, const TEntryKeys& Keys) {
    if (Index < 1 || !Exists) return false;
    TMemIniFile& file = Loaded();
    const AnsiString sec = EntrySectionName(Index);
    if (!SectionHasKeys(file, sec)) return false;
    Put(file, sec, false, Keys, false);
    return true;
  }

  // PutEntry, the values as handed in. A refused write raises and leaves
  // everything as it was, the section written before it included; once the
  // write is made, the section written before it, if another one, is as the
  // load before this write would have left it.
  // A section whose values all came without blanks at their ends is as a
  // load leaves it already.
  void Put(TMemIniFile& file, const AnsiString& Section, bool AddGeneral, const TEntryKeys& Keys, bool NewSection) {
    PutEntry(file, Section, AddGeneral, Keys, NewSection);
    if (Last != Section) {
      Settle();
      for (const TMemIniFile::TKeyValue& k : Keys.Keys())
        if (HasEndBlanks(k.Value)) Last = Section;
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
  bool Exists = false;  // a file was there when it was loaded, or has been written since
  bool Changed = false;
  bool Stale = false;   // to be loaded again at its next use
  bool Failed = false;  // the last Flush could not write it
  AnsiString Last;      // section written last, values as handed in
  int Sections = 0;     // sections of the file, "General" included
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
  auto& named = byStoreName_[Favourites ? 1 : 0];
  if (const auto it = named.find(Name); it != named.end()) return Current(*it->second);
  Target& t = TargetFor(Favourites ? IzbrFileName(Name) : ProfFileName(Name));
  named.emplace(Name, &t);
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

int TEntryBatch::AppendIzbr(TIzbr& Izbr, int* File) {
  if (!IzbrIsComplete(Izbr)) return 0;
  // Without a template the file is the group's own.
  Target& t =
      Izbr.Group.find('%') == AnsiString::npos ? StoreTarget(true, Izbr.Group) : TargetFor(IzbrTargetFileName(Izbr));
  if (File != nullptr) *File = t.Number;
  if (t.Direct) {
    Izbr.Index = 0;
    WriteIzbr(Izbr);
    return Izbr.Index;
  }
  const int index = t.NextIzbrNumber();
  TEntryKeys keys;
  TemplatedIzbrKeys(Izbr, keys);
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

bool TEntryBatch::ReadIzbr(TIzbr& Izbr) {
  if (Izbr.Group.empty() && Izbr.Index < 1) return false;
  Target& t = StoreTarget(true, Izbr.Group);
  if (t.Direct) return ::ReadIzbr(Izbr);
  // The private-profile reader reads a file it cannot read as an empty one.
  if (t.LoadError) return false;
  return ReadHeldIzbr(t.Loaded(), t.Keys, Izbr);
}

bool TEntryBatch::ReadProfPar(TProfPar& ProfPar) {
  if (ProfPar.Profile.empty() && ProfPar.Index < 1) return false;
  Target& t = StoreTarget(false, ProfPar.Profile);
  if (t.Direct) return ::ReadProfPar(ProfPar);
  ReadHeldProfPar(t.Loaded(), t.Keys, ProfPar);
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
  ReadHeldProfPar(*t.File, t.Keys, ProfPar);
  return true;
}

bool TEntryBatch::RewriteIzbr(const TIzbr& Izbr) {
  Target& t = StoreTarget(true, Izbr.Group);
  if (t.Direct) return ::RewriteIzbr(Izbr);
  TEntryKeys keys;
  PlainIzbrKeys(Izbr, keys);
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
  // An entry as the editor writes it, in a section that holds its values as
  // loaded (not the one written last), gets back every other field as it
  // stands: only its value line is written (SetProfValues at 20,000 entries
  // 1.3 times faster).
  if (sec != t.Last && t.Loaded().SectionKeys(sec, t.Keys) && InProfParLayout(t.Keys)) {
    TEntryKeys keys;
    keys.Slots[0] = {kProfParNames[7], Value};
    keys.Count = 1;
    t.Rewrite(Index, keys);
    return true;
  }
  // The other fields go back as read, straight from the file's lines: a
  // line replaced keeps its bytes where they were.
  std::array<std::string_view, 8> f;
  HeldProfParFields(t.Loaded(), t.Keys, sec, f);
  f[2] = Flag(StrToBoolDef(f[2], false));
  f[3] = Flag(StrToBoolDef(f[3], false));
  f[7] = Value;
  TEntryKeys keys;
  ProfParKeysOf(f, keys);
  t.Rewrite(Index, keys);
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
