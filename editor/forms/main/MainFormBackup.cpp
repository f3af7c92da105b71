// The backup tab: the list and the tree of the backup copies, and their menu.

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct.h"
#include "forms/look/ListClicks.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "forms/main/MainFormBuild.h"

using namespace mainform;

namespace {

// BackupList's slot in the selection arrays (list index 8).
constexpr int kBackupSlot = 7;
// A node's place among all nodes of the tree, counted at filling.
constexpr int kPositionRole = Qt::UserRole;
// Normal pictures of ImageList2; the selected one follows each.
constexpr int kSetPicture = 16;
constexpr int kCopyPicture = 14;

QIcon NodeIcon(const TImageList* images, int picture) {
  QIcon icon;
  icon.addPixmap(images->Pixmap(picture), QIcon::Normal);
  icon.addPixmap(images->Pixmap(picture + 1), QIcon::Selected);
  return icon;
}

// Runs `handler` for the events of one object; true swallows the event.
class TEventHook : public QObject {
 public:
  TEventHook(QObject* target, std::function<bool(QEvent*)> handler) : QObject(target), handler_(std::move(handler)) {
    target->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override { return handler_(event); }

 private:
  std::function<bool(QEvent*)> handler_;
};

// The views take the left button only (IsOtherButtonMouse): a right click
// selects nothing, so the menu acts on the copies the user chose.
bool IsLeftDoubleClick(const QEvent* event) {
  return event->type() == QEvent::MouseButtonDblClick &&
         static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// The tree fills each row's whole width, indent included, with the
// background its custom draw gives the node.
class TBackTree : public QTreeWidget {
 public:
  TBackTree(QWidget* parent, const TForm1* form) : QTreeWidget(parent), form_(form) {}

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QColor background =
        VclColor(form_->BackTreeCustomDrawItem(itemFromIndex(index), selectionModel()->isSelected(index)).Background);
    painter->fillRect(QRect(0, option.rect.top(), viewport()->width(), option.rect.height()), background);
    QStyleOptionViewItem row = option;
    row.palette.setColor(QPalette::Highlight, background);
    QTreeWidget::drawRow(painter, row, index);
  }

 private:
  const TForm1* form_;
};

// Draws a node's cell in the colours and font of its custom draw.
class TBackTreeDelegate : public QStyledItemDelegate {
 public:
  TBackTreeDelegate(QTreeWidget* tree, const TForm1* form) : QStyledItemDelegate(tree), tree_(tree), form_(form) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const bool selected = cell.state & QStyle::State_Selected;
    const TForm1::TBackNodeLook look = form_->BackTreeCustomDrawItem(tree_->itemFromIndex(index), selected);
    const QColor background = VclColor(look.Background);
    const QColor text = VclColor(look.Font.Color);
    painter->fillRect(option.rect, background);
    cell.backgroundBrush = background;
    cell.font = ToQFont(look.Font);
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::Base, QPalette::Window})
      cell.palette.setColor(role, background);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText, QPalette::WindowText})
      cell.palette.setColor(role, text);
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
  }

 private:
  QTreeWidget* tree_;
  const TForm1* form_;
};

// What the backup commands see of the tree: its nodes, texts and selection.
TTreeView TreeViewOf(const QTreeWidget* tree) {
  TTreeView view;
  const int count = tree->topLevelItemCount();
  view.Nodes.reserve(count);
  for (int i = 0; i < count; ++i) {
    const QTreeWidgetItem* item = tree->topLevelItem(i);
    TTreeNode node;
    node.Text = FromQ(item->text(0));
    node.Selected = item->isSelected();
    for (int c = 0; c < item->childCount(); ++c) {
      TTreeNode child;
      child.Text = FromQ(item->child(c)->text(0));
      child.Selected = item->child(c)->isSelected();
      node.Children.push_back(std::move(child));
    }
    view.Nodes.push_back(std::move(node));
  }
  return view;
}

}  // namespace

void TForm1::BuildBackupTab() {
  GroupBox27 = GroupBox(TabSheet6, "GroupBox27", "Список файлов:");
  VBox(TabSheet6, 2)->addWidget(GroupBox27);
  auto* views = BoxLayout(GroupBox27);
  const QFont bold = VclFont(QStringLiteral("MS Sans Serif"), 10, vfsBold);

  BackupList = StyledList(GroupBox27, "BackupList", clWindow, true);
  BackupList->setFont(bold);
  views->addWidget(BackupList);

  BackTree = new TBackTree(GroupBox27, this);
  BackTree->setObjectName("BackTree");
  BackTree->setHeaderHidden(true);
  BackTree->setColumnCount(1);
  BackTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  BackTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  BackTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  BackTree->setIndentation(19);
  // A double click opens; it does not fold a set.
  BackTree->setExpandsOnDoubleClick(false);
  BackTree->setUniformRowHeights(true);
  BackTree->setItemDelegate(new TBackTreeDelegate(BackTree, this));
  BackTree->setFont(bold);
  SetControlColor(BackTree, RGBColor(0, 0, 0));
  QPalette pal = BackTree->palette();
  pal.setColor(QPalette::Text, Qt::white);
  BackTree->setPalette(pal);
  BackTree->hide();
  views->addWidget(BackTree);
}

