// The profiles tab's two menus: the profile menu under "Действия Профиль"
// and the entry menu of listParamProf. The handlers take the profile, the
// list and a default from the panel, run one command and reload the lists
// whose files it changed.

#include "core/All_Dlg.h"
#include "core/Profile_Izbr_Function.h"
#include "core/StdFunct.h"
#include "forms/look/ListViewOf.h"
#include "forms/look/PopupMenus.h"
#include "forms/look/QtAnsi.h"
#include "forms/look/VclLook.h"
#include "forms/main/MainForm.h"
#include "platform/Files.h"
#include "platform/StringList.h"

namespace {

// Converts the combo's shown text; an empty combo gives an empty string, which N10Click and
// N29Click treat as no profile chosen.
AnsiString CurrentText(const QComboBox* combo) { return FromQ(combo->currentText()); }

// True when any cell of the list is selected, whatever row is current; the entry menu uses it to
// enable or grey out its items.
bool HasSelection(const QListWidget* list) { return !list->selectionModel()->selectedIndexes().isEmpty(); }

}  // namespace

// Wires the profiles tab: the button opens the profile menu, the entry menu updates its enabled
// items each time before it opens, and each action in the table below calls its handler through
// ConnectMenuCommand.
void TForm1::ConnectProfilesMenus() {
  connect(BitBtn3, &QPushButton::clicked, this, [this] { RunMenuCommand([this] { BitBtn3Click(); }); });
  connect(ProfParMenu, &QMenu::aboutToShow, this, &TForm1::ProfParMenuPopup);
  // Each pair binds one action to one member handler, and the lambda captures the member pointer
  // by value, so a new command needs only one more pair here.
  const std::pair<QAction*, void (TForm1::*)()> commands[] = {
      {N10, &TForm1::N10Click},         {N12, &TForm1::N12Click}, {N13, &TForm1::N13Click},
      {N15, &TForm1::N15Click},         {N16, &TForm1::N16Click}, {N33, &TForm1::N33Click},
      {Backup3, &TForm1::Backup3Click}, {N29, &TForm1::N29Click}, {NProfOpenF, &TForm1::NProfOpenFClick},
      {N54, &TForm1::N54Click},         {N56, &TForm1::N56Click}, {N57, &TForm1::N57Click},
      {N59, &TForm1::N59Click},         {N60, &TForm1::N60Click}, {N67, &TForm1::N67Click},
      {N68, &TForm1::N68Click},         {N69, &TForm1::N69Click}, {N70, &TForm1::N70Click},
      {N82, &TForm1::N82Click},         {N83, &TForm1::N83Click}, {N84, &TForm1::N84Click},
      {Backup4, &TForm1::Backup4Click}, {N64, &TForm1::N64Click},
  };
  for (const auto& [item, handler] : commands) ConnectMenuCommand(item, this, [this, handler] { (this->*handler)(); });
}

// With no profile in ComboBox1 the profile menu is not opened, so none of its commands can be
// picked from it then.
void TForm1::BitBtn3Click() {
  if (ComboBox1->currentText().isEmpty()) return;
  PopupUnderButton(ProfMenu, BitBtn3);
}

// Runs on each opening: with no row of listParamProf selected, all ten listed items are greyed
// out, since the entry commands work on the selected rows.
void TForm1::ProfParMenuPopup() {
  SetPopupItemsEnabled(ProfParMenu, {N54, N56, N57, N59, N60, N62, N81, N64, Backup4, NProfOpenF},
                       HasSelection(listParamProf));
}

// ---------------------------------------------------------------------------
// The profile menu: the profile as a whole.

void TForm1::N10Click() {
  const AnsiString profile = CurrentText(ComboBox1);
  if (profile.empty()) return;
  // The current name is the dialog's default; when the answer equals it, the early return below
  // skips both the rename and the reload.
  const AnsiString newName =
      InputTextOrDefault(Ansi("Переименование профиля..."), Ansi("Введите название профиля."), profile);
  if (newName == profile) return;
  RenameGroupOrProfile(false, profile, newName);
  // Reloading with the new name makes the combo show the renamed profile.
  ReloadFileCombo(newName, ComboBox1);
}

void TForm1::N12Click() {
  // The second argument is true in the profile menu and false in the entry menu; ComboBox1 is
  // reloaded only when the call reports success.
  if (CopyOrMoveProfToProf(true, true, ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1)))
    ReloadFileCombo(CurrentText(ComboBox1), ComboBox1);
}

// Same call as N12Click with the first argument false; the panel is reloaded on success in the
// same way.
void TForm1::N13Click() {
  if (CopyOrMoveProfToProf(false, true, ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1)))
    ReloadFileCombo(CurrentText(ComboBox1), ComboBox1);
}

void TForm1::N15Click() {
  // The target is a favourites group, so only the favourites combo ComboBox2 is reloaded, keeping
  // its current group.
  if (CopyOrMoveProfToIzbr(true, true, ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1)))
    ReloadFileCombo(CurrentText(ComboBox2), ComboBox2);
}

