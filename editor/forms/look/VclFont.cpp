#include "forms/look/VclFont.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "forms/look/QtAnsi.h"

Q_DECLARE_METATYPE(TFont)

namespace {

constexpr const char* kFontProperty = "vclFont";

// A size from a hand-edited file must not make a font no window can hold
// (or overflow the pixel arithmetic); the record keeps the number as it came.
constexpr int kLargestShownSize = 1000;

}  // namespace

QFont ToQFont(const TFont& font) {
  // A negative size counts its points from the cell height, as the class
  // library's fonts do; close enough to show it at that many points.
  int size = std::min(font.Size == INT_MIN ? INT_MAX : std::abs(font.Size), kLargestShownSize);
  if (size == 0) size = 8;  // the window font's
  QFont q = VclFont(ToQ(font.Name), size, font.Style);
  if ((font.Pitch & 0xFF) == 2) {
    q.setFixedPitch(true);
    q.setStyleHint(QFont::TypeWriter);
  }
  return q;
}

void SetControlFont(QWidget* control, const TFont& font) {
  control->setProperty(kFontProperty, QVariant::fromValue(font));
  control->setFont(ToQFont(font));
  QPalette pal = control->palette();
  const QColor c = VclColor(font.Color);
  pal.setColor(QPalette::Text, c);
  pal.setColor(QPalette::WindowText, c);
  pal.setColor(QPalette::ButtonText, c);
  control->setPalette(pal);
}

TFont ControlFont(const QWidget* control) {
  const QVariant v = control->property(kFontProperty);
  if (v.canConvert<TFont>()) return v.value<TFont>();
  const QFont q = control->font();
  TFont font;
  font.Name = FromQ(q.family());
  font.Size = q.pixelSize() > 0 ? (q.pixelSize() * 72 + 48) / 96 : q.pointSize();
  font.Style = (q.bold() ? vfsBold : 0u) | (q.italic() ? vfsItalic : 0u) | (q.underline() ? vfsUnderline : 0u) |
               (q.strikeOut() ? vfsStrikeOut : 0u);
  const QColor text = control->palette().color(QPalette::Text);
  font.Color = RGBColor(text.red(), text.green(), text.blue());
  font.Pitch = q.fixedPitch() ? 2 : 0;
  return font;
}
