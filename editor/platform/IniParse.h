#pragma once

// The ini layer's own (no part of the platform's interface): TIniFile's parse
// of a file by the private-profile line rules, and the edits its writes make.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/CaseRules.h"
#include "platform/IniFiles.h"
#include "platform/IniText.h"
#include "platform/StrUtils.h"

namespace ini_detail {

inline constexpr std::size_t npos = std::string::npos;

// ---------------------------------------------------------------------------
// The file as lines: byte offsets only, so that a write can splice the one
// line it changes into the untouched rest.

// An offset into a file held whole (a file the editor reads is far below
// 4 GiB) kept in 32 bits, npos included: a game file has many keys, and
// half the size of each makes a parse cost half the memory and cache.
class Offset {
 public:
  Offset(size_t v = 0) : v_(v == npos ? kNone : static_cast<uint32_t>(v)) {}  // NOLINT: as a size_t
  operator size_t() const { return v_ == kNone ? npos : v_; }                 // NOLINT: as a size_t
  Offset& operator-=(size_t d) {
    v_ = static_cast<uint32_t>(v_ - d);
    return *this;
  }

 private:
  static constexpr uint32_t kNone = ~uint32_t{0};
  uint32_t v_;
};

// A key line in 20 bytes: a game file has many keys, and the parse of every
// file a command reads is held at once. What the bytes give is not kept: the
// name starts at the line's first non-blank byte, the trimmed text ends at
// the last one, the next line after the break; the section is the one whose
// range of keys holds it.
struct IniKey {
  Offset lineBegin;   // first byte of the line
  Offset eq;          // the line's first '=', or npos
  Offset contentEnd;  // end of the line before its break
  uint32_t nameLen : 30;
  uint32_t erased : 1;   // its line went (a session's delete); never found or listed
  uint32_t shared : 1;   // its section (the first of its name) holds another key of its name
  Offset splice = npos;  // its held change (ParsedIni's splices), if any
};
static_assert(sizeof(IniKey) == 20);

struct IniSection {
  size_t nameBegin, nameLen;
  size_t headerBegin, headerContentEnd, headerNext;
  size_t end;  // first byte of the next header line, or the end of the file
  size_t firstKey, keyCount;
  bool erased = false;  // its lines went in place, as IniKey::erased
};

// One line as both readers of private-profile text see it.
struct IniLine {
  size_t begin;           // first byte of the line
  size_t contentEnd;      // end of the line before its break
  size_t next;            // first byte of the following line
  std::string_view text;  // the line trimmed

  // A key line's name: the trimmed text before its first "=", all of it
  // without one; `eq` receives the place of the "=" in text, or npos.
  std::string_view KeyName(size_t& eq) const {
    eq = text.find('=');
    return eq == npos ? text : TrimView(text.substr(0, eq));
  }
};

// The line rules of the private-profile reader, in one place: a UTF-8 mark
// before the first header is passed over (the bytes stay); a line starting
// with "[" and holding "]" is a header named by the trimmed text between
// them; a line starting with ";" is a comment; any other non-empty line inside
// a section is a key (IniLine::KeyName). header(line, name) and key(line)
// are called in file order. Gives the offset after the mark; `firstBreak`
// receives the file's first line break.
template <typename Header, typename Key>
size_t WalkIniLines(std::string_view bytes, std::string* firstBreak, Header&& header, Key&& key) {
  const size_t contentStart = bytes.starts_with(TMemIniFile::kUtf8Mark) ? TMemIniFile::kUtf8Mark.size() : 0;
  bool inSection = false;
  ForEachLine(bytes, contentStart, [&](size_t begin, size_t end, size_t next) {
    if (firstBreak != nullptr && firstBreak->empty()) firstBreak->assign(bytes.substr(end, next - end));
    const std::string_view text = TrimView(bytes.substr(begin, end - begin));
    if (text.empty()) return;
    const size_t close = text[0] == '[' ? text.find(']') : npos;
    if (close != npos) {
      inSection = true;
      header(IniLine{begin, end, next, text}, TrimView(text.substr(1, close - 1)));
    } else if (text[0] != ';' && inSection) {
      key(IniLine{begin, end, next, text});
    }
  });
  return contentStart;
}

class ParsedIni {
 public:
  explicit ParsedIni(std::string bytes);

  // The bytes parsed, without the changes held aside (Text() has them);
  // offsets, and the edits made from them, are of these bytes.
  const std::string& Bytes() const { return bytes_; }
  const std::string& LineBreak() const { return eol_; }
  size_t ContentStart() const { return contentStart_; }
  const std::vector<IniSection>& Sections() const { return sections_; }

