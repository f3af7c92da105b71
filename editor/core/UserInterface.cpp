/*
 * Keeps the one interface that Ui() returns and SetUi() replaces.
 */
#include "core/UserInterface.h"

#include <cassert>

namespace {
IUserInterface* g_ui = nullptr;
}

IUserInterface& Ui() {
  // Debug builds stop here when Ui() is called before SetUi().
  assert(g_ui && "no user interface installed");
  return *g_ui;
}

void SetUi(IUserInterface* ui) { g_ui = ui; }
