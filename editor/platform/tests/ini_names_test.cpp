// Full name lists, refused names, zero bytes, the UTF-8 mark, the cache of
// the editor's own writes and the one-pass scan.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StrUtils.h"
#include "platform/StringList.h"
#include "support/TempDir.h"

using platform_test::TempDir;

namespace {

// Each test works on one game.ini in its own temporary folder. TearDown empties TIniFile's shared
// cache so that bytes remembered in one test never answer reads in the next.
class IniNamesTest : public ::testing::Test {
 protected:
  void TearDown() override { TIniFile::ClearCache(); }
  // The bytes go to the disk around TIniFile. The cache is cleared before the object is built, so
  // it starts from exactly these bytes and not from anything an earlier case of the same test
  // wrote.
  TIniFile Ini(std::string_view bytes) {
    dir.Write("game.ini", bytes);
    TIniFile::ClearCache();
    return TIniFile(Path());
  }
  AnsiString Path() const { return dir.Win() + "game.ini"; }
  std::string Bytes() const { return dir.Read("game.ini"); }
  TempDir dir;
};

TEST_F(IniNamesTest, FullListsHoldEveryNameWhereTheBufferedOnesStop) {
  std::string file;
  // 2000 sections, Param_0 to Param_1999. Counting one terminator per name, they need 10×8 + 90×9
  // + 900×10 + 1000×11 = 20,890 characters, well past what the buffered readers can hold.
  for (int i = 0; i < 2000; ++i) file += "[Param_" + std::to_string(i) + "]\r\nName=x\r\n";
  // A header of "[]" has an empty name and a line "=empty name" has an empty key, so neither may
  // appear in any list.
  file += "[]\r\nlost=1\r\n[big]\r\n=empty name\r\n";
  for (int i = 0; i < 2000; ++i) file += "key_number_" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  const TIniFile ini = Ini(file);
  TStringList names, keys, cutNames, cutKeys;
  ini.ReadSectionNames(names);
  // The section is written as "[big]" but looked up as "BIG", so name lookup ignores letter case.
  ini.ReadKeyNames("BIG", keys);
  ini.ReadSections(cutNames);
  ini.ReadSection("big", cutKeys);
  // 2001 is the 2000 Param sections plus big. The empty "[]" section and its key "lost" add
  // nothing.
  ASSERT_EQ(names.Count(), 2001) << "every section, the empty name passed over";
  EXPECT_EQ(names[1999], "Param_1999");
  EXPECT_EQ(names[2000], "big");
  ASSERT_EQ(keys.Count(), 2000) << "every key, the empty name passed over";
  EXPECT_EQ(keys[0], "key_number_0");
  EXPECT_EQ(keys[1999], "key_number_1999");
  // The buffered lists still stop at 16,384 characters.
  size_t used = 0;
  // Each name costs its length plus one terminator, which is how the buffered list fills its
  // 16,384 characters.
  for (const AnsiString& n : cutNames.Strings()) used += n.size() + 1;
  EXPECT_LT(cutNames.Count(), 2001);
  // The total stays within 16,383, leaving room for the closing terminator. The slack must also be
  // under 12, the size of the longest entry, so the cut falls at the first name that no longer
  // fits and not earlier.
  EXPECT_LE(used, 16383u);
  EXPECT_GT(used, 16383u - 12);
  // The key lines take about 20 characters each, so 2000 of them also pass the cut. The buffered
  // key list keeps file order, starting at key_number_0.
  EXPECT_LT(cutKeys.Count(), 2000);
  EXPECT_EQ(cutKeys[0], "key_number_0");
}

// ReadValueAsWritten trims the blanks around a value but leaves its quotes, and it has no length
// cut. A key that repeats, here k and then K, gives its first value.
TEST_F(IniNamesTest, ValueAsWrittenKeepsQuotesLengthAndTheFirstOfRepeatedKeys) {
  const AnsiString long5000(5000, 'v');
  // "bare" has no '=' and reads as an empty value. "[S]" repeats "[s]" in another case, and its
  // key only2 cannot be reached, because only the first section of a name is searched.
  const TIniFile ini = Ini("[s]\r\nq = \"a b\" \r\nlong=" + long5000 + "\r\nk=1\r\nK=2\r\nbare\r\n[S]\r\nonly2=3\r\n");
  struct Case {
    const char* what;
    AnsiString key, expected;
  } cases[] = {
      {"quotes kept, blanks trimmed", "q", "\"a b\""},
      {"no 2,047 cut", "long", long5000},
      {"first of repeated keys", "K", "1"},
      {"a line without '=' is empty", "BARE", ""},
      {"a key of a repeated section is not found", "only2", "<def>"},
  };
  // The section is given as " s ", so the section name is trimmed before it is looked up.
  for (const auto& c : cases) EXPECT_EQ(ini.ReadValueAsWritten(" s ", c.key, "<def>"), c.expected) << c.what;
  // ReadString, unlike ReadValueAsWritten, takes the quotes off.
  EXPECT_EQ(ini.ReadString("s", "q", ""), "a b") << "ReadString keeps its rules";
}

// A name is refused when the line it would produce would read back as something else. A key
// starting with ';' or '[' after blanks would read as a comment or a header. An '=' would split
// the key. A line break would split the line. A ']' in a section would end its header early. A
// leading '[' or ';' in a section, or a ';', '[' or ']' inside a key, still reads back and is
// allowed.
TEST_F(IniNamesTest, NamesTheReaderCannotFindAgainAreRefusedAndTheFileIsUntouched) {
  const std::string before = "[a]\r\nx=1\r\n";
  struct Case {
    const char* what;
    AnsiString section, key;
    bool refused;
  } cases[] = {
      {"section holding ']'", "a]b", "k", true},
      {"section ending in ']'", "a]", "k", true},
      {"section beginning with '['", "[a", "k", false},
      {"section with ';'", ";a", "k", false},
      {"key beginning with ';'", "a", ";k", true},
      {"key beginning with ';' after blanks", "a", "  ;k", true},
      {"key beginning with '['", "a", "[k", true},
      {"key beginning with '[' after a tab", "a", "\t[k]", true},
      {"key holding '='", "a", "k=j", true},
      {"key ending in '='", "a", "k=", true},
      {"';' inside a key", "a", "k;j", false},
      {"'[' and ']' inside a key", "a", "k[0]", false},
      {"blanks around names are trimmed", " a ", " k ", false},
      {"section with a line break", "a\rb", "k", true},
      {"key with a line break", "a", "k\n", true},
      {"key beginning with ';' behind a zero byte", "a", AnsiString("k\0;", 3), false},
  };
  // Every case starts from the same fresh file, so a refused case can be checked byte for byte
  // against before.
  for (const auto& c : cases) {
    TIniFile ini = Ini(before);
    bool refused = false;
    try {
      ini.WriteString(c.section, c.key, "v");
    } catch (const EIniFileException& e) {
      refused = true;
      EXPECT_EQ(e.Message(), "Unable to write to " + Path()) << c.what;
    }
    EXPECT_EQ(refused, c.refused) << c.what;
    if (refused) {
      // A refused write leaves the disk exactly as it was.
      EXPECT_EQ(Bytes(), before) << c.what;
    } else {
      // The key is rebuilt from c_str(), which stops at a zero byte. In the zero-byte case "k\0;"
      // is thus looked up as "k": the key was cut there, so the ';' never reached the file and
      // nothing was refused.
      EXPECT_EQ(ini.ReadValueAsWritten(c.section, AnsiString(c.key.c_str()), "<def>"), "v") << c.what;
      // Written once: a second write finds the key again.
      const std::string once = Bytes();
      ini.WriteString(c.section, c.key, "v");
      EXPECT_EQ(Bytes(), once) << c.what;
    }
  }
}

// A value is cut at its first zero byte. "12\0\r\nevil=1" (11 bytes) is written as "k=12", so the
// break and the extra line after the zero never reach the file.
TEST_F(IniNamesTest, AValueEndsAtItsFirstZeroByte) {
  struct Case {
    const char* what;
    AnsiString value;
    std::string after;
  } cases[] = {
      {"cut at the zero", AnsiString("12\0\r\nevil=1", 11), "[s]\r\nk=12\r\n"},
      {"a zero first leaves an empty value", AnsiString("\0x", 2), "[s]\r\nk=\r\n"},
      {"no zero: whole", "1 2", "[s]\r\nk=1 2\r\n"},
  };
  for (const auto& c : cases) {
    TIniFile ini = Ini("[s]\r\nk=old\r\n");
    ini.WriteString("s", "k", c.value);
    EXPECT_EQ(Bytes(), c.after) << c.what;
  }
}

// The UTF-8 mark at the start is skipped when reading and stays in front of the first header when
// the file is rewritten.
TEST_F(IniNamesTest, AUtf8MarkIsReadPastAndKept) {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string before;
    AnsiString section, key, value;
    std::string after;
  } cases[] = {
      {"value of the first section", mark + "[General]\r\nSafe=0\r\n", "General", "Safe", "1",
       mark + "[General]\r\nSafe=1\r\n"},
      {"new key in the first section", mark + "[General]\r\nSafe=0\r\n", "general", "Help", "x",
       mark + "[General]\r\nSafe=0\r\nHelp=x\r\n"},
      {"new section in a file of the mark alone", mark, "s", "k", "1", mark + "[s]\r\nk=1\r\n"},
  };
  for (const auto& c : cases) {
    TIniFile ini = Ini(c.before);
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(Bytes(), c.after) << c.what;
    TStringList names;
    ini.ReadSectionNames(names);
    // A write as "general" updates the existing "[General]" and keeps its spelling. Only in the
    // file that held nothing but the mark is "s" the first section. Either way the first name
    // comes back without the mark glued to it.
    EXPECT_EQ(names[0], c.section == "s" ? "s" : "General") << c.what;
  }
}

