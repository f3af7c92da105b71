#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/AnsiString.h"

// Paths keep their Windows form ("Z:\home\user\game\") everywhere above this
// layer; these functions are the one place that converts them.

// "Z:\a\b" -> "/a/b" (UTF-8). Each component missing under its exact name is
// looked up case-insensitively; one not found keeps its spelling. A drive the
// Wine prefix does not map gives a path that does not exist. A relative path
// stays relative. As Windows normalizes a path, trailing blanks and dots of
// the last name are dropped ("w.ltx " is "w.ltx"; "a\..." is the folder "a\").
std::string ToNativePath(std::string_view winPath);
// The same, but the last name is taken as spelt (trailing blanks and dots
// still dropped): the native name something is to get.
std::string ToNativeTargetPath(std::string_view winPath);
// "/a/b" -> "Z:\a\b" (code page). A relative native path stays relative.
AnsiString FromNativePath(std::string_view native);

// Folder of the running executable, Windows form, trailing '\'.
AnsiString ProgramFolder();
void SetProgramFolderForTests(std::optional<AnsiString> winFolder);

// A relative path made absolute against the current folder; '/' becomes '\'.
AnsiString ExpandFileName(std::string_view winPath);

AnsiString GetCurrentDir();  // Windows form, no trailing '\'
bool SetCurrentDir(std::string_view winPath);

// The run of one command over many entries (the store's batch holds one):
// while a run lives on this thread, what the platform has found out about a
// file is taken as staying so, instead of being asked of the file system
// again at every entry. An absolute path that led to an existing file keeps
// its native form, a regular file stays one (FileExists), and an ini file
// read or written by the editor keeps its parse (TIniFile). Whatever the
// editor itself deletes, renames or writes whole meanwhile makes the run
// forget all it took as staying; a change another program makes during the
// run is not seen by it. Runs nest: the outermost one's end forgets all.
class TFileRun {
 public:
  TFileRun();
  ~TFileRun();
  TFileRun(const TFileRun&) = delete;
  TFileRun& operator=(const TFileRun&) = delete;
};

namespace platform_detail {
// What the run on this thread takes as staying so is valid while this number
// stays; 0 without a run. Every run, and every forgetting, has a number of
// its own.
std::uint64_t FileRunNumber();
// The run forgets what it took as staying so (a deletion, a rename, a whole
// file written).
void ForgetRunFiles();
// FileExists' memory of the run: a regular file met at that native path.
bool RunKnowsRegularFile(const std::string& native);
void RunMetRegularFile(const std::string& native);
}  // namespace platform_detail
