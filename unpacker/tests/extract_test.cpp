/*
 * These tests drive ExtractArchive from end to end. Each test builds an archive in memory with the
 * chunk and table helpers, writes it to a temporary folder and extracts it. It then checks the
 * written tree, the percentages sent and the count of unsupported-file messages kept by
 * RecordingUi. The Extraction fixture resets the globals the extractor shares with its UI before
 * and after each test, because they outlive it: ProgressDlgHandle, CancelFlag, the installed UI
 * and the thread counts. Parameterised suites repeat cases under every Decoders setting, so the
 * walk alone, one thread, a refused start and eight threads must agree; pipeline tests use big
 * entries, a FIFO, /dev/full and repeated names to fix what is written when cancel, damage or a
 * failed write comes while later entries are already decoding.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveInputs.h"
#include "Errors.h"
#include "Extract.h"
#include "Packer.h"
#include "TestFiles.h"
#include "ThreadStartHook.h"

namespace fs = std::filesystem;
using namespace packer;

namespace {

// Stands in for the progress dialog: records what the walk asks of it.
class RecordingUi : public IExtractionUi {
 public:
  // When false, StartProgressDialog leaves ProgressDlgHandle null, and
  // NoProgressIsSentWhileTheDialogIsNotOpen shows that the walk then sends no percent at all.
  bool dialogOpens = true;
  // Counts StartProgressDialog calls: the tests expect 1 once a table chunk is found, even an
  // empty one, and 0 when none is.
  int started = 0;
  int failures = 0;
  // Every percent passed in, in order; one per table entry while the dialog is open, with skipped
  // entries included.
  std::vector<int> percents;
  // Runs after each percent is recorded, so a test can act at a given step, as
  // CancelStopsAfterTheCurrentEntryWithoutMessage does at the second.
  std::function<void()> onProgress;

  void StartProgressDialog() override {
    ++started;
    // Opening is modelled only by setting the global handle the walk checks before it sends
    // progress.
    if (dialogOpens) ProgressDlgHandle = this;
  }
  void SetProgressPos(int percent) override {
    percents.push_back(percent);
    if (onProgress) onProgress();
  }
  void ShowUnsupportedFile() override { ++failures; }
};

// A data chunk at offset 0 (its bytes start at offset 8), then the table.
std::string WithTable(const std::string& data, const std::string& table) { return Chunk(2, data) + Chunk(1, table); }

// Equal packed and unpacked sizes make an entry stored, so its bytes are copied as they are;
// Stored("a", 1, 8) takes the first data byte, at offset 8.
Entry Stored(const std::string& name, std::uint32_t size, std::uint32_t offset) {
  return Entry{name, size, size, offset};
}

using Files = std::map<std::string, std::string>;

class Extraction : public ::testing::Test {
 protected:
  // Each test starts with no dialog, no cancel, this fixture's UI, the automatic thread count (0)
  // and no limit on thread starts (~0u).
  void SetUp() override {
    ProgressDlgHandle = nullptr;
    CancelFlag = 0;
    SetExtractionUi(&ui);
    SetDecoderThreads(0);
    SetStartableWorkerThreads(~0u);
  }
  // The UI is uninstalled because ui dies with the fixture while the extractor would still hold
  // its address.
  void TearDown() override {
    SetDecoderThreads(0);
    SetStartableWorkerThreads(~0u);
    SetExtractionUi(nullptr);
    ProgressDlgHandle = nullptr;
    CancelFlag = 0;
  }

  // Every Extract writes to the same game.db0, so a second call in one test replaces the first
  // archive.
  std::string ArchivePath() const { return (dir.Path() / "game.db0").string(); }
  fs::path Out() const { return dir.Path() / "out"; }

  // Damage is reported through ui.failures rather than thrown; only an archive that cannot be
  // opened raises, as ArchiveThatCannotBeOpenedRaisesItsKind shows.
  void Extract(const std::string& archive, const std::string& outputFolder) {
    WriteFile(ArchivePath(), archive);
    ExtractArchive(ArchivePath(), outputFolder);
  }
  void Extract(const std::string& archive) { Extract(archive, Out().string()); }

  TempDir dir;
  RecordingUi ui;
};

// The ways of decoding and writing the entries: by the walk's own thread
// alone when no other can start, or when it is the one asked for; by two of
// four, since only one more starts; by eight.
struct Decoders {
  // Used for the test names through PrintTo and the name lambdas of the suites.
  const char* name;
  unsigned count;      // threads asked for, the walk's own among them
  unsigned startable;  // how many more may start
};
void PrintTo(const Decoders& d, std::ostream* os) { *os << d.name; }
// Four are asked for but none may start, so the walk decodes every entry itself; the fuzz seed
// test compares the other settings against this one.
const Decoders kWalkAlone{"NoThreadStarts", 4, 0};
const Decoders kOneThread{"OneThread", 1, ~0u};
// Of the three extra threads asked for, one starts; the start of the next is refused, leaving the
// walk and one worker.
const Decoders kTwoOfFour{"TwoOfFourStart", 4, 1};
const Decoders kEight{"EightThreads", 8, ~0u};
const auto kEveryDecoding = ::testing::Values(kWalkAlone, kOneThread, kTwoOfFour, kEight);

// Both settings hold for the rest of the test; TearDown puts back 0 and ~0u.
void Use(const Decoders& d) {
  SetDecoderThreads(d.count);
  SetStartableWorkerThreads(d.startable);
}

}  // namespace

// The parameter picks a flagged table chunk (true) or a plain one (false); both must give the same
// tree.
class ExtractionOfBothTableKinds : public Extraction, public ::testing::WithParamInterface<bool> {};

TEST_P(ExtractionOfBothTableKinds, WritesStoredAndPackedFilesSkippingOtherChunks) {
  ArchiveSpec spec;
  spec.Flagged = GetParam();
  spec.Files = {
      {"readme.txt", "plain text", Kind::Stored},
      {"config\\weapons\\w_pistol.ltx", Compressible(20000, 1), Kind::Lzo},
      {"textures/ui/icons.dds", Noise(5000, 2), Kind::Stored},
      {"config\\weapons\\w_ak.ltx", Compressible(3000, 3), Kind::Lzo},
      // "Данные\ёлка.txt" in the game's code page.
      {"\xC4\xE0\xED\xED\xFB\xE5\\\xB8\xEB\xEA\xE0.txt", "cyrillic", Kind::Stored},
  };
  // Chunks of ids 3, 7 (flagged) and 0 come before the table; none has id 1, so each is passed
  // over whatever its flag or content.
  spec.Before = Chunk(3, Noise(100, 4)) + Chunk(7 | kFlagged, "not a table") + Chunk(0, "");
  // After the table: another table and a header cut short, neither read.
  spec.After = Chunk(1, EncodeTable({Stored("never.txt", 1, 8)})) + "\x01\x00\x00";
  Extract(BuildArchive(spec));

  EXPECT_EQ(ui.failures, 0);
  EXPECT_EQ(ui.started, 1);
  // Tree lists folders with a trailing slash; backslashes and slashes in names both make folder
  // levels, created once even when two entries share them.
  const Files expected = {
      {"config/", ""},
      {"config/weapons/", ""},
      {"config/weapons/w_ak.ltx", spec.Files[3].Data},
      {"config/weapons/w_pistol.ltx", spec.Files[1].Data},
      {"readme.txt", "plain text"},
      {"textures/", ""},
      {"textures/ui/", ""},
      {"textures/ui/icons.dds", spec.Files[2].Data},
      {"Данные/", ""},
      {"Данные/ёлка.txt", "cyrillic"},
  };
  EXPECT_EQ(Tree(Out()), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ExtractionOfBothTableKinds, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Flagged" : "Plain"; });

struct ArchiveCase {
  const char* name;
  std::string bytes;
};
void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.name; }

class ArchiveWithoutTable : public Extraction, public ::testing::WithParamInterface<ArchiveCase> {};

// An archive with no table chunk ends with no message, no dialog and no output folder.
TEST_P(ArchiveWithoutTable, EndsSilentlyWithoutDialog) {
  Extract(GetParam().bytes);
  EXPECT_EQ(ui.failures, 0);
  EXPECT_EQ(ui.started, 0);
  EXPECT_FALSE(fs::exists(Out()));
}

// EndsInsideAHeader leaves 5 bytes where an 8-byte header is needed; in OtherChunkRunsPastTheEnd a
// data chunk claims 1000 bytes with 2 present, so the table chunk after it is never reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveWithoutTable,
    ::testing::Values(ArchiveCase{"Empty", ""},
                      ArchiveCase{"OnlyOtherChunks", Chunk(2, "abc") + Chunk(3 | kFlagged, "")},
                      ArchiveCase{"EndsInsideAHeader", Chunk(2, "abc") + std::string("\x01\x00\x00\x00\x05", 5)},
                      ArchiveCase{"OtherChunkRunsPastTheEnd", U32(2) + U32(1000) + "ab" + Chunk(1, "")}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Damaged archives, each holding "good.txt" before the damage where the damage
// lies in the table.
const std::string kGood = "good";
// Four stored bytes at offset 8, that is kGood at the very start of the data chunk that WithTable
// builds.
const Entry kGoodEntry = Stored("good.txt", 4, 8);
// good.txt is always the first entry, so every damaged entry or tail comes after a file that must
// already be whole; moreData follows kGood and so starts at offset 12.
std::string DamagedTable(const std::vector<Entry>& after, const std::string& rawTail = "",
                         const std::string& moreData = "") {
  std::vector<Entry> entries = {kGoodEntry};
  entries.insert(entries.end(), after.begin(), after.end());
  return WithTable(kGood + moreData, EncodeTable(entries) + rawTail);
}

std::vector<ArchiveCase> DamagedArchives() {
  const std::uint32_t more = 8 + 4;  // offset of moreData
  // Unlike an ordinary chunk running short, a chunk size of 2^31 or a table running past the end
  // fails. LengthAboveTheLimit is one byte above the 4,194,304-byte table that
  // TableOfTheLongestLengthIsDecoded accepts. The two entry-size cases follow good.txt's entry
  // with a 16-bit size of 15, or of 40 with only 30 bytes left.
  return {
      {"ChunkSizeOf2To31", U32(2) + U32(0x80000000u) + Chunk(1, "")},
      {"TablePastTheEnd", U32(1) + U32(100) + "short"},
      {"FlaggedPayloadShorterThan4", Chunk(1 | kFlagged, "abc")},
      {"LengthAboveTheLimit", Chunk(1 | kFlagged, FlaggedPayloadWithLength(4194305, LzhCompress("")))},
      {"NegativeLength", Chunk(1 | kFlagged, FlaggedPayloadWithLength(-1, LzhCompress("")))},
      {"OneByteLeftInTheTable", DamagedTable({}, "\x05")},
      {"EntrySizeBelow16", DamagedTable({}, U16(15) + std::string(15, 'x'))},
      {"EntryRunsPastTheTable", DamagedTable({}, U16(40) + std::string(30, 'x'))},
      {"UnpackedSizeOf2To31", DamagedTable({Entry{"big", 0x80000000u, 4, 8}})},
      {"PackedSizeOf2To31", DamagedTable({Entry{"big", 4, 0x80000000u, 8}})},
      {"DataOffsetOf2To31", DamagedTable({Entry{"big", 4, 4, 0x80000000u}})},
      {"DataPastTheEnd", DamagedTable({Stored("past", 100, 8)})},
      {"LzoStreamThatDoesNotDecode", DamagedTable({Entry{"bad.lzo", 1000, 10, more}}, "", Noise(10, 9))},
      {"EmptyNameWithData", DamagedTable({Stored("", 4, 8)})},
      {"NameEndingInASeparator", DamagedTable({Stored("folder\\", 4, 8)})},
  };
}

}  // namespace

class DamagedArchive : public Extraction, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(DamagedArchive, ShowsUnsupportedFileOnceAndKeepsWhatWasWritten) {
  Extract(GetParam().bytes);
  EXPECT_EQ(ui.failures, 1);
  const std::string name = GetParam().name;
  // good.txt is checked only where the dialog started; LengthAboveTheLimit is excluded because its
  // archive holds no good.txt even so.
  const bool tableDamage = ui.started == 1 && name != "LengthAboveTheLimit";
  if (tableDamage) {
    EXPECT_EQ(ReadFile(Out() / "good.txt"), kGood);
  }
  // Neither a damaged entry's file nor any part of it may be left behind.
  EXPECT_FALSE(fs::exists(Out() / "big"));
  EXPECT_FALSE(fs::exists(Out() / "bad.lzo"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedArchive, ::testing::ValuesIn(DamagedArchives()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Extraction, TableOfTheLongestLengthIsDecoded) {
  // 65,536 entries of 64 bytes: 4,194,304 in all; only the last has data.
  const std::string padding(46, 'n');
  // These 65,535 entries have offset 0, so they are skipped without reading data; their 46-byte
  // names make each encoded entry 64 bytes, which the ASSERT confirms.
  std::vector<Entry> entries(65535, Entry{padding, 1, 1, 0});
  entries.push_back(Stored(std::string(42, 'z') + ".txt", 4, 8));
  const std::string table = EncodeTable(entries);
  ASSERT_EQ(table.size(), 4194304u);
  // The table goes in a flagged chunk, and kGood sits at offset 8 for the last entry.
  Extract(Chunk(2, kGood) + Chunk(1 | kFlagged, FlaggedPayload(table)));
  EXPECT_EQ(ui.failures, 0);
  EXPECT_EQ(ReadFile(Out() / (std::string(42, 'z') + ".txt")), kGood);
  // Skipped entries still send a percent, so the 65,536 entries give 65,536 steps, and the last is
  // 100.
  ASSERT_EQ(ui.percents.size(), 65536u);
  EXPECT_EQ(ui.percents.back(), 100);
}

TEST_F(Extraction, EmptyTablesStartTheDialogAndSendNoProgress) {
  // The three empty forms are a plain empty chunk, a flagged payload declaring length 0, and a
  // flagged payload of an empty table.
  for (const std::string& archive :
       {Chunk(1, ""), Chunk(1 | kFlagged, FlaggedPayloadWithLength(0, "")), Chunk(1 | kFlagged, FlaggedPayload(""))}) {
    RecordingUi fresh;
    SetExtractionUi(&fresh);
    Extract(archive);
    EXPECT_EQ(fresh.started, 1);
    EXPECT_TRUE(fresh.percents.empty());
    EXPECT_EQ(fresh.failures, 0);
    // With no file to write, the output folder is never made.
    EXPECT_FALSE(fs::exists(Out()));
  }
}

TEST_F(Extraction, EightEqualEntriesSendRoundedPercentagesAlsoPastSkippedOnes) {
  // Equal name lengths; the third has no data and the fifth an unsafe name.
  std::string data = "12345678";
  std::vector<Entry> entries;
  // Entry i reads byte i of "12345678" at offset 8 + i, so f3.txt holds "4".
  for (int i = 0; i < 8; ++i) entries.push_back(Stored("f" + std::to_string(i) + ".txt", 1, 8 + i));
  // Offset 0 marks an entry with no data, which is skipped.
  entries[2].DataOffset = 0;
  // A parent reference makes the name unsafe, so it is skipped with no message.
  entries[4].Name = "..\\x.t";
  Extract(WithTable(data, EncodeTable(entries)));
  // Step i sends i/8 of 100, rounded half to even: 12.5 gives 12, 37.5 gives 38, 62.5 gives 62 and
  // 87.5 gives 88.
  EXPECT_EQ(ui.percents, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
  const Files expected = {{"f0.txt", "1"}, {"f1.txt", "2"}, {"f3.txt", "4"},
                          {"f5.txt", "6"}, {"f6.txt", "7"}, {"f7.txt", "8"}};
  EXPECT_EQ(Tree(Out()), expected);
  // Nothing lands outside out/: the sandbox holds only out/, its files and the archive.
  EXPECT_EQ(Tree(dir.Path()).size(), expected.size() + 2);  // + out/ and the archive
}

TEST_F(Extraction, NoProgressIsSentWhileTheDialogIsNotOpen) {
  ui.dialogOpens = false;
  Extract(WithTable("ab", EncodeTable({Stored("a", 1, 8), Stored("b", 1, 9)})));
  EXPECT_EQ(ui.started, 1);
  EXPECT_TRUE(ui.percents.empty());
  EXPECT_EQ(Tree(Out()), (Files{{"a", "a"}, {"b", "b"}}));
}

TEST_F(Extraction, CancelStopsAfterTheCurrentEntryWithoutMessage) {
  // One thread, so that no entry has started by the time the second one's
  // progress comes; with several, see CancelDuringALongEntry.
  Use(kOneThread);
  ui.onProgress = [this] {
    // Cancel is raised inside the second progress call, so the walk ends before entry c and
    // reports no failure.
    if (ui.percents.size() == 2) CancelFlag = 1;
  };
  Extract(
      WithTable("abcd", EncodeTable({Stored("a", 1, 8), Stored("b", 1, 9), Stored("c", 1, 10), Stored("d", 1, 11)})));
  EXPECT_EQ(ui.failures, 0);
  EXPECT_EQ(Tree(Out()), (Files{{"a", "a"}, {"b", "b"}}));
}

TEST_F(Extraction, SizesDecideBetweenStoredEmptyAndShortPackedFiles) {
  const std::string text = Compressible(1000, 8);
  const std::string lzo = LzoCompress(text);
  const auto lzoSize = static_cast<std::uint32_t>(lzo.size());
  // Zero-sized entries become empty files without any read, whatever their offset. Where the sizes
  // differ the LZO stream is decoded, and the file gets the bytes it decodes to even when the
  // unpacked size claims more, up to 0x7FFFFFFF.
  Extract(WithTable(lzo, EncodeTable({
                             Entry{"empty", 0, 0, 8},
                             Entry{"empty-at-end", 0, 0, 8 + lzoSize},
                             // No bytes to read, so none can lie past the end.
                             Entry{"empty-past-end", 0, 0, 100000},
                             Entry{"exact", 1000, lzoSize, 8},
                             // Decodes fine to fewer bytes than it claims.
                             Entry{"claims-more", 5000, lzoSize, 8},
                             Entry{"claims-most", 0x7FFFFFFFu, lzoSize, 8},
                         })));
  EXPECT_EQ(ui.failures, 0);
  const Files expected = {{"empty", ""},   {"empty-at-end", ""},  {"empty-past-end", ""},
                          {"exact", text}, {"claims-more", text}, {"claims-most", text}};
  EXPECT_EQ(Tree(Out()), expected);
}

TEST_F(Extraction, BothSeparatorsGiveOneTreeAndLaterEntriesReplaceEarlierFiles) {
  fs::create_directories(Out());
  // The older file is longer than "new", so a write that did not truncate would leave its tail
  // behind.
  WriteFile(Out() / "old.txt", "a longer previous content");
  // The data is "one" at 8, "two" at 11 and "new" at 14: the second c.txt replaces the first, and
  // both old.txt entries read "new".
  Extract(WithTable("onetwonew", EncodeTable({Stored("a\\b\\c.txt", 3, 8), Stored("a/b/c.txt", 3, 11),
                                              Stored("a\\b/old.txt", 3, 14), Stored("old.txt", 3, 14)})));
  EXPECT_EQ(ui.failures, 0);
  EXPECT_EQ(Tree(Out()),
            (Files{{"a/", ""}, {"a/b/", ""}, {"a/b/c.txt", "two"}, {"a/b/old.txt", "new"}, {"old.txt", "new"}}));
}

TEST_F(Extraction, FileWhereAFolderMustGoAndTheReverseFail) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> prepare;
    std::vector<Entry> entries;
  };
  // A file where a folder is needed, or a folder where a file is needed, fails whether the clash
  // is already on disk or made by an earlier entry; each case counts one failure.
  const std::vector<Case> cases = {
      {"existing file as folder", [](const fs::path& o) { WriteFile(o / "a", "file"); }, {Stored("a\\b.txt", 1, 8)}},
      {"existing folder as file", [](const fs::path& o) { fs::create_directories(o / "a"); }, {Stored("a", 1, 8)}},
      {"earlier entry as folder", [](const fs::path&) {}, {Stored("a", 1, 8), Stored("a\\b", 1, 8)}},
      {"earlier folder as file", [](const fs::path&) {}, {Stored("a\\b", 1, 8), Stored("a", 1, 8)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs in its own sandbox, since what is already on disk is the point of the case.
    TempDir sandbox;
    const fs::path out = sandbox.Path() / "out";
    fs::create_directories(out);
    c.prepare(out);
    RecordingUi fresh;
    SetExtractionUi(&fresh);
    WriteFile(sandbox.Path() / "a.db0", WithTable("x", EncodeTable(c.entries)));
    ExtractArchive((sandbox.Path() / "a.db0").string(), out.string());
    EXPECT_EQ(fresh.failures, 1);
  }
}

TEST_F(Extraction, MissingOutputFolderIsMadeOnlyWhenAFileIsWritten) {
  const fs::path deep = dir.Path() / "x" / "y" / "z";
  // One entry has no data and the other an unsafe name, so nothing is written and none of x, y or
  // z is made.
  Extract(WithTable("a", EncodeTable({Entry{"dir\\none", 1, 1, 0}, Stored("..\\a", 1, 8)})), deep.string());
  EXPECT_FALSE(fs::exists(dir.Path() / "x"));
  // The first real file creates the whole missing chain x/y/z.
  Extract(WithTable("a", EncodeTable({Stored("a", 1, 8)})), deep.string());
  EXPECT_EQ(ReadFile(deep / "a"), "a");
}

class UnsafeNames : public Extraction, public ::testing::WithParamInterface<bool> {};

TEST_P(UnsafeNames, AreNotWrittenWhileDotPartsAre) {
  const bool withFolder = GetParam();
  // The walk runs two levels below the sandbox, so a name that escaped would
  // land in it where the test sees it.
  const fs::path work = dir.Path() / "work" / "inner";
  fs::create_directories(work);
  // Unsafe names are parent references anywhere, even where they would stay inside (b\..\evil11),
  // absolute paths with either separator, the sandbox's own absolute path, drive prefixes, and a
  // name with an embedded NUL.
  const std::vector<std::string> unsafe = {"..\\evil1",          "../evil2", "..",        "a\\..\\..\\evil3",
                                           "a/../../../evil4",   "a\\..",    "\\evil5",   "/evil6",
                                           dir.Str() + "/evil7", "C:evil8",  "C:\\evil9", std::string("ev\0il10", 7),
                                           "b\\..\\evil11"};
  const std::vector<std::string> safe = {".x", "a\\.\\b.txt", "..x\\y", "x..", ".\\z.txt"};
  std::vector<Entry> entries;
  for (const std::string& name : unsafe) entries.push_back(Stored(name, 1, 8));
  for (const std::string& name : safe) entries.push_back(Stored(name, 1, 8));
  WriteFile(dir.Path() / "game.db0", WithTable("s", EncodeTable(entries)));
  {
    // Inside this block the current folder is work, so an empty output folder means writing there;
    // the old folder is back before Tree reads.
    CurrentDirGuard cd(work);
    ExtractArchive((dir.Path() / "game.db0").string(), withFolder ? (work / "out").string() : "");
  }
  // Unsafe names are skipped with no message.
  EXPECT_EQ(ui.failures, 0);
  const std::string base = withFolder ? "work/inner/out/" : "work/inner/";
  Files expected = {{"game.db0", ReadFile(dir.Path() / "game.db0")},
                    {"work/", ""},
                    {"work/inner/", ""},
                    {base + ".x", "s"},
                    {base + "a/", ""},
                    {base + "a/b.txt", "s"},
                    {base + "..x/", ""},
                    {base + "..x/y", "s"},
                    {base + "x..", "s"},
                    {base + "z.txt", "s"}};
  if (withFolder) expected["work/inner/out/"] = "";
  EXPECT_EQ(Tree(dir.Path()), expected);
  // /evil6 would land at the filesystem root, where Tree(dir.Path()) cannot see it.
  EXPECT_FALSE(fs::exists("/evil6"));
}

INSTANTIATE_TEST_SUITE_P(Folder, UnsafeNames, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WithOutputFolder" : "InCurrentFolder"; });

TEST(OutputPaths, AddTrailingSlashAppendsTheSeparatorOnlyWhereMissing) {
  // Only a missing final '/' is added and an empty path stays empty; a trailing backslash does not
  // count as a separator.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"out", "out/"}, {"out/", "out/"}, {"/", "/"}, {"a\\", "a\\/"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(AddTrailingSlash(in), out) << in;
}

TEST(OutputPaths, ArchiveThatCannotBeOpenedRaisesItsKind) {
  TempDir dir;
  struct Case {
    std::string path;
    const char* text;
  };
  for (const Case& c :
       {Case{(dir.Path() / "missing.db0").string(), "File not found"}, Case{dir.Str(), "File access denied"}}) {
    try {
      ExtractArchive(c.path, (dir.Path() / "out").string());
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
  // When the archive cannot be opened, the output folder is not made.
  EXPECT_FALSE(fs::exists(dir.Path() / "out"));
}

TEST(LzoBound, TheMostCompressibleDataStaysWithin255BytesPerPackedByte) {
  // The output block of a packed entry rests on this bound.
  static_cast<void>(lzo_init());
  // 8 MiB of zeros is the most compressible input, so it gives the largest unpacked-to-packed
  // ratio.
  const std::string zeros(8 << 20, '\0');
  std::vector<unsigned char> work(LZO1X_999_MEM_COMPRESS);
  // An output buffer the size of the input is enough, because zeros shrink.
  std::string out(zeros.size(), '\0');
  lzo_uint outLen = out.size();
  ASSERT_EQ(lzo1x_999_compress(reinterpret_cast<const unsigned char*>(zeros.data()), zeros.size(),
                               reinterpret_cast<unsigned char*>(out.data()), &outLen, work.data()),
            LZO_E_OK);
  // The bound means 8,388,608 bytes may not pack below 32,897 bytes, since 32,896 × 255 =
  // 8,388,480 falls short.
  EXPECT_GE(outLen * 255, zeros.size());
  // The helper LzoCompress, which the packed test archives use, must keep the bound too.
  EXPECT_GE(LzoCompress(zeros).size() * 255, zeros.size());
}

namespace {

// Archives for the overlap of decoding and writing: entry i is
// "e<i>\file<i>", large enough that the next one is still decoding while
// one is written.
struct PipelineFile {
  std::string data;
  bool packed;
};

std::string PipelineName(std::size_t i) { return "e" + std::to_string(i) + "\\file" + std::to_string(i); }

// The data chunk starts at offset 8; entries are placed one after the other.
std::pair<std::string, std::vector<Entry>> PipelineArchive(const std::vector<PipelineFile>& files) {
  std::string data;
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string bytes = files[i].packed ? LzoCompress(files[i].data) : files[i].data;
    // The unpacked size is the original length and the packed size the stored length, so an
    // unpacked file gets equal sizes and is read as stored.
    entries.push_back(Entry{PipelineName(i), static_cast<std::uint32_t>(files[i].data.size()),
                            static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(8 + data.size())});
    data += bytes;
  }
  return {data, entries};
}

// A packed stream halved, data that runs past the archive, or a table ending inside an entry.
enum class Damage { StreamCutShort, DataPastTheEnd, EntryCutShort };

struct DamageCase {
  const char* name;
  // The index of the damaged entry, and also the number of entries and percents expected before
  // it.
  std::size_t at;
  Damage damage;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class DamageInThePipeline : public Extraction,
                            public ::testing::WithParamInterface<std::tuple<DamageCase, Decoders>> {};

TEST_P(DamageInThePipeline, StopsThereWithEarlierFilesCompleteAndNothingAfter) {
  const auto& [c, decoders] = GetParam();
  Use(decoders);
  // Enough entries that every decoder has one while the first are written.
  std::vector<PipelineFile> files;
  for (unsigned i = 0; i < 8; ++i) {
    const bool packed = i % 2 == 0;
    // Even entries are packed compressible data and odd ones stored noise, 512 KiB each, so both
    // kinds of entry are in flight.
    files.push_back({packed ? Compressible(1 << 19, i) : Noise(1 << 19, i), packed});
  }
  auto [data, entries] = PipelineArchive(files);
  std::string tail;
  switch (c.damage) {
    case Damage::StreamCutShort:
      // Halving PackedSize cuts the LZO stream; the cases aim it only at even, packed entries.
      entries[c.at].PackedSize /= 2;
      break;
    case Damage::DataPastTheEnd:
      // The offset is 8 bytes before the data chunk ends, so 512 KiB read from there run past the
      // archive.
      entries[c.at].DataOffset = static_cast<std::uint32_t>(data.size());
      break;
    case Damage::EntryCutShort:
      // Only the first 20 bytes of the damaged entry are kept, as the table's tail, and it and all
      // later entries are dropped.
      tail = EncodeTable({entries[c.at]}).substr(0, 20);
      entries.resize(c.at);
      break;
  }
  Extract(Chunk(2, data) + Chunk(1 | kFlagged, FlaggedPayload(EncodeTable(entries) + tail)));

  EXPECT_EQ(ui.failures, 1);
  // A percent is sent for each entry finished before the damage, and none for the damaged one.
  EXPECT_EQ(ui.percents.size(), c.at);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path folder = Out() / ("e" + std::to_string(i));
    if (i < c.at) {
      EXPECT_EQ(ReadFile(folder / ("file" + std::to_string(i))), files[i].data) << i;
    } else {
      // No folder may appear for the damaged entry or any later one, even if a worker had already
      // decoded it.
      EXPECT_FALSE(fs::exists(folder)) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamageInThePipeline,
    ::testing::Combine(::testing::Values(DamageCase{"StreamCutShortFirst", 0, Damage::StreamCutShort},
                                         DamageCase{"StreamCutShortMiddle", 4, Damage::StreamCutShort},
                                         DamageCase{"StreamCutShortLast", 6, Damage::StreamCutShort},
                                         DamageCase{"DataPastTheEndFirst", 0, Damage::DataPastTheEnd},
                                         DamageCase{"DataPastTheEndMiddle", 3, Damage::DataPastTheEnd},
                                         DamageCase{"DataPastTheEndLast", 7, Damage::DataPastTheEnd},
                                         DamageCase{"EntryCutShortFirst", 0, Damage::EntryCutShort},
                                         DamageCase{"EntryCutShortMiddle", 3, Damage::EntryCutShort},
                                         DamageCase{"EntryCutShortLast", 7, Damage::EntryCutShort}),
                       kEveryDecoding),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

namespace {

// A FIFO where an entry's file must go: the test sees the entry being written
// and lets it finish when it has read the bytes. Opened for reading at once
// and without waiting, so that the walk's open never waits for a reader.
class FifoReader {
 public:
  explicit FifoReader(const fs::path& path) {
    fs::create_directories(path.parent_path());
    EXPECT_EQ(mkfifo(path.c_str(), 0666), 0);
    // Once the read end is open, the walk can open the file for writing; reads never block, so
    // Read can keep to its deadline.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
  }
  ~FifoReader() { close(fd_); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // Reads count bytes, for at most 20 s; onFirst runs as the first come.
  std::string Read(std::size_t count, const std::function<void()>& onFirst) {
    std::string got;
    std::vector<char> buffer(1 << 16);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      // poll waits at most 10 ms; read then gives -1 when a writer has sent nothing yet and 0 when
      // none is attached, and both just loop.
      poll(&p, 1, 10);
      // At most the bytes still wanted are taken, so anything written after them is left for Rest.
      const ssize_t n = read(fd_, buffer.data(), std::min(buffer.size(), count - got.size()));
      if (n <= 0) continue;
      if (got.empty()) onFirst();
      got.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return got;
  }

  // What has been written since, without waiting.
  std::string Rest() {
    std::string rest;
    char buffer[4096];
    // Non-blocking reads go on until the FIFO is empty or has no writer.
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) rest.append(buffer, static_cast<std::size_t>(n));
    return rest;
  }

 private:
  int fd_ = -1;
};

// How many of the entries from `from` on, entry i being "e<i>\file<i>" with
// files[i] in it, were written, each whole: those that exist come first.
std::size_t WrittenFrom(const fs::path& out, const std::vector<PipelineFile>& files, std::size_t from, std::size_t to) {
  std::size_t i = from;
  for (; i < to && fs::exists(out / ("e" + std::to_string(i))); ++i) {
    EXPECT_TRUE(ReadFile(out / ("e" + std::to_string(i)) / ("file" + std::to_string(i))) == files[i].data) << i;
  }
  for (std::size_t j = i; j < files.size(); ++j) EXPECT_FALSE(fs::exists(out / ("e" + std::to_string(j)))) << j;
  return i;
}

}  // namespace

class CancelDuringALongEntry : public Extraction, public ::testing::WithParamInterface<std::tuple<bool, Decoders>> {};

TEST_P(CancelDuringALongEntry, FinishesItAndTheEntriesStartedBesideItAndStartsNoneAfter) {
  const auto& [longPacked, decoders] = GetParam();
  Use(decoders);
  std::string big = longPacked ? Compressible(8 << 20, 5) : std::string(8 << 20, 'b');
  // Markers at 12,345 and at the end make a cut or shifted copy compare unequal, even for the
  // all-'b' stored entry.
  big[12345] = 'x';
  big.back() = 'z';
  // While the long entry is written, the packed ones after it are decoded and
  // may start. The one after them bears the long entry's name again, so it
  // waits until that is written, after Cancel, and so do all after it.
  std::vector<PipelineFile> files = {{"first", false}, {big, longPacked}};
  // Indices 2 to 7 are packed 1 MiB entries, which the workers may decode while the long entry is
  // written.
  for (unsigned i = 0; i < 6; ++i) files.push_back({Compressible(1 << 20, 10 + i), true});
  files.push_back({"again", false});
  files.push_back({"last", false});
  auto [data, entries] = PipelineArchive(files);
  // Entry 8 ("again") now writes the FIFO's path; once big has been read whole, the FIFO must stay
  // empty, which shows it never started.
  entries[8].Name = PipelineName(1);
  // Cancel as soon as the long entry's first bytes come.
  FifoReader fifo(Out() / "e1" / "file1");
  std::string got;
  // The reader runs on its own thread because Extract blocks once the FIFO's buffer fills; Cancel
  // comes with the first bytes.
  std::thread reader([&] { got = fifo.Read(big.size(), [] { CancelFlag = 1; }); });
  Extract(Chunk(2, data) + Chunk(1, EncodeTable(entries)));
  reader.join();

  EXPECT_EQ(ui.failures, 0);
  // The long entry is finished whole despite Cancel.
  EXPECT_TRUE(got == big);
  EXPECT_EQ(fifo.Rest(), "");
  EXPECT_EQ(ReadFile(Out() / "e0" / "file0"), "first");
  // Entries 2 to 7 may or may not be written, but those that are form a run from 2, and none comes
  // after it.
  const std::size_t written = WrittenFrom(Out(), files, 2, 8);
  // One progress step per file finished.
  EXPECT_EQ(ui.percents.size(), written);
}

INSTANTIATE_TEST_SUITE_P(Cases, CancelDuringALongEntry, ::testing::Combine(::testing::Bool(), kEveryDecoding),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Packed_" : "Stored_") +
                                  std::get<1>(info.param).name;
                         });

class FullDisk : public Extraction, public ::testing::WithParamInterface<Decoders> {};

TEST_P(FullDisk, EndsWithTheMessageAndNoEntryStartsAfterTheFailingWrite) {
  Use(GetParam());
  // Entry 1's file is the full-disk device, so its first write fails with
  // ENOSPC; the entries after it may be started meanwhile, up to the one that
  // bears its name again and so waits for it to end.
  std::vector<PipelineFile> files = {{"first", false}, {Compressible(2 << 20, 1), true}};
  for (unsigned i = 0; i < 4; ++i) {
    const bool packed = i % 2 == 0;
    files.push_back({packed ? Compressible(1 << 20, 20 + i) : Noise(1 << 20, 20 + i), packed});
  }
  files.push_back({"again", false});
  files.push_back({"last", false});
  auto [data, entries] = PipelineArchive(files);
  entries[6].Name = PipelineName(1);
  fs::create_directories(Out() / "e1");
  // Writes through this link go to /dev/full and fail with ENOSPC.
  fs::create_symlink("/dev/full", Out() / "e1" / "file1");
  Extract(Chunk(2, data) + Chunk(1, EncodeTable(entries)));

  EXPECT_EQ(ui.failures, 1);
  // Eight entries of one length: progress for the first alone.
  EXPECT_EQ(ui.percents, std::vector<int>{12});
  EXPECT_EQ(ReadFile(Out() / "e0" / "file0"), "first");
  // The failing entry must not replace the link with a regular file.
  EXPECT_TRUE(fs::is_symlink(Out() / "e1" / "file1"));
  WrittenFrom(Out(), files, 2, 6);
}

INSTANTIATE_TEST_SUITE_P(Decoding, FullDisk, kEveryDecoding,
                         [](const auto& info) { return std::string(info.param.name); });

class OneNameInARow : public Extraction, public ::testing::WithParamInterface<Decoders> {};

TEST_P(OneNameInARow, LeavesTheLastEntrysDataAndWritesTheOthersBesideIt) {
  Use(GetParam());
  // Every even entry writes the same file, each shorter than the one before,
  // so that each must wait for the earlier one and then cut what it left;
  // the odd ones, files of their own, are started meanwhile.
  std::vector<PipelineFile> files;
  // Sizes fall from 800,000 to 40,000 in steps of 40,000; entries are packed where i % 4 is 0 or
  // 1, so same-named entries of both kinds meet.
  for (unsigned i = 0; i < 20; ++i) files.push_back({Compressible((20 - i) * 40000, 40 + i), i % 4 < 2});
  auto [data, entries] = PipelineArchive(files);
  // Entries 0, 2, …, 18 all write e0\file0, so the last of them is entry 18.
  for (std::size_t i = 0; i < entries.size(); i += 2) entries[i].Name = PipelineName(0);
  Extract(Chunk(2, data) + Chunk(1, EncodeTable(entries)));

  EXPECT_EQ(ui.failures, 0);
  EXPECT_EQ(ui.percents.size(), files.size());
  // The file must be exactly entry 18's 80,000 bytes, with the longer earlier contents cut off.
  EXPECT_TRUE(ReadFile(Out() / "e0" / "file0") == files[18].data);
  for (std::size_t i = 1; i < files.size(); i += 2) {
    EXPECT_TRUE(ReadFile(Out() / ("e" + std::to_string(i)) / ("file" + std::to_string(i))) == files[i].data) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Decoding, OneNameInARow, kEveryDecoding,
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Extraction, WriteFailureWhileTheNextEntryDecodesReportsOnceAndWritesNothingAfter) {
  struct Case {
    const char* what;
    bool blockedPacked;
    bool nextDamaged;
  };
  for (const Case& c : {Case{"stored in the way", false, false}, Case{"packed in the way", true, false},
                        Case{"the next damaged too", true, true}}) {
    SCOPED_TRACE(c.what);
    TempDir sandbox;
    const fs::path out = sandbox.Path() / "out";
    // A folder stands where the second entry's file must go.
    fs::create_directories(out / "e1" / "file1");
    // Entry 2 is 8 MiB packed, so it is still decoding when entry 1 fails.
    auto [data, entries] = PipelineArchive({{"first", false},
                                            {Compressible(2 << 20, 2), c.blockedPacked},
                                            {Compressible(8 << 20, 3), true},
                                            {"fourth", false}});
    // A damaged next entry must not add a second message after the write failure.
    if (c.nextDamaged) entries[2].PackedSize /= 2;
    RecordingUi fresh;
    SetExtractionUi(&fresh);
    WriteFile(sandbox.Path() / "a.db0", Chunk(2, data) + Chunk(1, EncodeTable(entries)));
    ExtractArchive((sandbox.Path() / "a.db0").string(), out.string());

    EXPECT_EQ(fresh.failures, 1);
    // Four entries of one length: a quarter after the first.
    EXPECT_EQ(fresh.percents, std::vector<int>{25});
    EXPECT_EQ(ReadFile(out / "e0" / "file0"), "first");
    EXPECT_TRUE(fs::is_directory(out / "e1" / "file1"));
    EXPECT_FALSE(fs::exists(out / "e2"));
    EXPECT_FALSE(fs::exists(out / "e3"));
  }
}

class ArchivesOfOneEntry : public Extraction, public ::testing::WithParamInterface<Decoders> {};

TEST_P(ArchivesOfOneEntry, AreWrittenWholeWithOneProgressStep) {
  Use(GetParam());
  struct Case {
    const char* what;
    Entry entry;
    std::string data;
    bool flagged;
    Files expected;
  };
  const std::string text = Compressible(300000, 4);
  const std::string lzo = LzoCompress(text);
  const auto lzoSize = static_cast<std::uint32_t>(lzo.size());
  const std::vector<Case> cases = {
      {"stored", Stored("a\\s.txt", 5, 8), "hello", false, {{"a/", ""}, {"a/s.txt", "hello"}}},
      {"packed", Entry{"p.ltx", 300000, lzoSize, 8}, lzo, true, {{"p.ltx", text}}},
      {"empty", Entry{"empty", 0, 0, 8}, "", false, {{"empty", ""}}},
      {"without data", Entry{"none\\n", 5, 5, 0}, "hello", true, {}},
      {"unsafe name", Stored("..\\up", 5, 8), "hello", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir sandbox;
    RecordingUi fresh;
    SetExtractionUi(&fresh);
    const std::string table = EncodeTable({c.entry});
    WriteFile(sandbox.Path() / "a.db0",
              Chunk(2, c.data) + (c.flagged ? Chunk(1 | kFlagged, FlaggedPayload(table)) : Chunk(1, table)));
    ExtractArchive((sandbox.Path() / "a.db0").string(), (sandbox.Path() / "out").string());
    EXPECT_EQ(fresh.failures, 0);
    EXPECT_EQ(fresh.percents, std::vector<int>{100});
    EXPECT_EQ(Tree(sandbox.Path() / "out"), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Decoding, ArchivesOfOneEntry, kEveryDecoding,
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Extraction, EveryWayOfDecodingWritesWhatTheWalkAloneWritesFromTheFuzzersSeeds) {
  struct Outcome {
    Files tree;
    std::vector<int> percents;
    int failures = 0;
  };
  const auto run = [](const std::string& archive, const Decoders& decoders) {
    Use(decoders);
    TempDir sandbox;
    RecordingUi fresh;
    SetExtractionUi(&fresh);
    WriteFile(sandbox.Path() / "a.db0", archive);
    ExtractArchive((sandbox.Path() / "a.db0").string(), (sandbox.Path() / "out").string());
    // fresh is destroyed on return, so the UI is uninstalled first.
    SetExtractionUi(nullptr);
    return Outcome{Tree(sandbox.Path() / "out"), fresh.percents, fresh.failures};
  };
  bool sawFailure = false;
  // Each fuzz seed is turned into archive bytes, and it must yield an archive.
  for (const auto& [name, input] : ArchiveSeeds()) {
    SCOPED_TRACE(name);
    const std::optional<FuzzArchive> archive = ArchiveFromFuzzInput(input);
    ASSERT_TRUE(archive);
    // The run with the walk alone is the reference for every other setting.
    const Outcome alone = run(archive->Bytes, kWalkAlone);
    sawFailure = sawFailure || alone.failures > 0;
    for (const Decoders& decoders : {kOneThread, kTwoOfFour, kEight}) {
      SCOPED_TRACE(decoders.name);
      const Outcome other = run(archive->Bytes, decoders);
      EXPECT_EQ(other.tree, alone.tree);
      EXPECT_EQ(other.percents, alone.percents);
      EXPECT_EQ(other.failures, alone.failures);
    }
  }
  // At least one seed must reach a damaged entry, or the failure path would never be compared.
  EXPECT_TRUE(sawFailure) << "no seed reaches a damaged entry";
}

// Runs the calling thread on the first count of the CPUs it may use, and back.
class FewerCpus {
 public:
  explicit FewerCpus(int count) {
    // pid 0 means the calling thread; its current mask is saved for the destructor.
    sched_getaffinity(0, sizeof all_, &all_);
    cpu_set_t few;
    CPU_ZERO(&few);
    // The lowest-numbered CPUs the thread may use are taken, up to count.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &few);
        ++taken;
      }
    }
    ok_ = sched_setaffinity(0, sizeof few, &few) == 0;
  }
  ~FewerCpus() { sched_setaffinity(0, sizeof all_, &all_); }
  bool Ok() const { return ok_; }

 private:
  cpu_set_t all_;
  bool ok_ = false;
};

TEST(DecoderThreads, OnePerCoreTheProcessMayRunOnAndAtMostEight) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  const int usable = CPU_COUNT(&all);
  // 0 asks for the automatic count: one thread per CPU in the affinity mask, capped at 8.
  SetDecoderThreads(0);
  EXPECT_EQ(DecoderThreads(), static_cast<unsigned>(std::min(usable, 8)));
  for (const int cores : {1, 3}) {
    if (cores > usable) continue;
    SCOPED_TRACE(cores);
    const FewerCpus few(cores);
    ASSERT_TRUE(few.Ok());
    // The count follows the affinity at the moment it is asked for, so after narrowing to 1 or 3
    // CPUs it is 1 or 3.
    EXPECT_EQ(DecoderThreads(), static_cast<unsigned>(cores));
  }
  SetDecoderThreads(3);
  EXPECT_EQ(DecoderThreads(), 3u);
  // Explicit requests are kept as given up to 8; 20 gives 8.
  SetDecoderThreads(20);
  EXPECT_EQ(DecoderThreads(), 8u);
  // The automatic count is restored, since this plain TEST has no fixture to do it.
  SetDecoderThreads(0);
}
