/*
 * Turns a picture into a grid of heights, blurs it on request and measures how steep it is.
 * relief_value_row reads one row from the chosen source and settles what lies past the picture's
 * edges. relief_field calls it row after row, straight into the field or, when softening, into a
 * wider Grid that box_pass blurs before the wanted part is copied back. relief_field_shown does
 * the same with report_field, which keeps its titles in file variables, so two shown runs must not
 * overlap. A caller checks the result, then stopped, before it hands the field to
 * relief_normaliser.
 */
#include "effects/filters/ReliefFields.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/DocumentServices.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "effects/tonal/TransferTables.h"
#include "platform/core/MacMemory.h"

namespace {

// Null until install_relief_clone_reader is called. Until then the clone sources work on words of
// 0, so the difference becomes the mean of the picture's own three channels.
void (*gCloneWords)(SInt16, SInt16, SInt16, UInt32*) = nullptr;

// The mean of the three channel distances, rounded down; the top byte takes no part. 0xFF0000
// against 0 gives (255 + 0 + 0) / 3 = 85.
int diff_of(UInt32 a, UInt32 b) {
    const int dr = std::abs(int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF));
    const int dg = std::abs(int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF));
    const int db = std::abs(int(a & 0xFF) - int(b & 0xFF));
    return (dr + dg + db) / 3;
}

// The weights add up to 100, so white gives exactly 255 and the result stays within a byte. Pure
// green gives 255 * 59 / 100 = 150.
int lum_of(UInt32 w) { return int(((w >> 16 & 0xFF) * 30 + (w >> 8 & 0xFF) * 59 + (w & 0xFF) * 11) / 100); }

}  // namespace

void install_relief_clone_reader(void (*clone_words)(SInt16, SInt16, SInt16, UInt32*)) { gCloneWords = clone_words; }

bool relief_wraps(const picture* p) { return p && p->pattern_flag != 0; }

// The colour row is read first whatever the source, because pixels, the luminance and
// variation_row take it from words. The source is then chosen and its values go through put, which
// applies the inversion.
void relief_value_row(picture* p, short row, short col, short count, short using_source, bool inverted,
                      ReliefKind kind, short* out, UInt32* pixels) {
    if (!p || count <= 0 || !out) return;
    const bool wraps = relief_wraps(p);
    // On a wrapping picture 100 rows high, row -1 becomes 99 and row 100 becomes 0; on a plain one
    // they become 0 and 99.
    if (row < 0) row = wraps ? short(p->height - 1) : short(0);
    if (row >= p->height) row = wraps ? short(row % std::max<short>(p->height, 1)) : short(p->height - 1);
    std::vector<UInt32> words(size_t(count) + 1, 0), other(size_t(count) + 1, 0);
    std::vector<UInt8> bytes(size_t(count) + 1, 0);
    // The colour row, its last word past the right edge taken as the edge rules say.
    if (col + count <= p->width) {
        RIP_pb_get(p->pd, row, col, count, words.data());
    } else {
        // With width 100, col 98 and count 4, n is min(3, 2) = 2: columns 98 and 99 are read in
        // one call. The other two words repeat column 99, or take columns 0 and 1 when the picture
        // wraps.
        const short inside = short(std::max(0, p->width - col));
        const short n = std::min<short>(short(count - 1), inside);
        if (n > 0) RIP_pb_get(p->pd, row, col, n, words.data());
        for (short i = n; i < count; ++i) {
            // A first word already past the edge has none before it to copy, so it is 0 unless the
            // picture wraps.
            UInt32 w = i > 0 ? words[size_t(i - 1)] : 0;
            if (wraps) RIP_pb_get(p->pd, row, short((col + i) % std::max<short>(p->width, 1)), 1, &w);
            words[size_t(i)] = w;
        }
    }
    if (pixels) std::copy(words.begin(), words.begin() + count, pixels);
    const bool is_doc = p == static_cast<picture*>(canvas::main_buffer);
    // The clone reader works in document coordinates, so the target's origin is added; the main
    // buffer is the document itself and needs no shift. row has been brought inside the picture by
    // now.
    const short dv = is_doc ? 0 : p->origin_v, dh = is_doc ? 0 : p->origin_h;
    // For inverted paper, Surface's -v is Glass's 255 - v moved down by 255. Differences between
    // neighbours, and so the slopes, are the same in both.
    auto put = [&](short i, int v) {
        if (!inverted) out[i] = short(v);
        else if (using_source == kReliefPaper) out[i] = short(kind == ReliefKind::Glass ? 255 - v : -v);
        else out[i] = short(255 - v);
    };
    switch (using_source) {
        case kReliefPaper: {
            VariationSource s;
            s.kind = kVaryGrain;
            variation_row(s, p, row, col, count, words.data(), bytes.data());
            // Paper is turned over here before put sees it: a grain byte of 0 is height 255.
            // Inverting for Glass therefore gives the byte back.
            for (short i = 0; i < count; ++i) put(i, 255 - bytes[size_t(i)]);
            return;
        }
        case kReliefCloneDifference:
            if (gCloneWords) gCloneWords(short(row + dv), short(col + dh), count, other.data());
            for (short i = 0; i < count; ++i) put(i, diff_of(words[size_t(i)], other[size_t(i)]));
            return;
        case kReliefLuminance:
            for (short i = 0; i < count; ++i) put(i, lum_of(words[size_t(i)]));
            return;
        case kReliefCloneLuminance:
            if (gCloneWords) gCloneWords(short(row + dv), short(col + dh), count, other.data());
            for (short i = 0; i < count; ++i) put(i, lum_of(other[size_t(i)]));
            return;
        default: break;
    }
    VariationSource s;
    // A source with no value (none, a missing channel, an entry of another kind) holds 0.
    if (using_source < kReliefFirstChannel || !resolve_variation_source(canvas::main_buffer, using_source, &s) ||
        s.kind != kVaryMask) {
        // Written directly and not through put, so that inverting does not lift a source without a
        // value to 255.
        std::fill(out, out + count, short(0));
        return;
    }
    variation_row(s, p, row, col, count, words.data(), bytes.data());
    for (short i = 0; i < count; ++i) put(i, bytes[size_t(i)]);
}

