/*
 * Checks TStringList, a list of code-page strings. It splits text at any line break and joins with
 * CRLF, and it checks indexes. When sorted it orders without regard to case and drops or keeps
 * equal lines by Duplicates. Copies carry their own settings. LoadFromFile and SaveToFile report
 * failures through EFOpenError and EFCreateError.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "support/TempDir.h"

using platform_test::TempDir;

// CR, LF and CRLF each end one line, and a final break adds no empty line. An embedded NUL is
// kept.
TEST(StringList, TextSplitsAtCrLfAndCrLf) {
  struct Case {
    std::string text;
    std::vector<AnsiString> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\n", {"a"}},
      {"a\r", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"\r\n", {""}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR is two breaks
      {"a\r\r\nb", {"a", "", "b"}},
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetText(c.text);
    EXPECT_EQ(l.Strings(), c.lines) << testing::PrintToString(c.text);
  }
  TStringList l;
  l.SetText("a\nb\r");
  // Every line, the last one included, is followed by CRLF.
  EXPECT_EQ(l.Text(), "a\r\nb\r\n");
  l.Clear();
  EXPECT_EQ(l.Text(), "");
}

TEST(StringList, EditingAndIndexErrors) {
  TStringList l;
  l.Add("b");
  l.Insert(0, "a");
  // Inserting at Count appends, while one past Count throws.
  l.Insert(2, "c");
  EXPECT_EQ(l.Strings(), (std::vector<AnsiString>{"a", "b", "c"}));
  l.Delete(1);
  EXPECT_EQ(l.Strings(), (std::vector<AnsiString>{"a", "c"}));
  l[1] = "C";
  // IndexOf ignores case, so "c" finds the "C" stored just before.
  EXPECT_EQ(l.IndexOf("c"), 1);
  EXPECT_EQ(l.IndexOf(Ansi("ж")), -1);
  EXPECT_THROW(l[2], Exception);
  EXPECT_THROW(l.Delete(-1), Exception);
  EXPECT_THROW(l.Insert(3, "x"), Exception);
  try {
    l.Delete(5);
  } catch (const Exception& e) {
    // The message carries the bad index.
    EXPECT_EQ(e.Message(), "List index out of bounds (5)");
  }
}

TEST(StringList, SortedListDropsOrKeepsDuplicates) {
  const std::vector<AnsiString> input = {Ansi("жук"), Ansi("Ёж"), Ansi("елка"), Ansi("ЖУК"), Ansi("ёж"), "b", "A"};
  TStringList dropping;
  dropping.Sorted = true;
  EXPECT_EQ(dropping.Duplicates, dupIgnore);
  for (const auto& s : input) dropping.Add(s);
  // the first of equal lines stays
  EXPECT_EQ(dropping.Strings(), (std::vector<AnsiString>{"A", "b", Ansi("елка"), Ansi("Ёж"), Ansi("жук")}));
  // A duplicate is not added, and its existing index is returned.
  EXPECT_EQ(dropping.Add(Ansi("ЕЛКА")), 2);
  EXPECT_EQ(dropping.Count(), 5);

  TStringList keeping;
  keeping.SetDuplicates(dupAccept);
  keeping.SetSorted(true);
  for (const auto& s : input) keeping.Add(s);
  // Equal lines stay in the order they were added.
  EXPECT_EQ(keeping.Strings(),
            (std::vector<AnsiString>{"A", "b", Ansi("елка"), Ansi("Ёж"), Ansi("ёж"), Ansi("жук"), Ansi("ЖУК")}));
  int index = -1;
  EXPECT_TRUE(keeping.Find(Ansi("ЁЖ"), index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(keeping.Find(Ansi("ель"), index));
  EXPECT_EQ(index, 3);  // where it would go
  // The first of the equal lines is returned.
  EXPECT_EQ(keeping.IndexOf(Ansi("ЖУК")), 5);

  // switching sorting on sorts what is there; inserting keeps the order
  TStringList later;
  later.SetText("c\nA\nb");
  later.Sorted = true;
  // On a sorted list the index given to Insert is ignored, and the line goes where the order puts
  // it.
  later.Insert(0, "z");
  EXPECT_EQ(later.Strings(), (std::vector<AnsiString>{"A", "b", "c", "z"}));
  EXPECT_TRUE(later.Sorted());

  // text loaded into a sorted list goes in line by line, by the same rule
  TStringList loaded;
  loaded.Sorted = true;
  loaded.SetText(Ansi("жук\r\nb\r\nЖУК\r\na\r\nB\r\n"));
  EXPECT_EQ(loaded.Strings(), (std::vector<AnsiString>{"a", "b", Ansi("жук")}));
  loaded.Duplicates = dupAccept;
  // SetText replaces the lines loaded before.
  loaded.SetText("b\na\nB");
  EXPECT_EQ(loaded.Strings(), (std::vector<AnsiString>{"a", "b", "B"}));
}

TEST(StringList, AssignAndCopyTakeLinesAndSettings) {
  TStringList a;
  a.Sorted = true;
  a.Duplicates = dupAccept;
  a.Add("b");
  a.Add("a");
  TStringList b(a);
  b.Add("A");
  // The copy keeps Sorted and dupAccept, so "A" goes after the equal "a".
  EXPECT_EQ(b.Strings(), (std::vector<AnsiString>{"a", "A", "b"}));
  EXPECT_EQ(a.Count(), 2);
  TStringList c;
  c.Add("x");
  // Assignment drops the line already there.
  c = a;
  EXPECT_TRUE(c.Sorted);
  EXPECT_EQ(c.Duplicates(), dupAccept);
  EXPECT_EQ(c.Strings(), a.Strings());
  c.Sorted = false;
  c.Add("0");  // unsorted again: appended
  EXPECT_EQ(c[2], "0");
  EXPECT_TRUE(a.Sorted);  // the copy's settings are its own
}

TEST(StringList, FilesUseCrLfAndTheStreamErrors) {
  TempDir dir;
  dir.Write("in.txt", "one\ntwo\r\n\xC6\r");
  TStringList l;
  // The file name is found without regard to case. Mixed line breaks and the high byte are taken
  // as they are.
  l.LoadFromFile(dir.Win() + "IN.TXT");
  EXPECT_EQ(l.Strings(), (std::vector<AnsiString>{"one", "two", "\xC6"}));
  l.SaveToFile(dir.Win() + "out.txt");
  EXPECT_EQ(dir.Read("out.txt"), "one\r\ntwo\r\n\xC6\r\n");

  try {
    l.LoadFromFile(dir.Win() + "missing.txt");
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    // The message gives the Windows-form name and then the system's error text.
    EXPECT_EQ(e.Message(), "Cannot open file \"" + dir.Win() + "missing.txt\". No such file or directory");
  }
  try {
    l.SaveToFile(dir.Win() + "no\\out.txt");
    ADD_FAILURE();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + dir.Win() + "no\\out.txt\". No such file or directory");
  }
  chmod(dir.N("out.txt").c_str(), 0444);
  EXPECT_THROW(l.SaveToFile(dir.Win() + "out.txt"), EFCreateError);
  // A failed save leaves the file's earlier content unchanged.
  EXPECT_EQ(dir.Read("out.txt"), "one\r\ntwo\r\n\xC6\r\n");
}
