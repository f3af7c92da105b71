// The profiles tab: its controls, its two menus, the profile's rows with
// their states, the info panel and its commands.

#include <QItemSelectionModel>
#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <vector>

#include "core/Profile_Izbr_Function.h"
#include "forms/look/ListClicks.h"
#include "forms/look/PictureBox.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "forms/main/MainFormBuild.h"

using namespace mainform;

namespace {

// Where a row's state picture ends, from the row's left edge: a click left
// of it steps the state.
constexpr int kStateStripWidth = 17;

// Where in the list's viewport the mouse event that runs the click or
// double-click handler happened; none while the keyboard runs them.
std::optional<int> clickX;

// True when the mouse event running the handler hit the rows' state pictures.
bool ClickOnStatePicture(const QListWidget* list) {
  // The first row's left edge is used for every row. With that edge at x 2, a click at x 18 hits
  // the picture (18 < 19) and one at x 19 does not. When there is no mouse position, as when keys
  // run the handler, or when there are no rows, nothing is hit.
  if (!clickX || list->count() == 0) return false;
  return *clickX < list->visualItemRect(list->item(0)).left() + kStateStripWidth;
}

// Runs a handler of the entry list with the position of the mouse event
// that runs it, for ClickOnStatePicture.
void RunAt(TForm1& form, void (TForm1::*handler)(), TListClickAt at) {
  // The guard clears the position on every way out of the handler, an exception too, so a later
  // keyboard-run handler never sees an old click.
  clickX = at ? std::optional<int>(at->x()) : std::nullopt;
  const auto reset = qScopeGuard([] { clickX.reset(); });
  (form.*handler)();
}

TStringList LinesOf(const QPlainTextEdit* memo) {
  TStringList lines;
  FromQLines(MemoLines(memo), lines);
  return lines;
}

}  // namespace

// Widgets are created into their layouts first, and ConnectProfilesTab runs last, once every
// control it connects exists. Both splitter sides get ProfSplitter's MinSize as their least width.
void TForm1::BuildProfilesTab() {
  VBox(TabSheet4, 2)->addWidget(ProfSplitter = new TSplitter(TabSheet4, "ProfSplitter", Qt::Horizontal, 241, 3));

  // Left: the profiles and the entries of the chosen profile.
  GroupBox13 = GroupBox(ProfSplitter, "GroupBox13", "Профиль:");
  GroupBox13->setMinimumWidth(ProfSplitter->MinSize);
  auto* left = BoxLayout(GroupBox13);
  ComboBox1 = StyledCombo(GroupBox13, "ComboBox1", clWindow);
  left->addWidget(ComboBox1);
  BitBtn3 = Button(GroupBox13, "BitBtn3", "Действия Профиль", QSize(113, 25));
  left->addWidget(BitBtn3, 0, Qt::AlignLeft);
  GroupBox14 = GroupBox(GroupBox13, "GroupBox14", "Параметры:");
  listParamProf = StyledList(GroupBox14, "listParamProf", clWindow, true);
  Fill(GroupBox14, listParamProf);
  left->addWidget(GroupBox14, 1);

  // Right: the description and the info panel of the entry shown.
  ProfPanel = new QWidget(ProfSplitter);
  ProfPanel->setObjectName("ProfPanel");
  ProfPanel->setMinimumWidth(ProfSplitter->MinSize);
  auto* panel = VBox(ProfPanel, 0, 2);

  GroupBox28 = GroupBox(ProfPanel, "GroupBox28", "Описание профиля:");
  Memo5 = Memo(GroupBox28, "Memo5", clWindow, true);
  Fill(GroupBox28, Memo5);
  panel->addWidget(GroupBox28, 1);

  auto* middle = new QHBoxLayout;
  middle->setSpacing(4);
  panel->addLayout(middle);

  GroupBox26 = GroupBox(ProfPanel, "GroupBox26", "Иконка:");
  GroupBox26->setFixedWidth(129);
  auto* icon = BoxLayout(GroupBox26);
  Bevel2 = new QFrame(GroupBox26);
  Bevel2->setObjectName("Bevel2");
  Bevel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Bevel2->setFixedSize(113, 217);
  Image2 = new QLabel(Bevel2);
  Image2->setObjectName("Image2");
  // Image2 is two pixels smaller than Bevel2 each way and set one pixel in, so the raised frame
  // stays visible around the picture.
  Image2->setGeometry(1, 1, 111, 215);
  Image2->setAlignment(Qt::AlignCenter);
  icon->addWidget(Bevel2, 0, Qt::AlignHCenter);
  icon->addStretch(1);
  auto* pictureButtons = new QHBoxLayout;
  SpeedButton20 = SpeedButton(GroupBox26, "SpeedButton20", QSize(41, 22), Glyph("PictureClear.png"));
  SpeedButton19 = SpeedButton(GroupBox26, "SpeedButton19", QSize(41, 22), Glyph("PictureOpen.png"));
  pictureButtons->addWidget(SpeedButton20);
  pictureButtons->addStretch(1);
  pictureButtons->addWidget(SpeedButton19);
  icon->addLayout(pictureButtons);
  middle->addWidget(GroupBox26);

  GroupBox17 = GroupBox(ProfPanel, "GroupBox17", "Информация:");
  auto* info = BoxLayout(GroupBox17, 2);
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
  Memo6->setFixedHeight(44);
  info->addWidget(Memo6);
  Button1 = Button(GroupBox17, "Button1", "Сохранить", QSize(87, 25));
  // Save stays off until an edit of the panel or description turns it on.
  Button1->setEnabled(false);
  info->addWidget(Button1, 0, Qt::AlignLeft);
  middle->addWidget(GroupBox17, 1);

  auto* apply = new QHBoxLayout;
  panel->addLayout(apply);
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

  // The left side keeps its width while the window resizes, and the right side takes the rest. 241
  // and 380 are only the starting widths.
  ProfSplitter->setStretchFactor(0, 0);
  ProfSplitter->setStretchFactor(1, 1);
  ProfSplitter->setSizes({241, 380});
  ConnectProfilesTab();
}

