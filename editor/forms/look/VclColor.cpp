/*
 * Turns the settings' TColor values into QColor, and keeps a control's TColor as a dynamic
 * property beside its palette. VclColor tells system colour numbers (top byte all ones) from plain
 * colours with red in the low byte. SystemColor takes the colours that have a palette role from
 * the application palette and the rest from a fixed table by number. ControlColor reads back
 * exactly what SetControlColor stored.
 */
#include "forms/look/VclColor.h"

#include <QApplication>
#include <QComboBox>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace {

// The dynamic property that keeps the TColor as given, so a system colour reads back as its
// number.
constexpr const char* kColorProperty = "vclColor";

QColor SystemColor(int number) {
  // The application palette is read on every call, not the palette of any one widget.
  const QPalette pal = QApplication::palette();
  switch (number) {
    case 4:
      return pal.color(QPalette::Window);  // menu
    case 5:
      return pal.color(QPalette::Base);  // window
    case 7:
      return pal.color(QPalette::WindowText);  // menu text
    case 8:
      return pal.color(QPalette::Text);  // window text
    case 13:
      return pal.color(QPalette::Highlight);
    case 14:
      return pal.color(QPalette::HighlightedText);
    case 15:
      return pal.color(QPalette::Button);  // button face
    case 16:
      return pal.color(QPalette::Mid);  // button shadow
    case 17:
      return pal.color(QPalette::Disabled, QPalette::Text);
    case 18:
      return pal.color(QPalette::ButtonText);
    case 20:
      return pal.color(QPalette::Light);  // button highlight
    case 21:
      return pal.color(QPalette::Shadow);  // 3-D dark shadow
    case 22:
      return pal.color(QPalette::Midlight);  // 3-D light
    case 23:
      return pal.color(QPalette::ToolTipText);
    case 24:
      return pal.color(QPalette::ToolTipBase);
    case 26:
      return pal.color(QPalette::Link);  // hot light
    case 29:
      return pal.color(QPalette::Highlight);  // menu highlight
    case 30:
      return pal.color(QPalette::Window);  // menu bar
    default:
      break;
  }
  // The classic values of the numbers no palette role stands for.
  static const QRgb classic[] = {qRgb(200, 200, 200), qRgb(0, 128, 128),   qRgb(0, 0, 128),     qRgb(128, 128, 128),
                                 qRgb(212, 208, 200), qRgb(255, 255, 255), qRgb(0, 0, 0),       qRgb(0, 0, 0),
                                 qRgb(0, 0, 0),       qRgb(255, 255, 255), qRgb(212, 208, 200), qRgb(212, 208, 200),
                                 qRgb(128, 128, 128), qRgb(10, 36, 106),   qRgb(255, 255, 255), qRgb(212, 208, 200),
                                 qRgb(128, 128, 128), qRgb(128, 128, 128), qRgb(0, 0, 0),       qRgb(212, 208, 200),
                                 qRgb(255, 255, 255), qRgb(64, 64, 64),    qRgb(212, 208, 200), qRgb(0, 0, 0),
                                 qRgb(255, 255, 225), qRgb(181, 181, 181), qRgb(0, 0, 128),     qRgb(166, 202, 240),
                                 qRgb(192, 192, 192), qRgb(49, 106, 197),  qRgb(212, 208, 200)};
  // The table has 31 entries, numbers 0 to 30; any number past it gives black.
  if (number >= 0 && number < static_cast<int>(std::size(classic))) return QColor(classic[number]);
  return QColor(Qt::black);
}

}  // namespace

QColor VclColor(TColor color) {
  const auto value = static_cast<std::uint32_t>(color);
  // Only a top byte of exactly 0xFF means a system colour; any other top byte is dropped and the
  // rest read as a plain colour. -16777208 (0xFF000008) goes to system number 8, and RGBColor(1,
  // 2, 3) = 0x030201 gives red 1, green 2, blue 3.
  if ((value & 0xFF000000u) == 0xFF000000u) return SystemColor(static_cast<int>(value & 0xFFu));
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

void SetControlColor(QWidget* control, TColor color) {
  // Stored as a 32-bit signed number, the same form ControlColor converts back.
  control->setProperty(kColorProperty, QVariant::fromValue(static_cast<qint32>(color)));
  QPalette pal = control->palette();
  const QColor c = VclColor(color);
  // Base is the background of edits and lists.
  pal.setColor(QPalette::Base, c);
  // A drop-down list draws its face with the button colour; elsewhere that
  // colour belongs to the scroll bars.
  if (qobject_cast<QComboBox*>(control)) pal.setColor(QPalette::Button, c);
  control->setPalette(pal);
}

TColor ControlColor(const QWidget* control) {
  const QVariant v = control->property(kColorProperty);
  // A control never given a colour reads as clWindow.
  return v.isValid() ? static_cast<TColor>(v.toInt()) : clWindow;
}
