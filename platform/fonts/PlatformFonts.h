// The installed outline fonts (fontconfig) and what can be read from one (FreeType): names,
// metrics, kerning, glyph outlines and the raw tables of an sfnt font.
//
// Families are numbered in the toolbox's way: every family name gets a number that stays the
// same while the program runs, and the system and application fonts are two of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

enum PlatformOutlineKind : UInt8 {
    kOutlineQuadratic,  // TrueType
    kOutlineCubic,      // CFF, Type 1
    kOutlineOther,
};

// One face of an installed font.
struct PlatformFontFace {
    std::string path;
    int faceIndex = 0;
    std::string family;
    std::string style;
    std::string fullName;
    std::string postscriptName;
    int weight = 400;  // 100 to 900, 400 regular, 700 bold
    bool italic = false;
    int width = 100;  // percent of normal
    PlatformOutlineKind outline = kOutlineOther;
    short familyNumber = 0;
};

// Every installed scalable face, by family, the plain face of each family first, then by
// style; built once and kept.
const std::vector<PlatformFontFace>& PlatformFontFaces();
// Forgets the faces so that the next call reads them again.
void PlatformFontsReset();
// Starts loading the font configuration on a thread of its own, so that a start's first text
// finds it loaded (loading it is the most of a first font look-up); the first look-up waits for
// it. Once per process; later calls do nothing.
void PlatformLoadFontConfigurationMeanwhile();
// Waits until that loading has loaded the configuration (not listed its faces), so that another
// library's first use of it on another thread does not load it a second time alongside; returns
// at once when no loading was started.
void PlatformAwaitFontConfiguration();

// Family numbers.
short GetSysFont();
short GetAppFont();
// The family's number, or 0 when there is none of that name (case ignored).
short PlatformFamilyNumber(const std::string& family);
// The family's name; number 0 names the system font. Empty when unknown.
std::string PlatformFamilyName(short number);
// The face of a family that best matches the QuickDraw style's bold and italic bits; null
// when the family has no faces.
const PlatformFontFace* PlatformFaceForStyle(short familyNumber, short qdStyle);

struct PlatformFontInfo {
    short ascent, descent, widMax, leading;
};

// A callback that returns anything but 0 ends the outline with that value.
struct PlatformOutlineSink {
    long (*moveTo)(float x, float y, void* data);
    long (*lineTo)(float x, float y, void* data);
    long (*quadTo)(float cx, float cy, float x, float y, void* data);
    long (*cubicTo)(float c1x, float c1y, float c2x, float c2y, float x, float y, void* data);
    long (*close)(void* data);
};

struct PlatformGlyphMetrics {
    float sideBearing;  // left side bearing
    float advanceX, advanceY;
};

// A character drawn as 8-bit coverage (0 none, 255 full), rows of width bytes. left and top
// place its top-left pixel relative to the pen on the baseline (top is up, so the first row
// lies top pixels above the baseline).
struct PlatformGlyphBitmap {
    int width = 0, rows = 0;
    int left = 0, top = 0;
    float advance = 0;
    std::vector<UInt8> coverage;
};

// One face opened for reading.
class PlatformFont {
public:
    static std::unique_ptr<PlatformFont> Open(const std::string& path, int faceIndex);
    ~PlatformFont();
    PlatformFont(const PlatformFont&) = delete;
    PlatformFont& operator=(const PlatformFont&) = delete;

    int UnitsPerEm() const;
    UInt32 GlyphIndex(UInt32 character) const;
    // Whole-point metrics at the size, rounded to nearest.
    PlatformFontInfo Metrics(float size) const;
    // The kerning of two characters in ems; 0 when the font has none for them.
    float Kerning(UInt32 first, UInt32 second) const;
    // The character's outline at the size in points, y pointing down, each contour ending in an
    // explicit close. 0 on success, -1 when the font has no glyph for it, -2 when it cannot be
    // loaded, else the value a callback returned.
    long Outline(UInt32 character, float size, const PlatformOutlineSink& sink, void* data,
                 PlatformGlyphMetrics& metrics) const;
    // The character drawn anti-aliased at the size in pixels; false when the font has no glyph
    // for it or it cannot be drawn.
    bool Render(UInt32 character, float size, PlatformGlyphBitmap& out) const;
    // The character's advance at the size, in pixels; 0 when the font has no glyph for it.
    float Advance(UInt32 character, float size) const;
    // The bytes of an sfnt table; false when the font has no such table.
    bool Table(UInt32 tag, std::vector<UInt8>& bytes) const;

private:
    struct Impl;
    explicit PlatformFont(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};
