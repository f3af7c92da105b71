// The settings tab: folders, the colour and font panel, the list styles and
// the backup options.

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QSortFilterProxyModel>
#include <array>

#include "core/StdFunct.h"
#include "forms/Application.h"
#include "forms/dialogs/Choosers.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "forms/main/MainFormBuild.h"
#include "forms/main/SettingsFile.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"

using namespace mainform;

namespace {

QCheckBox* CheckBox(QWidget* parent, QBoxLayout* layout, const char* name, const char* caption) {
  auto* box = new QCheckBox(Q(caption), parent);
  box->setObjectName(name);
  layout->addWidget(box);
  return box;
}

QPushButton* StyleButton(QWidget* parent, QBoxLayout* layout, const char* name, const char* caption) {
  auto* button = Button(parent, name, caption);
  button->setFixedHeight(25);
  layout->addWidget(button);
  return button;
}

}  // namespace

void TForm1::BuildSettingsTab() {
  auto* page = VBox(TabSheet5, 4, 4);

  // Folders and the external editor.
  GroupBox8 = GroupBox(TabSheet5, "GroupBox8", "Пути:");
  auto* paths = new QGridLayout(GroupBox8);
  paths->setContentsMargins(6, 2, 6, 4);
  paths->setHorizontalSpacing(6);
  paths->setVerticalSpacing(3);
  auto row = [&](int r, const char* labelName, const char* caption, QLineEdit*& edit, const char* editName,
                 bool editable, QToolButton*& button, const char* buttonName, const char* hint) {
    auto* label = new QLabel(Q(caption), GroupBox8);
    label->setObjectName(labelName);
    edit = new QLineEdit(GroupBox8);
    edit->setObjectName(editName);
    edit->setReadOnly(!editable);
    label->setBuddy(edit);
    button = SpeedButton(GroupBox8, buttonName, QSize(23, 22), {}, "...");
    if (hint) button->setToolTip(Q(hint));
    paths->addWidget(label, r, 0);
    paths->addWidget(edit, r, 1);
    paths->addWidget(button, r, 2);
  };
  row(0, "Label4", "Папка gamedata:", Edit3, "Edit3", false, SpeedButton3, "SpeedButton3", "Выбрать папку");
  row(1, "Label5", "Редактор:", Edit1, "Edit1", true, SpeedButton1, "SpeedButton1", nullptr);
  row(2, "Label6", "Папка Избранного:", Edit4, "Edit4", false, SpeedButton9, "SpeedButton9", "Выбрать папку");
  row(3, "Label7", "Папка Профилей:", Edit5, "Edit5", false, SpeedButton8, "SpeedButton8", nullptr);
  paths->setColumnStretch(1, 1);
  page->addWidget(GroupBox8);

  auto* columns = new QHBoxLayout;
  columns->setSpacing(4);
  page->addLayout(columns);

  // The colour and font panel.
  GroupBox15 = GroupBox(TabSheet5, "GroupBox15", "Настройка цвета и шрифта:");
  auto* look = BoxLayout(GroupBox15);
  auto* groups = new QHBoxLayout;
  look->addLayout(groups);
  auto checkButtons = [](QGroupBox* box, QBoxLayout* layout, QToolButton*& on, const char* onName, QToolButton*& off,
                         const char* offName) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    on = SpeedButton(box, onName, QSize(23, 22), Glyph("CheckAll.png"));
    off = SpeedButton(box, offName, QSize(23, 22), Glyph("UncheckAll.png"));
    buttons->addWidget(on);
    buttons->addWidget(off);
    buttons->addStretch(1);
    layout->addStretch(1);
    layout->addLayout(buttons);
  };
  GroupBox16 = GroupBox(GroupBox15, "GroupBox16", "Избранное");
  auto* fav = BoxLayout(GroupBox16, 1);
  CheckBox3 = CheckBox(GroupBox16, fav, "CheckBox3", "Помощь");
  CheckBox4 = CheckBox(GroupBox16, fav, "CheckBox4", "Файл");
  CheckBox5 = CheckBox(GroupBox16, fav, "CheckBox5", "Секция");
  CheckBox6 = CheckBox(GroupBox16, fav, "CheckBox6", "Параметр");
  CheckBox2 = CheckBox(GroupBox16, fav, "CheckBox2", "Знчение");
  checkButtons(GroupBox16, fav, SpeedButton6, "SpeedButton6", SpeedButton7, "SpeedButton7");
  groups->addWidget(GroupBox16);
  // The middle column keeps the buttons that act on all three groups below
  // the short "Поиск" group.
  auto* middle = new QVBoxLayout;
  middle->setSpacing(4);
  groups->addLayout(middle);
  GroupBox18 = GroupBox(GroupBox15, "GroupBox18", "Поиск");
  auto* find = BoxLayout(GroupBox18, 1);
  CheckBox9 = CheckBox(GroupBox18, find, "CheckBox9", "Значение");
  CheckBox7 = CheckBox(GroupBox18, find, "CheckBox7", "Маска");
  find->addStretch(1);
  middle->addWidget(GroupBox18, 1);
  auto* all = new QHBoxLayout;
  all->setSpacing(2);
  SpeedButton12 = SpeedButton(GroupBox15, "SpeedButton12", QSize(23, 22), Glyph("CheckAll.png"));
  SpeedButton13 = SpeedButton(GroupBox15, "SpeedButton13", QSize(23, 22), Glyph("UncheckAll.png"));
  SpeedButton14 = SpeedButton(GroupBox15, "SpeedButton14", QSize(23, 22), Glyph("InvertAll.png"));
  all->addWidget(SpeedButton12);
  all->addWidget(SpeedButton13);
  all->addWidget(SpeedButton14);
  all->addStretch(1);
  middle->addLayout(all);
  GroupBox19 = GroupBox(GroupBox15, "GroupBox19", "Профили");
  auto* prof = BoxLayout(GroupBox19, 1);
  CheckBox11 = CheckBox(GroupBox19, prof, "CheckBox11", "Описание");
  CheckBox13 = CheckBox(GroupBox19, prof, "CheckBox13", "Файл");
  CheckBox14 = CheckBox(GroupBox19, prof, "CheckBox14", "Сенкция");
  CheckBox15 = CheckBox(GroupBox19, prof, "CheckBox15", "Параметр");
  CheckBox16 = CheckBox(GroupBox19, prof, "CheckBox16", "Значение");
  checkButtons(GroupBox19, prof, SpeedButton10, "SpeedButton10", SpeedButton11, "SpeedButton11");
  groups->addWidget(GroupBox19);

  auto* sample = new QHBoxLayout;
  sample->setSpacing(4);
  look->addLayout(sample);

  GroupBox20 = new QGroupBox(GroupBox15);
  GroupBox20->setObjectName("GroupBox20");
  auto* sampleBox = HBox(GroupBox20, 5, 4);
  Edit2 = new QLineEdit(Q("Аб Ab"), GroupBox20);
  Edit2->setObjectName("Edit2");
  Edit2->setReadOnly(true);
  Edit2->setFrame(false);
  Edit2->setFixedWidth(70);
  // A large sample font shows the beginning of the text, not its end.
  Edit2->setCursorPosition(0);
  sampleBox->addWidget(Edit2, 1);
  Button7 = Button(GroupBox20, "Button7", "Шрифт", QSize(65, 25));
  Button7->setFont(VclFont(QStringLiteral("Times New Roman"), 8, vfsBold | vfsItalic));
  sampleBox->addWidget(Button7);
  Button6 = Button(GroupBox20, "Button6", "Цвет", QSize(65, 25));
  QPalette hot = Button6->palette();
  hot.setColor(QPalette::ButtonText, VclColor(clHotLight));
  Button6->setPalette(hot);
  sampleBox->addWidget(Button6);
  sample->addWidget(GroupBox20, 1);
  GroupBox32 = GroupBox(GroupBox15, "GroupBox32", "Цвет маски иконок");
  auto* mask = HBox(GroupBox32, 4, 4);
  mask->setContentsMargins(6, 2, 6, 4);
  Shape1 = new TShape(GroupBox32, "Shape1");
  Shape1->setFixedSize(25, 25);
  mask->addWidget(Shape1);
  SpeedButton5 = SpeedButton(GroupBox32, "SpeedButton5", QSize(37, 25), {}, "Выб.");
  mask->addWidget(SpeedButton5);
  sample->addWidget(GroupBox32);
  GroupBox15->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  columns->addWidget(GroupBox15);

  // The list styles and the backup options.
  auto* right = new QVBoxLayout;
  right->setSpacing(4);
  columns->addLayout(right, 1);
  GroupBox23 = GroupBox(TabSheet5, "GroupBox23", "Настройка списков:");
  auto* lists = new QGridLayout(GroupBox23);
  lists->setContentsMargins(4, 2, 4, 4);
  lists->setSpacing(4);
  auto styleGroup = [&](QGroupBox*& box, const char* name, const char* caption, int r, int c) {
    box = GroupBox(GroupBox23, name, caption);
    lists->addWidget(box, r, c);
    return BoxLayout(box, 3);
  };
  auto* favStyles = styleGroup(GroupBox24, "GroupBox24", "Избранное", 0, 0);
  BitBtn1 = StyleButton(GroupBox24, favStyles, "BitBtn1", "Раздел");
  BitBtn5 = StyleButton(GroupBox24, favStyles, "BitBtn5", "Параметр");
  favStyles->addStretch(1);
  auto* profStyles = styleGroup(GroupBox25, "GroupBox25", "Профили", 0, 1);
  BitBtn6 = StyleButton(GroupBox25, profStyles, "BitBtn6", "Профиль");
  BitBtn7 = StyleButton(GroupBox25, profStyles, "BitBtn7", "Параметр");
  profStyles->addStretch(1);
  auto* findStyles = styleGroup(GroupBox29, "GroupBox29", "Поиск", 1, 0);
  BitBtn10 = StyleButton(GroupBox29, findStyles, "BitBtn10", "Файл");
  BitBtn8 = StyleButton(GroupBox29, findStyles, "BitBtn8", "Секция");
  BitBtn9 = StyleButton(GroupBox29, findStyles, "BitBtn9", "Параметр");
  findStyles->addStretch(1);
  auto* backupStyles = styleGroup(GroupBox30, "GroupBox30", "Backup", 1, 1);
  Button4 = StyleButton(GroupBox30, backupStyles, "Button4", "Список файлов");
  backupStyles->addStretch(1);
  right->addWidget(GroupBox23);

  right->addStretch(1);

  GroupBox21 = GroupBox(TabSheet5, "GroupBox21", "Настройка Backup");
  auto* backup = new QGridLayout(GroupBox21);
  backup->setContentsMargins(6, 2, 6, 4);
  backup->setVerticalSpacing(1);
  auto option = [&](const char* name, const char* caption, int r, int col) {
    auto* box = new QCheckBox(Q(caption), GroupBox21);
    box->setObjectName(name);
    backup->addWidget(box, r, col);
    return box;
  };
  cbBackSearch = option("cbBackSearch", "Автоматически при добавлении из поиска", 0, 0);
  cbBackSearch->setChecked(true);
  cbBackupPI = option("cbBackupPI", "Автоматически при изменениях из Избранного или Профиля", 1, 0);
  cbBackupPI->setChecked(true);
  cbShowTree = option("cbShowTree", "Дерево", 0, 1);
  backup->setColumnStretch(1, 1);
  page->addWidget(GroupBox21);
  page->addStretch(1);

  // The placeholder picture of entries without one; never shown.
  Image3 = new QLabel(TabSheet5);
  Image3->setObjectName("Image3");
  Image3->setGeometry(0, 0, 33, 33);
  Image3->setPixmap(QPixmap(QStringLiteral(":/forms/images/Placeholder.png")));
  Image3->hide();

  connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
  connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(SpeedButton9, &QToolButton::clicked, this, &TForm1::SpeedButton9Click);
  connect(SpeedButton8, &QToolButton::clicked, this, &TForm1::SpeedButton8Click);
  // On every change of state, by the user or by a check-all button, and
  // never when a box is set to the state it has.
  const std::array<std::pair<QCheckBox*, void (TForm1::*)()>, 12> boxes{{
      {CheckBox2, &TForm1::CheckBox2Click},
      {CheckBox3, &TForm1::CheckBox3Click},
      {CheckBox4, &TForm1::CheckBox4Click},
      {CheckBox5, &TForm1::CheckBox5Click},
      {CheckBox6, &TForm1::CheckBox6Click},
      {CheckBox9, &TForm1::CheckBox9Click},
      {CheckBox7, &TForm1::CheckBox7Click},
      {CheckBox11, &TForm1::CheckBox11Click},
      {CheckBox13, &TForm1::CheckBox13Click},
      {CheckBox14, &TForm1::CheckBox14Click},
      {CheckBox15, &TForm1::CheckBox15Click},
      {CheckBox16, &TForm1::CheckBox16Click},
  }};
  for (const auto& [box, handler] : boxes) connect(box, &QCheckBox::toggled, this, handler);
  connect(SpeedButton6, &QToolButton::clicked, this, &TForm1::SpeedButton6Click);
  connect(SpeedButton7, &QToolButton::clicked, this, &TForm1::SpeedButton7Click);
  connect(SpeedButton10, &QToolButton::clicked, this, &TForm1::SpeedButton10Click);
  connect(SpeedButton11, &QToolButton::clicked, this, &TForm1::SpeedButton11Click);
  connect(SpeedButton12, &QToolButton::clicked, this, &TForm1::SpeedButton12Click);
  connect(SpeedButton13, &QToolButton::clicked, this, &TForm1::SpeedButton13Click);
  connect(SpeedButton14, &QToolButton::clicked, this, &TForm1::SpeedButton14Click);
  connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
}

