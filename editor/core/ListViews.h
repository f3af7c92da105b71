#pragma once

#include <vector>

#include "platform/AnsiString.h"

// Views of the main window's lists and trees for the commands that work on
// their selection; core sees these instead of widgets.

// One node of a tree view and the nodes below it, in tree order.
struct TTreeNode {
  AnsiString Text;
  bool Selected = false;
  std::vector<TTreeNode> Children;
};

// A tree view: its top-level nodes in tree order.
struct TTreeView {
  AnsiString ControlName;
  std::vector<TTreeNode> Nodes;
};
