/*
 * Drives the editor's modal dialogs through the functions that open them and checks their layout,
 * tab order, default buttons, result codes and the values they hand back. Each test arms
 * WhenModalOpens with a callback before calling a blocking dialog function; the callback acts on
 * the open dialog and answers it so the call can return. The forms are created once per suite and
 * shared, so Form1's combo boxes keep what one test put there until another clears them. In these
 * tests an accepting answer gives 1 and a cancelling one gives 2.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <memory>

#include "ModalHelper.h"
#include "core/All_Dlg.h"
#include "core/StdFunct.h"
#include "forms/Application.h"
#include "forms/FormsUi.h"
#include "forms/dialogs/AddProf.h"
#include "forms/dialogs/Dlg.h"
#include "forms/dialogs/EdMessDld.h"
#include "forms/dialogs/SelIzbOrProf.h"
#include "forms/dialogs/ZnachDlg.h"
#include "forms/look/QtAnsi.h"
#include "forms/main/MainForm.h"

namespace {

class Dialogs : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so Form1 to Form10 exist for every test and are
  // reused between them.
  static void SetUpTestSuite() { CreateForms(); }
};

// Clicks `button` of an open dialog and answers the plain message box that
// this brings up; returns the box's text (empty when none came up).
QString ClickAndReadMessage(QAbstractButton* button) {
  // The text lives in a shared pointer owned by the callback copy. The callback runs while
  // button->click() is still on the stack, inside the message box's own loop, so the text is
  // filled once click returns, or stays empty when no box came up.
  auto text = std::make_shared<QString>();
  WhenModalOpens(
      [text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A wrong window is recorded as a failure and the callback returns, so a null box is never
        // used.
        if (!box) {
          ADD_FAILURE() << "expected a message box, got " << modal->objectName().toStdString();
          return;
        }
        *text = box->text();
        // The closing checks must offer a plain OK box, not a question with several answers.
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
      },
      3000);
  button->click();
  return *text;
}

// Converts to QStringList so lines compare with Q(...) literals and gtest prints them readably on
// a mismatch.
QStringList Lines(const TStringList& list) {
  QStringList out;
  for (const AnsiString& s : list.Strings()) out << ToQ(s);
  return out;
}

}  // namespace

// Each rectangle is x, y, width, height relative to the control's parent, as drawn in the designed
// layout.
TEST_F(Dialogs, LaidOutAsDesigned) {
  struct Control {
    QWidget* form;
    const char* name;
    QRect geometry;
  } controls[] = {
      {Form2, "ComboBox1", {72, 12, 297, 21}},   {Form2, "Edit1", {72, 52, 297, 21}},
      {Form2, "GroupBox1", {8, 88, 361, 113}},   {Form2, "Button1", {192, 208, 75, 25}},
      {Form2, "Button2", {296, 208, 75, 25}},    {Form2, "EnableParam", {8, 208, 17, 17}},
      {Form4, "ComboBox1", {8, 24, 273, 21}},    {Form4, "LabeledEdit1", {8, 80, 273, 21}},
      {Form4, "Button2", {112, 120, 75, 25}},    {Form4, "Button1", {208, 120, 75, 25}},
      {Form6, "LabeledEdit1", {8, 24, 273, 21}}, {Form6, "BitBtn2", {24, 64, 81, 25}},
      {Form6, "BitBtn1", {184, 64, 81, 25}},     {Form3, "Memo1", {8, 24, 321, 57}},
      {Form3, "BitBtn2", {8, 96, 105, 25}},      {Form3, "BitBtn1", {224, 96, 105, 25}},
      {Form10, "ComboBox1", {8, 24, 257, 21}},   {Form10, "BitBtn2", {8, 64, 91, 25}},
      {Form10, "BitBtn1", {176, 64, 91, 25}},
  };
  for (const Control& c : controls) {
    auto* w = c.form->findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->geometry(), c.geometry) << c.form->objectName().toStdString() << "." << c.name;
  }
  EXPECT_EQ(Form2->size(), QSize(380, 241));
  EXPECT_EQ(Form4->size(), QSize(288, 153));
  EXPECT_EQ(Form6->size(), QSize(290, 99));
  EXPECT_EQ(Form3->size(), QSize(337, 130));
  // Form10 is checked by its outer frame size, title bar included, while the fixed dialogs are
  // checked by client size.
  EXPECT_EQ(Form10->frameGeometry().size(), QSize(281, 133));
  EXPECT_EQ(Form2->Label1->pos(), QPoint(8, 16));
  EXPECT_EQ(Form2->Label2->pos(), QPoint(8, 56));
  EXPECT_EQ(Form4->Label1->pos(), QPoint(8, 8));
  EXPECT_EQ(Form4->LabeledEdit1->EditLabel->text(), Q("Имя параметра:"));
  // The label's bottom plus one gives the first row below it, and a 3 pixel gap must then reach
  // the edit's top: a bottom of 76 gives 76 + 1 + 3 = 80.
  EXPECT_EQ(Form4->LabeledEdit1->EditLabel->geometry().bottom() + 1 + 3, 80);
  // isVisibleTo asks about visibility relative to the form, so this holds while the form itself is
  // hidden.
  EXPECT_FALSE(Form2->EnableParam->isVisibleTo(Form2));
  EXPECT_FALSE(Form4->EnableParam->isVisibleTo(Form4));

  // Title-bar buttons: a close box on the add dialogs and the memo box,
  // none on the input box, the usual ones on the choose-a-name box.
  for (QWidget* form : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form4), static_cast<QWidget*>(Form3)}) {
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // WindowMinMaxButtonsHint holds both the minimise and maximise bits; testFlag is true only
    // when both are set.
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
  }
  EXPECT_FALSE(Form6->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(Form6->windowFlags().testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(Form10->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
  EXPECT_TRUE(Form10->windowFlags().testFlag(Qt::WindowCloseButtonHint));

  // Default buttons; the choose-a-name box has none.
  EXPECT_TRUE(Form2->Button2->isDefault());
  EXPECT_TRUE(Form4->Button1->isDefault());
  EXPECT_TRUE(Form6->BitBtn2->isDefault());
  EXPECT_TRUE(Form3->BitBtn1->isDefault());
  EXPECT_FALSE(Form10->BitBtn1->isDefault());
  EXPECT_FALSE(Form10->BitBtn2->isDefault());
}

// The layouts were drawn for "MS Sans Serif" 8 pt at 96 pixels per inch; the
// font keeps its name and is drawn with its metric twin.
TEST_F(Dialogs, UseTheWindowFontDrawnWithItsMetricTwin) {
  for (QWidget* form : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form4), static_cast<QWidget*>(Form6),
                        static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form10)}) {
    EXPECT_EQ(form->font().family(), QStringLiteral("MS Sans Serif"));
    // 8 pt at 96 pixels per inch is 8 * 96 / 72 = 10.67 pixels, kept as 11; likewise 10 pt gives
    // 13.33, kept as 13 below.
    EXPECT_EQ(form->font().pixelSize(), 11);
  }
  // QFontInfo reports the face actually drawn, whereas font().family() keeps the stored name.
  EXPECT_EQ(QFontInfo(Form2->Label1->font()).family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(VclFont(QStringLiteral("MS Sans Serif"), 10).pixelSize(), 13);
  EXPECT_EQ(QFontInfo(VclFont(QStringLiteral("Times New Roman"), 10)).family(), QStringLiteral("Liberation Serif"));
}

TEST_F(Dialogs, TabOrderIsAsDesigned) {
  // Walks nextInFocusChain from the first widget until it comes round again, keeping only widgets
  // that take Tab focus and are visible in that window. Widgets without a parent, and the editor
  // inside an editable combo box, are skipped.
  auto chain = [](QWidget* first) {
    std::vector<QString> names;
    QWidget* w = first;
    do {
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(first->window()) && w->parentWidget() &&
          !qobject_cast<QComboBox*>(w->parentWidget()))
        names.push_back(w->objectName());
      w = w->nextInFocusChain();
    } while (w != first);
    return names;
  };
  using V = std::vector<QString>;
  EXPECT_EQ(chain(Form2->ComboBox1), (V{"ComboBox1", "Edit1", "Button1", "Button2", "Memo1"}));
  EXPECT_EQ(chain(Form4->ComboBox1), (V{"ComboBox1", "LabeledEdit1", "Button1", "Button2"}));
  EXPECT_EQ(chain(Form6->LabeledEdit1), (V{"LabeledEdit1", "BitBtn1", "BitBtn2"}));
  EXPECT_EQ(chain(Form3->Memo1), (V{"Memo1", "BitBtn1", "BitBtn2"}));
  EXPECT_EQ(chain(Form10->ComboBox1), (V{"ComboBox1", "BitBtn1", "BitBtn2"}));
}

// "Ок" with a missing group or name says what is missing and keeps the
// dialog open with what was typed; only "Ок" takes the record back.
TEST_F(Dialogs, AddToFavouritesChecksBeforeClosingAndTakesBackOnlyOnOk) {
  TStringList help;
  help.Add(Ansi("Справка %F%"));
  TIzbr izbr;
  izbr.Help = &help;
  izbr.Name = Ansi("Пистолет");

  std::vector<QString> messages;
  bool stayedOpen = true;
  // Runs while AddIzbrDlg's dialog is open; each ClickAndReadMessage opens and answers a message
  // box nested inside it.
  WhenModalOpens([&](QWidget* modal) {
    ASSERT_EQ(modal, Form2);
    EXPECT_EQ(Form2->windowTitle(), Q("Добавление..."));
    EXPECT_EQ(Form2->Edit1->text(), Q("Пистолет"));
    EXPECT_EQ(Form2->Memo1->toPlainText(), Q("Справка %F%"));
    Form2->Edit1->clear();
    // With both fields empty the group message comes first, so the group is checked before the
    // name.
    messages.push_back(ClickAndReadMessage(Form2->Button1));  // no group
    stayedOpen = stayedOpen && Form2->isVisible() && Form2->Edit1->text().isEmpty();
    Form2->ComboBox1->setEditText(Q("Оружие"));
    messages.push_back(ClickAndReadMessage(Form2->Button1));  // no name
    stayedOpen = stayedOpen && Form2->isVisible() && Form2->ComboBox1->currentText() == Q("Оружие");
    // A lone blank passes the name check, so blanks are not trimmed away before it.
    Form2->Edit1->setText(Q(" "));  // blanks are a name
    Form2->Memo1->setPlainText(Q("строка 1\nстрока 2\n"));
    Form2->Button1->click();
  });
  // Memo1's text goes back into the same help list through izbr.Help. The trailing newline adds no
  // third line: "строка 1\nстрока 2\n" gives exactly two.
  EXPECT_EQ(AddIzbrDlg(Ansi("Добавление..."), true, izbr), 1);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], Q("Введите или выберите наименование раздела!"));
  EXPECT_EQ(messages[1], Q("Введите наименование параметра!"));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(izbr.Group, Ansi("Оружие"));
  EXPECT_EQ(izbr.Name, Ansi(" "));
  EXPECT_EQ(izbr.Help, &help);
  EXPECT_EQ(Lines(help), (QStringList{Q("строка 1"), Q("строка 2")}));

  // Without a required name an empty one passes.
  WhenModalOpens([](QWidget*) {
    Form2->Edit1->clear();
    Form2->Button1->click();
  });
  // With the required flag false the cleared name is accepted and stored as an empty string.
  EXPECT_EQ(AddIzbrDlg(Ansi("Добавление..."), false, izbr), 1);
  EXPECT_EQ(izbr.Name, AnsiString());

  // Cancelled: nothing typed reaches the record, and no check runs.
  for (auto cancel : std::vector<std::function<void(QWidget*)>>{[](QWidget*) { Form2->Button2->click(); },
                                                                [](QWidget* m) { SendKey(m, Qt::Key_Escape); },
                                                                [](QWidget* m) { m->close(); }}) {
    WhenModalOpens([cancel](QWidget* modal) {
      Form2->ComboBox1->setEditText(QString());
      Form2->Edit1->setText(Q("другое"));
      Form2->Memo1->setPlainText(Q("другая справка"));
      cancel(modal);
    });
    EXPECT_EQ(AddIzbrDlg(Ansi("Добавление..."), true, izbr), 2);
    EXPECT_EQ(izbr.Group, Ansi("Оружие"));
    EXPECT_EQ(izbr.Name, AnsiString());
    EXPECT_EQ(Lines(help), (QStringList{Q("строка 1"), Q("строка 2")}));
  }
}

TEST_F(Dialogs, AddToProfileChecksBeforeClosingAndTakesBackOnlyOnOk) {
  TProfPar par;
  par.Profile = Ansi("Старый");
  par.ProfName = Ansi("Имя");
  std::vector<QString> messages;
  WhenModalOpens([&](QWidget* modal) {
    ASSERT_EQ(modal, Form4);
    EXPECT_EQ(Form4->ComboBox1->currentText(), Q("Старый"));
    Form4->ComboBox1->setEditText(QString());
    // Button2 is Form4's accepting button; the profile is checked before the name, as the order of
    // the two messages shows.
    messages.push_back(ClickAndReadMessage(Form4->Button2));
    Form4->ComboBox1->setEditText(Q("Новый"));
    Form4->LabeledEdit1->clear();
    messages.push_back(ClickAndReadMessage(Form4->Button2));
    EXPECT_TRUE(Form4->isVisible());
    Form4->LabeledEdit1->setText(Q("Запись"));
    Form4->Button2->click();
  });
  EXPECT_EQ(AddProfDlg(Ansi("Добавление..."), true, par), 1);
  EXPECT_EQ(messages, (std::vector<QString>{Q("Введите или выберите имя профиля!"), Q("Введите имя параметра!")}));
  EXPECT_EQ(par.Profile, Ansi("Новый"));
  EXPECT_EQ(par.ProfName, Ansi("Запись"));

  WhenModalOpens([](QWidget*) {
    Form4->LabeledEdit1->setText(Q("Другое"));
    Form4->Button1->click();
  });
  // Button1 cancels here: the result is 2 and the name typed as Другое never reaches par.
  EXPECT_EQ(AddProfDlg(Ansi("Добавление..."), true, par), 2);
  EXPECT_EQ(par.ProfName, Ansi("Запись"));
}

// "Отмена" is the default button of the add dialogs, so Enter in their
// fields cancels them.
TEST_F(Dialogs, EnterInTheAddDialogsFieldsCancels) {
  TStringList help;
  TIzbr izbr;
  izbr.Help = &help;
  for (QWidget* field : {static_cast<QWidget*>(Form2->ComboBox1), static_cast<QWidget*>(Form2->Edit1)}) {
    WhenModalOpens([field](QWidget*) {
      Form2->ComboBox1->setEditText(Q("Группа"));
      Form2->Edit1->setText(Q("Имя"));
      field->setFocus();
      // The key goes to whatever holds focus, falling back to the field when the window system
      // gave focus to no widget.
      SendKey(QApplication::focusWidget() ? QApplication::focusWidget() : field, Qt::Key_Return);
    });
    EXPECT_EQ(AddIzbrDlg(Ansi("Добавление..."), true, izbr), 2) << field->objectName().toStdString();
    // izbr.Group is never set in this test, so it staying empty shows the cancel wrote nothing
    // back.
    EXPECT_EQ(izbr.Group, AnsiString());
  }
  // Also while the field completes a typed beginning of a known group.
  Form1->ComboBox2->clear();
  // The group field lists Form1->ComboBox2's items, so two known groups are put there for the
  // completion below.
  Form1->ComboBox2->addItems({Q("Оружие"), Q("Броня")});
  QString completed;
  WhenModalOpens([&completed](QWidget*) {
    Form2->ComboBox1->setEditText(QString());
    Form2->ComboBox1->setFocus();
    QWidget* field = QApplication::focusWidget() ? QApplication::focusWidget() : Form2->ComboBox1;
    SendKey(field, 0x041E, Qt::NoModifier, Q("О"));
    SendKey(field, 0x0420, Qt::NoModifier, Q("р"));
    // Waits until completion has filled in the rest of the known group, so Enter is pressed over
    // completed text.
    WaitUntil([] { return Form2->ComboBox1->currentText() == Q("Оружие"); });
    completed = Form2->ComboBox1->currentText();
    SendKey(field, Qt::Key_Return);
  });
  EXPECT_EQ(AddIzbrDlg(Ansi("Добавление..."), true, izbr), 2);
  EXPECT_EQ(completed, Q("Оружие"));

  TProfPar par;
  for (QWidget* field : {static_cast<QWidget*>(Form4->ComboBox1), static_cast<QWidget*>(Form4->LabeledEdit1)}) {
    WhenModalOpens([field](QWidget*) {
      Form4->ComboBox1->setEditText(Q("Профиль"));
      Form4->LabeledEdit1->setText(Q("Имя"));
      field->setFocus();
      // The keypad Enter, sent with its modifier, is checked as well as Return.
      SendKey(QApplication::focusWidget() ? QApplication::focusWidget() : field, Qt::Key_Enter, Qt::KeypadModifier);
    });
    EXPECT_EQ(AddProfDlg(Ansi("Добавление..."), true, par), 2) << field->objectName().toStdString();
    EXPECT_EQ(par.Profile, AnsiString());
  }
}

TEST_F(Dialogs, ChooseANameChecksOnlyOkAndHandsTheTextBackAlways) {
  Form1->ComboBox2->clear();
  Form1->ComboBox2->addItems({Q("Броня"), Q("Оружие")});
  AnsiString name = Ansi("Оружие");
  QString message;
  QStringList items;
  bool enterClosed = true;
  WhenModalOpens([&](QWidget* modal) {
    ASSERT_EQ(modal, Form10);
    EXPECT_EQ(Form10->Label1->text(), Q("Выберите раздел:"));
    EXPECT_EQ(Form10->ComboBox1->currentText(), Q("Оружие"));
    for (int i = 0; i < Form10->ComboBox1->count(); ++i) items << Form10->ComboBox1->itemText(i);
    Form10->ComboBox1->setEditText(QString());
    // BitBtn2 is the accepting button of the choose-a-name box, and an empty name is refused with
    // a message.
    message = ClickAndReadMessage(Form10->BitBtn2);
    // No default button: Enter in the name field leaves the box open.
    Form10->ComboBox1->setFocus();
    SendKey(QApplication::focusWidget() ? QApplication::focusWidget() : Form10->ComboBox1, Qt::Key_Return);
    // Gives a default button, had there been one, the chance to close the box before its
    // visibility is read.
    PumpEvents(20);
    enterClosed = !Form10->isVisible();
    Form10->BitBtn1->click();
  });
  EXPECT_EQ(SelectNameDlg(Ansi("Копирование..."), Ansi("Выберите раздел:"), TNameSource::FavouritesGroups, name), 2);
  EXPECT_EQ(message, Q("Введите или выберите значение!"));
  EXPECT_FALSE(enterClosed);
  EXPECT_EQ(items, (QStringList{Q("Броня"), Q("Оружие")}));
  // BitBtn1 cancelled, yet the emptied text still came back into name.
  EXPECT_EQ(name, AnsiString());

  Form1->ComboBox1->clear();
  // With TNameSource::Profiles the list comes from Form1->ComboBox1 instead of the group combo.
  Form1->ComboBox1->addItems({Q("Профиль 1")});
  WhenModalOpens([&](QWidget*) {
    items.clear();
    for (int i = 0; i < Form10->ComboBox1->count(); ++i) items << Form10->ComboBox1->itemText(i);
    Form10->ComboBox1->setEditText(Q("Профиль 2"));
    Form10->BitBtn1->click();
  });
  EXPECT_EQ(SelectNameDlg(Ansi("Копирование в профиль..."), Ansi("Выберите профиль:"), TNameSource::Profiles, name), 2);
  EXPECT_EQ(items, QStringList{Q("Профиль 1")});
  EXPECT_EQ(name, Ansi("Профиль 2"));  // whatever the result

  ClickWhenModal("BitBtn2");
  // The box opens on the current name, so accepting it unchanged gives 1 and keeps Профиль 2.
  EXPECT_EQ(SelectNameDlg(Ansi("Перемещение..."), Ansi("Выберите профиль:"), TNameSource::Profiles, name), 1);
  EXPECT_EQ(name, Ansi("Профиль 2"));
}

TEST_F(Dialogs, InputBoxGivesTheDefaultBackUnlessOk) {
  WhenModalOpens([](QWidget* modal) {
    ASSERT_EQ(modal, Form6);
    EXPECT_EQ(Form6->windowTitle(), Q("Переименование раздела..."));
    EXPECT_EQ(Form6->LabeledEdit1->EditLabel->text(), Q("Введите название раздела."));
    EXPECT_EQ(Form6->LabeledEdit1->text(), Q("Старое"));
    Form6->LabeledEdit1->setText(Q("Новое"));
    // BitBtn1 is this box's cancelling button, so the typed text is dropped and the default comes
    // back.
    Form6->BitBtn1->click();
  });
  EXPECT_EQ(InputTextOrDefault(Ansi("Переименование раздела..."), Ansi("Введите название раздела."), Ansi("Старое")),
            Ansi("Старое"));

  // Enter in the edit presses "OK".
  WhenModalOpens([](QWidget*) {
    Form6->LabeledEdit1->setText(Q("Новое"));
    Form6->LabeledEdit1->setFocus();
    SendKey(QApplication::focusWidget() ? QApplication::focusWidget() : Form6->LabeledEdit1, Qt::Key_Return);
  });
  EXPECT_EQ(InputTextOrDefault(Ansi("Переименование профиля..."), Ansi("Введите название профиля."), Ansi("Старое")),
            Ansi("Новое"));

  // InputTextDlg hands the text back whatever the result.
  AnsiString text = Ansi("backup");
  WhenModalOpens([](QWidget* modal) {
    Form6->LabeledEdit1->setText(Q("набор 1"));
    SendKey(modal, Qt::Key_Escape);
  });
  // Escape gives 2, but the typed text is still handed back.
  EXPECT_EQ(InputTextDlg(Ansi("BackUp"), Ansi("Введите имя:"), text), 2);
  EXPECT_EQ(text, Ansi("набор 1"));
}

TEST_F(Dialogs, MemoBoxHandsTheEditedLinesBackAlsoWhenCancelled) {
  TStringList lines;
  lines.Add(Ansi("1"));
  lines.Add(Ansi("2"));
  WhenModalOpens([](QWidget* modal) {
    ASSERT_EQ(modal, Form3);
    EXPECT_EQ(Form3->windowTitle(), Q("Установить значение..."));
    EXPECT_EQ(Form3->Memo1->toPlainText(), Q("1\n2"));
    // Enter in the memo starts a new line instead of closing the box.
    Form3->Memo1->setFocus();
    // The cursor goes to the end so Return starts a line after "2"; the inserted "три" then forms
    // a third line.
    Form3->Memo1->moveCursor(QTextCursor::End);
    SendKey(QApplication::focusWidget() ? QApplication::focusWidget() : Form3->Memo1, Qt::Key_Return);
    EXPECT_TRUE(Form3->isVisible());
    Form3->Memo1->insertPlainText(Q("три"));
    Form3->BitBtn1->click();
  });
  // BitBtn1 gives 2 here, yet the edited lines come back into the list.
  EXPECT_EQ(EditLinesDlg(Ansi("Установить значение..."), AnsiString(), lines), 2);
  EXPECT_EQ(Lines(lines), (QStringList{Q("1"), Q("2"), Q("три")}));
}

// Each opening copies the main window's current group names, fonts and
// colours; the text put into the group field stays.
TEST_F(Dialogs, AddToFavouritesShowsTheMainWindowsCurrentLists) {
  TStringList help;
  TIzbr izbr;
  izbr.Help = &help;
  izbr.Group = Ansi("Мой раздел");
  struct Look {
    QStringList groups;
    QString family;
    QColor base, text;
  } looks[] = {
      {{Q("А"), Q("Б")}, QStringLiteral("Arial"), QColor(255, 255, 200), QColor(0, 0, 128)},
      {{Q("В")}, QStringLiteral("Times New Roman"), QColor(20, 20, 20), QColor(0, 255, 0)},
  };
  for (const Look& look : looks) {
    Form1->ComboBox2->clear();
    Form1->ComboBox2->addItems(look.groups);
    for (QWidget* w : {static_cast<QWidget*>(Form1->ComboBox2), static_cast<QWidget*>(Form1->ListBox5),
                       static_cast<QWidget*>(Form1->Memo1)}) {
      QFont font(look.family);
      font.setPixelSize(14);
      w->setFont(font);
      QPalette p = w->palette();
      p.setColor(QPalette::Base, look.base);
      p.setColor(QPalette::Text, look.text);
      w->setPalette(p);
    }
    QStringList items;
    QString groupText;
    // The three Form2 controls that must copy the look of Form1's group combo, list and memo.
    std::vector<QWidget*> copies{Form2->ComboBox1, Form2->Edit1, Form2->Memo1};
    std::vector<std::pair<QString, QColor>> seen;
    WhenModalOpens([&](QWidget*) {
      items = ComboItems(Form2->ComboBox1);
      groupText = Form2->ComboBox1->currentText();
      for (QWidget* w : copies) seen.emplace_back(w->font().family(), w->palette().color(QPalette::Base));
      EXPECT_EQ(Form2->Edit1->palette().color(QPalette::Text), look.text);
      Form2->Button2->click();
    });
    // Button2 cancels; the result is not checked, only what the dialog showed while it was open.
    AddIzbrDlg(Ansi("Добавление..."), true, izbr);
    EXPECT_EQ(items, look.groups);
    EXPECT_EQ(groupText, Q("Мой раздел"));
    for (const auto& [family, base] : seen) {
      EXPECT_EQ(family, look.family);
      EXPECT_EQ(base, look.base);
    }
  }
}

// Lines put into a memo come back exactly when nobody edits them: empty lines
// at the end and no-break spaces included.
TEST_F(Dialogs, MemoBoxGivesUntouchedLinesBackExactly) {
  // The cases are: no lines, one empty line, empty lines at the end, an empty line at the start,
  // and a no-break space. The literal is split after \xA0 because "\xA0000" would be read as one
  // longer hex escape.
  const std::vector<std::vector<AnsiString>> cases{
      {},
      {AnsiString()},
      {Ansi("a"), AnsiString()},
      {AnsiString(), AnsiString()},
      {AnsiString(), Ansi("b")},
      {AnsiString("1\xA0"
                  "000"),
       Ansi("x y")},
  };
  for (const auto& given : cases) {
    TStringList lines;
    for (const AnsiString& s : given) lines.Add(s);
    ClickWhenModal("BitBtn2");
    EXPECT_EQ(EditLinesDlg(Ansi("Установить значение..."), AnsiString(), lines), 1);
    EXPECT_EQ(lines.Strings(), given) << given.size();
  }
}

// A message is shown as written, never read as markup.
TEST_F(Dialogs, PlainMessageShowsItsTextAsWritten) {
  // Starts as AutoText so a box that never opened also fails the format check.
  Qt::TextFormat format = Qt::AutoText;
  QString shown;
  WhenModalOpens([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    format = box->textFormat();
    shown = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  // Rich text would draw the tag as bold and the entity as "<"; the box must show all of it as
  // typed.
  Ui().ShowMessage(Ansi("Файл <b>a.ltx</b> &lt;"));
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(shown, Q("Файл <b>a.ltx</b> &lt;"));
}

// Every dialog opens at the centre of the main window, the sizeable
// choose-a-name box with its designed outer size.
TEST_F(Dialogs, OpenAtTheMainWindowsCentre) {
  QRect box;
  WhenModalOpens([&box](QWidget* modal) {
    // frameGeometry includes the window frame, matching the designed outer size checked below.
    box = modal->frameGeometry();
    modal->close();
  });
  AnsiString name;
  SelectNameDlg(Ansi("Копирование..."), Ansi("Выберите раздел:"), TNameSource::FavouritesGroups, name);
  const QRect main = Form1->frameGeometry();
  EXPECT_EQ(box.size(), QSize(281, 133));
  // Integer halves as in the code: a main window 800 wide at left 0 and a box 281 wide give 0 +
  // 519 / 2 = 259.
  EXPECT_EQ(box.left(), main.left() + (main.width() - box.width()) / 2);
  EXPECT_EQ(box.top(), main.top() + (main.height() - box.height()) / 2);
}

namespace {

// Integer halves, so a width of 281 puts the centre 140 pixels from the left edge.
QPoint Centre(const QRect& r) { return r.topLeft() + QPoint(r.width() / 2, r.height() / 2); }

// The outer frame the next message box opens with, once it stands where it
// is going to stay; the box is then confirmed.
std::shared_ptr<QRect> NextMessageFrame(const std::function<QRect()>& owner) {
  auto frame = std::make_shared<QRect>();
  WhenModalOpens([frame, owner](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      ADD_FAILURE() << "expected a message box, got " << modal->objectName().toStdString();
      return;
    }
    // Placed again once the window system has framed it.
    WaitUntil([&] { return (Centre(box->frameGeometry()) - Centre(owner())).manhattanLength() <= 2; }, 3000);
    *frame = box->frameGeometry();
    box->button(QMessageBox::Ok)->click();
  });
  return frame;
}

}  // namespace

// Every message box (a plain one, the error box, the start-up folder test's)
// opens centred over the window it belongs to: the main window, or the
// dialog whose closing check it reports. The main window stands in a corner,
// far from the screen's centre.
TEST_F(Dialogs, MessagesOpenCentredOverTheWindowTheyBelongTo) {
  Form1->show();
  ASSERT_TRUE(ActivateWindow(Form1));
  // In the corner, a box centred on the screen instead of on the main window fails the check
  // below.
  MoveFrameTo(Form1, QPoint(0, 0));
  const auto mainFrame = [] { return Form1->frameGeometry(); };
  ASSERT_TRUE(WaitUntil([] { return Form1->frameGeometry().topLeft() == QPoint(0, 0); }));
  const std::function<void()> shows[] = {
      [] { Ui().ShowMessage(Ansi("Параметр успешно применен!")); },
      [] { TessquillApplication::ShowException(std::runtime_error("failure")); },
      [] {
        // A folder that does not exist makes the folder test report its failure in a message box.
        Form1->Edit3->setText(Q("Z:\\no\\such\\gamedata\\"));
        Form1->TestGameFolder();
      },
  };
  for (const auto& show : shows) {
    auto frame = NextMessageFrame(mainFrame);
    show();
    EXPECT_LE((Centre(*frame) - Centre(mainFrame())).manhattanLength(), 2)
        << "box " << frame->x() << "," << frame->y() << " main " << mainFrame().x() << "," << mainFrame().y();
  }

  // A closing check of a dialog moved away from the main window's centre.
  TStringList help;
  TIzbr izbr;
  izbr.Help = &help;
  QRect dialog, box;
  WhenModalOpens([&](QWidget*) {
    // The dialog moves inside the callback so its centre differs from the main window's, telling
    // the two owners apart.
    MoveFrameTo(Form2, QPoint(300, 200));
    WaitUntil([] { return Form2->frameGeometry().topLeft() == QPoint(300, 200); });
    dialog = Form2->frameGeometry();
    Form2->ComboBox1->setEditText(QString());
    auto frame = NextMessageFrame([] { return Form2->frameGeometry(); });
    Form2->Button1->click();
    box = *frame;
    Form2->Button2->click();
  });
  AddIzbrDlg(Ansi("Добавление..."), true, izbr);
  EXPECT_EQ(dialog.topLeft(), QPoint(300, 200));
  EXPECT_LE((Centre(box) - Centre(dialog)).manhattanLength(), 2);
  // Hidden again so the tests that follow start with the main window hidden.
  Form1->hide();
}
