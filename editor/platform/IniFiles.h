#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/IniText.h"

class TStringList;

// The game files of one command over many entries (applying a profile,
// setting or deleting the values of many entries), created by the command
// and handed to each TIniFile of it. While it lives:
// - a file it met keeps what was found of it (its native name, that it is a
//   regular file, its parse): a change another program makes meanwhile is
//   not seen;
// - WriteString, EraseSection and DeleteKey of a file that exists change its
//   bytes in the session only, and every read through the session sees
//   them. The bytes that finally reach the disk are exactly those the same
//   writes without a session give. Left as before: a write that creates the
//   file is made on disk at once (so a missing folder fails at that write),
//   and a write into a file that refuses it at once (a read-only file, a
//   folder in its place) fails at that write.
// Nothing else of the platform knows of the session: another way into such
// a file sees the disk, unless it asks the session (ReadFileBytes).
//
// Finish writes every changed file once (atomically, as any whole-file
// write), in the order of their first change, all of them even after a
// failure, then raises the first failure as EIniFileException("Unable to
// write to " + file); a failure to delete a key is not reported. Afterwards
// nothing is pending. The destructor writes what is left without reporting:
// a command calls Finish on every way out to learn of a failure.
class TFileSession {
 public:
  TFileSession();
  ~TFileSession();
  TFileSession(const TFileSession&) = delete;
  TFileSession& operator=(const TFileSession&) = delete;

  void Finish();
  // FileExists, a regular file met kept as one.
  bool FileExists(const AnsiString& winPath);
  // ReadFileBytes of the file as the session holds it (a backup copy of a
  // file whose changes are pending gets them).
  bool ReadFileBytes(const AnsiString& winPath, std::string& out, int* err = nullptr);
  // How many changes the session has made to the file of that identity; a
  // reader that loaded it whole loads it again when the count moved.
  std::uint64_t ChangesOf(dev_t device, ino_t inode) const;
  // Before the file is written whole by other means: its pending changes
  // are written now (so the later whole write wins), and the session meets
  // the file anew afterwards; a failure to write them is raised by Finish.
  void Settle(const AnsiString& winPath);

  struct State;  // the ini layer's

 private:
  friend class TIniFile;
  std::unique_ptr<State> state_;
};

// A private-profile file: every call reads the file as it is on disk now (a
// cache is used only while the file is provably unchanged) and every write
// changes just the bytes of its own line, so a user's game file keeps its
// comments, layout and line endings.
//
// Reading: section and key names are trimmed and matched without regard to
// case (code-page folding); of duplicate sections or keys the first counts; a
// value comes back trimmed, without one pair of enclosing quotes (" or '), cut
// to 2,047 characters; a missing file, section or key gives the default,
// trimmed like a value.
// A line starting with ";" is a comment; inside a section a non-empty line
// without "=" is a key of that name with an empty value; a header is "["
// name "]" and text after the "]" is not part of the name.
//
// A file starting with a UTF-8 mark is read past it, and the mark stays.
//
// Writing raises EIniFileException("Unable to write to " + FileName()) when
// the file cannot be written, when a name or value holds a line break (which
// would add lines of its own), or when a name could not be found again: a
// section name holding "]", a key name starting with ";" or "[" or holding
// "=" (names as trimmed); the file is then exactly as before. As with the C
// strings of the private-profile functions, a name or value ends at its first
// zero byte.
class TIniFile {
 public:
  // A Windows-form path; with a session, the file is reached through it.
  explicit TIniFile(AnsiString fileName, TFileSession* session = nullptr);
  const AnsiString& FileName() const { return fileName_; }

  AnsiString ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const;
  // The same without the 2,047-character cut, for long hex streams.
  AnsiString ReadStringWhole(const AnsiString& section, const AnsiString& key, const AnsiString& def) const;
  int ReadInteger(const AnsiString& section, const AnsiString& key, int def) const;
  bool ReadBool(const AnsiString& section, const AnsiString& key, bool def) const;

  // A new key's value is stored exactly as handed in (a leading blank
  // stays). Over an existing value only the value changes: the blanks that
  // stood around it stay, and the value's own blanks take their place only
  // on a side where the line had none ("k = 1" with " 2" gives "k = 2",
  // "k=1" gives "k= 2").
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
  TFileSession::State* Session() const;
  AnsiString fileName_;
  TFileSession* session_;
};

