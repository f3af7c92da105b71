#pragma once

// What the favourites tab does to group files and game files, without its
// windows: the rows of a group, the item a refilled name list chooses, and
// the panel's Apply, Save and picture commands.

#include "core/StdFunct.h"
#include "platform/StringList.h"

// Rows is cleared and filled with one row per section of the group's file:
// row r is the "Name" of entry r + 1, or "<...>" when that entry or its key
// is missing. A missing or unreadable file gives no rows. The file is read
// once, however many entries it holds.
void ListIzbrRows(const AnsiString& Group, TStringList& Rows);

// The item a name list chooses after it was refilled with Names: the first
// one spelt exactly as NameToSelect; otherwise the remembered index kept
// inside the list (below 0: the first, past the end: the last). -1 for an
// empty list.
int ComboIndexAfterReload(const TStringList& Names, const AnsiString& NameToSelect, int Remembered);

// The value of an info panel written into its game file: one blank, then
// the lines run together. When Backup is set the game file is first copied
// into the backup set of this minute. A missing file, section or key is
// asked about and created only on a yes. True when the value was written;
// raises when the game file refuses the write.
bool ApplyPanelValue(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Param,
                     const TStringList& Lines, bool Backup);

// Writes the favourite shown in the panel back into its own group file as
// entry Izbr.Index: name, help and location as given (the template applied
// to name and help, the value empty), the picture as the file holds it now.
// A row listed for a gap in the file's numbers gets its entry. Nothing for
// an incomplete favourite, an Index below 1, a group file that is gone or an
// Index past the rows the file lists.
void SaveShownIzbr(const TIzbr& Izbr);

// Sets the picture of entry Index of the group; its other fields stay as the
// file holds them. Nothing when the entry is gone.
void SetIzbrIcon(const AnsiString& Group, int Index, const AnsiString& Icon);
