/*
 * Tests TFileSession, which holds back the changes that TIniFile objects built with it make to
 * existing files until Finish or its own end. In the meantime every reader that goes through the
 * session, including TIniFile, TMemIniFile, ReadFileBytes and a TIniScan fed from ReadFileBytes,
 * sees the pending bytes while the disk keeps the old ones. The main test replays each list of
 * changes once straight to the disk and once through a session, and requires the same reads after
 * every step and the same bytes at the end. The other tests cover work that cannot wait, Settle
 * before whole-file writes, removal and renaming, links, and failures injected through
 * SetWriteFailureForTests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/Files.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"
#include "support/TempDir.h"

using platform_test::TempDir;

namespace {

class IniSessionTest : public ::testing::Test {
 protected:
  // Clearing the cache means no test starts from bytes remembered by another.
  void SetUp() override { TIniFile::ClearCache(); }
  // Resetting the hook means a test that stops early cannot leave every later write failing.
  void TearDown() override { SetWriteFailureForTests(nullptr); }

  // Paths are built in the form dir.Win() gives. The backslash in "nofolder\\x.ini" below follows
  // that form.
  AnsiString Path(std::string_view rel) const { return dir.Win() + AnsiString(rel); }

  TempDir dir;
};

// The three kinds of change, matching WriteString, EraseSection and DeleteKey.
enum class Op { write, erase, remove };

struct Change {
  Op op;
  // Erase uses only section, and remove does not use value.
  AnsiString section, key, value;
};

void Make(TIniFile& ini, const Change& c) {
  switch (c.op) {
    case Op::write:
      ini.WriteString(c.section, c.key, c.value);
      break;
    case Op::erase:
      ini.EraseSection(c.section);
      break;
    case Op::remove:
      ini.DeleteKey(c.section, c.key);
      break;
  }
}

// Everything the reader gives of a file, as one text: through the session
// when one is given.
std::string View(const AnsiString& path, TFileSession* session = nullptr) {
  // Each section is marked "+" or "-" by SectionExists. Each key shows both its value as written
  // and the ReadString value, so the two sets of rules are compared at every step.
  const TIniFile ini(path, session);
  TStringList sections, keys;
  ini.ReadSectionNames(sections);
  std::string view;
  for (const AnsiString& s : sections.Strings()) {
    view += "[" + s + "]" + (ini.SectionExists(s) ? "+" : "-") + "\n";
    ini.ReadKeyNames(s, keys);
    for (const AnsiString& k : keys.Strings())
      view += k + "=" + ini.ReadValueAsWritten(s, k, "<none>") + "|" + ini.ReadString(s, k, "<none>") + "\n";
  }
  TIniScan scan;
  // Load takes a path and no session, so with a session the scan is fed the pending bytes from
  // ReadFileBytes instead.
  if (session != nullptr) {
    std::string bytes;
    session->ReadFileBytes(path, bytes);
    scan.Scan(bytes);
  } else {
    scan.Load(path);
  }
  for (const auto& s : scan.Sections()) {
    view += "scan [" + std::string(scan.Name(s)) + "]";
    for (const auto& k : scan.Keys(s)) view += " " + std::string(scan.Name(k)) + "=" + std::string(scan.Value(k));
    view += "\n";
  }
  return view;
}

struct IdentityCase {
  const char* what;
  std::string bytes;
  std::vector<Change> changes;
};

// The same changes with and without a session: while it lasts, reads give
// what the write-by-write file gives and the disk keeps the old bytes; at its
// end the bytes are the same.
TEST_F(IniSessionTest, HeldBackChangesEndInTheBytesOfWriteByWrite) {
  // The base file has a comment line, blanks around a value, a key line without '=', an empty line
  // and a second section.
  const std::string base = "; head\r\n[a]\r\nk1=one\r\nk2 = two  \r\nbare\r\n\r\n[b]\r\nx=1\r\ny=2\r\n";
  const std::vector<IdentityCase> cases = {
      {"values longer, shorter, same length, empty, in file order and back",
       base,
       {{Op::write, "a", "k1", "a much longer value"},
        {Op::write, "b", "y", "3"},
        {Op::write, "a", "K2", ""},
        {Op::write, "b", "x", "9"},
        {Op::write, "a", "k1", "s"},
        {Op::write, "b", "y", " lead and trail  "},
        {Op::write, "a", "k1", "s"}}},
      {"a key line without = gets its value", base, {{Op::write, "a", "bare", "v"}, {Op::write, "a", "bare", "w"}}},
      {"keys and sections added, then changed",
       base,
       {{Op::write, "a", "new", "1"},
        {Op::write, "c", "k", "2"},
        {Op::write, "a", "new", "11"},
        {Op::write, "c", "k", "22"},
        {Op::write, "b", "y", "3"}}},
      {"a header without keys gets one",
       "[a]\r\n[b]\r\nx=1\r\n",
       {{Op::write, "a", "k", "v"}, {Op::write, "b", "x", "2"}}},
      {"erase and delete between value changes",
       base + "[A]\r\nz=dup\r\n",
       {{Op::write, "b", "x", "long long"},
        {Op::erase, "a", "", ""},
        {Op::write, "b", "y", "7"},
        {Op::remove, "b", "x", ""},
        {Op::write, "b", "y", "8"},
        {Op::write, "a", "k1", "back"},
        {Op::remove, "missing", "x", ""},
        {Op::erase, "missing", "", ""}}},
      {"LF only",
       "[a]\nk=1\nj=2\n",
       {{Op::write, "a", "k", "100"}, {Op::write, "a", "n", "3"}, {Op::write, "a", "j", ""}}},
      {"CR only",
       "[a]\rk=1\rj=2\r",
       {{Op::write, "a", "k", "100"}, {Op::write, "a", "n", "3"}, {Op::write, "a", "j", "x"}}},
      {"mixed breaks, lone CR before an empty LF line",
       "[a]\rk=1\r\n\n[b]\nx=1",
       {{Op::write, "a", "k", "22"},
        {Op::write, "a", "m", "3"},
        {Op::write, "b", "x", "long"},
        {Op::write, "b", "y", "4"}}},
      {"no final break",
       "[a]\r\nk=1",
       {{Op::write, "a", "k", "123"}, {Op::write, "a", "k", ""}, {Op::write, "z", "q", "1"}}},
      {"the last section ends without a break, then goes",
       "[a]\r\nk=1\r\n[b]\r\nj=1",
       {{Op::write, "b", "j", "12345"}, {Op::erase, "b", "", ""}, {Op::write, "a", "k", "2"}}},
      {"UTF-8 mark", "\xEF\xBB\xBF[a]\r\nk=1\r\n", {{Op::write, "a", "k", "2"}, {Op::write, "b", "k", "3"}}},
      {"letter case of names, Cyrillic too",
       Ansi("[Секция]\r\nКлюч=1\r\n"),
       {{Op::write, Ansi("СЕКЦИЯ"), Ansi("ключ"), "2"}, {Op::write, Ansi("секция"), Ansi("КЛЮЧ"), "333"}}},
      {"an empty file", "", {{Op::write, "a", "k", "1"}, {Op::write, "a", "k", "2"}}},
      {"keys deleted, then keys added after the last one left",
       "[a]\r\nk1=1\r\nbare\r\nk3=3\r\n; note\r\n\r\n[b]\r\nx=1\r\n",
       {{Op::remove, "a", "k3", ""},
        {Op::write, "a", "n", "4"},
        {Op::remove, "a", "k1", ""},
        {Op::remove, "a", "n", ""},
        {Op::remove, "a", "bare", ""},
        {Op::write, "a", "m", "5"},
        {Op::write, "b", "x", "2"},
        {Op::remove, "b", "x", ""},
        {Op::write, "b", "y", "1"}}},
      {"a key listed twice: once the first went, the second is found",
       "[a]\r\nk=1\r\nj=2\r\nK=3\r\n",
       {{Op::remove, "a", "k", ""},
        {Op::write, "a", "k", "4"},
        {Op::remove, "a", "k", ""},
        {Op::remove, "a", "k", ""},
        {Op::write, "a", "j", "5"}}},
      {"a gap that joins a lone CR to an LF line",
       "[a]\rk=1\n\n[b]\r\nx=1\r\n",
       {{Op::remove, "a", "k", ""}, {Op::write, "a", "n", "1"}, {Op::write, "b", "x", "2"}}},
      {"two key lines going one after another join a lone CR to an LF line",
       "[a]\rk1=1\nk2=2\n\n[b]\r\nx=1\r\n",
       {{Op::write, "b", "x", "2"},
        {Op::remove, "a", "k1", ""},
        {Op::remove, "a", "k2", ""},
        {Op::write, "a", "n", "1"},
        {Op::write, "b", "x", "3"}}},
      {"the line before two that went, whose lone CR they joined to an LF, goes too",
       "[a]\r\np=0\rk1=1\nk2=2\n\nq=5\r\n",
       {{Op::remove, "a", "k1", ""},
        {Op::remove, "a", "k2", ""},
        {Op::remove, "a", "p", ""},
        {Op::write, "a", "q", "6"}}},
      {"values held, then a key added among them",
       "[a]\r\nk1=1\r\nk2=2\r\n[b]\r\nx=1\r\n",
       {{Op::write, "a", "k1", "long value"},
        {Op::write, "b", "x", ""},
        {Op::remove, "a", "k2", ""},
        {Op::write, "a", "k3", "new"},
        {Op::write, "a", "k1", "again"},
        {Op::remove, "a", "k1", ""},
        {Op::erase, "b", "", ""},
        {Op::write, "a", "k3", "last"}}},
      {"the first section goes, and the file's first break with it",
       "[a]\nk=1\n[b]\r\nx=1\r\n",
       {{Op::erase, "a", "", ""}, {Op::write, "b", "y", "2"}, {Op::write, "c", "z", "3"}}},
      {"sections of one name all go, then come back",
       "[a]\r\nk=1\r\n[A]\r\nj=2\r\n[b]\r\nx=1\r\n",
       {{Op::erase, "a", "", ""},
        {Op::write, "b", "x", "22"},
        {Op::write, "a", "k", "3"},
        {Op::erase, "b", "", ""},
        {Op::erase, "a", "", ""},
        {Op::write, "b", "x", "4"}}},
  };
  // SCOPED_TRACE names the case in every failure inside it.
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a session first: what each step reads and the final bytes.
    dir.Write("plain.ini", c.bytes);
    // The plain run writes every change straight to the disk and records the view after each one.
    // These views are what the held run must match.
    TIniFile plain(Path("plain.ini"));
    std::vector<std::string> views;
    for (const Change& ch : c.changes) {
      Make(plain, ch);
      views.push_back(View(Path("plain.ini")));
    }
    // Both runs start from the same bytes in separate files.
    dir.Write("held.ini", c.bytes);
    {
      TFileSession session;
      TIniFile held(Path("held.ini"), &session);
      for (size_t i = 0; i < c.changes.size(); ++i) {
        SCOPED_TRACE(i);
        Make(held, c.changes[i]);
        EXPECT_EQ(View(Path("held.ini"), &session), views[i]);
        // The held file stays untouched on the disk after every step, while its view already shows
        // the change.
        EXPECT_EQ(dir.Read("held.ini"), c.bytes) << "the disk keeps the old bytes";
      }
      // Finish runs before the session leaves its block, so its writing happens here.
      session.Finish();
    }
    EXPECT_EQ(dir.Read("held.ini"), dir.Read("plain.ini"));
    // Clearing the cache makes the last view come from the bytes on the disk.
    TIniFile::ClearCache();
    EXPECT_EQ(View(Path("held.ini")), views.back()) << "read back from the disk";
  }
}

// What must not wait for the end: creating a file, and a file that refuses
// writing, which fails at its write with the file as it was.
TEST_F(IniSessionTest, CreatingAndRefusedWritesHappenAtOnce) {
  dir.Write("ro.ini", "[s]\r\nk=1\r\n");
  // The file is made read-only so a write to it fails.
  chmod(dir.N("ro.ini").c_str(), 0444);
  TFileSession session;
  // A file that does not exist yet is created at once, even with a session.
  TIniFile(Path("new.ini"), &session).WriteString("s", "k", "v");
  EXPECT_EQ(dir.Read("new.ini"), "[s]\r\nk=v\r\n");
  try {
    // A file whose folder is missing fails at its write, not at Finish.
    TIniFile(Path("nofolder\\x.ini"), &session).WriteString("s", "k", "v");
    ADD_FAILURE() << "a file in a missing folder was written";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + Path("nofolder\\x.ini"));
  }
  TIniFile ro(Path("ro.ini"), &session);
  // Both the value write and the erase to the read-only file are raised at once and leave nothing
  // pending.
  for (const Change& c : std::vector<Change>{{Op::write, "s", "k", "2"}, {Op::erase, "s", "", ""}}) {
    try {
      Make(ro, c);
      ADD_FAILURE() << "a read-only file took a change";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(e.Message(), "Unable to write to " + Path("ro.ini"));
    }
  }
  // A failed key deletion is not raised. The value is still there, so the deletion was not held
  // back either.
  ro.DeleteKey("s", "k");  // not reported, as without a session
  EXPECT_EQ(ro.ReadString("s", "k", ""), "1");
  // Nothing was held for ro.ini, so Finish has nothing to write and its bytes stay as they were.
  EXPECT_NO_THROW(session.Finish());
  EXPECT_EQ(dir.Read("ro.ini"), "[s]\r\nk=1\r\n");
}

// The session's readers of a held-back file see its pending bytes, which
// reach the disk only at Finish.
TEST_F(IniSessionTest, TheSessionsReadersSeeThePendingBytes) {
  const std::string before = "[s]\r\nk=1\r\n", after = "[s]\r\nk=changed\r\n";
  struct Reader {
    const char* what;
    std::function<std::string(const AnsiString&, TFileSession&)> read;
  };
  // Two ways in through the session: raw bytes, and a TMemIniFile built on the session, whose
  // value is rebuilt into the same file shape for comparison.
  const std::vector<Reader> readers = {
      {"ReadFileBytes",
       [](const AnsiString& p, TFileSession& session) {
         std::string b;
         EXPECT_TRUE(session.ReadFileBytes(p, b));
         return b;
       }},
      {"TMemIniFile", [](const AnsiString& p, TFileSession& session) {
         return "[s]\r\nk=" + std::string(TMemIniFile(p, &session).ReadString("s", "k", "")) + "\r\n";
       }}};
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.what);
    dir.Write("f.ini", before);
    TFileSession session;
    TIniFile(Path("f.ini"), &session).WriteString("s", "k", "changed");
    // The reader sees the pending "changed" while the disk still holds the old bytes.
    EXPECT_EQ(r.read(Path("f.ini"), session), after);
    EXPECT_EQ(dir.Read("f.ini"), before) << "the disk keeps the old bytes";
    session.Finish();
    EXPECT_EQ(dir.Read("f.ini"), after);
  }
}

// A whole-file write, a removal or a rename of a held-back file comes after
// its pending bytes, never before them, once the session settled it.
TEST_F(IniSessionTest, ReplacingRemovingAndRenamingComeAfterThePendingBytes) {
  // Each block holds back a change, settles the file, and then changes the file outside the
  // session.
  const std::string before = "[s]\r\nk=1\r\n";
  {
    dir.Write("f.ini", before);
    TFileSession session;
    TIniFile(Path("f.ini"), &session).WriteString("s", "k", "held");
    // After Settle, the atomic whole-file write is the one that stays. Finish does not lay the
    // held bytes over it.
    session.Settle(Path("f.ini"));
    WriteFileAtomic(Path("f.ini"), "replaced");
    session.Finish();
    EXPECT_EQ(dir.Read("f.ini"), "replaced");
  }
  {
    dir.Write("f.ini", before);
    TFileSession session;
    // mem loads the file before the held write, so its later UpdateFile writes k=1 and m=2 and
    // never contains "held".
    TMemIniFile mem(Path("f.ini"));
    TIniFile(Path("f.ini"), &session).WriteString("s", "k", "held");
    mem.WriteString("s", "m", "2");
    session.Settle(Path("f.ini"));
    mem.UpdateFile();
    session.Finish();
    EXPECT_EQ(dir.Read("f.ini"), "[s]\r\nk=1\r\nm=2\r\n\r\n") << "the later whole write wins";
    // Reading through the same session finds m, so after Finish the session reads the file from
    // the disk again.
    EXPECT_EQ(TIniFile(Path("f.ini"), &session).ReadString("s", "m", ""), "2") << "and is met anew";
  }
  {
    dir.Write("f.ini", before);
    TFileSession session;
    TIniFile(Path("f.ini"), &session).WriteString("s", "k", "held");
    session.Settle(Path("f.ini"));
    EXPECT_TRUE(DeleteFile(Path("f.ini")));
    session.Finish();
    EXPECT_FALSE(dir.Exists("f.ini")) << "a removed file is not made again";
  }
  {
    dir.Write("f.ini", before);
    TFileSession session;
    TIniFile(Path("f.ini"), &session).WriteString("s", "k", "held");
    session.Settle(Path("f.ini"));
    // g.ini holds "held" after the rename, so Settle put the pending bytes on the disk before the
    // file moved. Finish does not bring f.ini back.
    EXPECT_TRUE(RenameFile(Path("f.ini"), Path("g.ini")));
    session.Finish();
    EXPECT_FALSE(dir.Exists("f.ini"));
    EXPECT_EQ(dir.Read("g.ini"), "[s]\r\nk=held\r\n");
  }
}

// Another name of the same file (a link) reaches the same pending bytes.
TEST_F(IniSessionTest, AnotherNameOfTheFileSeesAndAddsToThePendingBytes) {
  dir.Write("f.ini", "[s]\r\nk=1\r\nj=1\r\n");
  // link.ini is a symbolic link to f.ini.
  std::filesystem::create_symlink(dir.N("f.ini"), dir.N("link.ini"));
  TFileSession session;
  TIniFile(Path("f.ini"), &session).WriteString("s", "k", "2");
  TIniFile link(Path("link.ini"), &session);
  // A write through one name is pending for the other, and the other's write joins it.
  EXPECT_EQ(link.ReadString("s", "k", ""), "2");
  link.WriteString("s", "j", "3");
  EXPECT_EQ(TIniFile(Path("f.ini"), &session).ReadString("s", "j", ""), "3");
  session.Finish();
  EXPECT_EQ(dir.Read("f.ini"), "[s]\r\nk=2\r\nj=3\r\n");
  // Finish writes through the link and leaves it a link.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.N("link.ini")));
}

// Finish tries every file, raises the first failure afterwards and leaves
// nothing pending; a failed key deletion alone is not reported.
TEST_F(IniSessionTest, FinishWritesEveryFileAndRaisesTheFirstFailure) {
  // The files' first changes are made in the order d, a, b, c.
  for (const char* name : {"a.ini", "b.ini", "c.ini", "d.ini"}) dir.Write(name, "[s]\r\nk=1\r\n");
  TFileSession session;
  TIniFile(Path("d.ini"), &session).DeleteKey("s", "k");
  TIniFile(Path("a.ini"), &session).WriteString("s", "k", "2");
  TIniFile(Path("b.ini"), &session).WriteString("s", "k", "2");
  TIniFile(Path("c.ini"), &session).EraseSection("s");
  // The writes of d.ini and a.ini (the first two, in the order of their
  // first change) fail, the others go through.
  int writes = 0;
  // The hook fails a write while it returns true, so here the first two writes of Finish fail. Its
  // size argument is not used.
  SetWriteFailureForTests([&writes](std::size_t) { return ++writes <= 2; });
  try {
    session.Finish();
    ADD_FAILURE() << "the failed write was not reported";
  } catch (const EIniFileException& e) {
    // d.ini failed first, but its only change was a key deletion, so the first reported failure is
    // a.ini's.
    EXPECT_EQ(e.Message(), "Unable to write to " + Path("a.ini"));
  }
  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(dir.Read("d.ini"), "[s]\r\nk=1\r\n");
  EXPECT_EQ(dir.Read("a.ini"), "[s]\r\nk=1\r\n");
  EXPECT_EQ(dir.Read("b.ini"), "[s]\r\nk=2\r\n");
  // Erasing the only section leaves an empty file.
  EXPECT_EQ(dir.Read("c.ini"), "");
  // a.ini's failed change is dropped, not kept for another try, so the read gives the disk's "1".
  EXPECT_EQ(TIniFile(Path("a.ini"), &session).ReadString("s", "k", ""), "1") << "nothing stays pending";
  EXPECT_NO_THROW(session.Finish());

  // Only a key deletion failing: no error.
  TIniFile(Path("d.ini"), &session).DeleteKey("s", "k");
  SetWriteFailureForTests([](std::size_t) { return true; });
  EXPECT_NO_THROW(session.Finish());
}

// Sessions are objects of their own: two hold their files apart, the end of
// one writes what it holds without raising, and without a session a write
// goes to the disk at once.
TEST_F(IniSessionTest, TheSessionsEndWritesWithoutRaisingAndSessionsAreApart) {
  dir.Write("f.ini", "[s]\r\nk=1\r\n");
  dir.Write("g.ini", "[s]\r\nk=1\r\n");
  {
    // Each session holds only its own file. Finishing two writes g.ini alone.
    TFileSession one, two;
    TIniFile(Path("f.ini"), &one).WriteString("s", "k", "2");
    TIniFile(Path("g.ini"), &two).WriteString("s", "k", "2");
    two.Finish();
    EXPECT_EQ(dir.Read("f.ini"), "[s]\r\nk=1\r\n");
    EXPECT_EQ(dir.Read("g.ini"), "[s]\r\nk=2\r\n");
  }
  // one ended with its block without Finish, and its end still wrote f.ini.
  EXPECT_EQ(dir.Read("f.ini"), "[s]\r\nk=2\r\n");
  // A failure at the end is raised by Finish only.
  const auto failing = [this] {
    TFileSession session;
    TIniFile(Path("f.ini"), &session).WriteString("s", "k", "3");
    SetWriteFailureForTests([](std::size_t) { return true; });
  };
  EXPECT_NO_THROW(failing());
  // The hook is reset before the disk is read and written again.
  SetWriteFailureForTests(nullptr);
  EXPECT_EQ(dir.Read("f.ini"), "[s]\r\nk=2\r\n");
  // No session: writes go to the disk at once.
  TIniFile(Path("f.ini")).WriteString("s", "k", "5");
  EXPECT_EQ(dir.Read("f.ini"), "[s]\r\nk=5\r\n");
}

}  // namespace
