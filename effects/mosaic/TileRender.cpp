/*
 * Scan converts outlines, one per call, into lowered alpha in a picture's coverage plane.
 * rtb_setup has to succeed for a picture of the same size first; its buffers in g then serve
 * renders until rtb_terminate or another setup. render_tile_boundary files edges under their
 * starting quarter row, walks down the rows with a list of active edges, and hands pairs of sorted
 * crossings to output_span. After a pixel row's last subrow, end_scan sends the counters through
 * render_span. Buckets and counters are zero again after a render, and the next one depends on
 * that.
 */
#include "effects/mosaic/TileRender.h"

#include <cstdlib>
#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/layers/Cruiser.h"
#include "effects/mosaic/TileBoundary.h"

namespace {

// One non-horizontal edge in quarter pixels; x values 16.16, wide enough for any picture.
struct segment_struct {
    segment_struct* next;
    SInt32 start;  // subrow
    SInt64 x;      // at the current subrow
    SInt64 step;   // per subrow
    SInt64 end_y;
    UInt8 upward;
};

struct crossing {
    SInt32 x;
    UInt8 upward;
};

struct buffers {
    segment_struct** buckets = nullptr;  // 4 H
    segment_struct* edges = nullptr;     // the most edges an outline can have
    crossing* crossings = nullptr;
    SInt16* counters = nullptr;  // W
    UInt32* line = nullptr;      // W
    long width = 0, height = 0, capacity = 0;
    picture* owner = nullptr;
};
buffers g;

// Per call.
Rect g_touched;
// True until a span is written; the first one replaces g_touched, since a union with the zero
// rectangle would take in the top left corner.
bool g_nothing;
// The pixel columns the outline's bounds can reach. Counter 0 belongs to column g_window_start,
// not to column 0.
long g_window_start, g_window_width;
long g_row_low, g_row_high;  // counters touched in the current row

void (*g_report)(const char*) = nullptr;
void report(const char* text) {
    if (g_report) g_report(text);
}

void release() {
    std::free(g.buckets);
    std::free(g.edges);
    std::free(g.crossings);
    std::free(g.counters);
    std::free(g.line);
    g = buffers{};
}

// Negating around the shift turns its rounding down into rounding up: 65537 gives 2 and -65537
// gives -1.
SInt64 ceil16(SInt64 v) { return -((-v) >> 16); }  // smallest whole value not below v (16.16)

// Writes n pixels of row y from column x, each by its count of covered samples: 16 or more
// fully covered, 1 to 15 multiplied into the alpha, 0 left as it is.
void render_span(picture* p, long x, long y, long n, const SInt16* coverage) {
    const long w = g.width;
    if (x + n < 1 || x >= w || y < 0 || y >= g.height) return;
    if (x < 0) {
        n += x;
        coverage -= x;
        x = 0;
    }
    if (x + n > w) n = w - x;
    if (n > w) {
        report("TileRen: Buffer Length Overrun in Tile Render");
        return;
    }
    if (n <= 0) return;
    RIP_pb_get(p->xd, short(y), short(x), short(n), g.line);
    for (long k = 0; k < n; ++k) {
        const long c = coverage[k];
        // A count of 16 needs its own case, as the factor 255 - 16 * c would be -1 there and wrap
        // as unsigned.
        if (c >= 16) {
            g.line[k] &= 0x00FFFFFFu;
        } else if (c > 0) {
            const UInt32 a = g.line[k] >> 24;
            // Repeated cover multiplies: 8 samples take alpha 255 to 127, and 8 more from another
            // outline take 127 to 63.
            g.line[k] = (g.line[k] & 0x00FFFFFFu) | (((a * UInt32(255 - 16 * c) + 127) / 255) << 24);
        }
    }
    RIP_pb_put(p->xd, short(y), short(x), short(n), g.line);
    if (g_nothing) {
        g_touched = {short(y), short(x), short(y + 1), short(x + n)};
        g_nothing = false;
    } else {
        if (y < g_touched.top) g_touched.top = short(y);
        if (y + 1 > g_touched.bottom) g_touched.bottom = short(y + 1);
        if (x < g_touched.left) g_touched.left = short(x);
        if (x + n > g_touched.right) g_touched.right = short(x + n);
    }
}

// The pixel row's counters written in one pass over the columns they reach (fully covered runs
// and partly covered pixels together), then cleared.
void end_scan(picture* p, long y) {
    if (g_row_low > g_row_high) return;
    render_span(p, g_window_start + g_row_low, y, g_row_high - g_row_low + 1, g.counters + g_row_low);
    std::memset(g.counters + g_row_low, 0, size_t(g_row_high - g_row_low + 1) * sizeof(SInt16));
    g_row_low = g_window_width;
    g_row_high = -1;
}

// Adds the samples of one subrow's span [left, right) (quarter pixels) to the pixel columns'
// counters: the two end pixels by their share, those between by all four.
void output_span(long left, long right) {
    if (left < 0) left = 0;
    if (right > 4 * g.width) right = 4 * g.width;
    if (left >= right) return;
    // Window columns of the first and last sample. With the window at 0, the span 5 to 14 gives
    // first 1 and last 3, and adds 3, 4 and 2, nine samples in all.
    const long first = left / 4 - g_window_start, last = (right - 1) / 4 - g_window_start;
    if (first < 0 || last >= g_window_width) {
        report("TileRen: Caught a Tile Rendering Error");
        return;
    }
    SInt16* c = g.counters;
    if (first == last) {
        c[first] = SInt16(c[first] + (right - left));
    } else {
        c[first] = SInt16(c[first] + (4 * (first + g_window_start) + 4 - left));
        for (long k = first + 1; k < last; ++k) c[k] = SInt16(c[k] + 4);
        c[last] = SInt16(c[last] + (right - 4 * (last + g_window_start)));
    }
    if (first < g_row_low) g_row_low = first;
    if (last > g_row_high) g_row_high = last;
}

}  // namespace