void TForm1::N16Click() {
  // With the first argument false, both combos are reloaded: the favourites one and the profile's
  // own, because both of their files change.
  if (!CopyOrMoveProfToIzbr(false, true, ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1)))
    return;
  ReloadFileCombo(CurrentText(ComboBox2), ComboBox2);
  ReloadFileCombo(CurrentText(ComboBox1), ComboBox1);
}

// Re-reads the profile files and keeps the same profile shown.
void TForm1::N33Click() { ReloadFileCombo(CurrentText(ComboBox1), ComboBox1); }

void TForm1::Backup3Click() {
  // The third argument is true here and false in Backup4Click from the entry menu; no list is
  // reloaded afterwards.
  BackupEntryFiles(CurrentText(ComboBox1), ListViewOf(*listParamProf, TEntryStore::Profiles), true, false);
}

void TForm1::N29Click() {
  const AnsiString profile = CurrentText(ComboBox1);
  if (profile.empty()) return;
  // Nothing is deleted unless the user answers yes.
  if (AskDlg(Ansi("Удаление Профиля..."), Ansi("Вы действительно хотите удалить профиль?"), abYesNo) != mrYes) return;
  DeleteFile(ProfFileName(profile));
  // The profile now at its place is shown, or the last one.
  ReloadFileCombo("", ComboBox1);
}

// ---------------------------------------------------------------------------
// The entry menu: the selected rows of listParamProf.

void TForm1::NProfOpenFClick() {
  // Edit1 holds the external editor chosen on the settings tab and is passed on as text.
  OpenEntryFiles(ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1), FromQ(Edit1->text()));
}

void TForm1::N54Click() {
  // The profile list is reloaded only when RenameEntries reports success.
  if (RenameEntries(CurrentText(ComboBox1), ListViewOf(*listParamProf, TEntryStore::Profiles)))
    ReloadFileCombo(CurrentText(ComboBox1), ComboBox1);
}

void TForm1::N56Click() {
  // This is the entry-menu counterpart of N12Click and passes false as its second argument.
  if (CopyOrMoveProfToProf(true, false, ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1)))
    ReloadFileCombo(CurrentText(ComboBox1), ComboBox1);
}

void TForm1::N57Click() {
  if (CopyOrMoveProfToProf(false, false, ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1)))
    ReloadFileCombo(CurrentText(ComboBox1), ComboBox1);
}

void TForm1::N59Click() {
  if (CopyOrMoveProfToIzbr(true, false, ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1)))
    ReloadFileCombo(CurrentText(ComboBox2), ComboBox2);
}

void TForm1::N60Click() {
  if (!CopyOrMoveProfToIzbr(false, false, ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1)))
    return;
  ReloadFileCombo(CurrentText(ComboBox2), ComboBox2);
  ReloadFileCombo(CurrentText(ComboBox1), ComboBox1);
}

// The field and value commands and the states leave the panel as it is,
// also when it shows one of the entries they changed.
void TForm1::N67Click() {
  // LabeledEdit3 gives the file name; in the next two handlers LabeledEdit1 gives the section and
  // LabeledEdit2 the key. The ef constant says which field SetProfField writes.
  SetProfField(false, ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1),
               FromQ(LabeledEdit3->text()), efFileName);
}

void TForm1::N68Click() {
  SetProfField(false, ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1),
               FromQ(LabeledEdit1->text()), efSection);
}

void TForm1::N69Click() {
  SetProfField(false, ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1),
               FromQ(LabeledEdit2->text()), efParam);
}

void TForm1::N70Click() {
  TStringList lines;
  // Each line of Memo6 becomes one value line, in order; an empty memo gives an empty list.
  for (const QString& line : MemoLines(Memo6)) lines.Add(FromQ(line));
  SetProfValues(false, ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1), lines);
}

// The three state commands differ only in the state they pass.
void TForm1::N82Click() { SetProfParState(psIgnore); }
void TForm1::N83Click() { SetProfParState(psWrite); }
void TForm1::N84Click() { SetProfParState(psRemove); }

void TForm1::Backup4Click() {
  BackupEntryFiles(CurrentText(ComboBox1), ListViewOf(*listParamProf, TEntryStore::Profiles), false, false);
}

void TForm1::N64Click() {
  // Deletion runs only after a confirming answer. ComboBox1 is then reloaded with the same
  // profile, so the removed rows disappear from the panel.
  if (AskDlg(Ansi("Удаление Параметров..."), Ansi("Вы действительно хотите удалить выбранные параметры?"), abYesNo) !=
      6)
    return;
  DeleteSelectedEntries(ListViewOf(*listParamProf, TEntryStore::Profiles), CurrentText(ComboBox1));
  ReloadFileCombo(CurrentText(ComboBox1), ComboBox1);
}
