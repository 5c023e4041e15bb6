// The toolbox's font family calls over the installed fonts of PlatformFonts.h.
#pragma once

#include "platform/core/MacTypes.h"

struct FontInfo {
    short ascent;
    short descent;
    short widMax;
    short leading;
};

enum : OSErr { kFMInvalidFontFamilyErr = -985 };

// The family's number for a name, 0 when there is none.
void GetFNum(ConstStr255Param name, short* familyID);
// The family's name; an empty string for an unknown number. 0 names the system font.
void GetFontName(short familyID, Str255 name);
// Metrics of the family's face for the QuickDraw style, at a size in points.
OSErr FetchFontInfo(short fontID, short fontSize, short fontStyle, FontInfo* info);