  std::string_view Name(const IniSection& s) const { return {bytes_.data() + s.nameBegin, s.nameLen}; }
  std::string_view Name(const IniKey& k) const {
    // An erased key's offsets may lie past the bytes: its name is empty.
    if (k.nameLen == 0) return {};
    size_t at = k.lineBegin;
    while (static_cast<unsigned char>(bytes_[at]) <= 32) ++at;
    return {bytes_.data() + at, k.nameLen};
  }
  // The end of the key line's trimmed text.
  size_t TextEnd(const IniKey& k) const {
    size_t at = k.contentEnd;
    while (at > k.lineBegin && static_cast<unsigned char>(bytes_[at - 1]) <= 32) --at;
    return at;
  }
  // The first byte of the line after the key's (the line rules' breaks).
  size_t Next(const IniKey& k) const { return AfterBreak(bytes_, k.contentEnd); }
  std::string_view Value(const IniKey& k) const {
    if (k.splice != npos) {
      // A held value: after "=", or "=" and the value after a bare name.
      const std::string_view v = splices_[k.splice].insert;
      return TrimView(k.eq == npos ? v.substr(1) : v);
    }
    if (k.eq == npos) return {};
    return TrimView(std::string_view(bytes_).substr(k.eq + 1, k.contentEnd - k.eq - 1));
  }
  const IniKey& Key(const IniSection& s, size_t i) const { return keys_[s.firstKey + i]; }
  size_t KeyIndex(const IniKey& k) const { return static_cast<size_t>(&k - keys_.data()); }
  // The section whose keys hold key `key`.
  size_t SectionOf(size_t key) const;

  // The changes a session makes many of are held aside instead of
  // being spliced into the bytes one by one, each of which would move every
  // byte and offset behind it: the lines stay what they were, so the parse
  // and its offsets keep serving lookups and further edits of these kinds.
  // Key `key`'s value (bytes [from, to): the value, or the blanks after a
  // name without "=", `insert` then starting with "=") becomes `insert`.
  void HoldValue(size_t key, size_t from, size_t to, std::string insert);
  // Key `key`'s line goes. Where the lines around the gap could then read
  // otherwise (a lone CR meeting an LF, a same-named key that the lookup
  // would find next), the bytes are made and parsed anew at once.
  void HoldErasedKey(size_t key);
  // The held value of a key, or null.
  const std::string* HeldValue(size_t key) const {
    const IniKey& k = keys_[key];
    return k.splice != npos && !k.erased ? &splices_[k.splice].insert : nullptr;
  }
  bool Holds() const { return !splices_.empty(); }
  // The bytes with every held change made, and their size.
  std::string Text() const;
  size_t Size() const { return bytes_.size() + spliced_; }
  // Makes the held changes and parses the result anew.
  void Settle() { *this = ParsedIni(Text()); }

  // The lines of the listed sections (from their header to the next one)
  // go, in a parse that holds nothing aside. The parse is kept, the erased
  // parts marked and passed over, unless the lines around the gap could now
  // read otherwise (a lone CR meeting an LF): then the bytes are parsed anew.
  void EraseSections(const std::vector<size_t>& sections);

  // The first section of the name, and the first key of the name in it.
  // Names already trimmed by the caller.
  const IniSection* FindSection(std::string_view name) const;
  const IniKey* FindKey(const IniSection& s, std::string_view name) const;

 private:
  // Bytes [from, to) go; keys from `firstKey` and sections from
  // `firstSection` on have their offsets behind the gap moved back. True when
  // the gap joins a CR before it to an LF after it.
  bool RemoveBytes(size_t from, size_t to, size_t firstKey, size_t firstSection);
  void Reparse() { *this = ParsedIni(std::move(bytes_)); }
  // True when key j's line is held erased.
  bool LineHeldErased(size_t j) const {
    return keys_[j].erased && keys_[j].splice != npos && splices_[keys_[j].splice].from == keys_[j].lineBegin;
  }
  static bool InSection(const IniSection& s, size_t key) {
    return key - s.firstKey < s.keyCount;  // below firstKey wraps past keyCount
  }

  struct Splice {
    size_t from, to;  // from is npos for one given up
    std::string insert;
  };

  std::string bytes_;
  std::string eol_;
  size_t contentStart_ = 0;
  std::vector<IniSection> sections_;
  std::vector<IniKey> keys_;
  NameTable sectionIndex_, keyIndex_;
  // Held changes: bytes [from, to) become insert; no two overlap.
  std::vector<Splice> splices_;
  size_t spliced_ = 0;  // what they add to the size (unsigned wrap-around for less)
};

// ---------------------------------------------------------------------------
// Writes: the new bytes are the old ones with one range replaced.

struct IniEdit {
  size_t from, to;     // the range replaced
  std::string insert;  // its new bytes
  size_t key = npos;   // the key whose value (and nothing else) the edit replaces
  // What the edit erases, for making it in place: a key's line, or sections.
  size_t erasedKey = npos;
  std::vector<size_t> erasedSections = {};
};

AnsiString UnableToWrite(const AnsiString& fileName);
std::string Applied(const ParsedIni& ini, const IniEdit& e);
// False when the edit leaves the file as it reads now.
bool Changes(const ParsedIni& ini, const IniEdit& e);
// The edits of WriteString, EraseSection and DeleteKey (nullopt: nothing to
// change); names trimmed.
IniEdit ValueEdit(const ParsedIni& ini, std::string_view section, std::string_view key, const AnsiString& value);
std::optional<IniEdit> EraseEdit(const ParsedIni& ini, std::string_view name);
std::optional<IniEdit> DeleteEdit(const ParsedIni& ini, std::string_view section, std::string_view key);
// Edits that a parse holds aside: a value, a key's line erased.
bool HeldKind(const IniEdit& e);
void ApplyHeld(ParsedIni& ini, const IniEdit& e);

}  // namespace ini_detail
