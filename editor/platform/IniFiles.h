#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/AnsiString.h"

class TStringList;

// A private-profile file: every call reads the file as it is on disk now (a
// cache is used only while the file is provably unchanged) and every write
// changes just the bytes of its own line, so a user's game file keeps its
// comments, layout and line endings.
//
// Reading: section and key names are trimmed and matched without regard to
// case (code-page folding); of duplicate sections or keys the first counts; a
// value comes back trimmed, without one pair of enclosing quotes (" or '), cut
// to 2,047 characters; a missing file, section or key gives the default.
// A line starting with ";" is a comment; inside a section a non-empty line
// without "=" is a key of that name with an empty value; a header is "["
// name "]" and text after the "]" is not part of the name.
//
// Writing raises EIniFileException("Unable to write to " + FileName()) when
// the file cannot be written, or when a name or value holds a line break
// (which would add lines of its own); the file is then exactly as before.
class TIniFile {
 public:
  explicit TIniFile(AnsiString fileName);  // Windows-form path
  const AnsiString& FileName() const { return fileName_; }

  AnsiString ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const;
  // The same without the 2,047-character cut, for long hex streams.
  AnsiString ReadStringWhole(const AnsiString& section, const AnsiString& key, const AnsiString& def) const;
  int ReadInteger(const AnsiString& section, const AnsiString& key, int def) const;
  bool ReadBool(const AnsiString& section, const AnsiString& key, bool def) const;

  // The value is stored exactly as handed in (a leading blank stays).
  void WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value);
  void WriteInteger(const AnsiString& section, const AnsiString& key, int value);
  void WriteBool(const AnsiString& section, const AnsiString& key, bool value);

  // Names in file order, as a 16,384-character list buffer gives them, in
  // place of what the list held.
  void ReadSections(TStringList& strings) const;
  void ReadSection(const AnsiString& section, TStringList& strings) const;  // key names
  // Every name in file order, by the same line rules, empty names skipped,
  // but without the list buffer's cut: for the editor's own entry lists and
  // for searching game files, where a cut would silently lose entries.
  void ReadSectionNames(TStringList& strings) const;
  void ReadKeyNames(const AnsiString& section, TStringList& strings) const;
  // The value trimmed and as written: enclosing quotes kept, no length cut.
  // For a value shown for editing or stored in an entry, so that writing it
  // back changes nothing.
  AnsiString ReadValueAsWritten(const AnsiString& section, const AnsiString& key, const AnsiString& def) const;
  bool SectionExists(const AnsiString& section) const;  // the section has a key; a bare header does not count
  // Every key of the section counts, also one behind the list buffer's cut.
  bool ValueExists(const AnsiString& section, const AnsiString& key) const;

  // Every section of that name goes with all its lines; a failure raises.
  void EraseSection(const AnsiString& section);
  // The key's line goes; a failure is not reported.
  void DeleteKey(const AnsiString& section, const AnsiString& key);

  // Drops every cached parse (tests; the cache never needs it otherwise).
  static void ClearCache();

 private:
  AnsiString fileName_;
};

// An ini file held in memory: loaded whole (lines trimmed; blank lines, lines
// starting with ";" and lines before the first header dropped; blanks around
// the first "=" removed), changed in memory, written whole by UpdateFile.
// Names are matched without regard to case (code-page folding); values are
// kept at any length and without quote stripping.
// A name or value with a line break is refused with EIniFileException.
// Loading an existing file that cannot be read raises EFOpenError
// "Cannot open file "%s". %s"; UpdateFile raises EFCreateError
// "Cannot create file "%s". %s" and leaves the old file as it was.
class TMemIniFile {
 public:
  explicit TMemIniFile(AnsiString fileName);
  ~TMemIniFile();
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  const AnsiString& FileName() const { return fileName_; }

  AnsiString ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const;
  AnsiString ReadStringWhole(const AnsiString& section, const AnsiString& key, const AnsiString& def) const {
    return ReadString(section, key, def);
  }
  int ReadInteger(const AnsiString& section, const AnsiString& key, int def) const;
  bool ReadBool(const AnsiString& section, const AnsiString& key, bool def) const;

  void WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value);
  void WriteInteger(const AnsiString& section, const AnsiString& key, int value);
  void WriteBool(const AnsiString& section, const AnsiString& key, bool value);

  // Names in file order, in place of what the list held. A line without "="
  // is kept in its section but is no key: its name is empty.
  void ReadSections(TStringList& strings) const;
  void ReadSection(const AnsiString& section, TStringList& strings) const;        // key names
  void ReadSectionValues(const AnsiString& section, TStringList& strings) const;  // "key=value" lines
  bool SectionExists(const AnsiString& section) const;                            // the section has a line
  bool ValueExists(const AnsiString& section, const AnsiString& key) const;

  void EraseSection(const AnsiString& section);  // the first section of that name
  void DeleteKey(const AnsiString& section, const AnsiString& key);

  // Moves the lines of oldName, in their order, into newName and drops
  // oldName. newName is added at the end when it does not exist; when it does,
  // same-named keys take the moved values and the other lines go to its end.
  // Nothing happens (false) when newName is empty, when both names are equal
  // byte for byte, or when oldName has no line.
  bool RenameSection(const AnsiString& oldName, const AnsiString& newName);

  // Writes the whole file anew: each section's header, its lines, one empty
  // line; CR LF after every line.
  void UpdateFile();

 private:
  struct Section;
  Section* Find(std::string_view name);
  const Section* Find(std::string_view name) const;
  Section& FindOrAdd(const AnsiString& name);

  AnsiString fileName_;
  std::vector<std::unique_ptr<Section>> sections_;
};
