#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A display of its own (Xvfb) with a window manager (openbox) managing its
// windows, for as long as the object lives, when the machine has both;
// Display() is empty otherwise, and a test that needs one skips itself.
class TWindowManagerDisplay {
 public:
  TWindowManagerDisplay();
  ~TWindowManagerDisplay();
  TWindowManagerDisplay(const TWindowManagerDisplay&) = delete;
  TWindowManagerDisplay& operator=(const TWindowManagerDisplay&) = delete;

  // ":n", or empty.
  const std::string& Display() const { return display_; }

 private:
  std::string display_;
  pid_t xvfb_ = -1;
  pid_t wm_ = -1;
};

// Whether xprop, which reads windows' properties, is at hand.
bool XpropAvailable();

// The values of a property of 32-bit items of window `window` on `display`,
// as xprop reads them from the server; none when the window has no such
// property or xprop is missing.
std::optional<std::vector<unsigned long>> ReadWindowProperty(const std::string& display, unsigned long window,
                                                             const std::string& property);

// Whether xwininfo, which reads windows' places, is at hand.
bool XwininfoAvailable();

// The top left corner of window `window`'s own area on `display` (inside
// the frame a window manager put around it), in root coordinates, as
// xwininfo reads it from the server; none when xwininfo is missing or the
// window is gone.
std::optional<std::pair<int, int>> ReadWindowPlace(const std::string& display, unsigned long window);

// For the main of a test program about windows under a window manager: a
// display with openbox, which Qt is pointed at (the xcb platform); Qt takes
// the offscreen platform where the machine has none, or when the program
// only lists its cases (then no display is started). Keep the display for
// as long as the application object lives.
std::unique_ptr<TWindowManagerDisplay> DisplayForQt(int argc, char** argv);
