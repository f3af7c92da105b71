#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/Profile_Izbr_Function_Store.h"
#include "forms/look/ListStyle.h"
#include "forms/look/VclColor.h"
#include "forms/look/VclFont.h"
#include "platform/AnsiString.h"

class TLabeledEdit;

// A list of pictures of one size, as the lists, menus and lamps use them.
// Its objectName names it ("ImageList2" ...); a skin bitmap may replace its
// pictures, and everyone who uses it sees the new ones.
class TImageList : public QObject {
  Q_OBJECT
 public:
  TImageList(QObject* parent, const char* name, int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(pictures_.size()); }
  // An empty pixmap for an index outside the list.
  QPixmap Pixmap(int index) const;
  QIcon Icon(int index) const;

  // Cuts a strip into squares of the list's size, left to right.
  void SetFromStrip(const QImage& strip, int count);

 signals:
  void Changed();

 private:
  int width_;
  int height_;
  std::vector<QPixmap> pictures_;
};

// A splitter between panes that it keeps at least MinSize pixels big while
// it is dragged; it never snaps a pane shut. Resized runs after the panes
// have been laid out anew for a new size.
class TSplitter : public QSplitter {
  Q_OBJECT
 public:
  TSplitter(QWidget* parent, const char* name, Qt::Orientation orientation, int minSize, int handleWidth);
  const int MinSize;
  std::function<void()> Resized;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// A colour swatch (the mask colour of the skin bitmaps).
class TShape : public QFrame {
  Q_OBJECT
 public:
  TShape(QWidget* parent, const char* name);
  TColor BrushColor() const { return brushColor_; }
  void SetBrushColor(TColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TColor brushColor_ = 0xFFFFFF;
};

// What the editor's command line asks for. The arguments are those after
// the program name, double quotes already removed.
struct TCommandLine {
  bool ApplyProfile = false;
  AnsiString Profile;
  bool BackupFirst = false;
  bool CloseAtOnce = false;
};
TCommandLine ParseCommandLine(const std::vector<AnsiString>& params);
// The arguments after the program name as code-page text, every double
// quote removed.
std::vector<AnsiString> CommandLineParams(int argc, char** argv);

// The skin bitmap of a list from the program folder, when there is one of
// the right size; true when the list's pictures were replaced.
bool LoadSkinImages(TImageList* list);
// "MaskColor" of section "General" of the settings file; white when missing.
TColor ReadMaskColor();
// `Target` takes the font and colour of `Source` when that is an edit, a
// labelled edit or a memo; any other control gives nothing.
void CopyEditLook(const QWidget* Source, QLineEdit* Target);

// The main window. Closing it ends the program.
class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  // Page indexes of PageControl1.
  enum { pgFavourites = 0, pgProfiles = 1, pgSearch = 2, pgBackup = 3, pgSettings = 4, pgAbout = 5 };

  // Switches the shown tab from the program: no page-change action runs.
  void SetActivePage(int index);

  // Set by the program block when no display was found and the command line
  // ends the program at once: nobody could answer a window, so failures go
  // to standard error and end the run.
  static bool Headless;
  // The command line that the first showing handles (set by the program block).
  static std::vector<AnsiString> CommandLine;

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;  // favourites
  QWidget* TabSheet4 = nullptr;  // profiles
  QWidget* TabSheet2 = nullptr;  // search
  QWidget* TabSheet6 = nullptr;  // backup
  QWidget* TabSheet5 = nullptr;  // settings
  QWidget* TabSheet3 = nullptr;  // about

  TImageList* ImageList1 = nullptr;   // tab and menu pictures
  TImageList* ImageList2 = nullptr;   // list pictures, backup tree, "Установить" items
  TImageList* ilLamp = nullptr;       // existence lamps
  TImageList* ilChkBoxBmp = nullptr;  // processing states of profile entries

