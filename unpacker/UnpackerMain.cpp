#include "UnpackerMain.h"

#include <cstdlib>

namespace {

// Without a display Qt cannot open a window; the offscreen platform keeps the
// command-line use working.
void ChooseOffscreenWithoutDisplay() {
  if (std::getenv("QT_QPA_PLATFORM")) return;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!w || !*w)) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace

int UnpackerMain(int argc, char** argv) {
  (void)argc;
  (void)argv;
  ChooseOffscreenWithoutDisplay();
  return 0;
}
