/*
 * Carries the toolbox's Pascal strings and output parameters over to the font catalog and faces of
 * PlatformFonts.h, keeping no state of its own.
 */
#include "platform/fonts/Fonts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/MacErrors.h"
#include "platform/fonts/PlatformFonts.h"

void GetFNum(ConstStr255Param name, short* familyID) {
    if (!familyID) return;
    *familyID =
        name ? PlatformFamilyNumber(std::string(reinterpret_cast<const char*>(name + 1), name[0]))
             : 0;
}

// Writes a length byte and at most 255 characters; a longer family name is cut.
void GetFontName(short familyID, Str255 name) {
    if (!name) return;
    std::string s = PlatformFamilyName(familyID);
    size_t n = std::min<size_t>(s.size(), 255);
    name[0] = UInt8(n);
    std::memcpy(name + 1, s.data(), n);
}

OSErr FetchFontInfo(short fontID, short fontSize, short fontStyle, FontInfo* info) {
    if (!info) return paramErr;
    const PlatformFontFace* face = PlatformFaceForStyle(fontID, fontStyle);
    if (!face) return kFMInvalidFontFamilyErr;
    // The face is opened for this one call and closed on return, so repeated calls read the font
    // file again.
    auto font = PlatformFont::Open(face->path, face->faceIndex);
    if (!font) return kFMInvalidFontFamilyErr;
    PlatformFontInfo m = font->Metrics(fontSize);
    *info = FontInfo{m.ascent, m.descent, m.widMax, m.leading};
    return noErr;
}
