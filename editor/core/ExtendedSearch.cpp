#include "core/ExtendedSearch.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "core/All_Dlg.h"
#include "core/Profile_Izbr_Function_Add.h"
#include "core/Profile_Izbr_Function_Store.h"
#include "core/StdFunct.h"
#include "core/StdFunct_Backup.h"
#include "core/UserInterface.h"
#include "platform/CaseRules.h"
#include "platform/IniFiles.h"

namespace {

inline unsigned char LowerLatin(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

}  // namespace

TSearchMatcher::TSearchMatcher(std::string_view Search, bool MustOccur)
    : lower_(AsciiLowerCase(Search)), mustOccur_(MustOccur) {}

bool TSearchMatcher::Occurs(std::string_view Text) const {
  const std::size_t m = lower_.size();
  if (m == 0 || Text.size() < m) return false;
  const auto* s = reinterpret_cast<const unsigned char*>(lower_.data());
  const unsigned char first = s[0];
  const unsigned char firstUpper = AsciiUpperChar(first);
  const auto* t = reinterpret_cast<const unsigned char*>(Text.data());
  const unsigned char* last = t + (Text.size() - m);
  for (const unsigned char* c = t; c <= last; ++c) {
    if (*c != first && *c != firstUpper) continue;
    std::size_t k = 1;
    while (k < m && LowerLatin(c[k]) == s[k]) ++k;
    if (k == m) return true;
  }
  return false;
}

// Texts of the hits, in blocks that never move: a hit keeps its offsets.
class TFoundTable::Pool {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;

  // Both texts one after the other; the block and offset of the first.
  std::pair<std::uint32_t, std::uint32_t> Add(std::string_view a, std::string_view b = {}) {
    const std::size_t need = a.size() + b.size();
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < need) {
      const std::size_t size = std::max(kBlock, need);
      blocks_.push_back({std::make_unique_for_overwrite<char[]>(size), 0, size});
    }
    Block& block = blocks_.back();
    char* at = block.bytes.get() + block.used;
    if (!a.empty()) std::memcpy(at, a.data(), a.size());
    if (!b.empty()) std::memcpy(at + a.size(), b.data(), b.size());
    const auto offset = static_cast<std::uint32_t>(block.used);
    block.used += need;
    return {static_cast<std::uint32_t>(blocks_.size() - 1), offset};
  }
  const char* Data(std::uint32_t block) const { return blocks_[block].bytes.get(); }

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t used, size;
  };
  std::vector<Block> blocks_;
};

TFoundTable::TFoundTable() : pool_(std::make_unique<Pool>()) {}
TFoundTable::~TFoundTable() = default;

std::string_view TFoundTable::Text(std::uint32_t chunk, std::uint32_t at, std::uint32_t len) const {
  return len == 0 ? std::string_view() : std::string_view(pool_->Data(chunk) + at, len);
}

std::string_view TFoundTable::Section(int r) const {
  const TextRef& s = sections_[rows_[r].section];
  return Text(s.chunk, s.at, s.len);
}

std::string_view TFoundTable::Param(int r) const {
  const TKeyRef& k = rows_[r].key;
  return Text(k.chunk, k.at, k.paramLen);
}

std::string_view TFoundTable::Value(int r) const {
  const TKeyRef& k = rows_[r].key;
  return Text(k.chunk, k.at + k.paramLen, k.valueLen);
}

std::string_view TFoundTable::Column(int r, TSortColumn Column) const {
  switch (Column) {
    case scFile:
      return File(r);
    case scSection:
      return Section(r);
    case scParam:
      return Param(r);
    case scValue:
      return Value(r);
  }
  return {};
}

void TFoundTable::Clear() {
  std::vector<Row>().swap(rows_);
  std::vector<AnsiString>().swap(files_);
  fileNumbers_ = {};
  std::vector<TextRef>().swap(sections_);
  pool_ = std::make_unique<Pool>();
}

std::uint32_t TFoundTable::AddFile(std::string_view Name) {
  const auto [it, added] = fileNumbers_.try_emplace(AnsiString(Name), static_cast<std::uint32_t>(files_.size()));
  if (added) files_.emplace_back(Name);
  return it->second;
}

