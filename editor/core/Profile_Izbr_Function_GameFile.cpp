#include "core/Profile_Izbr_Function_GameFile.h"

#include <unordered_map>
#include <vector>

#include "core/All_Dlg.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StrUtils.h"

namespace {

// The break inside the editor's two-line messages.
const AnsiString kBreak = "\n\r";

enum class TMissing { Nothing, File, Section, Key };

bool GameFileExists(const AnsiString& Path, TFileSession* Session) {
  return Session != nullptr ? Session->FileExists(Path) : FileExists(Path);
}

// The first missing item only: a file or section to be created makes the
// tests below it pointless.
TMissing FindMissing(const TQuelmorParam& Param, TFileSession* Session) {
  if (!GameFileExists(Param.FullPath, Session)) return TMissing::File;
  TIniFile ini(Param.FullPath, Session);
  // Every key of the section counts, also one past what a key list can hold:
  // in a long section a present key must never be skipped or asked about.
  // A present key means a section with a key, so the usual case looks once.
  if (ini.ValueExists(Param.Section, Param.Param)) return TMissing::Nothing;
  // A header without keys counts as a missing section.
  if (!ini.SectionExists(Param.Section)) return TMissing::Section;
  return TMissing::Key;
}

// The section's list of key names holds the key: listed names are trimmed
// and never empty, and are matched without regard to case, so a name with
// blanks at its ends is not found there.
bool KeyIsListed(const TIniFile& Ini, const TQuelmorParam& Param) {
  const AnsiString& key = Param.Param;
  return !key.empty() && TrimView(key).size() == key.size() && Ini.ValueExists(Param.Section, key);
}

int AskAboutMissing(const TQuelmorParam& Param, TMissing missing) {
  AnsiString caption, text;
  switch (missing) {
    case TMissing::File:
      caption = Ansi("Файл не существует...");
      text = Ansi("Файл: \"") + Param.FileName + Ansi("\" не найден!") + kBreak +
             Ansi("Создать его и записать выбранный параметр?");
      break;
    case TMissing::Section:
      caption = Ansi("Секция не существует...");
      text = Ansi("Секция: \"") + Param.Section + Ansi("\" не существует!") + kBreak +
             Ansi("Создать ее и записать выбранный параметр?");
      break;
    case TMissing::Key:
    case TMissing::Nothing:
      caption = Ansi("Параметр не существует...");
      text = Ansi("Параметр: \"") + Param.Param + Ansi("\" не существует!") + kBreak + Ansi("Создать его?");
      break;
  }
  return AskDlg(caption, text, abYesNoAll);
}

}  // namespace

void ReadParamFromGameFile(TQuelmorParam& Param) {
  if (!ParamIsComplete(Param)) return;
  TIniFile ini(Param.FullPath);
  Param.Value = ini.ReadString(Param.Section, Param.Param, "");
}

void ReadWholeParamFromGameFile(TQuelmorParam& Param, TFileSession* Session) {
  if (!ParamIsComplete(Param)) return;
  TIniFile ini(Param.FullPath, Session);
  Param.Value = ini.ReadValueAsWritten(Param.Section, Param.Param, "");
}

void ReadWholeValuesFromGameFiles(std::span<const TGameLocation> Locations) {
  // The full path, the same for every location in a file, made once a file.
  std::unordered_map<std::string_view, AnsiString> fullPaths;
  std::vector<TIniValueRead> reads;
  reads.reserve(Locations.size());
  for (const TGameLocation& l : Locations) {
    l.Value->clear();
    auto [at, added] = fullPaths.try_emplace(l.FileName);
    if (added) at->second = GamePath + AnsiString(l.FileName);
    if (ParamIsComplete(at->second, l.FileName, l.Section, l.Param))
      reads.push_back({at->second, l.Section, l.Param, l.Value});
  }
  ReadValuesAsWritten(reads);
}

