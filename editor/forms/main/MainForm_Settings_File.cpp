// "Settings.ini": the main window's settings read when it is first shown
// and written when it closes, and the font sections of its controls.

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <array>

#include "core/Profile_Izbr_Function_Store.h"
#include "core/StdFunct.h"
#include "forms/look/ListStyle.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "forms/main/SettingsFile.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StringList.h"

AnsiString SettingsFileName() { return ProgramFolder() + "Settings.ini"; }

// ---------------------------------------------------------------------------
// Font sections.

void SaveFontToIni(const TFont& Font, TIniFile& Ini, const AnsiString& SectionName) {
  try {
    Ini.WriteString(SectionName, "Name", Font.Name);
    Ini.WriteInteger(SectionName, "CharSet", Font.CharSet & 0xFF);
    Ini.WriteInteger(SectionName, "Color", Font.Color);
    Ini.WriteInteger(SectionName, "Size", Font.Size);
    Ini.WriteInteger(SectionName, "Style", static_cast<int>(Font.Style & 0xFF));
    Ini.WriteInteger(SectionName, "Pitch", Font.Pitch & 0xFF);
  } catch (...) {
    // A font that cannot be stored must not keep the window from closing.
  }
}

void LoadFontFromIni(TFont& Font, TIniFile& Ini, const AnsiString& SectionName, TColor DefaultColor) {
  try {
    Font.Name = Ini.ReadString(SectionName, "Name", "MS Sans Serif");
    Font.CharSet = Ini.ReadInteger(SectionName, "CharSet", 1) & 0xFF;
    Font.Color = Ini.ReadInteger(SectionName, "Color", DefaultColor);
    Font.Size = Ini.ReadInteger(SectionName, "Size", 10);
    // Only the four style bits exist; anything above them is no style.
    Font.Style = static_cast<unsigned>(Ini.ReadInteger(SectionName, "Style", vfsBold)) & 0xFFu &
                 (vfsBold | vfsItalic | vfsUnderline | vfsStrikeOut);
    Font.Pitch = Ini.ReadInteger(SectionName, "Pitch", 0) & 0xFF;
  } catch (...) {
    // A broken font section costs that font only.
  }
}

namespace {

// The controls whose fonts the file keeps: edits (labelled or not), combo
// boxes, list boxes and memos.
bool KeepsFont(const QWidget* control) {
  return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control) ||
         qobject_cast<const QListWidget*>(control) || qobject_cast<const QPlainTextEdit*>(control);
}

}  // namespace

void SaveControlFont(const QWidget* Control, TIniFile& Ini) {
  if (!KeepsFont(Control)) return;
  SaveFontToIni(ControlFont(Control), Ini, FromQ(Control->objectName()));
}

void LoadControlFont(QWidget* Control, TIniFile& Ini) {
  TFont font;
  LoadFontFromIni(font, Ini, FromQ(Control->objectName()));
  if (KeepsFont(Control)) SetControlFont(Control, font);
}

// ---------------------------------------------------------------------------
// The whole file.

