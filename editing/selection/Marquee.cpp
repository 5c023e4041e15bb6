/*
 * Traces the edge of a selection mask into line records and animates them as moving stripes in a
 * window. trace_marquee fills a list with records from the current canvas's pool; put_marquee
 * paces the frames and calls marquee_frame, which redraws the 1-bit outline map when the outline
 * or the view has changed and then blits it through the stripes. The maps, the flag that says they
 * are current and the phase are shared by all canvases, so switching canvas forces a redraw.
 */
#include "editing/selection/Marquee.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/geometry/FixedGeometry.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "platform/core/FixMath.h"
#include "platform/qd/QDDrawing.h"
#include "platform/core/Ticks.h"
#include "platform/ui/MacWindows.h"

UInt16 tick_org = 0;
UInt32 last_marquee_ticks = 0;
const UInt32 initial_patterns[8] = {0xF0F0F0F0, 0xE1E1E1E1, 0xC3C3C3C3, 0x87878787,
                                    0x0F0F0F0F, 0x1E1E1E1E, 0x3C3C3C3C, 0x78787878};

namespace {

constexpr short kMessagesList = 1;
constexpr short kTraceTitleItem = 295;
constexpr short kOutOfMemoryAlert = 11;
constexpr int kStripRows = 40;
constexpr short kRulerBand = 15;
constexpr Fixed kHalf = 0x8000;

// The maps and their storage; the view they were drawn for.
struct OneBitMap {
    BitMap map;
    std::vector<UInt8> bits;
};
OneBitMap gmask_bitmap, gmarquee_pattern_bitmap;
// True while the outline map matches the edge list. Changes of view are caught separately, by
// comparing with drawn_for, so both have to agree before the map is used again.
bool gMarqueeRendered = false;
// Holds what places the outline in the window, plus the rectangle the map covers. A new input to
// the picture-to-window conversion would have to be added here, or a stale map would go on being
// shown.
struct ViewKey {
    const canvas* c = nullptr;
    Fixed scale = 0;
    SInt32 angle = 0;
    CFixedPoint2 window_anchor{0, 0}, picture_anchor{0, 0};
    Rect rect{0, 0, 0, 0};
    bool operator==(const ViewKey& o) const {
        return c == o.c && scale == o.scale && angle == o.angle &&
               window_anchor.x == o.window_anchor.x && window_anchor.y == o.window_anchor.y &&
               picture_anchor.x == o.picture_anchor.x && picture_anchor.y == o.picture_anchor.y &&
               std::equal(&rect.top, &rect.top + 4, &o.rect.top);
    }
};
ViewKey drawn_for;

// A zeroed list head has null links and is not yet an empty list, which points to itself; walking
// it would follow null. The helper below makes such a head usable and leaves a list in use alone.
bool initialised(const queue* q) { return q->next && q->previous; }
void ensure(queue* q) {
    if (!initialised(q)) initqueue(q);
}

const DocumentServices& svc() { return document_services(); }

// The pool of the current document.
canvas* pool_owner() { return canvas::main_buffer; }

// The chunk owns its records, which may sit in the free list or in an outline. Each is unlinked
// from whichever list holds it before the memory goes, so no list is left pointing into it.
void free_edge_chunk(edge_chunk* chunk) {
    remqueue(&chunk->link);
    for (edge& e : chunk->edges)
        if (e.link.next) remqueue(&e.link);
    delete chunk;
}

void alloc_edge_chunk(canvas* c) {
    RIP_memory_prep(sizeof(edge_chunk));
    auto* chunk = new (std::nothrow) edge_chunk;
    if (!chunk) return;
    // Counts the records handed out, not those in the free list; at zero the whole chunk can go.
    chunk->in_use = 0;
    ensure(&c->edges);
    ensure(&c->free_edges);
    insqueue(c->edges.previous, &chunk->link);
    for (edge& e : chunk->edges) {
        e.chunk = chunk;
        insqueue(c->free_edges.previous, &e.link);
    }
}

edge* new_edge() {
    canvas* c = pool_owner();
    if (!c) return nullptr;
    ensure(&c->free_edges);
    if (emptyqueue(&c->free_edges)) alloc_edge_chunk(c);
    // Still empty here means that the new chunk could not be had. The cleanup then frees the
    // records already handed out too, so after a null the caller must give up the outline it was
    // building and touch none of its earlier edges.
    if (emptyqueue(&c->free_edges)) {
        cleanup_edges(c);
        if (svc().stop_message_alert) svc().stop_message_alert(kOutOfMemoryAlert);
        return nullptr;
    }
    // The cast from link to record holds only while link is the first member of edge.
    auto* e = reinterpret_cast<edge*>(c->free_edges.next);
    remqueue(&e->link);
    ++e->chunk->in_use;
    return e;
}

void free_edge(edge* e) {
    canvas* c = pool_owner();
    edge_chunk* chunk = e->chunk;
    remqueue(&e->link);
    if (c) {
        ensure(&c->free_edges);
        // The record goes back to the free list before the count is tested, because freeing the
        // chunk unlinks all its records and needs this one to have valid links.
        insqueue(c->free_edges.previous, &e->link);
    }
    if (chunk->in_use > 0) --chunk->in_use;
    if (chunk->in_use == 0) free_edge_chunk(chunk);
}

bool add_edge(Fixed sx, Fixed sy, Fixed ex, Fixed ey, queue* list) {
    if (!emptyqueue(list) && sy == ey) {
        auto* last = reinterpret_cast<edge*>(list->previous);
        // Within one lattice row every horizontal edge has the same y.
        if (last->start_y == last->end_y && last->end_x == sx) {
            last->end_x = ex;
            return true;
        }
    }
    edge* e = new_edge();
    if (!e) return false;
    e->start_x = sx;
    e->start_y = sy;
    e->end_x = ex;
    e->end_y = ey;
    insqueue(list->previous, &e->link);
    return true;
}

// The edges of one lattice point by its code (8 UL + 4 UR + 2 DL + 1 DR selected).
bool do_sel_edges(int code, Fixed x, Fixed y, queue* list) {
    // The half added here cancels the half trace_marquee takes off, so the centre lies on a pixel
    // corner: x 4.5 gives cx 5, w 4.5 and e 5.5. Each arm reaches half a pixel, where it meets the
    // arm of the neighbouring corner.
    const Fixed cx = x + kHalf, cy = y + kHalf;
    const Fixed n = cy - kHalf, s = cy + kHalf, w = cx - kHalf, e = cx + kHalf;
    switch (code) {
        // A code and its complement (1 and 14 add up to 15) share a case, since the boundary is
        // the same whichever side is selected.
        case 1:
        case 14: return add_edge(cx, cy, e, cy, list) && add_edge(cx, cy, cx, s, list);
        case 2:
        // The horizontal arm goes first so that it can lengthen a horizontal edge still at the
        // tail of the list; after the vertical arm it would need a record of its own.
        case 13: return add_edge(w, cy, cx, cy, list) && add_edge(cx, cy, cx, s, list);
        case 3:
        case 12: return add_edge(w, cy, e, cy, list);
        case 4:
        case 11: return add_edge(cx, n, cx, cy, list) && add_edge(cx, cy, e, cy, list);
        case 5:
        case 10: return add_edge(cx, n, cx, s, list);
        // Two selected pixels touching only at the corner: all four arms are drawn, as two
        // crossing lines.
        case 6:
        case 9: return add_edge(cx, n, cx, s, list) && add_edge(w, cy, e, cy, list);
        case 7:
        case 8: return add_edge(cx, n, cx, cy, list) && add_edge(w, cy, cx, cy, list);
        default: return true;
    }
}

bool alloc_map(OneBitMap& m, const Rect& r, int rows) {
    const int width = r.right - r.left;
    // Rows are padded to whole 32-bit words, 33 pixels taking 8 bytes, because
    // render_marquee_pattern works a word at a time.
    const SInt32 row_bytes = ((width + 31) / 32) * 4;
    const size_t size = size_t(row_bytes) * size_t(std::max(rows, 0));
    try {
        if (m.bits.size() != size) m.bits.assign(size, 0);
        else std::fill(m.bits.begin(), m.bits.end(), 0);
    } catch (const std::bad_alloc&) {
        m.bits.clear();
        m.map = BitMap{};
        return false;
    }
    // The map takes r as its bounds, so the outline map can be addressed in window coordinates
    // when it is copied.
    InitBitMap(&m.map, reinterpret_cast<Ptr>(m.bits.data()), row_bytes, &r);
    return size > 0;
}

void set_bit(BitMap& m, int x, int y) {
    const int w = m.bounds.right - m.bounds.left, h = m.bounds.bottom - m.bounds.top;
    // Takes coordinates relative to the map's corner and ignores those outside. The slanted lines
    // in draw_edges are not clipped and depend on this. The leftmost pixel is the high bit: x 10
    // sets 0x20 in byte 1.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    reinterpret_cast<UInt8*>(m.baseAddr)[size_t(y) * size_t(m.rowBytes) + size_t(x >> 3)] |=
        UInt8(0x80 >> (x & 7));
}

void draw_edges(canvas* c, BitMap& m, queue* edges) {
    if (!initialised(edges)) return;
    long count = 0;
    for (queue* q = edges->next; q != edges; q = q->next) ++count;
    if (svc().wk_start) svc().wk_start(reinterpret_cast<const unsigned char*>(
                            "\x1c" "Computing Selection Marquee"));
    const int w = m.bounds.right - m.bounds.left, h = m.bounds.bottom - m.bounds.top;
    long k = 0;
    for (queue* q = edges->next; q != edges; q = q->next) {
        const edge* e = reinterpret_cast<const edge*>(q);
        CFixedPoint2 a(e->start_x, e->start_y), b(e->end_x, e->end_y);
        Point pa{0, 0}, pb{0, 0};
        c->_picture_fixed_to_window_point(&a, &pa);
        c->_picture_fixed_to_window_point(&b, &pb);
        int x1 = pa.h - m.bounds.left, y1 = pa.v - m.bounds.top;
        int x2 = pb.h - m.bounds.left, y2 = pb.v - m.bounds.top;
        // Both ends are rounded to window pixels first, so an edge shrunk to one point by a small
        // scale comes through here and sets one bit.
        if (x1 == x2) {
            if (x1 >= 0 && x1 < w)
                for (int y = std::max(std::min(y1, y2), 0); y <= std::min(std::max(y1, y2), h - 1); ++y)
                    set_bit(m, x1, y);
        } else if (y1 == y2) {
            if (y1 >= 0 && y1 < h)
                for (int x = std::max(std::min(x1, x2), 0); x <= std::min(std::max(x1, x2), w - 1); ++x)
                    set_bit(m, x, y1);
        } else {
            // A slanted edge of a turned view, stepped along its longer side.
            const int left = std::min(x1, x2), right = std::max(x1, x2) + 1;
            const int top = std::min(y1, y2), bottom = std::max(y1, y2) + 1;
            if (right <= 0 || bottom <= 0 || left >= w || top >= h) continue;
            const int dx = right - left, dy = bottom - top;
            // Stepping along the longer side leaves no gaps, and its length cannot be zero in the
            // ratio. From (0,0) to (4,2) the step is 0.5 and, with the half added for rounding,
            // the rows are 0, 1, 1, 2, 2.
            if (dy < dx) {
                if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
                const Fixed step = FixRatio(short(y2 - y1), short(x2 - x1));
                Fixed y = Fixed(y1) << 16;
                for (int x = x1; x <= x2; ++x, y += step) set_bit(m, x, (y + kHalf) >> 16);
            } else {
                if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
                const Fixed step = FixRatio(short(x2 - x1), short(y2 - y1));
                Fixed x = Fixed(x1) << 16;
                for (int y = y1; y <= y2; ++y, x += step) set_bit(m, (x + kHalf) >> 16, y);
            }
        }
        if ((k++ & 255) == 0 && svc().wk_fraction && count > 0)
            svc().wk_fraction(float(k - 1) / float(count));
    }
    if (svc().wk_done) svc().wk_done();
}

bool create_marquee_bitmaps(canvas* c, const Rect& r) {
    if (!alloc_map(gmask_bitmap, r, r.bottom - r.top)) return false;
    // The strip holds one band of rows with its own origin at 0,0. It is as wide as the outline
    // map, so both have the same row bytes and can be combined word by word.
    const Rect strip{0, 0, kStripRows, short(r.right - r.left)};
    if (!alloc_map(gmarquee_pattern_bitmap, strip, kStripRows)) return false;
    draw_edges(c, gmask_bitmap.map, &c->marquee_edges);
    gMarqueeRendered = true;
    return true;
}

// The strip rows of a band: the outline's rows ANDed with the phase's stripe row.
void render_marquee_pattern(const Rect& band) {
    const BitMap& m = gmask_bitmap.map;
    BitMap& s = gmarquee_pattern_bitmap.map;
    const int words = int(s.rowBytes / 4);
    for (int i = 0; i < band.bottom - band.top; ++i) {
        const int y = band.top + i;
        // The second modulo keeps the index in range for rows above the window's origin: y -3 at
        // phase 0 gives row 5. Each stripe row is the one before turned by one bit, which makes
        // the stripes diagonal; a higher phase moves them up a row.
        const UInt32 pattern = initial_patterns[((y + tick_org) % 8 + 8) % 8];
        const auto* from = reinterpret_cast<const UInt32*>(m.baseAddr + size_t(y - m.bounds.top) * size_t(m.rowBytes));
        auto* to = reinterpret_cast<UInt32*>(s.baseAddr + size_t(i) * size_t(s.rowBytes));
        // The pattern's bytes are all alike, so its order in memory does not matter.
        for (int j = 0; j < words; ++j) to[j] = from[j] & pattern;
    }
}

void blit_marquee(const BitMap* window_map, const Rect& r) {
    RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&black);
    RGBBackColor(&white);
    for (short top = r.top; top < r.bottom; top = short(top + kStripRows)) {
        Rect band{top, r.left, short(std::min<int>(top + kStripRows, r.bottom)), r.right};
        if (band.bottom <= band.top || band.right <= band.left) continue;
        render_marquee_pattern(band);
        const Rect strip{0, 0, short(band.bottom - band.top), short(band.right - band.left)};
        // Two passes, in this order: the first turns every outline pixel white, the second inverts
        // the striped ones to black. The result does not depend on what was underneath or on the
        // last frame, and pixels off the outline stay untouched. Both rely on the black and white
        // set above.
        CopyBits(&gmask_bitmap.map, window_map, &band, &band, srcBic, nullptr);
        CopyBits(&gmarquee_pattern_bitmap.map, window_map, &strip, &band, srcXor, nullptr);
    }
}