// In kind 1, cur 10 with right neighbour 13 and upper neighbour 14 gives sqrt(3 * 3 + 4 * 4) = 5.
// The last pixel reads cur[count], which is why a field has one column more than its rectangle.
// The two ReliefKinds swap the terms and a sign, which the squares cancel.
float relief_account_line(const short* cur, const short* above, short count, short stat_kind, ReliefKind kind) {
    float sum = 0;
    switch (stat_kind) {
        case 1:
            for (short i = 0; i < count; ++i) {
                const int d1 = kind == ReliefKind::Glass ? short(above[i] - cur[i]) : short(cur[i + 1] - cur[i]);
                const int d2 = kind == ReliefKind::Glass ? short(cur[i] - cur[i + 1]) : short(above[i] - cur[i]);
                sum += std::sqrt(float(d1 * d1 + d2 * d2));
            }
            return sum;
        case 2:
            for (short i = 0; i < count; ++i) sum += float(cur[i]);
            return sum;
        case 3:
            for (short i = 0; i < count; ++i) sum += float(cur[i] >> 6);
            return sum;
        default: return 0;
    }
}

// The fraction of the radius is dropped. Radius 10 gives 10 + 2 * 7 = 24, more than the 7 + 7
// pixels the two box passes in relief_field reach, so values clamped at the grid's rim do not get
// into the effect's own pixels.
short soften_sidebearing(SInt32 radius) {
    const int r = radius >> 16;
    if (r <= 2) return short(std::max(0, 2 * r));
    return short(r + 2 * ((71 * r) / 100));
}

// The window's sum is kept and moved along, so the cost does not grow with the window. With window
// 3, the run 0 0 9 0 0 gives 3 in the three middle places; the h places at both ends of dst are
// left as they were.
void soften_1d(const SInt32* src, SInt32* dst, short count, short window) {
    if (window < 1 || count < window) return;
    const short h = short(window / 2);
    SInt64 sum = 0;
    for (short i = 0; i < window; ++i) sum += src[i];
    for (short i = h; i < count - h; ++i) {
        dst[i] = SInt32(sum / window);
        const int next = i - h + window;
        // Takes in the value entering on the right and drops the one leaving on the left. At the
        // last place next equals count, and the test keeps the read inside src.
        if (next < count) sum += SInt64(src[next]) - src[i - h];
    }
}

