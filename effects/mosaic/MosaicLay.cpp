/*
 * Walks a path point by point and turns it, at randomized distances, into pairs of crossing edges;
 * a pair becomes a tile that is trimmed against its neighbours, linked into the document's list
 * and painted. A path runs mosaic_first_point, then mosaic_next_point per point, then
 * mosaic_stroke_end, and the state in g and the neighbour grid in g_index live between those
 * calls. Selection outlines and shrinking fill rings use the same three calls, so they share one
 * route into lay_tile. The edge tiles go to lay_tile directly, outside a path, and are tracked by
 * four pointers tied to one document.
 */
#include "effects/mosaic/MosaicLay.h"

#include <algorithm>
#include <cstdint>

#include "core/CRandom.h"
#include "core/FixedMath.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PathOffset.h"
#include "editing/selection/SelectionState.h"
#include "effects/mosaic/MosaicColour.h"
#include "effects/mosaic/MosaicPaint.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/MosaicScripts.h"
#include "effects/mosaic/TileBoundary.h"
#include "effects/mosaic/TileRender.h"
#include "effects/mosaic/TileSubtract.h"
#include "platform/core/FixMath.h"
#include "platform/core/Ticks.h"
#include "platform/system/Sound.h"

bool mosaic_first_tile = false;
long mosaic_tilenum = 0;

