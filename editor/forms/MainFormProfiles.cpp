// The profiles tab: its controls and its two menus.

#include "forms/MainForm.h"
#include "forms/MainFormBuild.h"
#include "forms/QtAnsi.h"
#include "forms/VclLook.h"

using namespace mainform;

// Builds the profiles tab inside TabSheet4 as a horizontal splitter with two panes. The left pane
// holds the profile chooser, its action button and the entry list. The right pane holds the
// description, the icon, the info fields and the apply row. Only widgets and layouts are made
// here. listParamProf must already exist when BuildProfilesMenus attaches ProfParMenu to it.
void TForm1::BuildProfilesTab() {
  VBox(TabSheet4, 2)->addWidget(ProfSplitter = new TSplitter(TabSheet4, "ProfSplitter", Qt::Horizontal, 241, 3));

  // Left: the profiles and the entries of the chosen profile.
  GroupBox13 = GroupBox(ProfSplitter, "GroupBox13", "Профиль:");
  // Both panes take the splitter's MinSize as their minimum width, so the two sides share one
  // lower bound.
  GroupBox13->setMinimumWidth(ProfSplitter->MinSize);
  auto* left = BoxLayout(GroupBox13);
  ComboBox1 = StyledCombo(GroupBox13, "ComboBox1", clWindow);
  left->addWidget(ComboBox1);
  BitBtn3 = Button(GroupBox13, "BitBtn3", "Действия Профиль", QSize(113, 25));
  left->addWidget(BitBtn3, 0, Qt::AlignLeft);
  GroupBox14 = GroupBox(GroupBox13, "GroupBox14", "Параметры:");
  listParamProf = StyledList(GroupBox14, "listParamProf", clWindow, true);
  Fill(GroupBox14, listParamProf);
  // Stretch 1 gives the entry group all the height the left column gains, while the combo box and
  // the button keep their natural height.
  left->addWidget(GroupBox14, 1);

  // Right: the description and the info panel of the entry shown.
  ProfPanel = new QWidget(ProfSplitter);
  ProfPanel->setObjectName("ProfPanel");
  ProfPanel->setMinimumWidth(ProfSplitter->MinSize);
  auto* panel = VBox(ProfPanel, 0, 2);

  GroupBox28 = GroupBox(ProfPanel, "GroupBox28", "Описание профиля:");
  Memo5 = Memo(GroupBox28, "Memo5", clWindow, true);
  Fill(GroupBox28, Memo5);
  // Only the description group gets a stretch in the right column. The middle row and the apply
  // row stay at their natural height when the window grows.
  panel->addWidget(GroupBox28, 1);

  auto* middle = new QHBoxLayout;
  middle->setSpacing(4);
  panel->addLayout(middle);

  GroupBox26 = GroupBox(ProfPanel, "GroupBox26", "Иконка:");
  // The icon column is fixed at 129 px, so only GroupBox17 (stretch 1 in the middle row) widens
  // with the pane.
  GroupBox26->setFixedWidth(129);
  auto* icon = BoxLayout(GroupBox26);
  Bevel2 = new QFrame(GroupBox26);
  Bevel2->setObjectName("Bevel2");
  Bevel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  // The bevel is 113×217 and the image sits 1 px inside it at 111×215. That leaves a 1 px frame on
  // every side: 1 + 111 + 1 = 113 and 1 + 215 + 1 = 217.
  Bevel2->setFixedSize(113, 217);
  Image2 = new QLabel(Bevel2);
  Image2->setObjectName("Image2");
  Image2->setGeometry(1, 1, 111, 215);
  Image2->setAlignment(Qt::AlignCenter);
  icon->addWidget(Bevel2, 0, Qt::AlignHCenter);
  // This stretch pushes the row of picture buttons to the bottom of the icon box, below the bevel.
  icon->addStretch(1);
  auto* pictureButtons = new QHBoxLayout;
  SpeedButton20 = SpeedButton(GroupBox26, "SpeedButton20", QSize(41, 22), Glyph("PictureClear.png"));
  SpeedButton19 = SpeedButton(GroupBox26, "SpeedButton19", QSize(41, 22), Glyph("PictureOpen.png"));
  pictureButtons->addWidget(SpeedButton20);
  // The stretch between the two buttons puts SpeedButton20 at the left edge and SpeedButton19 at
  // the right edge.
  pictureButtons->addStretch(1);
  pictureButtons->addWidget(SpeedButton19);
  icon->addLayout(pictureButtons);
  middle->addWidget(GroupBox26);

  GroupBox17 = GroupBox(ProfPanel, "GroupBox17", "Информация:");
  auto* info = BoxLayout(GroupBox17, 2);
  // Each of the three info fields gets its own lamp. The lamp is created first because LabeledEdit
  // takes it as an argument.
  iLampPF = Lamp(GroupBox17, "iLampPF");
  LabeledEdit3 = LabeledEdit(GroupBox17, info, "LabeledEdit3", "Файл:", clWindow, iLampPF);
  info->addSpacing(4);
  iLampPS = Lamp(GroupBox17, "iLampPS");
  LabeledEdit1 = LabeledEdit(GroupBox17, info, "LabeledEdit1", "Секция:", clWindow, iLampPS);
  info->addSpacing(4);
  iLampPP = Lamp(GroupBox17, "iLampPP");
  LabeledEdit2 = LabeledEdit(GroupBox17, info, "LabeledEdit2", "Параметр:", clWindow, iLampPP);
  info->addSpacing(4);
  Label2 = new QLabel(Q("Значение:"), GroupBox17);
  Label2->setObjectName("Label2");
  info->addWidget(Label2);
  Memo6 = Memo(GroupBox17, "Memo6", clWindow, true);
  // The value memo is held at 44 px, so the middle row's height comes from the icon box and the
  // info fields, not from this memo.
  Memo6->setFixedHeight(44);
  info->addWidget(Memo6);
  Button1 = Button(GroupBox17, "Button1", "Сохранить", QSize(87, 25));
  // The save button starts disabled, and nothing in this file enables it.
  Button1->setEnabled(false);
  info->addWidget(Button1, 0, Qt::AlignLeft);
  middle->addWidget(GroupBox17, 1);

  auto* apply = new QHBoxLayout;
  panel->addLayout(apply);
  // The bold font is copied from the panel's own font, so the check box and the apply button
  // differ from their neighbours only in weight.
  QFont bold = ProfPanel->font();
  bold.setBold(true);
  CheckBox1 = new QCheckBox(Q("Безопасный"), ProfPanel);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setFont(bold);
  apply->addWidget(CheckBox1);
  apply->addStretch(1);
  Button2 = Button(ProfPanel, "Button2", "Применить", QSize(129, 41));
  Button2->setFont(bold);
  Button2->setToolTip(Q("Применить текущий профиль"));
  apply->addWidget(Button2);

  // The left pane keeps its width when the window is resized, and the right pane takes the whole
  // change. 241 and 380 are only the starting widths.
  ProfSplitter->setStretchFactor(0, 0);
  ProfSplitter->setStretchFactor(1, 1);
  ProfSplitter->setSizes({241, 380});
}