namespace {

// The version the file stores; the caption shows it after " v " from the next start on.
constexpr const char* kVersion = "1.1.0.2.";

// The eight styled lists in their list-index order.
std::array<QWidget*, 8> StyledLists(const TForm1& f) {
  return {f.ComboBox2, f.ListBox5, f.ComboBox1, f.listParamProf, f.ListBox1, f.ListBox2, f.ListBox3, f.BackupList};
}

// The twelve memos and labelled edits as section "Color" lists them ...
std::array<QWidget*, 12> ColourKeyControls(const TForm1& f) {
  return {f.Memo1,        f.LabeledEdit5, f.LabeledEdit6, f.LabeledEdit7, f.Memo4, f.Memo5,
          f.LabeledEdit3, f.LabeledEdit1, f.LabeledEdit2, f.Memo6,        f.Memo3, f.Memo2};
}

// ... and as their font sections follow each other.
std::array<QWidget*, 12> FontSectionControls(const TForm1& f) {
  return {f.Memo4, f.Memo1,        f.LabeledEdit5, f.LabeledEdit6, f.LabeledEdit7, f.Memo5,
          f.Memo6, f.LabeledEdit1, f.LabeledEdit2, f.LabeledEdit3, f.Memo3,        f.Memo2};
}

AnsiString NameOf(const QWidget* control) { return FromQ(control->objectName()); }

// A folder as read from the file, with the final "\" that a hand edit may
// have dropped: every file name is appended to it ("cfg\g.ltx" must not
// land in a sibling "gamedatacfg\"). Nothing stays nothing.
AnsiString FolderRead(TIniFile& ini, const char* key, const AnsiString& def) {
  AnsiString folder = ini.ReadString("General", key, def);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

}  // namespace

void TForm1::SaveSettings() {
  TIniFile ini(SettingsFileName());

  ini.WriteString("General", "Path", FromQ(Edit3->text()));
  ini.WriteString("General", "Ver", kVersion);
  ini.WriteBool("General", "BackSearch", cbBackSearch->isChecked());
  ini.WriteBool("General", "BackupPI", cbBackupPI->isChecked());
  ini.WriteBool("General", "BackupTree", cbShowTree->isChecked());
  TStringList masks;
  for (const QString& line : MemoLines(Memo2)) masks.Add(FromQ(line));
  ini.WriteString("General", "FileExt", LinesToHexStream(masks));
  ini.WriteString("General", "EditiorPath", FromQ(Edit1->text()));
  ini.WriteInteger("General", "MaskColor", Shape1->BrushColor());
  ini.WriteString("General", "IzbrPath", ShrinkAppPath(IzbrPath));
  ini.WriteString("General", "ProfPath", ShrinkAppPath(ProfPath));

  // The outer corner and the outer size, frame included as in the window's
  // minimum, as the window is placed and sized on reading; when maximized,
  // the maximized window's.
  const QPoint corner = FrameCorner(this);
  const QSize size = FrameSize(this);
  ini.WriteInteger("Window", "Left", corner.x());
  ini.WriteInteger("Window", "Top", corner.y());
  ini.WriteInteger("Window", "Height", size.height());
  ini.WriteInteger("Window", "Width", size.width());
  ini.WriteBool("Window", "Maximized", isMaximized());

  const auto lists = StyledLists(*this);
  for (std::size_t i = 0; i < lists.size(); ++i) {
    SaveControlFont(lists[i], ini);
    SaveFontToIni(SelFont[i], ini, NameOf(lists[i]) + ".SelFont");
  }

  for (std::size_t i = 0; i < lists.size(); ++i) {
    const AnsiString name = NameOf(lists[i]);
    ini.WriteInteger("Color", name + ".Color1", ControlColor(lists[i]));
    ini.WriteInteger("Color", name + ".Color2", Color2[i]);
    ini.WriteInteger("Color", name + ".SelColor", SelColor[i]);
  }
  for (QWidget* control : ColourKeyControls(*this))
    ini.WriteInteger("Color", NameOf(control) + ".Color", ControlColor(control));

  for (QWidget* list : lists) ini.WriteInteger("ItemHeight", NameOf(list) + ".ItemHeight", ItemHeight(list));

  for (QWidget* control : FontSectionControls(*this)) SaveControlFont(control, ini);
}

void TForm1::LoadSettings() {
  TIniFile ini(SettingsFileName());

  GamePath = FolderRead(ini, "Path", "");
  Edit3->setText(ToQ(GamePath));
  setWindowTitle(windowTitle() + QStringLiteral(" v ") + ToQ(ini.ReadString("General", "Ver", "")));
  Edit1->setText(ToQ(ini.ReadString("General", "EditiorPath", "")));
  Shape1->SetBrushColor(ini.ReadInteger("General", "MaskColor", 0xFFFFFF));
  const AnsiString izbr = FolderRead(ini, "IzbrPath", ShrinkAppPath(IzbrPath));
  Edit4->setText(ToQ(izbr));
  IzbrPath = ExpandAppPath(izbr);
  const AnsiString prof = FolderRead(ini, "ProfPath", ShrinkAppPath(ProfPath));
  Edit5->setText(ToQ(prof));
  ProfPath = ExpandAppPath(prof);
  cbBackSearch->setChecked(ini.ReadBool("General", "BackSearch", true));
  cbBackupPI->setChecked(ini.ReadBool("General", "BackupPI", true));
  // A change of state runs the box's action, which switches the backup view.
  cbShowTree->setChecked(ini.ReadBool("General", "BackupTree", false));
  // Read whole: masks of any length come back as they were stored.
  TStringList masks;
  HexStreamToLines(ini.ReadStringWhole("General", "FileExt", ""), masks);
  SetMemoLines(Memo2, ToQLines(masks));

  const auto lists = StyledLists(*this);
  for (std::size_t i = 0; i < lists.size(); ++i) {
    LoadControlFont(lists[i], ini);
    // Without a stored colour the selection font stays as white as it was
    // made: the window text colour would be black on the dark selection.
    LoadFontFromIni(SelFont[i], ini, NameOf(lists[i]) + ".SelFont", SelFont[i].Color);
  }

  for (std::size_t i = 0; i < lists.size(); ++i) {
    const AnsiString name = NameOf(lists[i]);
    SetControlColor(lists[i], ini.ReadInteger("Color", name + ".Color1", ControlColor(lists[i])));
    Color2[i] = ini.ReadInteger("Color", name + ".Color2", Color2[i]);
    SelColor[i] = ini.ReadInteger("Color", name + ".SelColor", SelColor[i]);
  }
  for (QWidget* control : ColourKeyControls(*this))
    SetControlColor(control, ini.ReadInteger("Color", NameOf(control) + ".Color", 0xFFFFFF));

  for (QWidget* list : lists) {
    const int height = ini.ReadInteger("ItemHeight", NameOf(list) + ".ItemHeight", 18);
    if (height > 0) SetItemHeight(list, height);
  }

  for (QWidget* control : FontSectionControls(*this)) LoadControlFont(control, ini);

  if (ini.ReadBool("Window", "Maximized", false)) {
    // The numbers are then the maximized window's: the restored place stays the designed one.
    setWindowState(windowState() | Qt::WindowMaximized);
  } else {
    const int left = ini.ReadInteger("Window", "Left", 10);
    const int top = ini.ReadInteger("Window", "Top", 10);
    const int h = ini.ReadInteger("Window", "Height", 460);
    const int w = ini.ReadInteger("Window", "Width", 610);
    // Corner and size written are the frame's, so they are the frame's
    // again; a size below the window's minimum is raised to it.
    ResizeFrameTo(this, QSize(w, h));
    MoveFrameTo(this, QPoint(left, top));
  }

  BackTreeTakesBackupListLook();
}
