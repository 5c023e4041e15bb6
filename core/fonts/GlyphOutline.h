// Glyph outlines of a font as callback calls (move, line, quadratic, cubic, close) in points
// with y pointing down, and readers of TrueType ("sfnt") data: tables, names, character maps
// and glyphs. Every read of sfnt data stays inside the data it was given.
#pragma once

#include "core/fonts/KVFont.h"
#include "platform/core/MacTypes.h"

KVErr SysDepBuildOutline(unsigned short character, const TKVFont& font, KVMoveToProc moveTo,
                         KVLineToProc lineTo, KVQuadToProc quadTo, KVCubicToProc cubicTo,
                         KVClosePathProc close, TKVCharacterMetrics& metrics, void* data);
// The system's outline fonts. The callbacks' results are not looked at.
KVErr BuildATSUIOutline(unsigned short character, const TKVFont& font, KVMoveToProc moveTo,
                        KVLineToProc lineTo, KVQuadToProc quadTo, KVCubicToProc cubicTo,
                        KVClosePathProc close, TKVCharacterMetrics& metrics, void* data);

// ---- sfnt data: a handle holding a whole font file in its big-endian layout

struct FontTableInfo {
    UInt32 offset;
    UInt32 length;
    UInt32 checksum;
};

// A decoded TrueType glyph: coordinates in ems as 16.16, y pointing down.
struct GlyphOutline {
    SInt32 contourCount;
    SInt32 pointCount;
    SInt16 leftSideBearing;  // font units
    Fixed originX, originY;
    Fixed advanceX, advanceY;
    Handle endPoints;  // SInt16 each
    Handle onCurve;    // one byte each, 1 on the curve
    Handle x;          // Fixed each
    Handle y;
};

enum : short {
    kSfntNoErr = 0,
    kSfntMissingTables = -1,
    kSfntNoRecord = -2,
    kSfntReadFailed = -3,  // memory, or data that does not hold what it claims
    kSfntUnsupportedCmap = -4,
    kSfntNoMacCmap = -5,
    kSfntNoGlyph = -6,
};

// -1 when the table is absent or does not lie inside the data.
short GetSfntTableInfo(Handle sfnt, UInt32 tag, FontTableInfo* info);
// The table's address inside the data, and its length; null when absent.
const UInt8* GetSfntTablePtr(Handle sfnt, UInt32 tag, UInt32* length = nullptr);
// The glyph's data through "loca" and "glyf"; null when the glyph has none.
const UInt8* GetSfntGlyphPtr(Handle sfnt, UInt16 glyph, long* length);
// One record of the "name" table: at most maxLength bytes are copied to out and length is the
// number copied. -1 matches any platform, script or language.
short GetIndexedFontName(Handle sfnt, bool loaded, short nameID, short platform, short script,
                         short language, short maxLength, char* out, short* length);
bool GetPlatformCmap(Handle sfnt, bool loaded, short platform, short script);
// The glyph of a character through the Macintosh character map of the script.
short GetGlyphIndex(Handle sfnt, short script, unsigned short character, UInt16* glyph);
short GetOutline(Handle sfnt, bool loaded, short script, unsigned short character,
                 GlyphOutline* outline);
short GetSimpleOutline(Handle sfnt, UInt16 glyph, GlyphOutline* outline);
// The font file of a family's face, read whole; null when the family has no face of the style.
Handle GetNumberedSfntHandle(short family, short style, bool& loaded);

bool InitGlyphOutline(GlyphOutline* outline);
void KillGlyphOutline(GlyphOutline* outline);
void LockGlyphOutline(GlyphOutline* outline);
void UnlockGlyphOutline(GlyphOutline* outline);
void MoveGlyphOutline(GlyphOutline* outline, Fixed dx, Fixed dy);
void MoveToGlyphOutline(GlyphOutline* outline, Fixed x, Fixed y);
void ScaleGlyphOutline(GlyphOutline* outline, Fixed sx, Fixed sy);
OSErr NiceSetHandleSize(Handle h, Size size);