std::uint32_t TFoundTable::AddSection(std::string_view Name) {
  const auto [chunk, at] = pool_->Add(Name);
  sections_.push_back({chunk, at, static_cast<std::uint32_t>(Name.size())});
  return static_cast<std::uint32_t>(sections_.size() - 1);
}

TFoundTable::TKeyRef TFoundTable::AddKey(std::string_view Param, std::string_view Value) {
  const auto [chunk, at] = pool_->Add(Param, Value);
  return {chunk, at, static_cast<std::uint32_t>(Param.size()), static_cast<std::uint32_t>(Value.size())};
}

void TFoundTable::AddHit(std::uint32_t File, std::uint32_t Section, const TKeyRef& Key) {
  rows_.push_back({File, Section, Key});
}

namespace {

// The first eight bytes, big-endian and padded with zeros: ordering these
// orders the texts wherever they differ, so most comparisons of a sort are
// one of integers.
std::uint64_t Prefix(std::string_view text) {
  std::uint64_t v = 0;
  const std::size_t n = std::min<std::size_t>(8, text.size());
  for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | (i < n ? static_cast<unsigned char>(text[i]) : 0u);
  return v;
}

}  // namespace

void TFoundTable::StableSort(TSortColumn SortBy, bool Ascending) {
  if (SortBy < scFile || SortBy > scValue || rows_.size() < 2) return;
  struct Item {
    std::uint64_t prefix;
    std::uint32_t row;
  };
  std::vector<Item> items(rows_.size());
  for (std::size_t r = 0; r < rows_.size(); ++r)
    items[r] = {Prefix(Column(static_cast<int>(r), SortBy)), static_cast<std::uint32_t>(r)};
  // string_view compares as unsigned bytes (char_traits<char>), as the
  // neighbour test of the rows does.
  const auto less = [&](const Item& a, const Item& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return Column(static_cast<int>(a.row), SortBy) < Column(static_cast<int>(b.row), SortBy);
  };
  if (Ascending)
    std::stable_sort(items.begin(), items.end(), less);
  else
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return less(b, a); });
  // Row i takes row items[i].row, cycle by cycle, without a second table.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].row == i) continue;
    const Row first = rows_[i];
    std::size_t j = i;
    for (;;) {
      const std::size_t k = items[j].row;
      items[j].row = static_cast<std::uint32_t>(j);
      if (k == i) {
        rows_[j] = first;
        break;
      }
      rows_[j] = rows_[k];
      j = k;
    }
  }
}

namespace {

// Lets window messages run before keys, but only as often as the pacing
// asks: a pump costs more than a key does.
class TPacedPump {
 public:
  TPacedPump(std::chrono::microseconds pacing, IExtSearchView* view)
      : pacing_(pacing), view_(view), last_(Clock::now()) {}

  void BeforeKey() {
    if (pacing_.count() <= 0) {
      Pump();
    } else if (++keys_ % kKeysPerClockRead == 0) {
      IfDue();
    }
  }
  // Between sections and files, so that files with few or no keys do not
  // keep the window waiting either.
  void Between() {
    if (pacing_.count() > 0) IfDue();
  }

 private:
  using Clock = std::chrono::steady_clock;
  // Reading the clock at every key would cost more than the key.
  static constexpr unsigned kKeysPerClockRead = 32;

  void IfDue() {
    if (Clock::now() - last_ >= pacing_) Pump();
  }
  void Pump() {
    if (view_) view_->HitsAdded();
    Ui().ProcessMessages();
    last_ = Clock::now();
  }

