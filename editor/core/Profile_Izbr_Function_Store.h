#pragma once

// Favourites group files ("<IzbrPath><group>.izbr") and profile files
// ("<ProfPath><profile>.prof"): INI text, one section "Param_" n per entry,
// numbered 1 to N from the top; a profile file also holds "General".
// Whole-file writers load the file, change it in memory and write it anew
// once at the end, so a failed write leaves the old file as it was.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ListViews.h"
#include "core/StdFunct.h"
#include "core/StdFunct_Backup.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"

// The hex stream of a list of lines: every byte of the lines, each line
// followed by CR LF, as two upper-case hex digits; no lines give "".
AnsiString LinesToHexStream(const TStringList& Lines);
// Lines is cleared and filled from a hex stream. Pairs are decoded from the
// start; an odd last digit is ignored, and decoding stops at the first pair
// that is not two hex digits: the bytes from there on are dropped.
void HexStreamToLines(std::string_view Hex, TStringList& Lines);

// How a profile entry is treated when its profile is applied; kept in the
// profile file as the keys "Enabled" and "Remove".
enum TProfState : unsigned char { psIgnore = 0, psWrite = 1, psRemove = 2 };
// The state an entry's keys stand for: an entry that is not enabled is
// psIgnore whatever "Remove" says.
TProfState ProfStateOf(bool Enabled, bool Remove);

// "Param_" n.
AnsiString EntrySectionName(int Index);
// The entry number n that a lookup of "Param_" n finds under this section
// name (the prefix in any letter case, n in decimal without leading zeros);
// 0 for any other name.
int SectionEntryNumber(std::string_view SectionName);

// The files of a group and of a profile, names taken as they are.
AnsiString IzbrFileName(const AnsiString& Group);
AnsiString ProfFileName(const AnsiString& Profile);

// The file WriteIzbr / WriteProfPar write the record into: the group or
// profile name with the template applied (inserted path separators made
// "_").
AnsiString IzbrTargetFileName(const TIzbr& Izbr);
AnsiString ProfTargetFileName(const TProfPar& ProfPar);

// Writes the favourite as section "Param_" Index of IzbrTargetFileName;
// Index 0 appends (after the highest entry number in use, so a file with a
// gap keeps its entries) and receives the number used. An incomplete
// favourite writes nothing.
void WriteIzbr(TIzbr& Izbr);
// Reads entry Izbr.Index of group Izbr.Group into the record (Value left as
// it was). False, the record unchanged, when the entry has no key or the
// file is missing.
bool ReadIzbr(TIzbr& Izbr);

// Write a read entry back in place: into the file it was read from
// (IzbrFileName(Group) / ProfFileName(Profile), names taken as they are, no
// template applied), as section "Param_" Index, every field as given (Help
// as the lines are, no template). Nothing when that file is gone, when Index
// is below 1 or when the entry is no longer in the file (false). Keys of the
// section that the record does not hold stay.
bool RewriteIzbr(const TIzbr& Izbr);
bool RewriteProfPar(const TProfPar& ProfPar);

// Writes the entry as section "Param_" Index of ProfTargetFileName; a file
// without sections first gets "General" with "Safe" = 1 and the entry is 1.
// Index 0 appends, as WriteIzbr does. The number used is written back.
void WriteProfPar(TProfPar& ProfPar);
// Reads entry ProfPar.Index of ProfPar.Profile; a missing file or entry
// reads as defaults. False only when neither a name nor a number is given.
bool ReadProfPar(TProfPar& ProfPar);

// True when the two Windows-form paths lead to one file: an existing file by
// its identity (links and other letter case included), a missing one by its
// folder and its name without regard to case, as the first write would
// create it and the case-insensitive lookup then find it. Two existing
// files whose names differ only in case stay two.
bool SameTargetFile(const AnsiString& A, const AnsiString& B);

// One command's work on many entries of group and profile files: each file
// is loaded once, at its first use, and every change (appends, entries
// rewritten in place, entries deleted) is made in memory and written once,
// atomically, by Flush. The files end up byte for byte as one single write
// per change leaves them (WriteIzbr / WriteProfPar with Index 0,
// RewriteIzbr / RewriteProfPar, DeleteSelectedEntries), and every read gives
// what the single reader (ReadIzbr / ReadProfPar) gives at that point, the
// changes before it included: a file is found as the single functions find
// it (IzbrFileName / ProfFileName, IzbrTargetFileName / ProfTargetFileName,
// SameTargetFile), numbers follow the same rule, and a change made before
// another one in the same file reads as a reload leaves it (values trimmed).
//
// The batch is the command's session: it also holds the command's game files
// (Files, handed to the game-file functions, whose writes wait for Flush) and
// its backups (Backup). A group or profile file that a game-file write of the
// session changed is loaded again, as it now is, at its next use.
//
// A file that the private-profile reader reads otherwise than it is loaded
// whole (a line starting with "[" that holds a "]" before its end: edited
// outside the editor) is worked on by the single functions, each change
// written at once.
//
// Append* ignores the record's Index, writes back the number used and
// returns it; an incomplete favourite is not appended (0, Index unchanged).
// An entry that cannot be written (a value with a line break) raises
// EIniFileException and changes nothing. A file that exists but cannot be
// read raises EFOpenError from what would write it or read a profile entry
// from it; favourites read from it as from a missing file, as ReadIzbr does.
// Flush writes every changed file once, in the order they were first named,
// the game files after the group and profile files; a file whose write fails
// keeps its old bytes whole, the others are still written, and the first
// error is rethrown once all were tried; the batch
// goes on with the files as written (one whose write failed is loaded again
// at its next use). The destructor writes what is left without reporting
// (so an exception in the middle of a command leaves the changes before it
// written, as single writes would); call Flush to learn of failures.
class TEntryBatch {
 public:
  TEntryBatch();
  ~TEntryBatch();
  TEntryBatch(const TEntryBatch&) = delete;
  TEntryBatch& operator=(const TEntryBatch&) = delete;

