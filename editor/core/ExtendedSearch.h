#pragma once

// The extended search: keys and values of a chosen set of game files that
// contain (or lack) a text, kept as a table of hits that can be narrowed,
// sorted by any column and added to a favourites group or a profile.
//
// Progress, messages, the message pump and the add dialogs go through the
// user-interface interface (UserInterface.h); the window that shows the
// hits is reached through IExtSearchView, so every command runs without Qt.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/StringList.h"

// The column the hits are sorted by: the header section's number; any
// other value sorts nothing.
enum TSortColumn : unsigned char { scFile = 1, scSection = 2, scParam = 3, scValue = 4 };

// The test a key or value passes. The search text occurs in a field when
// its lower-case form occurs in the field's lower-case form, lower case
// changing only the Latin letters A to Z (Cyrillic is matched as typed); an
// empty search text occurs in nothing.
class TSearchMatcher {
 public:
  TSearchMatcher(std::string_view Search, bool MustOccur);
  bool Occurs(std::string_view Text) const;
  // "Входит": the text occurs; "Не входит": it does not.
  bool Passes(std::string_view Text) const { return Occurs(Text) == mustOccur_; }

 private:
  AnsiString lower_;
  bool mustOccur_;
};

// The hits: row r is one hit (file, section, key, value). Texts are kept
// once in a pool of their own, a file by its number; a key that gives two
// hits (its name and its value both pass) keeps its texts once.
class TFoundTable {
 public:
  TFoundTable();
  ~TFoundTable();
  TFoundTable(const TFoundTable&) = delete;
  TFoundTable& operator=(const TFoundTable&) = delete;

  int Count() const { return static_cast<int>(rows_.size()); }
  bool Empty() const { return rows_.empty(); }
  std::string_view File(int r) const { return files_[rows_[r].file]; }
  std::string_view Section(int r) const;
  std::string_view Param(int r) const;
  std::string_view Value(int r) const;
  // The text of row r in a column (empty for no column).
  std::string_view Column(int r, TSortColumn Column) const;

  // Drops every hit and the memory they held.
  void Clear();

  // Building (the search): a file's number, a section of that file, and a
  // key's texts, each given once and then referred to by the hits.
  std::uint32_t AddFile(std::string_view Name);
  std::uint32_t AddSection(std::string_view Name);
  struct TKeyRef {
    std::uint32_t chunk = 0, at = 0, paramLen = 0, valueLen = 0;
  };
  TKeyRef AddKey(std::string_view Param, std::string_view Value);
  void AddHit(std::uint32_t File, std::uint32_t Section, const TKeyRef& Key);

  // Keeps the rows for which Keep(r) holds, in their order; each row is
  // tested once.
  template <typename Pred>
  void KeepRows(Pred Keep) {
    std::size_t out = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r)
      if (Keep(static_cast<int>(r))) rows_[out++] = rows_[r];
    rows_.resize(out);
  }

  // Stable order by a column's text, compared byte by byte as unsigned code
  // units; equal texts keep their order. Any other column changes nothing.
  void StableSort(TSortColumn Column, bool Ascending);

 private:
  struct Row {
    std::uint32_t file, section;
    TKeyRef key;  // the key's name, its value right after it
  };
  struct TextRef {
    std::uint32_t chunk, at, len;
  };
  class Pool;
  std::string_view Text(std::uint32_t chunk, std::uint32_t at, std::uint32_t len) const;

  std::vector<Row> rows_;
  std::vector<AnsiString> files_;
  std::unordered_map<AnsiString, std::uint32_t> fileNumbers_;
  std::vector<TextRef> sections_;
  std::unique_ptr<Pool> pool_;
};

// What the search needs of the window that shows the hits.
class IExtSearchView {
 public:
  virtual ~IExtSearchView() = default;
  // The settings group and the hit list take input; off while a command
  // runs under the message pump, so that nothing re-enters the hit table.
  virtual void SetControlsEnabled(bool Enabled) = 0;
  // Hits were added; called before each message pump of the search and at
  // its end, so that the list has a row for every hit whenever it is seen.
  virtual void HitsAdded() = 0;
};

// What the user set in the window for a search.
struct TSearchSettings {
  AnsiString Text;         // "Что ищем:"
  bool Params = true;      // "Параметры": search the keys
  bool Values = false;     // "Значения": search the values
  bool MustOccur = true;   // "Входит" (false: "Не входит")
  bool InFound = false;    // "Искать в найденном": narrow the hits
  bool ClearFirst = true;  // "Очищать результаты" (only while InFound is off)
};

// The state of the extended search window: its hits, settings and sort.
class TExtendedSearch {
 public:
  TSearchSettings Settings;
  TFoundTable Found;
  TSortColumn SortColumn = scFile;
  bool SortAscending = true;
  // How often the search lets window messages run: before a key once this
  // much time has passed since the last time, and at least this often also
  // between sections and files. Zero: before every key and nowhere else.
  std::chrono::microseconds PumpPacing{10'000};
  IExtSearchView* View = nullptr;

  // "Найти": clears the hits when asked, searches the files (or narrows the
  // hits), sorts them; "По вашему запросу ни чего не найдено!" when there
  // are none. Files are relative to GamePath.
  void SearchCommand(const TStringList& Files);
  // Adds the hits of the files, with the progress window; stops after the
  // section in which Cancel was seen. Every way out closes the progress
  // window and gives the controls back.
  void SearchFiles(const TStringList& Files);
  // Drops every row that fails an enabled test, in one pass.
  void FilterFound();
  // Sorts by SortColumn and SortAscending (equal texts keep their order).
  void SortFound();
  // Row r and r + 1 compared in SortColumn: r + 1 belongs before r.
  bool RowsOutOfOrder(int r) const;
  // A click on header section 1 to 4: the sort column again turns the
  // direction round, another one becomes the sort column; then sorts.
  // False (nothing done) for any other section.
  bool HeaderSectionClick(int Section);

  // Adds the hits of the given rows (row numbers; taken in row order) as
  // new favourites or profile entries, after the add dialog; with Backup
  // each of their game files is then copied into "[first]" once; a group or
  // profile name that cannot be a file of its folder adds nothing
  // (TypedFileNameAccepted). The hits are copied first and the controls
  // stay off until the command ends.
  void AddFoundToIzbr(const std::vector<int>& Rows, bool Backup);
  void AddFoundToProf(const std::vector<int>& Rows, bool Backup);

 private:
  struct THit;
  std::vector<THit> CopyHits(const std::vector<int>& Rows) const;
  void SetControlsEnabled(bool Enabled) {
    if (View) View->SetControlsEnabled(Enabled);
  }
  void HitsAdded() {
    if (View) View->HitsAdded();
  }
};
