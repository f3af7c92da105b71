#include "forms/Choosers.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "forms/QtAnsi.h"

namespace {

QIcon Swatch(TColor color) {
  QPixmap pixmap(24, 12);
  pixmap.fill(VclColor(color));
  return QIcon(pixmap);
}

// The chosen QFont in the record's terms; character set, colour and pitch
// are not the dialog's business and stay as they were.
TFont FromChosenFont(const QFont& chosen, const TFont& was) {
  TFont font = was;
  const QString family = chosen.family();
  // "MS Sans Serif" is offered as its substitute: choosing that face again
  // is choosing the stored one. Face names match in any letter case.
  const bool sameFace = family.compare(ToQ(was.Name), Qt::CaseInsensitive) == 0 ||
                        family.compare(QFont::substitute(ToQ(was.Name)), Qt::CaseInsensitive) == 0;
  if (!sameFace) font.Name = FromQ(family);
  if (chosen.pointSize() > 0)
    font.Size = chosen.pointSize();
  else if (chosen.pixelSize() > 0)
    font.Size = (chosen.pixelSize() * 72 + 48) / 96;
  font.Style = (chosen.bold() ? vfsBold : 0u) | (chosen.italic() ? vfsItalic : 0u) |
               (chosen.underline() ? vfsUnderline : 0u) | (chosen.strikeOut() ? vfsStrikeOut : 0u);
  return font;
}

}  // namespace

bool ChooseFont(QWidget* parent, const char* name, TFont& font) {
  QFontDialog dialog(parent);
  dialog.setObjectName(name);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  QFont start = ToQFont(font);
  start.setPointSize(font.Size > 0 ? font.Size : 8);  // the dialog lists sizes in points
  dialog.setCurrentFont(start);

  // The text colour beside underline and strike-out.
  TColor color = font.Color;
  QPushButton* colorButton = nullptr;
  for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
    auto* layout = qobject_cast<QBoxLayout*>(box->layout());
    if (!layout || box->findChildren<QCheckBox*>().isEmpty()) continue;
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(Q("Цвет:"), box);
    colorButton = new QPushButton(box);
    colorButton->setObjectName("FontColor");
    colorButton->setIcon(Swatch(color));
    colorButton->setIconSize(QSize(24, 12));
    label->setBuddy(colorButton);
    row->addWidget(label);
    row->addWidget(colorButton, 1);
    layout->addLayout(row);
    QObject::connect(colorButton, &QPushButton::clicked, &dialog, [&] {
      if (ChooseColor(&dialog, "FontColorDialog", color)) colorButton->setIcon(Swatch(color));
    });
    break;
  }

  if (dialog.exec() != QDialog::Accepted) return false;
  font = FromChosenFont(dialog.selectedFont(), font);
  font.Color = color;
  return true;
}

bool ChooseColor(QWidget* parent, const char* name, TColor& color) {
  QColorDialog dialog(VclColor(color), parent);
  dialog.setObjectName(name);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QColor chosen = dialog.selectedColor();
  color = RGBColor(chosen.red(), chosen.green(), chosen.blue());
  return true;
}
