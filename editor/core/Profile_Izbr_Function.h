#pragma once

// The store of favourites and profiles and the game-file access around it.
// One header for callers; the unit is split by subject.
#include "core/Profile_Izbr_Function_Add.h"
#include "core/Profile_Izbr_Function_Apply.h"
#include "core/Profile_Izbr_Function_Backup.h"
#include "core/Profile_Izbr_Function_Bulk.h"
#include "core/Profile_Izbr_Function_CopyMove.h"
#include "core/Profile_Izbr_Function_Favourites.h"
#include "core/Profile_Izbr_Function_GameFile.h"
#include "core/Profile_Izbr_Function_Profiles.h"
#include "core/Profile_Izbr_Function_SearchTab.h"
#include "core/Profile_Izbr_Function_Store.h"
