/*
 * Changes pixels row by row as far as the document's selection allows, where a mask byte of 0 is
 * fully selected and 255 not at all. The mask sits in the top byte of the main canvas's pixels, so
 * work on the canvas itself must read it before the row is written. The functions clip the
 * rectangle to the planes first, then read rows into buffers, change them and write them back.
 * Without a valid plane, an area or row buffers, they leave the pixels as they are.
 */
#include "editing/selection/MaskedFill.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionRecords.h"

namespace {

const DocumentServices& svc() { return document_services(); }

constexpr short kFillProgressItem = 47;

// The result can come out reversed: rows 50 to 80 on a picture 40 high give top 50 and bottom 40.
// Callers test it with empty() before they take a width from it.
Rect clip_to(const picture* p, const Rect& r) {
    return {std::max<short>(r.top, 0), std::max<short>(r.left, 0), std::min(r.bottom, p->height),
            std::min(r.right, p->width)};
}

bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Row buffers of one call; false when memory is short.
bool rows(std::vector<UInt32>& a, std::vector<UInt32>& b, short n) {
    try {
        a.resize(size_t(n));
        b.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Lives as long as the caller's loop, so the cursor and the progress display are ended on every
// way out. The cursor is set even when no progress is asked for.
struct Progress {
    Progress(bool on, const Rect& r) : on(on), r(r) {
        if (svc().set_cursor) svc().set_cursor(4);
        if (on && svc().wk_start) {
            unsigned char title[256] = {0};
            if (svc().get_index_string) svc().get_index_string(title, 1, kFillProgressItem);
            svc().wk_start(title);
        }
    }
    ~Progress() {
        if (on && svc().wk_done) svc().wk_done();
        if (svc().set_cursor) svc().set_cursor(-1);
    }
    void row(short y) const {
        if (on && svc().wk_fraction)
            svc().wk_fraction(float(y - r.top) / float(std::max(1, r.bottom - r.top)));
    }
    bool on;
    Rect r;
};

UInt8 top(UInt32 v) { return UInt8(v >> 24); }

// The watercolour dye planes, the water plane, the liquid-ink density and the impasto and
// wet-paint planes of other pictures, faded by the mask row m over the row y of R.
void fade_planes(picture* p, short y, short left, short n, const UInt32* m, std::vector<UInt32>& b) {
    // Precondition: b has room for n values; its contents are overwritten. A plane the picture
    // lacks is skipped. Mask byte 0 takes a value to its plane's resting state and 255 leaves it,
    // with a blend in between.
    auto each = [&](picture_database& db, auto change) {
        if (!db.valid()) return;
        RIP_pb_get(db, y, left, n, b.data());
        for (short i = 0; i < n; ++i) change(b[size_t(i)], top(m[i]));
        RIP_pb_put(db, y, left, n, b.data());
    };
    if (p->kind == kCruiserWatercolor) {
        auto dye = [](UInt32& v, UInt8 a) {
            if (a == 0) {
                v = 0;
            } else if (a != 255) {
                // Three 10-bit amounts share one word and are scaled apart, so none carries into
                // the next: 800 at a = 128 becomes 400. Since the division is by 256, a = 255 is
                // kept out above; it would turn 1000 into 996.
                const UInt32 cyan = ((v >> 20) & 0x3FF) * a / 256;
                const UInt32 magenta = ((v >> 10) & 0x3FF) * a / 256;
                const UInt32 yellow = (v & 0x3FF) * a / 256;
                v = (cyan << 20) | (magenta << 10) | yellow;
            }
        };
        each(p->dd, dye);
        each(p->fd, dye);
        each(p->wd, [](UInt32& v, UInt8 a) {
            // The plane holds floats in 32-bit words, so the bits are copied across rather than
            // converted.
            float f;
            std::memcpy(&f, &v, sizeof f);
            f = a == 0 ? 0.0f : f * (float(a) * (1.0f / 255.0f));
            std::memcpy(&v, &f, sizeof f);
        });
        return;
    }
    if (p->kind == kCruiserLiquidInk) {
        each(p->dd, [](UInt32& v, UInt8 a) {
            float f;
            std::memcpy(&f, &v, sizeof f);
            // The resting value is -0.5, not 0. A density of 0.5 at a = 128 moves about half the
            // way there and ends near 0.002.
            f = a == 0 ? -0.5f : float(double(f) + (-0.5 - double(f)) * (1.0 - double(a) / 255.0));
            std::memcpy(&v, &f, sizeof f);
        });
        return;
    }
    if (p->dd.valid()) {
        // Cleared pixels go back to the plane's own constant, whose low 16 bits are the level that
        // partial ones move towards.
        const UInt32 constant = p->dd->GetConstValue();
        const SInt32 k = SInt32(constant & 0xFFFF);
        each(p->dd, [&](UInt32& v, UInt8 a) {
            if (a == 0) {
                v = constant;
            } else if (a != 255) {
                const SInt32 g = SInt32(v & 0xFFFF);
                // The weight is cut to 14 bits so that its product with a 16-bit difference still
                // fits a signed 32-bit integer. With k = 1000, g = 3000 and a = 128 the weight is
                // 8224, and the level becomes 1000 + 1003 = 2003. The upper half of the word is
                // kept.
                const SInt32 h = k + (((g - k) * SInt32(a * 257 / 4)) >> 14);
                v = (v & 0xFFFF0000u) | (UInt32(h) & 0xFFFF);
            }
        });
    }
    const short* t1 = HostInfoStorage::absorption_table;
    const unsigned char* t2 = HostInfoStorage::density_table;
    each(p->fd, [&](UInt32& v, UInt8 a) {
        if (a == 0) {
            v = 0;
        } else if (v != 0 && a != 255 && t1 && t2) {
            UInt32 out = v & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                // Each colour byte is turned into a density, scaled by a / 256 and turned back, so
                // the fade is not linear in the byte itself. A negative table entry is raised to
                // 0, as it could not serve as an index. Without the tables, partly selected pixels
                // stay unchanged.
                const int density = (int(a) * t1[(v >> shift) & 0xFF]) >> 8;
                out |= UInt32(t2[std::max(density, 0)]) << shift;
            }
            v = out;
        }
    });
}

}  // namespace

// Row and column are in p's coordinates, and p must not be null. Whatever lies off the canvas, or
// the whole row when there is no canvas, reads as unselected. The entries are whole canvas pixels,
// of which callers use the top byte.
void canvas_mask_row(canvas* c, const picture* p, short row, short column, short n, UInt32* out) {
    std::fill(out, out + n, 0xFF000000u);
    if (!c || !c->pd.valid()) return;
    const int dv = p == c ? 0 : p->origin_v, dh = p == c ? 0 : p->origin_h;
    const int y = row + dv, x0 = column + dh;
    if (y < 0 || y >= c->height) return;
    const int from = std::max(x0, 0), to = std::min(x0 + n, int(c->width));
    // Only the part on the canvas is read, into its own place in the row: with x0 = -10 and n =
    // 30, columns 0 to 19 go to out + 10, and the first ten entries stay unselected.
    if (to > from) RIP_pb_get(c->pd, short(y), short(from), short(to - from), out + (from - x0));
}

void fill_picture_rect_mask(picture* p, const Rect& rect, UInt32 value, bool through_transparency,
                            bool progress) {
    if (!p || !p->pd.valid()) return;
    const Rect r = clip_to(p, rect);
    if (empty(r)) return;
    const short n = short(r.right - r.left);
    std::vector<UInt32> a, m, b;
    if (!rows(a, m, n) || !rows(b, b, n)) return;  // b: the saved row, then the planes' rows
    canvas* doc = canvas::main_buffer;
    const bool is_canvas = p == doc;
    const Progress shown(progress, r);
    const UInt8 v = top(value);
    for (short y = r.top; y < r.bottom; ++y) {
        // The mask is read before the row changes: on the canvas it is the row's own top byte.
        canvas_mask_row(doc, p, y, r.left, n, m.data());
        RIP_pb_get(p->pd, y, r.left, n, a.data());
        if (through_transparency) {
            if (!is_canvas) {
                for (short i = 0; i < n; ++i) {
                    UInt32& px = a[size_t(i)];
                    // A partly selected pixel keeps its colour, and only its top byte moves
                    // towards the value's. With v = 0, t = 200 and s = 128 it becomes (200 * 128 +
                    // 128) >> 8 = 100.
                    const int s = top(m[size_t(i)]), t = top(px);
                    if (s == 0 || t == 255)
                        px = value;
                    else if (s != 255)
                        px = (px & 0x00FFFFFFu) |
                             (UInt32(UInt8(v + (((t - int(v)) * s + 128) >> 8))) << 24);
                }
            } else {
                for (UInt32& px : a) {
                    // On the canvas the pixel's own top byte is the mask. The weight given to the
                    // new value is its complement in 16 bits: s = 128 gives 32639, just under
                    // half.
                    const UInt32 s = top(px);
                    if (s == 0)
                        px = value;
                    else if (s != 255)
                        px = mix_colors_mask(px, value, UInt16(65535 - 257 * s));
                }
            }
        } else {
            // The old row is kept aside because restore_frisket_mask takes both the filled row and
            // the saved one.
            std::copy(a.begin(), a.end(), b.begin());
            std::fill(a.begin(), a.end(), value);
            restore_frisket_mask(p, y, r.left, n, a.data(), b.data(), false);
        }
        RIP_pb_put(p->pd, y, r.left, n, a.data());
        // Comes after the last use of b, which serves as its scratch row. m still holds the mask
        // from before the fill.
        fade_planes(p, y, r.left, n, m.data(), b);
        shown.row(y);
    }
    if ((p->kind == kCruiserWatercolor || p->kind == kCruiserLiquidInk) && svc().redraw_wet_layer)
        svc().redraw_wet_layer(p, &r);
}

// Blends the rows saved by the newest undo entry back into the changed picture. They are read at
// the picture's own coordinates, so that entry has to belong to the change just made to this
// picture. With no entry, or one without saved pixels, nothing happens.
void under_mask(picture* p, const Rect& rect) {
    canvas* doc = canvas::main_buffer;
    if (!p || !doc || !p->pd.valid()) return;
    undo_stack_entry* e = doc->undo_queue.next ? newest_entry(&doc->undo_queue) : nullptr;
    if (!e || !e->ud.valid()) return;
    const Rect r = clip_to(p, rect);
    if (empty(r)) return;
    e->ud->complete_partial_tiles();
    const short n = short(r.right - r.left);
    std::vector<UInt32> a, s;
    if (!rows(a, s, n)) return;
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(p->pd, y, r.left, n, a.data());
        RIP_pb_get(e->ud, y, r.left, n, s.data());
        restore_frisket_mask(p, y, r.left, n, a.data(), s.data(), true);
        RIP_pb_put(p->pd, y, r.left, n, a.data());
    }
}

