/*
 * Each dialog function passes its arguments to the same-named method of Ui() and returns that
 * method's result unchanged, so a command's dialogs show in whatever user interface is in force.
 * TypedFileNameAccepted alone adds logic of its own: it checks the typed name with
 * NewEntryFileNameIsValid before any file is touched.
 */
#include "core/All_Dlg.h"

#include "core/StdFunct.h"

int AskDlg(const AnsiString& caption, const AnsiString& text, TAskButtons buttons) {
  return Ui().AskDlg(caption, text, buttons);
}

int AddIzbrDlg(const AnsiString& caption, bool nameRequired, TIzbr& izbr) {
  return Ui().AddIzbrDlg(caption, nameRequired, izbr);
}

int AddProfDlg(const AnsiString& caption, bool nameRequired, TProfPar& profPar) {
  return Ui().AddProfDlg(caption, nameRequired, profPar);
}

AnsiString InputTextOrDefault(const AnsiString& caption, const AnsiString& labelText, const AnsiString& defaultText) {
  return Ui().InputTextOrDefault(caption, labelText, defaultText);
}

int InputTextDlg(const AnsiString& caption, const AnsiString& labelText, AnsiString& text) {
  return Ui().InputTextDlg(caption, labelText, text);
}

int EditLinesDlg(const AnsiString& caption, const AnsiString& labelText, TStringList& lines) {
  return Ui().EditLinesDlg(caption, labelText, lines);
}

int SelectNameDlg(const AnsiString& caption, const AnsiString& labelText, TNameSource source, AnsiString& chosenName) {
  return Ui().SelectNameDlg(caption, labelText, source, chosenName);
}

bool TypedFileNameAccepted(const AnsiString& name) {
  if (NewEntryFileNameIsValid(name)) return true;
  Ui().ShowMessage(
      Ansi("Недопустимое имя! Имя не может быть пустым, \".\" или \"..\" и не может содержать \\ / : и "
           "управляющие символы."));
  return false;
}