// ---------------------------------------------------------------------------
// Folders and the external editor.

namespace {

QString NativeQ(const AnsiString& winPath) { return QString::fromStdString(ToNativePath(winPath)); }

AnsiString FromNativeQ(const QString& native) { return FromNativePath(native.toStdString()); }

// Qt's own folder browser, so that it behaves alike everywhere; the prompt
// is its title. It opens in `current` when that folder exists (found in any
// letter case and on a Wine drive), else in the home folder. On OK, the
// chosen folder in Windows form with one trailing "\"; the path is kept as
// the dialog gives it, links not resolved.
bool BrowseForFolder(QWidget* parent, const char* prompt, const AnsiString& current, AnsiString& chosen) {
  TFileDialog dialog(parent, "FolderBrowser", Q(prompt));
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setDirectory(DirectoryExists(current) ? NativeQ(current) : QDir::homePath());
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList folders = dialog.selectedFiles();
  if (folders.isEmpty()) return false;
  chosen = IncludeTrailingBackslash(FromNativeQ(folders.first()));
  return true;
}

// The favourites or profiles folder: on OK it becomes the folder and the
// edit shows it relative to the program folder where it lies below it; the
// list is refilled in any case.
void ChooseStoreFolder(TForm1& form, const char* prompt, AnsiString& folder, QLineEdit* edit, QComboBox* list) {
  AnsiString chosen;
  if (BrowseForFolder(&form, prompt, folder, chosen)) {
    folder = chosen;
    edit->setText(ToQ(ShrinkAppPath(folder)));
  }
  form.ReloadFileCombo(FromQ(list->currentText()), list);
}

// The file dialog's own permission filter would also hide every file that
// can be read or written, so the files that cannot be run are left out here.
class TExecutablesAndFolders : public TLocalFileColumns {
 public:
  using TLocalFileColumns::TLocalFileColumns;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files) return true;
    const QModelIndex index = files->index(row, 0, parent);
    return files->isDir(index) || files->fileInfo(index).isExecutable();
  }
};

}  // namespace

