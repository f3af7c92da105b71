#pragma once

// The dialog functions by which every command reaches the editor's dialogs.
// Each forwards to the user interface in force.

#include "core/UserInterface.h"

int AskDlg(const AnsiString& caption, const AnsiString& text, TAskButtons buttons);
int AddIzbrDlg(const AnsiString& caption, bool nameRequired, TIzbr& izbr);
int AddProfDlg(const AnsiString& caption, bool nameRequired, TProfPar& profPar);
AnsiString InputTextOrDefault(const AnsiString& caption, const AnsiString& labelText, const AnsiString& defaultText);
int InputTextDlg(const AnsiString& caption, const AnsiString& labelText, AnsiString& text);
int EditLinesDlg(const AnsiString& caption, const AnsiString& labelText, TStringList& lines);
int SelectNameDlg(const AnsiString& caption, const AnsiString& labelText, TNameSource source, AnsiString& chosenName);
