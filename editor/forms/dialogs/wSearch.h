#pragma once

// The extended search window ("Расширенный поиск"), and what the main
// window hands it just before it opens it.

#include <QAbstractListModel>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <vector>

#include "core/ExtendedSearch.h"
#include "forms/look/VclLook.h"
#include "platform/StringList.h"

class TImageList;
class QStandardItemModel;

// The files the extended search goes through: the rows chosen in the
// search tab's file list, top to bottom, relative to the gamedata folder.
extern TStringList FindFiles;
// Whether its adds make "[first]" backups (the settings tab's
// "Автоматически при добавлении из поиска").
extern bool BackSearchOn;

// FindList's rows: one per hit of the table, by index. The count is taken
// over from the table at the moments the window is told of a change, so
// that the list never asks for a row the table does not have.
class TFoundModel : public QAbstractListModel {
  Q_OBJECT
 public:
  TFoundModel(const TFoundTable& table, QObject* parent);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // No rows (the table may still hold hits that are not shown).
  void Empty();
  // Rows for the hits added since; the rows before stay as they are.
  void ShowAdded();
  // Every row anew (after a narrowing).
  void Refill();
  // The same rows with other texts (after a sort).
  void TextsChanged();

 private:
  const TFoundTable& table_;
  int shown_ = 0;
};

class TForm11 : public TVclDialog, public IExtSearchView {
  Q_OBJECT
 public:
  explicit TForm11(QWidget* parent = nullptr);
  ~TForm11() override;

  QGroupBox* GroupBox1 = nullptr;
  TLabeledEdit* edSearch = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QCheckBox* cbParam = nullptr;
  QCheckBox* cbValue = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QRadioButton* rbVhodit = nullptr;
  QRadioButton* rbNeVhodit = nullptr;
  QCheckBox* cbInFinder = nullptr;
  QCheckBox* cbCleare = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "Найти"
  QScrollArea* ScrollBox1 = nullptr;
  QHeaderView* HeaderControl1 = nullptr;
  QListView* FindList = nullptr;
  QMenu* FindMenu = nullptr;
  QAction* N1 = nullptr;             // "Добавить в Избранное"
  QAction* N2 = nullptr;             // separator
  QAction* N3 = nullptr;             // "Добавить в Профиль"
  TImageList* ImageList1 = nullptr;  // 0 ascending, 1 descending, 2 favourites, 3 profile

  // The hits, the settings of the last search and the sort.
  TExtendedSearch Search;

  void FormCreate();
  void BitBtn1Click();
  void cbInFinderClick();
  void HeaderControl1SectionClick(int section);
  void HeaderControl1SectionResize(int section);
  void FindListDrawItem(QPainter* painter, int row, const QRect& rect, bool selected, bool focused);
  void FindMenuPopup();
  void N1Click();
  void N3Click();

  void SearchFiles();
  void FilterFound();
  void SortFound();
  bool RowsOutOfOrder(int row) const { return Search.RowsOutOfOrder(row); }
  void UpdateSortMarks();
  // Shortens `text` so that it fits into `width` pixels of FindList's font:
  // the longest beginning that fits with "..." after it, or "..." alone.
  void FitText(QString& text, int width) const;

  // The selected rows of FindList, in row order.
  std::vector<int> SelectedRows() const;
  // FindList's rows; after a change to the hit table from outside the
  // window's own commands, Refill() shows it.
  TFoundModel* FoundModel() const { return model_; }

  // IExtSearchView
  void SetControlsEnabled(bool enabled) override;
  void HitsAdded() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void TakeSettings();
  void LayOutHits();
  void SelectRows(const std::vector<int>& rows, int current);

  TFoundModel* model_ = nullptr;
  QStandardItemModel* headerModel_ = nullptr;
  QWidget* hitsPane_ = nullptr;  // ScrollBox1's contents: the header and the list
  bool outerSizeSet_ = false;
};

extern TForm11* Form11;
