/*
 * Gathers sites into a subdivision of a large triangle round the picture and turns its pieces into
 * mosaic tiles. tesselation_open fixes the corners and builds the subdivision; strokes and batch
 * actions then insert sites, each success raising vo_nodes, and tesselation_apply converts the
 * pieces and releases everything. The subdivision lives in the vortab table, so the two are
 * created and dropped together, and the calls that place sites do nothing while vo_s is null.
 * Stroke spacing is carried between calls in shared variables, so delunay_first_point must come
 * before delunay_next_point.
 */
#include "effects/mosaic/Tesselation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/CRandom.h"
#include "core/FixedMath.h"
#include "core/Queue.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/EmbeddedCloneSource.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/PictureSampling.h"
#include "effects/mosaic/MosaicColour.h"
#include "effects/mosaic/MosaicLay.h"
#include "effects/mosaic/MosaicPaint.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/MosaicScripts.h"
#include "effects/mosaic/TileBoundary.h"
#include "effects/mosaic/TileRender.h"
#include "effects/mosaic/VlrTable.h"
#include "scripts/registry/ScriptRegistry.h"

vlr_tab* vortab = nullptr;
Subdivision* vo_s = nullptr;
// Rises only when InsertSite returns true. spaced_batch divides by it, so it has to be tested for
// zero first.
SInt32 vo_nodes = 0;
short vo_local_mode = 3;
bool doing_tesselation = false;

