/*
 * Tests the question box Form5 that AskDlg opens and whose answer code it returns. Each test first
 * arms WhenModalOpens with a callback that inspects or answers the box while it is modal, then
 * calls AskDlg. AskAndRecord bundles this: it copies button geometry, visibility, focus, caption
 * and text into a Shown, then clicks the button named by objectName. The same Form5 serves every
 * call, so the tests check that layout and focus are set afresh each time.
 */
#include <gtest/gtest.h>

#include <QWindow>

#include "ModalHelper.h"
#include "core/All_Dlg.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/MessDlg.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"

namespace {

class QuestionBox : public ::testing::Test {
 protected:
  // CreateForms runs once per suite, so Form1 and Form5 persist across tests and each test starts
  // from the state the earlier ones left.
  static void SetUpTestSuite() { CreateForms(); }
};

// Filled inside the modal callback, while the box is up with this call's button set.
struct Shown {
  QRect yes, yesAll, no, noAll;
  bool yesAllShown = false, noAllShown = false;
  QWidget* focus = nullptr;
  QString caption, text;
};

// Opens the box, notes what it shows, then answers with the button `answer`.
int AskAndRecord(TAskButtons buttons, const char* answer, Shown& shown, const char* text = "Вопрос") {
  // Must be armed before AskDlg, because the callback runs inside the modal loop that AskDlg
  // enters.
  WhenModalOpens([&shown, answer](QWidget* modal) {
    ASSERT_EQ(modal, Form5);
    shown.yes = Form5->BitBtn1->geometry();
    shown.yesAll = Form5->BitBtn3->geometry();
    shown.no = Form5->BitBtn2->geometry();
    shown.noAll = Form5->BitBtn4->geometry();
    shown.yesAllShown = Form5->BitBtn3->isVisible();
    shown.noAllShown = Form5->BitBtn4->isVisible();
    shown.focus = Form5->focusWidget();
    shown.caption = Form5->windowTitle();
    shown.text = Form5->StaticText1->text();
    // The button is chosen by objectName: BitBtn1 is Yes, BitBtn2 No, BitBtn3 Yes for all, BitBtn4
    // No for all, as the texts checked in EachButtonGivesItsAnswer show.
    Form5->findChild<QPushButton*>(answer)->click();
  });
  // Caption and text go in through Ansi; the caption is later compared back against Q of the same
  // literal.
  return AskDlg(Ansi("Файл не существует..."), Ansi(text), buttons);
}

}  // namespace

// The one window serves both button sets; each call lays its own set out
// afresh, so four buttons, then two, then four again each look as designed.
TEST_F(QuestionBox, LaysOutItsButtonSetAnewOnEveryCall) {
  struct Case {
    TAskButtons buttons;
    QRect yes, no;
    bool all;
  } cases[] = {
      {abYesNoAll, {8, 88, 81, 25}, {216, 88, 81, 25}, true},
      {abYesNo, {56, 88, 91, 25}, {248, 88, 91, 25}, false},
      {abYesNoAll, {8, 88, 81, 25}, {216, 88, 81, 25}, true},
  };
  // The cases run in order on one window: four 81-wide buttons, then two 91-wide buttons at x 56
  // and 248, then four again, which must return to x 8, 96, 216 and 304.
  for (const Case& c : cases) {
    Shown shown;
    // 6 is the Yes answer that BitBtn1 gives.
    EXPECT_EQ(AskAndRecord(c.buttons, "BitBtn1", shown), 6);
    EXPECT_EQ(shown.yes, c.yes);
    EXPECT_EQ(shown.no, c.no);
    EXPECT_EQ(shown.yesAllShown, c.all);
    EXPECT_EQ(shown.noAllShown, c.all);
    if (c.all) {
      EXPECT_EQ(shown.yesAll, QRect(96, 88, 81, 25));
      EXPECT_EQ(shown.noAll, QRect(304, 88, 81, 25));
    }
    // "&Нет" has the focus whichever button answered last time.
    EXPECT_EQ(shown.focus, Form5->BitBtn2);
    EXPECT_EQ(shown.caption, Q("Файл не существует..."));
    // The size stays 393x121 with either set, so switching sets moves the buttons but never
    // resizes the box.
    EXPECT_EQ(Form5->size(), QSize(393, 121));
  }
}

TEST_F(QuestionBox, EachButtonGivesItsAnswer) {
  struct Case {
    TAskButtons buttons;
    const char* button;
    int answer;
  } cases[] = {
      {abYesNo, "BitBtn1", 6},     {abYesNo, "BitBtn2", 7},    {abYesNoAll, "BitBtn1", 6},
      {abYesNoAll, "BitBtn3", 10}, {abYesNoAll, "BitBtn2", 7}, {abYesNoAll, "BitBtn4", 9},
  };
  // Yes gives 6, No 7, Yes for all 10, No for all 9.
  for (const Case& c : cases) {
    Shown shown;
    EXPECT_EQ(AskAndRecord(c.buttons, c.button, shown), c.answer) << c.button;
  }
  EXPECT_EQ(Form5->BitBtn1->text(), Q("&Да"));
  EXPECT_EQ(Form5->BitBtn2->text(), Q("&Нет"));
  EXPECT_EQ(Form5->BitBtn3->text(), Q("Да для Всех"));
  EXPECT_EQ(Form5->BitBtn4->text(), Q("Нет для Всех"));
}

