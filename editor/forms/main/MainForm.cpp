/*
 * Builds and runs the editor's main window. The constructor creates the image lists, the six tab
 * sheets with their widgets and menus, and the signal connections, then calls FormCreate, which
 * loads the optional icon, skin bitmaps and read-me and sets the default folders. FormShow later
 * loads the settings, handles the command line and tests the gamedata folder; closeEvent saves the
 * settings and keeps the window open when saving throws. Failures pass through ReportFailure,
 * which in a headless run writes to standard error instead of showing a window. Tab switches made
 * by the program go through SetActivePage so that PageControl1Change does not run, and window and
 * splitter resizes share FormResize, which inResize_ guards against re-entry.
 */
#include "forms/main/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QVBoxLayout>
#include <cstdio>

#include "core/Profile_Izbr_Function_Apply.h"
#include "core/StdFunct.h"
#include "forms/Application.h"
#include "forms/look/ListStyle.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainFormBuild.h"
#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/StringList.h"

TForm1* Form1 = nullptr;
bool TForm1::Headless = false;
std::vector<AnsiString> TForm1::CommandLine;

using namespace mainform;

namespace {

// Nobody can answer a window in a headless run: the failure goes to
// standard error and, where the run could not go on as asked, ends it.
void ReportFailure(const std::exception& e, bool endHeadlessRun) {
  if (!TForm1::Headless) {
    TessquillApplication::ShowException(e);
    return;
  }
  // Exceptions derived from the program's Exception carry code-page text and are converted to
  // UTF-8 for the terminal; any other exception's what() is printed unchanged.
  const bool ours = dynamic_cast<const Exception*>(&e) != nullptr;
  std::fprintf(stderr, "Tessquill: %s\n", ours ? AnsiToUtf8(e.what()).c_str() : e.what());
  // Exit code 1 ends the message loop only when the caller asks for it; optional-file failures
  // pass false and the run goes on.
  if (endHeadlessRun) QCoreApplication::exit(1);
}

QString NativeQ(const AnsiString& winPath) { return QString::fromStdString(ToNativePath(winPath)); }

}  // namespace

// ---------------------------------------------------------------------------
// Small controls of the window.

TSplitter::TSplitter(QWidget* parent, const char* name, Qt::Orientation orientation, int minSize, int handleWidth)
    : QSplitter(orientation, parent), MinSize(minSize) {
  setObjectName(name);
  // With collapsing off, dragging a handle stops at a pane's minimum instead of closing the pane.
  setChildrenCollapsible(false);
  setHandleWidth(handleWidth);
  setOpaqueResize(true);
}

void TSplitter::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  // Resized is optional and runs after the base class has laid out the panes, so it sees the new
  // pane sizes; the constructor points it at FormResize for seven splitters.
  if (Resized) Resized();
}

TShape::TShape(QWidget* parent, const char* name) : QFrame(parent) { setObjectName(name); }

void TShape::SetBrushColor(TColor color) {
  brushColor_ = color;
  update();
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Qt::black);
  p.setBrush(VclColor(brushColor_));
  // Shrinking by one pixel keeps the right and bottom edges of the outlined rectangle inside the
  // widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------
// The window.

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  // Resources compiled into a static library are not registered on their own, so this must run
  // before any picture is loaded from them.
  Q_INIT_RESOURCE(MainForm);  // the pictures live in a static library
  setObjectName("Form1");
  setWindowTitle(TessquillApplication::Title());
  setFont(VclWindowFont());
  setGeometry(313, 169, 640, 480);
  // The minimum holds for the outer size, frame included.
  KeepOuterMinimumSize(this, QSize(640, 480));

  // The image lists come first: RefreshTabPictures and the menu builders take their icons from
  // them.
  CreateImageLists();

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setIconSize(QSize(16, 16));
  PageControl1->setUsesScrollButtons(true);
  VBox(this)->addWidget(PageControl1);

  // Tabs are added in call order, so the indexes match the pg enum: favourites 0, profiles 1,
  // search 2, backup 3, settings 4, about 5.
  auto sheet = [this](const char* name, const char* caption) {
    auto* page = new QWidget(PageControl1);
    page->setObjectName(name);
    PageControl1->addTab(page, Q(caption));
    return page;
  };
  TabSheet1 = sheet("TabSheet1", "Избранное");
  TabSheet4 = sheet("TabSheet4", "Профили");
  TabSheet2 = sheet("TabSheet2", "Поиск");
  TabSheet6 = sheet("TabSheet6", "Backup");
  TabSheet5 = sheet("TabSheet5", "Настройка");
  TabSheet3 = sheet("TabSheet3", "О программе");
  RefreshTabPictures();

  // The loop below dereferences all seven splitters, so these builders must have created them by
  // the time it runs.
  BuildFavouritesTab();
  BuildProfilesTab();
  BuildSearchTab();
  BuildBackupTab();
  BuildSettingsTab();
  BuildAboutTab();
  BuildFavouritesMenus();
  BuildProfilesMenus();
  BuildSearchMenus();
  BuildBackupMenu();
  ConnectLampEdits();
  SetupStyledLists();

  // The connection is made after the tabs were added, so adding the first tab does not run
  // PageControl1Change.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    if (!pageChangeByProgram_) PageControl1Change();
  });
  for (TSplitter* s :
       {IzbrSplitter, IzbrSplitter2, ProfSplitter, FindSplitter1, FindSplitter2, FindSplitter3, FindSplitter4})
    s->Resized = [this] { FormResize(); };

  // FormCreate runs last because it fills ImageList2, ilLamp, ilChkBoxBmp and Memo22, which must
  // already exist.
  FormCreate();
}

