#pragma once

// The rows of an entry list as the commands over many entries read them:
// one working record over a favourites group or a profile for the whole
// run, row r being entry r+1. Reads and write-backs go through the
// command's batch, so the file is read once and written once.

#include "core/Profile_Izbr_Function_Store.h"
#include "core/StdFunct.h"
#include "platform/StringList.h"

// The help list is created before the first read and lives with the
// record; a run that writes no help (WithHelp false) reads none.
class TFavouriteRows {
 public:
  using Record = TIzbr;
  static constexpr bool kFavourites = true;

  TFavouriteRows(TEntryBatch& Batch, const AnsiString& Group, bool WithHelp = true) : batch_(Batch) {
    izbr_.Group = Group;
    izbr_.Help = WithHelp ? &help_ : nullptr;
  }
  TFavouriteRows(const TFavouriteRows&) = delete;
  TFavouriteRows& operator=(const TFavouriteRows&) = delete;

  // False when the entry has gone (its section missing or without keys):
  // the record still holds the row before, which must not be acted on again.
  bool Read(int Row) {
    izbr_.Index = Row + 1;
    return batch_.ReadIzbr(izbr_);
  }
  bool ReadIfThere(int Row) { return Read(Row); }
  // The favourites writer refuses a favourite without name, file name,
  // section or key; the in-place rewrite keeps that rule. Rows made without
  // the help are never written back (it would be lost).
  void Rewrite() const {
    if (IzbrIsComplete(izbr_)) batch_.RewriteIzbr(izbr_);
  }
  // As the favourites writer does, the typed name is tested before the
  // template: a favourite keeps no value, so "%V%" alone gives an empty name.
  void Rename(const AnsiString& Typed) {
    izbr_.Name = Typed;
    if (!IzbrIsComplete(izbr_)) return;
    izbr_.QuelmorParam.Value.clear();
    izbr_.Name = ApplyParamTemplate(Typed, izbr_.QuelmorParam);
    batch_.RewriteIzbr(izbr_);
  }
  const TIzbr& Entry() const { return izbr_; }
  TQuelmorParam& Param() { return izbr_.QuelmorParam; }
  static AnsiString FileOf(const AnsiString& Group) { return IzbrFileName(Group); }

 private:
  TEntryBatch& batch_;
  TStringList help_;
  TIzbr izbr_;
};

// The same over a profile (whose entries have no help).
class TProfileRows {
 public:
  using Record = TProfPar;
  static constexpr bool kFavourites = false;

  TProfileRows(TEntryBatch& Batch, const AnsiString& Profile, bool /*WithHelp*/ = false) : batch_(Batch) {
    entry_.Profile = Profile;
  }

  // An entry that has gone (a stale list, a file changed outside the
  // editor) reads as defaults; the in-place rewrite then writes nothing, so
  // no entry of empty fields, nor a whole profile file, comes back.
  bool Read(int Row) {
    entry_.Index = Row + 1;
    return batch_.ReadProfPar(entry_);
  }
  // False for an entry that has gone, so that a stale row never turns into
  // an entry of empty fields somewhere else.
  bool ReadIfThere(int Row) {
    entry_.Index = Row + 1;
    return batch_.ReadProfParIfThere(entry_);
  }
  void Rewrite() const { batch_.RewriteProfPar(entry_); }
  // "%V%" gives the entry's stored value.
  void Rename(const AnsiString& Typed) {
    entry_.ProfName = ApplyParamTemplate(Typed, entry_.QuelmorParam);
    Rewrite();
  }
  const TProfPar& Entry() const { return entry_; }
  TQuelmorParam& Param() { return entry_.QuelmorParam; }
  static AnsiString FileOf(const AnsiString& Profile) { return ProfFileName(Profile); }

 private:
  TEntryBatch& batch_;
  TProfPar entry_;
};
