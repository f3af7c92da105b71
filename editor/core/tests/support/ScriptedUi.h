#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/UserInterface.h"

// A user interface for core tests: answers are queued in advance and every
// call is recorded. A call with no queued answer fails the test and answers
// as a cancel would.
class ScriptedUi : public IUserInterface {
 public:
  struct AskCall {
    AnsiString caption, text;
    TAskButtons buttons;
  };
  // One record per dialog call: which function, its caption and label.
  struct DialogCall {
    std::string function;
    AnsiString caption, labelText;
  };

  // Queued answers.
  std::deque<int> askAnswers;
  std::deque<std::function<int(TIzbr&)>> addIzbrAnswers;
  std::deque<std::function<int(TProfPar&)>> addProfAnswers;
  std::deque<std::function<AnsiString(const AnsiString& defaultText)>> inputOrDefaultAnswers;
  std::deque<std::function<int(AnsiString&)>> inputTextAnswers;
  std::deque<std::function<int(TStringList&)>> editLinesAnswers;
  std::deque<std::function<int(TNameSource, AnsiString&)>> selectNameAnswers;

  // Runs at every message pump, after the pump is counted (a test clears
  // ContinueWork here to play a click on Cancel).
  std::function<void(int pumpNumber)> onPump;

  // Recorded calls.
  std::vector<AskCall> asks;
  std::vector<DialogCall> dialogs;
  std::vector<AnsiString> messages;
  int pumps = 0;
  int progressShows = 0;
  int progressCloses = 0;
  std::vector<int> gaugePositions;  // every position set, in order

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
  bool ProgressShowing() const override { return progressShowing_; }
  void SetGaugeMax(int value) override { gaugeMax_ = value; }
  int GaugeMax() const override { return gaugeMax_; }
  void SetGaugePos(int value) override;
  int GaugePos() const override { return gaugePos_; }

 private:
  bool progressShowing_ = false;
  int gaugeMax_ = 1000;
  int gaugePos_ = 0;
};

// Installs a ScriptedUi for the lifetime of the object.
class ScopedScriptedUi {
 public:
  ScopedScriptedUi() { SetUi(&ui); }
  ~ScopedScriptedUi() { SetUi(nullptr); }
  ScriptedUi ui;
};
