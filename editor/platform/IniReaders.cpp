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
      [&](const IniLine& line, std::string_view name, size_t eq) {
        if (!wanted) return;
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
  bytes_ = std::move(bytes);
  const char* p = bytes_.data();
  const auto at = [p](std::string_view v) { return static_cast<uint32_t>(v.data() - p); };
  const auto len = [](std::string_view v) { return static_cast<uint32_t>(v.size()); };
  keys_.reserve(bytes_.size() / 40);
  bool skipping = true;  // before the first header, or in a section without a name
  WalkIniLines(
      bytes_, nullptr,
      [&](const IniLine&, std::string_view name) {
        skipping = name.empty();
        if (!skipping) sections_.push_back({at(name), len(name), static_cast<uint32_t>(keys_.size()), 0});
      },
      [&](const IniLine& line, std::string_view name, size_t eq) {
        if (skipping || name.empty()) return;
        const std::string_view value =
            eq == npos ? line.text.substr(line.text.size()) : TrimView(line.text.substr(eq + 1));
        keys_.push_back({at(name), len(name), at(value), len(value)});
        ++sections_.back().keyCount;
      });

  // The first section of each name, and in it the first key of each name.
  NameTable sections, keys;
  sections.Reset(sections_.size());
  for (uint32_t i = 0; i < sections_.size(); ++i) {
    Section& s = sections_[i];
    const std::string_view name = Name(s);
    const auto first =
        sections.FindOrAdd(NameHash(name), i, [&](uint32_t j) { return SameText(Name(sections_[j]), name); });
    if (first) {
      s.firstKey = sections_[*first].firstKey;
      s.keyCount = sections_[*first].keyCount;
      continue;
    }
    if (s.keyCount < 2) continue;
    keys.Reset(s.keyCount);
    for (uint32_t k = s.firstKey; k < s.firstKey + s.keyCount; ++k) {
      Key& key = keys_[k];
      const std::string_view keyName = Name(key);
      if (const auto f =
              keys.FindOrAdd(NameHash(keyName), k, [&](uint32_t j) { return SameText(Name(keys_[j]), keyName); })) {
        key.value = keys_[*f].value;
        key.valueLen = keys_[*f].valueLen;
      }
    }
  }
  return true;
}
