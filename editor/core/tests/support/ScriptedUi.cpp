/*
 * Implements the scripted test interface. Each dialog method first records its call, then takes
 * the next answer queued for that method and applies it to the caller's arguments, so answers are
 * used strictly in queue order. With an empty queue the test gets a non-fatal failure and the
 * method still returns: 2 for most dialogs, the preset value for AskDlg, or the default text.
 * Progress and pump methods only count calls and track the gauge state.
 */
#include "ScriptedUi.h"

#include <gtest/gtest.h>

namespace {

// ADD_FAILURE does not stop the test, so the false return lets each caller fall back to its cancel
// answer.
template <typename Queue>
bool TakeAnswer(Queue& queue, const char* function, typename Queue::value_type& out) {
  if (queue.empty()) {
    ADD_FAILURE() << "unexpected call to " << function << " (no answer queued)";
    return false;
  }
  out = std::move(queue.front());
  queue.pop_front();
  return true;
}

}  // namespace

int ScriptedUi::AskDlg(const AnsiString& caption, const AnsiString& text, TAskButtons buttons) {
  asks.push_back({caption, text, buttons});
  // 7 stays as the answer when nothing is queued.
  int answer = 7;
  TakeAnswer(askAnswers, "AskDlg", answer);
  return answer;
}

int ScriptedUi::AddIzbrDlg(const AnsiString& caption, bool, TIzbr& izbr) {
  dialogs.push_back({"AddIzbrDlg", caption, {}});
  std::function<int(TIzbr&)> f;
  return TakeAnswer(addIzbrAnswers, "AddIzbrDlg", f) ? f(izbr) : 2;
}

int ScriptedUi::AddProfDlg(const AnsiString& caption, bool, TProfPar& profPar) {
  dialogs.push_back({"AddProfDlg", caption, {}});
  std::function<int(TProfPar&)> f;
  return TakeAnswer(addProfAnswers, "AddProfDlg", f) ? f(profPar) : 2;
}

AnsiString ScriptedUi::InputTextOrDefault(const AnsiString& caption, const AnsiString& labelText,
                                          const AnsiString& defaultText) {
  dialogs.push_back({"InputTextOrDefault", caption, labelText});
  std::function<AnsiString(const AnsiString&)> f;
  // With no queued answer, the default text comes back unchanged.
  return TakeAnswer(inputOrDefaultAnswers, "InputTextOrDefault", f) ? f(defaultText) : defaultText;
}

int ScriptedUi::InputTextDlg(const AnsiString& caption, const AnsiString& labelText, AnsiString& text) {
  dialogs.push_back({"InputTextDlg", caption, labelText});
  std::function<int(AnsiString&)> f;
  return TakeAnswer(inputTextAnswers, "InputTextDlg", f) ? f(text) : 2;
}

int ScriptedUi::EditLinesDlg(const AnsiString& caption, const AnsiString& labelText, TStringList& lines) {
  dialogs.push_back({"EditLinesDlg", caption, labelText});
  std::function<int(TStringList&)> f;
  return TakeAnswer(editLinesAnswers, "EditLinesDlg", f) ? f(lines) : 2;
}

int ScriptedUi::SelectNameDlg(const AnsiString& caption, const AnsiString& labelText, TNameSource source,
                              AnsiString& chosenName) {
  dialogs.push_back({"SelectNameDlg", caption, labelText});
  std::function<int(TNameSource, AnsiString&)> f;
  return TakeAnswer(selectNameAnswers, "SelectNameDlg", f) ? f(source, chosenName) : 2;
}

void ScriptedUi::ShowMessage(const AnsiString& text) { messages.push_back(text); }

void ScriptedUi::ProcessMessages() {
  ++pumps;
  // The counter is raised first, so the first pump passes 1 to onPump.
  if (onPump) onPump(pumps);
}

void ScriptedUi::ProgressShow() {
  ++progressShows;
  progressShowing_ = true;
}

void ScriptedUi::ProgressClose() {
  ++progressCloses;
  progressShowing_ = false;
  // The real window resets its gauge when it closes.
  gaugePos_ = 0;
  gaugeMax_ = 1000;
}

// Every call is recorded, repeats included.
void ScriptedUi::SetGaugePos(int value) {
  gaugePos_ = value;
  gaugePositions.push_back(value);
}