  // Favourites tab.
  TSplitter* IzbrSplitter = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QComboBox* ComboBox2 = nullptr;  // favourites groups
  QPushButton* BitBtn2 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QListWidget* ListBox5 = nullptr;  // favourites
  QWidget* IzbrPanel = nullptr;
  QWidget* IzbrPanel2 = nullptr;
  TSplitter* IzbrSplitter2 = nullptr;
  QGroupBox* GroupBox11 = nullptr;
  QPlainTextEdit* Memo4 = nullptr;  // value
  QGroupBox* GroupBox4 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;  // favourite's help
  QGroupBox* GroupBox22 = nullptr;
  QLabel* Image1 = nullptr;
  QToolButton* SpeedButton18 = nullptr;
  QToolButton* SpeedButton17 = nullptr;
  QGroupBox* GroupBox5 = nullptr;
  TLabeledEdit* LabeledEdit5 = nullptr;
  TLabeledEdit* LabeledEdit6 = nullptr;
  TLabeledEdit* LabeledEdit7 = nullptr;
  QLabel* iLampF = nullptr;
  QLabel* iLampS = nullptr;
  QLabel* IlampP = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QPushButton* Button3 = nullptr;

  // Profiles tab.
  TSplitter* ProfSplitter = nullptr;
  QGroupBox* GroupBox13 = nullptr;
  QComboBox* ComboBox1 = nullptr;  // profiles
  QPushButton* BitBtn3 = nullptr;
  QGroupBox* GroupBox14 = nullptr;
  QListWidget* listParamProf = nullptr;  // profile entries
  QWidget* ProfPanel = nullptr;
  QGroupBox* GroupBox28 = nullptr;
  QPlainTextEdit* Memo5 = nullptr;  // description
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* Button2 = nullptr;
  QGroupBox* GroupBox17 = nullptr;
  TLabeledEdit* LabeledEdit3 = nullptr;
  TLabeledEdit* LabeledEdit1 = nullptr;
  TLabeledEdit* LabeledEdit2 = nullptr;
  QLabel* iLampPF = nullptr;
  QLabel* iLampPS = nullptr;
  QLabel* iLampPP = nullptr;
  QLabel* Label2 = nullptr;
  QPlainTextEdit* Memo6 = nullptr;  // entry's value
  QPushButton* Button1 = nullptr;
  QGroupBox* GroupBox26 = nullptr;
  QFrame* Bevel2 = nullptr;
  QLabel* Image2 = nullptr;
  QToolButton* SpeedButton19 = nullptr;
  QToolButton* SpeedButton20 = nullptr;

  // Search tab.
  TSplitter* FindSplitter2 = nullptr;  // upper | lower half
  QWidget* Panel1 = nullptr;
  TSplitter* FindSplitter1 = nullptr;  // files | masks
  QGroupBox* GroupBox10 = nullptr;
  QListWidget* ListBox1 = nullptr;  // files found
  QGroupBox* GroupBox9 = nullptr;
  QPlainTextEdit* Memo2 = nullptr;  // masks
  QWidget* FindPanel2 = nullptr;
  TSplitter* FindSplitter3 = nullptr;  // sections | keys
  QGroupBox* GroupBox6 = nullptr;
  QListWidget* ListBox2 = nullptr;     // sections
  TSplitter* FindSplitter4 = nullptr;  // keys | value
  QGroupBox* GroupBox7 = nullptr;
  QListWidget* ListBox3 = nullptr;  // keys
  QWidget* FindPanel3 = nullptr;
  QGroupBox* GroupBox12 = nullptr;
  QPlainTextEdit* Memo3 = nullptr;  // value
  QToolButton* SpeedButton4 = nullptr;
  QToolButton* SpeedButton2 = nullptr;

  // Backup tab.
  QGroupBox* GroupBox27 = nullptr;
  QListWidget* BackupList = nullptr;
  QTreeWidget* BackTree = nullptr;