namespace {

// The soften's working grid: the grown rectangle of the picture, read outside itself as the
// edges say.
struct Grid {
    short top = 0, left = 0, rows = 0, columns = 0;
    short pic_rows = 0, pic_columns = 0;
    bool wrap = false, outside_255 = false;
    std::vector<SInt32> v;
    // y and x are picture coordinates, not grid ones. The second modulo brings negatives back into
    // range: with 100 rows from 0, y = -1 becomes (-1 + 100) % 100 = 99.
    SInt32 get(int y, int x) const {
        const bool outside = y < 0 || x < 0 || y >= pic_rows || x >= pic_columns;
        if (wrap) {
            y = ((y - top) % rows + rows) % rows;
            x = ((x - left) % columns + columns) % columns;
            return v[size_t(y) * size_t(columns) + size_t(x)];
        }
        if (outside && outside_255) return 255;
        y = std::clamp(y - top, 0, rows - 1);
        x = std::clamp(x - left, 0, columns - 1);
        return v[size_t(y) * size_t(columns) + size_t(x)];
    }
};

// One box pass of half width h along the rows, then along the columns.
bool box_pass(Grid& g, short h, std::vector<SInt32>& run, std::vector<SInt32>& out, bool (*progress)(ReliefStage, int),
              int* done, int total) {
    // A half width of 0 leaves before any report. When both are 0 total is 0 too, and the division
    // below would fail.
    if (h <= 0) return true;
    const short window = short(2 * h + 1);
    for (short y = 0; y < g.rows; ++y) {
        const short n = short(g.columns + 2 * h);
        // The line is copied out with h more values at both ends, so the blurred result can
        // overwrite the grid in place. The column pass below then works on rows already blurred.
        for (short i = 0; i < n; ++i) run[size_t(i)] = g.get(g.top + y, g.left + i - h);
        soften_1d(run.data(), out.data(), n, window);
        std::copy(out.begin() + h, out.begin() + h + g.columns, g.v.begin() + size_t(y) * size_t(g.columns));
        if (progress && progress(ReliefStage::Blur, int(SInt64(++*done) * 65536 / total))) return false;
    }
    for (short x = 0; x < g.columns; ++x) {
        const short n = short(g.rows + 2 * h);
        for (short i = 0; i < n; ++i) run[size_t(i)] = g.get(g.top + i - h, g.left + x);
        soften_1d(run.data(), out.data(), n, window);
        for (short y = 0; y < g.rows; ++y) g.v[size_t(y) * size_t(g.columns) + size_t(x)] = out[size_t(y + h)];
        if (progress && progress(ReliefStage::Blur, int(SInt64(++*done) * 65536 / total))) return false;
    }
    return true;
}

}  // namespace