void TForm1::RefreshTabPictures() {
  // Holds one picture per tab: tab i gets picture pictures[i] of ImageList1, so the backup tab (3)
  // shows picture 15; a tab added to PageControl1 needs an entry here.
  const int pictures[] = {0, 2, 1, 15, 3, 4};
  for (int i = 0; i < PageControl1->count(); ++i) PageControl1->setTabIcon(i, ImageList1->Icon(pictures[i]));
}

void TForm1::SetActivePage(int index) {
  // setCurrentIndex emits currentChanged synchronously, so the lambda sees the flag set; when the
  // index is already current, no signal is sent.
  pageChangeByProgram_ = true;
  PageControl1->setCurrentIndex(index);
  pageChangeByProgram_ = false;
}

QAction* TForm1::AddItem(QMenu* menu, const char* name, const char* caption, TImageList* images, int picture,
                         const QKeySequence& shortcut) {
  auto* item = new QAction(menu);
  item->setObjectName(name);
  // Only the exact caption "-" makes a separator, and then the shortcut and picture are ignored.
  if (std::string_view(caption) == "-") {
    item->setSeparator(true);
  } else {
    item->setText(Q(caption));
    item->setShortcut(shortcut);
    // A widget-context shortcut fires only while a widget holding the action has the focus;
    // AttachListMenu adds the action to its list.
    item->setShortcutContext(Qt::WidgetShortcut);
    if (images && picture >= 0) {
      item->setIcon(images->Icon(picture));
      // When a skin replaces the list's pictures, the icon is fetched again; using the item as
      // context ends the connection once the item is destroyed.
      connect(images, &TImageList::Changed, item, [item, images, picture] { item->setIcon(images->Icon(picture)); });
    }
  }
  menu->addAction(item);
  return item;
}

QMenu* TForm1::AddSubmenu(QMenu* menu, QAction*& item, const char* name, const char* caption, TImageList* images,
                          int picture) {
  auto* sub = new QMenu(Q(caption), menu);
  // For example, "N53" gives the submenu the object name "N53Menu".
  sub->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
  // The action that opens the submenu is returned to the caller through `item`.
  item = menu->addMenu(sub);
  item->setObjectName(name);
  if (images && picture >= 0) {
    item->setIcon(images->Icon(picture));
    connect(images, &TImageList::Changed, item, [item, images, picture] { item->setIcon(images->Icon(picture)); });
  }
  return sub;
}

void TForm1::SetDefaultItem(QMenu* menu, QAction* item) {
  menu->setDefaultAction(item);
  QFont bold = item->font();
  bold.setBold(true);
  item->setFont(bold);
}

void TForm1::AttachListMenu(QWidget* list, QMenu* menu) {
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  // For a scroll area the request's position is in viewport coordinates, so it is mapped from the
  // viewport; any other widget maps from itself.
  auto* view = qobject_cast<QAbstractScrollArea*>(list);
  connect(list, &QWidget::customContextMenuRequested, menu,
          [list, view, menu](const QPoint& pos) { menu->popup((view ? view->viewport() : list)->mapToGlobal(pos)); });
  // Shortcuts of the items, submenus included, act while the list has the focus.
  std::function<void(QMenu*)> attach = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      if (a->menu()) {
        attach(a->menu());
      } else if (!a->isSeparator() && !a->shortcut().isEmpty()) {
        // Submenu openers, separators and items with no shortcut are not added to the list.
        list->addAction(a);
      }
    }
  };
  attach(menu);
}