namespace {

// Each pixel becomes its bits under keep, joined with set; the two must not overlap, or old bits
// would show through the new. The rectangle is in document coordinates, and null stands for the
// floater's whole bounds.
void change_floater(canvas* c, const Rect* rect, UInt32 keep, UInt32 set) {
    auto* f = c ? dynamic_cast<picture*>(c->floating_picture) : nullptr;
    if (!f || !f->pd.valid()) return;
    Rect r = rect ? *rect : f->bounds;
    // With origin_v = 100, document row 120 is row 20 of the floater.
    r = {short(r.top - f->origin_v), short(r.left - f->origin_h), short(r.bottom - f->origin_v),
         short(r.right - f->origin_h)};
    // No write leaves the floater's planes.
    r = clip_to(f, r);
    if (empty(r)) return;
    const short n = short(r.right - r.left);
    std::vector<UInt32> a;
    try {
        a.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        out_of_memory_alert();
        return;
    }
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(f->pd, y, r.left, n, a.data());
        for (UInt32& px : a) px = (px & keep) | set;
        RIP_pb_put(f->pd, y, r.left, n, a.data());
    }
}

}  // namespace

void clear_floating_selection_mask(canvas* c, const Rect* rect) {
    // The top byte becomes 0 throughout the rectangle, whatever the document's selection, and the
    // colours stay.
    change_floater(c, rect, 0x00FFFFFFu, 0);
}

