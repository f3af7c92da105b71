#pragma once

#include <QColor>
#include <cstdint>

class QWidget;

// A colour as the settings file and the designs keep it: $00BBGGRR for a
// plain colour (red in the low byte), $FF0000nn for the window system's
// colour number nn. Signed, as the file writes it (-16777208 is $FF000008).
using TColor = std::int32_t;

constexpr TColor SysColor(int number) { return static_cast<TColor>(0xFF000000u | static_cast<unsigned>(number)); }
constexpr TColor clWindowText = SysColor(8);
constexpr TColor clWindow = SysColor(5);
constexpr TColor clHighlight = SysColor(13);
constexpr TColor clHighlightText = SysColor(14);
constexpr TColor clBtnFace = SysColor(15);
constexpr TColor clHotLight = SysColor(26);
constexpr TColor RGBColor(int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }

// The one conversion to a real colour; system colours come from the
// application's palette (classic values where it has no such role).
QColor VclColor(TColor color);

// A control's own colour (the background of a memo, edit or list). The
// value is kept with the control as given, so a system colour reads back as
// that system colour, not as what it looked like.
void SetControlColor(QWidget* control, TColor color);
// What SetControlColor gave, else the window colour.
TColor ControlColor(const QWidget* control);
