// Operations of the main window that start-up and closing call and whose
// own units are still to come. Each one moves out of here into the unit of
// its tab when that is written.

#include "forms/MainForm.h"
