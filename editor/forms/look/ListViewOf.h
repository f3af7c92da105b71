#pragma once

// What core's bulk commands see of an entry list of the main window.

#include "core/ListViews.h"

class QListWidget;

// The list as core sees it: the store whose entries it shows, its rows'
// texts, which rows are selected, and its focused row (the current row, -1
// when there is none).
TListView ListViewOf(const QListWidget& list, TEntryStore store);
