// The favourites tab: its controls, its two menus, the group and entry
// lists, the info panel and its commands.

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <algorithm>

#include "core/All_Dlg.h"
#include "core/Profile_Izbr_Function.h"
#include "forms/dialogs/Choosers.h"
#include "forms/look/ListClicks.h"
#include "forms/look/PictureBox.h"
#include "forms/look/PopupMenus.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "forms/main/MainFormBuild.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"

using namespace mainform;

namespace {

// Sets a flag for the life of the object.
class TFlagScope {
 public:
  // The destructor writes false rather than the earlier value, so if two scopes share one flag,
  // the inner one clears it before the outer one ends.
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }
  // Copies are forbidden, so exactly one object clears the flag.
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& flag_;
};

// Save of the favourites panel: the entry shown, with the panel's help and
// location and the name of its row.
void SaveIzbrPanel(TForm1& form, int index, const AnsiString& name) {
  // An index below 1 means no entry is shown (the reset sets izbrShownIndex_ to 0), and then
  // nothing is written. The Save button is disabled in both cases.
  if (index >= 1) {
    TStringList help;
    FromQLines(MemoLines(form.Memo1), help);
    TIzbr izbr;
    izbr.Group = FromQ(form.ComboBox2->currentText());
    izbr.Index = index;
    izbr.Name = name;
    // Help points to a local list and is valid only during the SaveShownIzbr call.
    izbr.Help = &help;
    izbr.QuelmorParam.FileName = FromQ(form.LabeledEdit5->text());
    // The full path is GamePath followed by the file name exactly as typed in the edit.
    izbr.QuelmorParam.FullPath = GamePath + izbr.QuelmorParam.FileName;
    izbr.QuelmorParam.Section = FromQ(form.LabeledEdit6->text());
    izbr.QuelmorParam.Param = FromQ(form.LabeledEdit7->text());
    SaveShownIzbr(izbr);
  }
  form.BitBtn4->setEnabled(false);
}

// The picture types of the entry pictures, each pattern in both letter
// cases: the file dialog matches names as the file system spells them.
QStringList PictureFilters() {
  struct Kind {
    const char* caption;
    const char* ext;
  };
  // Two entries share the JPEG caption, so that caption appears twice among the single-type
  // filters.
  const Kind kinds[] = {{"Изображение JPEG", "jpg"}, {"Изображение JPEG", "jpeg"},     {"Точечные рисунки", "bmp"},
                        {"Значки", "ico"},           {"Расширенные метафайлы", "emf"}, {"Метафайлы", "wmf"}};
  auto patterns = [](const char* ext) {
    const QString lower = QString::fromLatin1(ext);
    // For example, "jpg" gives "*.jpg *.JPG".
    return QStringLiteral("*.%1 *.%2").arg(lower, lower.toUpper());
  };
  QStringList all, filters;
  for (const Kind& k : kinds) all << patterns(k.ext);
  // The first filter joins all twelve patterns, from "*.jpg *.JPG" through "*.wmf *.WMF", and so
  // shows every picture type at once.
  filters << Q("Все (%1)").arg(all.join(QLatin1Char(' ')));
  for (const Kind& k : kinds) filters << QStringLiteral("%1 (%2)").arg(Q(k.caption), patterns(k.ext));
  return filters;
}

}  // namespace

