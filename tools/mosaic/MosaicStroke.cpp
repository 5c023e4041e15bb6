/*
 * Follows the pen from press to release and hands the stroke to callbacks, which either lay tiles
 * or erase them. Packets come from the spooler in global coordinates, are thinned by distance and
 * time, then converted to picture coordinates. The point callback gets each kept point at once and
 * unsmoothed, while first and next run behind because smoothing a point needs its successor. The
 * spooler needs mouseDown before the packets and mouseUp after them.
 */
#include "tools/mosaic/MosaicStroke.h"

#include <cstdint>

#include "core/FixedMath.h"
#include "document/undo/UndoStore.h"
#include "effects/mosaic/MosaicLay.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/MosaicScripts.h"
#include "platform/core/FixMath.h"
#include "platform/ui/MacWindows.h"
#include "tools/stroke/PointSpooler.h"

namespace {

constexpr SInt32 kOne = 0x10000;
constexpr SInt32 kSmoothLimit = 5 << 16;
// Strokes and tiles after which the tile memory is tidied.
constexpr long kTidyStrokes = 50, kTidyTiles = 1000;
// Strokes laid since the tile memory was last tidied.
long g_strokenum = 0;

struct pen_point {
    SInt32 x, y, time, pressure;
};

// Without the service the coordinates stay as they are.
void picture_point(canvas* doc, SInt32* x, SInt32* y) {
    if (mosaic_services().window_to_picture) mosaic_services().window_to_picture(doc, x, y);
}

SInt32 mul(SInt32 a, SInt32 b) { return SInt32((int64_t(a) * int64_t(b)) / 65536); }
// If a is a unit vector, this is the signed distance of b from the line along a, in 16.16.
int64_t cross(SInt32 ax, SInt32 ay, SInt32 bx, SInt32 by) { return int64_t(mul(ax, by)) - int64_t(mul(ay, bx)); }

}  // namespace

void track_mosaic_stroke(canvas* doc, Point where, UInt32 when, const MosaicStrokeSink& sink) {
    CSpooler* spooler = CSpooler::getInstance();
    pen_point ring[4];
    int at = 0, npoints = 0;
    SInt32 v[8] = {};
    const bool synced = spooler->mouseDown(where, when);
    Point global = where;
    LocalToGlobal(&global);
    // Used when no packet arrives for the press: the click itself at full pressure.
    pen_point first{SInt32(global.h) << 16, SInt32(global.v) << 16, SInt32(when), kOne};
    bool have_first = false;
    if (synced && spooler->dragEvent(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7])) {
        first = {v[0], v[1], v[3], v[2]};
        have_first = true;
    }
    // Thinning measures in the spooler's coordinates, so these are kept before the conversion to
    // picture coordinates.
    SInt32 last_wx = v[0], last_wy = v[1], last_time = first.time;
    if (!have_first) last_wx = first.x, last_wy = first.y;
    picture_point(doc, &first.x, &first.y);
    ring[0] = first;
    at = 1;
    npoints = 1;
    if (sink.point) sink.point(sink.context, first.x, first.y);
    pen_point last = first;
    while (spooler->notDoneStroke()) {
        if (!spooler->dragEvent(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7])) {
            if (!spooler->notDoneStroke()) break;
            // No packet yet: go on only while the button is held.
            if (!mosaic_services().still_down || !mosaic_services().still_down()) break;
            continue;
        }
        const int64_t mx = (int64_t(v[0]) - last_wx) >> 16, my = (int64_t(v[1]) - last_wy) >> 16;
        const int64_t d2 = mx * mx + my * my;
        // More than 2 time units after the last kept point, a move of (1,1) is enough but (1,0) is
        // not; sooner than that it takes more than 3 units. A dropped packet leaves the last
        // position alone, so slow movement adds up until it counts.
        if (!(v[3] - last_time > 2 ? d2 > 1 : d2 > 9)) continue;
        last_wx = v[0];
        last_wy = v[1];
        last_time = v[3];
        pen_point p{v[0], v[1], v[3], v[2]};
        picture_point(doc, &p.x, &p.y);
        if (sink.point) sink.point(sink.context, p.x, p.y);
        ring[at] = p;
        at = (at + 1) & 3;
        last = p;
        ++npoints;
        if (npoints == 2) {
            if (sink.first) sink.first(sink.context, first.x, first.y, first.pressure);
            continue;
        }
        // at is now the next slot to write, so these are the point before, the middle one and the
        // newest. The middle is a copy: smoothing it in the ring would feed into the next point
        // too.
        const pen_point& m = ring[(at + 1) & 3];
        pen_point o = ring[(at + 2) & 3];
        const pen_point& w = ring[(at + 3) & 3];
        const SInt32 lx = w.x - m.x, ly = w.y - m.y, ll = FixedVectorLength(lx, ly);
        // When both neighbours coincide there is no line to measure from, and the division would
        // be by zero.
        if (ll > 0) {
            const int64_t dist = cross(FixDiv(lx, ll), FixDiv(ly, ll), o.x - m.x, o.y - m.y);
            // Only small wobbles are smoothed. Between (0,0) and (8,0), a point at (4,2) moves to
            // (4,1), while one at (4,6) is over the limit of 5 and stays, which keeps corners
            // sharp.
            if (dist < kSmoothLimit && dist > -kSmoothLimit) {
                o.x = SInt32((int64_t(m.x) + 2 * int64_t(o.x) + w.x) >> 2);
                o.y = SInt32((int64_t(m.y) + 2 * int64_t(o.y) + w.y) >> 2);
            }
        }
        o.pressure = SInt32((int64_t(m.pressure) + 2 * int64_t(o.pressure) + w.pressure) >> 2);
        if (sink.next) sink.next(sink.context, o.x, o.y, o.pressure);
    }
    // The last point never becomes a middle one, so it is sent here as it came. A single click
    // reaches neither first nor next, but end is still called with a count of 1.
    if (npoints > 1 && sink.next) sink.next(sink.context, last.x, last.y, last.pressure);
    if (sink.end) sink.end(sink.context, npoints, first.x, first.y);
    spooler->mouseUp();
}

