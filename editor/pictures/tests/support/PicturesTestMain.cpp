#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

// The pictures are read and drawn through Qt Gui, which wants its
// application object; no window is shown, so the offscreen platform serves.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