void TForm1::SpeedButton3Click() {
  AnsiString chosen;
  if (BrowseForFolder(this, "Выберите папку \"gamedata\"!", FromQ(Edit3->text()), chosen)) Edit3->setText(ToQ(chosen));
  // Not tested here: the folder test runs at the next switch of tabs.
  GamePath = FromQ(Edit3->text());
}

void TForm1::SpeedButton9Click() {
  ChooseStoreFolder(*this, "Выберите папку для Избранного!", IzbrPath, Edit4, ComboBox2);
}

void TForm1::SpeedButton8Click() {
  ChooseStoreFolder(*this, "Выберите папку для Профилей!", ProfPath, Edit5, ComboBox1);
}

void TForm1::SpeedButton1Click() {
  TFileDialog dialog(this, "OpenDialog1");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Programs here carry no ".exe": the one filter line shows the files that
  // can be run, and every folder to move through.
  dialog.setNameFilter(QStringLiteral("*"));
  dialog.setProxyModel(new TExecutablesAndFolders(&dialog));
  dialog.setDirectory(QStringLiteral("/usr/bin"));
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList files = dialog.selectedFiles();
  if (!files.isEmpty()) Edit1->setText(ToQ(FromNativeQ(files.first())));
}

// ---------------------------------------------------------------------------
// The colour and font panel.

