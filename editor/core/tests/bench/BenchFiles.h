#pragma once

// The files the store benchmarks run on: thirty game files of about 200 KB
// (100 sections of 80 keys), and groups and profiles whose entry i names a
// key of its own there.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Profile_Izbr_Function.h"

namespace bench {

constexpr int kFiles = 30;
constexpr int kSections = 100;
constexpr int kKeysPerSection = 80;  // 8,000 lines of about 25 bytes: 200 KB

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string GameName(int f) { return "cfg_" + std::to_string(f) + ".ltx"; }

// The folder is made anew with the thirty files.
inline void WriteGameFiles(const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::string text;
  for (int s = 0; s < kSections; ++s) {
    text += "[sec_" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < kKeysPerSection; ++k) text += "key_" + std::to_string(k) + " = value_00000\r\n";
    text += "\r\n";
  }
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

inline void WriteGroup(const std::filesystem::path& file, int entries) {
  TStringList help;
  help.Add("A help line of the favourite");
  const std::string hex = LinesToHexStream(help);
  std::string text;
  for (int i = 0; i < entries; ++i)
    text += "[Param_" + std::to_string(i + 1) + "]\r\nName=favourite " + std::to_string(i) + "\r\nHelp=" + hex +
            "\r\nIcon=\r\n" + Location(i, "FileSection", "FileParam") + "\r\n";
  WriteText(file, text);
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
