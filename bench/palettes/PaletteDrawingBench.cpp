// The classic palettes' drawing against peers on the same pictures, one thread:
//   BM_PaletteRedrawVersusPixman  the offscreen passes of a 300 × 900 palette redraw (background,
//                                 40 masked icons blended over it, 40 icons copied, 30 fills,
//                                 the copy to a port) against pixman compositing the same
//                                 pictures (OVER, SRC, fills, SRC to the destination)
//   BM_ShadowVersusPixman         an outside shadow of softness 6 over a 300 × 900 area against
//                                 a pixman OVER pass of a shadow picture of that area
//   BM_LabelVersusFreeType        a label drawn through DrawCStr (glyph cache) against FreeType
//                                 rendering each glyph and blending its coverage at the pen
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/ObjectProcs.h"
#include "palettes/classic/PaletteDrawing.h"
#include "platform/qd/QDPorts.h"

#ifdef LUMIVAR_HAVE_PIXMAN
#include <pixman.h>
#endif
#ifdef LUMIVAR_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace {

constexpr short kHeight = 900, kWidth = 300, kIcon = 24;

// Seconds, for both sides of each comparison, so the unit cancels in the reported ratios.
double elapsed(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// An icon whose transparency runs from opaque at the centre to clear at the corners.
pic_handle make_icon() {
    pic_handle icon = make_new_pic(kIcon, kIcon);
    UInt32* p = pic_pixels(icon);
    for (int y = 0; y < kIcon; ++y)
        for (int x = 0; x < kIcon; ++x) {
            // Steps across plus steps down from the centre, times 11 and capped at 255. The centre
            // (12, 12) gives 0, and the corner (0, 0) gives 24 * 11 = 264, held to 255 so that it
            // cannot spill out of the top byte.
            const int d = std::abs(x - kIcon / 2) + std::abs(y - kIcon / 2);
            const UInt32 t = UInt32(std::min(255, d * 11));
            // The top byte is transparency, not opacity: 0 is opaque. The colour ramps peak at 23
            // * 10 = 230, so they stay within their bytes.
            p[y * kIcon + x] = t << 24 | UInt32(x * 10) << 16 | UInt32(y * 10) << 8 | 0x40;
        }
    return icon;
}

// Ten icons to a row, 29 apart across and 30 apart down. Index 79 gives top 218 and left 265, so
// all 80 cells lie inside the picture without overlapping. The remainder leaves these columns
// unchanged, as 265 is below 276.
Rect icon_at(int i) {
    const short top = short(8 + (i / 10) * 30), left = short(4 + (i % 10) * 29);
    return Rect{top, short(left % (kWidth - kIcon)), short(top + kIcon),
                short(left % (kWidth - kIcon) + kIcon)};
}

void BM_PaletteRedrawVersusPixman(benchmark::State& state) {
    pic_handle icon = make_icon();
    pic_handle pic = make_new_pic(kHeight, kWidth);
    const Rect whole{0, 0, kHeight, kWidth}, iconRect{0, 0, kIcon, kIcon};
    GWorldPtr port = nullptr;
    NewGWorld(&port, 32, &whole);
    double ours = 0, peer = 0;
#ifdef LUMIVAR_HAVE_PIXMAN
    std::vector<UInt32> iconPremultiplied(size_t(kIcon) * kIcon), dstBits(size_t(kHeight) * kWidth),
        portBits(size_t(kHeight) * kWidth);
    for (size_t i = 0; i < iconPremultiplied.size(); ++i) {
        // Pixman expects opacity in the top byte and colours already multiplied by it, so
        // transparency is inverted and each channel scaled, with 127 added to round to nearest. At
        // x = 20, y = 12 the transparency is 88 and the opacity 167, so red 200 becomes (33400 +
        // 127) / 255 = 131.
        const UInt32 v = pic_pixels(icon)[i], a = 255 - (v >> 24);
        auto mul = [a](UInt32 c) { return (c * a + 127) / 255; };
        iconPremultiplied[i] = a << 24 | mul((v >> 16) & 0xFF) << 16 | mul((v >> 8) & 0xFF) << 8 |
                               mul(v & 0xFF);
    }
    // Pixman draws straight from and into the vectors' memory without copying it, so they must
    // neither be resized nor destroyed while the images exist. The stride is in bytes, hence the
    // 4.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kIcon, kIcon,
                                                   iconPremultiplied.data(), kIcon * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, dstBits.data(),
                                                   kWidth * 4);
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight,
                                                   portBits.data(), kWidth * 4);
    // Pixman colours have 16 bits per channel. The red matches the 0x00C02020 of our own fills in
    // its high bytes.
    const pixman_color_t grey{0xB9B9, 0xB9B9, 0xB9B9, 0xFFFF}, red{0xC000, 0x2000, 0x2000, 0xFFFF};