void TForm1::BuildFavouritesTab() {
  VBox(TabSheet1, 2)->addWidget(IzbrSplitter = new TSplitter(TabSheet1, "IzbrSplitter", Qt::Horizontal, 241, 3));

  // Left: the groups and the favourites of the chosen group.
  GroupBox2 = GroupBox(IzbrSplitter, "GroupBox2", "Раздел:");
  // Each side of the splitter keeps at least the splitter's MinSize, so neither pane can be
  // dragged away.
  GroupBox2->setMinimumWidth(IzbrSplitter->MinSize);
  auto* left = BoxLayout(GroupBox2);
  ComboBox2 = StyledCombo(GroupBox2, "ComboBox2", clHighlightText);
  left->addWidget(ComboBox2);
  BitBtn2 = Button(GroupBox2, "BitBtn2", "Действия Раздел", QSize(113, 25));
  left->addWidget(BitBtn2, 0, Qt::AlignLeft);
  GroupBox3 = GroupBox(GroupBox2, "GroupBox3", "Параметры:");
  ListBox5 = StyledList(GroupBox3, "ListBox5", clWindow, true);
  Fill(GroupBox3, ListBox5);
  left->addWidget(GroupBox3, 1);

  // Right: the info panel of the favourite shown.
  IzbrPanel = new QWidget(IzbrSplitter);
  IzbrPanel->setObjectName("IzbrPanel");
  IzbrPanel->setMinimumWidth(IzbrSplitter->MinSize);
  auto* panel = VBox(IzbrPanel, 0, 2);

  IzbrPanel2 = new QWidget(IzbrPanel);
  IzbrPanel2->setObjectName("IzbrPanel2");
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
  // The value pane keeps its height when the splitter grows and the help pane takes the extra
  // room. They start at 81 and 200 pixels.
  IzbrSplitter2->setStretchFactor(0, 0);
  IzbrSplitter2->setStretchFactor(1, 1);
  IzbrSplitter2->setSizes({81, 200});
  panel->addWidget(IzbrPanel2, 1);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(4);
  panel->addLayout(bottom);

  GroupBox22 = GroupBox(IzbrPanel, "GroupBox22", "Иконка:");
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
  LabeledEdit5 = LabeledEdit(GroupBox5, info, "LabeledEdit5", "Файл:", RGBColor(192, 192, 192), iLampF);
  info->addSpacing(4);
  iLampS = Lamp(GroupBox5, "iLampS");
  LabeledEdit6 = LabeledEdit(GroupBox5, info, "LabeledEdit6", "Секция:", RGBColor(192, 192, 192), iLampS);
  info->addSpacing(4);
  IlampP = Lamp(GroupBox5, "IlampP");
  LabeledEdit7 = LabeledEdit(GroupBox5, info, "LabeledEdit7", "Парамерт:", RGBColor(192, 192, 192), IlampP);
  info->addStretch(1);
  BitBtn4 = Button(GroupBox5, "BitBtn4", "Сохранить", QSize(87, 25));
  // Save and Apply stay disabled until the panel's change handlers enable them.
  BitBtn4->setEnabled(false);
  info->addWidget(BitBtn4, 0, Qt::AlignLeft);
  infoColumn->addWidget(GroupBox5);
  Button3 = Button(IzbrPanel, "Button3", "Применить", QSize(105, 32));
  QFont bold = Button3->font();
  bold.setBold(true);
  Button3->setFont(bold);
  Button3->setEnabled(false);
  infoColumn->addWidget(Button3, 0, Qt::AlignRight);

  // The left pane keeps its width when the window resizes, and the info panel takes the change.
  // They start at 241 and 380 pixels.
  IzbrSplitter->setStretchFactor(0, 0);
  IzbrSplitter->setStretchFactor(1, 1);
  IzbrSplitter->setSizes({241, 380});
  ConnectFavouritesTab();
}

void TForm1::ConnectFavouritesTab() {
  // The activated signal comes only from the user's choice. Program changes go through
  // ReloadFileCombo, which calls the handler itself.
  connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
  // The panel follows every change of the list, the program's too, but for
  // its fills and clears; a click on the row already chosen shows it again.
  // Like a list box it takes the left button only.
  const auto filling = [this] { return izbrFillingList_; };
  // A double click runs through RunMenuCommand rather than being called directly.
  new TListClicks(
      ListBox5, [this](TListClickAt) { ListBox5Click(); },
      [this](TListClickAt) { RunMenuCommand([this] { ListBox5DblClick(); }); },
      {.viewClicks = true, .programChanges = true, .quiet = filling});
  OnRealTextChange(Memo4, memo4Text_, this, [this] { Memo4Change(); });
  OnRealTextChange(Memo1, memo1Text_, this, [this] { Memo1Change(); });
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
  connect(SpeedButton17, &QToolButton::clicked, this, &TForm1::SpeedButton17Click);
  connect(SpeedButton18, &QToolButton::clicked, this, &TForm1::SpeedButton18Click);
}

// Only ComboBox2 (favourites) and ComboBox1 (profiles) are handled, identified by object name. A
// null combo or any other combo returns untouched. The index is remembered before the clear so
// that ComboIndexAfterReload can fall back to it.
void TForm1::ReloadFileCombo(const AnsiString& NameToSelect, QComboBox* Combo) {
  if (Combo == nullptr) return;
  const int remembered = Combo->currentIndex();
  const QString name = Combo->objectName();
  bool favourites;
  if (name == QLatin1String("ComboBox2")) {
    favourites = true;
    ResetIzbrInfo(false);
  } else if (name == QLatin1String("ComboBox1")) {
    favourites = false;
    ResetProfInfo(false);
  } else {
    return;
  }
  TStringList names;
  ListIzbrOrProfNames(names, favourites);
  {
    // The change handler runs once below, as for the user's choice.
    const QSignalBlocker blocker(Combo);
    Combo->clear();
    Combo->addItems(ToQLines(names));
    // The index is chosen from NameToSelect, or else from the remembered index. The blocker stops
    // the set from calling handlers while the list is half built.
    Combo->setCurrentIndex(ComboIndexAfterReload(names, NameToSelect, remembered));
  }
  // The handler runs exactly once, even when the chosen index did not change.
  if (favourites) {
    ComboBox2Change();
  } else {
    ComboBox1Change();
  }
}

