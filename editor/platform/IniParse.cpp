// TIniFile's parse: its lines, sections and keys, the index of their names,
// and the changes a session holds aside.
#include "platform/IniParse.h"

#include <algorithm>
#include <utility>

namespace ini_detail {

ParsedIni::ParsedIni(std::string bytes) : bytes_(std::move(bytes)) {
  const char* p = bytes_.data();
  contentStart_ = WalkIniLines(
      bytes_, &eol_,
      [&](const IniLine& line, std::string_view name) {
        if (!sections_.empty()) sections_.back().end = line.begin;
        sections_.push_back({static_cast<size_t>(name.data() - p), name.size(), line.begin, line.contentEnd, line.next,
                             bytes_.size(), keys_.size(), 0});
      },
      [&](const IniLine& line) {
        size_t eq;
        const std::string_view name = line.KeyName(eq);
        const size_t textBegin = static_cast<size_t>(line.text.data() - p);
        IniKey& k = keys_.emplace_back();
        k.lineBegin = line.begin;
        k.eq = eq == npos ? npos : textBegin + eq;
        k.contentEnd = line.contentEnd;
        k.nameLen = static_cast<uint32_t>(name.size());
        k.erased = k.shared = false;
        ++sections_.back().keyCount;
      });
  if (eol_.empty()) eol_ = "\r\n";

  sectionIndex_.Reset(sections_.size());
  keyIndex_.Reset(keys_.size());
  for (size_t i = 0; i < sections_.size(); ++i) {
    const std::string_view name = Name(sections_[i]);
    // Keys of a later section of the same name are never found.
    if (sectionIndex_.FindOrAdd(NameHash(name), static_cast<uint32_t>(i),
                                [&](size_t j) { return SameText(Name(sections_[j]), name); }))
      continue;
    const IniSection& s = sections_[i];
    for (size_t k = s.firstKey; k < s.firstKey + s.keyCount; ++k) {
      const std::string_view key = Name(keys_[k]);
      if (const auto first =
              keyIndex_.FindOrAdd(NameHash(key, static_cast<uint32_t>(i)), static_cast<uint32_t>(k),
                                  [&](size_t j) { return InSection(s, j) && SameText(Name(keys_[j]), key); }))
        keys_[*first].shared = keys_[k].shared = true;
    }
  }
}

size_t ParsedIni::SectionOf(size_t key) const {
  // The last section starting at or before the key: those before it without
  // keys start where it does.
  const auto it = std::upper_bound(sections_.begin(), sections_.end(), key,
                                   [](size_t k, const IniSection& s) { return k < s.firstKey; });
  return static_cast<size_t>(it - sections_.begin()) - 1;
}

void ParsedIni::HoldValue(size_t key, size_t from, size_t to, std::string insert) {
  IniKey& k = keys_[key];
  if (k.splice != npos) {
    Splice& held = splices_[k.splice];
    spliced_ += insert.size() - held.insert.size();
    held.insert = std::move(insert);
    return;
  }
  spliced_ += insert.size() - (to - from);
  k.splice = splices_.size();
  splices_.push_back({from, to, std::move(insert)});
}

void ParsedIni::HoldErasedKey(size_t key) {
  IniKey& k = keys_[key];
  const IniSection& s = sections_[SectionOf(key)];
  bool settle = false;
  // Only a name the section holds more than once can have a key after it.
  for (size_t j = key + 1; k.shared && j < s.firstKey + s.keyCount && !settle; ++j)
    settle = !keys_[j].erased && SameText(Name(keys_[j]), Name(k));
  // The gap, with the lines held erased right before and after it.
  size_t lo = key, hi = key;
  while (lo > 0 && LineHeldErased(lo - 1) && Next(keys_[lo - 1]) == keys_[lo].lineBegin) --lo;
  while (hi + 1 < keys_.size() && LineHeldErased(hi + 1) && Next(keys_[hi]) == keys_[hi + 1].lineBegin) ++hi;
  const size_t from = keys_[lo].lineBegin, to = Next(keys_[hi]);
  settle = settle || (from > 0 && bytes_[from - 1] == '\r' && to < bytes_.size() && bytes_[to] == '\n');
  if (k.splice != npos) {
    Splice& held = splices_[k.splice];
    spliced_ -= held.insert.size() - (held.to - held.from);
    held.from = npos;
  }
  spliced_ -= Next(k) - k.lineBegin;
  k.splice = splices_.size();
  splices_.push_back({k.lineBegin, Next(k), {}});
  k.erased = true;
  k.nameLen = 0;
  if (settle) Settle();
}

std::string ParsedIni::Text() const {
  if (splices_.empty()) return bytes_;
  std::vector<const Splice*> order;
  order.reserve(splices_.size());
  for (const Splice& sp : splices_)
    if (sp.from != npos) order.push_back(&sp);
  std::sort(order.begin(), order.end(), [](const Splice* a, const Splice* b) { return a->from < b->from; });
  std::string out;
  out.reserve(Size());
  size_t at = 0;
  for (const Splice* sp : order) {
    out.append(bytes_, at, sp->from - at);
    out.append(sp->insert);
    at = sp->to;
  }
  out.append(bytes_, at, npos);
  return out;
}

const IniSection* ParsedIni::FindSection(std::string_view name) const {
  const auto i = sectionIndex_.Find(NameHash(name), [&](size_t j) { return SameText(Name(sections_[j]), name); });
  // Every section of an erased one's name went with it.
  return i && !sections_[*i].erased ? &sections_[*i] : nullptr;
}

const IniKey* ParsedIni::FindKey(const IniSection& s, std::string_view name) const {
  const size_t section = static_cast<size_t>(&s - sections_.data());
  const auto i = keyIndex_.Find(NameHash(name, static_cast<uint32_t>(section)),
                                [&](size_t j) { return InSection(s, j) && SameText(Name(keys_[j]), name); });
  // A key is erased in place only when no other of its name follows it.
  return i && !keys_[*i].erased ? &keys_[*i] : nullptr;
}

bool ParsedIni::RemoveBytes(size_t from, size_t to, size_t firstKey, size_t firstSection) {
  const bool joins = from > 0 && bytes_[from - 1] == '\r' && to < bytes_.size() && bytes_[to] == '\n';
  bytes_.erase(from, to - from);
  const size_t delta = to - from;
  for (size_t j = firstKey; j < keys_.size(); ++j) {
    IniKey& k = keys_[j];
    k.lineBegin -= delta;
    if (k.eq != npos) k.eq -= delta;
    k.contentEnd -= delta;
  }
  for (size_t i = firstSection; i < sections_.size(); ++i) {
    IniSection& sec = sections_[i];
    for (size_t* at : {&sec.nameBegin, &sec.headerBegin, &sec.headerContentEnd, &sec.headerNext, &sec.end})
      if (*at >= to) *at -= delta;
  }
  return joins;
}

void ParsedIni::EraseSections(const std::vector<size_t>& sections) {
  bool reparse = false;
  // From the last, so that the offsets of those still to go stay as found.
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
    IniSection& s = sections_[*it];
    reparse = RemoveBytes(s.headerBegin, s.end, s.firstKey + s.keyCount, *it + 1) || reparse;
    s.erased = true;
    s.nameLen = 0;
    for (size_t j = s.firstKey; j < s.firstKey + s.keyCount; ++j) {
      keys_[j].erased = true;
      keys_[j].nameLen = 0;
    }
  }
  if (reparse) return Reparse();
  // The first header may have held the file's first line break.
  const size_t at = bytes_.find_first_of("\r\n", contentStart_);
  if (at == npos)
    eol_ = "\r\n";
  else
    eol_ = bytes_.compare(at, 2, "\r\n") == 0 ? "\r\n" : bytes_.substr(at, 1);
}

}  // namespace ini_detail
