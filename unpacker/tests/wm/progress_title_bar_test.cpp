#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <cstdlib>

#include "ProgressDlg.h"
#include "WindowManagerDisplay.h"

// Dialog 101 has a caption and a close box, nothing else: no window menu,
// no minimise or maximise button, and it cannot be resized. The window
// manager is told so in the Motif hints, and frames it with its caption.
TEST(ProgressTitleBar, CaptionAndCloseBoxOnly) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no Xvfb and openbox here";
  if (!XpropAvailable()) GTEST_SKIP() << "no xprop here";
  ProgressThreadProc();
  TProgressDlg* dialog = ProgressDialog();
  ASSERT_NE(dialog, nullptr);
  // Framed once the window manager has read the hints it goes by.
  EXPECT_TRUE(QTest::qWaitFor(
      [dialog] { return dialog->windowHandle() && dialog->windowHandle()->frameMargins().top() > 10; }, 10000));
  const auto hints = ReadWindowProperty(std::getenv("DISPLAY"), dialog->winId(), "_MOTIF_WM_HINTS");
  DestroyProgressDialog();
  ASSERT_TRUE(hints);
  ASSERT_GE(hints->size(), 3u);
  EXPECT_EQ((*hints)[0], 1u | 2u);   // functions and decorations given
  EXPECT_EQ((*hints)[1], 4u | 32u);  // move, close
  EXPECT_EQ((*hints)[2], 2u | 8u);   // border, title
}
