#include "core/fonts/PreferredFonts.h"

bool PreferredDefaultFontName(short, TKVString& name) {
    name = TKVDynamicString();
    return false;
}