// KeepList false is the full reset: the list is emptied, the fields are cleared and made
// read-only, the picture buttons are disabled, the placeholder picture is shown and the shown
// entry is forgotten. KeepList true clears the fields but leaves them editable for an entry that
// is about to be shown. Apply is disabled in both cases, and Save is not touched here.
void TForm1::ResetIzbrInfo(bool KeepList) {
  if (!KeepList) {
    // The flag makes the list's change notifications from the clear skip ListBox5Click.
    const TFlagScope filling(izbrFillingList_);
    ListBox5->clear();
  }
  for (QPlainTextEdit* memo : {Memo4, Memo1}) {
    memo->clear();
    memo->setReadOnly(!KeepList);
  }
  for (TLabeledEdit* edit : {LabeledEdit5, LabeledEdit6, LabeledEdit7}) {
    edit->clear();
    edit->setReadOnly(!KeepList);
  }
  SpeedButton17->setEnabled(KeepList);
  SpeedButton18->setEnabled(KeepList);
  if (!KeepList) {
    // An empty file name shows Image3's pixmap as the placeholder.
    LoadPictureFile("", Image1, Image3->pixmap());
    izbrShownIndex_ = 0;
    izbrShownName_.clear();
    izbrShownIcon_.clear();
  }
  Button3->setEnabled(false);
}

