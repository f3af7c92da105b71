// The search tab: its controls, its three list menus, the search, walking
// down from a file to its sections, keys and values, and the commands on
// the chosen rows.

#include <QItemSelectionModel>
#include <QScopeGuard>

#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct_Search.h"
#include "forms/dialogs/wSearch.h"
#include "forms/look/ListClicks.h"
#include "forms/look/PopupMenus.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "forms/main/MainFormBuild.h"

using namespace mainform;

namespace {

// A group box of a fixed height while its pane has room for it, that gives
// way (down to what its contents need) in a smaller pane.
class TDesignedHeightGroupBox : public QGroupBox {
 public:
  // A vertical policy of Maximum makes the size hint an upper bound: the layout may shrink the box
  // down to its minimum but never stretches it past the hint.
  TDesignedHeightGroupBox(const QString& caption, QWidget* parent, int height)
      : QGroupBox(caption, parent), height_(height) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  }
  // The width follows the group box's own hint, and only the height is replaced; with height 211,
  // the box is at most 211 pixels tall.
  QSize sizeHint() const override { return {QGroupBox::sizeHint().width(), height_}; }

 private:
  int height_;
};

}  // namespace

void TForm1::BuildSearchTab() {
  // The upper pane holds the found files and the masks; the lower pane holds the sections, the
  // keys and the value.
  FindSplitter2 = new TSplitter(TabSheet2, "FindSplitter2", Qt::Vertical, 150, 5);
  VBox(TabSheet2, 2)->addWidget(FindSplitter2);

  // Upper half: the files found and the masks.
  Panel1 = new QWidget(FindSplitter2);
  Panel1->setObjectName("Panel1");
  // Each pane keeps at least the splitter's MinSize, so dragging the bar cannot hide either half.
  Panel1->setMinimumHeight(FindSplitter2->MinSize);
  FindSplitter1 = new TSplitter(Panel1, "FindSplitter1", Qt::Horizontal, 100, 3);
  VBox(Panel1)->addWidget(FindSplitter1);
  GroupBox10 = GroupBox(FindSplitter1, "GroupBox10", "Список файлов:");
  GroupBox10->setMinimumWidth(FindSplitter1->MinSize);
  ListBox1 = StyledList(GroupBox10, "ListBox1", RGBColor(0xC0, 0xDC, 0xC0), true);
  Fill(GroupBox10, ListBox1);
  GroupBox9 = GroupBox(FindSplitter1, "GroupBox9", "Маска поиска:");
  GroupBox9->setMinimumWidth(FindSplitter1->MinSize);
  Memo2 = Memo(GroupBox9, "Memo2", clWindow, false);
  Fill(GroupBox9, Memo2);
  // Stretch factors 0 and 1 give any width a resize adds or takes to the mask pane; 425 and 200
  // are the starting widths.
  FindSplitter1->setStretchFactor(0, 0);
  FindSplitter1->setStretchFactor(1, 1);
  FindSplitter1->setSizes({425, 200});

  // Lower half: sections, keys and the value of the chosen key.
  FindPanel2 = new QWidget(FindSplitter2);
  FindPanel2->setObjectName("FindPanel2");
  FindPanel2->setMinimumHeight(FindSplitter2->MinSize);
  FindSplitter3 = new TSplitter(FindPanel2, "FindSplitter3", Qt::Horizontal, 170, 3);
  VBox(FindPanel2)->addWidget(FindSplitter3);
  GroupBox6 = GroupBox(FindSplitter3, "GroupBox6", "Секции:");
  GroupBox6->setMinimumWidth(FindSplitter3->MinSize);
  ListBox2 = StyledList(GroupBox6, "ListBox2", RGBColor(0, 0xFF, 0xFF), true);
  Fill(GroupBox6, ListBox2);
  // This splitter sits inside FindSplitter3: the key list and the value pane share its right-hand
  // part.
  FindSplitter4 = new TSplitter(FindSplitter3, "FindSplitter4", Qt::Horizontal, 170, 3);
  GroupBox7 = GroupBox(FindSplitter4, "GroupBox7", "Параметр:");
  GroupBox7->setMinimumWidth(FindSplitter3->MinSize);
  ListBox3 = StyledList(GroupBox7, "ListBox3", RGBColor(0, 0xFF, 0), true);
  Fill(GroupBox7, ListBox3);
  FindPanel3 = new QWidget(FindSplitter4);
  FindPanel3->setObjectName("FindPanel3");
  FindPanel3->setMinimumWidth(FindSplitter4->MinSize);
  auto* value = VBox(FindPanel3, 0, 2);
  // The value box stands at the pane's top at its designed height; the
  // room a taller window gives goes between it and the buttons.
  GroupBox12 = new TDesignedHeightGroupBox(Q("Значение"), FindPanel3, 211);
  GroupBox12->setObjectName("GroupBox12");
  Memo3 = Memo(GroupBox12, "Memo3", RGBColor(0xFF, 0xFF, 0), true, true);
  Fill(GroupBox12, Memo3);
  value->addWidget(GroupBox12, 0);
  value->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  buttons->addStretch(1);
  SpeedButton4 = SpeedButton(FindPanel3, "SpeedButton4", QSize(38, 30), ImageList1->Icon(5));
  SpeedButton4->setToolTip(Q("Открыть в редакторе"));
  SpeedButton2 = SpeedButton(FindPanel3, "SpeedButton2", QSize(38, 30), ImageList1->Icon(1));
  SpeedButton2->setToolTip(Q("Поиск"));
  buttons->addWidget(SpeedButton4);
  buttons->addWidget(SpeedButton2);
  value->addLayout(buttons);
  // The same stretch scheme applies here: the section list and the key list keep their widths, and
  // the value pane at the far right takes any change.
  FindSplitter3->setStretchFactor(0, 0);
  FindSplitter3->setStretchFactor(1, 1);
  FindSplitter3->setSizes({177, 400});
  FindSplitter4->setStretchFactor(0, 0);
  FindSplitter4->setStretchFactor(1, 1);
  FindSplitter4->setSizes({176, 220});

  // The lower half takes all the height a taller window gives, and the upper half starts at 153.
  FindSplitter2->setStretchFactor(0, 0);
  FindSplitter2->setStretchFactor(1, 1);
  FindSplitter2->setSizes({153, 260});
  // Called last, because the connections need every button and list built above.
  ConnectSearchTab();
}

