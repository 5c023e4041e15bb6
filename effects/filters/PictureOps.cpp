/*
 * Converts, combines and copies rectangles of picture databases a row at a time, and writes
 * computed rows to a picture or to the dialog's preview. A 32-bit word holds either a pixel or the
 * bits of a float, so planes of numbers live in the same kind of database as pixels. Simple
 * conversions run through each_row and two-database work through each_row_pair, while contours
 * have their own loop because they also need the row below. For output, plane_run_start chooses
 * preview or picture through the pointers it sets, the row writers follow that choice, and
 * plane_run_end closes it.
 */
#include "effects/filters/PictureOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/FixedMath.h"
#include "core/VectorClones.h"
#include "document/DocumentServices.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/ObeyFrisket.h"
#include "editing/resample/Quantize.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "effects/tonal/TransferTables.h"
#include "scripts/registry/ScriptRegistry.h"

// With wk_offset this gives a pass its share of the whole progress: factor 0.5 and offset 0.5 turn
// a fraction of 0.2 into 0.6.
float wk_stepfactor = 1.0f;
float wk_offset = 0.0f;

void fracproc(float fraction) {
    float v = fraction * wk_stepfactor + wk_offset;
    v = std::min(1.0f, std::max(0.0f, v));
    // The fraction goes out on a scale of 0 to 65535, so 0.6 is sent as about 39321. A nonzero
    // answer sets the shared flag, which is never cleared here; loops that can stop look at it
    // themselves.
    if (wk_fraction(int(v * 65535.0f), true)) aborted = true;
}

namespace {

struct Rows {
    short top = 0, left = 0, bottom = 0, right = 0;
    short width() const { return short(right - left); }
    short height() const { return short(bottom - top); }
    // An inverted rectangle counts as empty as well, so code past this test may divide by the
    // height.
    bool empty() const { return width() <= 0 || height() <= 0; }
};

// A null rectangle becomes four zeros, which is empty, so callers need no null test of their own.
Rows rows_of(const Rect* r) { return r ? Rows{r->top, r->left, r->bottom, r->right} : Rows{}; }

// Gives null instead of throwing when memory is short, and the words are not initialised.
std::unique_ptr<UInt32[]> words(long n) { return std::unique_ptr<UInt32[]>(new (std::nothrow) UInt32[size_t(n)]); }

void report(FracProc progress, const Rows& r, short row) {
    // Counts the rows before this one: of 10 rows the first reports 0 and the last 0.9, so 1 is
    // not reached here.
    if (progress) progress(float(row - r.top) / float(r.height()));
}

float as_float(UInt32 w) {
    float f;
    // Copies the bits and converts nothing; a plain cast would turn the word into its numeric
    // value.
    std::memcpy(&f, &w, 4);
    return f;
}
UInt32 as_word(float f) {
    UInt32 w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Every row of the rectangle through one rule, in place.
template <class Rule>
void each_row(picture_database& db, const Rect* rect, FracProc progress, Rule rule) {
    const Rows r = rows_of(rect);
    if (r.empty() || !db.valid()) return;
    auto row = words(r.width());
    // The buffer is obtained before any row is written, so a shortage of memory leaves the
    // rectangle as it was.
    if (!row) return;
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(db, y, r.left, r.width(), row.get());
        for (short x = 0; x < r.width(); ++x) row[x] = rule(row[x]);
        RIP_pb_put(db, y, r.left, r.width(), row.get());
        report(progress, r, y);
    }
}

}  // namespace

// Picks up to count colours that represent the rectangle: all rows are counted first, and only
// then is the median cut made over the totals. The database itself is not changed.
void compute_color_set_database(picture_database db, const Rect* rect, short count, UInt32* colours,
                                FracProc progress) {
    const Rows r = rows_of(rect);
    // A colour table holds at most 256 entries.
    if (r.empty() || !db.valid() || !colours || count < 1 || count > 256) return;
    auto row = words(r.width());
    if (!row) {
        if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
        return;
    }
    if (!init_quantize(5)) return;
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(db, y, r.left, r.width(), row.get());
        add_popularity(row.get(), r.width(), 5);
        report(progress, r, y);
    }
    const short n = median_cut_colours(count, 5, colours);
    term_quantize();
    // The cut may find fewer colours than asked; with count 16 and 10 found, entries 10 to 15 are
    // set to 0 so that no old values remain in the table.
    std::fill(colours + n, colours + count, 0u);
}

namespace {

// Both databases' rows of the rectangle read in turn and handed to the step, which writes.
template <class Step>
void each_row_pair(picture_database& a, picture_database& b, const Rect* rect, FracProc progress, Step step) {
    const Rows r = rows_of(rect);
    if (r.empty() || !a.valid() || !b.valid()) return;
    auto one = words(r.width()), two = words(r.width());
    if (!one || !two) return;
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(a, y, r.left, r.width(), one.get());
        RIP_pb_get(b, y, r.left, r.width(), two.get());
        // Both rows are in memory before the step writes, so it may overwrite either database.
        step(y, r, one.get(), two.get());
        report(progress, r, y);
    }
}

}  // namespace