ViewKey view_of(const canvas* c, const Rect& r) {
    return {c, c->view_scale, c->view_angle, c->window_anchor, c->picture_anchor, r};
}

}  // namespace

void init_edges(canvas* c) {
    if (!c) return;
    // Only resets the heads without freeing anything, so it suits a canvas that has no chunks;
    // cleanup_edges is the call for a pool in use.
    initqueue(&c->edges);
    initqueue(&c->free_edges);
}

void cleanup_edges(canvas* c) {
    if (!c) return;
    ensure(&c->edges);
    while (!emptyqueue(&c->edges)) free_edge_chunk(reinterpret_cast<edge_chunk*>(c->edges.next));
    ensure(&c->marquee_edges);
    // The records went with their chunks; the heads are left empty.
    initqueue(&c->marquee_edges);
    initqueue(&c->free_edges);
}

Rect trace_marquee(IPictureDatabase* mask, const Rect& r, queue* list) {
    const Rect none{0, 0, 0, 0};
    ensure(list);
    const int w = r.right - r.left;
    if (!mask || w <= 0 || r.bottom <= r.top) return none;
    std::vector<UInt32> below;
    // The selected flags of the row above and the row below the lattice row, one byte a pixel,
    // with an unselected column on either side.
    std::vector<UInt8> sa, sb;
    try {
        // Both flag rows start unselected, so the first lattice row sees nothing above r and
        // closes the outline along its top edge.
        below.assign(size_t(w), 0xFF000000);
        sa.assign(size_t(w) + 2, 0);
        sb.assign(size_t(w) + 2, 0);
    } catch (const std::bad_alloc&) {
        return none;
    }
    unsigned char title[256] = {0};
    if (svc().get_index_string) svc().get_index_string(title, kMessagesList, kTraceTitleItem);
    if (svc().wk_start) svc().wk_start(title);
    int top = r.bottom, left = r.right, bottom = -1, right = r.left - 1;
    bool ok = true;
    const float step = 1.0f / float(r.bottom - r.top);
    // There is one more lattice row than pixel rows. The last has only unselected flags below it,
    // which closes the outline along the bottom of r.
    for (int y = r.top; ok && y <= r.bottom; ++y) {
        // The row read last becomes the row above; the other buffer is then overwritten in full.
        std::swap(sa, sb);
        if (y < r.bottom) {
            RIP_pb_get(mask, short(y), r.left, short(w), below.data());
            const UInt32* m = below.data();
            UInt8* flags = sb.data() + 1;
            // The outline follows the half-way mark while the bounds take in every pixel not at
            // 255. A pixel of 200 therefore widens the returned rectangle but gets no edge.
            for (int i = 0; i < w; ++i) flags[i] = UInt8((m[i] >> 24) < 128);
            // The row's selected extent: its first and last pixel not wholly unselected.
            int first = 0, last = w - 1;
            while (first < w && (m[first] >> 24) == 255) ++first;
            while (last > first && (m[last] >> 24) == 255) --last;
            if (first < w) {
                top = std::min(top, y);
                bottom = y;
                left = std::min(left, r.left + first);
                right = std::max(right, r.left + last);
            }
        } else {
            std::fill(sb.begin(), sb.end(), 0);
        }
        const UInt8* pa = sa.data();
        const UInt8* pb = sb.data();
        for (int i = 0; ok && i <= w; ++i) {
            // Runs inside or outside the selection add nothing.
            while (i <= w && pa[i] == pa[i + 1] && pb[i] == pb[i + 1] && pa[i] == pb[i]) {
                // Eight more alike in both rows: the run goes on through all of them.
                const UInt64 v = UInt64(pa[i]) * 0x0101010101010101ull;
                UInt64 ra = 0, rb = 0;
                // The flags end at index w + 1 and eight are read from i + 1, so i + 7 may be at
                // most w. With w 20 the last such read starts from i 13 and ends at index 21.
                if (i + 7 <= w) {
                    std::memcpy(&ra, pa + i + 1, 8);
                    std::memcpy(&rb, pb + i + 1, 8);
                }
                i += i + 7 <= w && ra == v && rb == v ? 8 : 1;
            }
            if (i > w) break;
            // Flag i + 1 belongs to pixel i, so index i is the pixel left of the corner and i + 1
            // the one right of it. A lone selected pixel gives 1, 2, 4 and 8 at its four corners.
            const int code = 8 * pa[i] + 4 * pa[i + 1] + 2 * pb[i] + pb[i + 1];
            const Fixed x = Fixed(r.left + i) * 65536 - kHalf, yy = Fixed(y) * 65536 - kHalf;
            ok = do_sel_edges(code, x, yy, list);
        }
        if (y < r.bottom && svc().wk_fraction) svc().wk_fraction(step * float(y - r.top + 1));
    }
    if (svc().wk_done) svc().wk_done();
    if (!ok) return none;
    gMarqueeRendered = false;
    if (bottom < 0) return none;
    return {short(top), short(left), short(bottom + 1), short(right + 1)};
}

