/*
 * Checks that AskDlg and InputTextDlg go through the ScriptedUi installed by ScopedScriptedUi for
 * this scope. Queued answers give their results, an input callback can change the text, and each
 * call is recorded along with its buttons or function name.
 */
#include <gtest/gtest.h>

#include "ScriptedUi.h"
#include "core/All_Dlg.h"

// The dialog functions reach whatever user interface is installed.
TEST(ScriptedUi, DialogFunctionsReachTheInstalledInterface) {
  ScopedScriptedUi scoped;
  scoped.ui.askAnswers = {10};
  scoped.ui.inputTextAnswers.push_back([](AnsiString& text) {
    text = "typed";
    return 1;
  });

  EXPECT_EQ(AskDlg("c", "t", abYesNoAll), 10);
  AnsiString text = "old";
  EXPECT_EQ(InputTextDlg("cap", "label", text), 1);
  EXPECT_EQ(text, "typed");

  ASSERT_EQ(scoped.ui.asks.size(), 1u);
  EXPECT_EQ(scoped.ui.asks[0].buttons, abYesNoAll);
  ASSERT_EQ(scoped.ui.dialogs.size(), 1u);
  EXPECT_EQ(scoped.ui.dialogs[0].function, "InputTextDlg");
}