void TForm1::ConnectProfilesTab() {
  connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
  // A left press on a row shows it and may step its state, a key or a drag
  // that moves the rows only shows; keys held in the list step nothing.
  // Other buttons than the left move nothing, as in a list box.
  new TListClicks(
      listParamProf, [this](TListClickAt at) { RunAt(*this, &TForm1::listParamProfClick, at); },
      [this](TListClickAt at) { RunAt(*this, &TForm1::listParamProfDblClick, at); },
      {.oncePerPress = true, .keyDown = [this] { listParamProfKeyDown(); }, .keyUp = [this] { listParamProfKeyUp(); }});
  OnRealTextChange(Memo5, memo5Text_, this, [this] { Memo5Change(); });
  OnRealTextChange(Memo6, memo6Text_, this, [this] { Memo6Change(); });
  // Only the user's click: showing a profile sets the box without writing.
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(SpeedButton19, &QToolButton::clicked, this, &TForm1::SpeedButton19Click);
  connect(SpeedButton20, &QToolButton::clicked, this, &TForm1::SpeedButton20Click);
}

// KeepList false forgets the profile's rows, description and shown entry (profShownIndex_ 0 means
// none). KeepList true keeps them and makes the entry's edits and value writable. The picture
// buttons work only with KeepList true, and Apply and Safe work only while a profile is chosen.
void TForm1::ResetProfInfo(bool KeepList) {
  const bool hasProfile = !ComboBox1->currentText().isEmpty();
  if (!KeepList) {
    listParamProf->clear();
    Memo5->clear();
  }
  Memo5->setReadOnly(!hasProfile);
  for (TLabeledEdit* edit : {LabeledEdit1, LabeledEdit2, LabeledEdit3}) {
    edit->clear();
    edit->setReadOnly(!KeepList);
  }
  Memo6->clear();
  Memo6->setReadOnly(!KeepList);
  if (!KeepList) {
    LoadPictureFile("", Image2, Image3->pixmap());
    profShownIndex_ = 0;
    profShownIcon_.clear();
  }
  SpeedButton19->setEnabled(KeepList);
  SpeedButton20->setEnabled(KeepList);
  // Clearing the edits and memo above runs their change handlers, which can turn Save on unless
  // FillingPanel is set, so it is turned off after them.
  Button1->setEnabled(false);
  Button2->setEnabled(hasProfile);
  CheckBox1->setEnabled(hasProfile);
}

// ProfStates is taken from the same view as the rows, so state i belongs to row i. An empty
// profile name stops after the reset, with nothing listed.
void TForm1::ComboBox1Change() {
  ResetProfInfo(false);
  const AnsiString profile = FromQ(ComboBox1->currentText());
  if (profile.empty()) return;
  TProfileView view;
  ReadProfileView(profile, view);
  ProfStates = view.States;
  QStringList rows;
  rows.reserve(static_cast<int>(view.Rows.size()));
  for (const AnsiString& row : view.Rows) rows << ToQ(row);
  listParamProf->addItems(rows);
  // The focus frame starts on the first row without selecting it.
  if (listParamProf->count() > 0)
    listParamProf->selectionModel()->setCurrentIndex(listParamProf->model()->index(0, 0),
                                                     QItemSelectionModel::NoUpdate);
  CheckBox1->setChecked(view.Safe);
  SetMemoLines(Memo5, ToQLines(view.Description));
  // Setting Memo5's lines runs Memo5Change, which turns Save on because FillingPanel is false
  // here, so it is turned off again.
  Button1->setEnabled(false);
}

