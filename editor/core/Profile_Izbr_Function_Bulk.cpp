#include "core/Profile_Izbr_Function_Bulk.h"

#include "core/All_Dlg.h"
#include "core/Profile_Izbr_Function_Rows.h"
#include "core/Profile_Izbr_Function_Store.h"
#include "core/StdFunct.h"
#include "core/StdFunct_Backup.h"
#include "core/UserInterface.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StrUtils.h"
#include "platform/StringList.h"

namespace {

// " " followed by the memo box's lines joined without separators.
AnsiString TypedValue(const TStringList& Lines) {
  AnsiString value = " ";
  for (const AnsiString& line : Lines.Strings()) value += line;
  return value;
}

// The loop of the commands with progress. Cancel is handled only at the pump
// at the top of a turn, so the row after a pump that saw it is still
// handled. Handle(row) does the row's work and says whether the row was acted
// on; only such rows advance the gauge. Finish() then writes what the run
// held back, with the window still up.
template <typename Handle, typename Finish>
void RunWithProgress(bool AllRows, const TListView& List, Handle handle, Finish finish) {
  ContinueWork = true;
  const int step = 1000 / List.ChosenCount(AllRows);
  TProgressWindow window;
  for (int r = 0; ContinueWork && r < List.Count; ++r) {
    Ui().ProcessMessages();
    if (!List.IsChosen(AllRows, r)) continue;
    if (handle(r)) Ui().SetGaugePos(Ui().GaugePos() + step);
  }
  finish();
}

// Asks for the value in the memo box; false when it was not closed with OK.
bool AskValue(const TStringList& InitialLines, AnsiString& Value) {
  TStringList lines(InitialLines);
  if (EditLinesDlg(Ansi("Установить значение..."), "", lines) != mrOk) return false;
  Value = TypedValue(lines);
  return true;
}

bool FieldIsKnown(TEntryField Field) { return Field == efFileName || Field == efSection || Field == efParam; }

// Asks for the new text of a field; false when the box was not closed with OK.
bool AskFieldText(TEntryField Field, const AnsiString& DefaultText, AnsiString& Text) {
  AnsiString caption;
  switch (Field) {
    case efFileName:
      caption = Ansi("Установить имя файла...");
      break;
    case efSection:
      caption = Ansi("Установить имя секции...");
      break;
    case efParam:
      caption = Ansi("Установить имя параметра...");
      break;
  }
  Text = DefaultText;
  return InputTextDlg(caption, Ansi("Введите новое:"), Text) == mrOk;
}

void SetField(TQuelmorParam& Param, TEntryField Field, const AnsiString& Text) {
  switch (Field) {
    case efFileName:
      Param.FileName = Text;
      Param.FullPath = GamePath + Text;
      break;
    case efSection:
      Param.Section = Text;
      break;
    case efParam:
      Param.Param = Text;
      break;
  }
}

// The field commands over either store.
template <typename Rows>
void SetEntryField(bool AllRows, const TListView& List, const AnsiString& Name, const AnsiString& DefaultText,
                   TEntryField Field) {
  if (!FieldIsKnown(Field) || List.ChosenCount(AllRows) == 0) return;
  AnsiString text;
  if (!AskFieldText(Field, DefaultText, text)) return;
  TEntryBatch batch;
  Rows rows(batch, Name);
  RunWithProgress(
      AllRows, List,
      [&](int r) {
        if (!rows.Read(r)) return false;
        SetField(rows.Param(), Field, text);
        rows.Rewrite();
        return true;
      },
      [&] { batch.Flush(); });
}

// The template goes into each entry's own name only; the entry goes back
// into the file it came from with everything else as read.
template <typename Rows>
void RenameSelected(TEntryBatch& Batch, const AnsiString& Name, const TListView& List, const AnsiString& Typed) {
  Rows rows(Batch, Name);
  for (int r = 0; r < List.Count; ++r) {
    if (!List.IsSelected(r) || !rows.Read(r)) continue;
    rows.Rename(Typed);
  }
  Batch.Flush();
}

// Full paths of the selected entries' game files, sorted without regard to
// case and without repeats: of two names that differ only in case the
// earlier row's stays.
template <typename Rows>
void CollectGamePaths(const AnsiString& Name, const TListView& List, TStringList& Paths) {
  TEntryBatch batch;
  Rows rows(batch, Name);
  for (int r = 0; r < List.Count; ++r) {
    if (!List.IsSelected(r) || !rows.Read(r)) continue;
    const TQuelmorParam& param = rows.Param();
    // Favourites and profiles may come from another user: the editor is
    // only ever started on a file below the gamedata folder.
    if (!GameFileNameIsSafe(param.FileName) || !IsFullDrivePath(param.FullPath)) continue;
    Paths.Add(param.FullPath);
  }
}

}  // namespace

