/*
 * Renders a line with FreeType in two passes. The first walks the codes with a fractional pen and
 * keeps a copy of each glyph's bitmap, so the face can be released early; the second finds the box
 * around the copies and adds their coverage into it. The result is false when the box stays empty,
 * which also covers a size the face refuses.
 */
#include "tests/support/platform/GlyphTesting.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

struct placed {
    int x, y, width, rows, pitch;
    std::vector<UInt8> bits;
};

}  // namespace

bool RenderReferenceLine(const std::string& path, int faceIndex, double pixelsPerEm,
                         const std::vector<UInt32>& codes, ReferenceLine& out) {
    out = ReferenceLine{};
    // Written as a negation so that a NaN size is refused too.
    if (!(pixelsPerEm > 0 && pixelsPerEm < 4096)) return false;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), faceIndex, &face) != 0) {
        FT_Done_FreeType(lib);
        return false;
    }
    std::vector<placed> glyphs;
    // In 26.6 units at 72 dpi a point is a pixel: 12.5 pixels become 800.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(pixelsPerEm * 64)), 72, 72) == 0) {
        double pen = 0;
        FT_UInt previous = 0;
        for (UInt32 code : codes) {
            const FT_UInt index = FT_Get_Char_Index(face, code);
            // Index 0 is the missing glyph, and previous is 0 at the line's start: no kerning for
            // either.
            if (previous && index && FT_HAS_KERNING(face)) {
                FT_Vector k{0, 0};
                if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &k) == 0)
                    pen += double(k.x) / 64.0;
            }
            previous = index;
            // The pen's fraction moves the outline before it is rendered.
            const double whole = std::floor(pen);
            // A pen at 10.25 gives whole 10 and a shift of 16 sixty-fourths.
            FT_Vector shift{FT_Pos(std::lround((pen - whole) * 64)), 0};
            FT_Set_Transform(face, nullptr, &shift);
            if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
            const FT_GlyphSlot g = face->glyph;
            placed p{int(whole) + g->bitmap_left, -g->bitmap_top, int(g->bitmap.width),
                     int(g->bitmap.rows), g->bitmap.pitch, {}};
            if (p.pitch < 0) continue;  // bottom-up bitmaps are not rendered by outlines
            p.bits.assign(g->bitmap.buffer, g->bitmap.buffer + size_t(p.pitch) * size_t(p.rows));
            glyphs.push_back(std::move(p));
            pen += double(g->advance.x) / 64.0;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const placed& p : glyphs) {
        // A space has an empty bitmap and must not widen the box.
        if (!p.width || !p.rows) continue;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x + p.width);
        y1 = std::max(y1, p.y + p.rows);
    }
    if (x0 >= x1 || y0 >= y1) return false;
    out.left = x0;
    out.top = y0;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.coverage.assign(size_t(out.width) * size_t(out.height), 0);
    for (const placed& p : glyphs)
        for (int r = 0; r < p.rows; ++r)
            for (int c = 0; c < p.width; ++c) {
                UInt8& to = out.coverage[size_t((p.y + r - y0) * out.width + (p.x + c - x0))];
                // Overlapping glyphs add up and stop at 255: 200 and 100 give 255.
                to = UInt8(std::min(255, int(to) + int(p.bits[size_t(r * p.pitch + c)])));
            }
    return true;
}
