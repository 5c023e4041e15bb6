// Glyph outlines of a sans-serif face (the printable ASCII characters at 12, 24 and 200 pixels)
// and a 500-segment polyline stroked 6 pixels wide with round joins, rasterised into an 8-bit
// buffer: our shape renderers through the scan converter and, when they are found, a font
// library's anti-aliasing rasteriser (direct spans) and cairo filling and stroking into an A8
// surface; same process, one thread, the same outlines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "editing/shapes/raster/COutline.h"
#include "editing/shapes/raster/ShapeRenderers.h"

#ifdef LUMIVAR_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include FT_GLYPH_H
#endif
#ifdef LUMIVAR_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

// The side doubles as the row stride and as the height that turns FreeType's upward y into the
// buffer's downward y, so the path conversion, the span writer and the masks must all use this one
// value.
constexpr int kSide = 512;  // the buffer every glyph and the stroke are drawn into
constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An outline in pixels, y downward, as move / line / cubic commands.
struct Path {
    enum Op { kMove, kLine, kCubic };
    // A move or a line fills only index 0. A cubic has its two control points at 0 and 1 and its
    // end point at 2, so the index of a command's end depends on its op.
    struct Cmd {
        Op op;
        double x[3], y[3];
    };
    std::vector<Cmd> cmds;
};

double elapsed(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One CShape per contour, the first holding the others. The face's outer contours run
// clockwise as the glyph is seen, which the y flip keeps: as the converter wants them.
CShape* ToShape(const Path& p) {
    // The first command must be a move: cur stays null until one opens a contour, and the line and
    // curve branches use it unchecked.
    CShape* top = nullptr;
    CShape* cur = nullptr;
    // Pixels become 16.16 fixed point, rounded to nearest: 2.5 gives 163840.
    auto fx = [](double v) { return long(std::lround(v * 65536)); };
    // Ends the open contour and files it as the top shape or as a child of it. With no contour
    // open it does nothing, so the first move passes through and an empty path yields null, which
    // the callers test for.
    auto finish = [&]() {
        if (!cur) return;
        cur->AddEnd();
        if (!top)
            top = cur;
        else
            top->children.PushBack(cur);
        cur = nullptr;
    };
    for (const Path::Cmd& c : p.cmds) {
        if (c.op == Path::kMove) {
            finish();
            cur = new CShape;
            cur->AddStart();
            cur->AddMoveTo(CFixedPoint2(fx(c.x[0]), fx(c.y[0])));
        } else if (c.op == Path::kLine) {
            cur->AddLineTo(CFixedPoint2(fx(c.x[0]), fx(c.y[0])));
        } else {
            cur->AddCurveTo(CFixedPoint2(fx(c.x[0]), fx(c.y[0])),
                            CFixedPoint2(fx(c.x[1]), fx(c.y[1])),
                            CFixedPoint2(fx(c.x[2]), fx(c.y[2])));
        }
    }
    // No move follows the last contour, so it has to be ended here, before the bounds are
    // computed.
    finish();
    if (top) top->ComputeBounds();
    return top;
}

#ifdef LUMIVAR_HAVE_FREETYPE
FT_Library library() {
    // Initialised once, on the first call, and shared by all the outlines, faces and strokers made
    // here.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

struct Glyph {
    Path path;
    // FT_Outline holds pointers to its arrays, so copying a Glyph shares them. The cached copy
    // relies on them after the local one in glyphs() is gone; calling FT_Outline_Done on either
    // would leave the other dangling.
    FT_Outline outline;  // owned copy, placed like the path
};

// The glyphs of the face at the size, each placed with its top-left near (2, 2).
std::vector<Glyph>* glyphs(int px) {
    static std::vector<Glyph> cache[3];
    // The sizes 12 and 24 have slots of their own and any other size goes to slot 2, which serves
    // 200. A further size needs another slot, or it would get the glyphs already cached there.
    const int slot = px == 12 ? 0 : px == 24 ? 1 : 2;
    if (!cache[slot].empty()) return &cache[slot];
    FT_Face face = nullptr;
    if (FT_New_Face(library(), kFace, 0, &face)) return nullptr;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    // Codes 33 to 126, at most 94 glyphs; the space is left out, having no outline to draw.
    for (char ch = 33; ch < 127; ++ch) {
        // Without hinting the outline is scaled but not fitted to the pixel grid, and without
        // bitmaps the slot holds an outline even where the face embeds a strike. A character that
        // fails to load is passed over, so later counts use the vector's size.
        if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) continue;
        // This outline belongs to the face's glyph slot, which the next FT_Load_Char overwrites;
        // hence the copy below.
        FT_Outline& o = face->glyph->outline;
        FT_BBox box;
        FT_Outline_Get_CBox(&o, &box);
        Glyph g{};
        FT_Outline_New(library(), FT_UInt(o.n_points), o.n_contours, &g.outline);
        FT_Outline_Copy(&o, &g.outline);
        // Units are 1/64 pixel, so 128 is two pixels: the control box's lower left corner goes to
        // (2, 2) with y upward. In the path the glyph's bottom then lies at y = 512 - 2 = 510.
        FT_Outline_Translate(&g.outline, 128 - box.xMin, 128 - box.yMin);
        // Our path: y downward from the buffer's top, so that the glyph lies at the same pixels.
        FT_Outline_Funcs funcs{};
        // FreeType takes plain function pointers, so the lambdas capture nothing and reach the
        // path through the user pointer. Returning 0 lets the decomposition go on; any other value
        // would stop it.
        funcs.move_to = [](const FT_Vector* to, void* u) {
            static_cast<Path*>(u)->cmds.push_back(
                {Path::kMove, {to->x / 64.0}, {kSide - to->y / 64.0}});
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* u) {
            static_cast<Path*>(u)->cmds.push_back(
                {Path::kLine, {to->x / 64.0}, {kSide - to->y / 64.0}});
            return 0;
        };
        // Raises a quadratic curve to the equal cubic: each control point lies two thirds of the
        // way from an end point to the conic's control. With x0 = 0, cx = 3 and x3 = 6 the
        // controls are 2 and 4. The start point is the end of the previous command, which exists
        // because every contour begins with move_to.
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
            auto* p = static_cast<Path*>(u);
            const Path::Cmd& last = p->cmds.back();
            const int k = last.op == Path::kCubic ? 2 : 0;
            const double x0 = last.x[k], y0 = last.y[k];
            const double cx = c->x / 64.0, cy = kSide - c->y / 64.0;
            const double x3 = to->x / 64.0, y3 = kSide - to->y / 64.0;
            p->cmds.push_back({Path::kCubic,
                               {x0 + 2.0 / 3 * (cx - x0), x3 + 2.0 / 3 * (cx - x3), x3},
                               {y0 + 2.0 / 3 * (cy - y0), y3 + 2.0 / 3 * (cy - y3), y3}});
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to,
                            void* u) {
            static_cast<Path*>(u)->cmds.push_back(
                {Path::kCubic,
                 {c1->x / 64.0, c2->x / 64.0, to->x / 64.0},
                 {kSide - c1->y / 64.0, kSide - c2->y / 64.0, kSide - to->y / 64.0}});
            return 0;
        };
        // Runs after the translation, so that the path and the outline describe the same position.
        FT_Outline_Decompose(&g.outline, &funcs, &g.path);
        cache[slot].push_back(g);
    }
    FT_Done_Face(face);
    return &cache[slot];
}

