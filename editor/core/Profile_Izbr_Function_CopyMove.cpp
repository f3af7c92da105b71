#include "core/Profile_Izbr_Function_CopyMove.h"

#include <memory>
#include <vector>

#include "core/All_Dlg.h"
#include "core/Profile_Izbr_Function_Add.h"
#include "core/Profile_Izbr_Function_GameFile.h"
#include "core/Profile_Izbr_Function_Store.h"
#include "core/StdFunct.h"
#include "core/UserInterface.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"

namespace {

// What the choose-a-name box shows for one command.
struct TCommandTexts {
  const char* CopyCaption;
  const char* MoveCaption;
  const char* Label;
  bool SourceNameFirst;  // the box starts with the source's name, else empty
  TNameSource Names;
};

const TCommandTexts kIzbrToIzbr = {"Копирование...", "Перемещение...", "Выберите раздел:", false,
                                   TNameSource::FavouritesGroups};
const TCommandTexts kIzbrToProf = {"Копирование в профиль...", "Перемещение в профиль...", "Выберите профиль:", true,
                                   TNameSource::Profiles};
const TCommandTexts kProfToProf = {"Копирование...", "Перемещение...", "Выберите профиль:", false,
                                   TNameSource::Profiles};
const TCommandTexts kProfToIzbr = {"Копирование в избранное...", "Перемещение в избранное...", "Выберите раздел:", true,
                                   TNameSource::FavouritesGroups};

// The source group: one record over the run, its help list created before
// the first read.
class TFavouriteSource {
 public:
  using Record = TIzbr;
  static constexpr bool kFavourites = true;
  static constexpr const char* kListName = "ListBox5";

  explicit TFavouriteSource(const AnsiString& Group) {
    izbr_.Group = Group;
    izbr_.Help = &help_;
  }
  TFavouriteSource(const TFavouriteSource&) = delete;
  TFavouriteSource& operator=(const TFavouriteSource&) = delete;

  // False for an entry whose section is missing or has no keys.
  bool Read(int Row) {
    izbr_.Index = Row + 1;
    return ReadIzbr(izbr_);
  }
  // Each read goes to the file, whose parse the private-profile cache keeps
  // while the file is unchanged.
  void Written() {}
  const TIzbr& Entry() const { return izbr_; }
  AnsiString FileName() const { return IzbrFileName(izbr_.Group); }
  static AnsiString FileOf(const AnsiString& Group) { return IzbrFileName(Group); }

 private:
  TStringList help_;
  TIzbr izbr_;
};

// The source profile, loaded once for the run: the progress window keeps
// every other command away, so only a copy written into the profile file
// itself changes it, and then it is loaded again (Written). A missing entry
// would read as defaults; a stale row must not turn into an entry of empty
// fields, so it is passed over like an unreadable favourite.
class TProfileSource {
 public:
  using Record = TProfPar;
  static constexpr bool kFavourites = false;
  static constexpr const char* kListName = "listParamProf";

  explicit TProfileSource(const AnsiString& Profile) {
    entry_.Profile = Profile;
    Written();
  }

  bool Read(int Row) {
    entry_.Index = Row + 1;
    if (!file_->SectionExists(EntrySectionName(entry_.Index))) return false;
    ReadProfParFrom(*file_, entry_);
    return true;
  }
  void Written() { file_ = std::make_unique<TMemIniFile>(FileName()); }
  const TProfPar& Entry() const { return entry_; }
  AnsiString FileName() const { return ProfFileName(entry_.Profile); }
  static AnsiString FileOf(const AnsiString& Profile) { return ProfFileName(Profile); }

 private:
  TProfPar entry_;
  std::unique_ptr<TMemIniFile> file_;
};

// The target side: builds the target entry from a source entry and appends
// it. Write gives back the number the writer used, 0 when it wrote nothing,
// and the file it used, as the writer's own rule names it.

int Append(TIzbr& Izbr, AnsiString& File) {
  Izbr.Index = 0;
  WriteIzbr(Izbr);
  File = IzbrTargetFileName(Izbr);
  return Izbr.Index;
}

int Append(TProfPar& ProfPar, AnsiString& File) {
  ProfPar.Index = 0;
  WriteProfPar(ProfPar);
  File = ProfTargetFileName(ProfPar);
  return ProfPar.Index;
}

// The reader leaves the record alone when it cannot read (a location that is
// incomplete or leads out of the gamedata folder): the value must then be
// empty, not the one the record held before.
void TakeGameValueNow(TQuelmorParam& Param) {
  Param.Value.clear();
  ReadWholeParamFromGameFile(Param);
}

// Within a kind: the entry as read, only its group or profile changed.
template <typename Record, AnsiString Record::*Owner>
class TSameKind {
 public:
  explicit TSameKind(const AnsiString& Target) : target_(Target) {}
  int Write(const Record& Source, AnsiString& File) const {
    Record copy = Source;
    copy.*Owner = target_;
    return Append(copy, File);
  }

