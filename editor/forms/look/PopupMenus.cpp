/*
 * Helpers for the lists' popup menus: enabling items and making submenu items follow the item that
 * opens their submenu, placing a menu below a button, and running menu commands with any exception
 * caught and shown.
 */
#include "forms/look/PopupMenus.h"

#include <QWidget>
#include <exception>
#include <stdexcept>

#include "forms/Application.h"

namespace {

// Works depth-first: a submenu's items take their opener's state before the recursion reaches
// them, so a disabled top item disables its whole subtree. Separators are left as they are.
void SubmenusFollowTheirItems(QMenu* menu) {
  for (QAction* item : menu->actions()) {
    QMenu* sub = item->menu();
    if (!sub) continue;
    for (QAction* inner : sub->actions())
      if (!inner->isSeparator()) inner->setEnabled(item->isEnabled());
    SubmenusFollowTheirItems(sub);
  }
}

}  // namespace

void SetPopupItemsEnabled(QMenu* menu, std::initializer_list<QAction*> items, bool enabled) {
  for (QAction* item : items)
    if (item) item->setEnabled(enabled);
  SubmenusFollowTheirItems(menu);
}

void PopupUnderButton(QMenu* menu, const QWidget* button) {
  menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void ConnectMenuCommand(QAction* item, const QObject* context, std::function<void()> command) {
  QObject::connect(item, &QAction::triggered, context, [command = std::move(command)] { RunMenuCommand(command); });
}

void RunMenuCommand(const std::function<void()>& command) {
  // A std::exception is shown with its own message, anything else as "Unknown exception"; nothing
  // leaves this function.
  try {
    command();
  } catch (const std::exception& e) {
    TessquillApplication::ShowException(e);
  } catch (...) {
    TessquillApplication::ShowException(std::runtime_error("Unknown exception"));
  }
}
