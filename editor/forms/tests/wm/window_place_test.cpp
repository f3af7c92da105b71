#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <optional>

#include "GuiFolderTest.h"
#include "ModalHelper.h"
#include "WindowManagerDisplay.h"
#include "forms/main/MainForm.h"
#include "platform/IniFiles.h"

namespace {

class WindowPlace : public GuiFolderTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no Xvfb and openbox here";
    if (!XwininfoAvailable()) GTEST_SKIP() << "no xwininfo here";
    MakeFolder("wm-place");
  }
  void TearDown() override { DropFolder(); }
};

bool Framed(QWidget* window) { return window->windowHandle() && window->windowHandle()->frameMargins().top() > 0; }

// Where the X server has the window's client area once the window manager
// has framed it and the place has held for two reads in a row.
std::optional<QPoint> SettledPlace(QWidget* window) {
  if (!WaitUntil([window] { return Framed(window); }, 5000)) return std::nullopt;
  const std::string display = std::getenv("DISPLAY");
  std::optional<std::pair<int, int>> last;
  for (int i = 0; i < 100; ++i) {
    PumpEvents(20);
    const auto now = ReadWindowPlace(display, window->winId());
    if (now && now == last) return QPoint(now->first, now->second);
    last = now;
  }
  return std::nullopt;
}

}  // namespace

// The window is shown at its designed place and the settings then move it
// while the window manager frames it. Its report of the framing may come
// before the move's: the stored place must win however the two meet, also
// when the window was framed before the settings were read.
TEST_F(WindowPlace, AStoredPlaceComesBackAtEveryStart) {
  Write("Settings.ini", "[General]\r\nPath=" + std::string(win_) +
                            "gamedata\\\r\n[Window]\r\nLeft=250\r\nTop=130\r\nHeight=480\r\nWidth=640\r\n");
  for (int start = 0; start < 30; ++start) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    TIniFile::ClearCache();
    auto form = std::make_unique<TForm1>();
    // As the program starts: shown, then the first showing's work queued.
    form->show();
    if (start % 3 == 2) ASSERT_TRUE(WaitUntil([&] { return Framed(form.get()); }, 5000));
    QMetaObject::invokeMethod(form.get(), &TForm1::FormShow, Qt::QueuedConnection);
    const std::optional<QPoint> place = SettledPlace(form.get());
    ASSERT_TRUE(place);
    const QMargins frame = form->windowHandle()->frameMargins();
    EXPECT_EQ(*place, QPoint(250 + frame.left(), 130 + frame.top()));
    EXPECT_EQ(form->frameGeometry().size(), QSize(640, 480));
  }
}
