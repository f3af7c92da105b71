#pragma once

// Applying a whole profile to the game files in one run.

#include "platform/AnsiString.h"

// Writes every enabled entry of the profile into its game file; nothing is
// asked, and the profile's "Safe" decides whether a missing game file,
// section or key is skipped or created. With ShowProgress the progress
// window is up for the run and its Cancel stops it after the entry that
// follows the click; with BackupFirst each enabled entry's game file is first
// copied into the backup set of the current minute. A profile without entries
// does nothing. An error ends the run at its entry (the window closed) and
// goes on to the caller.
void ApplyProfile(const AnsiString& Profile, bool ShowProgress, bool BackupFirst);