#endif
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        background_fill(pic, 0, 0);
        // Indices 0 to 39 fill the upper four rows of cells and 40 to 79 the next four, so the
        // blended icons and the copied ones never cover each other.
        for (int i = 0; i < 40; ++i) {
            const Rect r = icon_at(i);
            masked_pic_to_pic_general(icon, &iconRect, pic, &r);
        }
        for (int i = 40; i < 80; ++i) {
            const Rect r = icon_at(i);
            unmasked_pic_to_pic_general(icon, &iconRect, pic, &r);
        }
        // Bars four pixels high, the last from row 843 to 847. They cross some of the icons, so
        // they have to come after them, as they do in the peer's passes.
        for (int i = 0; i < 30; ++i) {
            const Rect r{short(i * 29 + 2), 10, short(i * 29 + 6), 290};
            fill_pic_rect(pic, &r, 0x00C02020);
        }
        // draw_pic has no destination argument and draws into the current port. The previous port
        // is put back each round, so the bench's own port is not current when it is disposed of at
        // the end.
        GrafPtr saved = CurrentPort();
        SetPort(port);
        draw_pic(pic, &whole);
        SetPort(saved);
        ours += elapsed(t0);
#ifdef LUMIVAR_HAVE_PIXMAN
        t0 = std::chrono::steady_clock::now();
        pixman_rectangle16_t all{0, 0, kWidth, kHeight};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, dst, &grey, 1, &all);
        for (int i = 0; i < 40; ++i) {
            const Rect r = icon_at(i);
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, r.left, r.top,
                                     kIcon, kIcon);
        }
        for (int i = 40; i < 80; ++i) {
            const Rect r = icon_at(i);
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, r.left, r.top,
                                     kIcon, kIcon);
        }
        for (int i = 0; i < 30; ++i) {
            // The same bar in the other layout: x, y, width, height here, against top, left,
            // bottom, right in Rect. Columns 10 to 290 become x 10 and width 280.
            pixman_rectangle16_t bar{10, int16_t(i * 29 + 2), 280, 4};
            pixman_image_fill_rectangles(PIXMAN_OP_SRC, dst, &red, 1, &bar);
        }
        pixman_image_composite32(PIXMAN_OP_SRC, dst, nullptr, out, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        peer += elapsed(t0);
#endif
    }
#ifdef LUMIVAR_HAVE_PIXMAN
    // Released while the vectors they point into are still alive.
    pixman_image_unref(src);
    pixman_image_unref(dst);
    pixman_image_unref(out);
    state.counters["time_ours_over_pixman"] = ours / peer;
#endif
    DisposeGWorld(port);
    dispose_pic(pic);
    dispose_pic(icon);
}
BENCHMARK(BM_PaletteRedrawVersusPixman)->Unit(benchmark::kMillisecond);

void BM_ShadowVersusPixman(benchmark::State& state) {
    pic_handle pic = make_new_pic(kHeight, kWidth);
    // The rectangle is inset by 10 on every side, leaving room inside the picture for a shadow
    // that falls outside it.
    const Rect whole{0, 0, kHeight, kWidth}, r{10, 10, short(kHeight - 10), short(kWidth - 10)};
    fill_pic_rect(pic, &whole, 0x00FFFFFF);
    // Built once before the loop, so the table's cost stays out of the shadow's time.
    compute_shadow_kernal_table();
    double ours = 0, peer = 0;
#ifdef LUMIVAR_HAVE_PIXMAN
    // Black at about half opacity. With colours multiplied by opacity, black stays 0 in every
    // channel, so only the top byte is set.
    std::vector<UInt32> shadow(size_t(kHeight) * kWidth, 0x80000000u), bits(size_t(kHeight) * kWidth,
                                                                           0xFFFFFFFFu);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, shadow.data(),
                                                   kWidth * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, bits.data(),
                                                   kWidth * 4);
#endif
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        render_outside_shadow(&r, 3, 3, 6, 0x8000, pic, &whole, false);
        ours += elapsed(t0);
#ifdef LUMIVAR_HAVE_PIXMAN
        t0 = std::chrono::steady_clock::now();
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        peer += elapsed(t0);
#endif
        // Back to white, outside both timed spans. Otherwise each shadow would be drawn over the
        // one from the round before.
        fill_pic_rect(pic, &whole, 0x00FFFFFF);
    }
#ifdef LUMIVAR_HAVE_PIXMAN
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.counters["time_ours_over_pixman"] = ours / peer;
#endif
    dispose_pic(pic);
}
BENCHMARK(BM_ShadowVersusPixman)->Unit(benchmark::kMicrosecond);

