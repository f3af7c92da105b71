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

// A group or profile name the user typed in one of these boxes becomes the
// name of its file: true when it may be one (NewEntryFileNameIsValid);
// otherwise the user is told so in a plain message box and the caller must
// write, rename and delete nothing.
bool TypedFileNameAccepted(const AnsiString& name);
