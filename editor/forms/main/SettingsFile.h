#pragma once

// "Settings.ini" in the program folder: the editor's folders, options,
// window place and the look of the main window's controls. The section and
// key names are the controls' component names, so those are part of the
// file's format.

#include "forms/look/VclFont.h"
#include "platform/AnsiString.h"

class QWidget;
class TIniFile;

// The full path of the settings file (Windows form); the only place that
// names it.
AnsiString SettingsFileName();

// The six font keys "Name", "CharSet", "Color", "Size", "Style", "Pitch" of
// one section. Both catch every failure and carry on: the keys after the
// failing one are then not written or not read.
void SaveFontToIni(const TFont& Font, TIniFile& Ini, const AnsiString& SectionName);
// Each key with its default ("MS Sans Serif", 1, `DefaultColor`, 10, bold,
// 0); character set, style and pitch keep only the low byte.
void LoadFontFromIni(TFont& Font, TIniFile& Ini, const AnsiString& SectionName, TColor DefaultColor = clWindowText);

// The font of an edit, labelled edit, combo box, list box or memo, in the
// section named after the control; any other control writes nothing, and
// takes nothing of what is read for it.
void SaveControlFont(const QWidget* Control, TIniFile& Ini);
void LoadControlFont(QWidget* Control, TIniFile& Ini);
