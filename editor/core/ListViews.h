#pragma once

#include <vector>

#include "platform/AnsiString.h"

// Views of the main window's lists and trees for the commands that work on
// their selection; core sees these instead of widgets.

// Which store an entry list shows: the favourites of a group, the entries of
// a profile, or neither (a command on any other list does nothing).
enum class TEntryStore { None, Favourites, Profiles };

// An entry list (a list box in which several rows can be selected); row r
// shows entry r+1 of its store.
struct TListView {
  TEntryStore Store = TEntryStore::None;
  int Count = 0;
  std::vector<bool> Selected;  // one flag per row; a missing flag counts as not selected
  int ItemIndex = -1;          // the focused row, -1 when there is none
  std::vector<AnsiString> Items;
  int SelCount() const {
    int n = 0;
    for (int r = 0; r < Count && r < static_cast<int>(Selected.size()); ++r)
      if (Selected[r]) ++n;
    return n;
  }
  bool IsSelected(int row) const {
    return row >= 0 && row < Count && row < static_cast<int>(Selected.size()) && Selected[row];
  }
  // The rows a command works on: every row, or the selected ones.
  bool IsChosen(bool AllRows, int row) const { return AllRows ? row < Count : IsSelected(row); }
  int ChosenCount(bool AllRows) const { return AllRows ? Count : SelCount(); }
};

// One node of a tree view and the nodes below it, in tree order.
struct TTreeNode {
  AnsiString Text;
  bool Selected = false;
  std::vector<TTreeNode> Children;
};

// A tree view: its top-level nodes in tree order.
struct TTreeView {
  std::vector<TTreeNode> Nodes;
};
