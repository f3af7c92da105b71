#pragma once

// What both ini engines share (no part of the platform's interface): the
// split of a text into lines, the hash of a name without regard to case, and
// the table that finds an entry by its name.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/CaseRules.h"

namespace ini_detail {

// The first byte after the line that ends at `end`: lines end at CR LF, LF or
// CR, or at the end of the text.
inline std::size_t AfterBreak(std::string_view text, std::size_t end) {
  if (end >= text.size()) return end;
  return text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
}

// f(begin, end, next) for each line of the text from `from` on: [begin, end)
// the line without its break, `next` the first byte of the line after it.
template <typename F>
void ForEachLine(std::string_view text, std::size_t from, F&& f) {
  for (std::size_t begin = from; begin < text.size();) {
    // The first LF, or a CR before it.
    std::size_t end = std::min(text.find('\n', begin), text.size());
    end = std::min(text.substr(0, end).find('\r', begin), end);
    const std::size_t next = AfterBreak(text, end);
    f(begin, end, next);
    begin = next;
  }
}

// Names equal without regard to case (code-page folding) hash alike; the
// seed keeps apart the names of different sections in one table.
inline std::uint32_t NameHash(std::string_view name, std::uint32_t seed = 0) {
  static const auto fold = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = CpUpperChar(static_cast<unsigned char>(c));
    return t;
  }();
  std::uint32_t h = 2166136261u ^ (seed * 0x9E3779B9u);
  for (const char c : name) h = (h ^ fold[static_cast<unsigned char>(c)]) * 16777619u;
  // The table takes the low bits: every byte must reach them.
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  return h;
}

// Entries (numbers the caller gives) found by their names' hashes; the
// caller's `same(entry)` tells whether an entry has the name looked for.
// Each name stands in the table once, for the entry it was added with.
class NameTable {
 public:
  // Empty, with room for `count` names.
  void Reset(std::size_t count) {
    std::size_t size = 16;
    while (size < count * 2) size *= 2;
    slots_.assign(size, Slot{});
    used_ = 0;
  }

  // The slot of the entry of that name, or null; the caller may put another
  // entry of the same name into it, or Erase it.
  template <typename Same>
  std::uint32_t* Find(std::uint32_t hash, Same&& same) {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.entry == kFree) return nullptr;
      if (slot.entry != kErased && slot.hash == hash && same(slot.entry)) return &slot.entry;
    }
  }
  template <typename Same>
  std::optional<std::uint32_t> Find(std::uint32_t hash, Same&& same) const {
    const std::uint32_t* at = const_cast<NameTable*>(this)->Find(hash, same);
    return at == nullptr ? std::nullopt : std::optional<std::uint32_t>(*at);
  }
  // The entry of the name when it is there already; else `entry` is added.
  template <typename Same>
  std::optional<std::uint32_t> FindOrAdd(std::uint32_t hash, std::uint32_t entry, Same&& same) {
    if (const std::uint32_t* at = Find(hash, same)) return *at;
    Add(hash, entry);
    return std::nullopt;
  }
  // An entry whose name is not in the table.
  void Add(std::uint32_t hash, std::uint32_t entry) {
    if ((used_ + 1) * 2 > slots_.size()) Regrow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].entry != kFree) i = (i + 1) & mask;
    slots_[i] = {hash, entry};
    ++used_;
  }
  void Erase(std::uint32_t* slot) { *slot = kErased; }

 private:
  static constexpr std::uint32_t kFree = ~std::uint32_t{0}, kErased = kFree - 1;
  struct Slot {
    std::uint32_t hash = 0, entry = kFree;
  };
  // Made anew without the erased slots, at most a quarter full.
  void Regrow() {
    std::vector<Slot> old = std::move(slots_);
    std::size_t live = 0;
    for (const Slot& s : old) live += s.entry != kFree && s.entry != kErased;
    Reset(2 * live + 2);
    for (const Slot& s : old)
      if (s.entry != kFree && s.entry != kErased) Add(s.hash, s.entry);
  }
  std::vector<Slot> slots_;
  std::size_t used_ = 0;  // slots not free
};

}  // namespace ini_detail