void TForm1::BuildSearchMenus() {
  auto menu = [this](const char* name) {
    auto* m = new QMenu(this);
    m->setObjectName(name);
    return m;
  };
  PopupMenu4 = menu("PopupMenu4");
  N19 = AddItem(PopupMenu4, "N19", "Добавить файл в избранное", ImageList1, 0, QKeySequence(Qt::CTRL | Qt::Key_I));
  N18 = AddItem(PopupMenu4, "N18", "-");
  N17 = AddItem(PopupMenu4, "N17", "Добавить файл в профиль", ImageList1, 2, QKeySequence(Qt::CTRL | Qt::Key_P));
  N27 = AddItem(PopupMenu4, "N27", "-");
  N28 = AddItem(PopupMenu4, "N28", "Открыть в редакторе", ImageList1, 5, QKeySequence(Qt::CTRL | Qt::Key_O));
  // This is the default item, matching a double click on ListBox1, which runs the same open
  // command.
  SetDefaultItem(PopupMenu4, N28);
  N79 = AddItem(PopupMenu4, "N79", "-");
  N78 = AddItem(PopupMenu4, "N78", "Расширенный поиск", ImageList1, 16, QKeySequence(Qt::CTRL | Qt::Key_F));
  N80 = AddItem(PopupMenu4, "N80", "-");
  BackUp5 = AddItem(PopupMenu4, "BackUp5", "BackUp", ImageList1, 15, QKeySequence(Qt::CTRL | Qt::Key_B));
  AttachListMenu(ListBox1, PopupMenu4);

  PopupMenu5 = menu("PopupMenu5");
  N20 = AddItem(PopupMenu5, "N20", "Добавить секцию в избранное", ImageList1, 0, QKeySequence(Qt::CTRL | Qt::Key_I));
  N21 = AddItem(PopupMenu5, "N21", "-");
  N22 = AddItem(PopupMenu5, "N22", "Добавить секцию в профиль", ImageList1, 2, QKeySequence(Qt::CTRL | Qt::Key_P));
  AttachListMenu(ListBox2, PopupMenu5);

  PopupMenu6 = menu("PopupMenu6");
  N24 = AddItem(PopupMenu6, "N24", "Добавить параметр в избранное", ImageList1, 0, QKeySequence(Qt::CTRL | Qt::Key_I));
  N25 = AddItem(PopupMenu6, "N25", "-");
  N26 = AddItem(PopupMenu6, "N26", "Добавить параметр в профиль", ImageList1, 2, QKeySequence(Qt::CTRL | Qt::Key_P));
  AttachListMenu(ListBox3, PopupMenu6);

  // Before it opens, each menu greys out its items when its list has no selected row.
  connect(PopupMenu4, &QMenu::aboutToShow, this, &TForm1::PopupMenu4Popup);
  connect(PopupMenu5, &QMenu::aboutToShow, this, &TForm1::PopupMenu5Popup);
  connect(PopupMenu6, &QMenu::aboutToShow, this, &TForm1::PopupMenu6Popup);
  connect(N19, &QAction::triggered, this, &TForm1::N19Click);
  connect(N17, &QAction::triggered, this, &TForm1::N17Click);
  connect(N28, &QAction::triggered, this, &TForm1::N28Click);
  connect(N78, &QAction::triggered, this, &TForm1::N78Click);
  connect(BackUp5, &QAction::triggered, this, &TForm1::BackUp5Click);
  connect(N20, &QAction::triggered, this, &TForm1::N20Click);
  connect(N22, &QAction::triggered, this, &TForm1::N22Click);
  connect(N24, &QAction::triggered, this, &TForm1::N24Click);
  connect(N26, &QAction::triggered, this, &TForm1::N26Click);
}

