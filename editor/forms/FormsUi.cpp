#include "forms/FormsUi.h"

#include <QApplication>
#include <QMessageBox>

#include "forms/Application.h"
#include "forms/MainForm.h"
#include "forms/QtAnsi.h"

// The dialog windows join this file as they are built; until then a call
// answers as a cancelled dialog would.

int FormsUi::AskDlg(const AnsiString&, const AnsiString&, TAskButtons) { return 7; }
int FormsUi::AddIzbrDlg(const AnsiString&, bool, TIzbr&) { return 2; }
int FormsUi::AddProfDlg(const AnsiString&, bool, TProfPar&) { return 2; }
AnsiString FormsUi::InputTextOrDefault(const AnsiString&, const AnsiString&, const AnsiString& defaultText) {
  return defaultText;
}
int FormsUi::InputTextDlg(const AnsiString&, const AnsiString&, AnsiString&) { return 2; }
int FormsUi::EditLinesDlg(const AnsiString&, const AnsiString&, TStringList&) { return 2; }
int FormsUi::SelectNameDlg(const AnsiString&, const AnsiString&, TNameSource, AnsiString&) { return 2; }

void FormsUi::ShowMessage(const AnsiString& text) {
  QMessageBox box(QMessageBox::NoIcon, TessquillApplication::Title(), ToQ(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName("MessageBox");
  box.exec();
}

void FormsUi::ProcessMessages() { QCoreApplication::processEvents(); }

void FormsUi::ProgressShow() {}
void FormsUi::ProgressClose() {}
bool FormsUi::ProgressShowing() const { return false; }
void FormsUi::SetGaugeMax(int) {}
int FormsUi::GaugeMax() const { return 1000; }
void FormsUi::SetGaugePos(int) {}
int FormsUi::GaugePos() const { return 0; }

void CreateForms() {
  static FormsUi ui;
  SetUi(&ui);
  Form1 = new TForm1();
}