void swap_databases(picture_database a, picture_database b, const Rect* rect, FracProc progress) {
    each_row_pair(a, b, rect, progress, [&](short y, const Rows& r, UInt32* one, UInt32* two) {
        // No third buffer is needed, since each database receives the row already read from the
        // other.
        RIP_pb_put(a, y, r.left, r.width(), two);
        RIP_pb_put(b, y, r.left, r.width(), one);
    });
}

void copy_database(picture_database source, picture_database destination, const Rect* rect,
                   FracProc progress, bool mask) {
    const Rows r = rows_of(rect);
    if (r.empty() || !source.valid() || !destination.valid()) return;
    auto row = words(r.width());
    if (!row) return;
    for (short y = r.top; y < r.bottom; ++y) {
        // With mask set only the mask rows are carried over, through the mask calls; otherwise the
        // pixel rows are.
        if (mask) {
            RIP_pb_get_mask(source, y, r.left, r.width(), row.get(), 0, false);
            RIP_pb_put_mask(destination, y, r.left, r.width(), row.get(), 0, false);
        } else {
            RIP_pb_get(source, y, r.left, r.width(), row.get());
            RIP_pb_put(destination, y, r.left, r.width(), row.get());
        }
        report(progress, r, y);
    }
}

void transfer_database(picture_database db, const Rect* rect, float low, float high, FracProc progress) {
    // Maps low to 0 and high to 1, and what falls outside is held to those ends. With low 0.2 and
    // high 0.6, 0.3 becomes 0.25 and 0.7 becomes 1. The two must differ, as their difference is
    // the divisor.
    const float k = 1.0f / (high - low);
    each_row(db, rect, progress, [=](UInt32 w) {
        const float v = (as_float(w) - low) * k;
        return as_word(v < 0.0f ? 0.0f : std::min(v, 1.0f));
    });
}

void overlay_database(picture_database a, picture_database b, const Rect* rect, FracProc progress) {
    each_row_pair(a, b, rect, progress, [&](short y, const Rows& r, UInt32* one, const UInt32* two) {
        for (short x = 0; x < r.width(); ++x) {
            const UInt32 p = one[x], q = two[x];
            // The top byte comes from the first database; the second affects only the three colour
            // bytes.
            UInt32 out = p & 0xFF000000u;
            // Multiplies the channels and divides by 256 with a shift, not by 255: 255 with 255
            // gives 254, and 255 with 128 gives 127.
            for (int s = 0; s < 24; s += 8) out |= (((p >> s) & 0xFF) * ((q >> s) & 0xFF) >> 8) << s;
            one[x] = out;
        }
        RIP_pb_put(a, y, r.left, r.width(), one);
    });
}

void convert_to_luminance(picture_database db, const Rect* rect, FracProc progress) {
    // Each pixel is replaced by the bits of a float, so from here on the rectangle must be read as
    // a plane and not as colours.
    each_row(db, rect, progress, [](UInt32 w) { return as_word(plane_luminance_of(w)); });
}

void convert_to_affinity(picture_database db, const Rect* rect, UInt32 colour, FracProc progress) {
    const int rc = int(colour >> 16 & 0xFF), gc = int(colour >> 8 & 0xFF), bc = int(colour & 0xFF);
    each_row(db, rect, progress, [=](UInt32 w) {
        const int dr = int(w >> 16 & 0xFF) - rc, dg = int(w >> 8 & 0xFF) - gc, db_ = int(w & 0xFF) - bc;
        // The factor is 1/65025, the inverse of 255 squared. The same colour gives 0, one channel
        // off by 255 gives 1, and black against white gives 3, so smaller means closer.
        return as_word(float(dr * dr + dg * dg + db_ * db_) * 1.5378700e-5f);
    });
}

// trueround32 written out so that rows convert in vector registers (the wider ones too): its
// double bounds compare alike in single precision (-2^31 - 1 rounds to -2^31, which goes to the
// same kIntMin either way).
LUMIVAR_AVX2_CLONES LUMIVAR_UNTRAPPED void classic_pixels_of(const float* values, UInt32* out,
                                                             long n) {
    for (long i = 0; i < n; ++i) {
        const float t = values[i] * 255.0f;
        // Moves the value half a unit away from zero before the cut, so 127.5 becomes 128 and -2.5
        // becomes -3.
        const float half = t < 0 ? t - 0.5f : t + 0.5f;
        // NaN and values beyond 32 bits fail the comparison and take the smallest integer, whose
        // low byte is 0, so they come out black.
        const SInt32 rounded =
            half > -2147483648.0f && half < 2147483648.0f ? SInt32(half) : SInt32(0x80000000u);
        // Keeps the low byte without clamping: 1.01 scales to 257.55, rounds to 258 and is stored
        // as 2. Values need to lie in 0 to 1 for a true grey.
        const UInt32 g = UInt32(rounded) & 0xFF;
        out[i] = g | g << 8 | g << 16;
    }
}

