/*
 * Recolours the selected tiles of a mosaic, and selects tiles by growing outward from a seed
 * through touching tiles of accepted colour. A colour set is begun with start_color_set and
 * widened with add_color_to_set; the search then calls compute_color_range and
 * setup_color_search_tables to turn it into lookup tables that color_in_set reads. All of this
 * shares one block of four 256-byte tables and the global ranges, so one set exists at a time. In
 * a tile's flags, bit 1 means selected and bit 2 is a mark used during the search.
 */
#include "effects/mosaic/MosaicColour.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "core/geometry/FixedGeometry.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "effects/mosaic/MosaicPaint.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/TileBoundary.h"
#include "window/document/EditArea.h"

UInt8* color_set_ptr = nullptr;
short minhue = 0, minsat = 0, minval = 0;
// When true, the accepted hues are those up to minhue and those from maxhue on, passing through 0;
// when false, they run from minhue to maxhue.
bool huewraps = false;

namespace {

constexpr unsigned short kTowardTenth = 6553;  // one tenth as a 16-bit fraction
constexpr SInt32 kVariesMessage = 2, kVaryMessage = 3;

// Hues present in the set; the three tables after it hold the accepted hues, saturations and
// values as 0 or 1.
UInt8* huetab() { return color_set_ptr; }
UInt8* hueset() { return color_set_ptr + 256; }
UInt8* satset() { return color_set_ptr + 512; }
UInt8* valset() { return color_set_ptr + 768; }

struct hsv {
    int h, s, v;
};
hsv split(UInt32 colour) {
    const UInt32 w = rgb2hsv(colour & 0x00FFFFFFu);
    return {int(w >> 24 & 0xFF), int(w >> 16 & 0xFF), int(w >> 8 & 0xFF)};
}

UInt32 current_colour() {
    return mosaic_services().current_colour ? mosaic_services().current_colour() & 0x00FFFFFFu : 0;
}

template <typename F>
void each_tile(canvas* doc, F f) {
    // A null link means the queue was not yet set up. The ring ends at its own head, and the next
    // link is read after f returns, so f must not unlink or free its tile.
    if (!doc->mosaic_tiles.next) initqueue(&doc->mosaic_tiles);
    for (queue* q = doc->mosaic_tiles.next; q != &doc->mosaic_tiles; q = q->next) f(reinterpret_cast<mosaic_tile*>(q));
}

// Boxes that merely share an edge coordinate count as meeting; a missing boundary meets nothing.
bool meet(const tile_boundary* a, const tile_boundary* b) {
    return a && b && !(a->right < b->left || a->left > b->right || a->bottom < b->top || a->top > b->bottom);
}

void invalidate(canvas* doc, const tile_bounds_union& b) {
    if (!b.any || !document_services().invalidate_view) return;
    const Rect r = b.pixels();
    const TKVRect area(r.left, r.top, r.right, r.bottom);
    document_services().invalidate_view(doc, &area);
}

void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

// The tile's outset, or its outline when it has none, stands for it in the search.
const tile_boundary* reach(const mosaic_tile* t) { return t->outset ? t->outset : t->outline; }

void recolour_selected(canvas* doc, short operation) {
    if (!doc) return;
    tile_bounds_union area;
    bool opened = false, any = false;
    each_tile(doc, [&](mosaic_tile* t) {
        if (!(t->flags & 1)) return;
        // Opened at the first selected tile, so a call with nothing selected leaves no undo step.
        if (!any) opened = init_other_undo(doc, kUndoMosaicRecoloured, kMosaicRecolouredToken, false);
        // The old colour has to be noted before the next statement overwrites it.
        any = true;
        // Without memory for the reference the change still happens, only not undoably.
        if (opened) note_mosaic_colour(doc, t, t->colour);
        t->colour = tile_colour_operation(operation, t->colour);
        area.add(t->outline);
    });
    if (!any) return;
    doc->changed = true;
    if (area.any) rerender_mosaic_rect(doc, area.left, area.top, area.right, area.bottom, true);
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
    if (mosaic_services().record) mosaic_services().record(doc, "color_tiles");
    if (opened) done_with_undo();
}

void mark_all(canvas* doc, bool selected) {
    if (!doc) return;
    each_tile(doc, [&](mosaic_tile* t) { t->flags = selected ? UInt16(t->flags | 1) : UInt16(t->flags & ~1u); });
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

}  // namespace

// The first message asks whether variation applies; the second alters the HSV colour in place.
// Otherwise the colour comes back untouched, without a trip through HSV.
UInt32 compute_variable_clone_pixel(UInt32 colour) {
    auto vary = mosaic_services().vary_colour;
    UInt32 probe = 0;
    if (!vary || !vary(kVariesMessage, &probe)) return colour;
    UInt32 w = rgb2hsv(colour);
    vary(kVaryMessage, &w);
    return hsv2rgb(w);
}

UInt32 tile_colour_operation(short operation, UInt32 old) {
    switch (operation) {
        // Ignores the old colour. The variation is asked for anew at each tile, so one command can
        // give tiles different colours.
        case kTileColour: return compute_variable_clone_pixel(current_colour());
        case kTileDarken: return mix_colors(old, 0x000000u, kTowardTenth);
        case kTileLighten: return mix_colors(old, 0xFFFFFFu, kTowardTenth);
        case kTileTint: return mix_colors(old, current_colour(), kTowardTenth);
        case kTileVary: return compute_variable_clone_pixel(old);
        default: return old;
    }
}

void color_all_tiles(canvas* doc) { recolour_selected(doc, kTileColour); }
void tint_all_tiles(canvas* doc) { recolour_selected(doc, kTileTint); }
void vary_all_tiles(canvas* doc) { recolour_selected(doc, kTileVary); }
void select_all_tiles(canvas* doc) { mark_all(doc, true); }
void deselect_all_tiles(canvas* doc) { mark_all(doc, false); }

bool color_set_init() {
    // Allocated once and then kept; a later call succeeds without clearing anything.
    if (!color_set_ptr) color_set_ptr = static_cast<UInt8*>(std::calloc(1024, 1));
    return color_set_ptr != nullptr;
}

void start_color_set(UInt32 colour) {
    if (!color_set_init()) return;
    const hsv c = split(colour);
    minval = maxval = short(c.v);
    minsat = maxsat = short(c.s);
    minhue = maxhue = short(c.h);
    huewraps = false;
    // Only the hue presence table needs clearing, as setup_color_search_tables rewrites the other
    // three in full.
    std::memset(huetab(), 0, 256);
    huetab()[c.h] = 1;
}

void add_color_to_set(UInt32 colour) {
    if (!color_set_ptr) return;
    const hsv c = split(colour);
    // At value 0 or 255 hue and saturation are left out of the ranges, and a colour without
    // saturation adds no hue; color_in_set makes the same exceptions.
    if (c.v >= 1 && c.v <= 254) {
        if (c.s > 0) huetab()[c.h] = 1;
        minsat = short(std::min<int>(minsat, c.s));
        maxsat = short(std::max<int>(maxsat, c.s));
    }
    minval = short(std::min<int>(minval, c.v));
    maxval = short(std::max<int>(maxval, c.v));
}

// Finds the longest gap of absent hues on the hue circle and accepts everything outside it. With
// hues 5 and 250 present, the gap 6 to 249 is the longest, so minhue is 5, maxhue is 250 and the
// range wraps.
void compute_color_range() {
    if (!color_set_ptr) return;
    const UInt8* present = huetab();
    int best_start = 0, best_length = 0, run = -1;
    for (int h = 0; h < 256; ++h) {
        if (!present[h]) {
            if (run < 0) run = h;
        } else if (run >= 0) {
            if (h - run > best_length) best_length = h - run, best_start = run;
            run = -1;
        }
    }
    huewraps = false;
    if (run < 0 && best_length == 0) {
        minhue = 0, maxhue = 255;
        return;
    }
    // Hue 255 is present, so no gap crosses the end. If the longest gap starts at 0, as 0 to 199
    // does, the range is simply 200 to 255.
    if (run < 0) {
        if (best_start == 0) {
            minhue = short(best_length), maxhue = 255;
        } else {
            minhue = short(best_start - 1), maxhue = short(best_start + best_length);
            huewraps = true;
        }
        return;
    }
    // The last run goes on at hue 0 up to the first present hue.
    int first_present = 0;
    while (first_present < 256 && !present[first_present]) ++first_present;
    // With hues 100 and 120 present, the gap from 121 goes on to 99: 256 - 121 + 100 = 235 hues.
    const int around = first_present == 256 ? 256 : 256 - run + first_present;
    int d = best_start, length = best_length;
    if (around > best_length) d = run, length = around;
    if (length == 256) {
        minhue = maxhue = 0;
    } else if (d + length < 256) {
        minhue = short(d - 1), maxhue = short(d + length);
        huewraps = true;
    } else {
        // The gap crosses or reaches the end, so the accepted hues lie in one piece: 121 + 235 -
        // 256 = 100 up to 120.
        minhue = short(d + length - 256), maxhue = short(d - 1);
    }
}

void setup_color_search_tables() {
    if (!color_set_ptr) return;
    for (int k = 0; k < 256; ++k) {
        valset()[k] = k >= minval && k <= maxval;
        satset()[k] = k >= minsat && k <= maxsat;
        // Relies on compute_color_range having set minhue, maxhue and huewraps from the same set.
        hueset()[k] = huewraps ? (k <= minhue || k >= maxhue) : (k >= minhue && k <= maxhue);
    }
}

bool color_in_set(UInt32 colour) {
    if (!color_set_ptr) return false;
    const hsv c = split(colour);
    if (!valset()[c.v]) return false;
    if (c.v == 0 || c.v == 255) return true;
    if (!satset()[c.s]) return false;
    if (c.s == 0) return true;
    return hueset()[c.h] != 0;
}

bool tile_seed_search_at(canvas* doc, SInt32 x, SInt32 y) {
    if (!doc) return false;
    set_cursor(4);
    tile_bounds_union was;
    each_tile(doc, [&](mosaic_tile* t) {
        if (t->flags & 1) was.add(t->outline);
        // Clears selection and mark together, after the old outline is added to the area to
        // redraw.
        t->flags = UInt16(t->flags & ~3u);
    });
    invalidate(doc, was);
    mosaic_tile* seed = pick_tile(doc, x, y);
    tile_bounds_union tset;
    if (seed) {
        compute_color_range();
        setup_color_search_tables();
        // The seed is selected whatever its colour; the set decides only about the others.
        seed->flags |= 1;
        tset.add(reach(seed));
        std::vector<mosaic_tile*> selected{seed};
        for (;;) {
            std::vector<mosaic_tile*> marked;
            each_tile(doc, [&](mosaic_tile* t) {
                // The united bounds reject distant tiles cheaply before the test against each
                // selected tile.
                if ((t->flags & 1) || !tset.meets(reach(t)) || !color_in_set(t->colour)) return;
                for (const mosaic_tile* s : selected)
                    if (meet(reach(t), reach(s))) {
                        // Marked tiles join after the walk, so growth goes in rounds: in a row A,
                        // B, C seeded at A, B joins first and C next. Each round adds a tile or
                        // ends the search.
                        t->flags |= 2;
                        marked.push_back(t);
                        return;
                    }
            });
            if (marked.empty()) break;
            for (mosaic_tile* t : marked) {
                t->flags = UInt16((t->flags | 1) & ~2u);
                tset.add(reach(t));
                selected.push_back(t);
            }
        }
    }
    invalidate(doc, tset);
    set_cursor(-1);
    return seed != nullptr;
}

void tile_seed_search(LmvrEditArea& area, Point where) {
    canvas* doc = area.GetCanvas();
    if (!doc) return;
    CFixedPoint2 at;
    doc->_window_point_to_picture_fixed(&where, &at);
    tile_seed_search_at(doc, at.x, at.y);
}
