#pragma once

// What the main window hands the extended search window just before it
// opens it.

#include "platform/StringList.h"

// The files the extended search goes through: the rows chosen in the
// search tab's file list, top to bottom, relative to the gamedata folder.
extern TStringList FindFiles;
// Whether its adds make "[first]" backups (the settings tab's
// "Автоматически при добавлении из поиска").
extern bool BackSearchOn;
