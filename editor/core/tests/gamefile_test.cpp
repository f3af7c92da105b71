/*
 * Tests the game-file writer, the two readers and the deleter on .ltx files in a temporary folder;
 * SetUp makes that folder the gamedata root through GamePath, and TearDown clears it.
 * WriteParamToGameFile takes two batch flags by reference, skip and ask, and asks through the
 * scripted UI only when the file, section or key is missing and the flags allow a question.
 * DeleteFromGameFile carries its last answer in an int from entry to entry in the same way. Each
 * test writes the file text, queues answers in ui.askAnswers, calls the function, and checks the
 * recorded questions, the flags and the file text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedUi.h"
#include "TempFolder.h"
#include "core/Profile_Izbr_Function_GameFile.h"
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"

namespace {

class GameFile : public ::testing::Test {
 protected:
  void SetUp() override { GamePath = game.Win(); }
  void TearDown() override { GamePath.clear(); }

  // An entry as the readers build it: FullPath is GamePath + FileName.
  TQuelmorParam Entry(const AnsiString& fileName, const AnsiString& section, const AnsiString& key,
                      const AnsiString& value = "") const {
    TQuelmorParam p;
    p.FileName = fileName;
    p.FullPath = GamePath + fileName;
    p.Section = section;
    p.Param = key;
    p.Value = value;
    return p;
  }

  // Lists the section's keys through TIniFile and looks the key up in that list; the deletion
  // checks use it to tell which kind of deletion touched a file.
  bool HasKey(const std::string& rel, const AnsiString& section, const AnsiString& key) const {
    TIniFile ini(game.Win() + rel);
    TStringList keys;
    ini.ReadSection(section, keys);
    return keys.IndexOf(key) >= 0;
  }

  // The temporary folder that SetUp makes the gamedata root.
  TempFolder game;
  // Installs the scripted UI for the test's lifetime; ui names its recorded questions and queued
  // answers.
  ScopedScriptedUi scoped;
  ScriptedUi& ui = scoped.ui;
};

// [empty] is a header with no keys, and wpn holds a mixed-case Key for the letter-case checks.
const char* const kWeapons = "[wpn]\r\nammo=10\r\nKey=old\r\n\r\n[empty]\r\n[other]\r\nx=1\r\n";

}  // namespace

// An existing key matches with section and key in any case, is rewritten in place between ammo and
// [empty], and leaves both flags as they were.
TEST_F(GameFile, PresentKeyIsWrittenWithoutAQuestionWhateverItsCase) {
  game.Write("w.ltx", kWeapons);
  bool skip = false, ask = true;
  EXPECT_TRUE(WriteParamToGameFile(Entry("w.ltx", "WPN", "kEY", "new"), skip, ask));
  EXPECT_TRUE(ui.asks.empty());
  EXPECT_FALSE(skip);
  EXPECT_TRUE(ask);
  const std::string text = game.Read("w.ltx");
  EXPECT_EQ(text.find("old"), std::string::npos);
  EXPECT_LT(text.find("ammo=10"), text.find("=new")) << "the key keeps its place";
  EXPECT_LT(text.find("=new"), text.find("[empty]"));
  EXPECT_NE(text.find("[other]\r\nx=1\r\n"), std::string::npos);

  // The "stale" value shows that the reader replaces Value instead of keeping it.
  TQuelmorParam read = Entry("w.ltx", "wpn", "key", "stale");
  ReadParamFromGameFile(read);
  EXPECT_EQ(read.Value, "new");
}

// The write keeps the value's leading blank in the file, while the reader trims it.
TEST_F(GameFile, LeadingBlankIsKeptInTheFileAndDroppedOnReading) {
  game.Write("w.ltx", kWeapons);
  bool skip = false, ask = true;
  ASSERT_TRUE(WriteParamToGameFile(Entry("w.ltx", "wpn", "ammo", " 25"), skip, ask));
  EXPECT_NE(game.Read("w.ltx").find("ammo= 25\r\n"), std::string::npos);
  TQuelmorParam read = Entry("w.ltx", "wpn", "ammo");
  ReadParamFromGameFile(read);
  EXPECT_EQ(read.Value, "25");
}

// A missing file, section or key reads as empty, a 3000-character value is cut to 2047 characters,
// and an entry with no section is not read at all, so its Value stays.
TEST_F(GameFile, ReaderGivesEmptyForMissingItemsCutsLongValuesAndLeavesIncompleteRecords) {
  game.Write("w.ltx", std::string("[wpn]\r\nlong=") + std::string(3000, 'a') + "\r\nKey=old\r\n");
  const TQuelmorParam missing[] = {Entry("none.ltx", "wpn", "Key"), Entry("w.ltx", "nosec", "Key"),
                                   Entry("w.ltx", "wpn", "nokey")};
  for (TQuelmorParam p : missing) {
    p.Value = "stale";
    ReadParamFromGameFile(p);
    EXPECT_EQ(p.Value, "") << p.FileName << " " << p.Section << " " << p.Param;
  }
  TQuelmorParam longOne = Entry("w.ltx", "wpn", "long");
  ReadParamFromGameFile(longOne);
  EXPECT_EQ(longOne.Value, std::string(2047, 'a'));

  TQuelmorParam incomplete = Entry("w.ltx", "", "Key", "kept");
  ReadParamFromGameFile(incomplete);
  EXPECT_EQ(incomplete.Value, "kept");
}

// Every missing item with every answer: the question, the result, the flags
// afterwards, and how the next missing item of the batch is then handled.
TEST_F(GameFile, MissingItemsAreAskedAndTheAnswersSetTheBatchFlags) {
  // The second entry, next, is another missing item of the same batch, so the test sees whether
  // the flags set by the first answer spare it a question.
  struct Missing {
    const char* what;
    TQuelmorParam entry, next;  // next: another missing item of the same batch
    AnsiString caption, text;
  };
  // The field written is the first call's result, skipAfter and askAfter are the flags after it,
  // and nextAsked and nextWritten give what then happens to next.
  struct Answer {
    int answer;
    bool written, skipAfter, askAfter;
    bool nextAsked, nextWritten;
  };
  // Worked rows: answer 10 writes and sets ask to false, so next is created silently. Answer 9
  // refuses and sets skip to true with ask false, so next is skipped silently. Answers 6, 7 and 2
  // leave the flags, so next is asked and gets the queued 7.
  const Answer answers[] = {
      {6, true, false, true, true, false},    // the next question is answered "&Нет"
      {10, true, false, false, false, true},  // later items created without a question
      {9, false, true, false, false, false},  // later items skipped without a question
      {7, false, false, true, true, false},  {2, false, false, true, true, false},  // anything else counts as "&Нет"
  };
  // The two lines of each expected question are joined by this "\n\r" pair.
  const AnsiString br = "\n\r";
  for (const Answer& a : answers) {
    const Missing cases[] = {
        {"file", Entry("new.ltx", "s", "k", "v"), Entry("new2.ltx", "s", "k", "v"), Ansi("Файл не существует..."),
         Ansi("Файл: \"new.ltx\" не найден!") + br + Ansi("Создать его и записать выбранный параметр?")},
        {"section without keys", Entry("w.ltx", "empty", "k", "v"), Entry("w.ltx", "empty2", "k", "v"),
         Ansi("Секция не существует..."),
         Ansi("Секция: \"empty\" не существует!") + br + Ansi("Создать ее и записать выбранный параметр?")},
        {"section", Entry("w.ltx", "nosec", "k", "v"), Entry("w.ltx", "nosec2", "k", "v"),
         Ansi("Секция не существует..."),
         Ansi("Секция: \"nosec\" не существует!") + br + Ansi("Создать ее и записать выбранный параметр?")},
        {"key", Entry("w.ltx", "wpn", Ansi("ключ"), "v"), Entry("w.ltx", "wpn", "k2", "v"),
         Ansi("Параметр не существует..."), Ansi("Параметр: \"ключ\" не существует!") + br + Ansi("Создать его?")},
    };
    for (const Missing& m : cases) {
      SCOPED_TRACE(std::string(m.what) + " answered " + std::to_string(a.answer));
      // The files are reset for every case, so both the first and the second item are missing
      // again.
      game.Write("w.ltx", kWeapons);
      for (const char* f : {"new.ltx", "new2.ltx"}) std::filesystem::remove(game.Native() / f);
      ui.asks.clear();
      ui.askAnswers = {a.answer};
      // A 7 is queued only when next is expected to ask, so an unexpected question would find no
      // answer.
      if (a.nextAsked) ui.askAnswers.push_back(7);

      bool skip = false, ask = true;
      EXPECT_EQ(WriteParamToGameFile(m.entry, skip, ask), a.written);
      ASSERT_EQ(ui.asks.size(), 1u);
      EXPECT_EQ(ui.asks[0].caption, m.caption);
      EXPECT_EQ(ui.asks[0].text, m.text);
      EXPECT_EQ(ui.asks[0].buttons, abYesNoAll);
      EXPECT_EQ(skip, a.skipAfter);
      EXPECT_EQ(ask, a.askAfter);
      TQuelmorParam back = m.entry;
      ReadParamFromGameFile(back);
      EXPECT_EQ(back.Value, a.written ? "v" : "");

      EXPECT_EQ(WriteParamToGameFile(m.next, skip, ask), a.nextWritten);
      EXPECT_EQ(ui.asks.size(), a.nextAsked ? 2u : 1u);
      EXPECT_EQ(skip, a.skipAfter) << "only the answers for all change the flags";
      EXPECT_EQ(ask, a.askAfter);
      // An entry whose file, section and key all exist is written in any case.
      EXPECT_TRUE(WriteParamToGameFile(Entry("w.ltx", "wpn", "ammo", "11"), skip, ask));
      EXPECT_EQ(ui.asks.size(), a.nextAsked ? 2u : 1u);
      // An empty queue shows that every queued answer was consumed by the expected questions.
      EXPECT_TRUE(ui.askAnswers.empty());
    }
  }
}

// Answer 6 under a header with no keys puts the key below the existing [empty] header, before
// [other], with no second header.
TEST_F(GameFile, AnsweredYesUnderAHeaderWithoutKeysAddsTheKeyThere) {
  game.Write("w.ltx", kWeapons);
  ui.askAnswers = {6};
  bool skip = false, ask = true;
  ASSERT_TRUE(WriteParamToGameFile(Entry("w.ltx", "empty", "k", "v"), skip, ask));
  const std::string text = game.Read("w.ltx");
  EXPECT_EQ(text.find("[empty]"), text.rfind("[empty]")) << "no second header";
  EXPECT_GT(text.find("k=v"), text.find("[empty]"));
  EXPECT_LT(text.find("k=v"), text.find("[other]"));
}

// With skip true the missing file is refused even though ask is true. With both flags false, a new
// file is made silently, holding just the one section and key.
TEST_F(GameFile, FlagsDecideWithoutAQuestion) {
  bool skip = true, ask = true;  // skipping wins
  EXPECT_FALSE(WriteParamToGameFile(Entry("new.ltx", "s", "k", "v"), skip, ask));
  EXPECT_FALSE(game.Exists("new.ltx"));

  skip = false;
  ask = false;
  EXPECT_TRUE(WriteParamToGameFile(Entry("new.ltx", Ansi("Секция"), "k", "v"), skip, ask));
  EXPECT_TRUE(ui.asks.empty());
  EXPECT_FALSE(skip);
  EXPECT_FALSE(ask);
  TIniFile ini(game.Win() + "new.ltx");
  TStringList sections;
  ini.ReadSections(sections);
  ASSERT_EQ(sections.Count(), 1);
  EXPECT_EQ(sections[0], Ansi("Секция"));
  TStringList keys;
  ini.ReadSection(Ansi("Секция"), keys);
  ASSERT_EQ(keys.Count(), 1);
  EXPECT_EQ(ini.ReadString(Ansi("Секция"), "k", ""), "v");
}

// Three names lead outside the gamedata folder: a "..\" name, an absolute name, and a
// "gamedata\..\..\" name. Each is refused by the writer, left unread by the reader, and passed
// over by each deletion kind without touching the answer.
TEST_F(GameFile, IncompleteOrOutsideEntriesAreNeverTouched) {
  // A game-file name handed round in a favourites or profile file that would
  // leave the gamedata folder.
  TempFolder outside;
  outside.Write("victim.ini", "[s]\r\nk=1\r\n");
  GamePath = outside.Win() + "gamedata\\";
  // The gamedata folder is created so that GamePath names an existing folder.
  std::filesystem::create_directory(outside.Native() / "gamedata");
  const std::string relOut = "..\\victim.ini";
  TQuelmorParam absolute = Entry(outside.Win() + "victim.ini", "s", "k", "2");
  // For the absolute name, FullPath is the file name itself, not GamePath plus the name.
  absolute.FullPath = absolute.FileName;
  const TQuelmorParam unsafe[] = {Entry(relOut, "s", "k", "2"), absolute,
                                  Entry("gamedata\\..\\..\\victim.ini", "s", "k", "2")};
  for (TQuelmorParam p : unsafe) {
    SCOPED_TRACE(p.FileName);
    bool skip = false, ask = false;
    EXPECT_FALSE(WriteParamToGameFile(p, skip, ask));
    p.Value = "kept";
    ReadParamFromGameFile(p);
    EXPECT_EQ(p.Value, "kept");
    int answer = 10;
    for (TDeleteKind kind : {dkSection, dkParam, dkValue}) DeleteFromGameFile(p, kind, answer);
    EXPECT_EQ(answer, 10);
  }
  EXPECT_EQ(outside.Read("victim.ini"), "[s]\r\nk=1\r\n");

  GamePath = game.Win();
  game.Write("w.ltx", kWeapons);
  bool skip = false, ask = true;
  // An entry with no key fails before any question is asked, and the flags stay as they were.
  TQuelmorParam noKey = Entry("w.ltx", "wpn", "", "v");
  EXPECT_FALSE(WriteParamToGameFile(noKey, skip, ask));
  EXPECT_FALSE(skip);
  EXPECT_TRUE(ask);
  EXPECT_TRUE(ui.asks.empty());
  EXPECT_EQ(game.Read("w.ltx"), kWeapons);
}

// Answer 6 agrees to create the file, and the write then throws EIniFileException naming FullPath;
// the missing folder is not created.
TEST_F(GameFile, WriteIntoAMissingFolderFailsWithTheFilesPath) {
  ui.askAnswers = {6};
  bool skip = false, ask = true;
  const TQuelmorParam p = Entry("nodir\\a.ltx", "s", "k", "v");
  try {
    WriteParamToGameFile(p, skip, ask);
    ADD_FAILURE() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + p.FullPath);
  }
  EXPECT_EQ(ui.asks.size(), 1u);
  EXPECT_FALSE(game.Exists("nodir"));
}

// One batch over several entries: the answer is carried from entry to entry.
TEST_F(GameFile, DeletionBatchesCarryTheAnswer) {
  struct Kind {
    TDeleteKind kind;
    AnsiString caption, textForA;
  };
  const Kind kinds[] = {
      {dkSection, Ansi("Удаление секции..."), Ansi("Вы действительно хотите удалить секцию: \"a\"?")},
      {dkParam, Ansi("Удаление параметра..."), Ansi("Вы действительно хотите удалить параметр: \"k\"?")},
      {dkValue, Ansi("Удаление значения"), Ansi("Вы действительно хотите удалить значение: \"k\"?")},
  };
  // Tells the three kinds apart: a deleted section loses both keys, a deleted key leaves other,
  // and a deleted value leaves k present with an empty value. The "?" default makes a missing key
  // differ from an emptied one.
  auto deleted = [&](TDeleteKind kind, const std::string& file) {
    TIniFile ini(game.Win() + file);
    if (kind == dkSection) return !HasKey(file, "a", "k") && !HasKey(file, "a", "other");
    if (kind == dkParam) return !HasKey(file, "a", "k") && HasKey(file, "a", "other");
    return HasKey(file, "a", "k") && ini.ReadString("a", "k", "?") == "";
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.caption);
    const char* const files[] = {"1.ltx", "2.ltx", "3.ltx", "4.ltx", "5.ltx"};
    for (const char* f : files) game.Write(f, "[a]\r\nk=val\r\nother=1\r\n[b]\r\nz=2\r\n");
    ui.asks.clear();
    ui.askAnswers = {6, 7, 10};

    // The missing file is passed over before any question, so the answer stays at its starting 7
    // and no queued answer is used.
    int answer = 7;
    DeleteFromGameFile(Entry("missing.ltx", "a", "k"), k.kind,
                       answer);  // passed over, no question
    EXPECT_EQ(answer, 7);
    EXPECT_TRUE(ui.asks.empty());
    // The queued answers 6, 7 and 10 go to files 1, 2 and 3; after 10 the answer stays 10, so
    // files 4 and 5 are deleted without a question.
    for (const char* f : files) DeleteFromGameFile(Entry(f, "a", "k"), k.kind, answer);
    EXPECT_EQ(answer, 10);
    ASSERT_EQ(ui.asks.size(), 3u) << "asked at 1 (yes), 2 (no), 3 (yes for all); not at 4 and 5";
    for (const auto& call : ui.asks) {
      EXPECT_EQ(call.caption, k.caption);
      EXPECT_EQ(call.text, k.textForA);
      EXPECT_EQ(call.buttons, abYesNoAll);
    }
    EXPECT_TRUE(deleted(k.kind, "1.ltx"));
    EXPECT_FALSE(deleted(k.kind, "2.ltx"));
    EXPECT_EQ(game.Read("2.ltx"), "[a]\r\nk=val\r\nother=1\r\n[b]\r\nz=2\r\n");
    for (const char* f : {"3.ltx", "4.ltx", "5.ltx"}) {
      EXPECT_TRUE(deleted(k.kind, f)) << f;
      EXPECT_NE(game.Read(f).find("[b]\r\nz=2\r\n"), std::string::npos) << "the rest stays";
    }
  }
}

// A key goes by the name its section lists: in any letter case, but not
// under a name with blanks at its ends, which no listed name has.
TEST_F(GameFile, DeletionFindsTheKeyAsItsSectionListsIt) {
  const std::string content = "[a]\r\nKey=val\r\nother=1\r\n";
  game.Write("w.ltx", content);
  ui.askAnswers = {10};
  int answer = 7;
  DeleteFromGameFile(Entry("w.ltx", "a", " key"), dkParam, answer);
  DeleteFromGameFile(Entry("w.ltx", "a", "key "), dkValue, answer);
  EXPECT_EQ(game.Read("w.ltx"), content);
  // Unlike the key, the section matches with blanks around it and in another case, so " A "
  // empties the value of Key.
  DeleteFromGameFile(Entry("w.ltx", " A ", "KEY"), dkValue, answer);
  EXPECT_EQ(game.Read("w.ltx"), "[a]\r\nKey=\r\nother=1\r\n");
  DeleteFromGameFile(Entry("w.ltx", "A", "kEY"), dkParam, answer);
  EXPECT_EQ(game.Read("w.ltx"), "[a]\r\nother=1\r\n");
}

// Answer 9 keeps both files and stops further questions for the batch.
TEST_F(GameFile, NoForAllKeepsEverythingWithoutFurtherQuestions) {
  for (const char* f : {"1.ltx", "2.ltx"}) game.Write(f, "[a]\r\nk=val\r\n");
  ui.askAnswers = {9};
  int answer = 7;
  DeleteFromGameFile(Entry("1.ltx", "a", "k"), dkSection, answer);
  DeleteFromGameFile(Entry("2.ltx", "a", "k"), dkSection, answer);
  EXPECT_EQ(answer, 9);
  EXPECT_EQ(ui.asks.size(), 1u);
  for (const char* f : {"1.ltx", "2.ltx"}) EXPECT_EQ(game.Read(f), "[a]\r\nk=val\r\n");
}

// Each call is asked (five questions for five calls) and answered 6, but a gone section, a gone
// key or a header with no keys leaves the file unchanged and shows no message. Because 6 is not an
// answer for all, every following entry is asked again.
TEST_F(GameFile, GoneSectionOrKeyIsPassedOverSilentlyAndTheNextEntryIsAskedAgain) {
  const std::string content = "[a]\r\nk=val\r\n[empty]\r\n";
  game.Write("w.ltx", content);
  ui.askAnswers = {6, 6, 6, 6, 6};
  int answer = 7;
  DeleteFromGameFile(Entry("w.ltx", "gone", "k"), dkSection, answer);
  DeleteFromGameFile(Entry("w.ltx", "empty", "k"), dkSection,
                     answer);  // a header without keys stays
  DeleteFromGameFile(Entry("w.ltx", "a", "gone"), dkParam, answer);
  DeleteFromGameFile(Entry("w.ltx", "a", "gone"), dkValue, answer);
  DeleteFromGameFile(Entry("w.ltx", "empty", "k"), dkValue, answer);
  EXPECT_EQ(ui.asks.size(), 5u);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(game.Read("w.ltx"), content);

  // A kind outside the three asks nothing and deletes nothing, even after "yes
  // for all".
  DeleteFromGameFile(Entry("w.ltx", "a", "k"), static_cast<TDeleteKind>(4), answer);
  EXPECT_EQ(ui.asks.size(), 5u);
  answer = 10;
  // Even with answer 10 carried in, this kind deletes nothing.
  DeleteFromGameFile(Entry("w.ltx", "a", "k"), static_cast<TDeleteKind>(0), answer);
  EXPECT_EQ(game.Read("w.ltx"), content);
  ui.askAnswers.clear();
}

// Answer 2 deletes nothing and leaves the carried answer at 7, so the next call asks again and its
// 6 deletes the key.
TEST_F(GameFile, AnAnswerTheBoxDoesNotGiveDeletesNothingAndAsksAgain) {
  game.Write("w.ltx", "[a]\r\nk=val\r\n");
  ui.askAnswers = {2, 6};
  int answer = 7;
  DeleteFromGameFile(Entry("w.ltx", "a", "k"), dkParam, answer);
  EXPECT_EQ(game.Read("w.ltx"), "[a]\r\nk=val\r\n");
  EXPECT_EQ(answer, 7);
  DeleteFromGameFile(Entry("w.ltx", "a", "k"), dkParam, answer);
  EXPECT_EQ(ui.asks.size(), 2u);
  EXPECT_FALSE(HasKey("w.ltx", "a", "k"));
}

// Game files have sections with thousands of keys; a key that stands past
// what one key list holds is still present, so a safe batch writes it.
TEST_F(GameFile, KeyPastTheKeyListOfALongSectionIsPresent) {
  // 2000 keys come before "last" in one section.
  std::string text = "[items]\r\n";
  for (int i = 0; i < 2000; ++i) text += "item_with_a_long_name_" + std::to_string(i) + "=1\r\n";
  text += "last=old\r\n";
  game.Write("long.ltx", text);

  // With skip true and ask false, a missing key would be refused silently, so a true result shows
  // that "LAST" was found in any case.
  bool skip = true, ask = false;
  EXPECT_TRUE(WriteParamToGameFile(Entry("long.ltx", "items", "LAST", "new"), skip, ask));
  TQuelmorParam read = Entry("long.ltx", "items", "last");
  ReadParamFromGameFile(read);
  EXPECT_EQ(read.Value, "new");
  EXPECT_TRUE(ui.asks.empty());
}

// A value read to be stored in an entry and written back later comes whole
// and as written, so writing it back changes nothing.
TEST_F(GameFile, WholeReaderKeepsLongValuesAndQuotes) {
  // The value is 3000 characters wrapped in quotes, and the file puts blanks around it.
  const std::string longValue = "\"" + std::string(2998, 'a') + "\"";
  game.Write("w.ltx", "[wpn]\r\nlong =  " + longValue + "  \r\nq='x'\r\nKey=old\r\n");
  struct Case {
    const char* key;
    std::string expected;
  };
  // The whole reader drops the blanks around a value but keeps quotes and length, matches keys in
  // any case, and gives empty for a missing key.
  const Case cases[] = {{"LONG", longValue}, {"q", "'x'"}, {"key", "old"}, {"nokey", ""}};
  for (const auto& c : cases) {
    TQuelmorParam p = Entry("w.ltx", "wpn", c.key, "stale");
    ReadWholeParamFromGameFile(p);
    EXPECT_EQ(p.Value, c.expected) << c.key;
  }
  TQuelmorParam longOne = Entry("w.ltx", "wpn", "long");
  ReadWholeParamFromGameFile(longOne);
  ASSERT_EQ(longOne.Value.size(), 3000u);
  bool skip = false, ask = false;
  // With both flags false, writing the value back leaves the file byte for byte as it was, blanks
  // before the "=" included.
  ASSERT_TRUE(WriteParamToGameFile(longOne, skip, ask));
  EXPECT_EQ(game.Read("w.ltx"), "[wpn]\r\nlong =  " + longValue + "  \r\nq='x'\r\nKey=old\r\n")
      << "written back as read, nothing changes";

  // An entry with no section is not read, so its Value stays.
  TQuelmorParam incomplete = Entry("w.ltx", "", "long", "kept");
  ReadWholeParamFromGameFile(incomplete);
  EXPECT_EQ(incomplete.Value, "kept");
  // Without a gamedata folder the path is relative: nothing is read from the current folder.
  TQuelmorParam relative = Entry("w.ltx", "wpn", "long", "kept");
  relative.FullPath = "w.ltx";
  ReadWholeParamFromGameFile(relative);
  EXPECT_EQ(relative.Value, "kept");
}

// A key behind what a key list buffer holds is deleted all the same.
TEST_F(GameFile, KeyBehindTheListBufferIsDeleted) {
  // 3000 keys come before "last", and deleting it leaves exactly the text before it.
  std::string text = "[a]\r\n";
  for (int i = 0; i < 3000; ++i) text += "key_number_" + std::to_string(i) + "=1\r\n";
  game.Write("big.ltx", text + "last=1\r\n");
  int answer = 10;
  DeleteFromGameFile(Entry("big.ltx", "a", "last"), dkParam, answer);
  EXPECT_EQ(game.Read("big.ltx"), text);
}