TEST_F(IniNamesTest, ALoneCrBreakDoesNotSwallowAnEmptyLfLine) {
  // The first break is CR, so new lines get CR; before an empty LF line that
  // would make one CR LF break of two and lose the empty line.
  TIniFile ini = Ini("\r[s]\nk=1\n\n[t]\n");
  ini.WriteString("s", "j", "2");
  // The expected bytes show the added line ending in LF, not in the file's first break, CR, so the
  // empty LF line after it survives.
  EXPECT_EQ(Bytes(), "\r[s]\nk=1\nj=2\n\n[t]\n");
}

TEST_F(IniNamesTest, TheEditorsOwnWritesAreNotReadBack) {
  // Right after a write the file is "young"; its bytes are known, so reads
  // come from the write. A change by someone else is still seen.
  TIniFile ini = Ini("[s]\r\nk=0\r\n");
  ini.WriteString("s", "k", "1");
  std::string big = "[s]\r\n";
  for (int i = 0; i < 100000; ++i) big += "key" + std::to_string(i) + "=" + std::to_string(i) + ", 0.5, 0.5\r\n";
  dir.Write("big.ini", big);
  TIniFile bigIni(dir.Win() + "big.ini");
  // Measured against a read that must go to the file, so that a busy
  // machine slows both alike.
  double coldRead = 1e9;
  for (int i = 0; i < 3; ++i) {
    TIniFile::ClearCache();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(bigIni.ReadString("s", "key99999", ""), "99999, 0.5, 0.5");
    coldRead = std::min(coldRead, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // Writing makes big.ini "young", so its bytes are known from the write itself.
  bigIni.WriteString("s", "k", "1");
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 300; ++i) ASSERT_EQ(bigIni.ReadString("s", "key99999", ""), "99999, 0.5, 0.5");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // 300 reads get the time of 30 cold reads. Reading and parsing the 2 MB file each time could not
  // fit in that.
  EXPECT_LT(seconds, 30 * coldRead) << "300 reads of a 2 MB file just written must not read it again each time";

  // This outside write comes after game.ini was written through ini. The next read must still see
  // it and not answer from the remembered bytes.
  dir.Write("game.ini", "[s]\r\nk=other writer\r\n");
  EXPECT_EQ(ini.ReadString("s", "k", ""), "other writer");
}

TEST_F(IniNamesTest, UpdateFileOfTheMemoryEngineFeedsTheCache) {
  TMemIniFile mem(Path());
  // The memory engine is also called TMemIniFile. Its UpdateFile writes the whole file, and the
  // TIniFile below reads the value that file holds. The outside rewrite after it must still be
  // seen.
  mem.WriteString("Param_1", "Name", "a");
  mem.UpdateFile();
  const TIniFile ini(Path());
  EXPECT_EQ(ini.ReadString("Param_1", "Name", ""), "a");
  dir.Write("game.ini", "[Param_1]\r\nName=changed outside\r\n");
  EXPECT_EQ(ini.ReadString("Param_1", "Name", ""), "changed outside");
}

// ---------------------------------------------------------------------------
// The one-pass scan against TIniFile's readers.

struct Scanned {
  // Section names in file order, and at the same index the key and value pairs of that section.
  // The scan and the readers are both reduced to this shape so they can be compared whole.
  std::vector<AnsiString> sections;
  std::vector<std::vector<std::pair<AnsiString, AnsiString>>> keys;
};

Scanned ByScan(const TIniScan& scan) {
  Scanned r;
  for (const auto& s : scan.Sections()) {
    r.sections.emplace_back(scan.Name(s));
    auto& keys = r.keys.emplace_back();
    // Names and values are copied into AnsiString so both sides compare as the same type.
    for (const auto& k : scan.Keys(s)) keys.emplace_back(AnsiString(scan.Name(k)), AnsiString(scan.Value(k)));
  }
  return r;
}

// The readers' side of the comparison. For every listed section name, each of its key names is
// looked up again with ReadValueAsWritten. "<def>" would show a listed key that cannot be found.
Scanned ByTIniFile(const TIniFile& ini) {
  Scanned r;
  TStringList names;
  ini.ReadSectionNames(names);
  for (const AnsiString& s : names.Strings()) {
    r.sections.push_back(s);
    auto& keys = r.keys.emplace_back();
    TStringList k;
    ini.ReadKeyNames(s, k);
    for (const AnsiString& key : k.Strings()) keys.emplace_back(key, ini.ReadValueAsWritten(s, key, "<def>"));
  }
  return r;
}

TEST_F(IniNamesTest, ScanGivesWhatTheReadersGive) {
  // Cyrillic names in upper and lower case check that case folding matches beyond ASCII.
  const AnsiString cyr = Ansi("[Секция]"), cyrUp = Ansi("[СЕКЦИЯ]"), key = Ansi("Ключ"), keyUp = Ansi("КЛЮЧ");
  std::string pastCut;
  // 1700 sections of about 12 characters each pass the buffered 16,384 cut, so the scan must agree
  // with the full lists.
  for (int i = 0; i < 1700; ++i) pastCut += "[sec_" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"CR LF, comments, keyless header, =x", "; top\r\n[a]\r\nk = \"q\" \r\n;c=1\r\n=x\r\n[empty]\r\n[b]x\r\nj\r\n"},
      {"LF", "[a]\nk=1\nj=2\n"},
      {"CR without a final break", "[a]\rk=1\rj=2"},
      {"mark", "\xEF\xBB\xBF[a]\r\nk=1\r\n"},
      {"repeated sections and keys", "[a]\r\nk=1\r\nK=2\r\n[b]\r\n[A]\r\nk=3\r\nz=4\r\n"},
      {"Cyrillic names in either case", cyr + "\r\n" + key + "=1\r\n" + keyUp + "=2\r\n" + cyrUp + "\r\nx=3\r\n"},
      {"keys before the first header, empty section name", "k=0\r\n[]\r\nlost=1\r\n[a]\r\n[ ]\r\nlost=2\r\n"},
      {"a header without ']' is a key", "[a]\r\n[b\r\n"},
      {"sections past the 16,384 cut", pastCut},
      {"empty file", ""},
  };
  for (const auto& c : cases) {
    const TIniFile ini = Ini(c.file);
    TIniScan scan;
    // Load succeeds for every readable file, the empty one included.
    EXPECT_TRUE(scan.Load(Path())) << c.what;
    const Scanned a = ByScan(scan), b = ByTIniFile(ini);
    EXPECT_EQ(a.sections, b.sections) << c.what;
    EXPECT_EQ(a.keys, b.keys) << c.what;
  }
  // Spot checks of the rules themselves.
  TIniScan scan;
  // Scan works on text in memory, without a file.
  scan.Scan("[a]\r\nk=1\r\nK=2\r\n[b]\r\n[A]\r\nk=3\r\n");
  const Scanned s = ByScan(scan);
  ASSERT_EQ(s.sections, (std::vector<AnsiString>{"a", "b", "A"}));
  // "K" is listed under its own spelling but with the value of the first "k", which matches what
  // the readers give for a repeated key.
  EXPECT_EQ(s.keys[0], (std::vector<std::pair<AnsiString, AnsiString>>{{"k", "1"}, {"K", "1"}}));
  EXPECT_TRUE(s.keys[1].empty());
  EXPECT_EQ(s.keys[2], s.keys[0]) << "a repeated header lists the first one's keys";
}

