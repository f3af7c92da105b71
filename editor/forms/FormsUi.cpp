/*
 * Implements core's user-interface calls with the editor's global windows. Most dialog methods
 * fill a shared form's controls from their arguments, run it with ShowModal, and return that
 * form's result; some read the controls back only on mrOk, others read them back always. The
 * methods use the Form2 to Form10 pointers without checking them, so CreateForms must have run
 * first; it also installs a FormsUi through SetUi. The forms are reused, so each call overwrites
 * what the previous call left in them. The progress methods hand their work straight to Form7 and
 * its Gauge1.
 */
#include "forms/FormsUi.h"

#include <QApplication>

#include "core/StdFunct.h"
#include "forms/dialogs/AddProf.h"
#include "forms/dialogs/BoxDlg.h"
#include "forms/dialogs/Dlg.h"
#include "forms/dialogs/EdMessDld.h"
#include "forms/dialogs/MessDlg.h"
#include "forms/dialogs/Process.h"
#include "forms/dialogs/SelIzbOrProf.h"
#include "forms/dialogs/ZnachDlg.h"
#include "forms/dialogs/dopForm.h"
#include "forms/dialogs/wSearch.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"

// The buttons are set before the window is shown, and ShowModal's result is returned unchanged.
int FormsUi::AskDlg(const AnsiString& caption, const AnsiString& text, TAskButtons buttons) {
  Form5->SetButtons(buttons);
  Form5->setWindowTitle(ToQ(caption));
  Form5->SetText(ToQ(text));
  return Form5->ShowModal();
}

int FormsUi::AddIzbrDlg(const AnsiString& caption, bool nameRequired, TIzbr& izbr) {
  Form2->setWindowTitle(ToQ(caption));
  Form2->ComboBox1->setEditText(ToQ(izbr.Group));
  Form2->Edit1->setText(ToQ(izbr.Name));
  // Help may be null; the memo is then cleared and nothing is written back to it.
  SetMemoLines(Form2->Memo1, izbr.Help ? ToQLines(*izbr.Help) : QStringList());
  Form2->EnableParam->setChecked(nameRequired);
  const int result = Form2->ShowModal();
  // The fields are written back only on mrOk. nameRequired only sets the check box and is not read
  // back.
  if (result == mrOk) {
    izbr.Group = FromQ(Form2->ComboBox1->currentText());
    izbr.Name = FromQ(Form2->Edit1->text());
    if (izbr.Help) FromQLines(MemoLines(Form2->Memo1), *izbr.Help);
  }
  return result;
}

int FormsUi::AddProfDlg(const AnsiString& caption, bool nameRequired, TProfPar& profPar) {
  Form4->setWindowTitle(ToQ(caption));
  Form4->ComboBox1->setEditText(ToQ(profPar.Profile));
  Form4->LabeledEdit1->setText(ToQ(profPar.ProfName));
  Form4->EnableParam->setChecked(nameRequired);
  const int result = Form4->ShowModal();
  // As in AddIzbrDlg, profPar is changed only on mrOk.
  if (result == mrOk) {
    profPar.Profile = FromQ(Form4->ComboBox1->currentText());
    profPar.ProfName = FromQ(Form4->LabeledEdit1->text());
  }
  return result;
}

namespace {

// Shared by both input methods; it leaves the typed text in Form6's edit for the caller to read.
int RunInputBox(const AnsiString& caption, const AnsiString& labelText, const AnsiString& text) {
  Form6->setWindowTitle(ToQ(caption));
  Form6->LabeledEdit1->SetLabelText(ToQ(labelText));
  Form6->LabeledEdit1->setText(ToQ(text));
  return Form6->ShowModal();
}

}  // namespace

AnsiString FormsUi::InputTextOrDefault(const AnsiString& caption, const AnsiString& labelText,
                                       const AnsiString& defaultText) {
  // Only a result of 1 takes the typed text; any other result returns defaultText, even if the
  // user edited the field.
  if (RunInputBox(caption, labelText, defaultText) == 1) return FromQ(Form6->LabeledEdit1->text());
  return defaultText;
}

int FormsUi::InputTextDlg(const AnsiString& caption, const AnsiString& labelText, AnsiString& text) {
  const int result = RunInputBox(caption, labelText, text);
  // text is overwritten with the edit's content whatever the result, so callers must check the
  // returned value.
  text = FromQ(Form6->LabeledEdit1->text());
  return result;
}

int FormsUi::EditLinesDlg(const AnsiString& caption, const AnsiString& labelText, TStringList& lines) {
  Form3->setWindowTitle(ToQ(caption));
  SetAutoSizeLabelText(Form3->Label1, ToQ(labelText));
  SetMemoLines(Form3->Memo1, ToQLines(lines));
  const int result = Form3->ShowModal();
  // The memo is copied back into lines whatever ShowModal returned.
  FromQLines(MemoLines(Form3->Memo1), lines);
  return result;
}

int FormsUi::SelectNameDlg(const AnsiString& caption, const AnsiString& labelText, TNameSource source,
                           AnsiString& chosenName) {
  Form10->setWindowTitle(ToQ(caption));
  SetAutoSizeLabelText(Form10->Label1, ToQ(labelText));
  // Profiles copies the list of the main window's ComboBox1; any other source copies ComboBox2,
  // the favourites groups.
  const char* sourceName = source == TNameSource::Profiles ? "ComboBox1" : "ComboBox2";
  Form10->ComboBox1->setEditText(ToQ(chosenName));
  // If the list cannot be copied, the combo gets an empty item list.
  if (!CopyMainFormNameList(sourceName, Form10->ComboBox1)) SetComboItemsKeepingText(Form10->ComboBox1, {});
  const int result = Form10->ShowModal();
  chosenName = FromQ(Form10->ComboBox1->currentText());
  return result;
}

// Core's multi-line messages break lines with LF CR; the box shows each as one break.
void FormsUi::ShowMessage(const AnsiString& text) {
  QString shown = ToQ(text);
  // For example, "a\n\rb" becomes "a\nb".
  shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  ShowPlainMessage(shown);
}

// Handles the pending events, so the windows can repaint during a long piece of core work.
void FormsUi::ProcessMessages() { QCoreApplication::processEvents(); }

void FormsUi::ProgressShow() { Form7->show(); }
void FormsUi::ProgressClose() { Form7->close(); }
bool FormsUi::ProgressShowing() const { return Form7->isVisible(); }
void FormsUi::SetGaugeMax(int value) { Form7->Gauge1->SetMaxValue(value); }
int FormsUi::GaugeMax() const { return Form7->Gauge1->MaxValue(); }
void FormsUi::SetGaugePos(int value) { Form7->Gauge1->SetProgress(value); }
int FormsUi::GaugePos() const { return Form7->Gauge1->Progress(); }

// The Form1 check below is the only guard, so a partial earlier run would not be repeated.
void CreateForms() {
  // Once per run; a second call (a test that needs the windows) finds them made.
  if (Form1) return;
  // The static object lives for the whole run, so the pointer handed to SetUi stays valid. It is
  // installed before any window exists.
  static FormsUi ui;
  SetUi(&ui);
  Form1 = new TForm1();
  Form2 = new TForm2();
  Form4 = new TForm4();
  Form5 = new TForm5();
  Form6 = new TForm6();
  Form7 = new TForm7();
  Form3 = new TForm3();
  Form8 = new TForm8();
  Form9 = new TForm9();
  Form10 = new TForm10();
  Form11 = new TForm11();
}