void fill_floating_selection(canvas* c, const Rect* rect, UInt32 colour) {
    // The colour's own top byte is stripped, as it would otherwise be mixed into the one being
    // kept.
    change_floater(c, rect, 0xFF000000u, colour & 0x00FFFFFFu);
}

namespace {

// v raised to what the mask byte leaves unselected.
UInt8 raised(UInt8 v, UInt8 s) {
    // Both early results are shortcuts for what the maximum gives anyway. It never lowers a value:
    // v = 50 with s = 100 rises to 155, while v = 200 stays.
    if (s == 255 || v == 255) return v;
    return s == 0 ? 255 : std::max<UInt8>(v, UInt8(255 - s));
}

}  // namespace

void clear_floater_mask_frisket(picture* p, const Rect& rect, bool progress) {
    if (!p || !p->pd.valid()) return;
    const Rect r = clip_to(p, rect);
    if (empty(r)) return;
    const short n = short(r.right - r.left);
    std::vector<UInt32> a, m;
    if (!rows(a, m, n)) return;
    const Progress shown(progress, r);
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(p->pd, y, r.left, n, a.data());
        canvas_mask_row(canvas::main_buffer, p, y, r.left, n, m.data());
        for (short i = 0; i < n; ++i) {
            UInt32& px = a[size_t(i)];
            // Only the top byte rises; the colour below it is kept, so a later change of that byte
            // can bring the pixel back.
            px = (px & 0x00FFFFFFu) | (UInt32(raised(top(px), top(m[size_t(i)]))) << 24);
        }
        RIP_pb_put(p->pd, y, r.left, n, a.data());
        shown.row(y);
    }
}

// The rectangle is clipped to the document, because the channel and the canvas mask are read at
// the same coordinates.
void clear_mask_frisket(mask_entry* e, const Rect& rect, bool progress) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !e || !e->mask || !e->mask->pixels.valid()) return;
    const Rect r = clip_to(doc, rect);
    if (empty(r)) return;
    const short n = short(r.right - r.left);
    std::vector<UInt32> a, m;
    if (!rows(a, m, n)) return;
    const Progress shown(progress, r);
    for (short y = r.top; y < r.bottom; ++y) {
        // The channel's values travel in the top byte of each word, with the same last argument
        // for reading and writing. That is why the result is shifted up by 24 before it goes back.
        get_mask_span(e->mask, y, r.left, n, a.data(), 3);
        canvas_mask_row(doc, doc, y, r.left, n, m.data());
        for (short i = 0; i < n; ++i)
            a[size_t(i)] = UInt32(raised(top(a[size_t(i)]), top(m[size_t(i)]))) << 24;
        put_mask_span(e->mask, y, r.left, n, a.data(), 3);
        shown.row(y);
    }
}
