// The favourites tab: its controls and its two menus.

#include "forms/MainForm.h"
#include "forms/MainFormBuild.h"
#include "forms/QtAnsi.h"
#include "forms/VclLook.h"

using namespace mainform;

// The left pane is built first, then the right one; the splitter's sizes are set at the end, once
// both panes exist.
void TForm1::BuildFavouritesTab() {
  VBox(TabSheet1, 2)->addWidget(IzbrSplitter = new TSplitter(TabSheet1, "IzbrSplitter", Qt::Horizontal, 241, 3));

  // Left: the groups and the favourites of the chosen group.
  GroupBox2 = GroupBox(IzbrSplitter, "GroupBox2", "Раздел:");
  // Both panes take the splitter's MinSize as their minimum width.
  GroupBox2->setMinimumWidth(IzbrSplitter->MinSize);
  auto* left = BoxLayout(GroupBox2);
  ComboBox2 = StyledCombo(GroupBox2, "ComboBox2", clHighlightText);
  left->addWidget(ComboBox2);
  BitBtn2 = Button(GroupBox2, "BitBtn2", "Действия Раздел", QSize(113, 25));
  left->addWidget(BitBtn2, 0, Qt::AlignLeft);
  GroupBox3 = GroupBox(GroupBox2, "GroupBox3", "Параметры:");
  ListBox5 = StyledList(GroupBox3, "ListBox5", clWindow, true);
  Fill(GroupBox3, ListBox5);
  // The stretch of 1 gives GroupBox3, and so ListBox5, all the height left after the combo and the
  // button.
  left->addWidget(GroupBox3, 1);

  // Right: the info panel of the favourite shown.
  IzbrPanel = new QWidget(IzbrSplitter);
  IzbrPanel->setObjectName("IzbrPanel");
  IzbrPanel->setMinimumWidth(IzbrSplitter->MinSize);
  auto* panel = VBox(IzbrPanel, 0, 2);

  IzbrPanel2 = new QWidget(IzbrPanel);
  IzbrPanel2->setObjectName("IzbrPanel2");
  // A vertical splitter places the value box above the help box, and both take its MinSize as
  // their minimum height.
  IzbrSplitter2 = new TSplitter(IzbrPanel2, "IzbrSplitter2", Qt::Vertical, 70, 3);
  VBox(IzbrPanel2)->addWidget(IzbrSplitter2);
  GroupBox11 = GroupBox(IzbrSplitter2, "GroupBox11", "Значение:");
  GroupBox11->setMinimumHeight(IzbrSplitter2->MinSize);
  Memo4 = Memo(GroupBox11, "Memo4", RGBColor(255, 255, 0), true);
  Fill(GroupBox11, Memo4);
  GroupBox4 = GroupBox(IzbrSplitter2, "GroupBox4", "Помощь:");
  GroupBox4->setMinimumHeight(IzbrSplitter2->MinSize);
  Memo1 = Memo(GroupBox4, "Memo1", RGBColor(166, 202, 240), true);
  Fill(GroupBox4, Memo1);
  // Only the help pane grows when the panel gets taller; the value pane starts at 81 and the help
  // pane at 200.
  IzbrSplitter2->setStretchFactor(0, 0);
  IzbrSplitter2->setStretchFactor(1, 1);
  IzbrSplitter2->setSizes({81, 200});
  panel->addWidget(IzbrPanel2, 1);

  // Bottom row: the icon box on the left, a stretch, then the info box with the Apply button under
  // it on the right.
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(4);
  panel->addLayout(bottom);

  GroupBox22 = GroupBox(IzbrPanel, "GroupBox22", "Иконка:");
  // A fixed 129 by 263 box holding a 111 by 215 picture, so the picture area never scales with the
  // panel.
  GroupBox22->setFixedSize(129, 263);
  auto* icon = BoxLayout(GroupBox22);
  Image1 = new QLabel(GroupBox22);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(111, 215);
  Image1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Image1->setAlignment(Qt::AlignCenter);
  icon->addWidget(Image1, 0, Qt::AlignHCenter);
  auto* pictureButtons = new QHBoxLayout;
  SpeedButton18 = SpeedButton(GroupBox22, "SpeedButton18", QSize(41, 22), Glyph("PictureClear.png"));
  SpeedButton17 = SpeedButton(GroupBox22, "SpeedButton17", QSize(41, 22), Glyph("PictureOpen.png"));
  pictureButtons->addWidget(SpeedButton18);
  // The stretch pushes the two picture buttons to opposite ends of the row.
  pictureButtons->addStretch(1);
  pictureButtons->addWidget(SpeedButton17);
  icon->addLayout(pictureButtons);
  bottom->addWidget(GroupBox22, 0, Qt::AlignBottom);
  bottom->addStretch(1);

  auto* infoColumn = new QVBoxLayout;
  infoColumn->setSpacing(5);
  bottom->addLayout(infoColumn);
  GroupBox5 = GroupBox(IzbrPanel, "GroupBox5", "Информация:");
  GroupBox5->setFixedHeight(226);
  GroupBox5->setMaximumWidth(242);
  auto* info = BoxLayout(GroupBox5, 2);
  // Designed 242 wide; narrower only when the panel is squeezed.
  info->addSpacerItem(new QSpacerItem(242 - 8, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));
  iLampF = Lamp(GroupBox5, "iLampF");
  // Each lamp is made before its edit and passed in, so the two are placed together; all three
  // edits share the grey 192, 192, 192.
  LabeledEdit5 = LabeledEdit(GroupBox5, info, "LabeledEdit5", "Файл:", RGBColor(192, 192, 192), iLampF);
  info->addSpacing(4);
  iLampS = Lamp(GroupBox5, "iLampS");
  LabeledEdit6 = LabeledEdit(GroupBox5, info, "LabeledEdit6", "Секция:", RGBColor(192, 192, 192), iLampS);
  info->addSpacing(4);
  IlampP = Lamp(GroupBox5, "IlampP");
  LabeledEdit7 = LabeledEdit(GroupBox5, info, "LabeledEdit7", "Парамерт:", RGBColor(192, 192, 192), IlampP);
  info->addStretch(1);
  BitBtn4 = Button(GroupBox5, "BitBtn4", "Сохранить", QSize(87, 25));
  // Save and Apply start disabled.
  BitBtn4->setEnabled(false);
  info->addWidget(BitBtn4, 0, Qt::AlignLeft);
  infoColumn->addWidget(GroupBox5);
  Button3 = Button(IzbrPanel, "Button3", "Применить", QSize(105, 32));
  // Button3's own font is copied and made bold, so its face and size stay as set.
  QFont bold = Button3->font();
  bold.setBold(true);
  Button3->setFont(bold);
  Button3->setEnabled(false);
  infoColumn->addWidget(Button3, 0, Qt::AlignRight);

  // When the window widens, only the info panel grows; the group pane keeps 241, with 380 to start
  // on the right.
  IzbrSplitter->setStretchFactor(0, 0);
  IzbrSplitter->setStretchFactor(1, 1);
  IzbrSplitter->setSizes({241, 380});
}