  // Settings tab.
  QGroupBox* GroupBox8 = nullptr;
  QLineEdit* Edit3 = nullptr;  // gamedata folder
  QToolButton* SpeedButton3 = nullptr;
  QLineEdit* Edit1 = nullptr;  // external editor
  QToolButton* SpeedButton1 = nullptr;
  QLineEdit* Edit4 = nullptr;  // favourites folder
  QToolButton* SpeedButton9 = nullptr;
  QLineEdit* Edit5 = nullptr;  // profiles folder
  QToolButton* SpeedButton8 = nullptr;
  QGroupBox* GroupBox15 = nullptr;
  QGroupBox* GroupBox16 = nullptr;  // "Избранное"
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox6 = nullptr;
  QToolButton* SpeedButton6 = nullptr;
  QToolButton* SpeedButton7 = nullptr;
  QGroupBox* GroupBox18 = nullptr;  // "Поиск"
  QCheckBox* CheckBox9 = nullptr;
  QCheckBox* CheckBox7 = nullptr;
  QGroupBox* GroupBox19 = nullptr;  // "Профили"
  QCheckBox* CheckBox11 = nullptr;
  QCheckBox* CheckBox13 = nullptr;
  QCheckBox* CheckBox14 = nullptr;
  QCheckBox* CheckBox15 = nullptr;
  QCheckBox* CheckBox16 = nullptr;
  QToolButton* SpeedButton10 = nullptr;
  QToolButton* SpeedButton11 = nullptr;
  QToolButton* SpeedButton12 = nullptr;
  QToolButton* SpeedButton13 = nullptr;
  QToolButton* SpeedButton14 = nullptr;
  QGroupBox* GroupBox20 = nullptr;
  QLineEdit* Edit2 = nullptr;  // sample
  QPushButton* Button7 = nullptr;
  QPushButton* Button6 = nullptr;
  QGroupBox* GroupBox32 = nullptr;
  TShape* Shape1 = nullptr;
  QToolButton* SpeedButton5 = nullptr;
  QGroupBox* GroupBox23 = nullptr;
  QGroupBox* GroupBox24 = nullptr;  // "Избранное"
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QGroupBox* GroupBox25 = nullptr;  // "Профили"
  QPushButton* BitBtn6 = nullptr;
  QPushButton* BitBtn7 = nullptr;
  QGroupBox* GroupBox29 = nullptr;  // "Поиск"
  QPushButton* BitBtn10 = nullptr;
  QPushButton* BitBtn8 = nullptr;
  QPushButton* BitBtn9 = nullptr;
  QGroupBox* GroupBox30 = nullptr;  // "Backup"
  QPushButton* Button4 = nullptr;
  QGroupBox* GroupBox21 = nullptr;
  QCheckBox* cbBackSearch = nullptr;
  QCheckBox* cbBackupPI = nullptr;
  QCheckBox* cbShowTree = nullptr;
  QLabel* Image3 = nullptr;  // holds the placeholder picture; never shown

  // About tab.
  QPlainTextEdit* Memo22 = nullptr;
  QLabel* Label3 = nullptr;

  // Favourites menus.
  QMenu* IzbrMenu = nullptr;
  QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N4 = nullptr, *N5 = nullptr, *N6 = nullptr, *N7 = nullptr,
          *N8 = nullptr, *N31 = nullptr, *N65 = nullptr, *BackUp1 = nullptr, *N30 = nullptr, *N9 = nullptr;
  QMenu* IzbrParMenu = nullptr;
  QAction *nIzbOpenF = nullptr, *N34 = nullptr, *N35 = nullptr, *N36 = nullptr, *N37 = nullptr, *N38 = nullptr,
          *N39 = nullptr, *N40 = nullptr, *N48 = nullptr, *N53 = nullptr, *N50 = nullptr, *N51 = nullptr,
          *N52 = nullptr, *N49 = nullptr, *N66 = nullptr, *Backup2 = nullptr, *N41 = nullptr, *N42 = nullptr,
          *N44 = nullptr, *N43 = nullptr, *N45 = nullptr, *N46 = nullptr, *N47 = nullptr;
  QMenu* N53Menu = nullptr;  // the submenu that N53 opens
  QMenu* N43Menu = nullptr;

