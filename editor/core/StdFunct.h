#pragma once

#include <cstdint>
#include <string_view>

#include "platform/AnsiString.h"
#include "platform/StringList.h"

// One game parameter: where it lives and its value.
struct TQuelmorParam {
  AnsiString FullPath;  // GamePath + FileName; never stored in a favourites or profile file
  AnsiString FileName;  // relative to the gamedata folder
  AnsiString Section;
  AnsiString Param;  // the key
  AnsiString Value;  // may be empty
};

// One favourite (an entry of a favourites group file).
struct TIzbr {
  AnsiString Group;  // base name of the group's ".izbr" file
  AnsiString Name;
  // The help lines. The list belongs to whoever fills the record: created
  // before use and freed afterwards by that caller; readers clear and fill it,
  // writers only read it. Never hand a record without a list to a reader or writer.
  TStringList* Help = nullptr;
  AnsiString Icon;
  TQuelmorParam QuelmorParam;  // its Value is not stored with the favourite
  std::int32_t Index = 0;      // entry number n of section "Param_" n; 0 = append
};

// One profile entry (an entry of a profile file).
struct TProfPar {
  AnsiString Profile;  // base name of the profile's ".prof" file
  AnsiString ProfName;
  bool Enabled = false;  // written when the profile is applied
  bool Remove = false;   // the "Удалять" mark; applying a profile ignores it
  AnsiString Icon;
  TQuelmorParam QuelmorParam;  // Value included: what applying writes
  std::int32_t Index = 0;      // entry number n of section "Param_" n; 0 = append
};

// The editor-wide folders (Windows form, each ending in "\") and flags.
extern AnsiString GamePath;  // joined with a relative game-file name by plain concatenation
extern AnsiString IzbrPath;  // favourites folder
extern AnsiString ProfPath;  // profiles folder
extern bool ContinueWork;    // a long operation may go on; Cancel clears it
extern bool FillingPanel;    // an info panel is being filled: its change events leave Save/Apply alone

void ClearQuelmorParam(TQuelmorParam& Param);

// A game-file name from a favourites or profile file may come from another
// user: it must stay below the gamedata folder. True for a non-empty relative
// name (no drive, no leading "\" or "/") without a ".." part.
bool GameFileNameIsSafe(std::string_view FileName);

// A group or profile name typed by the user: it becomes a file name in its
// folder, so it must be non-empty, not "." or "..", and name no other folder
// or drive (no "\", "/" or ":"), or the file would leave the folder or
// become unreachable; no control character (NUL, line ends) either.
bool NewEntryFileNameIsValid(std::string_view Name);

// A full path in drive form ("X:\..."): a game file is only ever reached
// through one, so an empty gamedata folder never makes a path relative to
// whatever folder the editor was started from.
bool IsFullDrivePath(std::string_view Path);

// FullPath a full drive path, FileName, Section and Param non-empty, FileName
// safe; Value may be empty.
bool ParamIsComplete(const TQuelmorParam& Param);
// The same of a location given by its parts.
bool ParamIsComplete(std::string_view FullPath, std::string_view FileName, std::string_view Section,
                     std::string_view Param);
// Group, Name, FileName, Section and Param non-empty, FileName safe.
bool IzbrIsComplete(const TIzbr& Izbr);

// Every occurrence of Pattern replaced by NewText; only A to Z match without
// regard to case. Inserted text is never searched again.
AnsiString ReplaceNoCase(const AnsiString& Text, const AnsiString& NewText, const AnsiString& Pattern);

// Replaces "%F%", "%S%", "%P%" and "%V%" (in this order) from the record.
AnsiString ApplyParamTemplate(const AnsiString& Text, const TQuelmorParam& Param);
void ApplyParamTemplateToLines(TStringList& Lines, const TQuelmorParam& Param);

// Paths relative to the program folder. Only the drive form ("X:...") counts as absolute.
AnsiString ExpandAppPath(const AnsiString& Path);
AnsiString ShrinkAppPath(const AnsiString& Path);

std::int32_t MaxOf(std::int32_t A, std::int32_t B);

// The folder exists and can be made current; the current folder is left as it was.
bool DirAccessible(const AnsiString& Dir);

#include "core/StdFunct_Backup.h"
#include "core/StdFunct_Search.h"
