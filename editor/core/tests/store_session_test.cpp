#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/Profile_Izbr_Function.h"
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"
#include "store_fixture.h"

namespace fs = std::filesystem;

namespace {

// Every file below the favourites and profiles folders, by relative name.
std::map<std::string, std::string> Snapshot(const TempFolder& root) {
  std::map<std::string, std::string> files;
  for (const char* folder : {"Pages", "Profiles"})
    for (const auto& e : fs::directory_iterator(root.Native() / folder)) {
      const std::string rel = std::string(folder) + "/" + e.path().filename().string();
      files[rel] = root.Read(rel);
    }
  return files;
}

std::string Render(const TIzbr& izbr) {
  std::string help;
  if (izbr.Help)
    for (const AnsiString& line : izbr.Help->Strings()) help += line + "/";
  return izbr.Name + "|" + help + "|" + izbr.Icon + "|" + izbr.QuelmorParam.FileName + "|" +
         izbr.QuelmorParam.FullPath + "|" + izbr.QuelmorParam.Section + "|" + izbr.QuelmorParam.Param;
}

std::string Render(const TProfPar& p) {
  return p.ProfName + "|" + p.Icon + "|" + (p.Enabled ? "1" : "0") + (p.Remove ? "1" : "0") + "|" +
         p.QuelmorParam.FileName + "|" + p.QuelmorParam.FullPath + "|" + p.QuelmorParam.Section + "|" +
         p.QuelmorParam.Param + "|" + p.QuelmorParam.Value;
}

enum class Kind {
  readIzbr,
  readProf,
  readProfIfThere,
  rewriteIzbr,
  rewriteProf,
  appendIzbr,
  appendProf,
  remove,
  count,
  setValue,  // the value of a profile entry set to `text`
  flush,     // the batch's files written; nothing for the single functions
};

// One step of a command: a read, a read followed by a rewrite of the entry
// read with `text` put into its name (and value), an append, a delete of
// rows, or a count of entries (index 1: of a group).
struct Step {
  Kind kind;
  AnsiString name;  // group or profile; a template for appends
  int index = 0;
  AnsiString text = "";
  std::vector<bool> rows = {};
};

std::vector<bool> Rows(std::initializer_list<int> rows, int count) {
  std::vector<bool> v(count, false);
  for (int r : rows) v[r] = true;
  return v;
}

class StoreSession : public StoreFixture {
 protected:
  void WriteStartFiles() {
    for (const char* folder : {"Pages", "Profiles"}) {
      fs::remove_all(root.Native() / folder);
      fs::create_directories(root.Native() / folder);
    }
    const std::string location = "FileName=a.ltx\r\nFileSection=s\r\nFileParam=k\r\n";
    // Comments, blanks, a key twice, a line without "=", a section in other
    // letter case, quotes.
    root.Write(Group("g"), "; mine\r\n[Param_1]\r\nName = spaced  \r\nHelp=41420D0A\r\nIcon=\r\n" + location +
                               "\r\n[Param_2]\r\nName=first\r\nName=second\r\nbare line\r\n" + location +
                               "[param_3]\r\nName=\"quoted\"\r\n" + location);
    root.Write(Group("gap"), "[Param_1]\r\nName=a\r\n" + location + "[Param_3]\r\nName=c\r\n" + location);
    root.Write(Group("Twin"), "[Param_1]\r\nName=upper\r\n" + location);
    root.Write(Group("twin"), "[Param_1]\r\nName=lower\r\n" + location + "[Param_2]\r\nName=lower2\r\n" + location);
    // The private-profile reader takes "[Param_2] ; note" for a header, a
    // whole load takes it for a line of entry 1.
    root.Write(Group("odd"), "[Param_1]\r\nName=a\r\n" + location + "[Param_2] ; note\r\nName=b\r\n" + location);
    root.Write(Prof("p"),
               "[General]\r\nSafe=0\r\n[Param_1]\r\nProfName=x\r\nEnabled=1\r\nValue= kept blank\r\n"
               "[param_2]\r\nProfName=y\r\nEnabled= 1 \r\nRemove=1\r\nValue=v\r\n");
    // Entries as the editor writes them, but for a flag in words and a
    // name in other letter case.
    const auto entry = [](int i, const std::string& name, const std::string& enabled) {
      return "[Param_" + std::to_string(i) + "]\r\n" + name + "=e" + std::to_string(i) +
             "\r\nIcon=\r\nEnabled=" + enabled +
             "\r\nRemove=0\r\nFileName=a.ltx\r\nSection=s\r\nParam=k\r\nValue=" + std::to_string(i) + "\r\n\r\n";
    };
    root.Write(Prof("full"), "[General]\r\nSafe=1\r\n\r\n" + entry(1, "ProfName", "1") + entry(2, "ProfName", "0") +
                                 entry(3, "ProfName", "yes") + entry(4, "profname", "1") + entry(5, "ProfName", "1"));
    root.Write(Prof("pgap"), "[General]\r\nSafe=1\r\n[Param_1]\r\nProfName=a\r\n[Param_3]\r\nProfName=c\r\n");
    // Headers without a name are no entries to the private-profile reader.
    root.Write(Group("blank"), "[]\r\nName=x\r\n[Param_1]\r\nName=a\r\n" + location + "[ ]\r\nName=y\r\n");
    root.Write(Prof("general"), "[General]\r\nSafe=1\r\n[ ]\r\nProfName=y\r\n");
    root.Write(Prof("empty"), "lines before any header\r\n");
    root.Write(Group("mark"), "\xEF\xBB\xBF; a mark and a comment only\r\n");
    root.Write(Group("zero"), "");
  }