  // Profiles menus.
  QMenu* ProfMenu = nullptr;
  QAction *N10 = nullptr, *N11 = nullptr, *N12 = nullptr, *N13 = nullptr, *N14 = nullptr, *N15 = nullptr,
          *N16 = nullptr, *N32 = nullptr, *N33 = nullptr, *N71 = nullptr, *Backup3 = nullptr, *N72 = nullptr,
          *N29 = nullptr;
  QMenu* ProfParMenu = nullptr;
  QAction *NProfOpenF = nullptr, *N54 = nullptr, *N55 = nullptr, *N56 = nullptr, *N57 = nullptr, *N58 = nullptr,
          *N59 = nullptr, *N60 = nullptr, *N61 = nullptr, *N62 = nullptr, *N67 = nullptr, *N68 = nullptr,
          *N69 = nullptr, *N70 = nullptr, *N81 = nullptr, *N82 = nullptr, *N83 = nullptr, *N84 = nullptr,
          *N63 = nullptr, *Backup4 = nullptr, *N85 = nullptr, *N64 = nullptr;
  QMenu* N62Menu = nullptr;
  QMenu* N81Menu = nullptr;

  // Search menus.
  QMenu* PopupMenu4 = nullptr;
  QAction *N19 = nullptr, *N18 = nullptr, *N17 = nullptr, *N27 = nullptr, *N28 = nullptr, *N79 = nullptr,
          *N78 = nullptr, *N80 = nullptr, *BackUp5 = nullptr;
  QMenu* PopupMenu5 = nullptr;
  QAction *N20 = nullptr, *N21 = nullptr, *N22 = nullptr;
  QMenu* PopupMenu6 = nullptr;
  QAction *N24 = nullptr, *N25 = nullptr, *N26 = nullptr;

  // Backup menu.
  QMenu* BackMenu = nullptr;
  QAction *N73 = nullptr, *N74 = nullptr, *N75 = nullptr, *N76 = nullptr, *N77 = nullptr;

  // Start-up, tab switches, size changes and closing.
  void FormCreate();
  void FormShow();
  void PageControl1Change();
  void FormResize();
  // Writes the settings; throws when they cannot be written (the window then stays open).
  void FormClose();
  void Label3Click();

  // The gamedata folder test: the settings tab and a message when the
  // folder of Edit3 cannot be entered.
  void TestGameFolder();
  void HandleCommandLine(const std::vector<AnsiString>& params);

  // Operations of the tabs that start-up and closing call.
  void LoadSettings();
  void SaveSettings();
  void ReloadFileCombo(const AnsiString& NameToSelect, QComboBox* Combo);
  void FitLampHeights(bool Favourites);
  void ResetLamps(bool Favourites);
  // The existence lamps of a panel (True: favourites) from its three edits.
  void UpdateLamps(bool Favourites);
  // Change handlers of the info panels' file, section and parameter edits.
  void LabeledEdit5Change();
  void LabeledEdit6Change();
  void LabeledEdit7Change();
  void LabeledEdit3Change();
  void LabeledEdit1Change();
  void LabeledEdit2Change();