constexpr const char* kLabel = "Brush Size: 12.5 px  Opacity 100%";

void BM_LabelVersusFreeType(benchmark::State& state) {
    init_object_procs();
    // The name is compared as well as the pointer, so a different font returned in its place does
    // not get measured. The early return comes before anything that would need freeing.
    CFont* font = the_font_list ? the_font_list->LoadFont("DejaVu Sans") : nullptr;
    if (!font || font->Name() != "DejaVu Sans") {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    constexpr int kH = 20, kW = 260;
    std::vector<UInt32> pixels(size_t(kH) * kW, 0x00B9B9B9);
    CPicture picture;
    // The picture draws into the vector's memory, so pixels must keep its size and outlive the
    // drawing. Height comes before width.
    picture.Init(kH, kW, reinterpret_cast<CPixel*>(pixels.data()));
    double ours = 0, peer = 0;
#ifdef LUMIVAR_HAVE_FREETYPE
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face);
    // The size is in 64ths of a point, and at 72 dpi a point is one pixel, so this asks for 10
    // pixels per em.
    if (face) FT_Set_Char_Size(face, 0, 10 * 64, 72, 72);
    std::vector<UInt32> bits(size_t(kH) * kW, 0x00B9B9B9);
#endif
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Positions are 16.16 fixed point: x = 2 with the baseline at row 14. The peer starts at
        // the same place, with its pen at 2 * 64 and its rows measured from 14.
        CFixedPoint2 at(2 << 16, 14 << 16);
        DrawCStr(&picture, font, kLabel, 10 << 16, at, 0x00000000, 0x13000, 0, false);
        ours += elapsed(t0);
#ifdef LUMIVAR_HAVE_FREETYPE
        t0 = std::chrono::steady_clock::now();
        if (face) {
            // The pen counts in 64ths of a pixel. Glyphs are placed at whole pixels by pen >> 6,
            // but the fraction stays in the pen, so rounding does not build up along the label:
            // 150 draws at column 2 and carries 22 on.
            FT_Pos pen = 2 * 64;
            FT_UInt previous = 0;
            for (const char* s = kLabel; *s; ++s) {
                const FT_UInt g = FT_Get_Char_Index(face, FT_ULong(*s));
                // Glyph index 0 means the face lacks the character, and previous is 0 before the
                // first one, so kerning is looked up only between two real glyphs.
                if (previous && g) {
                    FT_Vector k;
                    FT_Get_Kerning(face, previous, g, FT_KERNING_UNFITTED, &k);
                    pen += k.x;
                }
                FT_Set_Transform(face, nullptr, nullptr);
                // Rendering leaves the coverage in the face's single glyph slot, which the next
                // load overwrites, so the glyph is blended and its advance read before moving on.
                // Without hinting, the advance keeps its fraction.
                if (FT_Load_Glyph(face, g, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
                    const FT_Bitmap& b = face->glyph->bitmap;
                    const int left = int(pen >> 6) + face->glyph->bitmap_left;
                    // bitmap_top counts rows upward from the baseline while picture rows count
                    // downward, hence the subtraction: a glyph reaching 7 rows above the baseline
                    // starts at row 14 - 7 = 7.
                    const int top = 14 - face->glyph->bitmap_top;
                    for (int y = 0; y < int(b.rows); ++y)
                        for (int x = 0; x < int(b.width); ++x) {
                            const int px = left + x, py = top + y;
                            if (px < 0 || py < 0 || px >= kW || py >= kH) continue;
                            // Rows are stepped by pitch, not width, since a bitmap row may carry
                            // padding. Each byte is one pixel's coverage from 0 to 255.
                            const UInt32 a = b.buffer[y * b.pitch + x];
                            UInt32& d = bits[size_t(py) * kW + px];
                            UInt32 o = 0;
                            // The text is black, so its own term is zero and only the background's
                            // share remains. Over 0xB9 (185), coverage 128 leaves 185 * 127 / 255
                            // = 92, and 255 leaves 0. The top byte comes out 0.
                            for (int sh = 0; sh <= 16; sh += 8)
                                o |= (((d >> sh) & 0xFF) * (255 - a) / 255) << sh;
                            d = o;
                        }
                    pen += face->glyph->advance.x;
                }
                previous = g;
            }
        }
        peer += elapsed(t0);
#endif
    }
#ifdef LUMIVAR_HAVE_FREETYPE
    // The face goes first because it belongs to the library: FT_Done_FreeType destroys the faces
    // still open, and the pointer would then be stale.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    state.counters["time_ours_over_freetype"] = ours / peer;
#endif
}
BENCHMARK(BM_LabelVersusFreeType)->Unit(benchmark::kMicrosecond);

}  // namespace