  struct Outcome {
    std::vector<std::string> single;                          // what each step gave
    std::vector<std::map<std::string, std::string>> flushed;  // the files at each flush step
    std::map<std::string, std::string> expected;              // the files at the end
  };

  // The steps through the single functions, then through one batch from the
  // same start files: each step gives the same, each flush leaves the files
  // as the single functions had them at that step, and the batch's end
  // leaves them as the single functions did.
  Outcome ExpectBatchAsSingle(const std::vector<Step>& steps) {
    Outcome o;
    WriteStartFiles();
    for (const Step& s : steps) {
      o.single.push_back(Run(s, nullptr));
      if (s.kind == Kind::flush) o.flushed.push_back(Snapshot(root));
    }
    o.expected = Snapshot(root);

    WriteStartFiles();
    TIniFile::ClearCache();
    {
      TEntryBatch batch;
      std::size_t flushes = 0;
      for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(Run(steps[i], &batch), o.single[i]) << "step " << i;
        if (steps[i].kind == Kind::flush) {
          EXPECT_EQ(Snapshot(root), o.flushed[flushes++]) << "step " << i;
        }
      }
    }
    EXPECT_EQ(Snapshot(root), o.expected);
    return o;
  }

  // Runs one step through the single functions (batch null) or the batch,
  // and tells what came of it.
  std::string Run(const Step& s, TEntryBatch* batch) {
    TStringList help;
    try {
      switch (s.kind) {
        case Kind::readIzbr: {
          TIzbr izbr = IzbrToRead(s.name, s.index, &help);
          const bool read = batch ? batch->ReadIzbr(izbr) : ReadIzbr(izbr);
          return (read ? "read " : "none ") + Render(izbr);
        }
        case Kind::readProf: {
          TProfPar p = ProfToRead(s.name, s.index);
          const bool read = batch ? batch->ReadProfPar(p) : ReadProfPar(p);
          return (read ? "read " : "none ") + Render(p);
        }
        case Kind::readProfIfThere: {
          TProfPar p = ProfToRead(s.name, s.index);
          bool read = false;
          if (batch) {
            read = batch->ReadProfParIfThere(p);
          } else if (TMemIniFile(ProfFileName(s.name)).SectionExists(EntrySectionName(s.index))) {
            read = ReadProfPar(p);
          }
          return (read ? "read " : "none ") + Render(p);
        }
        case Kind::rewriteIzbr: {
          TIzbr izbr = IzbrToRead(s.name, s.index, &help);
          if (batch ? !batch->ReadIzbr(izbr) : !ReadIzbr(izbr)) izbr.Name.clear();
          izbr.Name = s.text;
          izbr.Icon = s.text + ".bmp ";
          help.Add(" " + s.text);
          return std::string("rewrite ") + ((batch ? batch->RewriteIzbr(izbr) : RewriteIzbr(izbr)) ? "1" : "0");
        }
        case Kind::rewriteProf: {
          TProfPar p = ProfToRead(s.name, s.index);
          batch ? batch->ReadProfPar(p) : ReadProfPar(p);
          p.ProfName = s.text;
          p.QuelmorParam.Value = " " + s.text + " ";
          p.Remove = !p.Remove;
          return std::string("rewrite ") + ((batch ? batch->RewriteProfPar(p) : RewriteProfPar(p)) ? "1" : "0");
        }
        case Kind::appendIzbr: {
          TIzbr izbr = MakeIzbr(s.name, s.text, &help);
          help.Add("%V% help ");
          izbr.QuelmorParam.Value = " 30 ";
          izbr.Index = 7;
          if (batch) return "append " + std::to_string(batch->AppendIzbr(izbr));
          izbr.Index = 0;
          WriteIzbr(izbr);
          return "append " + std::to_string(izbr.Index);
        }
        case Kind::appendProf: {
          TProfPar p = MakeProfPar(s.name, s.text, 0);
          p.QuelmorParam.Value = " " + s.text;
          if (batch) return "append " + std::to_string(batch->AppendProfPar(p));
          WriteProfPar(p);
          return "append " + std::to_string(p.Index);
        }
        case Kind::remove: {
          const bool favourites = s.index == 1;
          if (batch) {
            batch->DeleteEntries(favourites, s.name, s.rows);
          } else {
            TListView list;
            list.Store = favourites ? TEntryStore::Favourites : TEntryStore::Profiles;
            list.Count = static_cast<int>(s.rows.size());
            list.Selected = s.rows;
            DeleteSelectedEntries(list, s.name);
          }
          return "removed";
        }
        case Kind::setValue: {
          if (batch) return std::string("set ") + (batch->SetProfParValue(s.name, s.index, s.text) ? "1" : "0");
          TProfPar p = ProfToRead(s.name, s.index);
          const bool read = ReadProfPar(p);
          p.QuelmorParam.Value = s.text;
          RewriteProfPar(p);
          return std::string("set ") + (read ? "1" : "0");
        }
        case Kind::flush:
          if (batch) batch->Flush();
          return "flushed";
        case Kind::count: {
          const bool favourites = s.index == 1;
          return "count " +
                 std::to_string(batch ? batch->CountEntries(s.name, favourites) : CountEntries(s.name, favourites));
        }
      }
    } catch (const Exception& e) {
      return "error " + e.Message();
    }
    return "?";
  }
};

}  // namespace

