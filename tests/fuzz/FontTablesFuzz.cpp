// Hostile font files: every table, name, character map and glyph read stays inside the data,
// and a decoded glyph is as large as it says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/fonts/GlyphOutline.h"
#include "platform/core/MacMemory.h"

namespace {

// Takes an outline only after a successful read: the counts are checked first, since a negative
// one would pass the size tests below. Handles may be larger than the counts need, never smaller.
void checkOutline(const GlyphOutline& o) {
    if (o.contourCount < 0 || o.pointCount < 0) std::abort();
    if (GetHandleSize(o.endPoints) < Size(o.contourCount) * Size(sizeof(SInt16)) ||
        GetHandleSize(o.x) < Size(o.pointCount) * Size(sizeof(Fixed)) ||
        GetHandleSize(o.y) < Size(o.pointCount) * Size(sizeof(Fixed)) ||
        GetHandleSize(o.onCurve) < Size(o.pointCount))
        std::abort();
    // Contours end in order, inside the points.
    const auto* ends = reinterpret_cast<const SInt16*>(*o.endPoints);
    // Equal ends pass, falling ones do not: with 8 points, ends 3, 3, 7 are accepted, while 3, 2
    // or a last end of 8 aborts.
    SInt32 last = -1;
    for (SInt32 i = 0; i < o.contourCount; ++i) {
        if (ends[i] < last || ends[i] >= o.pointCount) std::abort();
        last = ends[i];
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The handle is asked for at exactly the input's length, so the font has no spare bytes behind
    // it.
    Handle font = NewHandle(Size(size));
    if (!font) return 0;
    if (size) std::memcpy(*font, data, size);
    char name[256];
    short length = 0;
    for (short id : {1, 2, 4, 6})
        if (GetIndexedFontName(font, true, id, -1, -1, -1, 255, name, &length) == kSfntNoErr &&
            (length < 0 || length > 255))
            std::abort();
    GlyphOutline outline;
    if (InitGlyphOutline(&outline)) {
        // One outline serves every call, so each glyph is decoded over the last one's leftovers.
        // Only 0x8140 needs more than one byte.
        for (unsigned short c : {0x41, 0x42, 0x43, 0x61, 0x30, 0x20, 0x8140})
            if (GetOutline(font, true, 0, c, &outline) == kSfntNoErr) checkOutline(outline);
        // Glyphs asked for by index need no character map to lead to them.
        for (UInt16 g = 0; g < 8; ++g)
            if (GetSimpleOutline(font, g, &outline) == kSfntNoErr) checkOutline(outline);
        KillGlyphOutline(&outline);
    }
    DisposeHandle(font);
    return 0;
}
