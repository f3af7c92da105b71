#pragma once

#include "core/UserInterface.h"

// The user interface of the running editor: the real windows.
class FormsUi : public IUserInterface {
 public:
  int AskDlg(const AnsiString& caption, const AnsiString& text, TAskButtons buttons) override;
  int AddIzbrDlg(const AnsiString& caption, bool nameRequired, TIzbr& izbr) override;
  int AddProfDlg(const AnsiString& caption, bool nameRequired, TProfPar& profPar) override;
  AnsiString InputTextOrDefault(const AnsiString& caption, const AnsiString& labelText,
                                const AnsiString& defaultText) override;
  int InputTextDlg(const AnsiString& caption, const AnsiString& labelText, AnsiString& text) override;
  int EditLinesDlg(const AnsiString& caption, const AnsiString& labelText, TStringList& lines) override;
  int SelectNameDlg(const AnsiString& caption, const AnsiString& labelText, TNameSource source,
                    AnsiString& chosenName) override;
  void ShowMessage(const AnsiString& text) override;
  void ProcessMessages() override;
  void ProgressShow() override;
  void ProgressClose() override;
  bool ProgressShowing() const override;
  void SetGaugeMax(int value) override;
  int GaugeMax() const override;
  void SetGaugePos(int value) override;
  int GaugePos() const override;
};

// Creates the editor's windows once, in their start-up order, and installs
// the forms' user interface for core.
void CreateForms();
