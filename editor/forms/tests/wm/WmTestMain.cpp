#include <gtest/gtest.h>

#include "WindowManagerDisplay.h"
#include "forms/Application.h"

// The windows as a window manager sees them: the real application object
// on X, on a display of its own with openbox, where the machine has both
// (the cases skip themselves elsewhere).
int main(int argc, char** argv) {
  const auto display = DisplayForQt(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  TessquillApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