struct SpanTarget {
    unsigned char* buffer;
};

void gray_spans(int y, int count, const FT_Span* spans, void* user) {
    // FreeType counts rows from the bottom: y = 0 is written to row 511 and y = 511 to row 0.
    // Spans overwrite their pixels and leave the others as they were, so a caller that compares
    // buffers must clear them first.
    unsigned char* row = static_cast<SpanTarget*>(user)->buffer + size_t(kSide - 1 - y) * kSide;
    for (int i = 0; i < count; ++i) std::memset(row + spans[i].x, spans[i].coverage, spans[i].len);
}

void render_peer(FT_Outline* o, unsigned char* buffer) {
    SpanTarget t{buffer};
    FT_Raster_Params params{};
    params.source = o;
    // Direct mode sends the spans to the callback instead of a bitmap. The clip box then keeps
    // them within 0 to 511 both ways, on which the unchecked memset in gray_spans depends.
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = gray_spans;
    params.user = &t;
    params.clip_box = {0, 0, kSide, kSide};
    FT_Outline_Render(library(), o, &params);
}
#endif

CScanConverter& converter() {
    // Created at first use, which in both benchmarks is an untimed render before the loop, so its
    // construction is never measured.
    static CScanConverter* c = CScanConverter::Create();
    return *c;
}

// The mask draws into the storage of bytes, so the vector must not be resized, and a copied
// MaskBuffer would still draw into the original's bytes.
struct MaskBuffer {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(size_t(kSide) * kSide);
    CMask8 mask;
    CRect all{0, 0, kSide, kSide};
    MaskBuffer() { mask.Init(kSide, kSide, bytes.data()); }
    // The covered area in pixels, partial ones by their share: bytes of 255 and 51 add up to 1.2.
    double Covered() const {
        double s = 0;
        for (unsigned char b : bytes) s += b / 255.0;
        return s;
    }
};

