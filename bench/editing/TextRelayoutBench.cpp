// One character typed into the middle of a text of 1,023 bytes: the text placement builds the
// new glyph and lays every line out again, building again the contours of the glyphs that
// moved (the rest of the typed line) and keeping the others. The floor, in the same run: a font library loading and decomposing the same 1,023
// outlines alone, with no layout or contour building. The counter is the time per keystroke of
// ours over the floor's (time_ours_over_outline_floor, the ours-over-peer ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/fonts/FontList.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/text/DTShape.h"
#include "editing/text/TextPlacement.h"

#ifdef LUMIVAR_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

namespace {

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

double elapsed(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// 1,022 bytes of lines of words; with the typed character the text is at its limit.
std::string Text() {
    const std::string words = "Painters mix colour on a palette and lay down a wash. ";
    std::string s;
    while (s.size() < 1022) s += (s.size() / 60 % 2) ? words : "Glazes follow\r";
    s.resize(1022);
    return s;
}

#ifdef LUMIVAR_HAVE_FREETYPE
int Count(const FT_Vector*, void* n) {
    ++*static_cast<long*>(n);
    return 0;
}
int Count2(const FT_Vector*, const FT_Vector*, void* n) { return Count(nullptr, n); }
int Count3(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* n) {
    return Count(nullptr, n);
}
#endif

void BM_TypeIntoFullTextVersusOutlineFloor(benchmark::State& state) {
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    MakeSharedDTBezierEvaluator();
    CFontList list(TFontList::GetFontList(), the_scan_converter);
    CFont* font = list.LoadFont("DejaVu Sans");
    if (!font || font->Name() != "DejaVu Sans") {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    DTCurveTransformation curve;
    CPixel black;
    black.Put(0);
    CTextPlacement placement(nullptr, font, black, curve);
    placement.InitBasePoint(Vector2D(0, 0));
    const std::string text = Text();
    placement.PasteInner(text.c_str(), false);
    double ours = 0, peer = 0;
    long strokes = 0;
#ifdef LUMIVAR_HAVE_FREETYPE
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, kFace, 0, &face);
    FT_Set_Char_Size(face, 0, FT_F26Dot6(font->PlatformFont()->GetSize() * 64), 72, 72);
    FT_Outline_Funcs funcs{Count, Count, Count2, Count3, 0, 0};
    long segments = 0;
#endif
    for (auto _ : state) {
        placement.SetCaretPos(511);
        DTBounds redraw;
        auto t0 = std::chrono::steady_clock::now();
        placement.AddAnotherCharacter('e', redraw, false);
        ours += elapsed(t0);
        placement.DeleteLastCharacter(false);  // untimed: back to 1,022 bytes
        ++strokes;
#ifdef LUMIVAR_HAVE_FREETYPE
        t0 = std::chrono::steady_clock::now();
        for (unsigned char c : text + "e") {
            if (c == '\r') continue;
            if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
                FT_Outline_Decompose(&face->glyph->outline, &funcs, &segments);
        }
        peer += elapsed(t0);
#endif
    }
    benchmark::DoNotOptimize(placement.characters.size());
    state.counters["keystrokes_per_second_ours"] = double(strokes) / ours;
#ifdef LUMIVAR_HAVE_FREETYPE
    benchmark::DoNotOptimize(segments);
    state.counters["keystrokes_per_second_outline_floor"] = double(strokes) / peer;
    state.counters["time_ours_over_outline_floor"] = ours / peer;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
#endif
}
BENCHMARK(BM_TypeIntoFullTextVersusOutlineFloor)->Unit(benchmark::kMillisecond);

}  // namespace
