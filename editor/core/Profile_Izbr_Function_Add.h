#pragma once

// Adding game parameters to a favourites group or a profile in bulk: the
// chosen keys of one section, every key of the chosen sections of one game
// file, or every key of the chosen game files. Each key becomes one entry
// appended to the group or profile that the template's name gives for it.
//
// The three levels call one another (files -> sections -> keys) within one
// showing of the progress window and one gauge scale of 0 to 1000, which
// each level shares out among its items. The caller sets ContinueWork
// before the call; each level lets pending window messages run at the top of
// each item and stops after an item once Cancel has cleared the flag.
//
// Every target file of one call is loaded once, at its first entry, and
// written once when the outermost level ends, also when it ends on an error;
// the files come out as one WriteIzbr / WriteProfPar per key would leave
// them. A target that cannot be written keeps its old bytes, the others are
// still written, and the first failure is raised to the caller. The
// progress window is closed on every way out by the level that showed it.

#include "core/StdFunct.h"
#include "platform/StringList.h"

// The help lines an entry added from a game file gets unless the user
// changed them: "Первоначальное значение:", a rule, "%V%", a rule.
TStringList InitialValueHelp();

// The set that keeps each game file as it was before its first add.
extern const char kFirstAddBackupSet[];  // "[first]"

// One favourite per name in Params, for the keys of the template's section
// of its game file; the gauge goes from From towards To. With Backup the
// game file is copied into the "[first]" set once the keys are written.
void AddParamsToIzbr(const TStringList& Params, TIzbr Izbr, int From, int To, bool Backup);
// One favourite per key of each named section of the template's game file.
void AddSectionsToIzbr(const TStringList& Sections, TIzbr Izbr, int From, int To, bool Backup);
// One favourite per key of every section of each named game file (names
// relative to the gamedata folder), over the whole gauge; with Backup each
// file is copied into "[first]" after its entries. Nothing for no files.
void AddFilesToIzbr(const TStringList& Files, TIzbr Izbr, bool Backup);

// The same into profiles; each entry also keeps the value read now.
void AddParamsToProf(const TStringList& Params, TProfPar ProfPar, int From, int To, bool Backup);
void AddSectionsToProf(const TStringList& Sections, TProfPar ProfPar, int From, int To, bool Backup);
void AddFilesToProf(const TStringList& Files, TProfPar ProfPar, bool Backup);