// Builds the two profile menus. Every AddItem result is stored in a member, separators included,
// so other code can reach each entry by its name. Icons come from ImageList1 by index, except in
// the two submenus. Only ProfParMenu is attached here, to the entry list.
void TForm1::BuildProfilesMenus() {
  ProfMenu = new QMenu(this);
  ProfMenu->setObjectName("ProfMenu");
  N10 = AddItem(ProfMenu, "N10", "Переименовать", ImageList1, 18);
  N11 = AddItem(ProfMenu, "N11", "-");
  N12 = AddItem(ProfMenu, "N12", "Копировать", ImageList1, 7);
  N13 = AddItem(ProfMenu, "N13", "Переместить", ImageList1, 8);
  N14 = AddItem(ProfMenu, "N14", "-");
  N15 = AddItem(ProfMenu, "N15", "Копировать в избранное", ImageList1, 7);
  N16 = AddItem(ProfMenu, "N16", "Переместить в избранное", ImageList1, 8);
  N32 = AddItem(ProfMenu, "N32", "-");
  N33 = AddItem(ProfMenu, "N33", "Обновить", ImageList1, 9);
  N71 = AddItem(ProfMenu, "N71", "-");
  Backup3 = AddItem(ProfMenu, "Backup3", "Backup", ImageList1, 15);
  N72 = AddItem(ProfMenu, "N72", "-");
  N29 = AddItem(ProfMenu, "N29", "Удалить", ImageList1, 6);

  ProfParMenu = new QMenu(this);
  ProfParMenu->setObjectName("ProfParMenu");
  NProfOpenF = AddItem(ProfParMenu, "NProfOpenF", "Открыть файл", ImageList1, 5, QKeySequence(Qt::CTRL | Qt::Key_O));
  // The open-file entry becomes the menu's default item. SetDefaultItem needs the item to exist,
  // so it comes after that entry's AddItem call.
  SetDefaultItem(ProfParMenu, NProfOpenF);
  N54 = AddItem(ProfParMenu, "N54", "Переименовать", ImageList1, 18, QKeySequence(Qt::CTRL | Qt::Key_R));
  N55 = AddItem(ProfParMenu, "N55", "-");
  N56 = AddItem(ProfParMenu, "N56", "Копировать", ImageList1, 7, QKeySequence(Qt::CTRL | Qt::Key_C));
  N57 = AddItem(ProfParMenu, "N57", "Переместить", ImageList1, 8, QKeySequence(Qt::CTRL | Qt::Key_M));
  N58 = AddItem(ProfParMenu, "N58", "-");
  // N59 and N60 add Alt to the Ctrl+C and Ctrl+M of N56 and N57, so all four shortcuts stay
  // distinct within the menu.
  N59 = AddItem(ProfParMenu, "N59", "Копировать в Избранное", ImageList1, 7,
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
  N60 = AddItem(ProfParMenu, "N60", "Переместить в Избранное", ImageList1, 8,
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
  N61 = AddItem(ProfParMenu, "N61", "-");
  // The four entries that follow go into N62Menu, the menu returned here. Their icons come from
  // ImageList2 instead of ImageList1.
  N62Menu = AddSubmenu(ProfParMenu, N62, "N62", "Установить", ImageList1, 10);
  N67 = AddItem(N62Menu, "N67", "Имя Файла", ImageList2, 8, QKeySequence(Qt::CTRL | Qt::Key_F));
  N68 = AddItem(N62Menu, "N68", "Имя Секции", ImageList2, 10, QKeySequence(Qt::CTRL | Qt::Key_S));
  N69 = AddItem(N62Menu, "N69", "Имя Параметра", ImageList2, 12, QKeySequence(Qt::CTRL | Qt::Key_P));
  N70 = AddItem(N62Menu, "N70", "Значение", ImageList2, 13, QKeySequence(Qt::CTRL | Qt::Key_V));
  // This submenu and its three entries take their icons from ilChkBoxBmp. The submenu shows icon
  // 1, the same icon as N83.
  N81Menu = AddSubmenu(ProfParMenu, N81, "N81", "Обработка", ilChkBoxBmp, 1);
  N82 = AddItem(N81Menu, "N82", "Не обрабатывать", ilChkBoxBmp, 0, QKeySequence(Qt::CTRL | Qt::Key_E));
  N83 = AddItem(N81Menu, "N83", "Записывать", ilChkBoxBmp, 1, QKeySequence(Qt::CTRL | Qt::Key_W));
  N84 = AddItem(N81Menu, "N84", "Удалять", ilChkBoxBmp, 2, QKeySequence(Qt::CTRL | Qt::Key_D));
  N63 = AddItem(ProfParMenu, "N63", "-");
  Backup4 = AddItem(ProfParMenu, "Backup4", "Backup", ImageList1, 15, QKeySequence(Qt::CTRL | Qt::Key_B));
  N85 = AddItem(ProfParMenu, "N85", "-");
  N64 = AddItem(ProfParMenu, "N64", "Удалить", ImageList1, 6, QKeySequence(Qt::Key_Delete));
  // The menu is attached only after all its entries exist, so it is complete when it is first
  // shown for listParamProf.
  AttachListMenu(listParamProf, ProfParMenu);
}
