// The readers of whole files that keep no parse: many values at once, and
// the one-pass scan of a file's sections and keys.
#include <fcntl.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/Files.h"
#include "platform/IniParse.h"
#include "platform/Paths.h"

using namespace ini_detail;

namespace {

// The values of one file's reads found in one pass over its bytes, without
// a parse: the first section of each name, and in it the first key of each
// name, as the parse's lookup finds them.
void ScanValues(std::string_view bytes, std::span<const TIniValueRead* const> reads) {
  struct Key {
    uint32_t section;
    std::string_view name, value;
    bool found = false;
  };
  std::vector<std::string_view> sections;  // each name asked for once
  std::vector<Key> keys;                   // each key of a section once
  std::vector<uint32_t> keyOf;             // per read
  NameTable sectionIndex, keyIndex;
  const auto sameSection = [&](std::string_view name) {
    return [&sections, name](uint32_t j) { return SameText(sections[j], name); };
  };
  const auto sameKey = [&](uint32_t section, std::string_view name) {
    return [&keys, section, name](uint32_t j) { return keys[j].section == section && SameText(keys[j].name, name); };
  };
  for (const TIniValueRead* r : reads) {
    const std::string_view section = TrimView(r->Section), key = TrimView(r->Key);
    const uint32_t s =
        sectionIndex.FindOrAdd(NameHash(section), static_cast<uint32_t>(sections.size()), sameSection(section))
            .value_or(static_cast<uint32_t>(sections.size()));
    if (s == sections.size()) sections.push_back(section);
    const uint32_t k = keyIndex.FindOrAdd(NameHash(key, s), static_cast<uint32_t>(keys.size()), sameKey(s, key))
                           .value_or(static_cast<uint32_t>(keys.size()));
    if (k == keys.size()) keys.push_back({s, key, {}});
    keyOf.push_back(k);
  }
  // Of each section, the keys not found yet: once none is left, the rest of
  // its lines are passed over.
  std::vector<uint32_t> left(sections.size());
  for (const Key& k : keys) ++left[k.section];
  std::vector<bool> seen(sections.size());
  uint32_t current = 0;
  bool wanted = false;  // the section is the first of a name asked for, with keys left
  WalkIniLines(
      bytes, nullptr,
      [&](const IniLine&, std::string_view name) {
        const uint32_t* s = sectionIndex.Find(NameHash(name), sameSection(name));
        wanted = s != nullptr && !seen[*s];
        if (wanted) seen[current = *s] = true;
      },
      [&](const IniLine& line) {
        if (!wanted) return;
        size_t eq;
        const std::string_view name = line.KeyName(eq);
        const uint32_t* k = keyIndex.Find(NameHash(name, current), sameKey(current, name));
        if (k == nullptr || keys[*k].found) return;
        keys[*k].found = true;
        if (eq != npos) keys[*k].value = TrimView(line.text.substr(eq + 1));
        wanted = --left[current] != 0;
      });
  for (size_t i = 0; i < reads.size(); ++i) reads[i]->Value->assign(keys[keyOf[i]].value);
}

}  // namespace

void ReadValuesAsWritten(std::span<const TIniValueRead> reads) {
  // Grouped by file, each file read once.
  std::vector<const TIniValueRead*> byFile;
  byFile.reserve(reads.size());
  for (const TIniValueRead& r : reads) byFile.push_back(&r);
  std::stable_sort(byFile.begin(), byFile.end(),
                   [](const TIniValueRead* a, const TIniValueRead* b) { return a->FileName < b->FileName; });
  std::string bytes;
  for (size_t from = 0, to; from < byFile.size(); from = to) {
    for (to = from + 1; to < byFile.size() && byFile[to]->FileName == byFile[from]->FileName;) ++to;
    // Missing or unreadable: every value is the default.
    if (platform_detail::ReadRegularFileAt(AT_FDCWD, ToNativePath(byFile[from]->FileName).c_str(), 0, bytes) != 0)
      bytes.clear();
    ScanValues(bytes, std::span(byFile.data() + from, to - from));
  }
}

bool TIniScan::Load(const AnsiString& winPath) {
  std::string bytes;
  if (platform_detail::ReadRegularFileAt(AT_FDCWD, ToNativePath(winPath).c_str(), 0, bytes) != 0) {
    Scan(std::string());
    return false;
  }
  return Scan(std::move(bytes));
}

bool TIniScan::Scan(std::string bytes) {
  sections_.clear();
  keys_.clear();
  bytes_.clear();
  if (bytes.size() >= (uint64_t{1} << 32)) return false;
  // The parse finds the first section of each name, and in it the first key
  // of each name.
  const ParsedIni ini(std::move(bytes));
  bytes_ = ini.Bytes();
  const auto at = [&ini](std::string_view v) {
    return static_cast<uint32_t>(v.empty() ? 0 : v.data() - ini.Bytes().data());
  };
  const auto len = [](std::string_view v) { return static_cast<uint32_t>(v.size()); };
  std::vector<uint32_t> listedAt(ini.Sections().size(), ~uint32_t{0});  // a first section's place in sections_
  for (const IniSection& s : ini.Sections()) {
    const std::string_view name = ini.Name(s);
    if (name.empty()) continue;
    const size_t first = static_cast<size_t>(ini.FindSection(name) - ini.Sections().data());
    if (listedAt[first] != ~uint32_t{0}) {
      const Section& listed = sections_[listedAt[first]];
      sections_.push_back({at(name), len(name), listed.firstKey, listed.keyCount});
      continue;
    }
    listedAt[first] = static_cast<uint32_t>(sections_.size());
    Section& out = sections_.emplace_back(Section{at(name), len(name), static_cast<uint32_t>(keys_.size()), 0});
    for (size_t i = 0; i < s.keyCount; ++i) {
      const std::string_view key = ini.Name(ini.Key(s, i));
      if (key.empty()) continue;
      const std::string_view value = ini.Value(*ini.FindKey(s, key));
      keys_.push_back({at(key), len(key), at(value), len(value)});
      ++out.keyCount;
    }
  }
  return true;
}
