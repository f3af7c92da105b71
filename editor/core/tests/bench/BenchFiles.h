#pragma once

// The files the benchmarks run on, core's and the windows': game files of
// sections of keys (GameFileText), and for the store benchmarks thirty game
// files of about 200 KB (100 sections of 80 keys) and groups and profiles
// whose entry i names a key of its own there; and the best-of timer.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/Profile_Izbr_Function.h"

namespace bench {

constexpr int kFiles = 30;
constexpr int kSections = 100;
constexpr int kKeysPerSection = 80;  // 8,000 lines of about 25 bytes: 200 KB

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The shortest of `runs` runs of `f`, in milliseconds.
inline double BestMs(const std::function<void()>& f, int runs = 5) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// What a game file holds: the sections "[<section><s>]" for s from 0, each
// of the lines "key_<k> = <value(s, k)>" for k from 0 and an empty line; at
// least `keys` lines a section, and more until the file holds about `bytes`.
struct GameFileShape {
  std::string section = "sec_";
  int sections = kSections;
  int keys = kKeysPerSection;
  std::size_t bytes = 0;
  std::function<std::string(int s, int k)> value = [](int, int) { return std::string("value_00000"); };
};

inline std::string GameFileText(const GameFileShape& shape) {
  const std::size_t perSection = shape.sections > 0 ? shape.bytes / std::size_t(shape.sections) : 0;
  std::string text;
  text.reserve(shape.bytes + 4096);
  for (int s = 0; s < shape.sections; ++s) {
    const std::size_t start = text.size();
    text += "[" + shape.section + std::to_string(s) + "]\r\n";
    for (int k = 0; k < shape.keys || text.size() - start < perSection; ++k)
      text += "key_" + std::to_string(k) + " = " + shape.value(s, k) + "\r\n";
    text += "\r\n";
  }
  return text;
}

inline std::string GameName(int f) { return "cfg_" + std::to_string(f) + ".ltx"; }

// The folder is made anew with the thirty files.
inline void WriteGameFiles(const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string text = GameFileText({});
  for (int f = 0; f < kFiles; ++f) WriteText(folder / GameName(f), text);
}

// Entry i: game file i % 30, a key of its own in it.
struct Change {
  int file, section, key;
};
inline Change ChangeOf(int i) {
  const int inFile = i / kFiles;
  return {i % kFiles, inFile % kSections, (inFile / kSections) % kKeysPerSection};
}

// Entry i's location lines, under the key names of a group or a profile.
inline std::string Location(int i, const char* sectionKey, const char* paramKey) {
  const Change c = ChangeOf(i);
  return "FileName=" + GameName(c.file) + "\r\n" + sectionKey + "=sec_" + std::to_string(c.section) + "\r\n" +
         paramKey + "=key_" + std::to_string(c.key) + "\r\n";
}

// A group of `entries` favourites with the help `help`, entry i at
// `location(i)` (its location lines).
inline void WriteGroup(const std::filesystem::path& file, int entries, const TStringList& help,
                       const std::function<std::string(int i)>& location) {
  const std::string hex = LinesToHexStream(help);
  std::string text;
  for (int i = 0; i < entries; ++i)
    text += "[Param_" + std::to_string(i + 1) + "]\r\nName=favourite " + std::to_string(i) + "\r\nHelp=" + hex +
            "\r\nIcon=\r\n" + location(i) + "\r\n";
  WriteText(file, text);
}

inline void WriteGroup(const std::filesystem::path& file, int entries) {
  TStringList help;
  help.Add("A help line of the favourite");
  WriteGroup(file, entries, help, [](int i) { return Location(i, "FileSection", "FileParam"); });
}

inline void WriteProfile(const std::filesystem::path& file, int entries) {
  std::string text = "[General]\r\nSafe=1\r\n\r\n";
  for (int i = 0; i < entries; ++i)
    text += "[Param_" + std::to_string(i + 1) + "]\r\nProfName=entry " + std::to_string(i) +
            "\r\nIcon=\r\nEnabled=1\r\nRemove=0\r\n" + Location(i, "Section", "Param") + "Value=new_" +
            std::to_string(i) + "\r\n\r\n";
  WriteText(file, text);
}

}  // namespace bench