 private:
  AnsiString target_;
};
using TIzbrToIzbr = TSameKind<TIzbr, &TIzbr::Group>;
using TProfToProf = TSameKind<TProfPar, &TProfPar::Profile>;

// A favourite becomes an entry to be written, with the game's value now.
class TIzbrToProf {
 public:
  explicit TIzbrToProf(const AnsiString& Target) { entry_.Profile = Target; }
  int Write(const TIzbr& Source, AnsiString& File) {
    entry_.ProfName = Source.Name;
    entry_.Enabled = true;
    entry_.Remove = false;
    entry_.Icon = Source.Icon;
    entry_.QuelmorParam = Source.QuelmorParam;
    TakeGameValueNow(entry_.QuelmorParam);
    return Append(entry_, File);
  }

 private:
  TProfPar entry_;
};

// A profile entry becomes a favourite whose help records the game's value
// now; the entry's stored value is not carried.
class TProfToIzbr {
 public:
  explicit TProfToIzbr(const AnsiString& Target) : help_(InitialValueHelp()) {
    izbr_.Group = Target;
    izbr_.Help = &help_;
  }
  TProfToIzbr(const TProfToIzbr&) = delete;
  TProfToIzbr& operator=(const TProfToIzbr&) = delete;

  int Write(const TProfPar& Source, AnsiString& File) {
    izbr_.Name = Source.ProfName;
    izbr_.Icon = Source.Icon;
    izbr_.QuelmorParam = Source.QuelmorParam;
    TakeGameValueNow(izbr_.QuelmorParam);
    return Append(izbr_, File);
  }

 private:
  TStringList help_;
  TIzbr izbr_;
};

bool RowChosen(bool AllRows, const TListView& List, int Row) {
  return AllRows ? Row < List.Count : List.IsSelected(Row);
}

int RowsChosen(bool AllRows, const TListView& List) { return AllRows ? List.Count : List.SelCount(); }

// What the loop wrote: per row, whether its entry reached the target, and
// whether any of them landed in the source's own file.
struct TWritten {
  std::vector<bool> Rows;
  int Count = 0;
  bool IntoSource = false;
};

// Cancel is handled only at the pump at the top of each row, and the flag is
// tested right after it, so no row is started once Cancel was seen.
template <typename Source, typename Target>
TWritten CopyRows(bool AllRows, const TListView& List, const AnsiString& SourceName, const AnsiString& TargetName) {
  TWritten written;
  const int rows = List.Count;
  written.Rows.assign(rows > 0 ? rows : 0, false);
  Source source(SourceName);
  Target target(TargetName);
  int gone = 0;
  for (int r = 0; r < rows; ++r) {
    Ui().ProcessMessages();
    if (!ContinueWork) break;
    if (!RowChosen(AllRows, List, r)) continue;
    ++gone;
    if (!source.Read(r)) continue;
    AnsiString file;
    if (target.Write(source.Entry(), file) != 0) {
      written.Rows[r] = true;
      ++written.Count;
      // Compared after the write: the file then exists, and a write into the
      // source has given the source a new identity.
      if (SameTargetFile(file, source.FileName())) {
        written.IntoSource = true;
        source.Written();
      }
    }
    Ui().SetGaugePos(gone);
  }
  return written;
}

template <typename Source, typename Target>
bool CopyOrMove(const TCommandTexts& Texts, bool Copy, bool AllRows, const TListView& List,
                const AnsiString& SourceName) {
  if (CountEntries(SourceName, Source::kFavourites) < 1) return false;
  AnsiString targetName = Texts.SourceNameFirst ? SourceName : AnsiString();
  if (SelectNameDlg(Ansi(Copy ? Texts.CopyCaption : Texts.MoveCaption), Ansi(Texts.Label), Texts.Names, targetName) !=
      1)
    return false;

  ContinueWork = true;
  Ui().SetGaugeMax(RowsChosen(AllRows, List));
  Ui().ProgressShow();
  TWritten written;
  // The window has no close control and keeps the main window's tabs
  // disabled: it never outlives the run.
  try {
    written = CopyRows<Source, Target>(AllRows, List, SourceName, targetName);
  } catch (...) {
    Ui().ProgressClose();
    throw;
  }
  Ui().ProgressClose();

  if (Copy || !ContinueWork || written.Count == 0) return true;
  if (AllRows && written.Count == List.Count && !written.IntoSource) {
    DeleteFile(Source::FileOf(SourceName));
    return true;
  }
  // Only what reached the target leaves the source; copies appended to the
  // source itself stay, renumbered after the rest.
  TListView moved;
  moved.ControlName = Source::kListName;
  moved.Count = List.Count;
  moved.Selected = written.Rows;
  DeleteSelectedEntries(moved, SourceName);
  return true;
}

}  // namespace

bool CopyOrMoveIzbrToIzbr(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName) {
  return CopyOrMove<TFavouriteSource, TIzbrToIzbr>(kIzbrToIzbr, Copy, AllRows, Source, SourceName);
}

bool CopyOrMoveIzbrToProf(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName) {
  return CopyOrMove<TFavouriteSource, TIzbrToProf>(kIzbrToProf, Copy, AllRows, Source, SourceName);
}

bool CopyOrMoveProfToProf(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName) {
  return CopyOrMove<TProfileSource, TProfToProf>(kProfToProf, Copy, AllRows, Source, SourceName);
}

bool CopyOrMoveProfToIzbr(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName) {
  return CopyOrMove<TProfileSource, TProfToIzbr>(kProfToIzbr, Copy, AllRows, Source, SourceName);
}