// One value for ReadValuesAsWritten to read.
struct TIniValueRead {
  std::string_view FileName;  // a Windows-form path, as TIniFile takes it
  std::string_view Section, Key;
  AnsiString* Value;  // receives TIniFile(FileName).ReadValueAsWritten(Section, Key, "")
};

// Many values read at once, file by file: each file is read once and all its
// values are looked up in one pass over its lines, without keeping a parse of
// it. Gives exactly what the single reads give.
void ReadValuesAsWritten(std::span<const TIniValueRead> reads);

// An ini file held in memory: loaded whole (lines trimmed; blank lines, lines
// starting with ";" and lines before the first header dropped; blanks around
// the first "=" removed), changed in memory, written whole by UpdateFile.
// Names are matched without regard to case (code-page folding); values are
// kept at any length and without quote stripping. A UTF-8 mark at the start
// of the file is passed over on loading and written again by UpdateFile.
// Refused with EIniFileException "Unable to write to <file>": a name or value
// with a line break, and a name that loading the written file would not find
// again (the names TIniFile refuses, and names with blanks at either end).
// Loading an existing file that cannot be read raises EFOpenError
// "Cannot open file "%s". %s"; UpdateFile raises EFCreateError
// "Cannot create file "%s". %s" and leaves the old file as it was.
class TMemIniFile {
 public:
  // With a session, the file is read as the session holds it.
  explicit TMemIniFile(AnsiString fileName, TFileSession* session = nullptr);
  ~TMemIniFile();
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  const AnsiString& FileName() const { return fileName_; }
  // The file loaded started with a UTF-8 mark, which UpdateFile writes first.
  bool Utf8Mark() const { return utf8Mark_; }
  static constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

  AnsiString ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const;
  AnsiString ReadStringWhole(const AnsiString& section, const AnsiString& key, const AnsiString& def) const {
    return ReadString(section, key, def);
  }
  int ReadInteger(const AnsiString& section, const AnsiString& key, int def) const;
  bool ReadBool(const AnsiString& section, const AnsiString& key, bool def) const;

  void WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value);
  void WriteInteger(const AnsiString& section, const AnsiString& key, int value);
  void WriteBool(const AnsiString& section, const AnsiString& key, bool value);
  // The keys written in their order, all or none: what WriteString refuses
  // raises before any of them is written. entryNames: the caller's section
  // and key names are writable and the key names distinct (an entry's
  // section and its fixed names), so only the values are looked at.
  struct TKeyValue {
    std::string_view Key, Value;
  };
  // newSection: the caller knows that no section of that name is in the
  // file; it is added at the end without a look, and indexed only when a
  // lookup first needs it (a file written anew is never looked up in).
  void WriteKeys(const AnsiString& section, std::span<const TKeyValue> keys, bool entryNames = false,
                 bool newSection = false);

  // Names in file order, in place of what the list held. A line without "="
  // is kept in its section but is no key: its name is empty.
  void ReadSections(TStringList& strings) const;
  // The same as views into the file, which last until its next change.
  void SectionNames(std::vector<std::string_view>& names) const;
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

  // Raises what WriteString would raise for these names and this value, and
  // changes nothing: so that the keys of an entry are written all or none.
  void CheckWritable(std::string_view section, std::string_view key, std::string_view value) const;

  // What loading the file that UpdateFile writes makes of the first section
  // of that name: each value without the blanks at its ends. A file kept in
  // memory over many writes then stays as loading it anew after each write
  // would find it.
  void SettleSection(const AnsiString& section);

  // True when TIniFile finds the same sections, with the same lines, in the
  // file as loaded and in every file UpdateFile writes from this one: no line
  // starts with "[" and holds a "]" before its last character (which one
  // reader takes for a header and the other not, or names otherwise).
  bool SectionsAsIniFile() const { return sectionsAsIniFile_; }
  // The keys of the first section of that name as TIniFile reads them in
  // the file UpdateFile would write now, where SectionsAsIniFile holds: each
  // line's name and value, both trimmed, in file order (a line without "="
  // is a key of that name with an empty value; a name may be empty or come
  // twice, the first counting). False, and no keys, without such a section.
  bool IniFileSection(const AnsiString& section, std::vector<TKeyValue>& keys) const;
  // The key lines of the first section of that name as this class reads
  // them, in file order: what ReadString finds is the first of a name.
  // False, and no keys, without such a section.
  bool SectionKeys(const AnsiString& section, std::vector<TKeyValue>& keys) const;

 private:
  struct Line;
  struct Section;
  Section* Find(std::string_view name);
  const Section* Find(std::string_view name) const;
  // The section found last, where it has that name; null when the index has to tell.
  Section* FindLast(std::string_view name) const;
  Section& FindOrAdd(const AnsiString& name);
  // A section of that name (a view that lives as long as the file) and its
  // hash at the end, to be indexed.
  Section& Append(std::string_view name, uint32_t hash);
  // The section's end, with room for `more` lines after it.
  Line* Room(Section& s, size_t more);
  void Add(Section& s, Line line);
  void Put(Section& s, std::string_view key, std::string_view value);
  Line MakeLine(std::string_view key, std::string_view value);
  std::string_view Keep(std::string_view text);

  AnsiString fileName_;
  // Sections, their line lists and every line made after loading. Nothing in
  // it is freed one by one: a file of many entries holds many short lines.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_;
  // The bytes loaded; a line or name kept as it stands there points into them.
  std::string bytes_;
  std::vector<Line> loaded_;  // the lines loaded, section after section
  bool utf8Mark_ = false;
  bool sectionsAsIniFile_ = true;
  // In file order; an erased section leaves an empty place until the next
  // compaction, so that erasing many sections costs no shifting each.
  std::vector<Section*> sections_;
  size_t erased_ = 0;
  // Name -> the first section of that name (its id); the others follow it
  // in file order, each linked to the next.
  ini_detail::NameTable index_;
  uint32_t* FindSlot(std::string_view name, uint32_t hash);
  std::vector<Section*> made_;  // every section made, by id
  // made_[0, indexed_) are in the index; the rest were added as new ones.
  size_t indexed_ = 0;
  void IndexPending();
  // The section found last: an entry's keys are read and written one by one.
  mutable const Section* last_ = nullptr;
};

