#include <gtest/gtest.h>

#include <QApplication>

#include "WindowManagerDisplay.h"

// The progress dialog as a window manager sees it: on X, on a display of its
// own with openbox, where the machine has both (the cases skip themselves
// elsewhere).
int main(int argc, char** argv) {
  const auto display = DisplayForQt(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
