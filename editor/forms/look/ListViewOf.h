#pragma once

// What core's bulk commands see of an entry list of the main window.

#include "core/ListViews.h"

class QListWidget;

// The list as core sees it: its control name (the objectName, "ListBox5"
// or "listParamProf" for the two entry lists), its rows' texts, which rows
// are selected, and its focused row (the current row, -1 when there is none).
TListView ListViewOf(const QListWidget& list);
