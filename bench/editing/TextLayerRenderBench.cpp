// A whole text layer of 1,023 bytes drawn into a 1,024 × 768 window at 100 % and at 400 %: the
// text object maps every glyph's contours at each redraw and, at a view it has drawn before,
// replays their kept coverage into the window's pixels (the first redraw scans them). The peer, in the same run: a font library rasterising the same
// characters at the same size and blending their bitmaps into a buffer of the same size. The
// counter is the time per redraw of ours over the peer's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/fonts/FontList.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/text/CText.h"
#include "editing/text/DTShape.h"
#include "editing/text/TextPlacement.h"

#ifdef LUMIVAR_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace {

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kWidth = 1024, kHeight = 768;

double elapsed(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// 1,023 bytes in lines of about 60 characters.
std::string Text() {
    const std::string words = "Painters mix colour on a palette and lay down a wash. ";
    std::string s;
    while (s.size() < 1023) {
        s += words;
        if (s.size() % 120 < words.size()) s += '\r';
    }
    s.resize(1023);
    return s;
}

#ifdef LUMIVAR_HAVE_FREETYPE
// The peer: each character rasterised at the size and its coverage blended in black over the
// buffer along the lines, the pen moved by the font's advances.
void PeerRender(FT_Face face, const std::string& text, double line, std::vector<UInt32>& pixels) {
    double x = 10, y = line;
    for (unsigned char c : text) {
        if (c == '\r') {
            x = 10;
            y += line;
            continue;
        }
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        const int left = int(x) + g->bitmap_left, top = int(y) - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; ++r) {
            const int py = top + int(r);
            if (py < 0 || py >= kHeight) continue;
            const unsigned char* cov = g->bitmap.buffer + long(r) * g->bitmap.pitch;
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int px = left + int(col);
                if (px < 0 || px >= kWidth || !cov[col]) continue;
                UInt32& p = pixels[size_t(py) * kWidth + size_t(px)];
                const UInt32 a = cov[col], keep = 255 - a;
                const UInt32 r8 = ((p >> 16) & 0xFF) * keep / 255, g8 = ((p >> 8) & 0xFF) * keep / 255,
                             b8 = (p & 0xFF) * keep / 255;
                p = (p & 0xFF000000u) | r8 << 16 | g8 << 8 | b8;
            }
        }
        x += double(g->advance.x) / 64.0;
    }
}
#endif

void BM_TextLayerRedrawVersusGlyphRasteriser(benchmark::State& state) {
    const int zoom = int(state.range(0));
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    MakeSharedDTBezierEvaluator();
    CFontList list(TFontList::GetFontList(), the_scan_converter);
    CFontList* kept = the_font_list;
    the_font_list = &list;
    CFont* font = list.LoadFont("DejaVu Sans");
    if (!font || font->Name() != "DejaVu Sans") {
        the_font_list = kept;
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    text_cruiser* layer = new_text(Fixed(10 << 16), Fixed(30 << 16), nullptr, nullptr);
    if (!layer) {
        the_font_list = kept;
        state.SkipWithError("no text layer");
        return;
    }
    CText* t = layer->text;
    t->ChangeFont(font);
    t->ChangeText(Text());
    std::vector<UInt32> window(size_t(kWidth) * kHeight);
    DTAffine2D view;
    view.Init(float(zoom), 0.0f, 0.0f, float(zoom), 0.0f, 0.0f);
    const Rect clip{0, 0, kHeight, kWidth};
    double ours = 0, peer = 0;
    long redraws = 0;
#ifdef LUMIVAR_HAVE_FREETYPE
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, kFace, 0, &face);
    // The em our text stands at: 36 units of the placement's scale, in window pixels.
    const double em = 36.0 * t->placement->fMaster.scale * zoom;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(em + 0.5));
    std::vector<UInt32> other(window.size());
#endif
    for (auto _ : state) {
        std::fill(window.begin(), window.end(), 0x00FFFFFFu);
        auto t0 = std::chrono::steady_clock::now();
        t->Render(view, window.data(), kWidth, kHeight, clip, false);
        ours += elapsed(t0);
        ++redraws;
#ifdef LUMIVAR_HAVE_FREETYPE
        std::fill(other.begin(), other.end(), 0x00FFFFFFu);
        t0 = std::chrono::steady_clock::now();
        PeerRender(face, Text(), em * 1.15, other);
        peer += elapsed(t0);
#endif
    }
    benchmark::DoNotOptimize(window.data());
    state.counters["redraws_per_second_ours"] = double(redraws) / ours;
#ifdef LUMIVAR_HAVE_FREETYPE
    benchmark::DoNotOptimize(other.data());
    state.counters["redraws_per_second_glyph_rasteriser"] = double(redraws) / peer;
    state.counters["time_ours_over_glyph_rasteriser"] = ours / peer;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
#endif
    delete layer->text;
    layer->text = nullptr;
    dispose_cruiser(layer);
    the_font_list = kept;
}
BENCHMARK(BM_TextLayerRedrawVersusGlyphRasteriser)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
