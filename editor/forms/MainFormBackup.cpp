// The backup tab: the list and the tree of the backup copies, and their menu.

#include <QHeaderView>

#include "forms/MainForm.h"
#include "forms/MainFormBuild.h"
#include "forms/QtAnsi.h"
#include "forms/VclLook.h"

using namespace mainform;

// The list and the tree share GroupBox27's layout and one bold font; the tree starts hidden, so
// only the list shows at first.
void TForm1::BuildBackupTab() {
  GroupBox27 = GroupBox(TabSheet6, "GroupBox27", "Список файлов:");
  VBox(TabSheet6, 2)->addWidget(GroupBox27);
  auto* views = BoxLayout(GroupBox27);
  const QFont bold = VclFont(QStringLiteral("MS Sans Serif"), 10, vfsBold);

  BackupList = StyledList(GroupBox27, "BackupList", clWindow, true);
  BackupList->setFont(bold);
  views->addWidget(BackupList);

  BackTree = new QTreeWidget(GroupBox27);
  BackTree->setObjectName("BackTree");
  BackTree->setHeaderHidden(true);
  BackTree->setColumnCount(1);
  BackTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  BackTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  BackTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  BackTree->setIndentation(19);
  BackTree->setFont(bold);
  // The black background comes first, and the palette is read back after it, so the white text is
  // added without losing that background.
  SetControlColor(BackTree, RGBColor(0, 0, 0));
  QPalette pal = BackTree->palette();
  pal.setColor(QPalette::Text, Qt::white);
  BackTree->setPalette(pal);
  BackTree->hide();
  views->addWidget(BackTree);
}

// Uses BackupList and BackTree, so BuildBackupTab must run first. "-" entries are separators, and
// both views open the same menu.
void TForm1::BuildBackupMenu() {
  BackMenu = new QMenu(this);
  BackMenu->setObjectName("BackMenu");
  N73 = AddItem(BackMenu, "N73", "Открыть", ImageList1, 5, QKeySequence(Qt::CTRL | Qt::Key_O));
  // Ctrl+O's Open item is marked as the menu's default.
  SetDefaultItem(BackMenu, N73);
  N74 = AddItem(BackMenu, "N74", "-");
  N75 = AddItem(BackMenu, "N75", "Восстановить", ImageList1, 15, QKeySequence(Qt::Key_Insert));
  N76 = AddItem(BackMenu, "N76", "-");
  N77 = AddItem(BackMenu, "N77", "Удалить", ImageList1, 6, QKeySequence(Qt::Key_Delete));
  AttachListMenu(BackupList, BackMenu);
  AttachListMenu(BackTree, BackMenu);
}