void mosaic_mouse_down(canvas* doc, Point where, UInt32 when) {
    if (!doc || !mosaic_sizes_usable()) return;
    mosaic_first_tile = true;
    MosaicStrokeSink sink;
    sink.context = doc;
    sink.first = [](void*, SInt32 x, SInt32 y, SInt32 pressure) {
        mosaic_first_point(x, y, pressure);
    };
    sink.next = [](void* c, SInt32 x, SInt32 y, SInt32 pressure) {
        mosaic_next_point(static_cast<canvas*>(c), x, y, pressure);
    };
    sink.end = [](void* c, int npoints, SInt32, SInt32) {
        // A click laid no first point, so there is no stroke to end.
        if (npoints > 1) mosaic_stroke_end(static_cast<canvas*>(c));
    };
    track_mosaic_stroke(doc, where, when, sink);
    // Thousands of small records freed and made leave the tile pool's chunks scattered.
    if (++g_strokenum >= kTidyStrokes || mosaic_tilenum > kTidyTiles) {
        if (mosaic_services().tidy_memory) mosaic_services().tidy_memory();
        // Both counts restart even when no tidy service is set, or the test would pass after every
        // later stroke.
        g_strokenum = 0;
        mosaic_tilenum = 0;
    }
}

namespace {

// The two flags live here so that they carry over from one point of the drag to the next.
struct eraser_drag {
    canvas* doc;
    bool any = false, opened = false;
    long erased = 0;
};

}  // namespace

long mosaic_mouse_down_eraser(canvas* doc, Point where, UInt32 when) {
    if (!doc) return 0;
    eraser_drag drag{doc};
    MosaicStrokeSink sink;
    sink.context = &drag;
    // Uses the immediate callback, so a single click erases as well.
    sink.point = [](void* c, SInt32 x, SInt32 y) {
        auto* d = static_cast<eraser_drag*>(c);
        if (process_eraser_point(d->doc, x, y, &d->any, &d->opened)) ++d->erased;
    };
    track_mosaic_stroke(doc, where, when, sink);
    // The undo is closed and the erasing recorded only if some point opened it.
    if (drag.opened) {
        done_with_undo();
        rec_erase_tiles();
    }
    // Counts the points that erased something, not the tiles.
    return drag.erased;
}
