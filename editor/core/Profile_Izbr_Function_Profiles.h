#pragma once

// What the profiles tab does to profile files, without its windows: the
// rows of a profile with their states, the Safe option and the description;
// the states of chosen rows; and the panel's Save and picture commands.

#include <vector>

#include "core/Profile_Izbr_Function_Store.h"
#include "core/StdFunct.h"
#include "platform/StringList.h"

// A profile as the tab shows it.
struct TProfileView {
  // Row r is entry r + 1: its "ProfName" ("<...>" when the key or the
  // section is missing) and the state its "Enabled" and "Remove" give.
  // There is one row per entry as CountEntries counts them.
  std::vector<AnsiString> Rows;
  std::vector<TProfState> States;
  bool Safe = true;         // [General] "Safe", on when missing
  TStringList Description;  // [General] "Help", read whole
};

// Reads the profile in one pass over its file, however many entries it
// holds. A missing or unreadable file gives no rows, Safe on and no
// description; nothing is ever written.
void ReadProfileView(const AnsiString& Profile, TProfileView& View);

// The state a click on a row's state picture steps to: psIgnore, psWrite,
// psRemove and back to psIgnore.
TProfState NextProfState(TProfState State);

// Gives the entries of the rows (row r is entry r + 1) the state, setting
// their keys as the single flag setters would: psIgnore clears "Enabled"
// and leaves "Remove", psWrite sets "Enabled" and clears "Remove", psRemove
// sets both. The file is loaded once and written once, byte for byte as one
// SetProfParEnabled / SetProfParRemove call per key would leave it. Rows
// whose entry is not in the file (or a profile file that is gone) are passed
// over: the rows whose entries were set come back, in the order given.
// When the write fails it raises and the file stays as it was.
std::vector<int> SetProfParStates(const AnsiString& Profile, const std::vector<int>& Rows, TProfState State);

// A click on a row's state picture: the entry of the row steps from Current
// to NextProfState(Current), the keys set as the click's single setters set
// them (to psWrite: "Enabled" on and "Remove" off; to psRemove: "Remove" on;
// to psIgnore: "Enabled" off). One load, one write; false, nothing written,
// when the entry is not in the file. Raises when the write fails.
bool StepProfParState(const AnsiString& Profile, int Row, TProfState Current);

// "Сохранить" of the panel. Nothing at all when the profile file is gone.
// Otherwise the description goes into [General] "Help" (a key write, the
// rest of the file untouched), then, when Index is at least 1, entry Index
// is rewritten in place with FileName, Section and Param as given and the
// value one blank followed by ValueLines run together; its name, flags and
// picture stay as the file holds them. The entry of a listed "<...>" row
// (a gap in the file's numbers) is created; one past the listed rows is not.
void SaveProfilePanel(const AnsiString& Profile, const TStringList& Description, int Index, const AnsiString& FileName,
                      const AnsiString& Section, const AnsiString& Param, const TStringList& ValueLines);

// Sets the picture of entry Index; its other fields stay as the file holds
// them. Nothing when the file or the entry is gone.
void SetProfParIcon(const AnsiString& Profile, int Index, const AnsiString& Icon);

// [General] "Safe" of the profile, "1" or "0", written at once.
void WriteProfileSafe(const AnsiString& Profile, bool Safe);
