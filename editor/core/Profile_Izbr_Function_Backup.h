#pragma once

// The backup tab's commands on backup copies, and the named backup of the
// game files of favourites or profile entries.
//
// A backup copy name is a copy's path relative to the program folder's
// "Backup\": set + "\" + FileName + ".bak". The tree names a copy lying
// directly in the backup folder "\" + its name; every command here takes
// that form for the copy too.

#include <vector>

#include "core/ListViews.h"
#include "platform/AnsiString.h"
#include "platform/StringList.h"

// Every entry matching "*.bak" below the backup folder, by backup copy name,
// sorted without regard to case (duplicates kept); a missing backup folder
// gives none. Pending window messages run once per copy found. A scan asked
// for from such a message pump returns false at once and leaves Rows alone:
// the running scan then starts over, so it never hands back a picture that a
// command run meanwhile (a delete) has made stale.
bool ScanBackupCopies(std::vector<AnsiString>& Rows);

// The backup tree of sorted rows: one set node per run of rows with exactly
// the same set name (the text before the first backslash; letter case
// counts), its children the rests after that backslash. A row without a
// backslash makes a node of its own with an empty text. Nothing selected.
TTreeView GroupBackupCopies(const std::vector<AnsiString>& Rows);

// Starts the external editor once per copy, in order, with the copy's full
// path. A blank editor path starts nothing; any other goes as given.
void OpenBackupCopies(const AnsiString& EditorPath, const TStringList& Copies);

// Asks, then restores each copy over its game file and shows which copies
// were restored and which not. A copy that cannot be read or a game file that
// cannot be written ends the command there (the copies before it stay
// restored, no summary) with the error.
void RestoreBackupCopies(const TStringList& Copies);

// Asks, then deletes each copy and shows which copies were deleted and which
// not. Only a file that lies below the backup folder under exactly the name
// given is deleted: never a folder, never a set folder, never a file whose
// name differs in letter case. True when the user said yes (the views are
// then to be scanned again).
bool DeleteBackupCopies(const TStringList& Copies);

// Copies the game files of the entries of favourites group (Favourites) or
// profile SourceName that List shows (every row, or only the selected ones)
// into a set named in the input box, each file once. False when the box was
// cancelled or there are no entries; a failing copy stops the run with its
// error.
bool BackupEntryFiles(const AnsiString& SourceName, const TListView& List, bool All, bool Favourites);