// One batch over a whole command's steps reads at every step what the single
// functions read, and leaves every file byte for byte as one single write per
// step does; until its Flush the disk keeps the old bytes (but for a file the
// private-profile reader reads otherwise, which is written at each step).
TEST_F(StoreSession, ReadsAndFinalBytesAreThoseOfOneSingleWritePerStep) {
  const std::vector<Step> steps = {
      {Kind::readIzbr, "g", 1},
      {Kind::rewriteIzbr, "g", 1, " lead and trail "},  // blanks: trimmed only by the next load
      {Kind::readIzbr, "g", 1},
      {Kind::rewriteIzbr, "g", 2, "dup"},  // a key twice: the first is rewritten
      {Kind::readIzbr, "g", 2},
      {Kind::rewriteIzbr, "g", 3, "case "},  // found as "param_3"
      {Kind::appendIzbr, "g", 0, "into the source "},
      {Kind::readIzbr, "g", 4},
      {Kind::rewriteIzbr, "g", 4, "again"},
      {Kind::appendIzbr, "%F%", 0, "%P% "},  // a group named after the game file
      {Kind::appendIzbr, "%F%", 0, "second"},
      {Kind::readIzbr, "w_pistol.ltx", 1},
      {Kind::rewriteIzbr, "W_PISTOL.LTX", 2, "other case"},
      {Kind::remove, "g", 1, "", Rows({0, 2}, 3)},
      {Kind::readIzbr, "g", 1},
      {Kind::readIzbr, "g", 2},
      {Kind::readIzbr, "g", 3},
      {Kind::rewriteIzbr, "g", 9, "no such entry"},
      {Kind::rewriteIzbr, "gone", 1, "no such file"},
      {Kind::remove, "gone", 1, "", Rows({0}, 1)},
      {Kind::readIzbr, "gone", 1},
      {Kind::appendIzbr, "gap", 0, "after the gap"},
      {Kind::rewriteIzbr, "Twin", 1, "t1"},  // two files differing in case stay two
      {Kind::rewriteIzbr, "twin", 2, "t2"},
      {Kind::appendIzbr, "Fresh", 0, "f1"},  // a new file, then named in other case: one file
      {Kind::rewriteIzbr, "FRESH", 1, "f2"},
      {Kind::rewriteIzbr, "g", 1, "line\r\nbreak"},  // refused whole
      {Kind::readIzbr, "g", 1},
      {Kind::readProf, "p", 1},
      {Kind::rewriteProf, "p", 1, "x"},
      {Kind::readProf, "p", 1},
      {Kind::readProfIfThere, "p", 1},
      {Kind::rewriteProf, "p", 2, "lower case section"},
      {Kind::readProf, "p", 2},
      {Kind::readProfIfThere, "p", 9},
      {Kind::readProf, "p", 9},
      {Kind::rewriteProf, "p", 9, "none"},
      {Kind::appendProf, "%P%", 0, "new profile"},  // "General" first
      {Kind::appendProf, "%P%", 0, "second"},
      {Kind::readProf, "ammo", 1},
      {Kind::rewriteProf, "ammo", 2, " padded "},
      {Kind::readProf, "ammo", 2},
      {Kind::remove, "p", 2, "", Rows({0}, 2)},
      {Kind::readProf, "p", 1},
      {Kind::appendProf, "pgap", 0, "after the gap"},
      {Kind::appendProf, "p", 0, "bad\nvalue"},
      {Kind::readIzbr, "odd", 2},
      {Kind::rewriteIzbr, "odd", 1, "odd one"},
      {Kind::appendIzbr, "odd", 0, "odd three"},
      {Kind::readIzbr, "odd", 2},
      {Kind::readIzbr, "odd", 3},
      {Kind::remove, "odd", 1, "", Rows({1}, 3)},
      {Kind::readIzbr, "odd", 2},
      {Kind::count, "g", 1},
      {Kind::count, "w_pistol.ltx", 1},
      {Kind::count, "odd", 1},
      {Kind::count, "gone", 1},
      {Kind::count, "blank", 1},
      {Kind::count, "p", 2},
      {Kind::count, "ammo", 2},
      {Kind::count, "general", 2},
      {Kind::count, "empty", 2},
      {Kind::count, "", 2},
  };
  WriteStartFiles();
  std::vector<std::string> single;
  for (const Step& s : steps) single.push_back(Run(s, nullptr));
  const auto expected = Snapshot(root);

  WriteStartFiles();
  TIniFile::ClearCache();
  const auto before = Snapshot(root);
  {
    TEntryBatch batch;
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(Run(steps[i], &batch), single[i]) << "step " << i;
    for (const auto& [name, bytes] : Snapshot(root)) {
      if (name != Group("odd")) {
        EXPECT_EQ(bytes, before.count(name) ? before.at(name) : "<none>") << name;
      }
    }
    batch.Flush();
  }
  EXPECT_EQ(Snapshot(root), expected);
  // The steps meant what they say.
  EXPECT_EQ(single[6], "append 4");
  EXPECT_EQ(single[21], "append 4") << "Param_3 is not overwritten";
  EXPECT_EQ(single[17], "rewrite 0");
  EXPECT_EQ(single[26].rfind("error Unable to write to ", 0), 0u) << single[26];
  EXPECT_EQ(single[35].rfind("read ", 0), 0u) << "a missing entry reads as defaults";
  EXPECT_EQ(single[34].rfind("none ", 0), 0u);
  EXPECT_NE(expected.at(Group("g")).find("Name=again\r\n"), std::string::npos);
  EXPECT_EQ(single[46].rfind("read b|", 0), 0u) << "the header the private-profile reader finds";
  EXPECT_NE(expected.at(Group("odd")).find("[Param_2] ; note"), std::string::npos);
  EXPECT_EQ(single[57], "count 1") << "the headers without a name do not count";
  EXPECT_EQ(single[60], "count 0");
  EXPECT_EQ(single[61], "count -1");
}

