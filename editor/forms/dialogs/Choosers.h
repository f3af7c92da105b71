#pragma once

// The choosers of the windows: font and colour, each opening modally on the
// value given and giving the choice back on OK only; Qt's file dialog as the
// editor uses it.

#include <QFileDialog>
#include <QSortFilterProxyModel>

#include "forms/look/VclColor.h"
#include "forms/look/VclFont.h"

class QWidget;

// Face, size, style (with underline and strike-out) and text colour. A face
// that is shown through a substitute keeps its stored name unless another
// face is chosen.
bool ChooseFont(QWidget* parent, const char* name, TFont& font);

// A colour of red, green and blue parts.
bool ChooseColor(QWidget* parent, const char* name, TColor& color);

// A file dialog of Qt's own widgets (so that it behaves alike everywhere)
// that opens over the main window, as every dialog of the editor does.
// Each listing it shows sizes the detail view's columns to their texts, and
// the dialog grows (within the screen) until those columns and the filter
// line show whole.
class TFileDialog : public QFileDialog {
  Q_OBJECT
 public:
  TFileDialog(QWidget* parent, const char* name, const QString& caption = {});

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FitToTexts();
};

// The file list of a file dialog with its sizes, kinds and dates in the
// program's language: Qt's file model gives them in the system's, and leaves
// "Folder" and "Drive" untranslated. It keeps the file model's own order
// (folders first). Set by TFileDialog; a dialog's filter derives from it.
class TLocalFileColumns : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order) override;
};
