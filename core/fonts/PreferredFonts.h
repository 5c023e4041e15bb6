// The preferred default fonts: string list 12001 of the resource file, in order.
#pragma once

#include "core/KVString.h"

constexpr short kPreferredFontsListID = 12001;

// String index (from 1) of the list; false when there is no such string.
bool PreferredDefaultFontName(short index, TKVString& name);
