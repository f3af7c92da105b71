// Round trips of the two ini engines on arbitrary files and names. Each input
// gives a file's bytes and a few writes; the file lives in a sandbox in
// /dev/shm. Stops the fuzzer when:
// - the one-pass scan and TIniFile's own readers disagree about the file, or
//   many values read at once differ from the same values read one by one;
// - a write is refused although its names and value are fine, or taken
//   although they are not, or a refused write changed the file;
// - a taken write does not read back as written, changes any line but its
//   own (or adds more than its key and header lines), or changes what any
//   other key reads;
// - the cache's view of a file it wrote differs from a fresh read;
// - the same writes, with key deletions and section erasures among more
//   writes, held back by a TFileSession read differently from a fresh
//   scan of the pending bytes, or end in other bytes;
// - a TMemIniFile load differs from the line-by-line rule;
// - a TMemIniFile write does not read back, in memory and once the written
//   file is loaded again, or UpdateFile changes any other line or drops the
//   UTF-8 mark.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/CaseRules.h"
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"
#include "platform/Paths.h"
#include "platform/StrUtils.h"
#include "platform/StringList.h"

namespace fs = std::filesystem;

namespace {

// What the failing check was about, shown with it.
std::string g_context;

std::string Escaped(std::string_view s) {
  std::string out;
  for (const unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

#define CHECK(cond)                                                                             \
  do {                                                                                          \
    if (!(cond)) {                                                                              \
      fprintf(stderr, "check failed at line %d: %s\n%s\n", __LINE__, #cond, g_context.c_str()); \
      std::abort();                                                                             \
    }                                                                                           \
  } while (0)

const fs::path& Sandbox() {
  static const fs::path root = [] {
    fs::path p = fs::path("/dev/shm") / ("ini-fuzz-" + std::to_string(getpid()));
    fs::create_directories(p);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Sandbox(), ec);
    });
    return p;
  }();
  return root;
}

void Put(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Get(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string_view CutAtZero(std::string_view s) { return s.substr(0, std::min(s.size(), s.find('\0'))); }
bool HasBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// (section, key) -> value, as the scan gives every listed key.
using Meaning = std::vector<std::pair<std::pair<std::string, std::string>, std::string>>;

Meaning MeaningOf(const std::string& bytes) {
  TIniScan scan;
  scan.Scan(bytes);
  Meaning m;
  for (const auto& s : scan.Sections())
    for (const auto& k : scan.Keys(s))
      m.push_back({{std::string(scan.Name(s)), std::string(scan.Name(k))}, std::string(scan.Value(k))});
  return m;
}

// The scan against TIniFile's readers, one by one; with a session, of the
// bytes it holds.
void CheckScanAgrees(const AnsiString& path, TFileSession* session = nullptr) {
  TIniScan scan;
  if (session != nullptr) {
    std::string bytes;
    session->ReadFileBytes(path, bytes);
    scan.Scan(bytes);
  } else {
    scan.Load(path);
  }
  const TIniFile ini(path, session);
  TStringList names;
  ini.ReadSectionNames(names);
  CHECK(names.Count() == static_cast<int>(scan.Sections().size()));
  for (size_t i = 0; i < scan.Sections().size(); ++i) {
    const auto& s = scan.Sections()[i];
    const AnsiString section(scan.Name(s));
    CHECK(names.Strings()[i] == section);
    TStringList keys;
    ini.ReadKeyNames(section, keys);
    CHECK(keys.Count() == static_cast<int>(s.keyCount));
    size_t j = 0;
    for (const auto& k : scan.Keys(s)) {
      const AnsiString key(scan.Name(k));
      CHECK(keys.Strings()[j++] == key);
      CHECK(ini.ReadValueAsWritten(section, key, "\x01<def>") == scan.Value(k));
    }
  }
  // Many values read at once read the disk.
  if (session != nullptr) return;
  // Every listed key, in other letter case too, and one more name per
  // section, read at once, as one by one.
  std::vector<std::pair<AnsiString, AnsiString>> asked;
  for (const auto& s : scan.Sections()) {
    const AnsiString section(scan.Name(s));
    for (const auto& k : scan.Keys(s)) {
      asked.emplace_back(section, AnsiString(scan.Name(k)));
      asked.emplace_back(" " + CpUpperCase(section), CpLowerCase(scan.Name(k)) + "\t");
    }
    asked.emplace_back(section, "");
    asked.emplace_back(section, "x");
  }
  std::vector<AnsiString> values(asked.size());
  std::vector<TIniValueRead> reads;
  for (size_t i = 0; i < asked.size(); ++i) reads.push_back({path, asked[i].first, asked[i].second, &values[i]});
  ReadValuesAsWritten(reads);
  for (size_t i = 0; i < asked.size(); ++i)
    CHECK(values[i] == ini.ReadValueAsWritten(asked[i].first, asked[i].second, ""));
}

struct Line {
  std::string_view text, brk;
};

std::vector<Line> LinesOf(std::string_view b) {
  if (b.substr(0, 3) == "\xEF\xBB\xBF") b.remove_prefix(3);
  std::vector<Line> out;
  size_t pos = 0;
  while (pos < b.size()) {
    size_t e = b.find_first_of("\r\n", pos);
    if (e == std::string_view::npos) e = b.size();
    size_t next = e;
    if (e < b.size()) next = (b[e] == '\r' && e + 1 < b.size() && b[e + 1] == '\n') ? e + 2 : e + 1;
    out.push_back({b.substr(pos, e - pos), b.substr(e, next - e)});
    pos = next;
  }
  return out;
}

// Every line of `before` is in `after` byte for byte (a last line without a
// break may have gained one), but for at most one replaced line; at most two
// lines are new.
void CheckOtherLinesKept(const std::string& before, const std::string& after) {
  CHECK((before.substr(0, 3) == "\xEF\xBB\xBF") == (after.substr(0, 3) == "\xEF\xBB\xBF") || before.size() < 3);
  const auto o = LinesOf(before), n = LinesOf(after);
  const auto same = [&](size_t i, size_t j) {
    if (o[i].text != n[j].text) return false;
    return o[i].brk == n[j].brk || (i + 1 == o.size() && o[i].brk.empty());
  };
  size_t p = 0;
  while (p < o.size() && p < n.size() && same(p, p)) ++p;
  size_t s = 0;
  while (s < o.size() - p && s < n.size() - p && same(o.size() - 1 - s, n.size() - 1 - s)) ++s;
  const size_t oldMid = o.size() - p - s, newMid = n.size() - p - s;
  CHECK(oldMid <= 1);
  CHECK(newMid <= 2);
  CHECK(n.size() >= o.size());
  CHECK(newMid >= oldMid);
}

std::string Name(FuzzedDataProvider& in, const TIniScan& scan, bool section, size_t sectionIndex) {
  // Mostly names the file already has, in another letter case now and then.
  if (!scan.Sections().empty() && in.ConsumeBool()) {
    const auto& s = scan.Sections()[sectionIndex % scan.Sections().size()];
    std::string name;
    if (section) {
      name = std::string(scan.Name(s));
    } else if (s.keyCount > 0) {
      name = std::string(scan.Name(scan.Keys(s)[in.ConsumeIntegral<uint8_t>() % s.keyCount]));
    }
    if (in.ConsumeBool()) name = CpLowerCase(name);
    if (in.ConsumeBool()) name = " " + name + "\t";
    return name;
  }
  return in.ConsumeRandomLengthString(24);
}

enum class Op : std::uint8_t { write, deleteKey, eraseSection };

struct Write {
  std::string section, key, value;
  Op op = Op::write;
};

void Make(const AnsiString& path, const Write& w, TFileSession* session = nullptr) {
  TIniFile ini(path, session);
  switch (w.op) {
    case Op::write:
      ini.WriteString(w.section, w.key, w.value);
      break;
    case Op::deleteKey:
      ini.DeleteKey(w.section, w.key);
      break;
    case Op::eraseSection:
      ini.EraseSection(w.section);
      break;
  }
}

// The same writes held back by a session: after each of them every
// reader agrees with a fresh scan of the pending bytes, and at the end the
// file holds exactly the bytes of write by write.
void CheckSessionAgrees(const std::string& file, const std::vector<Write>& writes, const std::string& final) {
  const fs::path native = Sandbox() / "held.ini";
  const AnsiString path = FromNativePath(native.string());
  Put(native, file);
  TIniFile::ClearCache();
  g_context = "session, file \"" + Escaped(file) + "\"";
  {
    TFileSession session;
    for (const Write& w : writes) {
      g_context += " / op " + std::to_string(static_cast<int>(w.op)) + " section \"" + Escaped(w.section) +
                   "\" key \"" + Escaped(w.key) + "\" value \"" + Escaped(w.value) + "\"";
      try {
        Make(path, w, &session);
      } catch (const EIniFileException&) {
      }
      CheckScanAgrees(path, &session);
    }
    session.Finish();
  }
  CHECK(Get(native) == final);
}

void FuzzTIniFile(FuzzedDataProvider& in, const std::string& file) {
  const fs::path native = Sandbox() / "game.ini";
  const AnsiString path = FromNativePath(native.string());
  Put(native, file);
  g_context = "TIniFile file \"" + Escaped(file) + "\"";
  TIniFile::ClearCache();
  CheckScanAgrees(path);
  const int writes = in.ConsumeIntegralInRange(1, 3);
  std::vector<Write> made;
  for (int w = 0; w < writes && in.remaining_bytes() > 0; ++w) {
    const std::string before = Get(native);
    TIniScan scan;
    scan.Scan(before);
    const size_t pick = in.ConsumeIntegral<uint16_t>();
    const std::string section = Name(in, scan, true, pick);
    const std::string key = Name(in, scan, false, pick);
    const std::string value = in.ConsumeRandomLengthString(40);
    const std::string_view sec = CutAtZero(section), k = CutAtZero(key), v = CutAtZero(value);
    const bool fine = platform_detail::IniNamesFindable(sec, k) && !HasBreak(v);
    g_context = "TIniFile file \"" + Escaped(before) + "\" section \"" + Escaped(section) + "\" key \"" + Escaped(key) +
                "\" value \"" + Escaped(value) + "\"";
    TIniFile ini(path);
    bool refused = false;
    made.push_back({section, key, value});
    try {
      ini.WriteString(section, key, value);
    } catch (const EIniFileException& e) {
      refused = true;
      CHECK(e.Message() == "Unable to write to " + path);
    }
    const std::string after = Get(native);
    CHECK(refused == !fine);
    if (refused) {
      CHECK(after == before);
      continue;
    }
    // Names end at a zero byte on the way in, like values.
    const AnsiString rs(sec), rk(k);
    CHECK(ini.ReadValueAsWritten(rs, rk, "\x01<def>") == Trim(v));
    CheckOtherLinesKept(before, after);
    // Every other key reads as before.
    const std::string ts = Trim(sec), tk = Trim(k);
    const auto written = [&](const std::pair<std::string, std::string>& sk) {
      return SameText(sk.first, ts) && SameText(sk.second, tk);
    };
    Meaning a = MeaningOf(before), b = MeaningOf(after);
    std::erase_if(a, [&](const auto& e) { return written(e.first); });
    std::erase_if(b, [&](const auto& e) { return written(e.first); });
    CHECK(a == b);
    // What the cache kept of its own write is what a fresh read gives.
    TStringList cached, fresh;
    ini.ReadSectionNames(cached);
    const AnsiString cachedValue = ini.ReadValueAsWritten(rs, rk, "\x01<def>");
    TIniFile::ClearCache();
    ini.ReadSectionNames(fresh);
    CHECK(cached.Strings() == fresh.Strings());
    CHECK(cachedValue == ini.ReadValueAsWritten(rs, rk, "\x01<def>"));
  }
  // Deletes and erases among more writes: the session makes them in place.
  const int more = in.ConsumeIntegralInRange(0, 4);
  for (int m = 0; m < more && in.remaining_bytes() > 0; ++m) {
    TIniScan scan;
    scan.Scan(Get(native));
    const size_t pick = in.ConsumeIntegral<uint16_t>();
    Write w;
    w.op = static_cast<Op>(in.ConsumeIntegralInRange(0, 2));
    w.section = Name(in, scan, true, pick);
    w.key = Name(in, scan, false, pick);
    if (w.op == Op::write) w.value = in.ConsumeRandomLengthString(16);
    try {
      Make(path, w);
    } catch (const EIniFileException&) {
    }
    made.push_back(w);
  }
  CheckScanAgrees(path);
  CheckSessionAgrees(file, made, Get(native));
}

std::vector<std::pair<AnsiString, std::vector<AnsiString>>> MemContent(const TMemIniFile& ini) {
  TStringList names;
  ini.ReadSections(names);
  std::vector<std::pair<AnsiString, std::vector<AnsiString>>> out;
  for (const AnsiString& n : names.Strings()) {
    TStringList lines;
    ini.ReadSectionValues(n, lines);
    out.push_back({n, lines.Strings()});
  }
  return out;
}

// The load by its rule, line by line through a string list: every line
// trimmed, empty lines and comments dropped, "[...]" a header, the blanks
// around the first "=" dropped, lines before the first header lost.
std::vector<std::pair<AnsiString, std::vector<AnsiString>>> LoadedByRule(const std::string& file) {
  std::vector<std::pair<AnsiString, std::vector<AnsiString>>> out;
  TStringList list;
  const bool mark = file.substr(0, 3) == "\xEF\xBB\xBF";
  list.SetText(std::string_view(file).substr(mark ? 3 : 0));
  for (const AnsiString& raw : list.Strings()) {
    const AnsiString s = Trim(raw);
    if (s.empty() || s[0] == ';') continue;
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') {
      out.push_back({Trim(std::string_view(s).substr(1, s.size() - 2)), {}});
    } else if (!out.empty()) {
      const size_t eq = s.find('=');
      out.back().second.push_back(eq == AnsiString::npos ? s
                                                         : TrimRight(std::string_view(s).substr(0, eq)) + "=" +
                                                               TrimLeft(std::string_view(s).substr(eq + 1)));
    }
  }
  return out;
}

void FuzzTMemIniFile(FuzzedDataProvider& in, const std::string& file) {
  const fs::path native = Sandbox() / "group.izbr";
  const AnsiString path = FromNativePath(native.string());
  Put(native, file);
  g_context = "TMemIniFile file \"" + Escaped(file) + "\"";
  TMemIniFile ini(path);
  auto expected = MemContent(ini);
  // Sections of one name show the first one's lines.
  {
    auto byRule = LoadedByRule(file);
    for (auto& [name, lines] : byRule)
      for (const auto& [first, firstLines] : byRule)
        if (SameText(first, name)) {
          lines = firstLines;
          break;
        }
    CHECK(expected == byRule);
  }
  const int writes = in.ConsumeIntegralInRange(1, 3);
  std::vector<std::pair<std::pair<AnsiString, AnsiString>, AnsiString>> done;
  for (int w = 0; w < writes && in.remaining_bytes() > 0; ++w) {
    TStringList names;
    ini.ReadSections(names);
    std::string section = in.ConsumeRandomLengthString(24), key;
    if (names.Count() > 0 && in.ConsumeBool()) section = names.Strings()[in.ConsumeIntegral<uint8_t>() % names.Count()];
    key = in.ConsumeRandomLengthString(24);
    const std::string value = in.ConsumeRandomLengthString(40);
    const bool fine = platform_detail::IniNamesFindable(section, key) && !HasBreak(value) && Trim(section) == section &&
                      Trim(key) == key;
    g_context += " / TMemIniFile section \"" + Escaped(section) + "\" key \"" + Escaped(key) + "\" value \"" +
                 Escaped(value) + "\"";
    bool refused = false;
    try {
      ini.WriteString(section, key, value);
    } catch (const EIniFileException&) {
      refused = true;
    }
    CHECK(refused == !fine);
    if (refused) continue;
    CHECK(ini.ReadString(section, key, "\x01<def>") == value);
    done.push_back({{section, key}, value});
  }
  const bool mark = file.substr(0, 3) == "\xEF\xBB\xBF";
  ini.UpdateFile();
  const std::string written = Get(native);
  CHECK((written.substr(0, 3) == "\xEF\xBB\xBF") == mark);
  // The cache took the written bytes as they are on disk.
  {
    TStringList cached, fresh;
    TIniFile(path).ReadSectionNames(cached);
    TIniFile::ClearCache();
    TIniFile(path).ReadSectionNames(fresh);
    CHECK(cached.Strings() == fresh.Strings());
  }
  const TMemIniFile again(path);
  for (const auto& [sk, value] : done) {
    // The last write of a key counts.
    AnsiString last = value;
    for (const auto& [sk2, v2] : done)
      if (SameText(sk2.first, sk.first) && SameText(sk2.second, sk.second)) last = v2;
    CHECK(again.ReadString(sk.first, sk.second, "\x01<def>") == Trim(last));
  }
  // Sections untouched by the writes hold exactly what was loaded.
  const auto now = MemContent(again);
  CHECK(now.size() >= expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    CHECK(now[i].first == expected[i].first);
    bool touched = false;
    for (const auto& d : done) touched = touched || SameText(d.first.first, expected[i].first);
    if (!touched) CHECK(now[i].second == expected[i].second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool mem = in.ConsumeBool();
  const std::string file = in.ConsumeRandomLengthString(4096);
  if (mem)
    FuzzTMemIniFile(in, file);
  else
    FuzzTIniFile(in, file);
  return 0;
}
