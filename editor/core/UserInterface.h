#pragma once

#include <cstdint>

#include "platform/AnsiString.h"

class TStringList;
struct TIzbr;
struct TProfPar;

// The modal results of the windows, numbered as the class library numbered
// them (the question box answers mrYes, mrNo, mrNoToAll or mrYesToAll).
enum TModalResult : int { mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrNoToAll = 9, mrYesToAll = 10 };

// The question box's two button sets.
enum TAskButtons : std::uint8_t { abYesNo = 0, abYesNoAll = 1 };

// Which of the main window's two name lists a choose-a-name box copies.
enum class TNameSource : std::uint8_t { FavouritesGroups /* ComboBox2 */, Profiles /* ComboBox1 */ };

// What core needs of the user interface. Core never includes Qt; the forms
// library implements this with the real windows, core tests with a script.
class IUserInterface {
 public:
  virtual ~IUserInterface() = default;

  // The question box: answers mrYes, mrNo, mrNoToAll or mrYesToAll.
  virtual int AskDlg(const AnsiString& caption, const AnsiString& text, TAskButtons buttons) = 0;

  // The dialog functions; each returns the modal result.
  virtual int AddIzbrDlg(const AnsiString& caption, bool nameRequired, TIzbr& izbr) = 0;
  virtual int AddProfDlg(const AnsiString& caption, bool nameRequired, TProfPar& profPar) = 0;
  virtual AnsiString InputTextOrDefault(const AnsiString& caption, const AnsiString& labelText,
                                        const AnsiString& defaultText) = 0;
  virtual int InputTextDlg(const AnsiString& caption, const AnsiString& labelText, AnsiString& text) = 0;
  virtual int EditLinesDlg(const AnsiString& caption, const AnsiString& labelText, TStringList& lines) = 0;
  virtual int SelectNameDlg(const AnsiString& caption, const AnsiString& labelText, TNameSource source,
                            AnsiString& chosenName) = 0;

  // A plain message box with an OK button.
  virtual void ShowMessage(const AnsiString& text) = 0;

  // Lets pending window messages run (a click on Cancel is handled here).
  virtual void ProcessMessages() = 0;

  // The progress window.
  virtual void ProgressShow() = 0;
  virtual void ProgressClose() = 0;
  virtual bool ProgressShowing() const = 0;
  virtual void SetGaugeMax(int value) = 0;
  virtual int GaugeMax() const = 0;
  virtual void SetGaugePos(int value) = 0;
  virtual int GaugePos() const = 0;
};

// The implementation in force. Set once at start-up (forms) or by a test.
IUserInterface& Ui();
void SetUi(IUserInterface* ui);

// The progress window of one command, closed on every way out: it has no
// close control and keeps the main window's tabs disabled, so it must never
// outlive the command. Shown false: nothing is shown or closed.
class TProgressWindow {
 public:
  explicit TProgressWindow(bool Shown = true) : shown_(Shown) {
    if (shown_) Ui().ProgressShow();
  }
  ~TProgressWindow() {
    if (shown_) Ui().ProgressClose();
  }
  TProgressWindow(const TProgressWindow&) = delete;
  TProgressWindow& operator=(const TProgressWindow&) = delete;

 private:
  bool shown_;
};