// FillingPanel stays true for the whole handler, every return included, so setting the panel's
// texts does not turn Save on.
void TForm1::listParamProfClick() {
  FillingPanel = true;
  const auto filled = qScopeGuard([] { FillingPanel = false; });
  if (listParamProf->count() == 0) return;
  const AnsiString profile = FromQ(ComboBox1->currentText());
  // With no current row (-1), the first row is shown.
  const int row = std::max(listParamProf->currentRow(), 0);
  // A state steps only on a mouse press on a selected row's picture with no key held, and only for
  // a row that ProfStates covers.
  if (!ProfListKeyDown && listParamProf->item(row)->isSelected() && ClickOnStatePicture(listParamProf) &&
      static_cast<std::size_t>(row) < ProfStates.size()) {
    // The icon changes only once the file holds the new state.
    if (StepProfParState(profile, row, ProfStates[row])) ProfStates[row] = NextProfState(ProfStates[row]);
    listParamProf->viewport()->update();
  }
  TProfPar entry;
  entry.Profile = profile;
  // Entries are numbered from 1: row 0 is entry 1. That is also the number kept in profShownIndex_
  // for the picture buttons and Save.
  entry.Index = row + 1;
  ReadProfPar(entry);
  // The reset comes after ReadProfPar and before the edits are filled, clearing what the previous
  // entry left.
  ResetProfInfo(true);
  LabeledEdit3->setText(ToQ(entry.QuelmorParam.FileName));
  LabeledEdit1->setText(ToQ(entry.QuelmorParam.Section));
  LabeledEdit2->setText(ToQ(entry.QuelmorParam.Param));
  SetMemoLines(Memo6, {ToQ(entry.QuelmorParam.Value)});
  LoadPictureFile(entry.Icon, Image2, Image3->pixmap());
  profShownIndex_ = row + 1;
  profShownIcon_ = entry.Icon;
  Button1->setEnabled(false);
}

// The file opens only for a mouse double-click off the state pictures while the menu's open item
// is enabled. Otherwise the double-click runs as a click, which on a row's picture can step the
// state once more.
void TForm1::listParamProfDblClick() {
  if (NProfOpenF->isEnabled() && clickX && !ClickOnStatePicture(listParamProf)) {
    NProfOpenFClick();
  } else {
    listParamProfClick();
  }
}

// While a key is held, ProfListKeyDown keeps listParamProfClick from stepping a state.
void TForm1::listParamProfKeyDown() { ProfListKeyDown = true; }
void TForm1::listParamProfKeyUp() { ProfListKeyDown = false; }

// Rows are passed 0-based in list order. Only the rows SetProfParStates returns get the new state
// in ProfStates, and rows past its end are skipped.
void TForm1::SetProfParState(TProfState State) {
  std::vector<int> rows;
  for (int r = 0; r < listParamProf->count(); ++r)
    if (listParamProf->item(r)->isSelected()) rows.push_back(r);
  // The icons follow only what the file took.
  for (int r : SetProfParStates(FromQ(ComboBox1->currentText()), rows, State))
    if (static_cast<std::size_t>(r) < ProfStates.size()) ProfStates[r] = State;
  listParamProf->viewport()->update();
}

// Save is turned off first, so it stays off even when no profile is chosen. With no row selected,
// 0 goes in place of the shown entry's number.
void TForm1::Button1Click() {
  Button1->setEnabled(false);
  const AnsiString profile = FromQ(ComboBox1->currentText());
  if (profile.empty()) return;
  const bool anySelected = !listParamProf->selectedItems().isEmpty();
  SaveProfilePanel(profile, LinesOf(Memo5), anySelected ? profShownIndex_ : 0, FromQ(LabeledEdit3->text()),
                   FromQ(LabeledEdit1->text()), FromQ(LabeledEdit2->text()), LinesOf(Memo6));
}

void TForm1::CheckBox1Click() { WriteProfileSafe(FromQ(ComboBox1->currentText()), CheckBox1->isChecked()); }

void TForm1::Button2Click() { ApplyProfile(FromQ(ComboBox1->currentText()), true, cbBackupPI->isChecked()); }

// Any change of the three entry edits turns Save on unless the panel is being filled, and it
// always redraws the profile panel's lamps.
void TForm1::LabeledEdit3Change() {
  if (!FillingPanel) Button1->setEnabled(true);
  UpdateLamps(false);
}
void TForm1::LabeledEdit1Change() { LabeledEdit3Change(); }
void TForm1::LabeledEdit2Change() { LabeledEdit3Change(); }

