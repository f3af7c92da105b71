// "Settings.ini": the main window's settings read when it is first shown
// and written when it closes, and the font sections of its controls.

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include "forms/QtAnsi.h"
#include "forms/SettingsFile.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"

AnsiString SettingsFileName() { return ProgramFolder() + "Settings.ini"; }

// ---------------------------------------------------------------------------
// Font sections.

void SaveFontToIni(const TFont& Font, TIniFile& Ini, const AnsiString& SectionName) {
  try {
    Ini.WriteString(SectionName, "Name", Font.Name);
    Ini.WriteInteger(SectionName, "CharSet", Font.CharSet & 0xFF);
    Ini.WriteInteger(SectionName, "Color", Font.Color);
    Ini.WriteInteger(SectionName, "Size", Font.Size);
    Ini.WriteInteger(SectionName, "Style", static_cast<int>(Font.Style & 0xFF));
    Ini.WriteInteger(SectionName, "Pitch", Font.Pitch & 0xFF);
  } catch (...) {
    // A font that cannot be stored must not keep the window from closing.
  }
}

void LoadFontFromIni(TFont& Font, TIniFile& Ini, const AnsiString& SectionName) {
  try {
    Font.Name = Ini.ReadString(SectionName, "Name", "MS Sans Serif");
    Font.CharSet = Ini.ReadInteger(SectionName, "CharSet", 1) & 0xFF;
    Font.Color = Ini.ReadInteger(SectionName, "Color", clWindowText);
    Font.Size = Ini.ReadInteger(SectionName, "Size", 10);
    // Only the four style bits exist; anything above them is no style.
    Font.Style = static_cast<unsigned>(Ini.ReadInteger(SectionName, "Style", vfsBold)) & 0xFFu &
                 (vfsBold | vfsItalic | vfsUnderline | vfsStrikeOut);
    Font.Pitch = Ini.ReadInteger(SectionName, "Pitch", 0) & 0xFF;
  } catch (...) {
    // A broken font section costs that font only.
  }
}

namespace {

// The controls whose fonts the file keeps: edits (labelled or not), combo
// boxes, list boxes and memos.
bool KeepsFont(const QWidget* control) {
  return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control) ||
         qobject_cast<const QListWidget*>(control) || qobject_cast<const QPlainTextEdit*>(control);
}

}  // namespace

void SaveControlFont(const QWidget* Control, TIniFile& Ini) {
  if (!KeepsFont(Control)) return;
  SaveFontToIni(ControlFont(Control), Ini, FromQ(Control->objectName()));
}

void LoadControlFont(QWidget* Control, TIniFile& Ini) {
  TFont font;
  LoadFontFromIni(font, Ini, FromQ(Control->objectName()));
  if (KeepsFont(Control)) SetControlFont(Control, font);
}