  std::chrono::microseconds pacing_;
  IExtSearchView* view_;
  Clock::time_point last_;
  unsigned keys_ = 0;
};

// Reads and scans the files a few ahead of the search, on threads of its
// own, so that reading and scanning the next files overlaps searching this
// one; the search still takes them one by one in their order, and window
// messages run only on the thread of the search. A file that may not be read
// (an empty path) scans as empty.
// Earns its threads: a key search over 3,000 files (extsearch_bench) 73 ms against 197 ms without them.
class TScanAhead {
 public:
  explicit TScanAhead(std::vector<AnsiString> paths)
      : paths_(std::move(paths)),
        workers_(std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 3)),
        slots_(kSlots) {
    for (Slot& slot : slots_) slot.scan = std::make_unique<TIniScan>();
    if (paths_.size() < 2) return;  // nothing to overlap: the search reads it itself
    threads_.reserve(workers_);
    for (std::size_t w = 0; w < workers_; ++w) threads_.emplace_back([this] { Work(); });
  }
  ~TScanAhead() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  TScanAhead(const TScanAhead&) = delete;
  TScanAhead& operator=(const TScanAhead&) = delete;

  // File i scanned; valid until the next call. Calls go 0, 1, 2, ...
  const TIniScan& Get(std::size_t i) {
    Slot& slot = slots_[i % slots_.size()];
    if (threads_.empty()) {
      Load(*slot.scan, paths_[i]);
      return *slot.scan;
    }
    std::unique_lock lock(mutex_);
    if (i > 0) ahead_ -= slots_[(i - 1) % slots_.size()].scan->Bytes().size();
    held_ = i;  // the slot of file i - 1 may take another file now
    // Waking a thread costs more than scanning a small file: only one that
    // waits, and only for a slot that became free.
    if (idle_ > 0) wake_.notify_one();
    if (slot.file != i) {
      searchWaits_ = true;
      ready_.wait(lock, [&] { return slot.file == i; });
      searchWaits_ = false;
    }
    return *slot.scan;
  }

 private:
  struct Slot {
    std::unique_ptr<TIniScan> scan;
    std::size_t file = SIZE_MAX;  // the file it holds, once scanned
  };

  static void Load(TIniScan& scan, const AnsiString& path) {
    if (path.empty())
      scan.Scan(std::string());
    else
      scan.Load(path);
  }

  void Work() {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock lock(mutex_);
        // File i goes into the slot of file i - slots: the search must be past that one.
        ++idle_;
        wake_.wait(lock, [&] {
          return stop_ || (next_ < paths_.size() && next_ < held_ + slots_.size() && ahead_ < kAheadBytes);
        });
        --idle_;
        if (stop_) return;
        i = next_++;
      }
      Slot& slot = slots_[i % slots_.size()];
      Load(*slot.scan, paths_[i]);
      bool wakeSearch;
      {
        std::lock_guard lock(mutex_);
        slot.file = i;
        ahead_ += slot.scan->Bytes().size();
        wakeSearch = searchWaits_;
      }
      if (wakeSearch) ready_.notify_one();
    }
  }

  // How far ahead the threads may read: enough files that a large one does
  // not hold up the others, but never much memory.
  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kAheadBytes = std::size_t{16} << 20;

  std::vector<AnsiString> paths_;
  std::size_t workers_;
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, ready_;
  std::size_t next_ = 0;   // the next file to take
  std::size_t held_ = 0;   // the file the search holds
  std::size_t idle_ = 0;   // threads waiting for a free slot
  std::size_t ahead_ = 0;  // bytes read that the search has not taken yet
  bool searchWaits_ = false;
  bool stop_ = false;
};

// The end of a search on every way out: the rows shown, the controls given
// back, the progress window closed.
class TSearchRunning {
 public:
  explicit TSearchRunning(IExtSearchView* view) : view_(view) {
    if (view_) view_->SetControlsEnabled(false);
  }
  ~TSearchRunning() {
    if (view_) {
      view_->HitsAdded();
      view_->SetControlsEnabled(true);
    }
  }
  TSearchRunning(const TSearchRunning&) = delete;
  TSearchRunning& operator=(const TSearchRunning&) = delete;

 private:
  TProgressWindow window_;
  IExtSearchView* view_;
};

}  // namespace