// Reads the head afresh on each turn, since free_edge may delete the chunk the record was in. The
// drawn map is left as it is; trace_marquee or inval_marquee_bits marks it out of date.
void invalidate_marquee(const Rect*, queue* list) {
    if (!list) return;
    ensure(list);
    while (!emptyqueue(list)) free_edge(reinterpret_cast<edge*>(list->next));
}

void offset_mask_outline(canvas* c, short dh, short dv) {
    if (!c || !initialised(&c->marquee_edges) || emptyqueue(&c->marquee_edges)) return;
    for (queue* q = c->marquee_edges.next; q != &c->marquee_edges; q = q->next) {
        edge* e = reinterpret_cast<edge*>(q);
        // One pixel is 65536 in 16.16, so dh -3 adds -196608. Multiplying keeps negative offsets
        // well defined.
        e->start_x += Fixed(dh) * 65536;
        e->end_x += Fixed(dh) * 65536;
        e->start_y += Fixed(dv) * 65536;
        e->end_y += Fixed(dv) * 65536;
    }
    gMarqueeRendered = false;
}

void inval_marquee_bits() { gMarqueeRendered = false; }

bool marquee_frame(canvas* c, const BitMap* target, const Rect& r) {
    // The view is compared here as well as in put_marquee because this can be called directly. It
    // is recorded only once the maps have been built.
    if (!gMarqueeRendered || !(view_of(c, r) == drawn_for)) {
        if (!create_marquee_bitmaps(c, r)) return false;
        drawn_for = view_of(c, r);
    }
    blit_marquee(target, r);
    return true;
}

