#pragma once

#include "platform/AnsiString.h"
#include "platform/StringList.h"

// Listing files by name masks in a folder and every folder below it. Paths are
// Windows form; folders end in "\".

// Appends to Found the paths, relative to BaseDir, of every entry below BaseDir
// (itself included) that matches a line of Masks: files and folders alike,
// but never a folder's own "." and ".." entries, nor the temporary file of a
// whole-file write. An empty BaseDir does nothing.
void FindFilesRecursive(const AnsiString& BaseDir, const TStringList& Masks, TStringList& Found);

// The same below a folder of the editor's own (the backup folder): BaseDir
// itself may be a link, but below it no link is followed or listed, and the
// temporary files that killed whole-file writes left in its folders are
// removed on the way (never one that is still being written).
void FindOwnFilesRecursive(const AnsiString& BaseDir, const TStringList& Masks, TStringList& Found);

// Appends BaseDir and every folder below it, breadth first; hidden folders and
// what lies below them are left out, and a folder reached again through a link
// is not listed twice.
void ListSubDirs(const AnsiString& BaseDir, TStringList& Dirs);

// For each mask (outer) and each folder of Dirs (inner), appends the matching
// entries as FindFilesRecursive does, made relative to BaseDir.
void FindFilesInDirs(const TStringList& Dirs, const TStringList& Masks, TStringList& Found, const AnsiString& BaseDir);
