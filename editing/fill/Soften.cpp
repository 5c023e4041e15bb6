/*
 * Blurs the colours of the current operation's area with one or two box blurs, each going over
 * rows and then over columns, and runs this as an undoable, scriptable command. soften_selection
 * finds the target, saves the grown area for undo, calls the blur and records the token; script
 * playback takes the same path with its values already in the globals. The blur works on a copy of
 * the area in memory, or run by run on the plane when that copy can't be had. Both forms share the
 * quotient table ftable, which must be filled before soften_1d can average.
 */
#include "editing/fill/Soften.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "editing/selection/MaskRestore.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FillCommand.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// A 16.16 value: 0x30000 is 3 pixels, for which geometry gives half-windows of 3 * 71 / 100 = 2.
Fixed soften_amount = 0x30000;
bool soften_wraps = false;
bool (*get_soften)(Fixed* radius, bool* wraps) = nullptr;

namespace {

constexpr short kMemoryAlert = 11, kProgressList = 1, kProgressItem = 170;  // "Softening"
constexpr int kBusyCursor = 4;
constexpr SInt32 kSoftenLength = 14;
constexpr short kWrapsBox = 105, kRadiusSlider = 104;

// Entry s holds s / window, so averaging costs a lookup instead of a division. It serves one
// window width at a time and is emptied before soften_with returns.
std::vector<UInt8> ftable;

// C is the radius in whole pixels; r1 and r2 are the half-windows of the two blurs, with r2 zero
// when only one runs. The rectangles nest: A is the source grown by C, B is A grown by r1, D is B
// grown by r2. Each outer one gives the windows inside it their margin, and D bounds what the
// passes change.
struct Geometry {
    long C = 0, r1 = 0, r2 = 0;
    Rect A{}, B{}, D{};
};

Rect grown(const Rect& r, long by) {
    return {SInt16(r.top - by), SInt16(r.left - by), SInt16(r.bottom + by), SInt16(r.right + by)};
}

Geometry geometry(const Rect& r, Fixed radius) {
    Geometry g;
    long C = long(std::floor(double(radius) / 65536.0));
    // No more than a third of the rectangle, so that the grown runs stay within a picture.
    C = std::min({C, long(r.bottom - r.top) / 3, long(r.right - r.left) / 3});
    g.C = std::max(C, 0L);
    g.r1 = g.C;
    // Above 2 pixels the work is split into two equal blurs. Variances add, so two boxes at about
    // 0.71 of the radius spread roughly as far as one at the full radius, with a smoother falloff.
    // Radius 10 gives r1 = r2 = 7, so A grows by 10, B by 17 and D by 24; radius 2 gives r1 = 2,
    // r2 = 0 and D equal to B.
    if (g.C > 2) g.r1 = g.r2 = g.C * 71 / 100;
    g.A = grown(r, g.C);
    g.B = grown(g.A, g.r1);
    g.D = grown(g.B, g.r2);
    return g;
}

Rect clipped(const Rect& r, short height, short width) {
    return {std::max<SInt16>(r.top, 0), std::max<SInt16>(r.left, 0), std::min<SInt16>(r.bottom, height),
            std::min<SInt16>(r.right, width)};
}

bool make_table(long window) {
    try {
        ftable.assign(size_t(window) * 256, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The largest window sum, 255 * window, is below the table's size, so each sum has an entry.
    // The quotient is cut, not rounded: with window 5 a sum of 14 gives 2.
    for (size_t s = 0; s < ftable.size(); ++s) ftable[s] = UInt8(std::min<size_t>(s / size_t(window), 255));
    return true;
}

// Where position i of a run along an axis of length n reads.
long source_index(long i, long n, bool wraps) {
    if (i >= 0 && i < n) return i;
    // Adding n turns C++'s negative remainder positive, and several periods work too: with n =
    // 100, -3 gives 97 and 205 gives 5. n must be above zero, here and for the clamp.
    if (wraps) return ((i % n) + n) % n;
    return std::clamp(i, 0L, n - 1);
}

void get_run(picture* p, long fixed, long start, long count, UInt32* buffer, bool wraps, bool column) {
    if (!p || count <= 0 || p->height <= 0 || p->width <= 0 || !p->pd.valid()) return;
    const long n = column ? p->height : p->width, across = column ? p->width : p->height;
    const short at = short(std::clamp(fixed, 0L, across - 1));
    const long first = std::max(start, 0L), end = std::min(start + count, n);
    if (first < end) {
        if (column)
            RIP_pb_get_column(p->pd, short(first), at, short(end - first), buffer + (first - start));
        else
            RIP_pb_get(p->pd, at, short(first), short(end - first), buffer + (first - start));
    }
    for (long i = 0; i < count; ++i) {
        const long k = start + i;
        if (k >= first && k < end) continue;
        const long s = source_index(k, n, wraps);
        // The part already read serves as the source where it can: with start -3 and no wrapping,
        // buffer[3] fills the first three entries. With wrapping in a width of 100, the first
        // entry needs pixel 97, which a short run doesn't hold, so it is fetched singly.
        if (s >= first && s < end) {
            buffer[i] = buffer[s - start];
        } else if (column) {
            RIP_pb_get_column(p->pd, short(s), at, 1, buffer + i);
        } else {
            RIP_pb_get(p->pd, at, short(s), 1, buffer + i);
        }
    }
}

void put_run(picture* p, long fixed, long start, long count, UInt32* buffer, bool column) {
    if (!p || count <= 0 || !p->pd.valid()) return;
    const long n = column ? p->height : p->width, across = column ? p->width : p->height;
    // get_run clamps the cross coordinate, but a write outside the picture is dropped; clamped, it
    // would land on the edge line.
    if (fixed < 0 || fixed >= across) return;
    const long first = std::max(start, 0L), end = std::min(start + count, n);
    if (first >= end) return;
    if (column)
        pic_put_column_obey_frisket(p, short(first), short(fixed), short(end - first), buffer + (first - start),
                                    nullptr);
    else
        pic_put_obey_frisket(p, short(fixed), short(first), short(end - first), buffer + (first - start), nullptr);
}

class Progress {
public:
    explicit Progress(double total) : total_(total) {
        const DocumentServices& s = document_services();
        if (s.set_cursor) s.set_cursor(kBusyCursor);
        unsigned char title[256] = {0};
        if (s.get_index_string) s.get_index_string(title, kProgressList, kProgressItem);
        if (s.wk_start) s.wk_start(title);
    }
    ~Progress() {
        if (document_services().wk_done) document_services().wk_done();
    }
    // A true result from wk_fraction means cancel and is kept in the global `aborted`. A flag
    // still set from earlier would stop the passes after their first line, so soften_selection
    // clears it before blurring.
    bool step() {
        ++done_;
        const DocumentServices& s = document_services();
        if (s.wk_fraction && total_ > 0 && s.wk_fraction(float(done_ / total_))) aborted = true;
        return !aborted;
    }

private:
    double total_, done_ = 0;
};

}  // namespace

void xpb_get(picture* p, long row, long column, long count, UInt32* buffer, bool wraps) {
    get_run(p, row, column, count, buffer, wraps, false);
}
void xpb_get_column(picture* p, long column, long row, long count, UInt32* buffer, bool wraps) {
    get_run(p, column, row, count, buffer, wraps, true);
}
void xpb_put(picture* p, long row, long column, long count, UInt32* buffer) {
    put_run(p, row, column, count, buffer, false);
}
void xpb_put_column(picture* p, long column, long row, long count, UInt32* buffer) {
    put_run(p, column, row, count, buffer, true);
}

// Keeps a running sum for each colour byte, so the cost per pixel doesn't grow with the window.
// source and destination must be separate buffers, since the sum still needs source pixels whose
// averages are already written. ftable must have been made for this same window; with no table, or
// a length below window, the result is a plain copy.
void soften_1d(const UInt32* source, UInt32* destination, long length, long window) {
    std::copy(source, source + length, destination);
    const long b = window / 2;
    if (length < window || ftable.size() < size_t(window) * 256) return;
    const UInt8* table = ftable.data();
    for (int shift = 16; shift >= 0; shift -= 8) {
        const UInt32 keep = ~(UInt32(0xFF) << shift);
        UInt32 sum = 0;
        for (long i = 0; i < window; ++i) sum += (source[i] >> shift) & 0xFF;
        for (long i = b; i < length - b; ++i) {
            destination[i] = (destination[i] & keep) | (UInt32(table[sum]) << shift);
            // Moves the window on by one: the entering pixel is added and the leaving one taken
            // off. After the last average nothing enters, as the source ends there, and the sum is
            // not used again.
            if (i + b + 1 < length) sum += (source[i + b + 1] >> shift) & 0xFF;
            sum -= (source[i - b] >> shift) & 0xFF;
        }
    }
}

// Works from the same geometry as the blur, so an undo save of this area covers what the passes
// may change. Wrapping reads further away but changes nothing outside it.
Rect soften_area(const Rect& rect, Fixed radius, short height, short width) {
    return clipped(geometry(rect, radius).D, height, width);
}

namespace {

// The area the passes touch held in memory, with the selection's weights beside it: every run is
// read, averaged and blended back by the selection there as the plane's own runs would be, and
// the area goes back to the plane once at the end.
class SoftenPlane {
public:
    SoftenPlane(picture* p, const Rect& D, bool wraps) : p_(p) {
        // A wrapping run reads the far end of its row or column, which must be held too.
        const bool full_width = wraps && (D.left < 0 || D.right > p->width);
        const bool full_height = wraps && (D.top < 0 || D.bottom > p->height);
        area_ = clipped(D, p->height, p->width);
        if (full_width) area_.left = 0, area_.right = p->width;
        if (full_height) area_.top = 0, area_.bottom = p->height;
        columns_ = std::max(0, area_.right - area_.left);
        rows_ = std::max(0, area_.bottom - area_.top);
        canvas* c = canvas::main_buffer;
        weighed_ = c && c->selection_flags[kSelDrawModeOn] != 0;
        own_mask_ = p == static_cast<picture*>(c);
    }
    bool load() {
        try {
            pixels_.resize(size_t(rows_) * size_t(columns_));
            if (weighed_ && !own_mask_) mask_.resize(pixels_.size());
        } catch (const std::bad_alloc&) {
            return false;
        }
        canvas* c = canvas::main_buffer;
        for (long y = 0; y < rows_; ++y) {
            RIP_pb_get(p_->pd, short(area_.top + y), area_.left, short(columns_), row(y));
            // The weights belong to the canvas, so the picture's coordinates are moved by its
            // origin: row 5 of a picture with origin_v 20 takes its weights from canvas row 25.
            if (!mask_.empty())
                RIP_pb_get_extended(c->pd, short(area_.top + y + p_->origin_v), short(area_.left + p_->origin_h),
                                    short(columns_), mask_.data() + size_t(y) * size_t(columns_));
        }
        return true;
    }
    // Writes without consulting the selection, because put has already blended each value; obeying
    // it here as well would apply the weights twice.
    void store() {
        for (long y = 0; y < rows_; ++y) RIP_pb_put(p_->pd, short(area_.top + y), area_.left, short(columns_), row(y));
    }
    // A run of count pixels along row `at` (or column) from `start`, read as the plane's runs read.
    void get(long at, long start, long count, UInt32* out, bool wraps, bool column) const {
        const long n = column ? p_->height : p_->width, across = column ? p_->width : p_->height;
        const long fixed = std::clamp(at, 0L, across - 1);
        for (long i = 0; i < count; ++i) {
            const long k = source_index(start + i, n, wraps);
            out[i] = column ? pixel(k, fixed) : pixel(fixed, k);
        }
    }
    // The part of the run inside the picture written back, blended by the selection.
    void put(long at, long start, long count, UInt32* values, bool column) {
        const long n = column ? p_->height : p_->width, across = column ? p_->width : p_->height;
        if (at < 0 || at >= across) return;
        const long first = std::max(start, 0L), end = std::min(start + count, n);
        for (long k = first; k < end; ++k) {
            UInt32& old = column ? pixel(k, at) : pixel(at, k);
            UInt32 v = values[k - start];
            // old is what the previous pass left, not the original picture, so partly selected
            // pixels are blended anew in each pass. Without a selection the stored top byte stays
            // and only the colour comes from v.
            if (!weighed_)
                v = (old & 0xFF000000u) | (v & 0x00FFFFFFu);
            else if (own_mask_)
                mask_restore(&v, &old, 1);
            else
                mask_restore(&v, &old, &mask_[index(column ? k : at, column ? at : k)], 1);
            old = v;
        }
    }

private:
    size_t index(long y, long x) const { return size_t(y - area_.top) * size_t(columns_) + size_t(x - area_.left); }
    UInt32* row(long y) { return pixels_.data() + size_t(y) * size_t(columns_); }
    UInt32& pixel(long y, long x) { return pixels_[index(y, x)]; }
    UInt32 pixel(long y, long x) const { return pixels_[index(y, x)]; }
    picture* p_;
    Rect area_{0, 0, 0, 0};
    long rows_ = 0, columns_ = 0;
    bool weighed_ = false, own_mask_ = false;
    std::vector<UInt32> pixels_, mask_;
};

// The passes over the grown rectangles; get and put read and write one run. False once cancelled.
template <class Get, class Put>
bool soften_passes(const Geometry& g, picture* p, std::vector<UInt32>& one, std::vector<UInt32>& two, Get get,
                   Put put) {
    const long w1 = 2 * g.r1 + 1, w2 = 2 * g.r2 + 1;
    // One unit for each line of each pass. Lines outside the picture are counted too, so step has
    // to be called for them even though they are skipped.
    const double total = double(g.A.bottom - g.A.top) + double(g.B.right - g.B.left) +
                         (g.r2 > 0 ? double(g.B.bottom - g.B.top) + double(g.D.right - g.D.left) : 0.0);
    bool going = true;
    Progress progress(total);
    // Rows of `rows`, each across `across`, then the columns of `across` down it.
    auto pass = [&](const Rect& rows, const Rect& across, long window) {
        const long W = across.right - across.left, H = across.bottom - across.top;
        // Each run reaches half a window past `rows` at both ends, and soften_1d copies those ends
        // unchanged, so the averages land exactly on the width of `rows`. The columns then start
        // from these averages.
        for (long y = rows.top; y < rows.bottom && going; ++y) {
            if (y >= 0 && y < p->height) {
                get(y, across.left, W, one.data(), false);
                soften_1d(one.data(), two.data(), W, window);
                put(y, across.left, W, two.data(), false);
            }
            going = progress.step();
        }
        for (long x = across.left; x < across.right && going; ++x) {
            if (x >= 0 && x < p->width) {
                get(x, across.top, H, one.data(), true);
                soften_1d(one.data(), two.data(), H, window);
                put(x, across.top, H, two.data(), true);
            }
            going = progress.step();
        }
    };
    pass(g.A, g.B, w1);
    if (going && g.r2 > 0) {
        if (w2 != w1) make_table(w2);
        pass(g.B, g.D, w2);
    }
    return going;
}

bool soften_with(Rect* rect, Fixed radius, bool wraps, picture* p, bool in_memory) {
    if (!rect || !p || p->height <= 0 || p->width <= 0) return false;
    const Geometry g = geometry(*rect, radius);
    // Counts as success with nothing written and *rect left as given: a radius of 0.5 comes here,
    // and so does a rectangle only 2 pixels high, since 2 / 3 is 0.
    if (g.C <= 0) return true;
    const long w1 = 2 * g.r1 + 1;
    const long longest = std::max(g.D.right - g.D.left, g.D.bottom - g.D.top);
    std::vector<UInt32> one, two;
    bool ok = RIP_memory_prep(UInt64(w1) * 256 + UInt64(longest) * 8 + 128) && make_table(w1);
    if (ok) {
        try {
            one.assign(size_t(longest), 0);
            two.assign(size_t(longest), 0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        std::vector<UInt8>().swap(ftable);
        if (document_services().stop_alert) document_services().stop_alert(kMemoryAlert);
        return false;
    }
    bool going = true;
    SoftenPlane plane(p, g.D, wraps);
    // Short of memory for the area, the passes go a run at a time through the plane.
    if (in_memory && plane.load()) {
        going = soften_passes(
            g, p, one, two,
            [&](long at, long start, long count, UInt32* out, bool column) {
                plane.get(at, start, count, out, wraps, column);
            },
            [&](long at, long start, long count, UInt32* values, bool column) { plane.put(at, start, count, values, column); });
        // Runs after a cancel too, so the lines finished by then reach the picture just as they do
        // in the run-by-run form.
        plane.store();
    } else {
        going = soften_passes(
            g, p, one, two,
            [&](long at, long start, long count, UInt32* out, bool column) {
                column ? xpb_get_column(p, at, start, count, out, wraps) : xpb_get(p, at, start, count, out, wraps);
            },
            [&](long at, long start, long count, UInt32* values, bool column) {
                column ? xpb_put_column(p, at, start, count, values) : xpb_put(p, at, start, count, values);
            });
    }
    std::vector<UInt8>().swap(ftable);
    *rect = clipped(g.D, p->height, p->width);
    return going;
}

}  // namespace

bool soften(Rect* rect, Fixed radius, bool wraps, picture* p) { return soften_with(rect, radius, wraps, p, true); }

bool soften_by_runs(Rect* rect, Fixed radius, bool wraps, picture* p) {
    return soften_with(rect, radius, wraps, p, false);
}

void soften_selection(bool played_back) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    const mask_entry* m = doc->selected_mask;
    const bool masked = m && (m->kind == kMaskCanvasChannel || m->kind == kMaskLayerChannel || m->kind == kMaskLayerMask);
    AreaTarget t;
    if (!area_command_target(doc, !played_back, t)) return;
    picture* target = t.target;
    const bool on_floater = t.on_floater;
    Rect rect = t.rect;
    // Playback skips the dialog and uses the globals that proc_super_soften has set. The question
    // comes before the undo save, so cancelling the dialog leaves nothing to take back.
    if (!played_back && (!get_soften || !get_soften(&soften_amount, &soften_wraps))) return;
    aborted = false;
    // The whole grown area is saved, so that undo takes back what the passes wrote past the
    // rectangle's edges too.
    Rect saved = soften_area(rect, soften_amount, target->height, target->width);
    if (on_floater)
        save_floating_for_undo_inner(doc, &saved, masked, kSoftenToken);
    else
        save_for_undo_inner(doc, &saved, masked, kSoftenToken);
    const bool done = soften(&rect, soften_amount, soften_wraps, target);
    // A cancel returns before done_with_undo, the changed flag and the recording.
    if (aborted) {
        aborted = false;
        return;
    }
    done_with_undo();
    if (on_floater)
        inval_floating_selection(doc, target);
    else if (done)
        doc->Invalidate(rect);
    doc->changed = true;
    rec_super_soften();
}

// ---- script command

void rec_super_soften() {
    // Wraps first, then radius, is the token's format: read_soften and the element list go through
    // it in this order.
    const token_writer w{nullptr};
    w.header(kSoftenToken, kSoftenLength);
    w.s16(SInt16(soften_wraps ? 1 : 0));
    w.s32(soften_amount);
}

namespace {

bool read_soften(session_channel* c, const token_header* h, SInt16& wraps, SInt32& radius) {
    if (!h || h->length != kSoftenLength) return token_has_data(nullptr, 0);
    if (session_get_bytes(c, reinterpret_cast<char*>(&wraps), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&radius), 4, kElementLongs))
        return false;
    // The upper limit is 10000 * 65536 = 655360000, well inside 32 bits, and matches the largest
    // radius the text form accepts.
    return radius >= 0 && radius <= SInt32(kLargestSoften * 65536.0 + 0.5);
}

}  // namespace

bool proc_super_soften(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 wraps = 0;
    SInt32 radius = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("super_soften", proc_super_soften);
            register_token(kSoftenToken, proc_super_soften, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double value = 0;
            if (!text || !kw_real_in(text, "radius", &value, 0, kLargestSoften) ||
                !kw_short_in(text, "wraps", &wraps, 0, 255) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kSoftenToken, kSoftenLength);
            w.s16(wraps);
            // Adding 0.5 rounds to the nearest 1/65536: 2.5 becomes 163840.
            w.s32(SInt32(value * 65536.0 + 0.5));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_soften(c, h, wraps, radius)) return false;
            char line[80];
            // Three decimals are coarser than 1/65536, so going to text and back may change a
            // radius slightly.
            std::snprintf(line, sizeof line, "super_soften radius %8.3f wraps %d\n", double(radius) / 65536.0,
                          int(wraps));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_soften(c, h, wraps, radius)) return false;
            soften_wraps = wraps != 0;
            soften_amount = radius;
            soften_selection(true);
            return true;
        case kScriptListElements:
            if (!h || h->length != kSoftenLength) return token_has_data(nullptr, 0);
            // Each offset is taken before its field's bytes are consumed, so the controls must
            // follow the order of the token.
            add_sl_check_box(kWrapsBox, get_session_offset(c));
            if (session_get_bytes(c, nullptr, 2, kElementShorts)) return false;
            add_sl_slider_fixed(kRadiusSlider, get_session_offset(c), 0, 127L * 65536, 65536 / 10, 2);
            return session_get_bytes(c, nullptr, 4, kElementLongs) == 0;
        default:
            return true;
    }
}

void install_soften() {
    static const script_handler handlers[] = {proc_super_soften};
    add_script_handlers(handlers, 1);
}
