// Going to a brush variant by its library, category and variant keys, as the pen ends and
// scripts name it.
#pragma once

#include "platform/core/MacTypes.h"

// The library's name (opened when another is open), then the category, then the variant made
// current, each missing one said with alerts. True when the variant was selected.
bool address_variant(ConstStr255Param library, ConstStr255Param category,
                     ConstStr255Param variant, bool alerts);
// The open library's name.
ConstStringPtr GetCurrentBrushLibraryName();