void TForm1::BuildAboutTab() {
  auto* layout = VBox(TabSheet3, 2, 3);
  Memo22 = Memo(TabSheet3, "Memo22", RGBColor(0, 0, 0), true, true);
  Memo22->setFont(VclFont(QStringLiteral("Arial"), 10, vfsBold));
  QPalette pal = Memo22->palette();
  pal.setColor(QPalette::Text, Qt::white);
  Memo22->setPalette(pal);
  layout->addWidget(Memo22, 1);

  Label3 = new QLabel(TabSheet3);
  Label3->setObjectName("Label3");
  Label3->setText(QStringLiteral(TESSQUILL_CONTACT_ADDRESS));
  Label3->setFont(VclFont(QStringLiteral("Times New Roman"), 11, vfsBold));
  pal = Label3->palette();
  pal.setColor(QPalette::WindowText, VclColor(RGBColor(0, 0, 255)));
  Label3->setPalette(pal);
  Label3->setCursor(Qt::PointingHandCursor);
  // Label clicks are detected in eventFilter.
  Label3->installEventFilter(this);
  layout->addWidget(Label3, 0, Qt::AlignRight | Qt::AlignBottom);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // As with a button, the click counts only when the left button is released inside the label,
    // so dragging off the label cancels it.
    if (mouse->button() == Qt::LeftButton && Label3->rect().contains(mouse->position().toPoint())) Label3Click();
  }
  // The event is passed on to the base filter rather than consumed.
  return QWidget::eventFilter(watched, event);
}

void TForm1::Label3Click() { ShellOpenUrl(AnsiString("mailto:") + TESSQUILL_CONTACT_ADDRESS); }

// ---------------------------------------------------------------------------
// Start-up.

void TForm1::FormCreate() {
  const AnsiString folder = ProgramFolder();
  bool optionalFilesFailed = false;
  try {
    const AnsiString iconFile = folder + "Tessquill.ico";
    if (FileExists(iconFile)) {
      // The icon is decoded once as a test; an unreadable file throws, which also skips the three
      // skin loads below.
      QImageReader reader(NativeQ(iconFile));
      const QImage image = reader.read();
      if (image.isNull()) throw Exception("Icon image is not valid");
      QApplication::setWindowIcon(QIcon(NativeQ(iconFile)));
    }
    LoadSkinImages(ImageList2);
    LoadSkinImages(ilLamp);
    LoadSkinImages(ilChkBoxBmp);
  } catch (const std::exception& e) {
    ReportFailure(e, false);
    optionalFilesFailed = true;
  }
  // A broken optional file must not cost the folders their defaults: the
  // settings would otherwise store the program folder itself as the
  // favourites folder.
  IzbrPath = folder + "Pages\\";
  ProfPath = folder + "Profiles\\";
  SetActivePage(pgFavourites);
  // After a failure in the first block the read-me is skipped, so start-up reports at most one
  // failure.
  if (optionalFilesFailed) return;
  try {
    const AnsiString readMe = folder + "Read.me";
    if (FileExists(readMe)) {
      TStringList lines;
      lines.LoadFromFile(readMe);
      QStringList text;
      for (const AnsiString& line : lines.Strings()) text << ToQ(line);
      // The lines are joined with '\n', so the memo gets no trailing newline.
      Memo22->setPlainText(text.join(QLatin1Char('\n')));
    }
  } catch (const std::exception& e) {
    ReportFailure(e, false);
  }
}

void TForm1::FormShow() {
  try {
    CreateSelFonts();
    // The settings are loaded before the command line is handled; the two combos are filled
    // afterwards with nothing to select.
    LoadSettings();
    HandleCommandLine(CommandLine);
    ReloadFileCombo("", ComboBox2);
    ReloadFileCombo("", ComboBox1);
    // Each panel (true: favourites, false: profiles) gets its lamp heights fitted before its lamps
    // are reset.
    FitLampHeights(true);
    ResetLamps(true);
    FitLampHeights(false);
    ResetLamps(false);
    // The apply button's face is 129 by 41: its caption goes on two lines.
    Button2->setText(Q("Применить\nпрофиль"));
    // Runs last; when the folder is wrong it switches to the settings tab.
    TestGameFolder();
  } catch (const std::exception& e) {
    // Any failure skips the remaining steps; a headless run ends with code 1.
    ReportFailure(e, true);
  }
}

void TForm1::HandleCommandLine(const std::vector<AnsiString>& params) {
  const TCommandLine cmd = ParseCommandLine(params);
  if (cmd.ApplyProfile) ApplyProfile(cmd.Profile, false, cmd.BackupFirst);
  // The run ends as soon as the message loop gets control again; a message
  // shown before that closes by itself.
  if (cmd.CloseAtOnce && close()) QCoreApplication::exit(0);
}