#ifdef LUMIVAR_HAVE_CAIRO
void cairo_path(cairo_t* cr, const Path& p) {
    for (const Path::Cmd& c : p.cmds) {
        if (c.op == Path::kMove)
            cairo_move_to(cr, c.x[0], c.y[0]);
        else if (c.op == Path::kLine)
            cairo_line_to(cr, c.x[0], c.y[0]);
        else
            cairo_curve_to(cr, c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2]);
    }
    cairo_close_path(cr);
}
#endif

void BM_GlyphsVersusPeers(benchmark::State& state) {
#ifndef LUMIVAR_HAVE_FREETYPE
    state.SkipWithError("no font library to read the outlines with");
    return;
#else
    if (!std::filesystem::exists(kFace)) {
        state.SkipWithError("no face file");
        return;
    }
    const int px = int(state.range(0));
    std::vector<Glyph>* gs = glyphs(px);
    if (!gs || gs->empty()) {
        state.SkipWithError("no glyphs");
        return;
    }
    // Kept parallel to the glyphs, nulls included, because the comparison below pairs them by
    // index.
    std::vector<CShape*> shapes;
    for (const Glyph& g : *gs) shapes.push_back(ToShape(g.path));
    CAffine2D identity;
    identity.SetIdentity();
    MaskBuffer ours, peer;
    // The covered area, and how far our coverage lies from the peer's for the same outlines.
    double covered = 0, difference = 0;
    // An untimed pass that measures area and agreement. Both buffers are cleared for each glyph,
    // or the previous one's pixels would count again. A pixel of 255 against 204 adds 0.2 to the
    // difference.
    for (size_t i = 0; i < shapes.size(); ++i) {
        std::fill(ours.bytes.begin(), ours.bytes.end(), 0);
        std::fill(peer.bytes.begin(), peer.bytes.end(), 0);
        if (shapes[i]) RenderShapeIntoMask8(&converter(), shapes[i], &identity, &ours.mask, &ours.all);
        render_peer(&(*gs)[i].outline, peer.bytes.data());
        covered += ours.Covered();
        for (size_t k = 0; k < ours.bytes.size(); ++k)
            difference += std::abs(int(ours.bytes[k]) - int(peer.bytes[k])) / 255.0;
    }
    double tOurs = 0, tPeer = 0, tCairo = 0, passes = 0;
#ifdef LUMIVAR_HAVE_CAIRO
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
#endif
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // The timed loops do not clear the buffers, since nothing reads them afterwards; the times
        // therefore hold rendering only.
        for (CShape* s : shapes)
            if (s) RenderShapeIntoMask8(&converter(), s, &identity, &ours.mask, &ours.all);
        tOurs += elapsed(t0);
        t0 = std::chrono::steady_clock::now();
        for (Glyph& g : *gs) render_peer(&g.outline, peer.bytes.data());
        tPeer += elapsed(t0);
#ifdef LUMIVAR_HAVE_CAIRO
        t0 = std::chrono::steady_clock::now();
        for (const Glyph& g : *gs) {
            cairo_path(cr, g.path);
            // Filling also empties cairo's current path, so the next glyph starts afresh. The
            // cairo time includes building the path; our shapes were built before the loop.
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        tCairo += elapsed(t0);
#endif
        passes += 1;
    }
#ifdef LUMIVAR_HAVE_CAIRO
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
#endif
    for (CShape* s : shapes) delete s;
    const double n = double(gs->size());
    state.counters["ours_glyphs_per_s"] = passes * n / tOurs;
    // covered is the area of one pass over all the glyphs, so it is multiplied by the passes.
    state.counters["ours_Mpx_per_s"] = passes * covered / tOurs / 1e6;
    state.counters["peer_glyphs_per_s"] = passes * n / tPeer;
    state.counters["differing_share_of_coverage"] = difference / covered;
    state.counters["time_ours_over_peer"] = tOurs / tPeer;
    if (tCairo > 0) state.counters["time_ours_over_cairo"] = tOurs / tCairo;
#endif
}
BENCHMARK(BM_GlyphsVersusPeers)->Arg(12)->Arg(24)->Arg(200)->Unit(benchmark::kMillisecond);

// A wave of 500 segments across the buffer.
std::vector<std::pair<double, double>> wave() {
    std::vector<std::pair<double, double>> p;
    // 501 points make 500 segments, one pixel apart in x from 6 to 506. In y they stay within
    // about 171 pixels of the middle, so a stroke reaching 3 pixels to each side remains inside
    // the buffer.
    for (int i = 0; i <= 500; ++i)
        p.push_back({6 + i * (kSide - 12) / 500.0,
                     kSide / 2 + (kSide / 3.0) * std::sin(i * 0.07) * std::cos(i * 0.013)});
    return p;
}

