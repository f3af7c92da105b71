#pragma once

#include <string_view>
#include <vector>

#include "platform/AnsiString.h"

enum TDuplicates { dupIgnore, dupAccept };

// A list of code-page lines with the class library's text rules.
class TStringList {
 public:
  // `Sorted` and `Duplicates` behave like the class library's properties:
  // `list.Sorted = true;`, `if (list.Sorted)`, `list.Sorted()` all work, and
  // switching sorting on sorts the lines at once.
  class SortedProperty {
   public:
    SortedProperty& operator=(bool on);
    operator bool() const { return on_; }
    bool operator()() const { return on_; }

   private:
    friend class TStringList;
    explicit SortedProperty(TStringList* owner) : owner_(owner) {}
    TStringList* owner_;
    bool on_ = false;
  };
  class DuplicatesProperty {
   public:
    DuplicatesProperty& operator=(TDuplicates d) {
      value_ = d;
      return *this;
    }
    operator TDuplicates() const { return value_; }
    TDuplicates operator()() const { return value_; }

   private:
    friend class TStringList;
    DuplicatesProperty() = default;
    TDuplicates value_ = dupIgnore;
  };

  TStringList() : Sorted(this) {}
  TStringList(const TStringList& other) : Sorted(this) { Assign(other); }
  TStringList& operator=(const TStringList& other) {
    Assign(other);
    return *this;
  }

  // Adds a line; a sorted list puts it at its place and, with dupIgnore,
  // does not add a line it already holds (returning that line's index).
  int Add(const AnsiString& s);
  // A sorted list has no free places: there Insert adds the line as Add does.
  void Insert(int index, const AnsiString& s);
  void Delete(int index);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }

  // An index outside the list throws Exception "List index out of bounds (%d)".
  AnsiString& operator[](int index);
  const AnsiString& operator[](int index) const;
  std::vector<AnsiString>& Strings() { return items_; }
  const std::vector<AnsiString>& Strings() const { return items_; }

  // Lines joined with CR LF after each.
  AnsiString Text() const;
  // Split at CR, LF or CR LF; a final break adds no empty line.
  void SetText(std::string_view text);

  // Throws EFOpenError "Cannot open file ..." when the file cannot be read.
  void LoadFromFile(const AnsiString& winPath);
  // CR LF after each line, through WriteFileAtomic; throws EFCreateError
  // "Cannot create file ..." and leaves the old file as it was.
  void SaveToFile(const AnsiString& winPath) const;

  void SetSorted(bool on) { Sorted = on; }
  void SetDuplicates(TDuplicates d) { Duplicates = d; }
  void Sort();

  // Code-page case-insensitive; -1 when absent.
  int IndexOf(std::string_view s) const;
  // Sorted lists: true with the index of s, else false with where it would go.
  bool Find(std::string_view s, int& index) const;

  // Copies the lines and the Sorted and Duplicates settings.
  void Assign(const TStringList& other);

  SortedProperty Sorted;
  DuplicatesProperty Duplicates;

 private:
  void CheckIndex(int index, int limit) const;
  std::vector<AnsiString> items_;
};