// The seed is fixed, so a failing file comes back on every run. The message prints the whole file.
TEST_F(IniNamesTest, ScanOfRandomFilesMatchesTheReaders) {
  std::mt19937 rng(17);
  // The parts are headers with and without ']', blanks around a header, bare keys, "=x", comments,
  // empty section names, Cyrillic keys that differ only in case, and empty lines. The line breaks
  // are picked at random too.
  const std::vector<std::string> parts = {"[a]", "[A]", "[b]", " [ c ] x",  "k=1",       "K = '2' ",  "j", "=x",
                                          "; c", "[]",  "[d",  Ansi("[Ж]"), Ansi("ж=1"), Ansi("Ж=2"), ""};
  const std::vector<std::string> breaks = {"\r\n", "\n", "\r"};
  for (int round = 0; round < 200; ++round) {
    // Every fifth round starts with the UTF-8 mark.
    std::string file = round % 5 == 0 ? "\xEF\xBB\xBF" : "";
    // Up to 29 lines per file.
    const int lines = static_cast<int>(rng() % 30);
    for (int i = 0; i < lines; ++i) file += parts[rng() % parts.size()] + breaks[rng() % breaks.size()];
    const TIniFile ini = Ini(file);
    TIniScan scan;
    scan.Load(Path());
    const Scanned a = ByScan(scan), b = ByTIniFile(ini);
    ASSERT_EQ(a.sections, b.sections) << file;
    ASSERT_EQ(a.keys, b.keys) << file;
  }
}

