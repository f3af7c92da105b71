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