void convert_to_pixel_classic(picture_database db, const Rect* rect, FracProc progress) {
    if (!rect) return;
    each_row(db, rect, progress, [](UInt32 w) { return classic_pixel_of(as_float(w)); });
}

// Gives the part of a unit cell, 0 to 1, that lies above zero, taking the values as linear along
// the sides. Each corner above zero sets one bit: top left 1, top right 2, bottom left 4, bottom
// right 8.
float contour_coverage(float tl, float tr, float bl, float br) {
    const int kind = (tl > 0) | (tr > 0) << 1 | (bl > 0) << 2 | (br > 0) << 3;
    // How far along the side from a the value crosses zero: 3 and -1 give 0.75. It is used only
    // between a corner above zero and one that is not, so the divisor cannot be zero.
    auto frac = [](float a, float b) { return a / (a - b); };
    switch (kind) {
        case 0: return 0.0f;
        // One corner inside cuts off a triangle; with 1 there and -1 at the other three, its area
        // is 0.5 * 0.5 / 2 = 0.125.
        case 1: return frac(tl, tr) * frac(tl, bl) / 2;
        case 2: return frac(tr, tl) * frac(tr, br) / 2;
        // Two neighbouring corners inside make a trapezoid, whose area is the mean of its two
        // parallel sides.
        case 3: return (frac(tl, bl) + frac(tr, br)) / 2;
        case 4: return frac(bl, tl) * frac(bl, br) / 2;
        case 5: return (frac(tl, tr) + frac(bl, br)) / 2;
        // Opposite corners inside are taken as two separate triangles, not as a band joined
        // through the middle.
        case 6: return (frac(bl, tl) * frac(bl, br) + frac(tr, tl) * frac(tr, br)) / 2;
        // Three corners inside leave a triangle outside, so its area is taken from 1.
        case 7: return 1 - frac(br, tr) * frac(br, bl) / 2;
        case 8: return frac(br, tr) * frac(br, bl) / 2;
        case 9: return (frac(br, tr) * frac(br, bl) + frac(tl, tr) * frac(tl, bl)) / 2;
        case 10: return (frac(tr, tl) + frac(br, bl)) / 2;
        case 11: return 1 - frac(bl, tl) * frac(bl, br) / 2;
        case 12: return (frac(bl, tl) + frac(br, tr)) / 2;
        case 13: return 1 - frac(tr, tl) * frac(tr, br) / 2;
        case 14: return 1 - frac(tl, tr) * frac(tl, bl) / 2;
        default: return 1.0f;
    }
}

namespace {

// Both contour conversions: the cell right and below each sample gives its coverage level.
void contour(picture_database& db, const Rect* rect, float threshold, bool masked, UInt32 colour,
             FracProc progress) {
    const Rows r = rows_of(rect);
    if (r.empty() || !db.valid()) return;
    const short w = r.width();
    auto out = words(w);
    std::unique_ptr<float[]> a(new (std::nothrow) float[size_t(w)]),
        b(new (std::nothrow) float[size_t(w)]);
    if (!out || !a || !b) return;
    float* current = a.get();
    float* next = b.get();
    // Reads the first row ahead of the loop; from then on each pass reads only the row below.
    RIP_pb_get(db, r.top, r.left, w, reinterpret_cast<UInt32*>(current));
    for (short y = r.top; y < r.bottom; ++y) {
        // The last row has none below it inside the rectangle, so it stands in as its own
        // neighbour.
        if (y + 1 < r.bottom)
            RIP_pb_get(db, short(y + 1), r.left, w, reinterpret_cast<UInt32*>(next));
        else
            std::copy(current, current + w, next);
        contour_row(current, next, w, threshold, masked, colour, out.get());
        // Overwriting row y in place is possible because its floats, and those of the row below,
        // are already in memory.
        RIP_pb_put(db, y, r.left, w, out.get());
        report(progress, r, y);
        // The row below becomes the current one without being read again, and the other buffer is
        // free for the next read.
        std::swap(current, next);
    }
}

}  // namespace

void convert_to_pixel(picture_database db, const Rect* r, float threshold, FracProc progress) {
    contour(db, r, threshold, false, 0, progress);
}

void convert_to_masked_pixel(picture_database db, const Rect* r, float threshold, UInt32 colour,
                             FracProc progress) {
    contour(db, r, threshold, true, colour, progress);
}