TCommandLine ParseCommandLine(const std::vector<AnsiString>& params) {
  // An index past the end gives an empty string, so `is` is false for missing arguments.
  auto param = [&](std::size_t i) { return i < params.size() ? params[i] : AnsiString(); };
  // Flags match without regard to ASCII case, so "/B" counts as "/b".
  auto is = [&](std::size_t i, const char* flag) { return AsciiLowerCase(param(i)) == flag; };
  TCommandLine cmd;
  const AnsiString first = param(0);
  // A single "/" is not taken as a profile. For "/Night /b /q", the profile "Night" is applied,
  // BackupFirst is true from index 1, and CloseAtOnce is true from index 2.
  if (first.size() >= 2 && first[0] == '/') {
    cmd.ApplyProfile = true;
    cmd.Profile = first.substr(1);
    cmd.BackupFirst = is(2, "/b") || is(1, "/b");
  }
  // "/q" is checked whatever the first argument is, so "x /q" closes without applying anything.
  cmd.CloseAtOnce = is(1, "/q") || is(2, "/q");
  return cmd;
}

std::vector<AnsiString> CommandLineParams(int argc, char** argv) {
  std::vector<AnsiString> params;
  // Index 0, the program name, is skipped.
  for (int i = 1; i < argc; ++i) {
    AnsiString arg = Utf8ToAnsi(argv[i]);
    // Every double quote is removed, not just the enclosing pair.
    std::erase(arg, '"');
    params.push_back(arg);
  }
  return params;
}

void TForm1::TestGameFolder() {
  if (DirAccessible(FromQ(Edit3->text()))) return;
  // SetActivePage keeps PageControl1Change, which would run this test again, from running.
  SetActivePage(pgSettings);
  Edit3->setFocus();
  ShowPlainMessage(Q("Неверно указанна папка \"gamedata\"!"));
}

// Every tab switch the user makes repeats the test, so the message comes back until the folder is
// corrected.
void TForm1::PageControl1Change() { TestGameFolder(); }

// ---------------------------------------------------------------------------
// Size changes: a pane squeezed to its splitter's minimum gets its width
// back from its neighbour.

void TForm1::FormResize() {
  // setSizes can resize nested splitters, whose Resized handler calls back into this method.
  if (inResize_) return;
  inResize_ = true;
  const int clientWidth = width();
  // Assumes a two-pane splitter and keeps the pane total: with sizes {500,100} and first 450, the
  // result is {450,150}.
  auto setFirst = [](QSplitter* s, int first) {
    QList<int> sizes = s->sizes();
    const int total = sizes[0] + sizes[1];
    sizes[0] = first;
    sizes[1] = total - first;
    s->setSizes(sizes);
  };
  if (IzbrPanel->isVisible() && IzbrPanel->width() <= IzbrSplitter->MinSize)
    setFirst(IzbrSplitter, clientWidth - IzbrSplitter->MinSize - 14);
  if (ProfPanel->isVisible() && ProfPanel->width() <= ProfSplitter->MinSize)
    setFirst(ProfSplitter, clientWidth - ProfSplitter->MinSize - 14);
  if (GroupBox9->isVisible() && GroupBox9->width() <= FindSplitter1->MinSize)
    setFirst(FindSplitter1, clientWidth - FindSplitter1->MinSize - 14);
  if (FindPanel3->isVisible() && FindPanel3->width() <= FindSplitter4->MinSize) {
    // While the keys group still has room, the keys | value splitter gives way; otherwise the
    // sections | keys splitter moves.
    if (GroupBox7->width() > FindSplitter4->MinSize)
      setFirst(FindSplitter4, clientWidth - GroupBox6->width() - FindSplitter4->MinSize - 14);
    else
      setFirst(FindSplitter3, clientWidth - GroupBox7->width() - FindSplitter4->MinSize - 14);
  }
  // This is the vertical case: it uses heights and the height of IzbrPanel2 instead of the window
  // width.
  if (GroupBox4->isVisible() && GroupBox4->height() <= IzbrSplitter2->MinSize)
    setFirst(IzbrSplitter2, IzbrPanel2->height() - IzbrSplitter2->MinSize - 14);
  inResize_ = false;
}

void TForm1::resizeEvent(QResizeEvent* event) {
  // The base class goes first so that widths and heights are already updated when FormResize reads
  // them.
  QWidget::resizeEvent(event);
  FormResize();
}

// ---------------------------------------------------------------------------
// Closing.

void TForm1::FormClose() { SaveSettings(); }

void TForm1::closeEvent(QCloseEvent* event) {
  try {
    // FormClose throws when the settings cannot be written, so accept() is reached only after a
    // successful save.
    FormClose();
    event->accept();
  } catch (const std::exception& e) {
    // The settings could not be written: the window stays, the user may try again.
    event->ignore();
    ReportFailure(e, true);
  }
}