// The entry written last keeps the blanks at the ends of its values on the
// disk, as the single writer's last write leaves them, however the writes
// before, a flush in the middle, a read or a delete meet it; whatever is
// read in between is what the single functions read.
TEST_F(StoreSession, TheEntryWrittenLastKeepsItsValuesAsHandedIn) {
  const std::vector<Step> steps = {
      {Kind::setValue, "p", 1, " 42"},
      {Kind::setValue, "p", 2, "43 "},  // found as "param_2"; entry 1 is loaded again before it
      {Kind::readProf, "p", 2},
      {Kind::setValue, "p", 2, " 44 "},  // the same entry twice in a row
      {Kind::readProf, "p", 2},
      {Kind::setValue, "p", 2, "plain"},
      {Kind::rewriteProf, "p", 2, "r"},  // every key written, the value with blanks
      {Kind::flush, "p"},
      {Kind::readProf, "p", 2},
      {Kind::setValue, "p", 2, " 45"},  // the entry flushed last, written again
      {Kind::setValue, "p", 1, " 46 "},
      {Kind::flush, "p"},
      {Kind::setValue, "p", 1, "47"},  // no blanks, into the entry flushed last
      {Kind::flush, "p"},
      {Kind::setValue, "p", 2, "\t48"},
      {Kind::setValue, "p", 9, " none"},
      {Kind::setValue, "p", 1, "x\r\n "},  // refused whole; entry 2 stays as handed in
      {Kind::readProf, "p", 2},
      {Kind::remove, "p", 2, "", Rows({0}, 2)},  // entry 2 becomes entry 1
      {Kind::readProf, "p", 1},
      {Kind::setValue, "p", 1, " 49 "},
      {Kind::appendProf, "p", 0, "appended "},
      {Kind::readProf, "p", 2},
      {Kind::setValue, "p", 1, "50 "},
      {Kind::setValue, "p", 2, " 51"},
      {Kind::rewriteIzbr, "g", 1, " lead "},
      {Kind::flush, "p"},
      {Kind::rewriteIzbr, "g", 1, "again "},
      {Kind::readIzbr, "g", 1},
      {Kind::rewriteIzbr, "g", 2, " next"},
      {Kind::setValue, "p", 1, " 52 "},
      {Kind::setValue, "p", 1, "53"},  // the blanks written just before are gone
  };
  const auto [single, flushed, expected] = ExpectBatchAsSingle(steps);
  // The steps meant what they say.
  EXPECT_NE(flushed[0].at(Prof("p")).find("Value= r \r\n"), std::string::npos);
  EXPECT_NE(flushed[1].at(Prof("p")).find("Value=45\r\n"), std::string::npos);
  EXPECT_NE(flushed[1].at(Prof("p")).find("Value= 46 \r\n"), std::string::npos);
  EXPECT_NE(flushed[2].at(Prof("p")).find("Value=47\r\n"), std::string::npos);
  EXPECT_EQ(single[16].rfind("error Unable to write to ", 0), 0u) << single[16];
  EXPECT_EQ(single[17], "read r||10||" + GamePath + "|||48");
  EXPECT_EQ(single[22].rfind("read appended|", 0), 0u) << single[22];
  EXPECT_NE(flushed[3].at(Prof("p")).find("Value= 51\r\n"), std::string::npos);
  EXPECT_NE(expected.at(Prof("p")).find("Value=53\r\n"), std::string::npos);
  EXPECT_NE(expected.at(Group("g")).find("Name= next\r\n"), std::string::npos);
}

