/*
 * Tests TIniFile against the file on disk, byte for byte. Reads follow the private-profile rules:
 * blanks trimmed, one pair of quotes removed, values cut to 2,047 characters, the first duplicate
 * winning and names matched without regard to case. Lists come through a fixed buffer. A write
 * changes only the line it concerns, keeps the layout and line breaks, and on failure raises
 * EIniFileException with "Unable to write to <path>" while leaving the bytes as they were. The
 * fixture gives each test a fresh game.ini in a TempDir. The global write-failure hook is cleared
 * in TearDown, so a failed ASSERT cannot leave it set for other tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StrUtils.h"
#include "platform/StringList.h"
#include "support/TempDir.h"

using platform_test::TempDir;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void TearDown() override { SetWriteFailureForTests(nullptr); }

  // A file "game.ini" holding `bytes`, and its TIniFile.
  TIniFile Ini(std::string_view bytes) {
    // Each call rewrites game.ini, so a loop of cases reuses one file, and every TIniFile sees
    // only the current case's bytes.
    dir.Write("game.ini", bytes);
    return TIniFile(Path());
  }
  AnsiString Path() const { return dir.Win() + "game.ini"; }
  std::string Bytes() const { return dir.Read("game.ini"); }

  TempDir dir;
};

// Keeps the list's own order, unlike a sorted view, so the tests also check the order of sections
// and keys.
std::vector<AnsiString> Names(const TStringList& l) { return l.Strings(); }

struct ReadCase {
  const char* what;
  std::string file;
  AnsiString section, key;
  AnsiString expected;  // "<def>" is the default handed in
};

TEST_F(IniFileTest, ReadStringFollowsThePrivateProfileRules) {
  // Longer than the 2,047-character cut, so the case that uses it shows the truncation.
  const AnsiString long3000(3000, 'x');
  const std::vector<ReadCase> cases = {
      {"blanks around name and value", "[s]\r\n  Key  =  some value  \r\n", "s", "key", "some value"},
      {"blanks around the header", "  [  s  ]  \r\nk=1\r\n", "s", "k", "1"},
      {"names handed in are trimmed", "[s]\r\nk=1\r\n", " s ", "\tk ", "1"},
      {"one pair of double quotes", "[s]\r\nk= \"a b\" \r\n", "s", "k", "a b"},
      {"one pair of single quotes", "[s]\r\nk='x'\r\n", "s", "k", "x"},
      {"only one pair goes", "[s]\r\nk=\"\"x\"\"\r\n", "s", "k", "\"x\""},
      {"unpaired quote stays", "[s]\r\nk=\"abc\r\n", "s", "k", "\"abc"},
      {"mixed quotes stay", "[s]\r\nk=\"abc'\r\n", "s", "k", "\"abc'"},
      {"a lone quote stays", "[s]\r\nk=\"\r\n", "s", "k", "\""},
      {"letter case of names", "[SeCtIoN]\r\nMyKey=v\r\n", "section", "MYKEY", "v"},
      {"Cyrillic names in other case", Ansi("[Секция]\r\nКлючЁ=да\r\n"), Ansi("СЕКЦИЯ"), Ansi("ключё"), Ansi("да")},
      {"value cut to 2,047 characters", "[s]\r\nk=" + long3000 + "\r\n", "s", "k", AnsiString(2047, 'x')},
      {"first of duplicate keys", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
      {"first of duplicate sections", "[s]\r\nk=1\r\n[S]\r\nk=2\r\nonly2=3\r\n", "s", "only2", "<def>"},
      {"missing section", "[s]\r\nk=1\r\n", "t", "k", "<def>"},
      {"missing key", "[s]\r\nk=1\r\n", "s", "j", "<def>"},
      {"text after ']' is no part of the name", "[wpn]:base, other\r\nk=7\r\n", "wpn", "k", "7"},
      {"a comment is no key", "[s]\r\n;k=1\r\n", "s", ";k", "<def>"},
      {"';' inside a value is part of it", "[s]\r\nk=1 ; note\r\n", "s", "k", "1 ; note"},
      {"a line without '=' is a key with an empty value", "[s]\r\nbare_name\r\n", "s", "BARE_NAME", ""},
      {"lines before the first header belong to no section", "k=1\r\n[s]\r\n", "s", "k", "<def>"},
      {"only the first '=' splits", "[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
      {"empty value", "[s]\r\nk=\r\n", "s", "k", ""},
      {"LF line breaks", "[s]\nk=1\nj=2\n", "s", "j", "2"},
      {"CR line breaks", "[s]\rk=1\rj=2", "s", "j", "2"},
      {"a UTF-8 mark before the first header", "\xEF\xBB\xBF[s]\r\nk=1\r\n", "s", "k", "1"},
      {"a header without ']' is no header", "[s]\r\n[t\r\nk=1\r\n", "s", "k", "1"},
  };
  for (const auto& c : cases) {
    const TIniFile ini = Ini(c.file);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.expected) << c.what;
    // The default comes back trimmed, as the private-profile read gives it;
    // its quotes stay.
    const AnsiString expected = c.expected == "<def>" ? AnsiString("\"<def>\"") : c.expected;
    EXPECT_EQ(ini.ReadString(c.section, c.key, "  \"<def>\" \t "), expected) << c.what;
  }
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndEmptyLists) {
  const TIniFile ini(dir.Win() + "none.ini");
  EXPECT_EQ(ini.ReadString("s", "k", "d"), "d");
  // Defaults are trimmed even when there is no file: " default  " comes back as "default", and an
  // all-blank default as "".
  EXPECT_EQ(ini.ReadString("s", "k", " default  "), "default");
  EXPECT_EQ(ini.ReadString("s", "k", "   "), "");
  EXPECT_EQ(ini.ReadStringWhole("s", "k", "\tlong default "), "long default");
  EXPECT_EQ(ini.ReadInteger("s", "k", 42), 42);
  EXPECT_TRUE(ini.ReadBool("s", "k", true));
  TStringList l;
  ini.ReadSections(l);
  ini.ReadSection("s", l);
  // A missing file gives empty lists and false from every existence check, and nothing raises.
  EXPECT_EQ(l.Count(), 0);
  EXPECT_FALSE(ini.SectionExists("s"));
  EXPECT_FALSE(ini.ValueExists("s", "k"));
}

TEST_F(IniFileTest, WholeReadKeepsLongValues) {
  const AnsiString hex(5000, 'A');
  const TIniFile ini = Ini("[General]\r\nFileExt=\"" + hex + "\"\r\n");
  // ReadStringWhole returns all 5,000 characters with the quotes removed, while ReadString on the
  // same key stops at 2,047.
  EXPECT_EQ(ini.ReadStringWhole("general", "fileext", ""), hex);
  EXPECT_EQ(ini.ReadString("general", "fileext", "").size(), 2047u);
}

TEST_F(IniFileTest, IntegerAndBooleanForms) {
  const TIniFile ini =
      Ini("[n]\r\ndec=-12\r\ndollar=$FF\r\nzx=0xff\r\nzX=0XfF\r\nword=abc\r\nempty=\r\nneg=-16777208\r\n"
          "t=1\r\nf=0\r\nother=7\r\nhexzero=$0\r\n");
  EXPECT_EQ(ini.ReadInteger("n", "dec", 0), -12);
  // "$FF", "0xff" and "0XfF" are hexadecimal forms, so each reads as 255.
  EXPECT_EQ(ini.ReadInteger("n", "dollar", 0), 255);
  EXPECT_EQ(ini.ReadInteger("n", "zx", 0), 255);
  EXPECT_EQ(ini.ReadInteger("n", "zX", 0), 255);
  // Text that is no number, or an empty value, gives back the default.
  EXPECT_EQ(ini.ReadInteger("n", "word", 9), 9);
  EXPECT_EQ(ini.ReadInteger("n", "empty", 9), 9);
  EXPECT_EQ(ini.ReadInteger("n", "neg", 0), -16777208);
  EXPECT_TRUE(ini.ReadBool("n", "t", false));
  EXPECT_FALSE(ini.ReadBool("n", "f", true));
  EXPECT_TRUE(ini.ReadBool("n", "other", false));
  EXPECT_FALSE(ini.ReadBool("n", "hexzero", true));
  EXPECT_TRUE(ini.ReadBool("n", "word", true));
  EXPECT_FALSE(ini.ReadBool("n", "word", false));
}

TEST_F(IniFileTest, SectionAndKeyLists) {
  const TIniFile ini = Ini(
      Ansi("top=1\r\n[One]:base\r\na=1\r\n; c=2\r\n\r\nbare\r\n=nameless\r\nB = 2\r\n[Empty]\r\n[Секция]\r\nКлюч=1\r\n"
           "[one]\r\nlater=1\r\n"));
  TStringList l;
  ini.ReadSections(l);
  // "top=1" stands before any header and makes no section. "[One]:base" lists as "One", and the
  // later "[one]" is listed again in file order. "Empty" is listed although SectionExists calls it
  // missing.
  EXPECT_EQ(Names(l), (std::vector<AnsiString>{"One", "Empty", Ansi("Секция"), "one"}));
  l.Clear();
  ini.ReadSection("ONE", l);
  // Only the first "One" is read: the comment, the blank line and "=nameless" with its empty name
  // give no key.
  EXPECT_EQ(Names(l), (std::vector<AnsiString>{"a", "bare", "B"}));
  EXPECT_TRUE(ini.SectionExists("one"));
  EXPECT_FALSE(ini.SectionExists("empty")) << "a header without keys counts as missing";
  EXPECT_FALSE(ini.SectionExists("none"));
  EXPECT_TRUE(ini.ValueExists("one", "b"));
  EXPECT_TRUE(ini.ValueExists("one", "BARE"));
  EXPECT_FALSE(ini.ValueExists("one", "later")) << "keys of a later duplicate section are not found";
  EXPECT_FALSE(ini.ValueExists("one", "; c"));
  EXPECT_TRUE(ini.ValueExists(Ansi("сЕКЦИЯ"), Ansi("кЛЮЧ")));
}

TEST_F(IniFileTest, ListsReplaceWhatTheListHeld) {
  const TIniFile ini = Ini("[a]\r\nk=1\r\n[b]\r\n");
  TStringList l;
  l.Add("old");
  ini.ReadSections(l);
  EXPECT_EQ(Names(l), (std::vector<AnsiString>{"a", "b"}));
  ini.ReadSection("a", l);
  EXPECT_EQ(Names(l), (std::vector<AnsiString>{"k"}));
  ini.ReadSection("missing", l);
  // A missing section clears the list; a missing file does the same to a list that held an entry.
  EXPECT_EQ(l.Count(), 0);
  l.Add("old");
  TIniFile(dir.Win() + "none.ini").ReadSections(l);
  EXPECT_EQ(l.Count(), 0);
}

TEST_F(IniFileTest, ListsComeThroughA16384CharacterBuffer) {
  // 3 names of 5,000 characters fill 15,003 of the 16,383 places; the fourth
  // gets the 1,379 that are left less its terminator, and ends the list.
  std::string file;
  // Five sections a to e, each with a 5,000-character name, and six 5,000-character keys, so both
  // lists overflow the buffer.
  for (char c : {'a', 'b', 'c', 'd', 'e'}) file += "[" + std::string(5000, c) + "]\r\nk=1\r\n";
  file += "[s]\r\n";
  for (char c : {'a', 'b', 'c', 'd', 'e'}) file += std::string(5000, c) + "=1\r\n";
  file += std::string(5000, 'f') + "=1\r\n";
  const TIniFile ini = Ini(file);
  TStringList sections, keys;
  ini.ReadSections(sections);
  ini.ReadSection("s", keys);
  for (const TStringList* l : {&sections, &keys}) {
    // The cut-off 'd' name ends the list, so 'e' and everything after it is dropped and both lists
    // hold four names.
    ASSERT_EQ(l->Count(), 4);
    EXPECT_EQ((*l)[2], std::string(5000, 'c'));
    EXPECT_EQ((*l)[3], std::string(16383 - 3 * 5001 - 1, 'd'));
  }
  // The key is not listed because it lies past the cut, but a direct lookup does not go through
  // the list buffer and still finds it.
  EXPECT_TRUE(ini.ValueExists("s", std::string(5000, 'f'))) << "a key behind the cut still exists";
}

// ---------------------------------------------------------------------------
// Writes: the whole file before and after.

struct WriteCase {
  const char* what;
  std::string before;
  AnsiString section, key, value;
  // The whole file expected afterwards. The erase and delete cases leave the fields they do not
  // use empty.
  std::string after;
};

TEST_F(IniFileTest, WriteStringChangesOnlyItsLine) {
  const std::vector<WriteCase> cases = {
      {"existing key keeps its place, spelling and layout", "; head\r\n[a]\r\n  Speed = 10\r\nx=1\r\n", "A", "speed",
       " 20", "; head\r\n[a]\r\n  Speed = 20\r\nx=1\r\n"},
      {"value exactly as handed in", "[a]\r\nk=1\r\n", "a", "k", " lead;=\"q\" ", "[a]\r\nk= lead;=\"q\" \r\n"},
      {"missing key after the section's last key, before blank and comment lines",
       "[a]\r\nx=1\r\n\r\n; about b\r\n[b]\r\ny=2\r\n", "a", "z", "3",
       "[a]\r\nx=1\r\nz=3\r\n\r\n; about b\r\n[b]\r\ny=2\r\n"},
      {"missing key under a bare header", "[a]\r\n\r\n[b]\r\nk=1\r\n", "a", "x", "1",
       "[a]\r\nx=1\r\n\r\n[b]\r\nk=1\r\n"},
      {"header with text after ']'", "[wpn]:base\r\n; c\r\n[next]\r\n", "wpn", "k", "v",
       "[wpn]:base\r\nk=v\r\n; c\r\n[next]\r\n"},
      {"missing section at the end", "[a]\r\nx=1\r\n", "b", "k", "v", "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
      {"LF file: new lines take LF", "[a]\nx=1\n", "a", "y", "2", "[a]\nx=1\ny=2\n"},
      {"LF file: new section takes LF", "[a]\nx=1\n", "b", "y", "2", "[a]\nx=1\n[b]\ny=2\n"},
      {"no final break: replace the last line", "[a]\r\nx=1", "a", "x", "22", "[a]\r\nx=22"},
      {"no final break: add after the last line", "[a]\r\nx=1", "a", "y", "2", "[a]\r\nx=1\r\ny=2"},
      {"no final break: add a section", "[a]\nx=1", "b", "y", "2", "[a]\nx=1\n[b]\ny=2"},
      {"mixed breaks: untouched lines keep theirs, the new one the file's first", "[a]\nx=1\r\ny=2\r", "a", "z", "3",
       "[a]\nx=1\r\ny=2\rz=3\n"},
      {"line without '=' gets its value", "[a]\r\n  bare  \r\nnext=1\r\n", "a", "BARE", "v",
       "[a]\r\n  bare=v\r\nnext=1\r\n"},
      {"first of duplicate keys changes, the other stays", "[a]\r\nk=1\r\nK=2\r\n", "a", "k", "9",
       "[a]\r\nk=9\r\nK=2\r\n"},
      {"first of duplicate sections gets the new key", "[a]\r\nx=1\r\n[b]\r\n[A]\r\ny=1\r\n", "a", "z", "2",
       "[a]\r\nx=1\r\nz=2\r\n[b]\r\n[A]\r\ny=1\r\n"},
      {"comment that looks like the key stays", "[a]\r\n;k=1\r\n", "a", "k", "2", "[a]\r\nk=2\r\n;k=1\r\n"},
      {"names handed in are trimmed", "[a]\r\n", " b ", " k ", "v", "[a]\r\n[b]\r\nk=v\r\n"},
      {"Cyrillic key in other case", Ansi("[Оружие]\r\nУрон=1\r\n"), Ansi("оружие"), Ansi("урон"), "5",
       Ansi("[Оружие]\r\nУрон=5\r\n")},
      {"empty file", "", "a", "k", "v", "[a]\r\nk=v\r\n"},
      {"UTF-8 mark stays", "\xEF\xBB\xBF", "a", "k", "v", "\xEF\xBB\xBF[a]\r\nk=v\r\n"},
  };
  for (const auto& c : cases) {
    TIniFile ini = Ini(c.before);
    ini.WriteString(c.section, c.key, c.value);
    // Compares the whole file, so any change to an untouched line fails the case.
    EXPECT_EQ(Bytes(), c.after) << c.what;
  }
}

// Over an existing value only the value changes: the blanks around it stay,
// and a value's own blanks fill in only where the line had none. With a
// write session or without, and written a second time, the same bytes.
TEST_F(IniFileTest, WriteOverAValueKeepsTheBlanksAroundIt) {
  struct Case {
    std::string line;
    AnsiString value;
    std::string after;
  };
  const Case cases[] = {
      {"k=v", "new", "k=new"},
      {"k=v", " new", "k= new"},
      {"k = v", "new", "k = new"},
      {"k = v", " new", "k = new"},
      {"k =v", "new", "k =new"},
      {"k =v", " new", "k = new"},
      {"k=  v", "new", "k=  new"},
      {"k=  v", " new", "k=  new"},
      {"description = old", "NEW VALUE 1", "description = NEW VALUE 1"},
      {"k=\tv w", "x", "k=\tx"},
      {"k = v  ", "new", "k = new  "},
      {"k=v", "new ", "k=new "},
      {"k = v", "", "k = "},
      {"k =  ", "new", "k =  new"},
      {"k=", " new", "k= new"},
  };
  for (const Case& c : cases)
    for (const std::string eol : {"\r\n", "\n"})
      for (const bool session : {false, true}) {
        SCOPED_TRACE(c.line + " + \"" + c.value + "\"" + (eol == "\n" ? ", LF" : ", CR LF") +
                     (session ? ", in a session" : ""));
        TIniFile ini = Ini("[s]" + eol + c.line + eol + "z=1" + eol);
        const std::string after = "[s]" + eol + c.after + eol + "z=1" + eol;
        {
          TFileSession held;
          // The same file is written either inside a TFileSession or on its own. Both writers
          // write the same value twice, and the bytes must not change the second time.
          TIniFile writer(ini.FileName(), session ? &held : nullptr);
          // Every case line holds '=', so the key is the trimmed text before it.
          const AnsiString key = Trim(c.line.substr(0, c.line.find('=')));
          writer.WriteString("s", key, c.value);
          writer.WriteString("s", key, c.value);
          // ReadValueAsWritten returns the value trimmed, whatever blanks the line keeps around
          // it.
          EXPECT_EQ(writer.ReadValueAsWritten("s", key, "<none>"), Trim(c.value));
          held.Finish();
        }
        // Bytes are compared only after the block, when the session has finished and the writer is
        // gone, so both modes are judged on the same disk state.
        EXPECT_EQ(Bytes(), after);
      }
}

TEST_F(IniFileTest, WriteCreatesAMissingFileWithCrLf) {
  TIniFile ini(dir.Win() + "new.ini");
  ini.WriteString("General", "Path", "Z:\\game\\");
  ini.WriteInteger("General", "Color", -16777208);
  ini.WriteBool("General", "On", true);
  ini.WriteBool("General", "Off", false);
  ini.WriteString("Window", "Left", "10");
  // A new file uses CR LF throughout. Sections are appended in the order first written, and
  // booleans are stored as 1 and 0.
  EXPECT_EQ(dir.Read("new.ini"),
            "[General]\r\nPath=Z:\\game\\\r\nColor=-16777208\r\nOn=1\r\nOff=0\r\n[Window]\r\nLeft=10\r\n");
}

TEST_F(IniFileTest, ValueWithLeadingBlankIsStoredWithItAndReadWithout) {
  TIniFile ini = Ini("[a]\r\n");
  ini.WriteString("a", "k", " 5");
  EXPECT_EQ(Bytes(), "[a]\r\nk= 5\r\n");
  // The leading blank is stored in the file, but a read trims it off.
  EXPECT_EQ(ini.ReadString("a", "k", ""), "5");
}

TEST_F(IniFileTest, EraseSectionRemovesHeaderAndEveryLineOfIt) {
  const std::vector<WriteCase> cases = {
      {"middle section with its comments and blanks", "[a]\r\nx=1\r\n[b]:base\r\ny=2\r\n; c\r\n\r\n[c]\nz=3", "B", "",
       "", "[a]\r\nx=1\r\n[c]\nz=3"},
      {"every section of the name", "[a]\r\nx=1\r\n[b]\r\n[A]\r\ny=1\r\n", "a", "", "", "[b]\r\n"},
      {"last section without final break", "[a]\r\nx=1\r\n[b]\r\ny=2", "b", "", "", "[a]\r\nx=1\r\n"},
      {"missing section: nothing changes", "[a]\nx=1", "z", "", "", "[a]\nx=1"},
  };
  for (const auto& c : cases) {
    TIniFile ini = Ini(c.before);
    ini.EraseSection(c.section);
    EXPECT_EQ(Bytes(), c.after) << c.what;
    // After an erase, even of a section that was never there, the section must be missing.
    EXPECT_FALSE(ini.SectionExists(c.section)) << c.what;
  }
  TIniFile none(dir.Win() + "none.ini");
  none.EraseSection("a");
  // Erasing in a missing file does not create it.
  EXPECT_FALSE(dir.Exists("none.ini"));
}

TEST_F(IniFileTest, DeleteKeyRemovesOnlyItsLine) {
  const std::vector<WriteCase> cases = {
      {"key line goes", "[a]\r\nx=1\r\nY = 2\r\n; c\r\n[b]\r\ny=3\r\n", "a", "y", "",
       "[a]\r\nx=1\r\n; c\r\n[b]\r\ny=3\r\n"},
      {"first of duplicates", "[a]\nk=1\nk=2\n", "a", "K", "", "[a]\nk=2\n"},
      {"line without '='", "[a]\r\nbare\r\nx=1", "a", "bare", "", "[a]\r\nx=1"},
      {"missing key: nothing changes", "[a]\r\nx=1\r\n", "a", "z", "", "[a]\r\nx=1\r\n"},
      {"missing section: nothing changes", "[a]\r\nx=1\r\n", "q", "x", "", "[a]\r\nx=1\r\n"},
  };
  for (const auto& c : cases) {
    TIniFile ini = Ini(c.before);
    ini.DeleteKey(c.section, c.key);
    EXPECT_EQ(Bytes(), c.after) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Failures: the exact message, and the file as it was.

TEST_F(IniFileTest, FailedWritesRaiseAndLeaveTheFileAsItWas) {
  const std::string before = "[a]\r\nx=1\r\n; keep me\r\n";
  TIniFile ini = Ini(before);
  // The expected text for every failed write, built from the path as handed in.
  const AnsiString message = "Unable to write to " + Path();

  auto expectFailure = [&](const char* what, auto op) {
    try {
      op();
      ADD_FAILURE() << what << ": no error";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(e.Message(), message) << what;
    }
    // Runs after every attempt, so each failure must leave the file byte for byte as it was.
    EXPECT_EQ(Bytes(), before) << what;
  };

  chmod(dir.N("game.ini").c_str(), 0444);
  expectFailure("read-only: write", [&] { ini.WriteString("a", "x", "2"); });
  expectFailure("read-only: new key", [&] { ini.WriteString("a", "y", "2"); });
  expectFailure("read-only: erase", [&] { ini.EraseSection("a"); });
  // A delete on a read-only file fails silently rather than raising, and the file must still be
  // unchanged.
  ini.DeleteKey("a", "x");  // not reported
  EXPECT_EQ(Bytes(), before);
  chmod(dir.N("game.ini").c_str(), 0644);

  SetWriteFailureForTests([](std::size_t written) { return written > 0; });
  // The hook fails the write once any byte has gone out, so the 200,000-character value and its
  // new section must never reach the file.
  expectFailure("failure midway", [&] { ini.WriteString("b", "k", std::string(200000, 'v')); });
  SetWriteFailureForTests(nullptr);

  expectFailure("line break in the value", [&] { ini.WriteString("a", "x", "1\r\n[evil]"); });
  expectFailure("line break in the key", [&] { ini.WriteString("a", "x\ny", "1"); });
  expectFailure("line break in the section", [&] { ini.WriteString("a]\r[b", "x", "1"); });
  EXPECT_EQ(ini.ReadString("a", "x", ""), "1");
}

TEST_F(IniFileTest, WriteIntoAMissingFolderRaises) {
  TIniFile ini(dir.Win() + "nofolder\\game.ini");
  try {
    ini.WriteString("a", "k", "v");
    ADD_FAILURE() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + dir.Win() + "nofolder\\game.ini");
  }
  // The failed write must not create the missing folder.
  EXPECT_FALSE(dir.Exists("nofolder"));
}

TEST_F(IniFileTest, AFileThatCannotBeReadReadsAsDefaultsAndIsNeverReplaced) {
  // Reading this file fails after it opened.
  TIniFile ini("Z:\\proc\\self\\mem");
  // Reads of this file give the defaults, while writes and erases raise. DeleteKey again fails
  // silently.
  EXPECT_EQ(ini.ReadString("a", "k", "d"), "d");
  EXPECT_THROW(ini.WriteString("a", "k", "v"), EIniFileException);
  EXPECT_THROW(ini.EraseSection("a"), EIniFileException);
  ini.DeleteKey("a", "k");
}

// ---------------------------------------------------------------------------
// Every call sees the file as it is now.

TEST_F(IniFileTest, ChangesByOthersAreSeenAtOnce) {
  TIniFile ini = Ini("[a]\r\nk=1\r\n");
  EXPECT_EQ(ini.ReadString("a", "k", ""), "1");
  // The new file has the same size as the old, so the change is seen only if each read checks more
  // than the size.
  dir.Write("game.ini", "[a]\r\nk=2\r\n");  // same size, same file, at once
  EXPECT_EQ(ini.ReadString("a", "k", ""), "2");
  const std::string older = dir.N("old.ini");
  dir.Write("old.ini", "[a]\r\nk=3\r\n");
  // Renaming another file over game.ini replaces it under the same name, and the next read must
  // see its value.
  std::filesystem::rename(older, dir.N("game.ini"));  // another file under the name
  EXPECT_EQ(ini.ReadString("a", "k", ""), "3");
  std::filesystem::remove(dir.N("game.ini"));
  EXPECT_EQ(ini.ReadString("a", "k", "gone"), "gone");
  ini.WriteString("a", "k", "4");
  EXPECT_EQ(TIniFile(Path()).ReadString("A", "K", ""), "4");
}

TEST_F(IniFileTest, ChangesByOthersAreSeenOnceTheCacheTrustsTheFileTimes) {
  // Once the file's last change lies seconds back, the cache is trusted on
  // the file's times alone; a change in place of the same size moves them.
  TIniFile ini = Ini("[a]\r\nk=1\r\n");
  // Waits until the last change lies over three seconds back, so the cache moves on to trusting
  // the file times.
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  // Reads three times so the cached state settles before the same-size rewrites that follow.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ini.ReadString("a", "k", ""), "1");
  dir.Write("game.ini", "[a]\r\nk=2\r\n");
  EXPECT_EQ(ini.ReadString("a", "k", ""), "2");
  dir.Write("game.ini", "[a]\r\nk=3\r\n");
  EXPECT_EQ(ini.ReadString("a", "k", ""), "3");
}

// Many values at once give what each single read gives: the reader's line
// rules, first sections and keys, the file found without regard to case,
// missing and unreadable files.
TEST_F(IniFileTest, ManyValuesReadAtOnceAreThoseOfSingleReads) {
  dir.Write("a.ini",
            "\xEF\xBB\xBFk=before\r\n[s]\r\n  Key  =  \"quoted\"  \r\nbare\r\n;c=1\r\nk=1\r\nK=2\r\n=empty\r\n"
            "[S]\r\nonly2=3\r\n[wpn]:base\r\nk=7\r\n[t\r\nj=a=b\n[\xD1\xE5\xEA]\rkey\xC0=\xE4\xE0\r");
  dir.Write("B.ini", "[s]\nk=b\n[x]\nk= x ");
  dir.Write("held.ini", "[s]\r\nk=old\r\n");
  dir.Mkdir("folder.ini");
  const AnsiString a = dir.Win() + "a.ini", b = dir.Win() + "b.INI", held = dir.Win() + "held.ini";
  // Also included are a second request for the first file after another file, a missing file, a
  // folder under the file name, and a file in a missing folder.
  const std::vector<std::pair<AnsiString, std::vector<std::pair<AnsiString, AnsiString>>>> asked = {
      {a,
       {{"s", "key"},
        {" S ", "\tKEY "},
        {"s", "bare"},
        {"s", ";c"},
        {"s", "k"},
        {"s", ""},
        {"s", "only2"},
        {"wpn", "k"},
        {"wpn", "j"},
        {"\xF1\xE5\xEA", "KEY\xE0"},
        {"", "k"},
        {"none", "k"},
        {"s", "none"}}},
      {b, {{"s", "k"}, {"x", "k"}, {"s", "x"}}},
      {dir.Win() + "B.ini", {{"x", "k"}}},
      {a, {{"S", "K"}}},  // the first file again, after another
      {held, {{"s", "k"}, {"s", "new"}}},
      {dir.Win() + "missing.ini", {{"s", "k"}}},
      {dir.Win() + "folder.ini", {{"s", "k"}}},
      {dir.Win() + "no\\folder.ini", {{"s", "k"}}},
  };
  const auto check = [&](const char* what) {
    std::vector<AnsiString> values;
    std::vector<TIniValueRead> reads;
    for (const auto& [file, keys] : asked)
      for (const auto& [section, key] : keys) reads.push_back({file, section, key, nullptr});
    // "stale" in every slot shows any entry the batch read leaves unset.
    values.assign(reads.size(), "stale");
    for (size_t i = 0; i < reads.size(); ++i) reads[i].Value = &values[i];
    ReadValuesAsWritten(reads);
    size_t i = 0;
    for (const auto& [file, keys] : asked)
      for (const auto& [section, key] : keys)
        EXPECT_EQ(values[i++], TIniFile(file).ReadValueAsWritten(section, key, ""))
            << what << ": " << file << " [" << section << "] " << key;
  };
  check("from the disk");
}

TEST_F(IniFileTest, FileNameIsMatchedWithoutRegardToCase) {
  dir.Write("Game.INI", "[a]\r\nk=1\r\n");
  TIniFile ini(dir.Win() + "GAME.ini");
  EXPECT_EQ(ini.ReadString("a", "k", ""), "1");
  ini.WriteString("a", "k", "2");
  EXPECT_EQ(dir.Read("Game.INI"), "[a]\r\nk=2\r\n");
  // The write goes into the existing "Game.INI"; no second file is made under the spelling handed
  // in.
  EXPECT_FALSE(dir.Exists("GAME.ini"));
}

// ---------------------------------------------------------------------------
// Random files and writes: after each write the value reads back, every
// other key reads as before, and the bytes differ from before only by the
// one line changed or the lines added.

struct Line {
  // text is the line without its break; eol is "\r\n", "\n", "\r" or, for a last line without a
  // break, "".
  std::string text, eol;
};

std::string Escaped(const std::string& b) {
  std::string out;
  // Makes every break visible and starts a new output line after each LF, so a failing trace shows
  // the file's layout.
  for (char c : b) out += c == '\r' ? "\\r" : c == '\n' ? "\\n\n" : std::string(1, c);
  return out;
}

std::vector<Line> SplitLines(const std::string& b) {
  std::vector<Line> out;
  size_t p = 0;
  while (p < b.size()) {
    size_t e = b.find_first_of("\r\n", p);
    if (e == std::string::npos) {
      out.push_back({b.substr(p), ""});
      break;
    }
    // CR LF counts as one break, a lone CR or LF as one each. For example, "a\r\nb\rc" splits into
    // "a" with "\r\n", "b" with "\r" and "c" with "".
    const size_t n = (b[e] == '\r' && e + 1 < b.size() && b[e + 1] == '\n') ? 2 : 1;
    out.push_back({b.substr(p, e - p), b.substr(e, n)});
    p = e + n;
  }
  return out;
}

// A key's line once `value` is written over it: the key and "=" as they
// stood, the value's blanks only on a side where the old value had none.
std::string WrittenOver(const std::string& line, const std::string& value) {
  const size_t eq = line.find('=');
  const std::string tail = eq == std::string::npos ? "" : line.substr(eq + 1);
  const std::string head = eq == std::string::npos ? TrimRight(line) + "=" : line.substr(0, eq + 1);
  const auto lead = [](const std::string& s) { return s.size() - TrimLeft(s).size(); };
  // An all-blank string counts as leading blanks only and has no trailing ones, so the same blanks
  // are never kept on both sides.
  const auto trail = [](const std::string& s) { return Trim(s).empty() ? 0 : s.size() - TrimRight(s).size(); };
  const std::string& before = lead(tail) > 0 ? tail : value;
  const std::string& after = trail(tail) > 0 ? tail : value;
  // Traced for "k =v" and " new": head "k =", tail "v". The tail has no leading blank, so the
  // value's " " goes before; it has no trailing blank, and neither does the value, so nothing
  // follows. The result is "k = new".
  return head + before.substr(0, lead(before)) + Trim(value) + after.substr(after.size() - trail(after));
}

TEST_F(IniFileTest, RandomWritesKeepEveryUntouchedLine) {
  // A fixed seed, so every run builds the same files and a failure repeats.
  std::mt19937 rng(20240611);
  // Picks a uniform element; v must not be empty.
  auto pick = [&](auto const& v) { return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)]; };
  auto chance = [&](int percent) { return std::uniform_int_distribution<int>(1, 100)(rng) <= percent; };
  const std::vector<AnsiString> sections = {"alpha", "Beta", "gamma", Ansi("Дельта"), "eps"};
  const std::vector<AnsiString> keys = {"k1", "K2", "speed", Ansi("Урон"), "hit_power", "bare"};
  const std::vector<std::string> eols = {"\r\n", "\n", "\r"};
  // Changes the case of about four characters in ten using the code page's case maps, so every
  // name, Cyrillic included, is written and looked up in mixed case.
  auto vary = [&](AnsiString s) {
    for (char& c : s)
      if (chance(40))
        c = static_cast<char>(chance(50) ? CpUpperChar(static_cast<unsigned char>(c))
                                         : CpLowerChar(static_cast<unsigned char>(c)));
    return s;
  };
  auto value = [&] {
    std::string v;
    const int n = std::uniform_int_distribution<int>(0, 12)(rng);
    // Values can hold blanks, ';', '=' and ',', so the tests cover values that look like comments
    // or keys.
    for (int i = 0; i < n; ++i) v += pick(std::string("abz019 ;=,._"));
    return v;
  };

  for (int round = 0; round < 40; ++round) {
    const std::string eol = pick(eols);
    std::string file;
    if (chance(30)) file += "; header comment" + eol;
    const int nSections = std::uniform_int_distribution<int>(0, 6)(rng);
    for (int s = 0; s < nSections; ++s) {
      file += (chance(20) ? "  [" : "[") + vary(pick(sections)) + (chance(30) ? "]:base, other" : "]") + eol;
      const int nLines = std::uniform_int_distribution<int>(0, 6)(rng);
      for (int l = 0; l < nLines; ++l) {
        // 0 makes a comment, 1 a blank line, 2 a bare key with leading blanks, and 3 to 9 a key
        // with a value.
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind == 0)
          file += "; comment " + value();
        else if (kind == 1)
          file += "";
        else if (kind == 2)
          file += "  " + vary(pick(keys));
        else
          file += vary(pick(keys)) + (chance(50) ? " = " : "=") + value();
        // About one line in seven takes a random break, so files with mixed breaks come up too.
        file += chance(85) ? eol : pick(eols);
      }
    }
    if (!file.empty() && chance(30))
      file.resize(file.size() - (file.back() == '\n' && file.size() > 1 && file[file.size() - 2] == '\r' ? 2 : 1));
    TIniFile ini = Ini(file);
    for (int w = 0; w < 8; ++w) {
      const AnsiString sec = vary(pick(sections));
      const AnsiString key = vary(pick(keys));
      const AnsiString val = (chance(30) ? " " : "") + value();
      TStringList headers;
      ini.ReadSections(headers);
      const bool hadSection = headers.IndexOf(sec) >= 0;
      const bool hadKey = ini.ValueExists(sec, key);
      std::map<std::pair<AnsiString, AnsiString>, AnsiString> others;
      for (const auto& s : sections)
        for (const auto& k : keys)
          if (!(SameText(s, sec) && SameText(k, key))) others[{s, k}] = ini.ReadString(s, k, "<none>");
      const std::string before = Bytes();

      ini.WriteString(sec, key, val);

      const std::string after = Bytes();
      // A write that changes nothing can only be the same value again over an existing key.
      if (after == before) {  // the same value again
        EXPECT_TRUE(hadKey);
        continue;
      }
      SCOPED_TRACE(testing::Message() << "round " << round << " write " << w << "\nbefore:\n"
                                      << Escaped(before) << "\nafter:\n"
                                      << Escaped(after));
      // Trims spaces only, since value() never produces tabs.
      std::string expectRead = val;
      while (!expectRead.empty() && expectRead.front() == ' ') expectRead.erase(0, 1);
      while (!expectRead.empty() && expectRead.back() == ' ') expectRead.pop_back();
      ASSERT_EQ(ini.ReadString(sec, key, "<none>"), expectRead);
      for (const auto& [sk, v] : others) ASSERT_EQ(ini.ReadString(sk.first, sk.second, "<none>"), v);

      const std::vector<Line> a = SplitLines(before), b = SplitLines(after);
      auto same = [&](size_t i, size_t j) {
        // The old last line may gain a break when lines follow it.
        return a[i].text == b[j].text && (a[i].eol == b[j].eol || (i + 1 == a.size() && a[i].eol.empty()));
      };
      size_t pre = 0;
      while (pre < a.size() && pre < b.size() && same(pre, pre)) ++pre;
      size_t suf = 0;
      while (suf < a.size() - pre && suf < b.size() - pre && same(a.size() - 1 - suf, b.size() - 1 - suf)) ++suf;
      // With an existing key exactly one line is replaced. With an existing section one line is
      // added. Otherwise a header and a key line are added.
      const size_t removed = a.size() - pre - suf, added = b.size() - pre - suf;
      if (hadKey) {
        ASSERT_EQ(removed, 1u);
        ASSERT_EQ(added, 1u);
        // The replaced line keeps its own break, whatever the file's first break is.
        EXPECT_EQ(a[pre].eol, b[pre].eol);
        EXPECT_EQ(b[pre].text, WrittenOver(a[pre].text, val));
      } else if (hadSection) {
        ASSERT_EQ(removed, 0u);
        ASSERT_EQ(added, 1u);
        // The key is written as handed in, with its mixed case, not in the spelling of any other
        // line.
        EXPECT_EQ(b[pre].text, key + "=" + val);
      } else {
        ASSERT_EQ(removed, 0u);
        ASSERT_EQ(added, 2u);
        EXPECT_EQ(b[pre].text, "[" + sec + "]");
        EXPECT_EQ(b[pre + 1].text, key + "=" + val);
      }
      if (!hadKey) {  // added lines take the file's first line break
        // A file that is empty, or one whose only line has no break, gives CR LF, as a new file
        // does.
        const std::string fileEol = a.empty() || a[0].eol.empty() ? "\r\n" : a[0].eol;
        for (size_t i = pre; i < pre + added; ++i) {
          // The new last line of a file that had no final break stays without one.
          if (i + 1 != b.size() || !b[i].eol.empty()) {
            EXPECT_EQ(b[i].eol, fileEol);
          }
        }
      }
    }
  }
}

}  // namespace
