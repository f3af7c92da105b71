/*
 * Creates the main window's widgets with an object name, a parent and a starting look, and gives
 * widgets and group boxes a box layout with set margins and spacing. Each helper returns the new
 * object, which its Qt parent owns. Only LabeledEdit places its result itself: it reserves room
 * for the label in the caller's layout and then adds a row holding the edit and the optional lamp.
 */
#include "forms/main/MainFormBuild.h"

#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"

namespace mainform {

QGroupBox* GroupBox(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QGroupBox(Q(caption), parent);
  box->setObjectName(name);
  return box;
}

// With wrapping, the vertical bar is always shown and the horizontal one never is; without it, the
// horizontal bar is always shown and the vertical one only as needed.
QPlainTextEdit* Memo(QWidget* parent, const char* name, TColor color, bool wrap, bool readOnly) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  memo->setVerticalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
  memo->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  memo->setReadOnly(readOnly);
  memo->setMinimumSize(40, 24);
  SetControlColor(memo, color);
  return memo;
}

// ExtendedSelection gives Shift and Ctrl multi-selection. The minimum height fits two designed
// rows, 2 × 18 = 36 pixels.
QListWidget* StyledList(QWidget* parent, const char* name, TColor color, bool multiSelect) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  list->setUniformItemSizes(true);
  list->setMinimumSize(40, kItemHeight * 2);
  SetControlColor(list, color);
  return list;
}

QComboBox* StyledCombo(QWidget* parent, const char* name, TColor color) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(false);
  combo->setMinimumWidth(40);
  SetControlColor(combo, color);
  return combo;
}

// An invalid size (the default) leaves the size to the layout. Auto-default is off, so the button
// does not become a dialog's default button when it takes focus.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, QSize size) {
  auto* button = new QPushButton(Q(caption), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  if (size.isValid()) button->setFixedSize(size);
  return button;
}

QToolButton* SpeedButton(QWidget* parent, const char* name, QSize size, const QIcon& icon, const char* caption) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setFixedSize(size);
  if (!icon.isNull()) {
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
  }
  if (caption) button->setText(Q(caption));
  // Text-only is used only when there is a caption and no icon. With both, only the icon shows,
  // although the text is still set.
  button->setToolButtonStyle(caption && icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
  return button;
}

QLabel* Lamp(QWidget* parent, const char* name) {
  auto* lamp = new QLabel(parent);
  lamp->setObjectName(name);
  lamp->setFixedSize(21, 21);
  lamp->setAlignment(Qt::AlignCenter);
  return lamp;
}

TLabeledEdit* LabeledEdit(QWidget* parent, QBoxLayout* layout, const char* name, const char* caption, TColor color,
                          QLabel* lamp) {
  // The 60×21 rectangle is only the starting geometry, because the layout sizes the edit after it
  // is added.
  auto* edit = new TLabeledEdit(parent, name, QRect(0, 0, 60, 21));
  edit->SetLabelText(Q(caption));
  edit->setMinimumWidth(40);
  SetControlColor(edit, color);
  // The label stands above the edit, three pixels apart, outside the layout.
  layout->addSpacing(edit->EditLabel->sizeHint().height() + 3);
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  row->addWidget(edit, 1);
  // The lamp sits at the top of the row, so a taller edit does not pull it off the edit's first
  // line.
  if (lamp) row->addWidget(lamp, 0, Qt::AlignTop);
  layout->addLayout(row);
  return edit;
}

// Resource names are joined under one fixed prefix, for example "PictureOpen.png" becomes
// ":/forms/images/PictureOpen.png".
QIcon Glyph(const char* file) { return QIcon(QStringLiteral(":/forms/images/") + QString::fromLatin1(file)); }

QVBoxLayout* VBox(QWidget* w, int margin, int spacing) {
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(spacing);
  return layout;
}

QHBoxLayout* HBox(QWidget* w, int margin, int spacing) {
  auto* layout = new QHBoxLayout(w);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(spacing);
  return layout;
}

// The margins are 4 pixels on the left, right and bottom and 2 on top, under the group box
// caption.
QVBoxLayout* BoxLayout(QGroupBox* box, int spacing) {
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 2, 4, 4);
  layout->setSpacing(spacing);
  return layout;
}

// This makes a new layout on the box, so call it once, on a box that has no layout yet.
void Fill(QGroupBox* box, QWidget* child) { BoxLayout(box)->addWidget(child); }

}  // namespace mainform
