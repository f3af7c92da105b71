#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <functional>

#include "ModalHelper.h"
#include "WindowManagerDisplay.h"
#include "core/All_Dlg.h"
#include "core/UserInterface.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/AddProf.h"
#include "forms/dialogs/BoxDlg.h"
#include "forms/dialogs/Dlg.h"
#include "forms/dialogs/EdMessDld.h"
#include "forms/dialogs/MessDlg.h"
#include "forms/dialogs/Process.h"
#include "forms/dialogs/SelIzbOrProf.h"
#include "forms/dialogs/ZnachDlg.h"
#include "forms/dialogs/wSearch.h"
#include "forms/main/MainForm.h"
#include "platform/StringList.h"

namespace {

// The Motif hints' flags, functions and decorations.
constexpr unsigned long kFunctionsAndDecorations = 1 | 2;
constexpr unsigned long kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32;
constexpr unsigned long kDecorBorder = 2, kDecorTitle = 8;

struct TSeen {
  std::vector<unsigned long> hints;  // flags, functions, decorations, ...
  int titleBar = 0;                  // the frame's top, as the window manager framed it
};

// What the window manager was told of `window` (open now) and how it framed it.
TSeen Look(QWidget* window) {
  TSeen seen;
  // Framed once the window manager has read the hints it goes by.
  WaitUntil([window] { return window->windowHandle() && window->windowHandle()->frameMargins().top() > 0; });
  seen.titleBar = window->windowHandle() ? window->windowHandle()->frameMargins().top() : 0;
  seen.hints = ReadWindowProperty(std::getenv("DISPLAY"), window->winId(), "_MOTIF_WM_HINTS")
                   .value_or(std::vector<unsigned long>());
  return seen;
}

// Opens a modal window with `open`, looks at it and cancels it.
TSeen LookAtModal(const std::function<void()>& open) {
  TSeen seen;
  WhenModalOpens([&seen](QWidget* modal) {
    seen = Look(modal);
    modal->close();
  });
  open();
  return seen;
}

class TitleBars : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CreateForms(); }
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no Xvfb and openbox here";
    if (!XpropAvailable()) GTEST_SKIP() << "no xprop here";
    Form1->show();
    ASSERT_TRUE(ActivateWindow(Form1));
  }
};

}  // namespace

// The question box, the input box and the progress window have a caption
// but no title-bar buttons at all, not even a close box; the add dialogs, the
// memo box and the list style dialog a close box only; none of them can be
// resized. The window manager is told so in the Motif hints, whose
// functions and decorations together say exactly which buttons to show.
TEST_F(TitleBars, EachWindowAsksForItsOwnButtons) {
  AnsiString text;
  TStringList lines;
  TStringList help;
  TIzbr izbr;
  izbr.Help = &help;
  TProfPar par;
  TFont font, selFont;
  TColor color = 0, color2 = 0, selColor = 0;
  int itemHeight = 18;
  struct {
    const char* window;
    std::function<TSeen()> look;
    unsigned long functions;
  } cases[] = {
      {"question box", [] { return LookAtModal([] { AskDlg(Ansi("Вопрос"), Ansi("?"), abYesNo); }); }, kFuncMove},
      {"input box",
       [&] { return LookAtModal([&] { InputTextDlg(Ansi("Переименование раздела..."), Ansi("Имя:"), text); }); },
       kFuncMove},
      {"progress window",
       [] {
         Ui().ProgressShow();
         const TSeen seen = Look(Form7);
         Ui().ProgressClose();
         return seen;
       },
       kFuncMove},
      {"add-to-favourites dialog", [&] { return LookAtModal([&] { AddIzbrDlg(Ansi("Добавление..."), true, izbr); }); },
       kFuncMove | kFuncClose},
      {"add-to-profile dialog", [&] { return LookAtModal([&] { AddProfDlg(Ansi("Добавление..."), true, par); }); },
       kFuncMove | kFuncClose},
      {"memo box", [&] { return LookAtModal([&] { EditLinesDlg(Ansi("Установить значение..."), "", lines); }); },
       kFuncMove | kFuncClose},
      {"list style dialog",
       [&] { return LookAtModal([&] { ListStyleDlg(font, selFont, color, color2, selColor, itemHeight); }); },
       kFuncMove | kFuncClose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    const TSeen seen = c.look();
    ASSERT_GE(seen.hints.size(), 3u);
    EXPECT_EQ(seen.hints[0], kFunctionsAndDecorations);
    EXPECT_EQ(seen.hints[1], c.functions);
    EXPECT_EQ(seen.hints[2], kDecorBorder | kDecorTitle);
    EXPECT_GT(seen.titleBar, 10) << "the caption stays";
  }
}

// The choose-a-name box and the extended search window are sizeable windows
// with the usual buttons.
TEST_F(TitleBars, SizeableWindowsKeepTheUsualButtons) {
  AnsiString name;
  const std::function<void()> opens[] = {
      [&] { SelectNameDlg(Ansi("Копирование..."), Ansi("Выберите раздел:"), TNameSource::FavouritesGroups, name); },
      [] { Form1->ShowExtendedSearch(); },
  };
  for (const auto& open : opens) {
    const TSeen seen = LookAtModal(open);
    ASSERT_GE(seen.hints.size(), 2u);
    const unsigned long usual = kFuncResize | kFuncMove | kFuncMinimize | kFuncMaximize | kFuncClose;
    EXPECT_EQ(seen.hints[1] & usual, usual);
  }
}
