#include <gtest/gtest.h>

#include <cstdlib>

#include "forms/Application.h"

// GUI tests run the real windows on Qt's offscreen platform inside our own
// application object, so that its exception display is the one under test.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  TessquillApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
