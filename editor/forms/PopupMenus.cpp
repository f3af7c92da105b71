/*
 * Sets the listed items, skipping null ones, then makes each submenu's non-separator entries
 * follow the item that opens them.
 */
#include "forms/PopupMenus.h"

namespace {

void SubmenusFollowTheirItems(QMenu* menu) {
  for (QAction* item : menu->actions()) {
    QMenu* sub = item->menu();
    if (!sub) continue;
    for (QAction* inner : sub->actions())
      if (!inner->isSeparator()) inner->setEnabled(item->isEnabled());
    // Recursing after the entries are set carries an item's state through every level below it.
    SubmenusFollowTheirItems(sub);
  }
}

}  // namespace

void SetPopupItemsEnabled(QMenu* menu, std::initializer_list<QAction*> items, bool enabled) {
  for (QAction* item : items)
    if (item) item->setEnabled(enabled);
  SubmenusFollowTheirItems(menu);
}