bool SetIzbrValues(bool AllRows, const TListView& List, const AnsiString& Group, const TStringList& InitialLines,
                   bool Backup) {
  if (List.ChosenCount(AllRows) == 0) return false;
  AnsiString value;
  if (!AskValue(InitialLines, value)) return false;
  // The answers for all hold for every later row of the run.
  bool skipMissing = false;
  bool askMissing = true;
  // Each changed game file is written once, when the run ends on any way;
  // reads and backup copies in the run see the changes held back.
  TEntryBatch batch;
  TFavouriteRows rows(batch, Group, false);
  RunWithProgress(
      AllRows, List,
      [&](int r) {
        if (!rows.Read(r)) return false;
        TQuelmorParam& param = rows.Param();
        // The set is named by the clock at each row, and a copy in a set is
        // never replaced: a game file is copied once per set, before its
        // first write.
        if (Backup) batch.Backup(param.FileName);
        param.Value = value;
        WriteParamToGameFile(param, skipMissing, askMissing, &batch.Files());
        return true;
      },
      [&] { batch.Flush(); });
  return true;
}

bool SetProfValues(bool AllRows, const TListView& List, const AnsiString& Profile, const TStringList& InitialLines) {
  if (List.ChosenCount(AllRows) == 0) return false;
  AnsiString value;
  if (!AskValue(InitialLines, value)) return false;
  TEntryBatch batch;
  RunWithProgress(
      AllRows, List, [&](int r) { return batch.SetProfParValue(Profile, r + 1, value); }, [&] { batch.Flush(); });
  return true;
}

void SetIzbrField(bool AllRows, const TListView& List, const AnsiString& Group, const AnsiString& DefaultText,
                  TEntryField Field) {
  SetEntryField<TFavouriteRows>(AllRows, List, Group, DefaultText, Field);
}

void SetProfField(bool AllRows, const TListView& List, const AnsiString& Profile, const AnsiString& DefaultText,
                  TEntryField Field) {
  SetEntryField<TProfileRows>(AllRows, List, Profile, DefaultText, Field);
}

void DeleteIzbrFromGameFiles(bool AllRows, const TListView& List, const AnsiString& Group, TDeleteKind Kind) {
  ContinueWork = true;
  // 7 makes the first favourite asked; an answer for all holds for the rest.
  int answer = mrNo;
  // Each changed game file is written once, when the loop ends on any way.
  TEntryBatch batch;
  TFavouriteRows rows(batch, Group, false);
  // No window offers Cancel here, so the loop runs to the last row.
  for (int r = 0; ContinueWork && r < List.Count; ++r) {
    Ui().ProcessMessages();
    if (!List.IsChosen(AllRows, r) || !rows.Read(r)) continue;
    DeleteFromGameFile(rows.Param(), Kind, answer, &batch.Files());
  }
  batch.Flush();
}

bool RenameEntries(const AnsiString& Name, const TListView& List) {
  if (List.Store == TEntryStore::None) return false;
  const bool favourites = List.Store == TEntryStore::Favourites;
  // The file is loaded once, for the count too. A profile file without any
  // section counts -1: no entries either.
  TEntryBatch batch;
  if (batch.CountEntries(Name, favourites) < 1) return false;

  AnsiString typed;
  if (List.ItemIndex >= 0 && List.ItemIndex < List.Count && List.ItemIndex < static_cast<int>(List.Items.size()))
    typed = List.Items[List.ItemIndex];
  if (InputTextDlg(Ansi("Переименование..."), Ansi("Введите имя параметра:"), typed) != mrOk) return false;

  if (favourites)
    RenameSelected<TFavouriteRows>(batch, Name, List, typed);
  else
    RenameSelected<TProfileRows>(batch, Name, List, typed);
  return true;
}

bool RenameGroupOrProfile(bool Favourites, const AnsiString& Name, const AnsiString& NewName) {
  if (!TypedFileNameAccepted(NewName)) return false;
  return Favourites ? RenameFile(IzbrFileName(Name), IzbrFileName(NewName))
                    : RenameFile(ProfFileName(Name), ProfFileName(NewName));
}

void OpenEntryFiles(const TListView& List, const AnsiString& Name, const AnsiString& EditorPath) {
  if (Trim(EditorPath).empty()) return;
  TStringList paths;
  paths.Duplicates = dupIgnore;
  paths.Sorted = true;
  if (List.Store == TEntryStore::Favourites)
    CollectGamePaths<TFavouriteRows>(Name, List, paths);
  else
    CollectGamePaths<TProfileRows>(Name, List, paths);
  for (const AnsiString& path : paths.Strings())
    if (FileExists(path)) ShellOpenWithProgram(EditorPath, path);
}