namespace {

constexpr SInt32 kOne = 0x10000;
constexpr SInt32 kStep = 256;          // 1/256 pixel
constexpr SInt32 kLeastArea = 0x40000;  // doubled area of 2 square pixels

// The path's state.
struct path_state {
    // The point the walk has reached: the last fired edge or the last point given, whichever came
    // later.
    SInt32 last_x = 0, last_y = 0;
    // Path lengths from the first point: total belongs to last_x, last_y, and next_fire is where
    // the next edge is due.
    SInt32 total = 0, next_fire = 0;
    // 0 while the next edge opens a tile, 1 while start holds an opened tile waiting for its far
    // edge.
    int fire_state = 0;
    mosaic_edge start{};
    // Borrowed pointers: the tiles belong to the document's list, and clearing this vector frees
    // none of them.
    std::vector<mosaic_tile*> saved;
    // True while update holds no pending rectangle, so that the first one replaces it instead of
    // being joined to stale bounds.
    bool update_virgin = true;
    Rect update{0, 0, 0, 0};
    UInt32 update_time = 0;
    int update_counter = 0;
} g;

// The tiles a path may be cut against, by the cells of a grid their outset bounds touch, so
// that a new tile visits only its neighbours: made at the path's first tile from the document's
// list (one walk), grown by every tile the path lays, dropped at the path's end. Each entry
// keeps its place in the list, so that the cuts happen in list order as a full walk makes them.
class tile_index {
public:
    bool serves(const canvas* doc) const { return doc_ == doc && doc; }
    void drop() {
        doc_ = nullptr;
        entries_.clear();
        mark_.clear();
        start_.clear();
        members_.clear();
        added_.clear();
        always_.clear();
    }
    // The document's tiles counted into their cells, then placed: two walks of flat arrays.
    void build(canvas* doc) {
        drop();
        doc_ = doc;
        // A margin of 64 pixels on both sides is included. A picture 640 wide gives (640 + 128) /
        // 64 + 1 = 13 columns, and x = 704 falls in the last one, (704 + 64) / 64 = 12.
        cols_ = (doc->width + 2 * kMargin) / kCell + 1;
        rows_ = (doc->height + 2 * kMargin) / kCell + 1;
        const size_t cells = size_t(cols_) * size_t(rows_);
        struct span {
            int c0, c1, r0, r1;
        };
        std::vector<span> spans;
        for (queue* q = doc->mosaic_tiles.next; q != &doc->mosaic_tiles; q = q->next) {
            auto* t = reinterpret_cast<mosaic_tile*>(q);
            const int k = int(entries_.size());
            entries_.push_back(t);
            if (!t->outset) {
                always_.push_back(k);
                // An empty span, over which the cell loops run zero times; it keeps spans and
                // entries_ in step, so that one index serves both.
                spans.push_back({0, -1, 0, -1});
                continue;
            }
            spans.push_back({column(t->outset->left), column(t->outset->right), row(t->outset->top), row(t->outset->bottom)});
        }
        // Counts go one place up, so that after the running sum cell i owns members_ from
        // start_[i] up to start_[i + 1]. Cells with 2, 0 and 3 tiles give 0, 2, 2, 5.
        start_.assign(cells + 1, 0);
        for (const span& sp : spans)
            for (int r = sp.r0; r <= sp.r1; ++r)
                for (int c = sp.c0; c <= sp.c1; ++c) ++start_[size_t(r) * size_t(cols_) + size_t(c) + 1];
        for (size_t i = 0; i < cells; ++i) start_[i + 1] += start_[i];
        members_.resize(start_[cells]);
        // The next free place of each cell, advanced while the tile numbers are placed; start_
        // itself must stay as it is for near().
        std::vector<int> fill(start_.begin(), start_.end() - 1);
        for (size_t k = 0; k < spans.size(); ++k)
            for (int r = spans[k].r0; r <= spans[k].r1; ++r)
                for (int c = spans[k].c0; c <= spans[k].c1; ++c)
                    members_[size_t(fill[size_t(r) * size_t(cols_) + size_t(c)]++)] = int(k);
        mark_.assign(entries_.size(), 0);
        added_.assign(cells, {});
    }
    // A tile the path laid, after all the others in the list.
    void add(mosaic_tile* t) {
        const int k = int(entries_.size());
        entries_.push_back(t);
        mark_.push_back(0);
        if (!t->outset) {
            always_.push_back(k);
            return;
        }
        each_cell(t->outset, [&](size_t cell) { added_[cell].push_back(k); });
    }
    // The tiles whose outsets may come near the outline, in list order.
    template <typename F>
    void near(const tile_boundary* o, F f) {
        // A new stamp makes all earlier marks stale at once, so a tile lying in several cells is
        // taken once without clearing mark_. The stamp is raised before use and drop() leaves it
        // alone, so fresh marks of 0 do not look taken.
        ++stamp_;
        found_.assign(always_.begin(), always_.end());
        auto take = [&](int k) {
            if (mark_[size_t(k)] == stamp_) return;
            mark_[size_t(k)] = stamp_;
            found_.push_back(k);
        };
        // The candidates are gathered completely before f sees the first one. In lay_tile f is the
        // cut, which may free and replace the very outline o points to, so o must not be read once
        // the calls begin.
        each_cell(o, [&](size_t cell) {
            for (int i = start_[cell]; i < start_[cell + 1]; ++i) take(members_[size_t(i)]);
            for (int k : added_[cell]) take(k);
        });
        // Entry numbers follow the list, so sorting them restores list order after the walk by
        // cells.
        std::sort(found_.begin(), found_.end());
        for (int k : found_) f(entries_[size_t(k)]);
    }

private:
    static constexpr int kCell = 64, kMargin = 64;
    // Positions beyond the margin are clamped into the border cells, so outlines far outside still
    // find each other there. For x = 100.5 the whole part 100 gives (100 + 64) / 64 = column 2.
    int column(SInt32 x) const { return std::clamp(int(((int64_t(x) >> 16) + kMargin) / kCell), 0, cols_ - 1); }
    int row(SInt32 y) const { return std::clamp(int(((int64_t(y) >> 16) + kMargin) / kCell), 0, rows_ - 1); }
    template <typename F>
    void each_cell(const tile_boundary* o, F f) {
        for (int r = row(o->top), r1 = row(o->bottom); r <= r1; ++r)
            for (int c = column(o->left), c1 = column(o->right); c <= c1; ++c) f(size_t(r) * size_t(cols_) + size_t(c));
    }
    canvas* doc_ = nullptr;
    int cols_ = 0, rows_ = 0;
    unsigned stamp_ = 0;
    std::vector<mosaic_tile*> entries_;
    std::vector<unsigned> mark_;
    std::vector<int> start_, members_;  // the cells' members as they were when the path began
    std::vector<std::vector<int>> added_;  // the tiles the path laid, by cell
    std::vector<int> always_, found_;
};
// It holds plain pointers, so a tile it knows must not be freed while a path is open.
tile_index g_index;
// True from mosaic_first_point to mosaic_stroke_end; lay_tile builds the index only while it is
// set.
bool g_path_open = false;

mosaic_tile* top_tile = nullptr;
mosaic_tile* left_tile = nullptr;
mosaic_tile* bottom_tile = nullptr;
mosaic_tile* right_tile = nullptr;
canvas* edge_document = nullptr;  // whose list the edge tiles are in

// Edge tiles of another document (or of one since closed) are only forgotten, never touched.
void forget_foreign_edges(canvas* doc) {
    if (edge_document != doc) forget_edge_tiles();
}

// Compares addresses without reading the tile, so it can be asked about a pointer whose tile may
// be gone already.
bool in_list(canvas* doc, const mosaic_tile* t) {
    if (!doc || !doc->mosaic_tiles.next) return false;
    for (queue* q = doc->mosaic_tiles.next; q != &doc->mosaic_tiles; q = q->next)
        if (q == &t->link) return true;
    return false;
}

// Division rounds toward zero, where a shift would round down: -1 times 0x8000 gives 0, not -1.
// Positive and negative offsets are therefore shortened alike.
SInt32 mul(SInt32 a, SInt32 b) { return SInt32((int64_t(a) * int64_t(b)) / 65536); }
// The 16.16 cross product with each product truncated.
int64_t cross(SInt32 ax, SInt32 ay, SInt32 bx, SInt32 by) { return int64_t(mul(ax, by)) - int64_t(mul(ay, bx)); }
int sign(int64_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

void invalidate(canvas* doc, const Rect* r) {
    if (!document_services().invalidate_view) return;
    if (!r) return document_services().invalidate_view(doc, nullptr);
    const TKVRect area(r->left, r->top, r->right, r->bottom);
    document_services().invalidate_view(doc, &area);
}

void flush_update(canvas* doc) {
    if (!g.update_virgin) {
        invalidate(doc, &g.update);
        if (mosaic_services().draw_now) mosaic_services().draw_now(doc, g.update);
    }
    g.update_virgin = true;
    // The clock and the counter restart even when nothing was pending, so the next batch is
    // measured from here.
    g.update_time = TickCount();
    g.update_counter = 0;
}

void add_update(canvas* doc, const Rect& r) {
    if (g.update_virgin) {
        g.update = r;
        g.update_virgin = false;
    } else {
        g.update.top = std::min(g.update.top, r.top);
        g.update.left = std::min(g.update.left, r.left);
        g.update.bottom = std::max(g.update.bottom, r.bottom);
        g.update.right = std::max(g.update.right, r.right);
    }
    // The eighth rectangle of a batch, or one arriving more than 5 ticks after the last flush,
    // sends the joined area to the screen.
    if (++g.update_counter > 7 || TickCount() - g.update_time > 5) flush_update(doc);
}

bool bounds_apart(const tile_boundary* a, const tile_boundary* b) {
    return a->right < b->left || a->left > b->right || a->bottom < b->top || a->top > b->bottom;
}

void current_values(SInt32 v[kMosaicValueCount]) {
    const SInt32 values[kMosaicValueCount] = {base_tile_width,    base_tile_height,       pressure_min_fraction,
                                              grout_width,        random_angle_spread,    random_length_tolerance,
                                              random_width_tolerance, random_grout_tolerance};
    std::copy(values, values + kMosaicValueCount, v);
}

void remove_and_free(mosaic_tile* t) {
    // Unlinked first, since the neighbours' links would otherwise lead into freed memory.
    remqueue(&t->link);
    free_mosaic_tile(t);
}

// The unit vector across the direction (dx, dy), turned by a random angle of the spread.
void across(SInt32 dx, SInt32 dy, SInt32* ux, SInt32* uy) {
    const SInt32 angle = mul(SInt32(FixRand()) - 0x8000, random_angle_spread);
    const Fract c = FracCos(angle), s = FracSin(angle);
    const SInt32 vx = -dy, vy = dx;
    *ux = FracMul(vx, c) - FracMul(vy, s);
    *uy = FracMul(vx, s) + FracMul(vy, c);
}

// Pressure blends between the smallest fraction and the full width before the random change. With
// pressure 0.5 and a smallest fraction of 0.5 the factor is 0.5 + 0.5 × 0.5 = 0.75; full pressure
// gives the base width.
SInt32 edge_width(SInt32 pressure) {
    const SInt32 w = mul(base_tile_width, pressure + mul(kOne - pressure, pressure_min_fraction));
    return randomize(w, random_width_tolerance);
}

// Called once per due edge and alternating: the first call stores the near edge and sets the next
// distance one tile length on, the second lays the tile and sets it one grout gap on. The kStep
// taken off the length is given back with the gap, so a pair advances by length plus grout.
void fire(canvas* doc, SInt32 qx, SInt32 qy, SInt32 dx, SInt32 dy, SInt32 pressure) {
    if (g.fire_state == 0) {
        g.start.x = qx;
        g.start.y = qy;
        across(dx, dy, &g.start.ux, &g.start.uy);
        g.start.width = edge_width(pressure);
        g.next_fire += randomize(base_tile_height, random_length_tolerance) - kStep;
        g.fire_state = 1;
        return;
    }
    mosaic_edge end{qx, qy, 0, 0, 0};
    across(dx, dy, &end.ux, &end.uy);
    end.width = edge_width(pressure);
    if (mosaic_first_tile && point_start) g.start.width = 0;
    // The result is not needed: a refused tile leaves a bare stretch and the walk goes on at the
    // same spacing.
    lay_tile(doc, g.start, end, true);
    mosaic_first_tile = false;
    g.next_fire += randomize(grout_width, random_grout_tolerance) + kStep;
    g.fire_state = 0;
}


}  // namespace

bool mosaic_sizes_usable() { return base_tile_width > 0 && base_tile_height > 0; }

// Takes one random number even when the tolerance is 0, in which case the value comes back
// unchanged. For value 10, tolerance 0.5 and r = 0.25 the factor is 1 - 0.25 × 0.5 = 0.875, giving
// 8.75.
SInt32 randomize(SInt32 value, SInt32 tolerance) {
    const SInt32 r = SInt32(FixRand());
    return mul(value, kOne + mul(r - 0x8000, tolerance));
}

// Both outlines are turned the same way before the subtraction, so the existing tile's outset may
// be reordered although the tile is const. When tile_subtract reports false the new outline stays
// as it was; when it succeeds without pieces the outline becomes null, which callers must test.
void chop_tile(mosaic_tile* fresh, const mosaic_tile* existing) {
    if (!fresh->outline || !existing->outset) return;
    orient_tile_boundary(fresh->outline, 1);
    orient_tile_boundary(existing->outset, 1);
    queue pieces;
    initqueue(&pieces);
    bool crossed = false;
    if (!tile_subtract(fresh->outline, existing->outset, &pieces, &crossed)) return;
    tile_boundary* best = nullptr;
    int64_t best_area = -1;
    for (queue* q = pieces.next; q != &pieces; q = q->next) {
        auto* o = reinterpret_cast<tile_boundary*>(q);
        // Pieces are ranked by the area of their bounds, not their true area. Starting from -1
        // lets a piece with empty bounds still win, and of equals the first is kept.
        const int64_t a = int64_t(o->right - o->left) * int64_t(o->bottom - o->top);
        if (a > best_area) {
            best_area = a;
            best = o;
        }
    }
    // The winner leaves the queue first, because the whole queue is freed next.
    if (best) remqueue(&best->link);
    free_tile_boundary_list(&pieces);
    free_tile_boundary(fresh->outline);
    fresh->outline = best;
}

// The order is geometry, colour, allocation, cutting, linking, outset, painting, bookkeeping.
// Refusals before the allocation cost nothing; later ones must free the tile, and after linking
// they must unlink it too.
bool lay_tile(canvas* doc, const mosaic_edge& s, const mosaic_edge& e, bool save) {
    if (!doc || !doc->pd.valid()) return false;
    if (!doc->mosaic_tiles.next) initqueue(&doc->mosaic_tiles);
    // The corners lie half a width to either side of the path point: across (0, 1) with width 10
    // puts them 5 above and 5 below.
    auto half = [](SInt32 u, SInt32 w) { return mul(u, w) / 2; };
    const tb_point sp{s.x + half(s.ux, s.width), s.y + half(s.uy, s.width)};
    const tb_point sm{s.x - half(s.ux, s.width), s.y - half(s.uy, s.width)};
    const tb_point ep{e.x + half(e.ux, e.width), e.y + half(e.uy, e.width)};
    const tb_point em{e.x - half(e.ux, e.width), e.y - half(e.uy, e.width)};
    const bool triangle = s.width == 0;
    auto same = [](tb_point a, tb_point b) { return a.x == b.x && a.y == b.y; };
    const tb_point so{s.x, s.y};
    if (triangle) {
        if (same(ep, so) || same(ep, em) || same(so, em)) return false;
    } else {
        // A twisted or folded quadrilateral lays nothing.
        const SInt32 ax = ep.x - sp.x, ay = ep.y - sp.y;
        // The far corners em and sm must lie on one side of the line sp-ep, and ep and em on one
        // side of sp-sm. For edges of width 10 at x = 0 and x = 20 the first pair gives -200 twice
        // and the second +200 twice, so the tile passes; a 0 means a collapsed side.
        const int a1 = sign(cross(ax, ay, em.x - sp.x, em.y - sp.y)), a2 = sign(cross(ax, ay, sm.x - sp.x, sm.y - sp.y));
        const SInt32 bx = sm.x - sp.x, by = sm.y - sp.y;
        const int b1 = sign(cross(bx, by, ep.x - sp.x, ep.y - sp.y)), b2 = sign(cross(bx, by, em.x - sp.x, em.y - sp.y));
        if (a1 == 0 || a1 != a2 || b1 == 0 || b1 != b2) return false;
    }
    // The colour: the clone source's at the tile's centre when the brush clones colour.
    UInt32 base = mosaic_services().current_colour ? mosaic_services().current_colour() & 0x00FFFFFFu : 0;
    if (mosaic_services().clone_colour) {
        // A triangle counts its tip twice to fill four places: tip (0, 0) with far corners (20, 5)
        // and (20, -5) gives the centre x = 40 / 4 = 10.
        const tb_point corners[4] = {triangle ? so : sp, ep, em, triangle ? so : sm};
        int64_t cx = 0, cy = 0;
        for (const tb_point& c : corners) cx += c.x, cy += c.y;
        const SInt32 px = SInt32((cx / 4 + 0x8000) >> 16), py = SInt32((cy / 4 + 0x8000) >> 16);
        UInt32 cloned = 0;
        const int from = mosaic_services().clone_colour(SInt16(std::clamp<SInt32>(px, -32767, 32767)),
                                                        SInt16(std::clamp<SInt32>(py, -32767, 32767)), &cloned);
        // A negative answer gives up the tile, 0 keeps the current colour, and a positive one
        // takes the cloned colour.
        if (from < 0) return false;
        if (from > 0) base = cloned & 0x00FFFFFFu;
    }
    const UInt32 colour = compute_variable_clone_pixel(base);

    mosaic_tile* t = alloc_mosaic_tile();
    if (!t) return false;
    t->colour = colour;
    SInt32 values[kMosaicValueCount];
    current_values(values);
    const long index = assign_mosaic_attributes_index(doc, values);
    t->attributes = SInt16(index < 0 ? 0 : index);
    const short n = triangle ? 3 : 4;
    t->outline = alloc_tile_boundary(n);
    if (!t->outline) {
        free_mosaic_tile(t);
        return false;
    }
    tb_point* p = tb_points(t->outline);
    if (triangle) {
        p[0] = so, p[1] = ep, p[2] = em;
    } else {
        p[0] = sp, p[1] = ep, p[2] = em, p[3] = sm;
    }
    // The outline stores its first point again after the last, so a walk along the sides needs no
    // wrap; drawing code reads this extra point.
    p[n] = p[0];
    // Needed before the cutting, because both the grid lookup and bounds_apart read the bounds.
    tile_boundary_bounds(t->outline);

    // Only tiles whose outsets come near are cut against: within a path through the index.
    auto cut = [&](const mosaic_tile* other) {
        // An earlier cut may have taken the whole outline away, and near() cannot be stopped
        // midway, so the test is made for each neighbour.
        if (t->outline && (!other->outset || !bounds_apart(other->outset, t->outline))) chop_tile(t, other);
    };
    // Built by the first tile of a path that gets this far, as mosaic_first_point has no document
    // to build from. Outside a path the whole list is walked instead.
    if (g_path_open && !g_index.serves(doc)) g_index.build(doc);
    if (g_index.serves(doc))
        g_index.near(t->outline, cut);
    else
        for (queue* q = doc->mosaic_tiles.next; q != &doc->mosaic_tiles && t->outline; q = q->next)
            cut(reinterpret_cast<const mosaic_tile*>(q));
    // What is left after cutting is either nothing or a sliver under 2 square pixels; neither is
    // worth a tile.
    if (!t->outline || tile_boundary_area(t->outline) < kLeastArea) {
        free_mosaic_tile(t);
        return false;
    }
    // The end of the list is required: the index numbers new tiles after all others, and
    // turn_on_respect_edge takes the last entry as the tile just laid.
    insqueue(doc->mosaic_tiles.previous, &t->link);
    // Made from the outline as cut, so later tiles keep their distance from the tile's final
    // shape.
    if (!make_tile_outset(t, grout_width)) {
        remove_and_free(t);
        return false;
    }

    // Painted at once; the screen follows in batches.
    if ((!doc->xd.valid() && !alloc_td(doc)) || (!rtb_is_setup(doc) && !rtb_setup(doc))) {
        remove_and_free(t);
        return false;
    }
    Rect touched;
    if (render_tile_boundary(doc, t->outline, &touched)) {
        const bool painted = blend_tile_rect(doc, t->colour, touched);
        // Cleared before the result is looked at, so the coverage plane is clean for the next tile
        // even when blending failed.
        clear_coverage_rect(doc, touched);
        if (!painted) {
            remove_and_free(t);
            return false;
        }
        // An empty rectangle stays out, since joining it could stretch the pending area to
        // wherever its corners happen to lie.
        if (touched.bottom > touched.top && touched.right > touched.left) add_update(doc, touched);
    }
    // Joined only after the last way to fail, because a tile freed above would leave a dead
    // pointer in the index.
    if (g_index.serves(doc)) g_index.add(t);
    ++mosaic_tilenum;
    // Tiles laid without save get neither a record nor an undo entry from the stroke's end.
    if (save) g.saved.push_back(t);
    doc->changed = true;
    if (mosaic_services().tile_count_changed) mosaic_services().tile_count_changed(doc);
    return true;
}

// The widening works on a copy turned the opposite way to the outline, and the copy is freed
// whatever comes of it. The tile must not own an outset yet, since the field is overwritten
// without freeing.
bool make_tile_outset(mosaic_tile* t, SInt32 grout) {
    tile_boundary* copy = copy_tile_boundary(t->outline);
    if (!copy) return false;
    orient_tile_boundary(copy, 0);
    orient_tile_boundary(t->outline, 1);
    tile_boundary_bounds(t->outline);
    t->outset = widen_tile_boundary(copy, grout);
    free_tile_boundary(copy);
    if (!t->outset) return false;
    orient_tile_boundary(t->outset, 1);
    tile_boundary_bounds(t->outset);
    return true;
}

// Must open every path: it empties the state the last one left. The first edge is due one
// randomized grout gap along, so the first tile does not begin at the point itself.
void mosaic_first_point(SInt32 x, SInt32 y, SInt32) {
    g.last_x = x;
    g.last_y = y;
    g.total = 0;
    g.next_fire = randomize(grout_width, random_grout_tolerance) + kStep;
    g.fire_state = 0;
    g.update_virgin = true;
    g.update_time = TickCount();
    g.update_counter = 0;
    g.saved.clear();
    g_index.drop();
    g_path_open = true;
}

// Splits the segment at each due distance. With an edge due at 2 and a segment of 5 from total 0,
// it steps 2, fires, and goes on with 3 left; the edge takes the direction of the segment it falls
// in.
void mosaic_next_point(canvas* doc, SInt32 x, SInt32 y, SInt32 pressure) {
    SInt32 dx = x - g.last_x, dy = y - g.last_y;
    SInt32 length = FixedVectorLength(dx, dy);
    // A repeated point adds nothing, and leaving here also keeps the divisions below from dividing
    // by zero.
    if (length <= 0) return;
    const SInt32 ux = FixDiv(dx, length), uy = FixDiv(dy, length);
    while (int64_t(g.total) + length >= g.next_fire) {
        const SInt32 t = g.next_fire - g.total;
        const SInt32 qx = g.last_x + mul(ux, t), qy = g.last_y + mul(uy, t);
        g.last_x = qx;
        g.last_y = qy;
        length -= t;
        g.total = g.next_fire;
        const SInt32 before = g.next_fire;
        fire(doc, qx, qy, ux, uy, pressure);
        // Settings that let the walk stand still would fire for ever.
        if (g.next_fire <= before && g.fire_state == 0) g.next_fire = before + kStep;
    }
    // The unused rest counts toward the next edge, so a tile may open on one segment and close on
    // another, bridging the corner.
    g.total += length;
    g.last_x = x;
    g.last_y = y;
}

// A reference into the stroke state, emptied by the next mosaic_first_point and by the end of a
// stroke with a document.
const std::vector<mosaic_tile*>& mosaic_saved_tiles() { return g.saved; }

// The path is closed and the index dropped even without a document, so no tile pointers outlive
// the path in the grid. The pending area is then drawn before recording and undo.
void mosaic_stroke_end(canvas* doc) {
    g_path_open = false;
    g_index.drop();
    if (!doc) return;
    flush_update(doc);
    if (g.saved.empty()) return;
    rec_lay_tiles(g.saved);
    if (init_other_undo(doc, kUndoMosaicLaid, kMosaicLaidToken, false)) {
        // A reference that can't be had leaves its tile without undo.
        for (mosaic_tile* t : g.saved) note_mosaic_tile(doc, t);
        done_with_undo();
    }
    g.saved.clear();
}

void mosaic_stroke_selection(canvas* doc, frisket* f, SInt32 offset) {
    if (!doc || !f) return;
    if (f->flags & kFrisketControlPoints) bezier_to_frisket(f);
    // Read after the conversion above, so that count and points describe the same converted
    // outline.
    const short n = f->point_count;
    const BPoint* pts = frisket_points(f);
    if (n > 0 && pts) {
        const bool locked = temp_lock_frisket(f);
        // Moves the outline half a pixel up and left, 10.5 becoming 10.0. Index n is read as well,
        // so the outline must carry its closing point.
        auto at = [&](long k) { return BPoint{pts[k].x - 0x8000, pts[k].y - 0x8000}; };
        SInt32 remaining = offset;
        long start = -1;
        // Segments used up by the offset are skipped, and the path begins at the far end of the
        // one where it runs out. With segments of 10 and an offset of 12, 2 remain in the second,
        // so start is 2; an offset not below the whole length leaves start at -1 and lays nothing.
        for (long k = 0; k < n; ++k) {
            const BPoint a = at(k), b = at(k + 1);
            const SInt32 len = FixedVectorLength(b.x - a.x, b.y - a.y);
            if (remaining >= len) {
                remaining -= len;
                continue;
            }
            start = k + 1;
            break;
        }
        if (start >= 0) {
            const BPoint s = at(start);
            mosaic_first_point(s.x, s.y, kOne);
            mosaic_next_point(doc, s.x, s.y, kOne);
            for (long k = start + 1; k <= n; ++k) mosaic_next_point(doc, at(k).x, at(k).y, kOne);
            // Past the start again, so the last tile closes over the first.
            const int64_t closing = int64_t(base_tile_height) + grout_width + remaining;
            // Measured from point 0 and checked before each step: with closing at 22 and segments
            // of 10 it passes points 0, 1, 2 and 3, stopping once 30 is covered.
            int64_t covered = 0;
            BPoint prev = at(0);
            for (long k = 0; k <= n && covered < closing; ++k) {
                const BPoint p = at(k);
                covered += FixedVectorLength(p.x - prev.x, p.y - prev.y);
                prev = p;
                mosaic_next_point(doc, p.x, p.y, kOne);
            }
        }
        temp_unlock_frisket(f, locked);
        if (start >= 0) mosaic_stroke_end(doc);
    }
    // Holes are stroked as paths of their own, each with its own undo step; a null link means the
    // queue was never set up.
    if (f->holes.next)
        for (queue* q = f->holes.next; q != &f->holes; q = q->next) mosaic_stroke_selection(doc, frisket_of(q), offset);
}

namespace {

// A group keeps its members in its holes queue, so it is entered rather than passed to f; other
// paths count only when marked rendered.
template <typename F>
void each_rendered(queue* paths, F f) {
    if (!paths || !paths->next) return;
    for (queue* q = paths->next; q != paths; q = q->next) {
        frisket* p = frisket_of(q);
        if (p->group)
            each_rendered(&p->holes, f);
        else if (p->flags & kFrisketRendered)
            f(p);
    }
}

}  // namespace

void mosaic_stroke_all_selections(canvas* doc) {
    if (!doc || !mosaic_sizes_usable()) return;
    bool rect = false;
    if (!is_selection(doc, &rect)) return;
    if (rect && doc->selection_state) {
        const Rect& r = doc->selection_rect;
        const SInt32 l = SInt32(r.left) << 16, t = SInt32(r.top) << 16;
        // The path runs through the last pixel inside the selection, as the right and bottom of a
        // Rect lie one past it: right 100 gives x = 99.
        const SInt32 rr = SInt32(r.right - 1) << 16, b = SInt32(r.bottom - 1) << 16;
        mosaic_first_point(l, t, kOne);
        mosaic_next_point(doc, rr, t, kOne);
        mosaic_next_point(doc, rr, b, kOne);
        mosaic_next_point(doc, l, b, kOne);
        mosaic_next_point(doc, l, t, kOne);
        mosaic_stroke_end(doc);
        return;
    }
    each_rendered(&doc->friskets, [&](frisket* f) { mosaic_stroke_selection(doc, f, 0); });
}

// Works on a copy, so the selection itself keeps its shape. Each ring is a complete stroke, and
// the loop ends at the ring limit or as soon as the outline can no longer shrink.
void mosaic_fill_selection(canvas* doc, frisket* f) {
    if (!doc || !f || !mosaic_sizes_usable()) return;
    frisket* copy = copyfrisket(f);
    if (!copy) return;
    orient_frisket(copy, 0);
    // The first ring lies half a tile width inside, so that tiles centred on it reach out to the
    // selection's edge.
    if (widen_frisket(copy, -base_tile_width / 2, doc) == kOffsetDone) {
        frisket_bounds(copy);
        const int64_t w = int64_t(copy->bounds.max_x) - copy->bounds.min_x, h = int64_t(copy->bounds.max_y) - copy->bounds.min_y;
        // Rounds the count of tile widths left across the longer side, then takes half plus one,
        // since a ring uses both sides. For a side of 100 and tiles of 10, (90 × 2 + 10) / 20 = 9
        // and the limit is 9 / 2 + 1 = 5 rings.
        const int64_t n = ((std::max(w, h) - base_tile_width) * 2 + base_tile_width) / (2 * int64_t(base_tile_width));
        const int64_t rings = n / 2 + 1;
        for (int64_t i = 0; i < rings; ++i) {
            // Odd rings start with an offset of half a tile height, even ones with none, so
            // neighbouring rings need not begin alike.
            mosaic_stroke_selection(doc, copy, (i & 1) ? base_tile_height / 2 : 0);
            const Bounds before = copy->bounds;
            if (widen_frisket(copy, -(base_tile_width + grout_width), doc) != kOffsetDone) break;
            if (frisket_bounds(copy)) break;
            const Bounds& b = copy->bounds;
            // Larger on any side: the outline has collapsed and turned over.
            if (b.min_x < before.min_x || b.min_y < before.min_y || b.max_x > before.max_x || b.max_y > before.max_y) break;
        }
    }
    freefrisket(copy);
}

void mosaic_fill_all_selections(canvas* doc) {
    if (!doc || !mosaic_sizes_usable()) return;
    bool rect = false;
    if (!is_selection(doc, &rect) || (rect && doc->selection_state)) return;
    each_rendered(&doc->friskets, [&](frisket* f) { mosaic_fill_selection(doc, f); });
}

// A slot still filled for this document means the edges are on already, so a second call does
// nothing.
void turn_on_respect_edge() {
    canvas* doc = canvas::main_buffer;
    forget_foreign_edges(doc);
    if (!doc || top_tile || left_tile || bottom_tile || right_tile) return;
    if (get_tile_count(doc) > 0) {
        SysBeep(1);
        return;
    }
    // Path lines run 2 pixels outside the picture with tiles 4 wide, so their inner sides lie
    // exactly on the border: the top tile spans y = -4 to 0.
    const SInt32 W = SInt32(doc->width) << 16, H = SInt32(doc->height) << 16, two = 2 << 16, four = 4 << 16;
    struct edge {
        mosaic_tile** slot;
        mosaic_edge s, e;
    } edges[4] = {
        {&top_tile, {0, -two, 0, kOne, four}, {W, -two, 0, kOne, four}},
        {&bottom_tile, {0, H + two, 0, kOne, four}, {W, H + two, 0, kOne, four}},
        {&left_tile, {-two, 0, -kOne, 0, four}, {-two, H, -kOne, 0, four}},
        {&right_tile, {W + two, 0, -kOne, 0, four}, {W + two, H, -kOne, 0, four}},
    };
    edge_document = doc;
    for (edge& e : edges)
        if (lay_tile(doc, e.s, e.e, false)) *e.slot = reinterpret_cast<mosaic_tile*>(doc->mosaic_tiles.previous);
}

void turn_off_respect_edge() {
    canvas* doc = canvas::main_buffer;
    forget_foreign_edges(doc);
    for (mosaic_tile** slot : {&top_tile, &left_tile, &bottom_tile, &right_tile}) {
        // The tile may have left the list by other means, so it is freed only if still found
        // there; the slot is cleared either way.
        if (*slot && in_list(doc, *slot)) remove_and_free(*slot);
        *slot = nullptr;
    }
}

void forget_edge_tiles() {
    top_tile = left_tile = bottom_tile = right_tile = nullptr;
    edge_document = nullptr;
}

bool is_edge_tile(const mosaic_tile* t) {
    return t && (t == top_tile || t == left_tile || t == bottom_tile || t == right_tile);
}
