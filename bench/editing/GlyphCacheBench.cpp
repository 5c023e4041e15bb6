// A paragraph of ASCII drawn at 12 and 24 pixels into a 32-bit picture: our glyph cache through
// CachedDrawCharacter (its bitmaps built once, then composited) against a font library's small
// bitmap cache blitting and blending the same glyphs at the same pens, in the same run, one
// thread. Both caches are warm after the first pass; the counters are glyphs per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "core/fonts/FontList.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"

#ifdef LUMIVAR_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#endif

namespace {

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kParagraph =
    "The quick brown fox jumps over the lazy dog, then rests by the river bank while the sun "
    "sets slowly behind the hills. Painters mix colour on a palette, lay down a wash, and let "
    "it dry before the next glaze; 0123456789 (brackets) & symbols #@!? follow along.";
constexpr int kW = 1200, kH = 400;

double elapsed(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The lines of the paragraph at whole-pixel baselines, wrapped at the picture's width.
template <class Draw>
long DrawParagraph(int px, Draw draw) {
    // Each call of draw returns the x for the next character, so wrapping follows the advances of
    // whichever cache is drawing. At 12 pixels a line breaks once x passes 1164, between any two
    // characters, and baselines lie 16 apart starting at y = 16.
    long glyphs = 0;
    int line = 1;
    double x = 4;
    for (const char* s = kParagraph; *s; ++s) {
        if (x > kW - 3 * px) x = 4, ++line;
        x = draw(UInt32(static_cast<unsigned char>(*s)), x, line * (px + px / 3));
        ++glyphs;
    }
    return glyphs;
}

#ifdef LUMIVAR_HAVE_FREETYPE
// The manager calls this when it needs the face; the ID is ignored because face 0 of kFace is the
// only one used. The manager then owns the face.
FT_Error Requester(FTC_FaceID, FT_Library lib, FT_Pointer, FT_Face* face) {
    return FT_New_Face(lib, kFace, 0, face);
}
#endif

void BM_GlyphCacheVersusFreeTypeCache(benchmark::State& state) {
    const int px = int(state.range(0));
    // Created only when null, so the 24-pixel run reuses the converter of the 12-pixel run; the
    // font list below takes it.
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    MakeSharedBezierEvaluator();
    CFontList list(TFontList::GetFontList(), the_scan_converter);
    CFont* font = list.LoadFont("DejaVu Sans");
    // A font of another name is refused, as the peer reads DejaVu Sans from kFace and the two
    // would draw different shapes.
    if (!font || font->Name() != "DejaVu Sans") {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    CRect whole(0, 0, kH, kW);
    CPicture picture(&whole);
    CPixel white, ink;
    white.Put(0x00FFFFFF);
    ink.Put(0x00202020);
    const Fixed size = Fixed(px) << 16;
    double ours = 0, peer = 0;
    long glyphs = 0;
#ifdef LUMIVAR_HAVE_FREETYPE
    FT_Library lib = nullptr;
    FTC_Manager manager = nullptr;
    FTC_SBitCache sbits = nullptr;
    FT_Init_FreeType(&lib);
    // Zeros select FreeType's default limits on faces, sizes and bytes.
    FTC_Manager_New(lib, 0, 0, 0, Requester, nullptr, &manager);
    FTC_SBitCache_New(manager, &sbits);
    FTC_CMapCache cmaps = nullptr;
    FTC_CMapCache_New(manager, &cmaps);
    FTC_ImageTypeRec type;
    // Only a non-null token; the glyph and character map lookups must use the same one to reach
    // the same face.
    type.face_id = FTC_FaceID(1);
    type.width = FT_UShort(px);
    type.height = FT_UShort(px);
    type.flags = FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING | FT_LOAD_RENDER;
    std::vector<UInt32> bits(size_t(kH) * kW, 0x00FFFFFF);
#endif
    for (auto _ : state) {
        // Refilled outside the timing, so that every pass blends onto white and not onto the ink
        // of the last one.
        picture.Fill(white);
        auto t0 = std::chrono::steady_clock::now();
        glyphs += DrawParagraph(px, [&](UInt32 c, double x, int y) {
            // The pen is 16.16 fixed point: x = 4 becomes 262144. The x read back from it after
            // the call places the next character, fraction kept.
            CFixedPoint2 pen(long(x * 65536), long(y) << 16);
            font->CachedDrawCharacter(&picture, c, size, pen, ink, 0x10000, 0, nullptr);
            return pen.x / 65536.0;
        });
        ours += elapsed(t0);
#ifdef LUMIVAR_HAVE_FREETYPE
        std::fill(bits.begin(), bits.end(), 0x00FFFFFF);
        t0 = std::chrono::steady_clock::now();
        DrawParagraph(px, [&](UInt32 c, double x, int y) {
            const FT_UInt g = FTC_CMapCache_Lookup(cmaps, type.face_id, -1, c);
            FTC_SBit sb = nullptr;
            // A failed lookup leaves x where it was, though the character still counts. No node is
            // requested, so the bitmap is not locked and must be used before the next cache call.
            if (FTC_SBitCache_Lookup(sbits, &type, g, &sb, nullptr) != 0 || !sb) return x;
            const int left = int(x) + sb->left, top = y - sb->top;
            for (int r = 0; r < sb->height; ++r) {
                const int py = top + r;
                if (py < 0 || py >= kH) continue;
                const UInt8* src = sb->buffer + r * sb->pitch;
                UInt32* dst = &bits[size_t(py) * kW];
                for (int k = 0; k < sb->width; ++k) {
                    const int pxx = left + k;
                    if (pxx < 0 || pxx >= kW) continue;
                    const int a = src[k];
                    if (a == 0) continue;
                    const UInt32 d = dst[pxx];
                    UInt32 o = 0;
                    // The ink's grey moved toward by the coverage, without a division.
                    for (int sh = 0; sh <= 16; sh += 8) {
                        const int v = int((d >> sh) & 0xFF);
                        // a * 257 / 65536 stands in for a / 255, and 0x8000 rounds. On white, a =
                        // 255 gives 255 - 223 = 32, exactly the ink, and a = 128 gives 255 - 112 =
                        // 143.
                        o |= UInt32(v + (((0x20 - v) * a * 257 + 0x8000) >> 16)) << sh;
                    }
                    dst[pxx] = o;
                }
            }
            return x + sb->xadvance;
        });
        peer += elapsed(t0);
#endif
    }
    state.counters["glyphs_per_second_ours"] = double(glyphs) / ours;
#ifdef LUMIVAR_HAVE_FREETYPE
    // The count from our pass serves both rates, since DrawParagraph counts characters whatever
    // draw does.
    state.counters["glyphs_per_second_freetype_cache"] = double(glyphs) / peer;
    state.counters["time_ours_over_freetype_cache"] = ours / peer;
    // This also destroys both caches and the face, so it must come before the library is closed.
    FTC_Manager_Done(manager);
    FT_Done_FreeType(lib);
#endif
}
BENCHMARK(BM_GlyphCacheVersusFreeTypeCache)->Arg(12)->Arg(24)->Unit(benchmark::kMicrosecond);

}  // namespace