void CopyEditLook(const QWidget* Source, QLineEdit* Target) {
  // Labelled edits are line edits too.
  if (!qobject_cast<const QLineEdit*>(Source) && !qobject_cast<const QPlainTextEdit*>(Source)) return;
  SetControlFont(Target, ControlFont(Source));
  SetControlColor(Target, ControlColor(Source));
}

namespace {

// Each check box of the panel with the control it names, in the order the
// check-all buttons visit them (not their order on screen).
struct TLookBox {
  QCheckBox* Box;
  QWidget* Control;
};

std::array<TLookBox, 12> LookBoxes(const TForm1& f) {
  return {{{f.CheckBox2, f.Memo4},
           {f.CheckBox3, f.Memo1},
           {f.CheckBox4, f.LabeledEdit5},
           {f.CheckBox5, f.LabeledEdit6},
           {f.CheckBox6, f.LabeledEdit7},
           {f.CheckBox9, f.Memo3},
           {f.CheckBox7, f.Memo2},
           {f.CheckBox11, f.Memo5},
           {f.CheckBox13, f.LabeledEdit3},
           {f.CheckBox14, f.LabeledEdit1},
           {f.CheckBox15, f.LabeledEdit2},
           {f.CheckBox16, f.Memo6}}};
}

// Visit places of the groups.
constexpr int kFirstFavourite = 0, kLastFavourite = 4, kFirstProfile = 7, kLastProfile = 11, kLast = 11;

void ShowLookWhenChecked(TForm1& f, int visit) {
  const TLookBox b = LookBoxes(f)[visit];
  if (b.Box->isChecked()) CopyEditLook(b.Control, f.Edit2);
}

enum class TSetBox { Check, Uncheck, Invert };

// Only a box whose state changes runs its action.
void SetLookBoxes(TForm1& f, int first, int last, TSetBox how) {
  const std::array<TLookBox, 12> boxes = LookBoxes(f);
  for (int i = first; i <= last; ++i) {
    QCheckBox* box = boxes[i].Box;
    box->setChecked(how == TSetBox::Invert ? !box->isChecked() : how == TSetBox::Check);
  }
}

}  // namespace

