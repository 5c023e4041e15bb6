// Going to a brush variant by its library, category and variant keys, as the pen ends and
// scripts name it.
#pragma once

#include "platform/core/MacTypes.h"

// The library's name, then the category, then the variant made current. Only the open library
// can be selected yet: another library's name selects nothing and answers false. True when the
// variant was selected.
bool address_variant(ConstStr255Param library, ConstStr255Param category,
                     ConstStr255Param variant, bool alerts);
// The open library's name.
ConstStringPtr GetCurrentBrushLibraryName();