// Sets *dst for a preview, or *progress for a picture, and leaves the other null; the row writers
// tell the two cases apart by that. False means the preview gave no place to write, so no rows may
// follow.
bool plane_run_start(bool preview, short title, FracProc* progress, UInt32** dst, short list) {
    *progress = nullptr;
    *dst = nullptr;
    if (preview) {
        *dst = preview_write_start();
        return *dst != nullptr;
    }
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    unsigned char text[256] = {0};
    if (ds.get_index_string) ds.get_index_string(text, list, title);
    if (ds.wk_start) ds.wk_start(text);
    *progress = fracproc;
    return true;
}

// Needs the same preview value as the start, so that wk_done answers the wk_start made there.
void plane_run_end(bool preview, UInt32* dst, short rows) {
    if (preview) preview_write_end(dst, rows);
    else if (document_services().wk_done) document_services().wk_done();
}

namespace {

// Takes each row from make, restores what the mask protects, and sends it to the preview or the
// picture. The buffers fresh and old must each hold a full row of the rectangle.
void put_rows(picture* target, const Rect* r, bool masked, UInt32** dst, UInt32* fresh, UInt32* old,
              FracProc progress, bool stoppable, const std::function<void(short, UInt32*)>& make) {
    const short n = short(r->right - r->left), height = short(r->bottom - r->top);
    const bool layer_target = !target->is_document;
    for (short y = r->top; y < r->bottom; ++y) {
        // Tested before a row is made, so the rows already written stay as they are; the caller
        // learns of the stop from aborted. A preview has no progress routine and therefore runs to
        // its end.
        if (stoppable && progress && aborted) return;
        make(y, fresh);
        // The old row serves two purposes, the masked restore and a layer's own mask, and must be
        // read before the new row is written.
        if (masked || layer_target) RIP_pb_get(target->pd, y, r->left, n, old);
        if (masked) restore_frisket_mask(target, y, r->left, n, fresh, old, false);
        if (*dst) {
            std::memcpy(*dst, fresh, size_t(n) * 4);
            *dst += preview_write_next_scan(*dst, n);
            continue;
        }
        // The whole row goes in first and a layer's old mask after it, so that the mask is what
        // remains.
        RIP_pb_put(target->pd, y, r->left, n, fresh);
        // A layer keeps its own mask.
        if (layer_target) RIP_pb_put_alpha(target->pd, y, r->left, n, old);
        if (progress) progress(float(y - r->top) / float(height));
    }
}

}  // namespace

void put_plane_rows(picture_database computed, picture* target, const Rect* r, bool masked,
                    UInt32** dst, UInt32* fresh, UInt32* old, FracProc progress) {
    const short n = short(r->right - r->left);
    // The plane is already complete and rows are only fetched from it, so this copy does not stop
    // for aborted.
    put_rows(target, r, masked, dst, fresh, old, progress, false,
             [&](short y, UInt32* row) { RIP_pb_get(computed, y, r->left, n, row); });
}

void put_made_rows(picture* target, const Rect* r, bool masked, UInt32** dst, UInt32* fresh,
                   UInt32* old, FracProc progress,
                   const std::function<void(short, UInt32*)>& make) {
    // Here each row is computed as it is written, and a stop is honoured between rows.
    put_rows(target, r, masked, dst, fresh, old, progress, true, make);
}

// Turns two rows of samples into one row of coverage levels, each cell having its sample as top
// left corner.
void contour_row(const float* at, const float* below, long w, float threshold, bool masked,
                 UInt32 colour, UInt32* out) {
    for (long x = 0; x < w; ++x) {
        // The last column uses itself as its right neighbour, so nothing is read beyond the row.
        const long right = x + 1 < w ? x + 1 : x;
        const float tl = at[x] - threshold, tr = at[right] - threshold;
        const float bl = below[x] - threshold, br = below[right] - threshold;
        const bool all = tl > 0 && tr > 0 && bl > 0 && br > 0;
        // Asked as "not above zero", so that NaN corners count as outside. Cells wholly in or out
        // skip the area calculation, which would give the same 255 or 0.
        const bool none = !(tl > 0) && !(tr > 0) && !(bl > 0) && !(br > 0);
        const UInt32 level =
            all    ? 255u
            : none ? 0u
                   : UInt32(std::clamp<SInt32>(
                         trueround32(contour_coverage(tl, tr, bl, br) * 255.0f), 0, 255));
        // A masked result puts the level in the top byte over the given colour, an unmasked one
        // repeats it as grey. Coverage 0.125 gives 31.875, rounded to 32: with colour 0xFF0000
        // that is 0x20FF0000, otherwise 0x00202020.
        out[x] = masked ? level << 24 | (colour & 0xFFFFFFu) : level | level << 8 | level << 16;
    }
}
