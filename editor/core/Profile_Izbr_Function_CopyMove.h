#pragma once

// Copying and moving entries between favourites groups and profiles, within
// a kind or across the two. The source is the group or profile a tab shows
// (SourceName) and its entry list (row r is entry r+1); the rows are all
// rows (AllRows) or the selected ones. The target is asked in the
// choose-a-name box, which offers the favourites groups for ...ToIzbr and
// the profiles for ...ToProf. Each chosen entry is read, converted when the
// kinds differ and appended to the target; a move then removes what it
// copied from the source.
//
// A move never loses an entry: a row whose entry was not written (the
// favourites writer refuses one without name, file name, section or key)
// stays in the source, and the source file is deleted only when every chosen
// row was written and none into the source file itself; otherwise exactly the
// written rows are deleted and the rest renumbered.
//
// Each file is read once and written once (the store's batch): the targets
// when the run ends, the source of a move after them, without the rows whose
// target write failed. So a failure at the end leaves every entry in its
// source, its target or both, never in neither; the first failure goes to
// the caller.
//
// False when the source has no entries (nothing asked), the box was not
// closed with OK or the name typed cannot be a file of the target's folder
// (TypedFileNameAccepted: its message shown, nothing written or deleted);
// true otherwise, also after "Отмена", which stops before the next row and
// makes a move delete nothing. A failure raised on the way
// closes the progress window and goes to the caller; the entries copied
// before it are written and the source is left as it was.

#include "core/ListViews.h"
#include "platform/AnsiString.h"

// Favourites into a favourites group: every stored field carried.
bool CopyOrMoveIzbrToIzbr(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName);
// Favourites into a profile: enabled, to be written, the value read from the
// game file now (empty when it cannot be read); the help is not carried.
bool CopyOrMoveIzbrToProf(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName);
// Profile entries into a profile: every stored field carried.
bool CopyOrMoveProfToProf(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName);
// Profile entries into a favourites group: the help is the initial-value
// block with the game's value now; value and state are not carried.
bool CopyOrMoveProfToIzbr(bool Copy, bool AllRows, const TListView& Source, const AnsiString& SourceName);