struct MaskSpan {
    CMask8* mask;
};
void mask_span(void* c, long y, long x, long n, Fixed* coverage) {
    composite_mask8(0x10000, static_cast<MaskSpan*>(c)->mask->RowPointer(short(y)) + x, coverage,
                    n);
}

void BM_StrokeVersusPeers(benchmark::State& state) {
    const auto points = wave();
    CShape s;
    s.AddStart();
    for (auto [x, y] : points)
        s.AddLineTo(CFixedPoint2(long(std::lround(x * 65536)), long(std::lround(y * 65536))));
    s.flags |= kCShapeStroked;
    // The full width in 16.16. The peers get the same stroke in their own terms: FreeType a radius
    // of 3 pixels in 1/64 units, cairo a width of 6.
    s.strokeWidth = 6 << 16;
    s.capJoin = (kJoinRound << 4) | kCapButt;
    s.ComputeBounds();
    CAffine2D identity;
    identity.SetIdentity();
    MaskBuffer ours, peer;
    MakeSharedBezierEvaluator();
    // StartRender comes first, then the outline feeds its segments to the converter, and Render
    // hands the coverage to mask_span row by row. Building the outline anew in each call keeps the
    // stroking in the time, as it is for the peers.
    auto stroke_ours = [&] {
        converter().StartRender(true, kSide, kSide);
        COutline o(&converter(), bez, &s, &identity, &ours.all);
        o.GenerateSegments();
        MaskSpan ctx{&ours.mask};
        converter().Render(&ctx, mask_span);
    };
    stroke_ours();
    // Taken after a single stroke into a zeroed buffer, because the loop draws onto the same
    // buffer again and again without clearing it.
    const double covered = ours.Covered();
#ifdef LUMIVAR_HAVE_FREETYPE
    FT_Outline line;
    FT_Outline_New(library(), FT_UInt(points.size()), 1, &line);
    for (size_t i = 0; i < points.size(); ++i) {
        // To 1/64 pixel with y upward: the first point (6, 256) becomes (384, 16384). Every point
        // is tagged as on the curve, which makes the segments straight.
        line.points[i] = {FT_Pos(points[i].first * 64), FT_Pos((kSide - points[i].second) * 64)};
        line.tags[i] = FT_CURVE_TAG_ON;
    }
    // FreeType stores the index of a contour's last point, here 500, not a count.
    line.contours[0] = short(points.size() - 1);
    FT_Stroker stroker;
    FT_Stroker_New(library(), &stroker);
    FT_Stroker_Set(stroker, 3 * 64, FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_ROUND, 0);
#endif
#ifdef LUMIVAR_HAVE_CAIRO
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
#endif
    double tOurs = 0, tPeer = 0, tCairo = 0, passes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        stroke_ours();
        tOurs += elapsed(t0);
#ifdef LUMIVAR_HAVE_FREETYPE
        t0 = std::chrono::steady_clock::now();
        // The final 1 marks the line as open, so it gets two ends and not a closing segment.
        // Parsing rewinds the stroker, which lets one stroker serve every iteration.
        FT_Stroker_ParseOutline(stroker, &line, 1);
        FT_UInt np = 0, nc = 0;
        FT_Stroker_GetCounts(stroker, &np, &nc);
        FT_Outline out;
        FT_Outline_New(library(), np, FT_Int(nc), &out);
        // FT_Outline_New sets the counts to the full capacity, while the export appends after the
        // points already counted. Without the reset it would write past the arrays.
        out.n_points = 0;
        out.n_contours = 0;
        FT_Stroker_Export(stroker, &out);
        render_peer(&out, peer.bytes.data());
        FT_Outline_Done(library(), &out);
        tPeer += elapsed(t0);
#endif
#ifdef LUMIVAR_HAVE_CAIRO
        t0 = std::chrono::steady_clock::now();
        cairo_move_to(cr, points[0].first, points[0].second);
        for (auto [x, y] : points) cairo_line_to(cr, x, y);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
        tCairo += elapsed(t0);
#endif
        passes += 1;
    }
#ifdef LUMIVAR_HAVE_FREETYPE
    FT_Stroker_Done(stroker);
    FT_Outline_Done(library(), &line);
#endif
#ifdef LUMIVAR_HAVE_CAIRO
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
#endif
    state.counters["ours_strokes_per_s"] = passes / tOurs;
    state.counters["ours_Mpx_per_s"] = passes * covered / tOurs / 1e6;
    // A peer that was not built in leaves its time at 0, so its ratio is left out rather than
    // divided by zero.
    if (tPeer > 0) state.counters["time_ours_over_peer"] = tOurs / tPeer;
    if (tCairo > 0) state.counters["time_ours_over_cairo"] = tOurs / tCairo;
}
BENCHMARK(BM_StrokeVersusPeers)->Unit(benchmark::kMillisecond);

}  // namespace
