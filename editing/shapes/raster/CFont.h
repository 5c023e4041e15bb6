// The outline fonts of interface text: a face's glyph outlines (read through the platform's
// font reader) kept as shapes, filled with exact-area coverage by the scan converter and
// composited in a flat colour into 32-bit pictures, with advances and pair kerning per point
// and a glyph cache of coverage for the sizes interface text uses most. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "core/geometry/FixedGeometry.h"
#include "platform/core/MacTypes.h"

class CShape;
class PlatformFont;
class CScanConverterBase;

class CFont {
public:
    // The plain face of the family (case ignored); null when it is not installed.
    static std::unique_ptr<CFont> Load(const std::string& family);
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    const std::string& Family() const { return mFamily; }
    // The glyph's advance vector, 16.16 pixels per point; zero for a code without a glyph.
    CFixedVector2 GetMetrics(UInt32 code);
    // The pair's kerning, 16.16 pixels per point.
    Fixed GetKerningOffset(UInt32 first, UInt32 second);
    // The glyph's outline in pixels per point (y down, origin on the baseline); null without
    // one. Owned by the font.
    CShape* BeginUsingShapes(UInt32 code);
    void EndUsingShapes(UInt32) {}

    // The glyph filled through transform (outline pixels per point to picture pixels) in the
    // colour with the opacity (16.16, above 1.0 strengthens partial coverage) and the
    // compositing mode; the whole picture is the clip.
    void DrawGlyph(CPicture* picture, UInt32 code, const CAffine2D& transform, CPixel colour,
                   Fixed opacity, short mode);
    // The glyph at a whole size in points at position (16.16, baseline origin, whole vertical),
    // drawn from the cache (made on first use for that code, size and horizontal fraction);
    // the position is advanced.
    void CachedDrawCharacter(CPicture* picture, UInt32 code, Fixed size, CFixedPoint2& position,
                             CPixel colour, Fixed opacity, short mode);
    long CachedGlyphs() const { return long(mCache.size()); }

    // Coverage of one glyph: rows of width values in 1/65536 of a pixel, the first at
    // (left, top) of the picture.
    struct Coverage {
        long left = 0, top = 0, width = 0, height = 0;
        std::vector<Fixed> values;
    };
    bool RenderCoverage(UInt32 code, const CAffine2D& transform, Coverage& out);

private:
    CFont() = default;
    struct Glyph {
        bool loaded = false;
        CShape* shape = nullptr;
        CFixedVector2 advance{0, 0};
    };
    Glyph& GlyphOf(UInt32 code);

    std::string mFamily;
    std::unique_ptr<PlatformFont> mFace;
    std::map<UInt32, Glyph> mGlyphs;
    std::map<std::tuple<UInt32, Fixed, Fixed>, Coverage> mCache;
};

// Composites coverage placed at (dx, dy) more into the picture, clipped to it.
void CompositeCoverage(CPicture* picture, const CFont::Coverage& c, long dx, long dy,
                       CPixel colour, Fixed opacity, short mode);
