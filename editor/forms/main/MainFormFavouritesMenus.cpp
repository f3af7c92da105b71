// The favourites tab's two menus: the group menu under "Действия Раздел"
// and the entry menu of ListBox5. The handlers gather their arguments from
// the tab, ask where a question is due, run one command and reload.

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

AnsiString CurrentText(const QComboBox* combo) { return FromQ(combo->currentText()); }

bool HasSelection(const QListWidget* list) { return !list->selectionModel()->selectedIndexes().isEmpty(); }

// A copy or move of the group's favourites (all, or the selected rows) into
// a group or a profile. Only a run reloads: the target's list may have
// gained a name, and a move changed the group too.
void CopyOrMoveFavourites(TForm1& form, bool Copy, bool AllRows, bool ToProfile) {
  const TListView list = ListViewOf(*form.ListBox5, TEntryStore::Favourites);
  const AnsiString group = CurrentText(form.ComboBox2);
  if (!(ToProfile ? CopyOrMoveIzbrToProf : CopyOrMoveIzbrToIzbr)(Copy, AllRows, list, group)) return;
  if (!ToProfile || !Copy) form.ReloadFileCombo(CurrentText(form.ComboBox2), form.ComboBox2);
  if (ToProfile) form.ReloadFileCombo(CurrentText(form.ComboBox1), form.ComboBox1);
}

}  // namespace

void TForm1::ConnectFavouritesMenus() {
  connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
  connect(IzbrParMenu, &QMenu::aboutToShow, this, &TForm1::IzbrParMenuPopup);
  const std::pair<QAction*, void (TForm1::*)()> commands[] = {
      {N1, &TForm1::N1Click},           {N3, &TForm1::N3Click},   {N4, &TForm1::N4Click},
      {N6, &TForm1::N6Click},           {N7, &TForm1::N7Click},   {N31, &TForm1::N31Click},
      {BackUp1, &TForm1::BackUp1Click}, {N9, &TForm1::N9Click},   {nIzbOpenF, &TForm1::nIzbOpenFClick},
      {N34, &TForm1::N34Click},         {N36, &TForm1::N36Click}, {N37, &TForm1::N37Click},
      {N39, &TForm1::N39Click},         {N40, &TForm1::N40Click}, {N50, &TForm1::N50Click},
      {N51, &TForm1::N51Click},         {N52, &TForm1::N52Click}, {N49, &TForm1::N49Click},
      {Backup2, &TForm1::Backup2Click}, {N42, &TForm1::N42Click}, {N45, &TForm1::N45Click},
      {N46, &TForm1::N46Click},         {N47, &TForm1::N47Click},
  };
  for (const auto& [item, handler] : commands) ConnectMenuCommand(item, this, [this, handler] { (this->*handler)(); });
}

void TForm1::BitBtn2Click() {
  if (ComboBox2->currentText().isEmpty()) return;
  PopupUnderButton(IzbrMenu, BitBtn2);
}

void TForm1::IzbrParMenuPopup() {
  SetPopupItemsEnabled(IzbrParMenu, {nIzbOpenF, N34, N36, N37, N39, N40, N53, Backup2, N42, N43},
                       HasSelection(ListBox5));
}

void TForm1::ListBox5DblClick() {
  // The item's state is the one the menu's last opening gave it.
  if (nIzbOpenF->isEnabled()) nIzbOpenFClick();
}

// ---------------------------------------------------------------------------
// The group menu.

void TForm1::N1Click() {
  const AnsiString group = CurrentText(ComboBox2);
  if (group.empty()) return;
  const AnsiString newName =
      InputTextOrDefault(Ansi("Переименование раздела..."), Ansi("Введите название раздела."), group);
  if (newName == group) return;
  RenameGroupOrProfile(true, group, newName);
  ReloadFileCombo(newName, ComboBox2);
}

void TForm1::N3Click() { CopyOrMoveFavourites(*this, true, true, false); }

void TForm1::N4Click() { CopyOrMoveFavourites(*this, false, true, false); }

void TForm1::N6Click() { CopyOrMoveFavourites(*this, true, true, true); }

void TForm1::N7Click() { CopyOrMoveFavourites(*this, false, true, true); }

