#pragma once

#include <string>

class QFileDialog;

// Whether a file dialog of Qt's own widgets shows its texts whole: the
// first text of its detail view (a cell or a column's title) that its column
// is too narrow for, or a column out of view, or the filter line cut; empty
// when everything shows. A cell's text has the style's margin on either side,
// a name its icon in front too. A dialog already as wide as its screen can
// grow no more: there only the columns' own widths count.
std::string CutFileDialogText(QFileDialog* dialog);

// Lets events run until the dialog's list has rows and they have stayed as
// they are for a moment (the file model lists on a thread of its own); false
// when that has not happened within `timeoutMs`.
bool WaitUntilListed(QFileDialog* dialog, int timeoutMs = 10000);
