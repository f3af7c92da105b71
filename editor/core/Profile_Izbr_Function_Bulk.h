#pragma once

// Commands on many entries of one favourites group or one profile at once,
// working on the chosen rows of the tab's entry list (row r shows entry r+1).
// Each entry is read and written back into the file it was read from; a row
// whose entry is gone is passed over. A command reads each file once and
// writes each changed file once, when it ends on any way (the store's batch,
// the command's session of its group, profile and game files); a file
// whose write fails keeps its old bytes, the others are written, and the
// first error reaches the caller.

#include "core/ListViews.h"
#include "core/Profile_Izbr_Function_GameFile.h"
#include "platform/AnsiString.h"

class TStringList;

// The location field that the field commands replace; any other code makes
// them return at once.
enum TEntryField : int {
  efFileName = 1,  // FileName, and FullPath with it
  efSection = 2,
  efParam = 3,
};

// Asks for a value in the memo box (a copy of InitialLines; the caller's stay
// as they are) and writes " " + the joined lines into the game file of every
// chosen favourite; the answers about missing files, sections and keys hold
// for the whole run. With Backup each game file is first copied into the set
// of the current minute. False when no row is chosen or the box was not
// closed with OK; true after a run. The progress window is up for the run.
bool SetIzbrValues(bool AllRows, const TListView& List, const AnsiString& Group, const TStringList& InitialLines,
                   bool Backup);
// The same value stored as the Value of every chosen profile entry; no game
// file is touched.
bool SetProfValues(bool AllRows, const TListView& List, const AnsiString& Profile, const TStringList& InitialLines);

// Ask for a new text in the input box (DefaultText filled in) and give it
// unchanged to the field of every chosen entry. A favourite that the new
// text leaves without file name, section or key is left as it was.
void SetIzbrField(bool AllRows, const TListView& List, const AnsiString& Group, const AnsiString& DefaultText,
                  TEntryField Field);
void SetProfField(bool AllRows, const TListView& List, const AnsiString& Profile, const AnsiString& DefaultText,
                  TEntryField Field);

// Deletes the section, key or value of every chosen favourite from its game
// file, asking before each unless an answer for all was given. No window.
void DeleteIzbrFromGameFiles(bool AllRows, const TListView& List, const AnsiString& Group, TDeleteKind Kind);

// Gives the selected entries of List (favourites of group Name or entries of
// profile Name, as its store says) the typed display name, the
// template applied for each entry. True when the input box was closed with
// OK (also with nothing selected); false for any other list, a group or
// profile without entries, or a box not closed with OK.
bool RenameEntries(const AnsiString& Name, const TListView& List);

// Renames the group file (Favourites) or the profile file Name to the typed
// NewName, taken as typed (no template). A name that cannot be a file of the
// folder is refused with the message of TypedFileNameAccepted; a rename the
// file system refuses (the target exists) leaves both files and says
// nothing. True when the file was renamed.
bool RenameGroupOrProfile(bool Favourites, const AnsiString& Name, const AnsiString& NewName);

// Starts the external editor once for each distinct existing game file of the
// selected entries (favourites of group Name, otherwise entries of profile
// Name), in sorted order; names equal but for letter case count once.
// Nothing when EditorPath is blank.
void OpenEntryFiles(const TListView& List, const AnsiString& Name, const AnsiString& EditorPath);