void TForm1::BuildBackupMenu() {
  BackMenu = new QMenu(this);
  BackMenu->setObjectName("BackMenu");
  N73 = AddItem(BackMenu, "N73", "Открыть", ImageList1, 5, QKeySequence(Qt::CTRL | Qt::Key_O));
  SetDefaultItem(BackMenu, N73);
  N74 = AddItem(BackMenu, "N74", "-");
  N75 = AddItem(BackMenu, "N75", "Восстановить", ImageList1, 15, QKeySequence(Qt::Key_Insert));
  N76 = AddItem(BackMenu, "N76", "-");
  N77 = AddItem(BackMenu, "N77", "Удалить", ImageList1, 6, QKeySequence(Qt::Key_Delete));
  AttachListMenu(BackupList, BackMenu);
  AttachListMenu(BackTree, BackMenu);

  connect(BackMenu, &QMenu::aboutToShow, this, &TForm1::BackMenuPopup);
  connect(N73, &QAction::triggered, this, &TForm1::N73Click);
  connect(N75, &QAction::triggered, this, &TForm1::N75Click);
  connect(N77, &QAction::triggered, this, &TForm1::N77Click);
  // The settings set the box from the program and rely on the switch following.
  connect(cbShowTree, &QCheckBox::toggled, this, &TForm1::cbShowTreeClick);
  // Shown by the user's switch or the program's, or with the window.
  new TEventHook(TabSheet6, [this](QEvent* event) {
    if (event->type() == QEvent::Show && !event->spontaneous()) TabSheet6Show();
    return false;
  });
  // A left double click anywhere in a view, on a row or not.
  new TEventHook(BackupList->viewport(), [this](QEvent* event) {
    if (IsOtherButtonMouse(event)) return true;
    if (IsLeftDoubleClick(event)) BackupListDblClick();
    return false;
  });
  new TEventHook(BackTree->viewport(), [this](QEvent* event) {
    if (IsOtherButtonMouse(event)) return true;
    if (IsLeftDoubleClick(event)) BackTreeDblClick();
    return false;
  });
  connect(ImageList2, &TImageList::Changed, this, [this] {
    const QIcon set = NodeIcon(ImageList2, kSetPicture);
    const QIcon copy = NodeIcon(ImageList2, kCopyPicture);
    for (int i = 0; i < BackTree->topLevelItemCount(); ++i) {
      QTreeWidgetItem* node = BackTree->topLevelItem(i);
      node->setIcon(0, set);
      for (int c = 0; c < node->childCount(); ++c) node->child(c)->setIcon(0, copy);
    }
  });
}

namespace {

// The copies the commands act on: in the list the selected rows, top to
// bottom; in the tree every copy of a selected set and every selected copy,
// in tree order.
TStringList SelectedBackupCopies(const TForm1& form) {
  TStringList copies;
  if (!form.BackTree->isHidden()) {
    CollectSelectedTreePaths(TreeViewOf(form.BackTree), copies);
    return copies;
  }
  for (int r = 0; r < form.BackupList->count(); ++r) {
    const QListWidgetItem* row = form.BackupList->item(r);
    if (row->isSelected()) copies.Add(FromQ(row->text()));
  }
  return copies;
}

}  // namespace

void TForm1::TabSheet6Show() {
  std::vector<AnsiString> rows;
  // Asked for again while a scan runs: that scan starts over and fills the views.
  if (!ScanBackupCopies(rows)) return;
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(rows.size()));
  for (const AnsiString& row : rows) texts << ToQ(row);
  BackupList->clear();
  BackupList->addItems(texts);
  FillBackTree();
}

void TForm1::FillBackTree() {
  BackTree->clear();
  std::vector<AnsiString> rows;
  rows.reserve(BackupList->count());
  for (int r = 0; r < BackupList->count(); ++r) rows.push_back(FromQ(BackupList->item(r)->text()));
  const TTreeView tree = GroupBackupCopies(rows);

  const QIcon setIcon = NodeIcon(ImageList2, kSetPicture);
  const QIcon copyIcon = NodeIcon(ImageList2, kCopyPicture);
  QList<QTreeWidgetItem*> nodes;
  nodes.reserve(static_cast<qsizetype>(tree.Nodes.size()));
  int position = 0;
  auto make = [&](QTreeWidgetItem* parent, const AnsiString& text, const QIcon& icon) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem();
    item->setText(0, ToQ(text));
    item->setIcon(0, icon);
    item->setData(0, kPositionRole, position++);
    return item;
  };
  for (const TTreeNode& node : tree.Nodes) {
    QTreeWidgetItem* set = make(nullptr, node.Text, setIcon);
    for (const TTreeNode& child : node.Children) make(set, child.Text, copyIcon);
    nodes << set;
  }
  // Added collapsed; nothing is selected.
  BackTree->addTopLevelItems(nodes);
}

void TForm1::cbShowTreeClick() {
  const bool tree = cbShowTree->isChecked();
  BackTree->setVisible(tree);
  BackupList->setVisible(!tree);
}

TForm1::TBackNodeLook TForm1::BackTreeCustomDrawItem(const QTreeWidgetItem* Node, bool Selected) const {
  if (Selected) return {SelColor[kBackupSlot], SelFont[kBackupSlot]};
  const int position = Node ? Node->data(0, kPositionRole).toInt() : 0;
  return {position % 2 == 1 ? Color2[kBackupSlot] : ControlColor(BackupList), ControlFont(BackTree)};
}

void TForm1::BackMenuPopup() {
  const bool any = BackTree->isHidden() ? !BackupList->selectedItems().isEmpty() : !BackTree->selectedItems().isEmpty();
  for (QAction* item : {N73, N75, N77}) item->setEnabled(any);
}

void TForm1::N73Click() { OpenBackupCopies(FromQ(Edit1->text()), SelectedBackupCopies(*this)); }

void TForm1::N75Click() { RestoreBackupCopies(SelectedBackupCopies(*this)); }

void TForm1::N77Click() {
  if (DeleteBackupCopies(SelectedBackupCopies(*this))) TabSheet6Show();
}

void TForm1::BackupListDblClick() { N73Click(); }

void TForm1::BackTreeDblClick() { N73Click(); }
