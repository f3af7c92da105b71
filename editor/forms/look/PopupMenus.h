#pragma once

// The enabled state of the popup menus of the main window's lists.
//
// A list's popup handler enables the menu's command items each time the menu
// opens (exactly when the list has a selected row, in most menus) and the
// state holds until the menu opens again; before the first opening every
// item is enabled. The items' shortcuts act through the list, not through
// the menu, so a shortcut of a submenu's item would still run while the
// submenu cannot be reached: SetPopupItemsEnabled gives every item of a
// submenu the state of the item that opens that submenu.

#include <QAction>
#include <QMenu>
#include <functional>
#include <initializer_list>

// `items` (items of `menu` or of its submenus, submenu items included) take
// `enabled`; then the items of every submenu of `menu`, at any depth, take
// the state of the item that opens their submenu. Call it from the menu's
// aboutToShow handler.
void SetPopupItemsEnabled(QMenu* menu, std::initializer_list<QAction*> items, bool enabled);

// Opens `menu` just below `button`: its top left at the button's lower left
// corner on the screen (the menu of an "actions" button of a tab).
void PopupUnderButton(QMenu* menu, const QWidget* button);

// A menu command: `command` runs on each trigger of `item` (a click, its
// shortcut or trigger()). A failure it raises is shown in the application's
// error box right here: Qt lets no exception pass through a signal.
void ConnectMenuCommand(QAction* item, const QObject* context, std::function<void()> command);
// Runs a command as a menu item runs it, for the callers that are no signal
// (a double click that runs a menu's default item).
void RunMenuCommand(const std::function<void()>& command);