void TExtendedSearch::SearchFiles(const TStringList& Files) {
  if (Files.Empty()) return;
  if (Settings.Text.empty()) {
    Ui().ShowMessage(Ansi("Введите строку для поиска!"));
    return;
  }
  const TSearchSettings settings = Settings;
  const TSearchMatcher matcher(settings.Text, settings.MustOccur);
  ContinueWork = true;
  Ui().SetGaugeMax(Files.Count() > INT_MAX / 1000 ? INT_MAX : 1000 * Files.Count());
  TSearchRunning running(View);
  TPacedPump pump(PumpPacing, View);
  std::vector<AnsiString> paths;
  paths.reserve(Files.Strings().size());
  for (const AnsiString& name : Files.Strings()) {
    const AnsiString path = GamePath + name;
    // Only below the gamedata folder: without one, a relative path would
    // read whatever the current folder holds.
    paths.push_back(IsFullDrivePath(path) && GameFileNameIsSafe(name) ? path : AnsiString());
  }
  TScanAhead ahead(std::move(paths));
  constexpr std::uint32_t kNone = UINT32_MAX;
  for (std::size_t f = 0; f < Files.Strings().size(); ++f) {
    const AnsiString& name = Files.Strings()[f];
    const TIniScan& scan = ahead.Get(f);
    const auto& sections = scan.Sections();
    const int step = sections.empty() ? 1000 : static_cast<int>(1000 / sections.size());
    std::uint32_t fileNo = kNone;
    for (const TIniScan::Section& section : sections) {
      pump.Between();
      std::uint32_t sectionNo = kNone;
      for (const TIniScan::Key& key : scan.Keys(section)) {
        pump.BeforeKey();
        const std::string_view param = scan.Name(key);
        const std::string_view value = scan.Value(key);
        const bool paramHit = settings.Params && matcher.Passes(param);
        const bool valueHit = settings.Values && matcher.Passes(value);
        if (!paramHit && !valueHit) continue;
        if (fileNo == kNone) fileNo = Found.AddFile(name);
        if (sectionNo == kNone) sectionNo = Found.AddSection(scan.Name(section));
        const TFoundTable::TKeyRef ref = Found.AddKey(param, value);
        if (paramHit) Found.AddHit(fileNo, sectionNo, ref);
        if (valueHit) Found.AddHit(fileNo, sectionNo, ref);
      }
      if (!ContinueWork) return;
      Ui().SetGaugePos(Ui().GaugePos() + step);
    }
    pump.Between();
  }
}

void TExtendedSearch::FilterFound() {
  const bool params = Settings.Params, values = Settings.Values;
  if (!params && !values) return;
  const TSearchMatcher matcher(Settings.Text, Settings.MustOccur);
  Found.KeepRows([&](int r) {
    return (!params || matcher.Passes(Found.Param(r))) && (!values || matcher.Passes(Found.Value(r)));
  });
}

void TExtendedSearch::SortFound() { Found.StableSort(SortColumn, SortAscending); }

bool TExtendedSearch::RowsOutOfOrder(int r) const {
  if (SortColumn < scFile || SortColumn > scValue) return false;
  const std::string_view a = Found.Column(r, SortColumn), b = Found.Column(r + 1, SortColumn);
  return SortAscending ? a > b : b > a;
}

bool TExtendedSearch::HeaderSectionClick(int Section) {
  if (Section < scFile || Section > scValue) return false;
  if (Section == SortColumn)
    SortAscending = !SortAscending;
  else
    SortColumn = static_cast<TSortColumn>(Section);
  SortFound();
  return true;
}

void TExtendedSearch::SearchCommand(const TStringList& Files) {
  // "Очищать результаты" counts only while it is enabled, that is while
  // "Искать в найденном" is not checked.
  if (Settings.ClearFirst && !Settings.InFound) Found.Clear();
  if (Settings.InFound)
    FilterFound();
  else
    SearchFiles(Files);
  if (!Found.Empty())
    SortFound();
  else
    Ui().ShowMessage(Ansi("По вашему запросу ни чего не найдено!"));
}

struct TExtendedSearch::THit {
  AnsiString File, Section, Param, Value;
};