// A value set into an entry as the editor writes it leaves its other lines
// as one rewrite does: a name with blanks just written, in the entry
// written last or kept aside, loses them; a flag in words becomes a digit;
// a key in other letter case takes the writer's spelling.
TEST_F(StoreSession, AValueSetLeavesTheEntrysOtherLinesAsOneRewriteDoes) {
  const std::vector<Step> steps = {
      {Kind::setValue, "full", 1, "v1"},     {Kind::rewriteProf, "full", 1, " n "},  // its blanks kept aside
      {Kind::setValue, "full", 1, "v2"},     {Kind::flush, "full"},
      {Kind::rewriteProf, "full", 2, " m "}, {Kind::flush, "full"},  // entry 2 put back as handed in: written last
      {Kind::setValue, "full", 2, "v3"},     {Kind::flush, "full"},
      {Kind::setValue, "full", 3, "v4"},     {Kind::setValue, "full", 4, " v5 "},
      {Kind::setValue, "full", 5, "v6"},     {Kind::readProf, "full", 4},
  };
  const Outcome o = ExpectBatchAsSingle(steps);
  const std::string& file = o.expected.at(Prof("full"));
  EXPECT_NE(o.flushed[0].at(Prof("full")).find("ProfName=n\r\n"), std::string::npos);
  EXPECT_NE(o.flushed[1].at(Prof("full")).find("ProfName= m \r\n"), std::string::npos);
  EXPECT_NE(o.flushed[2].at(Prof("full")).find("ProfName=m\r\n"), std::string::npos);
  for (const char* line : {"ProfName=n\r\n", "ProfName=m\r\n",
                           "Enabled=0\r\nRemove=0\r\nFileName=a.ltx\r\nSection=s\r\n"
                           "Param=k\r\nValue=v4\r\n",
                           "ProfName=e4\r\n", "Value=v6\r\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line;
  EXPECT_EQ(file.find("Enabled=yes"), std::string::npos);
}

// A file that is not there or has no section takes appends, and whatever
// comes after them in the same batch: reads, rewrites, deletes, counts, a
// flush and more appends, refused entries, "General" of a profile.
TEST_F(StoreSession, AFileWrittenAnewEndsAndReadsAsOneSingleWritePerStep) {
  const std::vector<Step> steps = {
      {Kind::appendIzbr, "new", 0, "a "},
      {Kind::appendIzbr, "new", 0, " b"},
      {Kind::readIzbr, "new", 1},
      {Kind::readIzbr, "new", 2},  // the entry written last, read trimmed
      {Kind::appendIzbr, "new", 0, "c "},
      {Kind::appendIzbr, "rewritten", 0, "a "},
      {Kind::appendIzbr, "rewritten", 0, "b "},
      {Kind::rewriteIzbr, "rewritten", 2, " again"},  // the entry appended last
      {Kind::appendIzbr, "rewritten", 0, "c"},
      {Kind::appendIzbr, "removed", 0, "a"},
      {Kind::appendIzbr, "removed", 0, "b "},
      {Kind::appendIzbr, "removed", 0, " c"},
      {Kind::remove, "removed", 1, "", Rows({1}, 3)},
      {Kind::appendIzbr, "removed", 0, "d "},
      {Kind::appendIzbr, "counted", 0, "a "},
      {Kind::count, "counted", 1},
      {Kind::appendIzbr, "counted", 0, "b"},
      {Kind::appendProf, "newp", 0, "a"},  // "General" first
      {Kind::appendProf, "newp", 0, "b "},
      {Kind::readProf, "newp", 2},
      {Kind::readProfIfThere, "newp", 1},
      {Kind::setValue, "newp", 1, " 42 "},
      {Kind::appendProf, "newp", 0, "c"},
      {Kind::count, "newp", 2},
      {Kind::appendProf, "refused", 0, "a"},
      {Kind::appendProf, "refused", 0, "b "},
      {Kind::appendProf, "refused", 0, "c\r\n"},  // the break among the blanks; "b " stays as handed in
      {Kind::appendProf, "refused", 0, "d"},
      {Kind::appendProf, "refused", 0, "bad\nvalue"},
      {Kind::appendProf, "refused", 0, "e\tf "},
      {Kind::appendIzbr, "refusedg", 0, "a "},
      {Kind::appendIzbr, "refusedg", 0, "x\ny"},  // the break inside the value
      {Kind::appendIzbr, "refusedg", 0, "c"},
      {Kind::appendProf, "nogeneral", 0, "bad\nvalue"},  // before "General" is written
      {Kind::appendProf, "nogeneral", 0, "a"},
      {Kind::appendIzbr, "flushed", 0, "a "},
      {Kind::appendIzbr, "flushed", 0, " b "},
      {Kind::flush, "flushed"},
      {Kind::appendIzbr, "flushed", 0, "c "},
      {Kind::readIzbr, "flushed", 2},
      {Kind::appendIzbr, "flushed", 0, "d "},
      {Kind::flush, "flushed"},
      {Kind::appendIzbr, "flushed", 0, "e"},
      {Kind::appendProf, "empty", 0, "a "},  // the lines before any header go
      {Kind::appendIzbr, "mark", 0, " a"},   // the mark stays
      {Kind::appendIzbr, "mark", 0, "b "},
      {Kind::appendIzbr, "zero", 0, "a"},
      {Kind::appendProf, "last", 0, "end "},  // the entry written last of all keeps its blanks
  };
  const auto [single, flushed, expected] = ExpectBatchAsSingle(steps);
  // The steps meant what they say.
  EXPECT_EQ(single[3].rfind("read b|", 0), 0u) << single[3];
  EXPECT_NE(expected.at(Group("rewritten")).find("[Param_2]\r\nName=again\r\n"), std::string::npos);
  EXPECT_EQ(single[15], "count 1");
  EXPECT_EQ(single[23], "count 3");
  for (const std::size_t refused : {26, 28, 31, 33})
    EXPECT_EQ(single[refused].rfind("error Unable to write to ", 0), 0u) << refused << ": " << single[refused];
  EXPECT_EQ(single[34], "append 1");
  EXPECT_NE(expected.at(Prof("refused")).find("[Param_3]\r\nProfName=d\r\n"), std::string::npos);
  EXPECT_NE(expected.at(Prof("refused")).find("Value= e\tf \r\n"), std::string::npos);
  EXPECT_NE(expected.at(Group("refusedg")).find("[Param_2]\r\nName=c\r\n"), std::string::npos);
  EXPECT_NE(flushed[0].at(Group("flushed")).find("Name= b \r\n"), std::string::npos);
  EXPECT_NE(expected.at(Group("flushed")).find("Name=b\r\n"), std::string::npos);
  EXPECT_EQ(expected.at(Prof("empty")).rfind("[General]\r\nSafe=1\r\n\r\n[Param_1]\r\n", 0), 0u);
  EXPECT_EQ(expected.at(Group("mark")).rfind("\xEF\xBB\xBF[Param_1]\r\nName=a\r\n", 0), 0u);
  EXPECT_NE(expected.at(Prof("last")).find("Value= end \r\n\r\n"), std::string::npos);
}

// A flush that fails leaves the files as they were on the disk (one written
// anew still missing); the batch goes on from those bytes as the single
// functions would.
TEST_F(StoreSession, AfterAFailedFlushTheEntryWrittenLastIsNotPutBack) {
  struct Case {
    std::vector<Step> before, after;
    std::string beforeGives;  // what each step before the failure gives
    std::string firstAfter;   // how the first step after it begins
  };
  const std::vector<Case> cases = {
      {{{Kind::setValue, "p", 1, " 42"}, {Kind::setValue, "p", 2, " 43 "}},
       {{Kind::readProf, "p", 2},
        {Kind::setValue, "p", 1, "50 "},
        {Kind::readProf, "p", 1},
        {Kind::setValue, "p", 2, " 51"}},
       "set 1",
       "read y|"},
      {{{Kind::appendProf, "newp", 0, "a "}, {Kind::appendIzbr, "new", 0, "b "}},
       {{Kind::appendProf, "newp", 0, "c "},
        {Kind::readProf, "newp", 1},
        {Kind::appendIzbr, "new", 0, "d "},
        {Kind::appendIzbr, "new", 0, "e"},
        {Kind::readIzbr, "new", 1}},
       "append 1",
       "append 1"},
  };
  for (const Case& c : cases) {
    WriteStartFiles();
    std::vector<std::string> singleBefore;
    for (const Step& s : c.before) {
      singleBefore.push_back(Run(s, nullptr));
      EXPECT_EQ(singleBefore.back(), c.beforeGives);
    }
    WriteStartFiles();
    const auto old = Snapshot(root);
    std::vector<std::string> single;
    for (const Step& s : c.after) single.push_back(Run(s, nullptr));
    const auto expected = Snapshot(root);

    WriteStartFiles();
    TIniFile::ClearCache();
    TEntryBatch batch;
    for (std::size_t i = 0; i < c.before.size(); ++i) EXPECT_EQ(Run(c.before[i], &batch), singleBefore[i]);
    SetWriteFailureForTests([](std::size_t) { return true; });
    EXPECT_THROW(batch.Flush(), EFCreateError);
    SetWriteFailureForTests(nullptr);
    EXPECT_EQ(Snapshot(root), old);
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(Run(c.after[i], &batch), single[i]) << "step " << i;
    batch.Flush();
    EXPECT_EQ(Snapshot(root), expected);
    EXPECT_EQ(single[0].rfind(c.firstAfter, 0), 0u) << single[0];
  }
}
