#pragma once

// Building blocks shared by the tab builders of the main window.

#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSize>
#include <QToolButton>

#include "forms/look/VclColor.h"

class TLabeledEdit;

namespace mainform {

// Rows of the styled lists as designed.
constexpr int kItemHeight = 18;

QGroupBox* GroupBox(QWidget* parent, const char* name, const char* caption);
// A memo; `wrap` false gives it a horizontal scroll bar instead.
QPlainTextEdit* Memo(QWidget* parent, const char* name, TColor color, bool wrap, bool readOnly = false);
QListWidget* StyledList(QWidget* parent, const char* name, TColor color, bool multiSelect);
QComboBox* StyledCombo(QWidget* parent, const char* name, TColor color);
QPushButton* Button(QWidget* parent, const char* name, const char* caption, QSize size = {});
QToolButton* SpeedButton(QWidget* parent, const char* name, QSize size, const QIcon& icon = {},
                         const char* caption = nullptr);
// A lamp beside an edit: 21 wide, the picture centred.
QLabel* Lamp(QWidget* parent, const char* name);
// An edit with its label above it, for a layout: the label's room is left above it.
TLabeledEdit* LabeledEdit(QWidget* parent, QBoxLayout* layout, const char* name, const char* caption, TColor color,
                          QLabel* lamp = nullptr);
// A picture of the built-in resources.
QIcon Glyph(const char* file);

QVBoxLayout* VBox(QWidget* w, int margin = 0, int spacing = 4);
QHBoxLayout* HBox(QWidget* w, int margin = 0, int spacing = 4);
QVBoxLayout* BoxLayout(QGroupBox* box, int spacing = 4);
// The group box's one control fills it.
void Fill(QGroupBox* box, QWidget* child);

}  // namespace mainform
