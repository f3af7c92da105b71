#pragma once

// Reading, writing and deleting single values of game files. Every access
// goes through the platform's private-profile file, one key at a time.

#include <span>

#include "core/StdFunct.h"

class TFileSession;

// What DeleteFromGameFile removes; any other code deletes nothing.
enum TDeleteKind : int {
  dkSection = 1,  // the section with all its keys
  dkParam = 2,    // the key
  dkValue = 3,    // the key stays with an empty value
};

// Value becomes the game file's value (empty when the file, section or key is
// missing); an incomplete record is left as it was.
void ReadParamFromGameFile(TQuelmorParam& Param);
// The same, but the value whole and as written (trimmed, quotes kept, no
// length cut): for a value shown for editing or stored in an entry, which
// may be written back later and must then change nothing. With a session,
// the file is reached through it.
void ReadWholeParamFromGameFile(TQuelmorParam& Param, TFileSession* Session = nullptr);
// ReadWholeParamFromGameFile of many locations (game files named as in an
// entry, relative to the gamedata folder), each game file read once for all
// of them: Value receives the value, or is emptied for an incomplete
// location.
struct TGameLocation {
  std::string_view FileName, Section, Param;
  AnsiString* Value;
};
void ReadWholeValuesFromGameFiles(std::span<const TGameLocation> Locations);

// Writes Value. A missing file, section or key is skipped (SkipMissing),
// created without a question (!AskMissing) or put to the user; the answers
// for all change the two flags for the rest of the caller's batch. True when
// the value was written. Throws EIniFileException when the write fails.
// With a session, the file is reached through it (its write held to the
// session's end).
bool WriteParamToGameFile(const TQuelmorParam& Param, bool& SkipMissing, bool& AskMissing,
                          TFileSession* Session = nullptr);

// Asks before deleting unless Answer already holds an answer for all (9, 10);
// Answer keeps the last answer for the caller's batch, which starts with 7.
void DeleteFromGameFile(const TQuelmorParam& Param, TDeleteKind Kind, int& Answer, TFileSession* Session = nullptr);

// The state of one existence lamp: the index of its picture in the lamp list.
enum TLampState : int {
  lsEmpty = 0,    // the field is blank, or the field above it is
  lsMissing = 1,  // not found, or the file or section above it is missing
  lsFound = 2,
};
struct TLampStates {
  TLampState File = lsEmpty;
  TLampState Section = lsEmpty;
  TLampState Param = lsEmpty;
};

// The lamps of an info panel for its file, section and key texts (each
// trimmed), tested against the game file below GamePath as the writer would
// reach it: a name the writer refuses, or a path that is no full drive path,
// is a missing file. A section counts only with a key; a key is never tested
// without a section. Reads only.
TLampStates GameFileLampStates(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Key);