// The description and value memos turn Save on the same way but touch no lamp.
void TForm1::Memo6Change() {
  if (!FillingPanel) Button1->setEnabled(true);
}
void TForm1::Memo5Change() { Memo6Change(); }

// Works only while an entry is shown. An empty path, or a picture that fails to load, leaves the
// profile and profShownIcon_ as they were.
void TForm1::SpeedButton19Click() {
  if (profShownIndex_ < 1) return;
  const AnsiString path = OpenPictureDialog1(profShownIcon_);
  if (path.empty()) return;
  if (!LoadPictureFile(path, Image2, Image3->pixmap())) return;
  SetProfParIcon(FromQ(ComboBox1->currentText()), profShownIndex_, path);
  profShownIcon_ = path;
}

// Clears the shown picture and writes an empty icon path for the shown entry; nothing happens
// while no entry is shown.
void TForm1::SpeedButton20Click() {
  if (profShownIndex_ < 1) return;
  LoadPictureFile("", Image2, Image3->pixmap());
  SetProfParIcon(FromQ(ComboBox1->currentText()), profShownIndex_, "");
  profShownIcon_.clear();
}

// Picture numbers index the lists made in CreateImageLists. ImageList1 holds 19 pictures (0 to 18,
// so rename uses the last), ImageList2 holds 18, and ilChkBoxBmp holds 3, whose pictures 0, 1 and
// 2 match the three processing items. ConnectProfilesMenus runs last, after every item exists.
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
  // listParamProfDblClick checks this item's enabled state before opening a file.
  SetDefaultItem(ProfParMenu, NProfOpenF);
  N54 = AddItem(ProfParMenu, "N54", "Переименовать", ImageList1, 18, QKeySequence(Qt::CTRL | Qt::Key_R));
  N55 = AddItem(ProfParMenu, "N55", "-");
  N56 = AddItem(ProfParMenu, "N56", "Копировать", ImageList1, 7, QKeySequence(Qt::CTRL | Qt::Key_C));
  N57 = AddItem(ProfParMenu, "N57", "Переместить", ImageList1, 8, QKeySequence(Qt::CTRL | Qt::Key_M));
  N58 = AddItem(ProfParMenu, "N58", "-");
  N59 = AddItem(ProfParMenu, "N59", "Копировать в Избранное", ImageList1, 7,
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
  N60 = AddItem(ProfParMenu, "N60", "Переместить в Избранное", ImageList1, 8,
                QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
  N61 = AddItem(ProfParMenu, "N61", "-");
  // N62Menu and N81Menu are the submenus held by N62 and N81; the items that follow each are added
  // to the submenu, not to ProfParMenu.
  N62Menu = AddSubmenu(ProfParMenu, N62, "N62", "Установить", ImageList1, 10);
  N67 = AddItem(N62Menu, "N67", "Имя Файла", ImageList2, 8, QKeySequence(Qt::CTRL | Qt::Key_F));
  N68 = AddItem(N62Menu, "N68", "Имя Секции", ImageList2, 10, QKeySequence(Qt::CTRL | Qt::Key_S));
  N69 = AddItem(N62Menu, "N69", "Имя Параметра", ImageList2, 12, QKeySequence(Qt::CTRL | Qt::Key_P));
  N70 = AddItem(N62Menu, "N70", "Значение", ImageList2, 13, QKeySequence(Qt::CTRL | Qt::Key_V));
  N81Menu = AddSubmenu(ProfParMenu, N81, "N81", "Обработка", ilChkBoxBmp, 1);
  N82 = AddItem(N81Menu, "N82", "Не обрабатывать", ilChkBoxBmp, 0, QKeySequence(Qt::CTRL | Qt::Key_E));
  N83 = AddItem(N81Menu, "N83", "Записывать", ilChkBoxBmp, 1, QKeySequence(Qt::CTRL | Qt::Key_W));
  N84 = AddItem(N81Menu, "N84", "Удалять", ilChkBoxBmp, 2, QKeySequence(Qt::CTRL | Qt::Key_D));
  N63 = AddItem(ProfParMenu, "N63", "-");
  Backup4 = AddItem(ProfParMenu, "Backup4", "Backup", ImageList1, 15, QKeySequence(Qt::CTRL | Qt::Key_B));
  N85 = AddItem(ProfParMenu, "N85", "-");
  N64 = AddItem(ProfParMenu, "N64", "Удалить", ImageList1, 6, QKeySequence(Qt::Key_Delete));
  AttachListMenu(listParamProf, ProfParMenu);
  ConnectProfilesMenus();
}
