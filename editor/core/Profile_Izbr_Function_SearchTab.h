#pragma once

// The search tab's commands: walking down from a file found to its sections
// and keys, adding what is chosen to a favourites group or a profile,
// opening the files in the external editor and the named backup of them.
// The window collects the rows; everything after that happens here.

#include <cstdint>
#include <vector>

#include "core/StdFunct.h"
#include "platform/StringList.h"

// The search tab's rows in their order: without regard to letter case by the
// fixed Russian and Latin order, duplicates kept, equal rows in the order
// found.
void SortSearchRows(std::vector<AnsiString>& Rows);

// The section names of the game file FileName (relative to the gamedata
// folder), every one and in file order; none for a file that is missing,
// unreadable, not below the gamedata folder or without a gamedata folder.
void ReadSearchFileSections(const AnsiString& FileName, TStringList& Sections);
// The key names of one section of that file, on the same terms.
void ReadSearchSectionKeys(const AnsiString& FileName, const AnsiString& Section, TStringList& Keys);

// Which rows an add command takes: the chosen files, the chosen sections
// of the current file or the chosen keys of the current section. The value
// is the selection depth the command needs.
enum class TSearchAddLevel : std::uint8_t { Files = 1, Sections = 2, Params = 3 };

// An add command of the search tab once the window has found the selection
// deep enough: sets ContinueWork, shows the add dialog ("Добавление...", a
// name required) on the default record for the kind, whose location is
// Selection as deep as Level, and on OK adds Names with Backup as the
// "[first]" flag; a group or profile name that cannot be a file of its
// folder adds nothing (TypedFileNameAccepted). A file command without
// names shows nothing and gives false; otherwise true, whatever the
// dialog's answer.
bool AddFromSearch(TSearchAddLevel Level, bool Favourites, const TStringList& Names, const TQuelmorParam& Selection,
                   bool Backup);

// Starts the external editor once per row, in order, on the row's full path
// below the gamedata folder. A blank editor path starts nothing.
void OpenSearchFiles(const AnsiString& EditorPath, const TStringList& Files);

// Asks for a set name ("BackUp", the dated name of now offered) and copies
// each file into that set, a row listed twice once; a cleared name gives the
// dated set of each copy's moment. False when the box was cancelled. A
// failing copy ends the run with its error; the copies before it stay.
bool BackupSearchFiles(const TStringList& Files);