void put_marquee(canvas* c, bool advance) {
    const UInt32 now = TickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFE to 3 is 5
    // ticks, enough for a frame.
    if (last_marquee_ticks != 0 && now - last_marquee_ticks < kMarqueeFrameTicks) return;
    last_marquee_ticks = now;
    if (!c || !c->window) return;
    Rect r = c->view_rect;
    if (c->ruler_info && c->ruler_info->shown) {
        r.top = short(r.top + kRulerBand);
        r.left = short(r.left + kRulerBand);
    }
    if (!c->selection_flags[kSelSelectionActive] || !c->selection_flags[kSelMarqueeShown] ||
        r.bottom <= r.top || r.right <= r.left) {
        if (advance) tick_org = UInt16((tick_org + 1) & 7);
        return;
    }
    // A view moved, zoomed or turned since the maps were drawn draws them again.
    if (!(view_of(c, r) == drawn_for)) gMarqueeRendered = false;
    // Must follow the view check above and come before marquee_frame, which sets the flag again
    // and would hide that this frame was a rebuild.
    if (!gMarqueeRendered) advance = false;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(c->window);
    CGrafPtr port = GetWindowPort(c->window);
    ClipRect(&r);
    if (!marquee_frame(c, GetPortBitMapForCopyBits(port), r)) {
        SetPort(saved);
        return;
    }
    Rect whole{-32767, -32767, 32767, 32767};
    ClipRect(&whole);
    // Only the edit area is flushed from the port's buffer to the screen, and the caller's port is
    // then put back.
    RgnHandle drawn = NewRgn();
    RectRgn(drawn, &r);
    QDFlushPortBuffer(port, drawn);
    DisposeRgn(drawn);
    SetPort(saved);
    // Advanced after drawing, so this frame used the old phase and the next shows the new one; the
    // mask wraps 7 to 0.
    if (advance) tick_org = UInt16((tick_org + 1) & 7);
}

const BitMap& marquee_mask_bitmap() { return gmask_bitmap.map; }
bool marquee_rendered() { return gMarqueeRendered; }
