/*
 * Copies a list widget's rows into core's TListView: one Items text and one Selected flag per row,
 * in row order, with the current row as ItemIndex.
 */
#include "forms/look/ListViewOf.h"

#include <QListWidget>

#include "forms/look/QtAnsi.h"

TListView ListViewOf(const QListWidget& list, TEntryStore store) {
  TListView view;
  view.Store = store;
  view.Count = list.count();
  view.Selected.reserve(view.Count);
  view.Items.reserve(view.Count);
  for (int row = 0; row < view.Count; ++row) {
    const QListWidgetItem* item = list.item(row);
    view.Selected.push_back(item->isSelected());
    view.Items.push_back(FromQ(item->text()));
  }
  // An empty list always gives -1; otherwise the current row is taken as it is, which can itself
  // be -1.
  view.ItemIndex = view.Count > 0 ? list.currentRow() : -1;
  return view;
}