  // The favourites tab: the group list, the entry list and the info panel.
  void ResetIzbrInfo(bool KeepList);
  void ComboBox2Change();
  void ListBox5Click();
  void Memo4Change();
  void Memo1Change();
  void Button3Click();
  void BitBtn4Click();
  void SpeedButton17Click();
  void SpeedButton18Click();
  // The picture-open dialog of both info panels, opened in the folder of
  // `ShownPicture` when it has one: the chosen file (relative to the program
  // folder when below it), or empty when cancelled.
  AnsiString OpenPictureDialog1(const AnsiString& ShownPicture);
  // The favourites menus: the group menu under "Действия Раздел", the entry
  // menu of ListBox5 (its items enabled on each opening by the selection)
  // and the double click, which runs the entry menu's default item.
  void BitBtn2Click();
  void IzbrParMenuPopup();
  void ListBox5DblClick();
  void N1Click();
  void N3Click();
  void N4Click();
  void N6Click();
  void N7Click();
  void N31Click();
  void BackUp1Click();
  void N9Click();
  void nIzbOpenFClick();
  void N34Click();
  void N36Click();
  void N37Click();
  void N39Click();
  void N40Click();
  void N50Click();
  void N51Click();
  void N52Click();
  void N49Click();
  void Backup2Click();
  void N42Click();
  void N45Click();
  void N46Click();
  void N47Click();
  // The profiles tab's panel reset and profile choice.
  void ResetProfInfo(bool KeepList);
  void ComboBox1Change();
  // The rest of the profiles tab. listParamProfClick runs for each mouse
  // click on a row and each keyboard move; it steps the focused row's state
  // when the click hit the row's state picture.
  void listParamProfClick();
  void listParamProfDblClick();
  void listParamProfKeyDown();
  void listParamProfKeyUp();
  // Gives every selected row of listParamProf the state.
  void SetProfParState(TProfState State);
  void Button1Click();
  void CheckBox1Click();
  void Button2Click();
  void Memo6Change();
  void Memo5Change();
  void SpeedButton19Click();
  void SpeedButton20Click();
  void NProfOpenFClick();
  // The profiles menus: the profile menu under "Действия Профиль" and the
  // entry menu of listParamProf (its items enabled on each opening by the
  // selection).
  void BitBtn3Click();
  void ProfParMenuPopup();
  void N10Click();
  void N12Click();
  void N13Click();
  void N15Click();
  void N16Click();
  void N33Click();
  void Backup3Click();
  void N29Click();
  void N54Click();
  void N56Click();
  void N57Click();
  void N59Click();
  void N60Click();
  void N67Click();
  void N68Click();
  void N69Click();
  void N70Click();
  void N82Click();
  void N83Click();
  void N84Click();
  void Backup4Click();
  void N64Click();
  // True from a key press in listParamProf to its release.
  bool ProfListKeyDown = false;

  // The search tab. The three lists' click handlers run for each click of
  // the user on a row and each keyboard move of a list's current row or
  // selection, never for the program's own changes to the lists.
  void SpeedButton2Click();
  void ListBox1Click();
  void ListBox2Click();
  void ListBox3Click();
  void SpeedButton4Click();
  void ListBox1DblClick();
  void PopupMenu4Popup();
  void PopupMenu5Popup();
  void PopupMenu6Popup();
  void N28Click();
  void N19Click();
  void N17Click();
  void N20Click();
  void N22Click();
  void N24Click();
  void N26Click();
  void N78Click();
  void BackUp5Click();
  // Shows the extended search window modally.
  void ShowExtendedSearch();

  // The styled lists: one row-drawing routine for all eight, and the
  // settings-tab commands that open the list style dialog for one of them.
  void MyBoxDrawItem(QWidget* Control, QPainter& Canvas, int Index, const QRect& Rect, TOwnerDrawState State);
  void SetupListStyle(QWidget* Control);
  void BitBtn1Click();
  void BitBtn5Click();
  void BitBtn6Click();
  void BitBtn7Click();
  void BitBtn10Click();
  void BitBtn8Click();
  void BitBtn9Click();
  void Button4Click();
  // The backup tree shows the same copies as BackupList and looks like it.
  void BackTreeTakesBackupListLook();

  // The backup tab. TabSheet6Show runs whenever the sheet becomes visible.
  void TabSheet6Show();
  void cbShowTreeClick();
  void BackMenuPopup();
  void N73Click();
  void N75Click();
  void N77Click();
  void BackupListDblClick();
  void BackTreeDblClick();
  // How a node of BackTree is drawn; its background fills the whole row.
  struct TBackNodeLook {
    TColor Background;
    TFont Font;
  };
  TBackNodeLook BackTreeCustomDrawItem(const QTreeWidgetItem* Node, bool Selected) const;

