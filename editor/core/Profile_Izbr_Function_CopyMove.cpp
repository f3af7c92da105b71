#include "core/Profile_Izbr_Function_CopyMove.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "core/All_Dlg.h"
#include "core/Profile_Izbr_Function_Add.h"
#include "core/Profile_Izbr_Function_GameFile.h"
#include "core/Profile_Izbr_Function_Rows.h"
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

// The target side: builds the target entry from a source entry and appends
// it through the batch. Write gives back the number the writer used, 0 when
// it wrote nothing, and the batch's number of the file it used. kTakesHelp:
// it writes a source favourite's help, which is read only then.
// kTakesGameValue: it writes the game's value now, and takes of the source
// entry only what TEntryCopy holds.

// What a copy across kinds takes of a source entry: its name, icon and
// location, and the game's value there now in place of its own. The full
// path, the same for each entry of a file, is made where it is written.
struct TEntryCopy {
  AnsiString Name, Icon, FileName, Section, Param, Value;
};

void TakeLocation(TQuelmorParam& Param, const TEntryCopy& Source) {
  Param.FullPath.assign(GamePath).append(Source.FileName);
  Param.FileName = Source.FileName;
  Param.Section = Source.Section;
  Param.Param = Source.Param;
  Param.Value = Source.Value;
}

int Append(TEntryBatch& Batch, TIzbr& Izbr, int& File) { return Batch.AppendIzbr(Izbr, &File); }

int Append(TEntryBatch& Batch, TProfPar& ProfPar, int& File) { return Batch.AppendProfPar(ProfPar, &File); }

// Within a kind: the entry as read, only its group or profile changed.
template <typename Record, AnsiString Record::*Owner>
class TSameKind {
 public:
  static constexpr bool kTakesHelp = true;
  static constexpr bool kTakesGameValue = false;
  TSameKind(TEntryBatch& Batch, const AnsiString& Target) : batch_(Batch), target_(Target) {}
  template <typename Entry>
  int Write(const Entry& Source, int& File) const {
    Record copy = Source;
    copy.*Owner = target_;
    return Append(batch_, copy, File);
  }

 private:
  TEntryBatch& batch_;
  AnsiString target_;
};
using TIzbrToIzbr = TSameKind<TIzbr, &TIzbr::Group>;
using TProfToProf = TSameKind<TProfPar, &TProfPar::Profile>;

// A favourite becomes an entry to be written, with the game's value now.
class TIzbrToProf {
 public:
  static constexpr bool kTakesHelp = false;
  static constexpr bool kTakesGameValue = true;
  TIzbrToProf(TEntryBatch& Batch, const AnsiString& Target) : batch_(Batch) { entry_.Profile = Target; }
  int Write(const TEntryCopy& Source, int& File) {
    entry_.ProfName = Source.Name;
    entry_.Enabled = true;
    entry_.Remove = false;
    entry_.Icon = Source.Icon;
    TakeLocation(entry_.QuelmorParam, Source);
    return Append(batch_, entry_, File);
  }

 private:
  TEntryBatch& batch_;
  TProfPar entry_;
};

// A profile entry becomes a favourite whose help records the game's value
// now; the entry's stored value is not carried.
class TProfToIzbr {
 public:
  static constexpr bool kTakesHelp = false;
  static constexpr bool kTakesGameValue = true;
  TProfToIzbr(TEntryBatch& Batch, const AnsiString& Target) : batch_(Batch), help_(InitialValueHelp()) {
    izbr_.Group = Target;
    izbr_.Help = &help_;
  }
  TProfToIzbr(const TProfToIzbr&) = delete;
  TProfToIzbr& operator=(const TProfToIzbr&) = delete;

  int Write(const TEntryCopy& Source, int& File) {
    izbr_.Name = Source.Name;
    izbr_.Icon = Source.Icon;
    TakeLocation(izbr_.QuelmorParam, Source);
    return Append(batch_, izbr_, File);
  }

 private:
  TEntryBatch& batch_;
  TStringList help_;
  TIzbr izbr_;
};

// The source entries as the loop takes them, row by row. Where the target
// takes the game's values, every chosen entry is read first and the values
// are read then, each game file once for all of them (entry after entry,
// the files would be read and looked up in turn, each time from cold
// memory); a copy across kinds writes no game file, so the values are those
// the loop would read. Read gives the entry of the row, or null for one that
// cannot be read.
// A copy across kinds of 20,000 entries: 0.07 s so, 0.10-0.13 s entry by entry.
template <typename Source, bool GameValues>
class TReadAhead {
 public:
  TReadAhead(Source& From, bool /*AllRows*/, const TListView& /*List*/) : source_(From) {}
  const typename Source::Record* Read(int Row) { return source_.ReadIfThere(Row) ? &source_.Entry() : nullptr; }

 private:
  Source& source_;
};

const AnsiString& NameOf(const TIzbr& Izbr) { return Izbr.Name; }
const AnsiString& NameOf(const TProfPar& ProfPar) { return ProfPar.ProfName; }

template <typename Source>
class TReadAhead<Source, true> {
 public:
  TReadAhead(Source& From, bool AllRows, const TListView& List) {
    const int rows = List.Count;
    const int chosen = List.ChosenCount(AllRows);
    rows_.reserve(chosen > 0 ? chosen : 0);
    entries_.reserve(rows_.capacity());
    for (int r = 0; r < rows; ++r) {
      if (!List.IsChosen(AllRows, r) || !From.ReadIfThere(r)) continue;
      rows_.push_back(r);
      const auto& e = From.Entry();
      const TQuelmorParam& p = e.QuelmorParam;
      entries_.push_back({NameOf(e), e.Icon, p.FileName, p.Section, p.Param, {}});
    }
    std::vector<TGameLocation> locations;
    locations.reserve(entries_.size());
    for (TEntryCopy& e : entries_) locations.push_back({e.FileName, e.Section, e.Param, &e.Value});
    ReadWholeValuesFromGameFiles(locations);
  }
  // Rows come in increasing order.
  const TEntryCopy* Read(int Row) {
    while (next_ < rows_.size() && rows_[next_] < Row) ++next_;
    return next_ < rows_.size() && rows_[next_] == Row ? &entries_[next_] : nullptr;
  }