// An empty group name leaves the panel reset and the list empty.
void TForm1::ComboBox2Change() {
  ResetIzbrInfo(false);
  const AnsiString group = FromQ(ComboBox2->currentText());
  if (group.empty()) return;
  TStringList rows;
  ListIzbrRows(group, rows);
  const TFlagScope filling(izbrFillingList_);
  ListBox5->addItems(ToQLines(rows));
  // The focus frame starts on the first row without selecting it.
  if (ListBox5->count() > 0)
    ListBox5->selectionModel()->setCurrentIndex(ListBox5->model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

// FillingPanel stays set for the whole method, so the texts set below do not enable Save or Apply.
// A current row of -1 counts as row 0, and entries are numbered from 1, so row 0 reads Index 1.
void TForm1::ListBox5Click() {
  const TFlagScope filling(FillingPanel);
  const AnsiString group = FromQ(ComboBox2->currentText());
  if (group.empty() || ListBox5->count() == 0) return;
  const int row = std::max(ListBox5->currentRow(), 0);
  TStringList help;
  TIzbr izbr;
  izbr.Group = group;
  izbr.Index = row + 1;
  izbr.Help = &help;
  ReadIzbr(izbr);
  TQuelmorParam param = izbr.QuelmorParam;
  // The value is cleared first so that only what ReadWholeParamFromGameFile finds is shown.
  param.Value.clear();
  ReadWholeParamFromGameFile(param);

  // The reset comes after both reads and before the fields are filled, so the fields are unlocked
  // and empty when the new texts go in.
  ResetIzbrInfo(true);
  SetMemoLines(Memo4, {ToQ(param.Value)});
  SetMemoLines(Memo1, ToQLines(help));
  LabeledEdit5->setText(ToQ(izbr.QuelmorParam.FileName));
  LabeledEdit6->setText(ToQ(izbr.QuelmorParam.Section));
  LabeledEdit7->setText(ToQ(izbr.QuelmorParam.Param));
  LoadPictureFile(izbr.Icon, Image1, Image3->pixmap());
  izbrShownIndex_ = row + 1;
  // Row is at least 0 and the list is not empty, so item(row) exists when the current row is -1 or
  // valid.
  izbrShownName_ = FromQ(ListBox5->item(row)->text());
  izbrShownIcon_ = izbr.Icon;
  BitBtn4->setEnabled(false);
  Button3->setEnabled(false);
}

// Editing the value enables only Apply. Editing the help enables only Save.
void TForm1::Memo4Change() {
  if (!FillingPanel) Button3->setEnabled(true);
}

void TForm1::Memo1Change() {
  if (!FillingPanel) BitBtn4->setEnabled(true);
}

// The lamps are updated even while the panel fills. A user change to the file, section or
// parameter enables both Save and Apply.
void TForm1::LabeledEdit5Change() {
  UpdateLamps(true);
  if (FillingPanel) return;
  BitBtn4->setEnabled(true);
  Button3->setEnabled(true);
}

void TForm1::LabeledEdit6Change() { LabeledEdit5Change(); }
void TForm1::LabeledEdit7Change() { LabeledEdit5Change(); }

void TForm1::Button3Click() {
  // The backup lets window messages run: a second click must wait.
  if (izbrBusy_) return;
  const TFlagScope busy(izbrBusy_);
  TStringList lines;
  FromQLines(MemoLines(Memo4), lines);
  const bool written = ApplyPanelValue(FromQ(LabeledEdit5->text()), FromQ(LabeledEdit6->text()),
                                       FromQ(LabeledEdit7->text()), lines, cbBackupPI->isChecked());
  ShowPlainMessage(written ? Q("Параметр успешно применен!") : Q("ОШИБКА! Параметр не удалось применить!"));
  // After the result message, Save still being enabled means the help or location was changed, so
  // the user is offered a save of the panel as well.
  if (BitBtn4->isEnabled() && AskDlg(Ansi("Сохранение..."), Ansi("Параметр был изменен, сохранить?"), abYesNo) == mrYes)
    SaveIzbrPanel(*this, izbrShownIndex_, izbrShownName_);
  // Apply is disabled whether or not the write succeeded, and it waits for the next edit of the
  // value.
  Button3->setEnabled(false);
}

void TForm1::BitBtn4Click() {
  if (izbrBusy_) return;
  const TFlagScope busy(izbrBusy_);
  SaveIzbrPanel(*this, izbrShownIndex_, izbrShownName_);
}

// The dialog starts in the folder of the shown picture if that folder exists, and otherwise in the
// program folder. It returns the chosen path shortened by ShrinkAppPath, or an empty string on
// cancel.
AnsiString TForm1::OpenPictureDialog1(const AnsiString& ShownPicture) {
  TFileDialog dialog(this, "OpenPictureDialog1");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(PictureFilters());
  // Room for the file list's columns beside the preview.
  dialog.resize(800, 460);
  const AnsiString shownFolder = ShownPicture.empty() ? AnsiString() : ExtractFilePath(ExpandAppPath(ShownPicture));
  const AnsiString folder = !shownFolder.empty() && DirectoryExists(shownFolder) ? shownFolder : ProgramFolder();
  dialog.setDirectory(QString::fromStdString(ToNativePath(folder)));

  auto* preview = new QLabel(&dialog);
  preview->setObjectName("PicturePreview");
  preview->setFixedSize(111, 215);
  preview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  preview->setAlignment(Qt::AlignCenter);
  const QPixmap placeholder = Image3->pixmap();
  LoadPictureFile("", preview, placeholder);
  // The preview is added as a new column to the right, spanning all rows, only when the dialog's
  // layout is a grid. Otherwise the dialog opens without a preview.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
  connect(&dialog, &QFileDialog::currentChanged, preview, [preview, placeholder](const QString& path) {
    const QFileInfo info(path);
    // Folders and non-files clear the preview back to the placeholder.
    LoadPictureFile(info.isFile() ? FromNativePath(path.toStdString()) : AnsiString(), preview, placeholder);
  });

  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return {};
  return ShrinkAppPath(FromNativePath(files.first().toStdString()));
}

// With no entry shown, nothing happens. The new path is stored only if the picture loads, so a
// file that cannot be loaded leaves the entry's icon as it was.
void TForm1::SpeedButton17Click() {
  if (izbrShownIndex_ < 1) return;
  const AnsiString path = OpenPictureDialog1(izbrShownIcon_);
  if (path.empty()) return;
  if (!LoadPictureFile(path, Image1, Image3->pixmap())) return;
  SetIzbrIcon(FromQ(ComboBox2->currentText()), izbrShownIndex_, path);
  izbrShownIcon_ = path;
}

// The entry's icon is set to an empty path and the placeholder is shown.
void TForm1::SpeedButton18Click() {
  if (izbrShownIndex_ < 1) return;
  LoadPictureFile("", Image1, Image3->pixmap());
  SetIzbrIcon(FromQ(ComboBox2->currentText()), izbrShownIndex_, "");
  izbrShownIcon_.clear();
}

// IzbrMenu is built here without being attached to any control, and only IzbrParMenu is attached,
// to ListBox5. Shortcuts are given only on IzbrParMenu's items, and the actions are connected in
// ConnectFavouritesMenus.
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
  // AddSubmenu stores the submenu's item in N53 and returns the submenu, which receives the next
  // four items.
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
  // The submenu's three items come from ImageList1, while the "Установить" items above take their
  // pictures from ImageList2.
  N43Menu = AddSubmenu(IzbrParMenu, N43, "N43", "Удалить из файла игры!!!", ImageList1, 12);
  N45 = AddItem(N43Menu, "N45", "Секцию", ImageList1, 13);
  N46 = AddItem(N43Menu, "N46", "Параметр", ImageList1, 14);
  N47 = AddItem(N43Menu, "N47", "Значение", ImageList1, 11);
  AttachListMenu(ListBox5, IzbrParMenu);
  ConnectFavouritesMenus();
}
