/*
 * Tests that a list widget's name, rows, selection and current row reach core as a TListView, and
 * that enabling or disabling popup items also reaches every action inside their submenus, at any
 * depth. The second popup test drives a shown main window. It checks that Ctrl+V in ListBox5 fires
 * N49's trigger only while the submenu item N53 is enabled, with nothing else changing between
 * presses.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>

#include "ModalHelper.h"
#include "forms/look/ListViewOf.h"
#include "forms/look/PopupMenus.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"

namespace {

// ---------------------------------------------------------------------------
// What core sees of a list.

TEST(ListViewOf, GivesNameRowsSelectionAndFocusedRow) {
  // A live QListWidget, not a model, so ListViewOf reads the same selection and current-row state
  // that a user would leave behind.
  QListWidget list;
  list.setObjectName("ListBox5");
  list.setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Cyrillic rows next to an ASCII one check that each row text comes back through FromQ
  // unchanged.
  const QStringList rows{Q("Патроны"), QStringLiteral("ammo"), Q("Ёмкость")};
  list.addItems(rows);

  // Each case pairs the selected rows with the current row. {{}, -1} covers no focus at all, and
  // {{0, 2}, 1} shows that the current row need not be selected.
  struct {
    std::vector<int> selected;
    int current;
  } cases[] = {{{}, -1}, {{0, 2}, 1}, {{1}, 1}, {{0, 1, 2}, 2}};
  for (const auto& c : cases) {
    // NoUpdate moves the current row without touching the selection, so the clear and setSelected
    // calls that follow alone decide Selected.
    list.setCurrentRow(c.current, QItemSelectionModel::NoUpdate);
    list.clearSelection();
    for (int row : c.selected) list.item(row)->setSelected(true);
    const TListView view = ListViewOf(list, TEntryStore::Favourites);
    EXPECT_EQ(view.Store, TEntryStore::Favourites);
    EXPECT_EQ(view.Count, 3);
    ASSERT_EQ(view.Items.size(), 3u);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(view.Items[r], FromQ(rows[r]));
    std::vector<bool> expected(3, false);
    for (int row : c.selected) expected[row] = true;
    EXPECT_EQ(view.Selected, expected);
    EXPECT_EQ(view.SelCount(), static_cast<int>(c.selected.size()));
    EXPECT_EQ(view.ItemIndex, c.current);
  }

  // After clear() there are no rows, so ItemIndex must fall back to -1 rather than keep a stale
  // row.
  list.clear();
  const TListView empty = ListViewOf(list, TEntryStore::Profiles);
  EXPECT_EQ(empty.Count, 0);
  EXPECT_EQ(empty.ItemIndex, -1);
  EXPECT_TRUE(empty.Items.empty());
}

// ---------------------------------------------------------------------------
// Popup menus: an item's shortcut runs only while the item and its submenu
// are enabled, by the state of the menu's last opening.

TEST(PopupMenus, SubmenuItemsTakeTheirSubmenusState) {
  QMenu menu;
  QAction* top = menu.addAction("top");
  QMenu* sub = menu.addMenu("sub");
  QAction* inSub = sub->addAction("in sub");
  sub->addSeparator();
  QMenu* deeper = sub->addMenu("deeper");
  QAction* inDeeper = deeper->addAction("in deeper");

  // Disable, enable, then disable again, so a second disable after an enable is checked and not
  // just the starting state.
  struct {
    bool enabled;
  } cases[] = {{false}, {true}, {false}};
  for (const auto& c : cases) {
    // Only the top-level actions are passed. inSub, deeper and inDeeper must follow them, so the
    // call reaches down through the separator and the nested submenu.
    SetPopupItemsEnabled(&menu, {top, sub->menuAction()}, c.enabled);
    EXPECT_EQ(top->isEnabled(), c.enabled);
    EXPECT_EQ(sub->menuAction()->isEnabled(), c.enabled);
    EXPECT_EQ(inSub->isEnabled(), c.enabled);
    EXPECT_EQ(deeper->menuAction()->isEnabled(), c.enabled);
    EXPECT_EQ(inDeeper->isEnabled(), c.enabled);
  }
  // An item that the handler leaves alone keeps its state.
  QAction* other = menu.addAction("other");
  SetPopupItemsEnabled(&menu, {top}, false);
  EXPECT_TRUE(other->isEnabled());
}

TEST(PopupMenus, ADisabledSubmenuStopsItsItemsShortcuts) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(ActivateWindow(&form));
  int valuesSet = 0;
  // Only the count: the item's own command would open its question box.
  QObject::disconnect(form.N49, &QAction::triggered, nullptr, nullptr);
  QObject::connect(form.N49, &QAction::triggered, &form, [&] { ++valuesSet; });
  form.ListBox5->setFocus();
  PumpEvents(10);

  // Before the menu first opened everything is enabled.
  SendKey(form.ListBox5, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(valuesSet, 1);

  // The assertion message names N53 as the item whose submenu carries the Ctrl+V shortcut.
  // Disabling it alone must stop N49 from firing.
  SetPopupItemsEnabled(form.IzbrParMenu, {form.N53}, false);
  SendKey(form.ListBox5, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(valuesSet, 1) << "Ctrl+V ran while its submenu was disabled";

  SetPopupItemsEnabled(form.IzbrParMenu, {form.N53}, true);
  SendKey(form.ListBox5, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(valuesSet, 2);
}

}  // namespace