 private:
  std::vector<int> rows_;
  std::vector<TEntryCopy> entries_;
  std::size_t next_ = 0;
};

// What the loop wrote: per row, whether its entry reached the target and
// into which file of the batch, and whether any of them landed in the
// source's own file.
struct TWritten {
  std::vector<bool> Rows;
  std::vector<int> Files;
  int Count = 0;
  bool IntoSource = false;
};

// Cancel is handled only at the pump at the top of each row, and the flag is
// tested right after it, so no row is started once Cancel was seen.
template <typename Source, typename Target>
TWritten CopyRows(TEntryBatch& Batch, bool AllRows, const TListView& List, const AnsiString& SourceName,
                  const AnsiString& TargetName) {
  TWritten written;
  const int rows = List.Count;
  written.Rows.assign(rows > 0 ? rows : 0, false);
  written.Files.assign(written.Rows.size(), -1);
  Source source(Batch, SourceName, Target::kTakesHelp);
  Target target(Batch, TargetName);
  const AnsiString sourceFile = Source::FileOf(SourceName);
  TReadAhead<Source, Target::kTakesGameValue> entries(source, AllRows, List);
  int gone = 0;
  int lastFile = -1;  // the file of the row before, already compared with the source
  for (int r = 0; r < rows; ++r) {
    Ui().ProcessMessages();
    if (!ContinueWork) break;
    if (!List.IsChosen(AllRows, r)) continue;
    ++gone;
    const auto* entry = entries.Read(r);
    if (entry == nullptr) continue;
    int file = -1;
    if (target.Write(*entry, file) != 0) {
      written.Rows[r] = true;
      ++written.Count;
      if (file != lastFile && Batch.SameFile(file, sourceFile)) written.IntoSource = true;
      lastFile = file;
      written.Files[r] = file;
    }
    Ui().SetGaugePos(gone);
  }
  return written;
}

// The end of a move: every target but the source is written first, and only
// the rows whose target took them leave the source, in the source's one
// write. So a failure at the end leaves each entry in its source, in its
// target or in both, never in neither; the first failure is raised.
void FinishMove(TEntryBatch& Batch, bool Favourites, bool AllRows, const TListView& List, const AnsiString& SourceName,
                TWritten& Written) {
  const AnsiString sourceFile = Favourites ? IzbrFileName(SourceName) : ProfFileName(SourceName);
  std::exception_ptr first;
  try {
    Batch.FlushAllBut(sourceFile);
  } catch (...) {
    first = std::current_exception();
  }
  for (std::size_t r = 0; r < Written.Rows.size(); ++r)
    if (Written.Rows[r] && Batch.WriteFailed(Written.Files[r])) {
      Written.Rows[r] = false;
      --Written.Count;
    }
  if (!first && AllRows && Written.Count == List.Count && !Written.IntoSource) {
    DeleteFile(sourceFile);
  } else if (Written.Count > 0) {
    // Copies appended to the source itself stay, renumbered after the rest.
    Batch.DeleteEntries(Favourites, SourceName, Written.Rows);
  }
  try {
    Batch.Flush();
  } catch (...) {
    if (!first) first = std::current_exception();
  }
  if (first) std::rethrow_exception(first);
}

template <typename Source, typename Target>
bool CopyOrMove(const TCommandTexts& Texts, bool Copy, bool AllRows, const TListView& List,
                const AnsiString& SourceName) {
  // The source is loaded once, for the count too.
  TEntryBatch batch;
  if (batch.CountEntries(SourceName, Source::kFavourites) < 1) return false;
  AnsiString targetName = Texts.SourceNameFirst ? SourceName : AnsiString();
  if (SelectNameDlg(Ansi(Copy ? Texts.CopyCaption : Texts.MoveCaption), Ansi(Texts.Label), Texts.Names, targetName) !=
      mrOk)
    return false;
  if (!TypedFileNameAccepted(targetName)) return false;

  ContinueWork = true;
  Ui().SetGaugeMax(List.ChosenCount(AllRows));
  TProgressWindow window;
  // An error on the way leaves what was copied before it written (the
  // batch's end) and nothing of the source deleted.
  TWritten written = CopyRows<Source, Target>(batch, AllRows, List, SourceName, targetName);
  if (Copy || !ContinueWork || written.Count == 0)
    batch.Flush();
  else
    FinishMove(batch, Source::kFavourites, AllRows, List, SourceName, written);
  return true;
}

}  // namespace

bool CopyOrMoveIzbrToIzbr(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName) {
  return CopyOrMove<TFavouriteRows, TIzbrToIzbr>(kIzbrToIzbr, Copy, AllRows, Source, SourceName);
}

bool CopyOrMoveIzbrToProf(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName) {
  return CopyOrMove<TFavouriteRows, TIzbrToProf>(kIzbrToProf, Copy, AllRows, Source, SourceName);
}

bool CopyOrMoveProfToProf(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName) {
  return CopyOrMove<TProfileRows, TProfToProf>(kProfToProf, Copy, AllRows, Source, SourceName);
}

bool CopyOrMoveProfToIzbr(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName) {
  return CopyOrMove<TProfileRows, TProfToIzbr>(kProfToIzbr, Copy, AllRows, Source, SourceName);
}