std::vector<TExtendedSearch::THit> TExtendedSearch::CopyHits(const std::vector<int>& Rows) const {
  std::vector<int> rows;
  rows.reserve(Rows.size());
  for (int r : Rows)
    if (r >= 0 && r < Found.Count()) rows.push_back(r);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<THit> hits;
  hits.reserve(rows.size());
  for (int r : rows)
    hits.push_back({AnsiString(Found.File(r)), AnsiString(Found.Section(r)), AnsiString(Found.Param(r)),
                    AnsiString(Found.Value(r))});
  return hits;
}

namespace {

// Keeps the window's controls off while an add runs: its backups let window
// messages run, and nothing may search, sort or add meanwhile.
class TControlsOff {
 public:
  explicit TControlsOff(IExtSearchView* view) : view_(view) {
    if (view_) view_->SetControlsEnabled(false);
  }
  ~TControlsOff() {
    if (view_) view_->SetControlsEnabled(true);
  }
  TControlsOff(const TControlsOff&) = delete;
  TControlsOff& operator=(const TControlsOff&) = delete;

 private:
  IExtSearchView* view_;
};

void SetFoundParam(TQuelmorParam& Param, const AnsiString& File, const AnsiString& Section, const AnsiString& Key,
                   const AnsiString& Value) {
  Param.FileName = File;
  Param.FullPath = GamePath + File;
  Param.Section = Section;
  Param.Param = Key;
  Param.Value = Value;
}

// Each game file of the first `count` hits into "[first]" once, in the
// order of the hits.
template <typename Hits>
void BackupFirst(const Hits& hits, std::size_t count) {
  std::unordered_set<AnsiString> done;
  for (std::size_t i = 0; i < count && i < hits.size(); ++i)
    if (done.insert(hits[i].File).second) BackupGameFile(hits[i].File, kFirstAddBackupSet);
}

// Appends an entry per hit, each target loaded at its first entry and
// written once, then (with Backup) makes the "[first]" copies. Should a
// write fail, the entries before it stay written, and so do the copies of
// their game files; then the failure goes on to the caller.
template <typename Hits, typename AppendOne>
void AppendHits(const Hits& hits, bool Backup, AppendOne appendOne) {
  std::size_t appended = 0;
  try {
    TEntryBatch batch;
    for (const auto& hit : hits) {
      appendOne(batch, hit);
      ++appended;
    }
    batch.Flush();
  } catch (...) {
    if (Backup) {
      // The write's failure is the one reported.
      try {
        BackupFirst(hits, appended);
      } catch (...) {
      }
    }
    throw;
  }
  if (Backup) BackupFirst(hits, hits.size());
}

}  // namespace

void TExtendedSearch::AddFoundToIzbr(const std::vector<int>& Rows, bool Backup) {
  const std::vector<THit> hits = CopyHits(Rows);
  TStringList help = InitialValueHelp();
  TIzbr izbr;
  izbr.Group = "%F%";
  izbr.Name = "%P%";
  izbr.Help = &help;
  if (AddIzbrDlg(Ansi("Добавление..."), true, izbr) != mrOk || !TypedFileNameAccepted(izbr.Group)) return;
  const TControlsOff off(View);
  AppendHits(hits, Backup, [&](TEntryBatch& batch, const THit& hit) {
    izbr.Index = 0;
    izbr.Icon.clear();
    SetFoundParam(izbr.QuelmorParam, hit.File, hit.Section, hit.Param, hit.Value);
    batch.AppendIzbr(izbr);
  });
}

void TExtendedSearch::AddFoundToProf(const std::vector<int>& Rows, bool Backup) {
  const std::vector<THit> hits = CopyHits(Rows);
  TProfPar prof;
  prof.Profile = "%F%";
  prof.ProfName = "%P%";
  prof.Enabled = true;
  prof.Remove = false;
  if (AddProfDlg(Ansi("Добавление..."), true, prof) != mrOk || !TypedFileNameAccepted(prof.Profile)) return;
  const TControlsOff off(View);
  AppendHits(hits, Backup, [&](TEntryBatch& batch, const THit& hit) {
    prof.Index = 0;
    prof.Icon.clear();
    prof.Enabled = true;
    prof.Remove = false;
    SetFoundParam(prof.QuelmorParam, hit.File, hit.Section, hit.Param, hit.Value);
    batch.AppendProfPar(prof);
  });
}