namespace {

// Puts rows into a list in one go, in the tab's order; the list has its
// current row on the first row then, unselected, as a filled list box has
// its focus frame there.
void FillSearchList(QListWidget* list, std::vector<AnsiString>& rows) {
  // SortSearchRows reorders the caller's vector in place. The list is not cleared here; each
  // caller clears it before filling.
  SortSearchRows(rows);
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(rows.size()));
  for (const AnsiString& row : rows) texts << ToQ(row);
  list->addItems(texts);
  // NoUpdate moves the current row to row 0 without selecting it. GetFindSelection therefore sees
  // a current row, while the menu stays greyed until a row is clicked. An empty list keeps current
  // row -1.
  if (list->count() > 0)
    list->selectionModel()->setCurrentIndex(list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

// The texts of the list's selected rows, top to bottom.
TStringList SelectedRows(const QListWidget* list) {
  // Walks all rows by index, so the result follows the list's order, not the order in which rows
  // were selected.
  TStringList rows;
  for (int r = 0; r < list->count(); ++r)
    if (list->item(r)->isSelected()) rows.Add(FromQ(list->item(r)->text()));
  return rows;
}

bool HasSelectedRow(const QListWidget* list) { return !list->selectionModel()->selectedIndexes().isEmpty(); }

// Every selected row but the current one loses its selection.
void KeepOnlyCurrentSelected(QListWidget* list) {
  // With no current row (-1), every selected row loses its selection.
  const int current = list->currentRow();
  for (int r = 0; r < list->count(); ++r)
    if (r != current && list->item(r)->isSelected()) list->item(r)->setSelected(false);
}

// Needs a current row, because item(-1) gives a null item; GetFindSelection checks currentRow
// before each call.
AnsiString CurrentText(const QListWidget* list) { return FromQ(list->item(list->currentRow())->text()); }

}  // namespace

void TForm1::ConnectSearchTab() {
  connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
  connect(SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
  // ListBox1 also opens the files on a double click; the other two lists react to single clicks
  // only.
  new TListClicks(
      ListBox1, [this](TListClickAt) { ListBox1Click(); }, [this](TListClickAt) { ListBox1DblClick(); });
  new TListClicks(ListBox2, [this](TListClickAt) { ListBox2Click(); });
  new TListClicks(ListBox3, [this](TListClickAt) { ListBox3Click(); });
}

// Returns how far the chain of current rows reaches: 0 means no file, 1 a file, 2 a file and a
// section, and 3 all three with the key's value read. For example, with a file and a section
// current but no key, it fills FileName, FullPath and Section and returns 2.
int TForm1::GetFindSelection(TQuelmorParam& Selection) {
  if (ListBox1->currentRow() < 0) return 0;
  Selection.FileName = CurrentText(ListBox1);
  // GamePath is joined directly, so it must already end in a separator, as the folder browser on
  // the settings tab gives it.
  Selection.FullPath = GamePath + Selection.FileName;
  if (ListBox2->currentRow() < 0) return 1;
  Selection.Section = CurrentText(ListBox2);
  if (ListBox3->currentRow() < 0) return 2;
  Selection.Param = CurrentText(ListBox3);
  ReadWholeParamFromGameFile(Selection);
  return 3;
}

void TForm1::SpeedButton2Click() {
  // The search lets messages run once per match; a click that comes in
  // one of them would start a second search inside this one, and both
  // would fill the list.
  if (searching_) return;
  searching_ = true;
  // The guard clears the flag on every exit from this method, an exception included.
  const auto done = qScopeGuard([this] { searching_ = false; });
  // All three lists and the value are emptied first, because their rows belong to the previous
  // results.
  for (QListWidget* list : {ListBox1, ListBox2, ListBox3}) list->clear();
  Memo3->clear();
  TStringList masks;
  for (const QString& line : MemoLines(Memo2)) {
    // A name never holds a folder separator: such a line matches nothing.
    const bool pathLike = line.contains(QLatin1Char('\\')) || line.contains(QLatin1Char('/'));
    // An empty mask takes the place of each path-like line, so there is always one mask per memo
    // line.
    masks.Add(pathLike ? AnsiString() : FromQ(line));
  }
  TStringList found;
  // The search starts at the gamedata folder. An empty result leaves ListBox1 empty, with no
  // current row.
  FindFilesRecursive(GamePath, masks, found);
  FillSearchList(ListBox1, found.Strings());
}

void TForm1::ListBox1Click() {
  // A click on an empty list changes nothing.
  if (ListBox1->count() == 0) return;
  // Changing the file invalidates the sections, keys and value shown for the previous file.
  ListBox2->clear();
  ListBox3->clear();
  Memo3->clear();
  TQuelmorParam selection;
  ClearQuelmorParam(selection);
  // A depth below 1 means no file is current, so the section list stays empty.
  if (GetFindSelection(selection) < 1) return;
  TStringList sections;
  ReadSearchFileSections(selection.FileName, sections);
  FillSearchList(ListBox2, sections.Strings());
}

void TForm1::ListBox2Click() {
  // Narrows the file selection to the file whose sections are shown, so the selections in the
  // lists describe one chain.
  KeepOnlyCurrentSelected(ListBox1);
  ListBox3->clear();
  Memo3->clear();
  TQuelmorParam selection;
  ClearQuelmorParam(selection);
  // Both a file and a section must be current; otherwise the key list stays empty.
  if (GetFindSelection(selection) < 2) return;
  TStringList keys;
  ReadSearchSectionKeys(selection.FileName, selection.Section, keys);
  FillSearchList(ListBox3, keys.Strings());
}

void TForm1::ListBox3Click() {
  // Narrows the section selection to the section whose keys are shown.
  KeepOnlyCurrentSelected(ListBox2);
  Memo3->clear();
  TQuelmorParam selection;
  ClearQuelmorParam(selection);
  // Only depth 3 carries a value; anything less leaves the memo blank.
  if (GetFindSelection(selection) == 3) Memo3->setPlainText(ToQ(selection.Value));
}

void TForm1::SpeedButton4Click() {
  const AnsiString editor = FromQ(Edit1->text());
  TQuelmorParam selection;
  ClearQuelmorParam(selection);
  // An editor path and a current file are both required. The files opened are all the selected
  // rows of ListBox1, which may be several.
  if (editor.empty() || GetFindSelection(selection) == 0) return;
  OpenSearchFiles(editor, SelectedRows(ListBox1));
}

void TForm1::ListBox1DblClick() { SpeedButton4Click(); }

void TForm1::N28Click() { SpeedButton4Click(); }

void TForm1::PopupMenu4Popup() {
  SetPopupItemsEnabled(PopupMenu4, {N19, N17, N28, N78, BackUp5}, HasSelectedRow(ListBox1));
}

void TForm1::PopupMenu5Popup() { SetPopupItemsEnabled(PopupMenu5, {N20, N22}, HasSelectedRow(ListBox2)); }

void TForm1::PopupMenu6Popup() { SetPopupItemsEnabled(PopupMenu6, {N24, N26}, HasSelectedRow(ListBox3)); }

void TForm1::AddFromSearchTab(int Level, bool Favourites) {
  TQuelmorParam selection;
  // Level is the depth the command needs: 1 for files, 2 for sections, 3 for keys. If fewer rows
  // are current (for example, no key for N24Click), nothing is added.
  if (GetFindSelection(selection) < Level) return;
  const auto level = static_cast<TSearchAddLevel>(Level);
  // Any level other than Files or Sections takes its rows from the key list.
  QListWidget* list = level == TSearchAddLevel::Files      ? ListBox1
                      : level == TSearchAddLevel::Sections ? ListBox2
                                                           : ListBox3;
  // cbBackSearch is the settings option for backups when adding from the search; a false result
  // skips the reload.
  if (!AddFromSearch(level, Favourites, SelectedRows(list), selection, cbBackSearch->isChecked())) return;
  // Favourites go to ComboBox2 and profiles to ComboBox1; the reload keeps that combo's current
  // item.
  QComboBox* combo = Favourites ? ComboBox2 : ComboBox1;
  ReloadFileCombo(FromQ(combo->currentText()), combo);
}

void TForm1::N19Click() { AddFromSearchTab(1, true); }
void TForm1::N17Click() { AddFromSearchTab(1, false); }
void TForm1::N20Click() { AddFromSearchTab(2, true); }
void TForm1::N22Click() { AddFromSearchTab(2, false); }
void TForm1::N24Click() { AddFromSearchTab(3, true); }
void TForm1::N26Click() { AddFromSearchTab(3, false); }

// The selected files and the backup option are stored on the form before the extended search
// window is shown.
void TForm1::N78Click() {
  FindFiles = SelectedRows(ListBox1);
  BackSearchOn = cbBackSearch->isChecked();
  ShowExtendedSearch();
  // The window may have added entries to new groups and profiles.
  ReloadFileCombo(FromQ(ComboBox2->currentText()), ComboBox2);
  ReloadFileCombo(FromQ(ComboBox1->currentText()), ComboBox1);
}

// Backs up only the selected files of ListBox1, whatever rows are chosen in the other lists.
void TForm1::BackUp5Click() { BackupSearchFiles(SelectedRows(ListBox1)); }