// One pass over a private-profile file for searching it whole: its sections
// in file order, each with its key names and values, exactly as TIniFile's
// ReadSections, ReadSection and ReadString would give them one by one (the
// same line rules), except that:
// - nothing is cut: every section, every key, values at any length;
// - values are trimmed and as written, enclosing quotes kept (as
//   ReadValueAsWritten gives them);
// - a section or key with an empty name is passed over;
// - a repeated header lists the keys of the first section of that name
//   again, and a repeated key in a section gives the first one's value.
// A line without "=" is a key with an empty value. The result holds the
// file's bytes once and offsets into them (16 bytes per key and per
// section); no per-name index is kept.
class TIniScan {
 public:
  struct Key {
    std::uint32_t name, nameLen, value, valueLen;
  };
  struct Section {
    std::uint32_t name, nameLen;
    std::uint32_t firstKey, keyCount;  // the range in Keys()
  };

  // Reads and scans the file (a Windows-form path). A missing or unreadable
  // file, a folder, or a file of 4 GiB or more gives false and nothing.
  bool Load(const AnsiString& winPath);
  // Scans bytes already read (false and nothing for 4 GiB or more).
  bool Scan(std::string bytes);

  const std::vector<Section>& Sections() const { return sections_; }
  std::span<const Key> Keys(const Section& s) const { return {keys_.data() + s.firstKey, s.keyCount}; }
  std::string_view Name(const Section& s) const { return View(s.name, s.nameLen); }
  std::string_view Name(const Key& k) const { return View(k.name, k.nameLen); }
  std::string_view Value(const Key& k) const { return View(k.value, k.valueLen); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string_view View(std::uint32_t at, std::uint32_t len) const { return {bytes_.data() + at, len}; }
  std::string bytes_;
  std::vector<Section> sections_;
  std::vector<Key> keys_;
};

namespace platform_detail {
// A value as written (trimmed) as TIniFile's readers give it back: without
// one pair of enclosing quotes (" or ').
std::string_view IniUnquoted(std::string_view value);
// The most a value read by TIniFile::ReadString holds.
inline constexpr std::size_t kIniReadLimit = 2047;
// True when the text holds a CR or an LF.
bool HasLineBreak(std::string_view s);
// True when a write of these names can be found again by the reader: no
// line break, no "]" in the section name, no key name starting with ";" or
// "[" or holding "=" (names as trimmed).
bool IniNamesFindable(std::string_view section, std::string_view key);
// The whole-file write of an ini file, which also keeps its bytes as the
// private-profile cache's settled parse of the file; 0 or the errno-style
// reason of the failure (the old file then is as it was).
int WriteIniBytes(const std::string& native, const AnsiString& winPath, std::string bytes);

}  // namespace platform_detail