// IzbrMenu has no shortcuts and is not attached to any control here. IzbrParMenu is attached to
// ListBox5, so BuildFavouritesTab must run first. The numbers given with ImageList1 and ImageList2
// pick an icon in that list.
void TForm1::BuildFavouritesMenus() {
  IzbrMenu = new QMenu(this);
  IzbrMenu->setObjectName("IzbrMenu");
  N1 = AddItem(IzbrMenu, "N1", "Переименовать", ImageList1, 18);
  N2 = AddItem(IzbrMenu, "N2", "-");
  N3 = AddItem(IzbrMenu, "N3", "Копировать", ImageList1, 7);
  N4 = AddItem(IzbrMenu, "N4", "Переместить", ImageList1, 8);
  N5 = AddItem(IzbrMenu, "N5", "-");
  N6 = AddItem(IzbrMenu, "N6", "Копировать в профиль", ImageList1, 7);
  N7 = AddItem(IzbrMenu, "N7", "Переместить в профиль ", ImageList1, 8);
  N8 = AddItem(IzbrMenu, "N8", "-");
  N31 = AddItem(IzbrMenu, "N31", "Обновить", ImageList1, 9);
  N65 = AddItem(IzbrMenu, "N65", "-");
  BackUp1 = AddItem(IzbrMenu, "BackUp1", "BackUp", ImageList1, 15);
  N30 = AddItem(IzbrMenu, "N30", "-");
  N9 = AddItem(IzbrMenu, "N9", "Удалить", ImageList1, 6);

  IzbrParMenu = new QMenu(this);
  IzbrParMenu->setObjectName("IzbrParMenu");
  nIzbOpenF = AddItem(IzbrParMenu, "nIzbOpenF", "Открыть файл", ImageList1, 5, QKeySequence(Qt::CTRL | Qt::Key_O));
  SetDefaultItem(IzbrParMenu, nIzbOpenF);
  N34 = AddItem(IzbrParMenu, "N34", "Переименовать", ImageList1, 18, QKeySequence(Qt::CTRL | Qt::Key_R));
  N35 = AddItem(IzbrParMenu, "N35", "-");
  N36 = AddItem(IzbrParMenu, "N36", "Копировать", ImageList1, 7, QKeySequence(Qt::CTRL | Qt::Key_C));
  N37 = AddItem(IzbrParMenu, "N37", "Переместить", ImageList1, 8, QKeySequence(Qt::CTRL | Qt::Key_M));
  N38 = AddItem(IzbrParMenu, "N38", "-");
  N39 =
      AddItem(IzbrParMenu, "N39", "Копировать в профиль", ImageList1, 7, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
  N40 =
      AddItem(IzbrParMenu, "N40", "Переместить в профиль", ImageList1, 8, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
  N48 = AddItem(IzbrParMenu, "N48", "-");
  // AddSubmenu fills N53 with the parent item and returns the submenu, which the next four items
  // go into.
  N53Menu = AddSubmenu(IzbrParMenu, N53, "N53", "Установить", ImageList1, 10);
  N50 = AddItem(N53Menu, "N50", "Имя Файла", ImageList2, 8, QKeySequence(Qt::CTRL | Qt::Key_F));
  N51 = AddItem(N53Menu, "N51", "Имя Секции", ImageList2, 10, QKeySequence(Qt::CTRL | Qt::Key_S));
  N52 = AddItem(N53Menu, "N52", "Имя Параметра", ImageList2, 12, QKeySequence(Qt::CTRL | Qt::Key_P));
  N49 = AddItem(N53Menu, "N49", "Значения", ImageList2, 13, QKeySequence(Qt::CTRL | Qt::Key_V));
  N66 = AddItem(IzbrParMenu, "N66", "-");
  Backup2 = AddItem(IzbrParMenu, "Backup2", "Backup", ImageList1, 15, QKeySequence(Qt::CTRL | Qt::Key_B));
  N41 = AddItem(IzbrParMenu, "N41", "-");
  N42 = AddItem(IzbrParMenu, "N42", "Удалить", ImageList1, 6, QKeySequence(Qt::Key_Delete));
  N44 = AddItem(IzbrParMenu, "N44", "-");
  // Same pattern: N43 is the parent item and its three items go into N43Menu.
  N43Menu = AddSubmenu(IzbrParMenu, N43, "N43", "Удалить из файла игры!!!", ImageList1, 12);
  N45 = AddItem(N43Menu, "N45", "Секцию", ImageList1, 13);
  N46 = AddItem(N43Menu, "N46", "Параметр", ImageList1, 14);
  N47 = AddItem(N43Menu, "N47", "Значение", ImageList1, 11);
  // The favourites list opens IzbrParMenu.
  AttachListMenu(ListBox5, IzbrParMenu);
}