void TForm1::N31Click() { ReloadFileCombo(CurrentText(ComboBox2), ComboBox2); }

void TForm1::BackUp1Click() {
  BackupEntryFiles(CurrentText(ComboBox2), ListViewOf(*ListBox5, TEntryStore::Favourites), true, true);
}

void TForm1::N9Click() {
  const AnsiString group = CurrentText(ComboBox2);
  if (group.empty()) return;
  if (AskDlg(Ansi("Удаление Раздела..."), Ansi("Вы действительно хотите удалить раздел?"), abYesNo) != mrYes) return;
  DeleteFile(IzbrFileName(group));
  // The group now at its place is chosen, or the last one.
  ReloadFileCombo("", ComboBox2);
}

// ---------------------------------------------------------------------------
// The entry menu: the selected rows of ListBox5.

void TForm1::nIzbOpenFClick() {
  OpenEntryFiles(ListViewOf(*ListBox5, TEntryStore::Favourites), CurrentText(ComboBox2), FromQ(Edit1->text()));
}

void TForm1::N34Click() {
  if (RenameEntries(CurrentText(ComboBox2), ListViewOf(*ListBox5, TEntryStore::Favourites)))
    ReloadFileCombo(CurrentText(ComboBox2), ComboBox2);
}

void TForm1::N36Click() { CopyOrMoveFavourites(*this, true, false, false); }

void TForm1::N37Click() { CopyOrMoveFavourites(*this, false, false, false); }

void TForm1::N39Click() { CopyOrMoveFavourites(*this, true, false, true); }

void TForm1::N40Click() { CopyOrMoveFavourites(*this, false, false, true); }

// The field commands leave the panel as it is, also when it shows one of
// the entries they changed: it keeps what it was filled with.
void TForm1::N50Click() {
  SetIzbrField(false, ListViewOf(*ListBox5, TEntryStore::Favourites), CurrentText(ComboBox2),
               FromQ(LabeledEdit5->text()), efFileName);
}

void TForm1::N51Click() {
  SetIzbrField(false, ListViewOf(*ListBox5, TEntryStore::Favourites), CurrentText(ComboBox2),
               FromQ(LabeledEdit6->text()), efSection);
}

void TForm1::N52Click() {
  SetIzbrField(false, ListViewOf(*ListBox5, TEntryStore::Favourites), CurrentText(ComboBox2),
               FromQ(LabeledEdit7->text()), efParam);
}

void TForm1::N49Click() {
  if (AskDlg(Ansi("Внимание!!!"), Ansi("Данная функция перезапишет значения в файле игры! Продолжить?"), abYesNo) !=
      mrYes)
    return;
  TStringList lines;
  for (const QString& line : MemoLines(Memo4)) lines.Add(FromQ(line));
  SetIzbrValues(false, ListViewOf(*ListBox5, TEntryStore::Favourites), CurrentText(ComboBox2), lines,
                cbBackupPI->isChecked());
}

void TForm1::Backup2Click() {
  BackupEntryFiles(CurrentText(ComboBox2), ListViewOf(*ListBox5, TEntryStore::Favourites), false, true);
}

void TForm1::N42Click() {
  if (AskDlg(Ansi("Удаление Параметров..."), Ansi("Вы действительно хотите удалить выбранные параметры?"), abYesNo) !=
      6)
    return;
  DeleteSelectedEntries(ListViewOf(*ListBox5, TEntryStore::Favourites), CurrentText(ComboBox2));
  ReloadFileCombo(CurrentText(ComboBox2), ComboBox2);
}

void TForm1::N45Click() {
  DeleteIzbrFromGameFiles(false, ListViewOf(*ListBox5, TEntryStore::Favourites), CurrentText(ComboBox2), dkSection);
}
void TForm1::N46Click() {
  DeleteIzbrFromGameFiles(false, ListViewOf(*ListBox5, TEntryStore::Favourites), CurrentText(ComboBox2), dkParam);
}
void TForm1::N47Click() {
  DeleteIzbrFromGameFiles(false, ListViewOf(*ListBox5, TEntryStore::Favourites), CurrentText(ComboBox2), dkValue);
}
