#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// The dialog cases need an application object; the offscreen platform lets
// them run without a display.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
