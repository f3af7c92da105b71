#pragma once

#include <QFont>

#include "forms/look/VclColor.h"
#include "forms/look/VclLook.h"
#include "platform/AnsiString.h"

class QWidget;

// A font as the settings file and the designs keep it. Qt has no character
// set and no text colour in a QFont, so the whole record is kept with the
// control beside its QFont: what was stored comes back exactly.
struct TFont {
  AnsiString Name = "MS Sans Serif";
  int CharSet = 1;  // 1 default, 204 Cyrillic
  TColor Color = clWindowText;
  int Size = 8;        // points
  unsigned Style = 0;  // TVclFontStyle bits
  int Pitch = 0;       // 0 default, 1 variable, 2 fixed

  bool operator==(const TFont&) const = default;
};

// The one conversion to a QFont (through VclFont, sized as the layouts were
// designed).
QFont ToQFont(const TFont& font);

// The control shows `font` (face and text colour) and keeps the record.
void SetControlFont(QWidget* control, const TFont& font);
// What SetControlFont gave; else the record of the control's QFont and text
// colour.
TFont ControlFont(const QWidget* control);