  // File, when given, receives the number of the batch's file appended to
  // (the one IzbrTargetFileName / ProfTargetFileName names), for SameFile
  // and WriteFailed.
  int AppendIzbr(TIzbr& Izbr, int* File = nullptr);
  int AppendProfPar(TProfPar& ProfPar, int* File = nullptr);
  // CountEntries of the group (Favourites) or profile as the batch holds it.
  int CountEntries(const AnsiString& Name, bool Favourites);

  bool ReadIzbr(TIzbr& Izbr);
  bool ReadProfPar(TProfPar& ProfPar);
  // Reads the profile entry only when its section is in the file (has a
  // line): false, the record unchanged, for a stale row.
  bool ReadProfParIfThere(TProfPar& ProfPar);

  // True when the entry was rewritten (its file and section are there).
  bool RewriteIzbr(const TIzbr& Izbr);
  bool RewriteProfPar(const TProfPar& ProfPar);

  // ReadProfPar of the entry, its value set, RewriteProfPar (nothing for an
  // entry that is not there); the result is ReadProfPar's.
  bool SetProfParValue(const AnsiString& Profile, int Index, const AnsiString& Value);

  // DeleteSelectedEntries: the entries of the rows set in Rows (row r is
  // entry r + 1) go from group (Favourites) or profile Name, the rest are
  // renumbered 1 to N. Nothing for a file that is gone.
  void DeleteEntries(bool Favourites, const AnsiString& Name, const std::vector<bool>& Rows);

  // The command's game files.
  TFileSession& Files() { return files_; }
  // The backup of a game file before its write (TRunBackups::Copy).
  void Backup(const AnsiString& FileName) { backups_.Copy(FileName); }

  // True when the batch's file of that number is the one of that name.
  bool SameFile(int File, const AnsiString& FileName);

  void Flush();
  // Flush of every file but the one of that name, which keeps its changes.
  void FlushAllBut(const AnsiString& FileName);
  // After a Flush: the batch's file of that number kept its old bytes, its
  // write having failed.
  bool WriteFailed(int File) const;

 private:
  struct Target;
  Target& TargetFor(const AnsiString& FileName);
  // The file of the group (Favourites) or profile of that name.
  Target& StoreTarget(bool Favourites, const AnsiString& Name);
  // The target as the file now is: loaded again when a game-file write of
  // the session changed it.
  Target& Current(Target& T);
  Target* Known(const AnsiString& FileName) const;
  void Key(Target& T);
  void FlushTargets(const Target* Keep);
  std::vector<std::unique_ptr<Target>> targets_;
  // Each target by the names it was reached by, and by its file's key.
  std::unordered_map<AnsiString, Target*> byName_;
  std::unordered_map<std::string, Target*> byKey_;
  // The files of groups [1] and profiles [0] by the names the command gave
  // (no path made per entry: a move at 20,000 entries 1.08 times faster,
  // which keeps it within 1.5 times its earlier time).
  std::array<std::unordered_map<AnsiString, Target*>, 2> byStoreName_;
  TFileSession files_;
  TRunBackups backups_{&files_};
};

// List is cleared and filled with the group names (Favourites) or profile
// names found in their folder, in the folder's order.
void ListIzbrOrProfNames(TStringList& List, bool Favourites);
// Entries of a group or profile; 0 for an empty name or a missing file, -1
// for an existing profile file without any section.
int CountEntries(const AnsiString& Name, bool Favourites);
// Makes entry Index of a group (Favourites) or profile exist for an
// in-place rewrite: a gap in the file's numbers is listed as a row, and a
// save on that row creates its section with the name given ("Name" or
// "ProfName"). False, and nothing written, for a file that is gone or an
// Index outside the listed rows.
bool AddListedGapEntry(const AnsiString& Name, bool Favourites, int Index, const AnsiString& EntryName);
// "Safe" of the profile; a missing name, file or key is safe.
bool ProfileIsSafe(const AnsiString& Profile);

// Deletes the entries shown in the selected rows of the list (of favourites
// group Name or of profile Name, as its store says; a list of neither:
// nothing) and renumbers the rest 1 to N.
void DeleteSelectedEntries(const TListView& ListBox, const AnsiString& Name);
// Moves the keys of section OldName, in order, into section NewName (added
// at the end of the file when missing). Nothing for an empty new name, equal
// names or an old section without keys.
void RenameIniSection(TMemIniFile& File, const AnsiString& OldName, const AnsiString& NewName);

// Set "Enabled" or "Remove" of an existing entry and write the entry back
// whole (RewriteProfPar). Nothing for a blank profile name, a number below 1 or an entry that
// is not in the file.
void SetProfParEnabled(const AnsiString& Profile, int Index, bool Value);
void SetProfParRemove(const AnsiString& Profile, int Index, bool Value);