void TForm1::CheckBox2Click() { ShowLookWhenChecked(*this, 0); }
void TForm1::CheckBox3Click() { ShowLookWhenChecked(*this, 1); }
void TForm1::CheckBox4Click() { ShowLookWhenChecked(*this, 2); }
void TForm1::CheckBox5Click() { ShowLookWhenChecked(*this, 3); }
void TForm1::CheckBox6Click() { ShowLookWhenChecked(*this, 4); }
void TForm1::CheckBox9Click() { ShowLookWhenChecked(*this, 5); }
void TForm1::CheckBox7Click() { ShowLookWhenChecked(*this, 6); }
void TForm1::CheckBox11Click() { ShowLookWhenChecked(*this, 7); }
void TForm1::CheckBox13Click() { ShowLookWhenChecked(*this, 8); }
void TForm1::CheckBox14Click() { ShowLookWhenChecked(*this, 9); }
void TForm1::CheckBox15Click() { ShowLookWhenChecked(*this, 10); }
void TForm1::CheckBox16Click() { ShowLookWhenChecked(*this, 11); }

void TForm1::SpeedButton6Click() { SetLookBoxes(*this, kFirstFavourite, kLastFavourite, TSetBox::Check); }
void TForm1::SpeedButton7Click() { SetLookBoxes(*this, kFirstFavourite, kLastFavourite, TSetBox::Uncheck); }
void TForm1::SpeedButton10Click() { SetLookBoxes(*this, kFirstProfile, kLastProfile, TSetBox::Check); }
void TForm1::SpeedButton11Click() { SetLookBoxes(*this, kFirstProfile, kLastProfile, TSetBox::Uncheck); }
void TForm1::SpeedButton12Click() { SetLookBoxes(*this, 0, kLast, TSetBox::Check); }
void TForm1::SpeedButton13Click() { SetLookBoxes(*this, 0, kLast, TSetBox::Uncheck); }
void TForm1::SpeedButton14Click() { SetLookBoxes(*this, 0, kLast, TSetBox::Invert); }

void TForm1::Button7Click() {
  TFont font = FontDialogFont;
  if (!ChooseFont(this, "FontDialog1", font)) return;
  FontDialogFont = font;
  for (const TLookBox& b : LookBoxes(*this))
    if (b.Box->isChecked()) SetControlFont(b.Control, font);
  SetControlFont(Edit2, font);
  FitLampHeights(true);
  FitLampHeights(false);
}

void TForm1::Button6Click() {
  TColor color = ColorDialogColor;
  if (!ChooseColor(this, "ColorDialog1", color)) return;
  ColorDialogColor = color;
  for (const TLookBox& b : LookBoxes(*this))
    if (b.Box->isChecked()) SetControlColor(b.Control, color);
  SetControlColor(Edit2, color);
}

void TForm1::SpeedButton5Click() {
  // The dialog keeps the mask colour as its last one, also on Cancel.
  ColorDialogColor = Shape1->BrushColor();
  TColor color = ColorDialogColor;
  if (!ChooseColor(this, "ColorDialog1", color)) return;
  ColorDialogColor = color;
  Shape1->SetBrushColor(color);
  // At once, the one key; the skin bitmaps take it from the next start. The
  // failure is shown here: an exception must not unwind through Qt's
  // signal and event code.
  try {
    TIniFile(SettingsFileName()).WriteInteger("General", "MaskColor", color);
  } catch (const std::exception& e) {
    TessquillApplication::ShowException(e);
  }
}