TEST_F(IniNamesTest, ScanOfAMissingOrUnreadableFileGivesNothing) {
  TIniScan scan;
  // The scan starts out holding a section, so the checks show that a failed Load also drops what
  // was there.
  scan.Scan("[a]\r\nk=1\r\n");
  EXPECT_FALSE(scan.Load(dir.Win() + "missing.ini"));
  EXPECT_TRUE(scan.Sections().empty());
  dir.Mkdir("folder.ini");
  EXPECT_FALSE(scan.Load(dir.Win() + "folder.ini"));
  // mkfifo returns 0 on success. Opening a FIFO for reading can block until a writer comes, and
  // Load must refuse it instead.
  ASSERT_EQ(mkfifo(dir.N("pipe.ini").c_str(), 0644), 0);
  EXPECT_FALSE(scan.Load(dir.Win() + "pipe.ini")) << "a FIFO is no file and must not hang the scan";
  EXPECT_TRUE(scan.Sections().empty());
}

TEST_F(IniNamesTest, ScanIsCheapOnLargeFiles) {
  // 15,000 sections of 100 keys (about 50 MB) against a tenth of that: the
  // time grows with the size, not faster.
  auto text = [](int sections) {
    std::string big;
    // Each section is a header plus 100 key lines of about 35 bytes, about 3,500 bytes, so 3,600
    // per section avoids growing the string while it is built.
    big.reserve(std::size_t(sections) * 3600);
    for (int s = 0; s < sections; ++s) {
      big += "[section_" + std::to_string(s) + "]\r\n";
      for (int k = 0; k < 100; ++k) big += "some_key_name_" + std::to_string(k) + " = value, 0.25, 1\r\n";
    }
    return big;
  };
  auto timeScan = [&](int sections) {
    std::string big = text(sections);
    TIniScan scan;
    const auto start = std::chrono::steady_clock::now();
    // Only Scan is timed, not the building of the text. The string is moved in.
    scan.Scan(std::move(big));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(scan.Sections().size(), std::size_t(sections));
    // The counts and the last value show the whole text was scanned, so a fast time cannot come
    // from stopping early.
    EXPECT_EQ(scan.Keys(scan.Sections()[sections - 1]).size(), 100u);
    EXPECT_EQ(scan.Value(scan.Keys(scan.Sections()[0])[99]), "value, 0.25, 1");
    return seconds;
  };
  // Taken in turns, so that a busy machine weighs on both alike.
  double small = 1e9, large = 1e9;
  for (int r = 0; r < 2; ++r) {
    small = std::min(small, timeScan(1500));
    large = std::min(large, timeScan(15000));
  }
  // Ten times the data may take up to 40 times as long. A scan that grew with the square of the
  // size would need about 100 times.
  EXPECT_LT(large, 40 * small) << "small " << small << " s, large " << large << " s";
}

}  // namespace
