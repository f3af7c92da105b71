/*
 * Keeps an ordered list of code-page lines. When Sorted is on, items_ stays in LocaleLessText
 * order so Find can binary search, and Add, Insert and SetText all place lines through Add. Equal
 * lines keep the order in which they came, through upper_bound on insert and stable_sort on
 * sorting. Bad indexes throw through CheckIndex, and files are read and written as CR LF text.
 */
#include "platform/StringList.h"

#include <algorithm>

#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/Files.h"
#include "platform/StrUtils.h"

// Only a switch from off to on sorts; setting true again does not re-sort, and switching off
// leaves the order as it is.
TStringList::SortedProperty& TStringList::SortedProperty::operator=(bool on) {
  const bool was = on_;
  on_ = on;
  if (on && !was) owner_->Sort();
  return *this;
}

// Access passes Count() as limit, and Insert passes Count() + 1, so inserting just past the end is
// allowed.
void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) throw Exception("List index out of bounds (" + IntToStr(index) + ")");
}

AnsiString& TStringList::operator[](int index) {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)];
}

const AnsiString& TStringList::operator[](int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)];
}

int TStringList::Add(const AnsiString& s) {
  if (!Sorted) {
    items_.push_back(s);
    return Count() - 1;
  }
  int index;
  // Find gives the index of the first equal line or, when there is none, the place s belongs.
  if (Find(s, index)) {
    if (Duplicates == dupIgnore) return index;
    // Equal lines keep the order in which they came.
    const auto after = std::upper_bound(items_.begin(), items_.end(), s,
                                        [](const AnsiString& a, const AnsiString& b) { return LocaleLessText(a, b); });
    // In ["a", "b", "b", "c"] a new "b" with dupAccept lands at index 3, after both equal lines.
    index = static_cast<int>(after - items_.begin());
  }
  items_.insert(items_.begin() + index, s);
  return index;
}

void TStringList::Insert(int index, const AnsiString& s) {
  if (Sorted) {
    Add(s);
    return;
  }
  CheckIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, s);
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
}

AnsiString TStringList::Text() const {
  AnsiString out;
  size_t size = 0;
  // Two more bytes per line for CR LF, so the text is built with one allocation.
  for (const auto& s : items_) size += s.size() + 2;
  out.reserve(size);
  for (const auto& s : items_) {
    out += s;
    out += "\r\n";
  }
  return out;
}

void TStringList::SetText(std::string_view text) {
  // A sorted list takes each line as Add does, so duplicates follow its rule.
  // Any other list keeps its strings: a list read into for entry after entry
  // takes over their room, and those left over go.
  if (Sorted) items_.clear();
  size_t used = 0;
  const auto take = [this, &used](std::string_view line) {
    if (Sorted) {
      Add(AnsiString(line));
      return;
    }
    if (used < items_.size())
      items_[used].assign(line);
    else
      items_.emplace_back(line);
    ++used;
  };
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    take(text.substr(start, i - start));
    ++i;
    // CR LF counts as one break, so "a\r\n\nb" gives "a", "", "b".
    if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
    start = i;
  }
  // Text without a final break still yields its last line, while "a\n" gives only "a".
  if (start < text.size()) take(text.substr(start));
  // Lines of the old content beyond those just read are dropped here.
  if (!Sorted) items_.resize(used);
}

void TStringList::LoadFromFile(const AnsiString& winPath) {
  std::string bytes;
  int err = 0;
  // The error code from the read goes into the message.
  if (!ReadFileBytes(winPath, bytes, &err)) throw EFOpenError(CannotOpenFileText(winPath, err));
  SetText(bytes);
}

void TStringList::SaveToFile(const AnsiString& winPath) const {
  if (const int e = TryWriteFileAtomic(winPath, Text()); e != 0) throw EFCreateError(CannotCreateFileText(winPath, e));
}

void TStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const AnsiString& a, const AnsiString& b) { return LocaleLessText(a, b); });
}

int TStringList::IndexOf(std::string_view s) const {
  if (Sorted) {
    int index;
    // A sorted list answers by binary search, an unsorted one by a linear SameText scan.
    return Find(s, index) ? index : -1;
  }
  for (size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i], s)) return static_cast<int>(i);
  return -1;
}

bool TStringList::Find(std::string_view s, int& index) const {
  // The first of equal lines, so that Find and IndexOf agree.
  const auto it = std::lower_bound(items_.begin(), items_.end(), s,
                                   [](const AnsiString& a, std::string_view b) { return LocaleLessText(a, b); });
  index = static_cast<int>(it - items_.begin());
  // lower_bound yields the first line not less than s; it is a match only when the locale
  // comparison calls it equal.
  return it != items_.end() && LocaleCompareText(*it, s) == 0;
}

void TStringList::Assign(const TStringList& other) {
  if (this == &other) return;
  items_ = other.items_;
  Duplicates = other.Duplicates();
  // Sets on_ directly, bypassing SortedProperty::operator=, so the copied lines keep their order
  // instead of being sorted again.
  Sorted.on_ = other.Sorted();
}
