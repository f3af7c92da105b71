/*
 * Definitions behind wSearch.h: FindFiles starts empty and BackSearchOn false until the main
 * window sets them.
 */
#include "forms/wSearch.h"

TStringList FindFiles;
bool BackSearchOn = false;
