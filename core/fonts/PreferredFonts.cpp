/*
 * Fetches one preferred name, and resets the caller's string when the lookup fails.
 */
#include "core/fonts/PreferredFonts.h"

#include "core/resources/KVResourceFile.h"

bool PreferredDefaultFontName(short index, TKVString& name) {
    if (KVGetIndString(name, kPreferredFontsListID, index) == kKVNoErr) return true;
    name = TKVDynamicString();
    return false;
}