bool relief_field(picture* p, const Rect& rect, short using_source, bool inverted, SInt32 soften, ReliefKind kind,
                  ReliefField* out, bool (*progress)(ReliefStage, int)) {
    if (!p || !out) return false;
    ReliefField& f = *out;
    f = ReliefField{};
    f.top = rect.top;
    f.left = rect.left;
    f.rows = short(std::max(0, rect.bottom - rect.top));
    f.columns = short(std::max(0, rect.right - rect.left) + 1);
    try {
        f.values.assign(size_t(f.rows + 1) * size_t(f.columns), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (f.rows <= 0) return true;
    const int r = soften >> 16;
    if (soften <= 0) {
        // The plain field: each row straight from the source.
        for (short y = -1; y < f.rows; ++y) {
            // Row y goes to slot y + 1: the first slot holds the row above the rectangle, as
            // ReliefField::row expects.
            relief_value_row(p, short(rect.top + y), rect.left, f.columns, using_source, inverted, kind,
                             f.values.data() + size_t(y + 1) * size_t(f.columns));
            if (progress && progress(ReliefStage::Values, int(SInt64(y + 1) * 65536 / (f.rows + 1)))) {
                f.stopped = true;
                return true;
            }
        }
        return true;
    }
    // The soften: the grown rectangle's values x 64, blurred, then the effect's rows read back.
    const short m = soften_sidebearing(soften);
    Grid g;
    // The grown rectangle, with the row above and the column to the right the field reads.
    g.top = short(std::max(0, rect.top - m - 1));
    g.left = short(std::max(0, rect.left - m));
    const short bottom = short(std::min<int>(p->height, rect.bottom + m));
    const short right = short(std::min<int>(p->width, rect.right + m + 1));
    g.rows = short(std::max(1, bottom - g.top));
    g.columns = short(std::max(1, right - g.left));
    g.pic_rows = p->height;
    g.pic_columns = p->width;
    // Only a run over the whole picture wraps inside the blur, since the grid then equals the
    // picture and its modulo is the picture's. For a part, the blur repeats the grid's rim.
    g.wrap = relief_wraps(p) && rect.top == 0 && rect.left == 0 && rect.bottom == p->height && rect.right == p->width;
    g.outside_255 = kind == ReliefKind::Surface && using_source >= kReliefNone;
    std::vector<short> line(size_t(g.columns));
    try {
        g.v.assign(size_t(g.rows) * size_t(g.columns), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Up to radius 2 one pass of that half width is made; above it two equal ones, so radius 10
    // gives 7 and 7, windows of 15. A soften below one whole pixel makes no pass, yet its values
    // are still held x 64.
    const short p1 = short(r <= 2 ? r : (71 * r) / 100), p2 = short(r <= 2 ? 0 : (71 * r) / 100);
    const int total = (p1 > 0 ? g.rows + g.columns : 0) + (p2 > 0 ? g.rows + g.columns : 0);
    int done = 0;
    for (short y = 0; y < g.rows; ++y) {
        relief_value_row(p, short(g.top + y), g.left, g.columns, using_source, inverted, kind, line.data());
        // The factor 64 keeps six bits of fraction through the integer means. The largest value,
        // 255 * 64 = 16320, still fits the short it is read back into.
        for (short x = 0; x < g.columns; ++x) g.v[size_t(y) * size_t(g.columns) + size_t(x)] = SInt32(line[size_t(x)]) * 64;
        if (progress && progress(ReliefStage::Values, int(SInt64(y + 1) * 65536 / g.rows))) {
            f.stopped = true;
            return true;
        }
    }
    // The blur's two runs, the longest a pass reads, once the tile store has made room for them;
    // without them the field goes on unblurred.
    const size_t longest = size_t(std::max(g.rows, g.columns)) + 2 * size_t(p1 + p2) + 1;
    std::vector<SInt32> runs, blurred;
    bool room = p1 <= 0 || (!AllocationRefused("relief blur runs") &&
                            RIP_memory_prep(UInt64(256 * (2 * p1 + 1) + 128) + 8 * UInt64(longest)));
    if (room && p1 > 0) {
        try {
            runs.assign(longest, 0);
            blurred.assign(longest, 0);
        } catch (const std::bad_alloc&) {
            room = false;
        }
    }
    if (!room) {
        if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
    } else if (!box_pass(g, p1, runs, blurred, progress, &done, total) ||
               !box_pass(g, p2, runs, blurred, progress, &done, total)) {
        f.stopped = true;
        return true;
    }
    for (short y = -1; y < f.rows; ++y) {
        short* row = f.values.data() + size_t(y + 1) * size_t(f.columns);
        // The row above and the column to the right are folded by the picture's own rule before
        // get is asked, because g.wrap is false for a part of a wrapping picture.
        int py = rect.top + y;
        if (py < 0) py = relief_wraps(p) ? p->height - 1 : 0;
        for (short x = 0; x < f.columns; ++x) {
            int px = rect.left + x;
            if (px >= p->width) px = relief_wraps(p) ? 0 : p->width - 1;
            row[x] = short(g.get(py, px));
        }
    }
    return true;
}

namespace {

short g_values_title = 0, g_shown_title = 0;

// A display is opened when the title changes, so going from reading to blurring closes the first
// one and opens the second. The answer of wk_fraction goes back to relief_field as the request to
// stop.
bool report_field(ReliefStage stage, int share) {
    const short title = stage == ReliefStage::Blur ? short(kReliefBlurTitle) : g_values_title;
    if (title != g_shown_title) {
        if (g_shown_title && document_services().wk_done) document_services().wk_done();
        effect_progress_start(title);
        g_shown_title = title;
    }
    return wk_fraction(share, true);
}

}  // namespace

bool relief_field_shown(picture* p, const Rect& rect, short using_source, bool inverted, SInt32 soften,
                        ReliefKind kind, ReliefField* out, short values_title) {
    g_values_title = values_title;
    g_shown_title = 0;
    const bool made = relief_field(p, rect, using_source, inverted, soften, kind, out, report_field);
    if (g_shown_title && document_services().wk_done) document_services().wk_done();
    g_shown_title = 0;
    return made;
}

// Glass starts one row lower, so its first line's upper neighbour is a row of the rectangle
// itself. An empty field gives 0, as does a flat one for kind 1; a caller that divides by the
// result must deal with that, as apply_surface does.
double relief_normaliser(const ReliefField& f, short stat_kind, ReliefKind kind) {
    if (f.rows <= 0 || f.columns <= 1) return 0;
    const short width = short(f.columns - 1);
    double sum = 0;
    const short first = kind == ReliefKind::Glass ? short(f.top + 1) : f.top;
    for (short r = first; r < f.top + f.rows; ++r)
        sum += relief_account_line(f.row(r), f.row(short(r - 1)), width, stat_kind, kind);
    return sum / (double(f.rows) * double(width));
}