void set_tile_render_error_report(void (*r)(const char*)) { g_report = r; }

short rtb_setup(picture* p) {
    release();
    if (!p || p->width <= 0 || p->height <= 0) return 0;
    const long w = p->width, h = p->height;
    const long capacity = kTileBoundaryMaxPoints + 1;
    // Zeroed, because a render takes each bucket as an empty list and each counter as no samples;
    // edges and crossings are written before they are read.
    g.buckets = static_cast<segment_struct**>(std::calloc(size_t(4 * h), sizeof(segment_struct*)));
    g.edges = static_cast<segment_struct*>(std::malloc(size_t(capacity) * sizeof(segment_struct)));
    g.crossings = static_cast<crossing*>(std::malloc(size_t(capacity) * sizeof(crossing)));
    g.counters = static_cast<SInt16*>(std::calloc(size_t(w), sizeof(SInt16)));
    g.line = static_cast<UInt32*>(std::malloc(size_t(w) * sizeof(UInt32)));
    if (!g.buckets || !g.edges || !g.crossings || !g.counters || !g.line) {
        release();
        return 0;
    }
    g.width = w;
    g.height = h;
    g.capacity = capacity;
    g.owner = p;
    return 1;
}

void rtb_terminate() { release(); }

short rtb_is_setup(picture* p) {
    return g.buckets && p && g.width == p->width && g.height == p->height ? 1 : 0;
}