// No way out of the box gives an answer the callers do not understand.
TEST_F(QuestionBox, EscEnterAndAWindowSystemCloseAnswerNo) {
  // Esc, Return on the default No, a window-system close, QWidget::close and a bare accept must
  // all give 7 for both sets, never QDialog's own accept or reject codes.
  for (TAskButtons buttons : {abYesNo, abYesNoAll}) {
    PressKeyWhenModal(Qt::Key_Escape);
    EXPECT_EQ(AskDlg(Ansi("Удаление..."), Ansi("?"), buttons), 7);
    PressKeyWhenModal(Qt::Key_Return);
    EXPECT_EQ(AskDlg(Ansi("Удаление..."), Ansi("?"), buttons), 7);
    WhenModalOpens([](QWidget* modal) { modal->windowHandle()->close(); });
    EXPECT_EQ(AskDlg(Ansi("Удаление..."), Ansi("?"), buttons), 7);
    WhenModalOpens([](QWidget* modal) { modal->close(); });
    EXPECT_EQ(AskDlg(Ansi("Удаление..."), Ansi("?"), buttons), 7);
    WhenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    EXPECT_EQ(AskDlg(Ansi("Удаление..."), Ansi("?"), buttons), 7);
  }
}

// Enter presses the button that has the focus; the marked letters press
// their buttons.
TEST_F(QuestionBox, KeyboardPressesTheFocusedOrMarkedButton) {
  WhenModalOpens([](QWidget*) {
    Form5->BitBtn3->setFocus();
    SendKey(Form5->BitBtn3, Qt::Key_Return);
  });
  // Return goes to the focused Yes-for-all button, so the answer is 10 although No is the default.
  EXPECT_EQ(AskDlg(Ansi("Q"), Ansi("?"), abYesNoAll), 10);
  // The key carries the text "д", the marked letter of "&Да", and it is sent to whichever widget
  // has focus, yet it still answers Yes (6).
  WhenModalOpens([](QWidget* modal) { SendKey(modal->focusWidget(), 0x0414, Qt::NoModifier, Q("д")); });
  EXPECT_EQ(AskDlg(Ansi("Q"), Ansi("?"), abYesNo), 6);
  WhenModalOpens([](QWidget* modal) { SendKey(modal->focusWidget(), 0x041D, Qt::NoModifier, Q("н")); });
  EXPECT_EQ(AskDlg(Ansi("Q"), Ansi("?"), abYesNoAll), 7);
}

TEST_F(QuestionBox, WindowHasNoTitleBarButtonsAndTheDesignedTabOrder) {
  const Qt::WindowFlags flags = Form5->windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinMaxButtonsHint));
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(Form5->BitBtn2->isDefault());
  EXPECT_EQ(Form5->StaticText1->focusPolicy(), Qt::NoFocus);

  // SetButtons gives the four-button set whose tab order is checked.
  Form5->SetButtons(abYesNoAll);
  std::vector<QWidget*> chain;
  QWidget* w = Form5->BitBtn2;
  // The loop follows nextInFocusChain from No until it returns to No and keeps only widgets that
  // take Tab focus, so the NoFocus label drops out.
  do {
    if (w->focusPolicy() & Qt::TabFocus) chain.push_back(w);
    w = w->nextInFocusChain();
  } while (w != Form5->BitBtn2);
  const std::vector<QWidget*> expected{Form5->BitBtn2, Form5->BitBtn1, Form5->BitBtn3, Form5->BitBtn4};
  EXPECT_EQ(chain, expected);

  const QPixmap picture = Form5->Image1->pixmap();
  EXPECT_EQ(picture.size(), QSize(48, 48));
  EXPECT_EQ(Form5->Image1->geometry(), QRect(8, 8, 49, 49));
}

// The box opens at the centre of the main window; its text keeps its field
// (a long question is cut, the box does not grow) and each LF CR of the
// editor's messages starts one new line.
TEST_F(QuestionBox, ShowsItsTextInAFixedFieldAtTheMainWindowsCentre) {
  // The sentence repeated 12 times is far longer than the field holds.
  const QString longText = QString(Q("Очень длинный вопрос о файле config\\weapons\\w_pistol.ltx. ")).repeated(12);
  Shown shown;
  QRect box, field;
  WhenModalOpens([&](QWidget* modal) {
    box = modal->frameGeometry();
    field = Form5->StaticText1->geometry();
    shown.text = Form5->StaticText1->text();
    Form5->BitBtn2->click();
  });
  AskDlg(Ansi("Q"), FromQ(longText), abYesNo);
  EXPECT_EQ(field, QRect(64, 16, 321, 65));
  EXPECT_EQ(Form5->size(), QSize(393, 121));
  const QRect main = Form1->frameGeometry();
  // Worked case: a main frame at x 100 with width 800 and a box 393 wide gives 100 + 407/2 = 303
  // in integer division.
  EXPECT_EQ(box.left(), main.left() + (main.width() - box.width()) / 2);
  EXPECT_EQ(box.top(), main.top() + (main.height() - box.height()) / 2);

  // Each "\n\r" pair must become one "\n" in the label, giving three lines and no blank ones.
  AskAndRecord(abYesNoAll, "BitBtn2", shown, "Файл\n\rZ:\\игра\\a.ltx\n\rне существует");
  EXPECT_EQ(shown.text, Q("Файл\nZ:\\игра\\a.ltx\nне существует"));
}