namespace {

constexpr long kChunkSize = 60000, kHoleSlots = 300;
constexpr SInt32 kOpeningSeed = 0x1234567;
constexpr SInt32 kSpacing = 0x50000, kSeparation = 0x40000;
constexpr int kBatch = 500, kAttempts = 10000;
constexpr short kGeneralMessages = 1, kTilesProgressTitle = 480;
constexpr long kTidyEvery = 1000;
// Tiles made since the tile pool last gave memory back.
long g_tilenum = 0;
// The settings every tessellation tile is made with, whatever the current ones are.
constexpr SInt32 kTileValues[kMosaicValueCount] = {10 << 16, 8 << 16, 0x8000, 2 << 16,
                                                   0x4000,   0x1000,  0x1000, 0x5000};
// Slot 3 is 2 << 16, two pixels in 16.16. make_tile insets by half of it and outsets by the whole.
constexpr SInt32 kTileGrout = kTileValues[3];

// Kept after a release, so that the clear action can rebuild over the same triangle.
SubPoint g_corners[3];
double g_width = 0, g_height = 0;

// The stroke's site spacing.
SInt32 g_last_x = 0, g_last_y = 0, g_phase = 0;
// While false, g_phase holds no usable distance and the next segment starts with a full kSpacing.
bool g_phase_init = false;

// Needs g_corners filled in. If the subdivision fails after the table was made, the table is
// released too, so vortab is not left set without vo_s.
bool make_subdivision() {
    vortab = init_vlrtab(kChunkSize, kHoleSlots);
    vo_s = vortab ? init_subdivision(vortab, g_corners[0], g_corners[1], g_corners[2]) : nullptr;
    vo_nodes = 0;
    if (vo_s) return true;
    tesselation_release();
    return false;
}

// The point must pass ccw against all three sides, taken in corner order. The test matters for
// small pictures: the triangle's top lies 0.2 of the height above the picture, so under 100 pixels
// high the 20-pixel margin of random_position reaches past it.
bool inside_bounds(SubPoint p) {
    return ccw(g_corners[0], g_corners[1], p) && ccw(g_corners[1], g_corners[2], p) &&
           ccw(g_corners[2], g_corners[0], p);
}

// A random position over the picture and 20 pixels round it, x drawn before y.
SubPoint random_position() {
    const double x = (double(FixRand()) * (g_width + 40) - 20 * 65536.0) / 65536.0;
    const double y = (double(FixRand()) * (g_height + 40) - 20 * 65536.0) / 65536.0;
    return {x, y};
}

void insert(SubPoint p) {
    if (InsertSite(vo_s, p)) ++vo_nodes;
}

double squared(SubPoint a, SubPoint b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// Sites spaced by the room each has: weight (0..1] scales the spacing a position needs from
// the corners of its triangle.
template <typename Weight>
void spaced_batch(Weight weight) {
    // The area covers the same 20-pixel margin that random_position draws from. For a 600 by 400
    // picture it is 0.6 * 640 * 440 = 168960; with 100 sites and weight 1 a new one needs a
    // squared distance of 1689.6, about 41 pixels from each corner of its triangle.
    const double area = 0.6 * (g_width + 40) * (g_height + 40);
    int added = 0;
    // Rejected positions use up attempts as well, so a crowded subdivision ends the batch with
    // fewer than kBatch sites instead of looping on.
    for (int attempt = 0; attempt < kAttempts && added < kBatch; ++attempt) {
        const SubPoint p = random_position();
        if (!inside_bounds(p)) continue;
        double w = 1;
        if (!weight(p, &w)) continue;
        const SubHalf e = Locate(vo_s, p);
        if (e == kNoHalf) continue;
        // Origin and destination of the located edge, plus the destination of the next edge round
        // the face, are the triangle's three corners.
        const double d2 = std::min({squared(p, Org(vo_s, e)), squared(p, Dest(vo_s, e)),
                                    squared(p, Dest(vo_s, Lnext(vo_s, e)))});
        // Until a site is in there is no spacing to keep: a first attempt that fell outside
        // the triangle must not make the spacing infinite for every later one.
        if (attempt != 0 && vo_nodes > 0 && d2 < w * area / double(vo_nodes)) continue;
        if (InsertSite(vo_s, p)) {
            ++vo_nodes;
            ++added;
        }
    }
}

// The product is formed in 64 bits because a 16.16 length times a 2.30 fraction overflows 32.
// Division truncates toward zero, so opposite directions give mirrored offsets.
SInt32 mul30(SInt32 v, SInt32 fraction) {
    return SInt32((int64_t(v) * fraction) / (int64_t(1) << 30));
}

// One place of a stroke with its 2.30 direction.
void output_point(canvas* doc, SInt32 x, SInt32 y, SInt32 ux, SInt32 uy, bool pairs) {
    if (!pairs) {
        delunay_output_point_inner(doc, x, y);
        return;
    }
    const SInt32 half = kSeparation / 2;
    // (-uy, ux) is the direction turned by a right angle. For a stroke running right, ox is 0 and
    // oy is 2 pixels, which puts one site below the stroke and one above.
    const SInt32 ox = mul30(half, -uy), oy = mul30(half, ux);
    delunay_output_point_inner(doc, x + ox, y + oy);
    delunay_output_point_inner(doc, x - ox, y - oy);
}

// Whether a tile's outline lies where it can be painted: the picture's area, the 16-bit limit.
bool outline_usable(const tile_boundary* o, double w, double h) {
    const double top = o->top >> 16, left = o->left >> 16;
    if (top >= h || left >= w) return false;
    const double bottom = o->bottom / 65536.0, right = o->right / 65536.0;
    return bottom > 0 && right > 0 && bottom <= 32767.0 && right <= 32767.0;
}

// The cast has no range check of its own, so v must fit 16.16; make_tile turns away corners beyond
// 32767 before it converts them.
SInt32 to_fixed(double v) { return SInt32(std::trunc(v * 65536 + 0.5)); }

// Skipped lets the caller go on with the next piece, while NoMemory ends its loop.
enum class Made { Tile, Skipped, NoMemory };

picture* clone_picture() {
    const EmbeddedSourceServices& s = embedded_source_services();
    return s.clone_source ? s.clone_source() : nullptr;
}

Made make_tile(canvas* doc, const std::vector<SubPoint>& corners, SubPoint sample, long attributes,
               std::vector<mosaic_tile*>& saved) {
    UInt32 base =
        mosaic_services().current_colour ? mosaic_services().current_colour() & 0x00FFFFFFu : 0;
    // The clone source's own pixel where the site lies: a tessellation takes its colours from
    // the source picture as it is, not through the clone map.
    picture* source = clone_picture();
    // The sample point is clamped before the casts because a cell at the hull can have one outside
    // the 16-bit range.
    if (source && mosaic_services().clones_colour && mosaic_services().clones_colour()) {
        const double sx = std::clamp(std::trunc(sample.x), -32767.0, 32767.0);
        const double sy = std::clamp(std::trunc(sample.y), -32767.0, 32767.0);
        base = load_pixel(source, SInt16(sx), SInt16(sy)) & 0x00FFFFFFu;
    }
    // A cell at the hull can reach a corner far outside the picture, past what 16.16 holds: like
    // any outline past the 16-bit limit it is no tile.
    for (const SubPoint& c : corners)
        if (!(std::fabs(c.x) <= 32767.0 && std::fabs(c.y) <= 32767.0)) return Made::Skipped;
    const UInt32 colour = compute_variable_clone_pixel(base);
    mosaic_tile* t = alloc_mosaic_tile();
    if (!t) return Made::NoMemory;
    t->colour = colour;
    t->attributes = SInt16(attributes < 0 ? 0 : attributes);
    // Corners past the limit are dropped, and the outline then closes from the last one kept.
    const short n = short(std::min<size_t>(corners.size(), kTileBoundaryMaxPoints));
    tile_boundary* o = alloc_tile_boundary(n);
    if (!o) {
        free_mosaic_tile(t);
        return Made::NoMemory;
    }
    tb_point* p = tb_points(o);
    for (short k = 0; k < n; ++k)
        p[k] = {to_fixed(corners[size_t(k)].x), to_fixed(corners[size_t(k)].y)};
    p[n] = p[0];
    // outline_usable reads the box, so it must be computed before that test.
    tile_boundary_bounds(o);
    // A negative distance moves the edges inward on an outline that runs counter-clockwise on
    // screen. Each tile gives up one pixel, so two neighbours leave a two-pixel gap.
    tile_boundary* inset = outline_usable(o, double(doc->width), double(doc->height))
                               ? inset_tile_boundary(o, -kTileGrout / 2)
                               : nullptr;
    free_tile_boundary(o);
    if (!inset) {
        free_mosaic_tile(t);
        return Made::Skipped;
    }
    t->outline = inset;
    // Inserting after the queue's last entry appends the tile.
    insqueue(doc->mosaic_tiles.previous, &t->link);
    if (!make_tile_outset(t, kTileGrout)) {
        // The tile is already linked here, so it has to leave the queue before it is freed, or the
        // document would keep a link to a freed record.
        remqueue(&t->link);
        free_mosaic_tile(t);
        return Made::NoMemory;
    }
    saved.push_back(t);
    doc->changed = true;
    return Made::Tile;
}

}  // namespace

void tesselation_bounds(double w, double h, SubPoint corners[3]) {
    corners[0] = {1.7 * w, -0.2 * h};
    corners[1] = {-0.7 * w, -0.2 * h};
    corners[2] = {0.5 * w, 2.5 * h};
}

// Any earlier session is dropped first. The size and corners must be set before make_subdivision,
// which reads them.
bool tesselation_open(canvas* doc) {
    if (!doc) return false;
    tesselation_release();
    g_width = doc->width;
    g_height = doc->height;
    tesselation_bounds(g_width, g_height, g_corners);
    vo_local_mode = 3;
    if (!make_subdivision()) return false;
    set_rnd_seed(kOpeningSeed);
    return true;
}

// Can be called repeatedly, as the pointers are cleared each time. vo_nodes keeps its value until
// make_subdivision resets it.
void tesselation_release() {
    if (vortab) term_vlrtab(vortab);
    vortab = nullptr;
    vo_s = nullptr;
}

void tesselation_action(canvas* doc, short action, CloneSampler sample) {
    // A clear that ran out of memory leaves vo_s null, so later actions end here until the tool is
    // opened again.
    if (!doc || !vo_s) return;
    switch (action) {
        case 1:
            tesselation_release();
            make_subdivision();
            break;
        case 2:
            // Here kBatch counts attempts, not sites: positions outside the triangle are lost and
            // not drawn again.
            for (int attempt = 0; attempt < kBatch; ++attempt) {
                const SubPoint p = random_position();
                if (inside_bounds(p)) insert(p);
            }
            break;
        case 3:
            spaced_batch([](SubPoint, double*) { return true; });
            break;
        case 4:
        case 5: {
            if (!sample) sample = tesselation_clone_colour;
            UInt32 probe = 0;
            // One trial read finds out whether there is a source at all, which saves running
            // through every attempt in vain.
            if (!sample(0, 0, &probe)) break;
            const bool light = action == 5;
            spaced_batch([&](SubPoint p, double* weight) {
                UInt32 c = 0;
                if (!sample(to_fixed(p.x), to_fixed(p.y), &c)) return false;
                const double lum =
                    (0.3 * (c >> 16 & 255) + 0.59 * (c >> 8 & 255) + 0.11 * (c & 255)) / 255.0;
                // l runs from 0 to 1 and becomes a weight from 0.1 to 1. In action 4 black gives l
                // = 0 and weight 0.1, so sites there may stand at about 0.32 of the distance white
                // demands; action 5 swaps the two ends.
                const double l = light ? 1 - lum : lum;
                *weight = 1 - (1 - l) * 0.9;
                return true;
            });
            break;
        }
        default:
            break;
    }
}

bool tesselation_clone_colour(SInt32 x, SInt32 y, UInt32* colour) {
    picture* source = clone_picture();
    if (!source) return false;
    *colour = pb_get_tmap(source, x, y) & 0x00FFFFFFu;
    return true;
}

bool delunay_output_point_inner(canvas* doc, SInt32 x, SInt32 y) {
    if (!doc || !vo_s) return false;
    // The size is widened before the shift because 32768 << 16 does not fit in 32 bits.
    if (x < 0 || y < 0 || int64_t(x) >= int64_t(doc->width) << 16 ||
        int64_t(y) >= int64_t(doc->height) << 16)
        return false;
    // Called before the insertion, so it also hears of sites that InsertSite then turns down.
    if (mosaic_services().site_placed) mosaic_services().site_placed(doc, x, y);
    if (!InsertSite(vo_s, {x / 65536.0, y / 65536.0})) return false;
    ++vo_nodes;
    return true;
}

void delunay_first_point(canvas* doc, SInt32 x, SInt32 y, bool pairs) {
    if (!pairs) delunay_output_point_inner(doc, x, y);
    g_last_x = x;
    g_last_y = y;
    g_phase_init = false;
}

// Walks the segment in steps of kSpacing and carries the remainder over. After a first point, a
// 12-pixel segment places sites at 5 and 10 and leaves g_phase at 3, so the next segment's first
// site comes 3 pixels along it.
void delunay_next_point(canvas* doc, SInt32 x, SInt32 y, bool pairs) {
    if (x == g_last_x && y == g_last_y) return;
    const SInt32 dx = x - g_last_x, dy = y - g_last_y;
    SInt32 length = FixedVectorLength(dx, dy);
    if (length <= 0) return;
    const SInt32 ux = SInt32(std::trunc(double(dx) / length * 1073741824.0));
    const SInt32 uy = SInt32(std::trunc(double(dy) / length * 1073741824.0));
    if (!g_phase_init) {
        g_phase = kSpacing;
        g_phase_init = true;
    }
    while (length >= g_phase) {
        g_last_x += mul30(g_phase, ux);
        g_last_y += mul30(g_phase, uy);
        output_point(doc, g_last_x, g_last_y, ux, uy, pairs);
        length -= g_phase;
        g_phase = kSpacing;
    }
    g_phase -= length;
    // The walk's truncated steps are replaced by the true end point, so rounding does not build up
    // along the stroke.
    g_last_x = x;
    g_last_y = y;
}

long subdivision_to_tiles(canvas* doc, Subdivision* s, short kind) {
    if (!doc || !s) return 0;
    // A null next marks a queue not yet initialised, and make_tile inserts through its previous
    // link.
    if (!doc->mosaic_tiles.next) initqueue(&doc->mosaic_tiles);
    std::vector<mosaic_tile*> saved;
    const long attributes = assign_mosaic_attributes_index(doc, kTileValues);
    const std::vector<SubdivisionPiece> pieces = subdivision_pieces(s, kind);
    const DocumentServices& ds = document_services();
    if (ds.wk_start) {
        unsigned char title[256] = {0};
        if (ds.get_index_string) ds.get_index_string(title, kGeneralMessages, kTilesProgressTitle);
        ds.wk_start(title);
    }
    for (size_t k = 0; k < pieces.size(); ++k) {
        // Progress only: the tiles are made whatever is asked.
        if (ds.wk_fraction) ds.wk_fraction(float(double(k) / double(pieces.size())));
        const SubdivisionPiece& piece = pieces[k];
        if (!piece.closed) continue;
        const Made made = make_tile(doc, piece.corners, piece.sample, attributes, saved);
        // Tiles made before memory ran out stay in the document and are still recorded and given
        // undo below.
        if (made == Made::NoMemory) {
            mosaic_alert(kMosaicMemoryAlert);
            break;
        }
        // Many tiles made at once: the tile pool gives back what it may every thousand.
        if (made == Made::Tile && ++g_tilenum > kTidyEvery) {
            if (mosaic_services().tidy_memory) mosaic_services().tidy_memory();
            g_tilenum = 0;
        }
    }
    if (ds.wk_done) ds.wk_done();
    if (saved.empty()) return 0;
    rec_lay_tiles(saved);
    if (init_other_undo(doc, kUndoMosaicLaid, kMosaicLaidToken, false)) {
        // A reference that can't be had leaves its tile without undo.
        for (mosaic_tile* t : saved) note_mosaic_tile(doc, t);
        done_with_undo();
    }
    return long(saved.size());
}

// The order matters: the old tiles go before new ones are made, and the subdivision is released
// only after its pieces have been read. If init_mosaic fails, the opened undo step is undone and
// the session still ends.
bool tesselation_apply(canvas* doc) {
    if (!doc) return false;
    aborted = false;
    const bool opened = open_mosaic_start_undo(doc);
    if (!init_mosaic(doc)) {
        if (opened) undo(true);
        tesselation_release();
        doing_tesselation = false;
        mosaic_alert(kMosaicStartAlert);
        return false;
    }
    rtb_setup(doc);
    reset_mosaic(doc);
    subdivision_to_tiles(doc, vo_s, vo_local_mode);
    rerender_mosaic_rect(doc, 0, 0, SInt32(doc->width) << 16, SInt32(doc->height) << 16, true);
    tesselation_release();
    doing_tesselation = false;
    done_with_undo();
    return true;
}

std::vector<OverlayLine> tesselation_overlay(Subdivision* s, short kind) {
    std::vector<OverlayLine> lines;
    if (!s) return lines;
    // Each edge is listed once as a two-point line, whereas going through the triangles would
    // repeat the edges they share.
    if (kind == 1) {
        for (SubHalf q = FirstEdge(s); q != kNoHalf; q = NextEdge(s, q))
            lines.push_back({{Org(s, q), Dest(s, q)}, false});
        return lines;
    }
    // Open cells are kept with closed false, although subdivision_to_tiles skips them; pieces with
    // fewer than two corners have nothing to draw.
    for (SubdivisionPiece& p : subdivision_pieces(s, kind))
        if (p.corners.size() > 1) lines.push_back({std::move(p.corners), p.closed});
    return lines;
}