short render_tile_boundary(picture* p, const tile_boundary* o, Rect* touched) {
    if (!rtb_is_setup(p) || !o || !p->xd.valid()) return 0;
    const long W = g.width, H = g.height;
    // Rounds 16.16 to the nearest quarter pixel: 78643, about 1.2 pixels, becomes 5. The 4 added
    // or taken off below is a margin of one pixel.
    auto quarter = [](SInt32 v) { return long((SInt64(v) + 8192) >> 14); };
    const long left = quarter(o->left) - 4, top = quarter(o->top) - 4;
    const long right = quarter(o->right) + 4, bottom = quarter(o->bottom) + 4;
    if (left >= 4 * W || right <= 0 || top >= 4 * H || bottom <= 0) return 0;

    const long subrows = 4 * H;
    g_window_start = (left > 0 ? left : 0) / 4;
    g_window_width = (right + 3) / 4 - g_window_start + 1;
    if (g_window_width > W) g_window_width = W;
    g_row_low = g_window_width;
    g_row_high = -1;
    g_nothing = true;
    g_touched = {0, 0, 0, 0};

    // Edges into buckets by the subrow they start on; the buffer holds any outline's edges.
    const long n = o->count;
    const tb_point* pts = tb_points(o);
    long used = 0;
    long first_row = subrows, last_row = -1;
    for (long k = 0; k < n && used < g.capacity; ++k) {
        // Times 4 gives quarter pixels, still with 16 fraction bits, in SInt64 because the product
        // could overflow SInt32. Reading pts[k + 1] counts on the closing copy.
        SInt64 ux = SInt64(pts[k].x) * 4, uy = SInt64(pts[k].y) * 4;
        SInt64 lx = SInt64(pts[k + 1].x) * 4, ly = SInt64(pts[k + 1].y) * 4;
        if (uy == ly) continue;
        UInt8 upward = 0;
        if (ly < uy) {
            std::swap(ux, lx);
            std::swap(uy, ly);
            upward = 1;
        }
        // The first subrow line at or below the upper end. As edges expire once end_y is reached,
        // an edge owns its upper end but not its lower one, and a vertex joining two descending
        // edges counts once.
        SInt64 start = ceil16(uy);
        if (start < 0) {
            if (ly < 0) continue;
            start = 0;
        }
        if (start >= subrows) continue;
        segment_struct* s = &g.edges[used++];
        s->start = SInt32(start);
        s->step = SInt64((double(lx - ux) / double(ly - uy)) * 65536.0);
        // Moves x from the upper end to the line of the starting subrow: with the end at subrow
        // 2.25, start 3 and a slope of 0.5, x grows by 0.375. Edges entering from above are
        // carried to subrow 0 the same way.
        s->x = ux + SInt64(double(s->step) * double((start << 16) - uy) / 65536.0);
        s->end_y = ly;
        s->upward = upward;
        s->next = g.buckets[start];
        g.buckets[start] = s;
        if (start < first_row) first_row = long(start);
        const SInt64 end = ceil16(ly);
        if (end > last_row) last_row = long(end > subrows ? subrows : end);
    }

    segment_struct* active = nullptr;
    for (long i = first_row; i < subrows && i <= last_row; ++i) {
        for (segment_struct* s = g.buckets[i]; s;) {
            segment_struct* next = s->next;
            s->next = active;
            active = s;
            s = next;
        }
        g.buckets[i] = nullptr;
        const SInt64 row_y = SInt64(i) << 16;
        // Runs before crossings are taken, so an edge that fits between two subrow lines, say 2.25
        // to 2.75, enters at 3 and leaves without adding one.
        for (segment_struct** link = &active; *link;) {
            if ((*link)->end_y <= row_y)
                *link = (*link)->next;
            else
                link = &(*link)->next;
        }
        long count = 0;
        for (segment_struct* s = active; s; s = s->next)
            g.crossings[count++] = {SInt32(ceil16(s->x)), s->upward};
        count &= ~1L;
        for (long a = 1; a < count; ++a) {
            const crossing c = g.crossings[a];
            long b = a;
            for (; b > 0 && g.crossings[b - 1].x > c.x; --b) g.crossings[b] = g.crossings[b - 1];
            g.crossings[b] = c;
        }
        // Both ends were rounded up, so crossings at 1.25 and 3.5 cover quarter columns 2 and 3,
        // and spans sharing a crossing neither overlap nor leave a gap.
        for (long a = 0; a + 1 < count; a += 2) output_span(g.crossings[a].x, g.crossings[a + 1].x);
        if (i % 4 == 3) end_scan(p, i / 4);
        for (segment_struct* s = active; s; s = s->next) s->x += s->step;
        // An outline may end partway through a pixel row; without this flush its counts would stay
        // and spill into the next outline.
        if (i == last_row && i % 4 != 3) end_scan(p, i / 4);
    }
    // Buckets past the scan are emptied for the next outline.
    for (long k = 0; k < used; ++k) g.buckets[g.edges[k].start] = nullptr;
    if (touched) *touched = g_touched;
    return 1;
}