  // The settings tab: the folders, the external editor, and the colour and
  // font panel, whose check boxes act on every change of their state.
  void SpeedButton3Click();
  void SpeedButton9Click();
  void SpeedButton8Click();
  void SpeedButton1Click();
  void CheckBox2Click();
  void CheckBox3Click();
  void CheckBox4Click();
  void CheckBox5Click();
  void CheckBox6Click();
  void CheckBox9Click();
  void CheckBox7Click();
  void CheckBox11Click();
  void CheckBox13Click();
  void CheckBox14Click();
  void CheckBox15Click();
  void CheckBox16Click();
  void SpeedButton6Click();
  void SpeedButton7Click();
  void SpeedButton10Click();
  void SpeedButton11Click();
  void SpeedButton12Click();
  void SpeedButton13Click();
  void SpeedButton14Click();
  void Button7Click();
  void Button6Click();
  void SpeedButton5Click();
  // Where the tab's one colour dialog and one font dialog open next.
  TColor ColorDialogColor = 0;
  TFont FontDialogFont;

  // The processing state of each row of listParamProf, row r at r.
  std::vector<TProfState> ProfStates;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateImageLists();
  void ConnectLampEdits();
  void BuildFavouritesTab();
  void BuildProfilesTab();
  void BuildSearchTab();
  void BuildBackupTab();
  void BuildSettingsTab();
  void BuildAboutTab();
  void BuildFavouritesMenus();
  void BuildProfilesMenus();
  void BuildSearchMenus();
  void BuildBackupMenu();
  // BackTree anew from the rows of BackupList.
  void FillBackTree();
  // The styled lists draw their rows through MyBoxDrawItem; the style buttons open their dialog.
  void SetupStyledLists();
  void RefreshTabPictures();

  // A menu item of `menu` with its picture from `images` (-1: none); a
  // caption of "-" makes a separator.
  QAction* AddItem(QMenu* menu, const char* name, const char* caption, TImageList* images = nullptr, int picture = -1,
                   const QKeySequence& shortcut = {});
  // The menu's default item, shown bold.
  static void SetDefaultItem(QMenu* menu, QAction* item);
  QMenu* AddSubmenu(QMenu* menu, QAction*& item, const char* name, const char* caption, TImageList* images,
                    int picture);
  // The menu's item shortcuts act while `list` has the keyboard focus; a
  // right click on the list opens the menu.
  void AttachListMenu(QWidget* list, QMenu* menu);

  void ConnectFavouritesTab();
  void ConnectFavouritesMenus();
  // The entry the favourites panel shows: its number (0: none) and the row
  // text it was listed with, taken when the panel was filled, so that Save
  // and the pictures act on it wherever the list's focus has gone since.
  int izbrShownIndex_ = 0;
  AnsiString izbrShownName_;
  AnsiString izbrShownIcon_;
  bool izbrBusy_ = false;         // Apply or Save running
  bool izbrFillingList_ = false;  // the program fills or clears ListBox5
  QString memo4Text_, memo1Text_;

  void ConnectProfilesTab();
  void ConnectProfilesMenus();
  // The entry the profiles panel shows (0: none) and its picture, so that
  // Save and the pictures act on it wherever the list's focus has gone.
  int profShownIndex_ = 0;
  AnsiString profShownIcon_;
  QString memo5Text_, memo6Text_;

  void ConnectSearchTab();
  // Fills Selection from the search lists' current rows; the depth they reach, 0 to 3.
  int GetFindSelection(TQuelmorParam& Selection);
  // An add command of the search tab: rows of the list of its level.
  void AddFromSearchTab(int Level, bool Favourites);
  bool searching_ = false;  // a search runs (its message pumps may bring another click)

  bool inResize_ = false;
  bool pageChangeByProgram_ = false;
};

extern TForm1* Form1;