bool WriteParamToGameFile(const TQuelmorParam& Param, bool& SkipMissing, bool& AskMissing, TFileSession* Session) {
  if (!ParamIsComplete(Param)) return false;
  const TMissing missing = FindMissing(Param, Session);
  if (missing != TMissing::Nothing) {
    if (SkipMissing) return false;
    if (AskMissing) {
      switch (AskAboutMissing(Param, missing)) {
        case 6:
          break;
        case 10:
          SkipMissing = false;
          AskMissing = false;
          break;
        case 9:
          SkipMissing = true;
          AskMissing = false;
          return false;
        default:
          return false;
      }
    }
  }
  TIniFile ini(Param.FullPath, Session);
  ini.WriteString(Param.Section, Param.Param, Param.Value);
  return true;
}

void DeleteFromGameFile(const TQuelmorParam& Param, TDeleteKind Kind, int& Answer, TFileSession* Session) {
  // A record that is incomplete or names a file outside the gamedata folder
  // is passed over like a missing file.
  if (!ParamIsComplete(Param)) return;
  if (!GameFileExists(Param.FullPath, Session)) return;

  // Only an answer for all spares the question; whatever else the caller
  // hands in asks, as the batch's starting mrNo does.
  if (Answer != mrNoToAll && Answer != mrYesToAll) {
    AnsiString caption, text;
    switch (Kind) {
      case dkSection:
        caption = Ansi("Удаление секции...");
        text = Ansi("Вы действительно хотите удалить секцию: \"") + Param.Section + "\"?";
        break;
      case dkParam:
        caption = Ansi("Удаление параметра...");
        text = Ansi("Вы действительно хотите удалить параметр: \"") + Param.Param + "\"?";
        break;
      case dkValue:
        caption = Ansi("Удаление значения");
        text = Ansi("Вы действительно хотите удалить значение: \"") + Param.Param + "\"?";
        break;
      default:
        return;
    }
    Answer = AskDlg(caption, text, abYesNoAll);
    // Any answer but yes or an answer for all counts as "no" and asks again next time.
    if (Answer != mrYes && Answer != mrNoToAll && Answer != mrYesToAll) Answer = mrNo;
  }
  if (Answer == mrNo || Answer == mrNoToAll) return;

  TIniFile ini(Param.FullPath, Session);
  // What the section's whole list of key names shows (a key behind a list
  // buffer's cut is deleted all the same), without making the list: a
  // section with a named key, and a key listed under the name as given.
  switch (Kind) {
    case dkSection:
      if (ini.SectionExists(Param.Section)) ini.EraseSection(Param.Section);
      break;
    case dkParam:
      if (KeyIsListed(ini, Param)) ini.DeleteKey(Param.Section, Param.Param);
      break;
    case dkValue:
      if (KeyIsListed(ini, Param)) ini.WriteString(Param.Section, Param.Param, "");
      break;
    default:
      break;
  }
}

TLampStates GameFileLampStates(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Key) {
  TLampStates states;
  const AnsiString file = Trim(FileName);
  if (file.empty()) return states;
  const AnsiString section = Trim(Section);
  const AnsiString key = Trim(Key);
  const AnsiString fullPath = GamePath + file;
  const bool fileFound = GameFileNameIsSafe(file) && IsFullDrivePath(fullPath) && FileExists(fullPath);
  states.File = fileFound ? lsFound : lsMissing;
  if (section.empty()) return states;
  if (!fileFound) {
    states.Section = lsMissing;
    states.Param = key.empty() ? lsEmpty : lsMissing;
    return states;
  }
  TIniFile ini(fullPath);
  // A present key implies a section with a key, so one look serves both lamps.
  if (!key.empty() && ini.ValueExists(section, key)) {
    states.Section = lsFound;
    states.Param = lsFound;
    return states;
  }
  const bool sectionFound = ini.SectionExists(section);
  states.Section = sectionFound ? lsFound : lsMissing;
  if (!key.empty()) states.Param = lsMissing;
  return states;
}
