/*
 * Tests TMemIniFile, which loads a profile file into memory, answers reads and writes from that
 * copy, and changes the file only when UpdateFile is called. Each test writes bytes into a
 * temporary folder through the fixture, builds a TMemIniFile on that path, calls its readers and
 * writers, and then compares either the answers or the bytes UpdateFile left on disk. Names match
 * without regard to letter case, and the written layout ends every line in CR LF with an empty
 * line after each section. A failure test installs a write hook, which the fixture's TearDown
 * clears.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StrUtils.h"
#include "platform/StringList.h"
#include "support/TempDir.h"

using platform_test::TempDir;

namespace {

// Gives each test its own temporary folder; Path joins dir.Win() with the file name for the
// classes under test, and Bytes returns the file's raw contents for byte-exact comparison.
class MemIniFileTest : public ::testing::Test {
 protected:
  // Runs after every test, so a hook left installed by a test that stopped early cannot make later
  // writes fail.
  void TearDown() override { SetWriteFailureForTests(nullptr); }
  AnsiString Path() const { return dir.Win() + "p.prof"; }
  std::string Bytes() const { return dir.Read("p.prof"); }
  TempDir dir;
};

// Copies the list into a vector so that EXPECT_EQ compares whole contents and prints both sides on
// a mismatch.
std::vector<AnsiString> Lines(const TStringList& l) { return l.Strings(); }

TEST_F(MemIniFileTest, LoadingDropsCommentsBlanksAndStrayLinesAndWriteBackIsWhole) {
  // The line ending in a lone CR shows that CR by itself also ends a line; the text before the
  // first header belongs to no section.
  dir.Write("p.prof",
            "lost=before any header\r\n"
            "  [ General ]  \r\n"
            "  Safe  =  1  \r\n"
            "; a comment\r\n"
            "\r\n"
            "  no equals sign here  \n"
            "Name = \"quoted\" = still\r"
            "[Param_1]:base\r\n"  // no header: the line does not end in "]"
            "[Param_1]\r\n"
            "Value=\r\n");
  TMemIniFile ini(Path());
  // Blanks around the brackets, the name and the '=' are trimmed on load, and names match in any
  // letter case.
  EXPECT_EQ(ini.ReadString("general", "SAFE", ""), "1");
  EXPECT_EQ(ini.ReadString("General", "name", ""), "\"quoted\" = still") << "no quote stripping";
  EXPECT_EQ(ini.ReadString("General", "lost", "d"), "d");
  // An empty value after '=' is a found value, so the default "d" is not returned.
  EXPECT_EQ(ini.ReadString("param_1", "value", "d"), "");
  TStringList l;
  // Comments and empty lines are gone, but lines without '=' stay in the section as trimmed plain
  // lines.
  ini.ReadSectionValues("General", l);
  EXPECT_EQ(Lines(l),
            (std::vector<AnsiString>{"Safe=1", "no equals sign here", "Name=\"quoted\" = still", "[Param_1]:base"}));
  ini.UpdateFile();
  // The stray first line is not restored, and each section gets CR LF ends plus one empty line
  // after it.
  EXPECT_EQ(Bytes(),
            "[General]\r\nSafe=1\r\nno equals sign here\r\nName=\"quoted\" = still\r\n[Param_1]:base\r\n\r\n"
            "[Param_1]\r\nValue=\r\n\r\n");
}

TEST_F(MemIniFileTest, NamesWithoutRegardToCaseAndValuesOfAnyLength) {
  const AnsiString help(10000, 'F');
  dir.Write("p.prof", Ansi("[Раздел]\r\nКлюч=да\r\nHelp=") + help + "\r\n");
  TMemIniFile ini(Path());
  // Cyrillic names match across letter case just as Latin names do, and the 10000-byte value reads
  // back whole.
  EXPECT_EQ(ini.ReadString(Ansi("рАЗДЕЛ"), Ansi("КЛЮЧ"), ""), Ansi("да"));
  EXPECT_EQ(ini.ReadString(Ansi("раздел"), "help", ""), help);
  EXPECT_TRUE(ini.ValueExists(Ansi("РАЗДЕЛ"), Ansi("ключ")));
  EXPECT_FALSE(ini.ValueExists(Ansi("РАЗДЕЛ"), "other"));
}

TEST_F(MemIniFileTest, ALineWithoutEqualsSignIsNoKey) {
  dir.Write("p.prof", "[s]\r\nbare\r\nkk=2\r\nk=1\r\n");
  TMemIniFile ini(Path());
  // kk precedes k in the section, so a lookup that compared only a prefix would return 2 here.
  EXPECT_EQ(ini.ReadString("s", "K", "d"), "1") << "a longer name beginning with the key is another key";
  ini.DeleteKey("s", "kk");
  EXPECT_EQ(ini.ReadString("s", "bare", "d"), "d");
  EXPECT_FALSE(ini.ValueExists("s", "BARE"));
  EXPECT_TRUE(ini.SectionExists("s"));
  TStringList l;
  l.Add("old");
  // ReadSection replaces the list's contents, so the earlier "old" entry must be gone.
  ini.ReadSection("s", l);
  EXPECT_EQ(Lines(l), (std::vector<AnsiString>{"", "k"})) << "such a line has no name";
  ini.ReadSectionValues("s", l);
  EXPECT_EQ(Lines(l), (std::vector<AnsiString>{"bare", "k=1"}));
  ini.ReadSections(l);
  EXPECT_EQ(Lines(l), (std::vector<AnsiString>{"s"}));
  // DeleteKey finds no key named bare and leaves the plain line, so the write that follows appends
  // a separate bare=2 after k=1.
  ini.DeleteKey("s", "bare");
  ini.WriteString("s", "bare", "2");
  ini.UpdateFile();
  EXPECT_EQ(Bytes(), "[s]\r\nbare\r\nk=1\r\nbare=2\r\n\r\n");
}

TEST_F(MemIniFileTest, WritesReplaceInPlaceAppendAndAddSectionsAtTheEnd) {
  dir.Write("p.prof", "[General]\r\nSafe=1\r\n[Param_1]\r\nProfName=a\r\nIcon=x\r\n");
  TMemIniFile ini(Path());
  // The key is found in any case and replaced in place; the line takes the spelling of the write,
  // as "profname= b" in the written bytes shows.
  ini.WriteString("param_1", "profname", " b");
  ini.WriteString("Param_1", "Enabled", "1");
  // Param_2 does not exist yet, so it is added after the last section; false is then written as 0.
  ini.WriteInteger("Param_2", "Count", -5);
  ini.WriteBool("Param_2", "Remove", false);
  EXPECT_EQ(ini.ReadString("Param_1", "ProfName", ""), " b");
  EXPECT_EQ(ini.ReadInteger("Param_2", "Count", 0), -5);
  EXPECT_TRUE(ini.ReadBool("General", "Safe", false));
  EXPECT_EQ(Bytes(), "[General]\r\nSafe=1\r\n[Param_1]\r\nProfName=a\r\nIcon=x\r\n") << "nothing before UpdateFile";
  ini.UpdateFile();
  // Every section now ends with an empty line, including General and Param_1, which had none when
  // loaded.
  EXPECT_EQ(Bytes(),
            "[General]\r\nSafe=1\r\n\r\n[Param_1]\r\nprofname= b\r\nIcon=x\r\nEnabled=1\r\n\r\n"
            "[Param_2]\r\nCount=-5\r\nRemove=0\r\n\r\n");
  // The next load drops the leading blank of the value.
  EXPECT_EQ(TMemIniFile(Path()).ReadString("Param_1", "ProfName", ""), "b");
}

// Every change among loaded sections reaches the written file, and nothing
// else changes: a section between others that grows or shrinks, a changed
// line among unchanged ones, files laid out otherwise than UpdateFile writes.
TEST_F(MemIniFileTest, UpdateFileWritesEachChangeAmongTheLoadedLines) {
  // Already in UpdateFile's own layout, so a case that changes nothing must give these bytes back
  // unchanged.
  const std::string three = "[a]\r\nk=1\r\nm=2\r\n\r\n[b]\r\nj=2\r\n\r\n[c]\r\nl=3\r\n\r\n";
  const std::vector<TMemIniFile::TKeyValue> keys = {{"x", "1"}, {"y", "2"}};
  // what names the case in the trace; change runs on the loaded file before UpdateFile, and the
  // file must then equal written.
  struct Case {
    const char* what;
    std::string file;
    std::function<void(TMemIniFile&)> change;
    std::string written;
  };
  // The last three cases load layouts other than UpdateFile's own (LF ends, blanks, a comment, a
  // lone CR, a missing final end, a UTF-8 mark, an empty section name, lines made only of ']' or
  // '[') and expect the canonical layout back.
  const std::vector<Case> cases = {
      {"nothing changed", three, [](TMemIniFile&) {}, three},
      {"a line added to the first section", three, [](TMemIniFile& ini) { ini.WriteString("a", "n", "3"); },
       "[a]\r\nk=1\r\nm=2\r\nn=3\r\n\r\n[b]\r\nj=2\r\n\r\n[c]\r\nl=3\r\n\r\n"},
      {"lines added to the middle one, one after another", three,
       [](TMemIniFile& ini) {
         // Twenty appends in turn to the middle section, each landing between the previous new
         // line and the [c] header.
         for (int i = 0; i < 20; ++i) ini.WriteString("b", "n" + std::to_string(i), "v");
       },
       [] {
         std::string b = "[a]\r\nk=1\r\nm=2\r\n\r\n[b]\r\nj=2\r\n";
         for (int i = 0; i < 20; ++i) b += "n" + std::to_string(i) + "=v\r\n";
         return b + "\r\n[c]\r\nl=3\r\n\r\n";
       }()},
      {"a line deleted, then two added", three,
       [](TMemIniFile& ini) {
         // The deleted line leaves the section, and the two new keys follow m in the order
         // written.
         ini.DeleteKey("a", "k");
         ini.WriteString("a", "x", "1");
         ini.WriteString("a", "y", "2");
       },
       "[a]\r\nm=2\r\nx=1\r\ny=2\r\n\r\n[b]\r\nj=2\r\n\r\n[c]\r\nl=3\r\n\r\n"},
      {"the keys of an emptied section written at once", three,
       [&keys](TMemIniFile& ini) {
         ini.DeleteKey("a", "k");
         ini.DeleteKey("a", "m");
         ini.WriteKeys("a", keys);
       },
       "[a]\r\nx=1\r\ny=2\r\n\r\n[b]\r\nj=2\r\n\r\n[c]\r\nl=3\r\n\r\n"},
      {"a value changed among unchanged lines", three, [](TMemIniFile& ini) { ini.WriteString("A", "k", "one"); },
       "[a]\r\nk=one\r\nm=2\r\n\r\n[b]\r\nj=2\r\n\r\n[c]\r\nl=3\r\n\r\n"},
      {"the same value in another spelling of the key", three, [](TMemIniFile& ini) { ini.WriteString("a", "M", "2"); },
       "[a]\r\nk=1\r\nM=2\r\n\r\n[b]\r\nj=2\r\n\r\n[c]\r\nl=3\r\n\r\n"},
      {"a section erased, one renamed, one merged into another", three,
       [](TMemIniFile& ini) {
         // b goes first; a becomes d, then c renamed to the existing d joins its lines to the end
         // of that section.
         ini.EraseSection("b");
         ini.RenameSection("a", "d");
         ini.RenameSection("c", "d");
       },
       "[d]\r\nk=1\r\nm=2\r\nl=3\r\n\r\n"},
      {"merged into the first section", three, [](TMemIniFile& ini) { ini.RenameSection("c", "a"); },
       "[a]\r\nk=1\r\nm=2\r\nl=3\r\n\r\n[b]\r\nj=2\r\n\r\n"},
      {"LF line ends and no empty lines", "[a]\nk=1\nm=2\n[b]\nj=2\n[c]\nl=3\n", [](TMemIniFile&) {}, three},
      {"blanks, comments and a bare CR", " [a] \r\n k = 1\r\n;c\r\nm =2\r\r\n[b]\r\nj= 2\r\n[c]\r\nl=3",
       [](TMemIniFile&) {}, three},
      {"a mark, an empty name and a new section", "\xEF\xBB\xBF[]\r\nk=1\r\n\r\n",
       [](TMemIniFile& ini) { ini.WriteString("b", "j", "2"); }, "\xEF\xBB\xBF[]\r\nk=1\r\n\r\n[b]\r\nj=2\r\n\r\n"},
      {"lines that are the layout's own bytes", "[a]\r\n]\r\n[\r\n\r\n[b]\r\n\r\n\r\n",
       [](TMemIniFile& ini) { ini.WriteString("b", "j", "2"); }, "[a]\r\n]\r\n[\r\n\r\n[b]\r\nj=2\r\n\r\n"},
  };
  // Each case rewrites the file and loads afresh, so no state passes from one case to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("p.prof", c.file);
    TMemIniFile ini(Path());
    c.change(ini);
    ini.UpdateFile();
    EXPECT_EQ(Bytes(), c.written);
  }
}

// Files of many short lines and headers, every kind of line end, in sections
// whose names come again in other letter case: every line and section is
// loaded where it belongs, and the first of a name is the one found.
TEST_F(MemIniFileTest, DenseFilesOfManySectionsLoadWhole) {
  // Line ends rotate by section, so each kind of end meets every other across headers, lines and
  // empty lines.
  const char* const ends[] = {"\r", "\n", "\r\n"};
  for (const bool dense : {true, false}) {
    SCOPED_TRACE(dense ? "one-byte lines" : "entries");
    constexpr int kSections = 6000;
    std::string file, written;
    for (int i = 0; i < kSections; ++i) {
      // Sections come in pairs sharing i / 2, and every fourth uses a capital: for i = 6 and 7 the
      // names are s3 and S3, while i = 0 and 1 both give s0.
      const std::string end = ends[i % 3], name = (i % 4 == 3 ? "S" : "s") + std::to_string(i / 2);
      // Dense sections hold the one-byte lines a and b; the others hold a key with blanks around
      // '=' and a bare line.
      file += "[" + name + "]" + end + (dense ? "a" + end + "b" : "k = " + std::to_string(i) + end + "bare") + end;
      // Every fifth section gets an extra empty line, which loading drops and the expected bytes
      // leave out.
      if (i % 5 == 0) file += end;
      written +=
          "[" + name + "]\r\n" + (dense ? std::string("a\r\nb") : "k=" + std::to_string(i) + "\r\nbare") + "\r\n\r\n";
    }
    dir.Write("p.prof", file);
    TMemIniFile ini(Path());
    TStringList names, lines;
    ini.ReadSections(names);
    ASSERT_EQ(names.Count(), kSections);
    // Looking up the capitalized name of each pair must find the first, even-numbered section, so
    // the value carries i and not i + 1.
    for (int i = 0; i < kSections; i += 2) {
      ini.ReadSectionValues("S" + std::to_string(i / 2), lines);
      EXPECT_EQ(Lines(lines), (std::vector<AnsiString>{dense ? "a" : "k=" + std::to_string(i), dense ? "b" : "bare"}))
          << i;
    }
    // Only the first of the two s0 sections is erased; the second, from i = 1, then answers with k
    // = 1, and in dense mode it has no key k.
    ini.EraseSection("s0");
    EXPECT_EQ(ini.ReadString("s0", "k", "-"), dense ? "-" : "1") << "the next of the name";
    ini.UpdateFile();
    // find from offset 1 skips the first [s0] and lands on the second, where the written file must
    // now begin.
    EXPECT_EQ(Bytes(), written.substr(written.find("[s0]", 1)));
  }
}

TEST_F(MemIniFileTest, ListsEraseAndDelete) {
  dir.Write("p.prof", "[General]\r\n[Param_1]\r\nA=1\r\nB=2\r\n[Param_2]\r\nC=3\r\n[param_1]\r\nD=4\r\n");
  TMemIniFile ini(Path());
  TStringList l;
  ini.ReadSections(l);
  // Sections whose names differ only in case are each listed, in file order and spelled as loaded.
  EXPECT_EQ(Lines(l), (std::vector<AnsiString>{"General", "Param_1", "Param_2", "param_1"}));
  l.Clear();
  // Only the first section of the name is read, so D from the later [param_1] is absent.
  ini.ReadSection("PARAM_1", l);
  EXPECT_EQ(Lines(l), (std::vector<AnsiString>{"A", "B"}));
  EXPECT_FALSE(ini.SectionExists("General")) << "a header without lines counts as missing";
  EXPECT_TRUE(ini.SectionExists("param_2"));
  ini.DeleteKey("Param_1", "a");
  ini.EraseSection("param_2");
  ini.UpdateFile();
  // [General] is kept in the file though SectionExists called it missing, and the later [param_1]
  // is untouched.
  EXPECT_EQ(Bytes(), "[General]\r\n\r\n[Param_1]\r\nB=2\r\n\r\n[param_1]\r\nD=4\r\n\r\n");
}

TEST_F(MemIniFileTest, RenameSectionMovesTheLinesInOrder) {
  const std::string file =
      "[General]\r\nSafe=1\r\n[Param_1]\r\nA=1\r\n[Param_3]\r\nX=1\r\nbare\r\nY=2\r\n[Param_2]\r\nY=old\r\nZ=9\r\n";
  {
    dir.Write("p.prof", file);
    TMemIniFile ini(Path());
    // The renamed section moves to the end of the file with its lines in their order, the bare
    // line included.
    EXPECT_TRUE(ini.RenameSection("Param_3", "Param_4"));
    ini.UpdateFile();
    EXPECT_EQ(Bytes(),
              "[General]\r\nSafe=1\r\n\r\n[Param_1]\r\nA=1\r\n\r\n[Param_2]\r\nY=old\r\nZ=9\r\n\r\n"
              "[Param_4]\r\nX=1\r\nbare\r\nY=2\r\n\r\n");
  }
  {
    dir.Write("p.prof", file);
    TMemIniFile ini(Path());
    // Each moved key that exists in the target replaces it in place (Y=old becomes Y=2); X and the
    // bare line follow Z at the end.
    EXPECT_TRUE(ini.RenameSection("param_3", "Param_2")) << "into an existing section";
    ini.UpdateFile();
    EXPECT_EQ(Bytes(),
              "[General]\r\nSafe=1\r\n\r\n[Param_1]\r\nA=1\r\n\r\n[Param_2]\r\nY=2\r\nZ=9\r\nX=1\r\nbare\r\n\r\n");
  }
  {
    dir.Write("p.prof", file + "[Empty]\r\n");
    TMemIniFile ini(Path());
    // Refused: an empty target, the same name, a section without lines, and a section that does
    // not exist.
    EXPECT_FALSE(ini.RenameSection("Param_1", ""));
    EXPECT_FALSE(ini.RenameSection("Param_1", "Param_1"));
    EXPECT_FALSE(ini.RenameSection("Empty", "Param_9"));
    EXPECT_FALSE(ini.RenameSection("Missing", "Param_9"));
    EXPECT_TRUE(ini.RenameSection("Param_1", "PARAM_1")) << "letter case alone is a new name";
    TStringList l;
    ini.ReadSections(l);
    // The renamed Param_1 moves to the end, after Empty.
    EXPECT_EQ(Lines(l), (std::vector<AnsiString>{"General", "Param_3", "Param_2", "Empty", "PARAM_1"}));
  }
}

TEST_F(MemIniFileTest, MissingFileIsEmptyAndUpdateCreatesIt) {
  TMemIniFile ini(Path());
  TStringList l;
  ini.ReadSections(l);
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(ini.ReadString("a", "b", "def"), "def");
  // With nothing loaded and nothing written, UpdateFile still creates the file, with zero bytes.
  ini.UpdateFile();
  EXPECT_TRUE(dir.Exists("p.prof"));
  EXPECT_EQ(Bytes(), "");
}

TEST_F(MemIniFileTest, FailuresKeepTheOldFile) {
  const std::string before = "[General]\r\nSafe=1\r\n; comment\r\n";
  dir.Write("p.prof", before);
  TMemIniFile ini(Path());
  ini.WriteString("General", "Safe", "0");

  // The hook answers true for any size passed to it; the error must name the path and the system
  // message for EIO.
  SetWriteFailureForTests([](std::size_t) { return true; });
  try {
    ini.UpdateFile();
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + Path() + "\". " + SysErrorMessage(EIO));
  }
  SetWriteFailureForTests(nullptr);
  // The file keeps its old bytes, comment included, after the failed write.
  EXPECT_EQ(Bytes(), before);

  // A path inside a folder that does not exist fails with the ENOENT message.
  TMemIniFile lost(dir.Win() + "nofolder\\p.prof");
  lost.WriteString("a", "b", "c");
  try {
    lost.UpdateFile();
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + dir.Win() + "nofolder\\p.prof\". " + SysErrorMessage(ENOENT));
  }

  // A value that would start a new line and a header is refused, and the 0 written earlier stays
  // in memory.
  EXPECT_THROW(ini.WriteString("General", "Safe", "0\r\n[Param_1]"), EIniFileException);
  EXPECT_EQ(ini.ReadString("General", "Safe", ""), "0");
}

// Short names and values are looked at a word at a time: a line break in
// any place of one is refused, by either writer.
TEST_F(MemIniFileTest, ALineBreakAnywhereInAShortValueIsRefused) {
  // No file exists here; every write below goes to memory only.
  TMemIniFile ini(Path());
  for (size_t n = 1; n <= 20; ++n)
    for (size_t at = 0; at < n; ++at)
      for (const char brk : {'\r', '\n'}) {
        // Every length from 1 to 20 with a CR or LF at every position, tried as a value, as a
        // WriteKeys entry and as a key.
        AnsiString value(n, 'v');
        value[at] = brk;
        EXPECT_THROW(ini.WriteString("s", "k", value), EIniFileException) << n << " " << at;
        const TMemIniFile::TKeyValue keys[] = {{"Name", "a"}, {"Value", value}};
        EXPECT_THROW(ini.WriteKeys("s", keys, true), EIniFileException) << n << " " << at;
        AnsiString key(n, 'k');
        key[at] = brk;
        EXPECT_THROW(ini.WriteString("s", key, "v"), EIniFileException) << n << " " << at;
      }
  // Other control and high bytes are not line breaks and are stored as given.
  ini.WriteString("s", "k", "\t\x0B\x0C\x8D\x8A\x0E v");
  EXPECT_EQ(ini.ReadString("s", "k", ""), "\t\x0B\x0C\x8D\x8A\x0E v");
  TStringList sections;
  ini.ReadSections(sections);
  // Only the accepted write made a section, and ReadSection then lists its single key.
  EXPECT_EQ(sections.Count(), 1) << "nothing of the refused writes";
  ini.ReadSection("s", sections);
  EXPECT_EQ(sections.Count(), 1);
}

TEST_F(MemIniFileTest, AnExistingFileThatCannotBeReadRaises) {
  // Reading this file fails after it opened.
  try {
    TMemIniFile ini("Z:\\proc\\self\\mem");
    ADD_FAILURE() << "no error";
  } catch (const EFOpenError& e) {
    // The message names the path followed by the system text for EIO.
    EXPECT_EQ(e.Message(), "Cannot open file \"Z:\\proc\\self\\mem\". " + SysErrorMessage(EIO));
  }
}

TEST_F(MemIniFileTest, AUtf8MarkIsPassedOverAndWrittenAgain) {
  dir.Write("p.prof", "\xEF\xBB\xBF[General]\r\nSafe=1\r\nDesc=d\r\n[Param_1]\r\nName=a\r\n");
  TMemIniFile ini(Path());
  // The mark before the first header does not stop that header from being read.
  EXPECT_EQ(ini.ReadString("General", "Safe", ""), "1") << "the first section is no longer lost";
  ini.WriteString("Param_2", "Name", "b");
  ini.UpdateFile();
  EXPECT_EQ(Bytes(),
            "\xEF\xBB\xBF[General]\r\nSafe=1\r\nDesc=d\r\n\r\n[Param_1]\r\nName=a\r\n\r\n[Param_2]\r\nName=b\r\n\r\n");
  dir.Write("p.prof", "[a]\r\nk=1\r\n");
  TMemIniFile plain(Path());
  plain.UpdateFile();
  // Loading and writing back a file without the mark adds none.
  EXPECT_EQ(Bytes(), "[a]\r\nk=1\r\n\r\n") << "no mark where there was none";
}

TEST_F(MemIniFileTest, NamesThatLoadingWouldNotFindAgainAreRefused) {
  struct Case {
    const char* what;
    AnsiString section, key;
    bool refused;
  } cases[] = {
      {"plain", "Param_1", "Name", false},
      {"section holding ']'", "a]b", "k", true},
      {"key beginning with ';'", "s", ";k", true},
      {"key beginning with '['", "s", "[k", true},
      {"key holding '='", "s", "k=j", true},
      {"section with a blank at its end", "s ", "k", true},
      {"key with a blank at its start", "s", " k", true},
      {"blanks inside names", "a b", "c d", false},
      {"empty key", "s", "", false},
  };
  // Each case starts from a fresh file; a refused write must leave s and its x intact, and an
  // accepted one must be found again after reloading the written file.
  for (const auto& c : cases) {
    dir.Write("p.prof", "[s]\r\nx=1\r\n");
    TMemIniFile ini(Path());
    bool refused = false;
    try {
      ini.WriteString(c.section, c.key, "v");
    } catch (const EIniFileException& e) {
      refused = true;
      // A refused name raises with the file's path in the message.
      EXPECT_EQ(e.Message(), "Unable to write to " + Path()) << c.what;
    }
    EXPECT_EQ(refused, c.refused) << c.what;
    ini.UpdateFile();
    const TMemIniFile again(Path());
    EXPECT_EQ(again.ReadString(c.section, c.key, "<def>"), refused ? "<def>" : "v") << c.what;
    EXPECT_EQ(again.ReadString("s", "x", ""), "1") << c.what;
  }
}

TEST_F(MemIniFileTest, TheSectionIndexFollowsAddsErasesAndRenames) {
  // Loaded duplicates: the first counts, and once it is erased the next one.
  dir.Write("p.prof", Ansi("[Ж]\r\nk=1\r\n[a]\r\nk=2\r\n[ж]\r\nk=3\r\n"));
  TMemIniFile ini(Path());
  EXPECT_EQ(ini.ReadString(Ansi("ж"), "k", ""), "1");
  EXPECT_EQ(ini.ReadString(Ansi("Ж"), "k", ""), "1");
  // Erasing ж removes the first match, the capital [Ж], after which the later [ж] answers to
  // either spelling.
  ini.EraseSection(Ansi("ж"));
  EXPECT_EQ(ini.ReadString(Ansi("Ж"), "k", ""), "3") << "the section found last is gone";
  ini.EraseSection(Ansi("Ж"));
  EXPECT_FALSE(ini.SectionExists(Ansi("ж")));
  // With both gone, the write adds a new section that either spelling finds.
  ini.WriteString(Ansi("Ж"), "k", "4");
  EXPECT_EQ(ini.ReadString(Ansi("ж"), "k", ""), "4");
  EXPECT_TRUE(ini.RenameSection("A", "B"));
  EXPECT_FALSE(ini.SectionExists("a"));
  EXPECT_EQ(ini.ReadString("b", "k", ""), "2");
  // Renaming into ж merges b's k=2 into the existing section, replacing its k=4.
  EXPECT_TRUE(ini.RenameSection("b", Ansi("ж")));
  EXPECT_EQ(ini.ReadString(Ansi("Ж"), "k", ""), "2") << "merged into the existing section";
  TStringList names;
  ini.ReadSections(names);
  EXPECT_EQ(Lines(names), (std::vector<AnsiString>{Ansi("Ж")}));
}

// Sections added as new ones, unindexed, are found by every later lookup,
// and the file ends as with each section looked for before it was added.
TEST_F(MemIniFileTest, SectionsAddedAsNewAreFoundByEveryLaterLookup) {
  const std::vector<TMemIniFile::TKeyValue> keys = {{"k", "v"}, {"j", " w "}};
  // run does the same steps with sections added either as new or looked up first, and gathers its
  // answers and the final bytes so the two runs compare whole.
  const auto run = [&](bool asNew) {
    dir.Write("p.prof", "[General]\r\nSafe=1\r\n[Param_1]\r\nk=old\r\n");
    TMemIniFile ini(Path());
    std::vector<AnsiString> seen;
    for (int i = 2; i <= 40; ++i) ini.WriteKeys("Param_" + std::to_string(i), keys, true, asNew);
    seen.push_back(ini.ReadString("PARAM_17", "k", "-"));
    seen.push_back(ini.ReadString("param_40", "j", "-"));
    seen.push_back(ini.SectionExists("Param_2") ? "2" : "-");
    ini.WriteString("param_30", "k", "changed");  // the one there, not a second
    ini.EraseSection("PARAM_3");
    // Param_3 was erased just before, so the rename gives Param_4's lines the freed name.
    ini.RenameSection("Param_4", "Param_3");
    for (int i = 41; i <= 45; ++i) ini.WriteKeys("Param_" + std::to_string(i), keys, true, asNew);
    ini.WriteString("Param_45", "k", "last");
    ini.EraseSection("Param_44");
    seen.push_back(ini.ReadString("param_3", "k", "-"));
    seen.push_back(ini.ReadString("param_43", "j", "-"));
    TStringList names;
    ini.ReadSections(names);
    seen.push_back(std::to_string(names.Count()));
    ini.UpdateFile();
    seen.push_back(Bytes());
    return seen;
  };
  // Both ways must agree; 44 sections remain: General, Param_1 and Param_2 to Param_45, less the
  // erased Param_3 and Param_44.
  const std::vector<AnsiString> looked = run(false), added = run(true);
  EXPECT_EQ(added, looked);
  EXPECT_EQ(looked[0], "v");
  EXPECT_EQ(looked[5], "44");
}

// Kept in memory over many writes, the file reads as TIniFile reads the file
// UpdateFile writes, and settled sections as loading that file finds them.
TEST_F(MemIniFileTest, HeldOverManyWritesItReadsAsTheFileItWouldWrite) {
  // alike is what SectionsAsIniFile must answer for the bytes; only those cases go on to the
  // comparisons.
  struct Case {
    const char* what;
    std::string bytes;
    bool alike;
  };
  const std::vector<Case> cases = {
      {"comments, blanks, quotes, a line without \"=\", a key without name",
       "; c\r\nstray=1\r\n[a]\r\n k = 'q' \r\nbare\r\n=nameless\r\nK=second\r\n\r\n[A]\r\nk=later\r\n"
       "[only]\r\n=x\r\n[empty]\r\n",
       true},
      {"a long value", "[a]\r\nk=\"" + std::string(3000, 'v') + "\"\r\n", true},
      {"a header followed by text", "[a] ; note\r\nk=1\r\n", false},
      {"a \"]\" inside a header", "[a]b]\r\nk=1\r\n", false},
      {"a line that TIniFile takes for a header", "[a]\r\n[b]=1\r\n", false},
  };
  // Probes include an empty key, a key no section holds, and names padded with blanks.
  const std::vector<std::pair<AnsiString, AnsiString>> probes = {
      {"a", "k"}, {"A", "BARE"}, {"a", ""}, {"only", ""}, {"only", "x"}, {"empty", "k"}, {"b", "k"}, {" a ", " k "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("p.prof", c.bytes);
    TMemIniFile ini(Path());
    EXPECT_EQ(ini.SectionsAsIniFile(), c.alike);
    if (!c.alike) continue;
    ini.WriteString("a", "new", "  padded ");
    ini.WriteString("b", "k", " v");
    // Both sections are settled after the writes and before UpdateFile.
    ini.SettleSection("a");
    ini.SettleSection("B");
    TStringList held, loaded;
    ini.UpdateFile();
    // For a and b the held copy must list the same lines as a fresh load of the file just written.
    const TMemIniFile again(Path());
    for (const char* section : {"a", "b"}) {
      ini.ReadSectionValues(section, held);
      again.ReadSectionValues(section, loaded);
      EXPECT_EQ(Lines(held), Lines(loaded)) << section;
    }
    // TIniFile's cache is cleared so that it reads the file UpdateFile just wrote.
    TIniFile::ClearCache();
    const TIniFile file(Path());
    std::vector<TMemIniFile::TKeyValue> keys;
    for (const auto& [section, key] : probes) {
      SCOPED_TRACE(section + "/" + key);
      // keys holds the section as seen by IniFileSection; entries with an empty key are left out
      // before comparing with TIniFile's key names.
      const bool found = ini.IniFileSection(section, keys);
      std::vector<AnsiString> named;
      for (const auto& k : keys)
        if (!k.Key.empty()) named.emplace_back(k.Key);
      TStringList fileKeys;
      file.ReadKeyNames(section, fileKeys);
      EXPECT_EQ(named, Lines(fileKeys));
      EXPECT_EQ(!named.empty(), file.SectionExists(section));
      EXPECT_TRUE(found || keys.empty());
      AnsiString value = "<d>";
      // The probed key is trimmed and matched without regard to case, taking the first match, as
      // the value TIniFile reads.
      const std::string_view name = TrimView(key);
      for (const auto& k : keys)
        if (SameText(k.Key, name)) {
          value = AnsiString(k.Value);
          break;
        }
      EXPECT_EQ(value, file.ReadValueAsWritten(section, key, "<d>"));
    }
  }
}

// Refused names and values are refused before anything changes.
TEST_F(MemIniFileTest, CheckWritableRefusesWhatWriteStringRefuses) {
  TMemIniFile ini(Path());
  // Blanks around a value are allowed; a line break, a ']' in a section name or a leading blank in
  // a key are refused.
  EXPECT_NO_THROW(ini.CheckWritable("Param_1", "Name", " any value "));
  EXPECT_THROW(ini.CheckWritable("Param_1", "Name", "two\nlines"), EIniFileException);
  EXPECT_THROW(ini.CheckWritable("a]b", "Name", ""), EIniFileException);
  EXPECT_THROW(ini.CheckWritable("Param_1", " Name", ""), EIniFileException);
  TStringList sections;
  ini.ReadSections(sections);
  // None of the checks added a section, refused or not.
  EXPECT_EQ(sections.Count(), 0);
}

TEST_F(MemIniFileTest, ErasingMostSectionsOfAManyKeepsTheRestInOrder) {
  TMemIniFile ini(Path());
  // 3000 sections, then all but every seventh erased, leaving 428 (3000 / 7).
  for (int i = 1; i <= 3000; ++i) ini.WriteString("Param_" + std::to_string(i), "n", std::to_string(i));
  for (int i = 1; i <= 3000; ++i)
    if (i % 7 != 0) ini.EraseSection("Param_" + std::to_string(i));
  // Param_1 was erased, so it comes back as a new section at the end; renaming Param_14 to Param_2
  // moves its line after it, and the count becomes 428 + 1.
  ini.WriteString("Param_1", "n", "again");
  EXPECT_TRUE(ini.RenameSection("Param_14", "Param_2"));
  TStringList sections;
  ini.ReadSections(sections);
  ASSERT_EQ(sections.Count(), 3000 / 7 + 1);
  EXPECT_EQ(sections[0], "Param_7");
  EXPECT_EQ(sections[1], "Param_21");
  EXPECT_EQ(sections[sections.Count() - 2], "Param_1");
  EXPECT_EQ(sections[sections.Count() - 1], "Param_2");
  ini.UpdateFile();
  // The two sections added last must close the written file.
  EXPECT_EQ(Bytes().rfind("[Param_1]\r\nn=again\r\n\r\n[Param_2]\r\nn=14\r\n\r\n"),
            Bytes().size() - std::string("[Param_1]\r\nn=again\r\n\r\n[Param_2]\r\nn=14\r\n\r\n").size());
}

TEST_F(MemIniFileTest, TwentyThousandAppendedEntriesAreFast) {
  // Against a tenth as many: linear scans of the sections made ten times the
  // entries cost a hundred times the time.
  auto append = [&](int entries) {
    std::error_code ec;
    // Each run starts without a file, so loading costs the same for both sizes.
    std::filesystem::remove(dir.N("p.prof"), ec);
    const auto start = std::chrono::steady_clock::now();
    TMemIniFile ini(Path());
    for (int i = 1; i <= entries; ++i) {
      const AnsiString s = "Param_" + std::to_string(i);
      ini.WriteString(s, "Name", "n");
      ini.WriteString(s, "FileName", "config\\weapons\\w_ak74.ltx");
      ini.WriteString(s, "FileSection", "wpn_ak74");
      ini.WriteString(s, "FileParam", "hit_power");
    }
    ini.UpdateFile();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Taken in turns, so that a busy machine weighs on both alike.
  double small = 1e9, large = 1e9;
  // The best of three runs for each size; with linear cost 20000 entries take about ten times as
  // long as 2000, and the bound of 45 leaves room for noise while a cost near a hundred times
  // fails.
  for (int r = 0; r < 3; ++r) {
    small = std::min(small, append(2000));
    large = std::min(large, append(20000));
  }
  // The file left on disk is from the last 20000-entry run, whose final section must read back
  // whole.
  EXPECT_EQ(TMemIniFile(Path()).ReadString("Param_20000", "FileParam", ""), "hit_power");
  EXPECT_LT(large, 45 * small) << "2,000 entries " << small << " s, 20,000 entries " << large << " s";
}

}  // namespace
