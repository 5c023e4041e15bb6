/*
 * Rotates a picture's pixels with wrap-around, whether asked for by a call, a mouse drag or a
 * script token. These routes meet in shift_pattern, which rotates whole rows and columns of one
 * plane through a scratch buffer. The undo copy is taken before the first pixel moves, and the
 * paths, selection and view are brought up to date after the last. Both the call and the drag end
 * by recording a token, which proc_shift_pattern can turn into text or play back through
 * do_shift_pattern.
 */
#include "editing/fill/PatternShift.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/geometry/FixedGeometry.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/view/DrawPicture.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionState.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr short kMemoryAlert = 11;
constexpr short kDxLabel = 106, kDyLabel = 107;
// Values of pattern_type; with another value the picture wraps straight, and pattern_shift is not
// applied.
constexpr short kRowsOffset = 2, kColumnsOffset = 3;

// The value at j of a run of n moves to (j + k) mod n.
void rotate_run(std::vector<UInt32>& run, std::vector<UInt32>& into, long n, long k) {
    k %= n;
    if (k == 0) return;
    // The remainder keeps the sign of k, so n is added and the remainder taken again. With n = 5
    // and k = -2, index 0 gives -2, then 3.
    for (long j = 0; j < n; ++j) into[size_t(((j + k) % n + n) % n)] = run[size_t(j)];
    // Only n values are copied back, because the buffers are sized for the longer side of the
    // picture.
    std::copy(into.begin(), into.begin() + n, run.begin());
}

// The rest of a shift: the paths go, the selection follows the pixels, the view is redrawn.
void after_shift(canvas* doc) {
    if (document_services().inval_back) document_services().inval_back(doc, nullptr, nullptr, false, true);
    Rect whole{0, 0, doc->height, doc->width};
    inval_picture_rect(doc, &whole);
    if (doc->friskets.next && !emptyqueue(&doc->friskets)) delete_all_friskets(doc);
    dirty_selection(nullptr);
    Rect& m = doc->mask_rect;
    m.top = std::max<short>(m.top, 0);
    m.left = std::max<short>(m.left, 0);
    m.bottom = std::min(m.bottom, doc->height);
    m.right = std::min(m.right, doc->width);
    doc->changed = true;
}

void shift_planes(canvas* doc, short dx, short dy) {
    shift_pattern(doc, 0, dx, dy);
    // The second plane is optional; when present it must move by the same amounts to stay in
    // register with the colours.
    if (doc->td.valid()) shift_pattern(doc, 4, dx, dy);
}

}  // namespace

bool shift_pattern(picture* p, short plane, short dx, short dy) {
    if (!p) return false;
    picture_database& db = plane == 4 ? p->td : p->pd;
    const long w = p->width, h = p->height;
    if (!db.valid() || w < 1 || h < 1) return false;
    // Reduced to at most half the size either way, so the sign tells which edge is crossed: at
    // width 100, 70 becomes -30. The offset tests below rely on this.
    long x_shift = dx, y_shift = dy;
    while (x_shift > w / 2) x_shift -= w;
    while (x_shift < -(w / 2)) x_shift += w;
    while (y_shift > h / 2) y_shift -= h;
    while (y_shift < -(h / 2)) y_shift += h;
    std::vector<UInt32> run, spare;
    try {
        // One length serves rows and columns alike. Allocating before the first write means a
        // failure leaves the plane untouched.
        run.resize(size_t(std::max(w, h)));
        spare.resize(size_t(std::max(w, h)));
    } catch (const std::bad_alloc&) {
        if (document_services().stop_alert) document_services().stop_alert(kMemoryAlert);
        return false;
    }
    const short type = p->pattern_type;
    const long f = p->pattern_shift;
    auto column = [&](long x, long k) {
        if (k % h == 0) return;
        RIP_pb_get_column(db, 0, short(x), short(h), run.data());
        rotate_run(run, spare, h, k);
        RIP_pb_put_column(db, 0, short(x), short(h), run.data());
    };
    // This pass comes before the row pass because it picks columns by their old positions. With w
    // = 100, x_shift = -30, y_shift = 10 and f = 20, columns 0 to 29 move down 30 and the others
    // 10; the row pass then carries those 30 columns to 70 to 99.
    if (type == kColumnsOffset) {
        // The columns the row pass carries across the left or right edge move by the offset.
        for (long x = 0; x < w; ++x) {
            long k = y_shift;
            if (x_shift < 0 && x < -x_shift) {
                k = y_shift + f;
                if (k >= h) k -= h;
            } else if (x_shift > 0 && x >= w - x_shift) {
                k = y_shift - f;
                if (k < -h) k += h;
            }
            column(x, k);
        }
    }
    // With offset rows this pass is needed even when x_shift is 0. With h = 80, y_shift = 10 and f
    // = 25, rows 70 to 79 still move left 25 before the column pass takes them to the top.
    if (x_shift != 0 || type == kRowsOffset) {
        for (long y = 0; y < h; ++y) {
            long k = x_shift;
            if (type == kRowsOffset && y_shift < 0 && y < -y_shift) {
                k = x_shift + f;
                if (k >= w) k -= w;
            } else if (type == kRowsOffset && y_shift > 0 && y >= h - y_shift) {
                k = x_shift - f;
                if (k < -w) k += w;
            }
            if (k % w == 0) continue;
            RIP_pb_get(db, short(y), 0, short(w), run.data());
            rotate_run(run, spare, w, k);
            RIP_pb_put(db, short(y), 0, short(w), run.data());
        }
    }
    // Offset columns already had their vertical move in the first pass; a second one would double
    // it.
    if (type != kColumnsOffset && y_shift != 0)
        for (long x = 0; x < w; ++x) column(x, y_shift);
    return true;
}

void do_shift_pattern(canvas* doc, short dx, short dy) {
    if (!doc || doc->width < 1 || doc->height < 1) return;
    // Brought into 0 to size - 1, which is also the form recorded: -30 at width 100 is recorded as
    // 70, and shift_pattern turns it back into -30.
    long x = dx, y = dy;
    while (x < 0) x += doc->width;
    while (x >= doc->width) x -= doc->width;
    while (y < 0) y += doc->height;
    while (y >= doc->height) y -= doc->height;
    Rect whole{0, 0, doc->height, doc->width};
    save_for_undo(doc, &whole, kShiftPatternToken);
    shift_planes(doc, short(x), short(y));
    after_shift(doc);
    rec_shift_pattern(short(x), short(y));
}

void pattern_shift_drag(canvas* doc, GrafPort* port, Point start) {
    if (!doc) return;
    if (port) SetPort(port);
    Rect whole{0, 0, doc->height, doc->width};
    aborted = false;
    // Saved once, ahead of the loop, so the steps of the drag undo together.
    save_for_undo(doc, &whole, kShiftPatternToken);
    CFixedPoint2 previous;
    doc->_window_point_to_picture_fixed(&start, &previous);
    long total_x = 0, total_y = 0;
    for (;;) {
        Point where;
        MouseTrackingResult r = kMouseTrackingMouseUp;
        if (TrackMouseLocation(port, &where, &r) != noErr || r == kMouseTrackingMouseUp) break;
        CFixedPoint2 now;
        doc->_window_point_to_picture_fixed(&where, &now);
        // Whole pixels of the movement; what is left over waits for the next one.
        const long dx = (long(now.x) - previous.x + 0x8000) >> 16;
        const long dy = (long(now.y) - previous.y + 0x8000) >> 16;
        if (dx == 0 && dy == 0) continue;
        // Advances by the rounded step, not to the mouse. A move of 1.75 pixels shifts by 2 and
        // leaves previous 0.25 ahead, which the next difference takes back, so rounding errors do
        // not build up.
        previous.x = SInt32(previous.x + dx * 65536);
        previous.y = SInt32(previous.y + dy * 65536);
        // Each step moves the pixels as the last step left them, hence the difference and not the
        // total.
        shift_planes(doc, short(dx), short(dy));
        total_x += dx;
        total_y += dy;
        if (document_services().inval_back) document_services().inval_back(doc, nullptr, nullptr, false, true);
        inval_picture_rect(doc, &whole);
        draw_picture(doc, &whole, nullptr);
    }
    done_with_undo();
    // Clamped to the range that read_shift and the text form accept.
    rec_shift_pattern(short(std::clamp(total_x, -32767L, 32767L)), short(std::clamp(total_y, -32767L, 32767L)));
    after_shift(doc);
}

void rec_shift_pattern(short dx, short dy) {
    const token_writer w{nullptr};
    w.header(kShiftPatternToken, kShiftPatternLength);
    w.s16(dx);
    w.s16(dy);
}

namespace {

// A token of exactly 12 bytes whose two shifts lie in -32767..32767; nothing past it is read.
bool read_shift(session_channel* c, token_header* h, short& dx, short& dy) {
    if (!h || h->length != kShiftPatternLength) return token_has_data(nullptr, 0);
    if (session_get_bytes(c, reinterpret_cast<char*>(&dx), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&dy), 2, kElementShorts))
        return false;
    // A short cannot exceed 32767, so -32768 is the one value left to refuse.
    return dx >= -32767 && dy >= -32767;
}

}  // namespace

bool proc_shift_pattern(short mode, session_channel* c, token_header* h, char** text, bool) {
    short dx = 0, dy = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("shift_pattern", proc_shift_pattern);
            register_token(kShiftPatternToken, proc_shift_pattern, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // The text must give dx, then dy, then end; a failure returns before a token is begun.
            if (!text || !kw_short(text, "dx", &dx, -32767, 32767) || !kw_short(text, "dy", &dy, -32767, 32767) ||
                !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kShiftPatternToken, kShiftPatternLength);
            w.s16(dx);
            w.s16(dy);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_shift(c, h, dx, dy)) return false;
            // The longest line, with both values at -32767, takes 34 characters and the
            // terminator.
            char line[64];
            std::snprintf(line, sizeof line, "shift_pattern dx %d dy %d\n", int(dx), int(dy));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // The token is read before the document is tested, so its two values are consumed even
            // when there is nothing to shift.
            if (!read_shift(c, h, dx, dy) || !canvas::main_buffer) return false;
            do_shift_pattern(canvas::main_buffer, dx, dy);
            return true;
        case kScriptListElements:
            if (!h) return false;
            add_sl_short(kDxLabel, get_session_offset(c), -32767, 32767);
            // Steps over dx between the two offset queries, so that the second label gets the
            // position of dy.
            session_get_bytes(c, nullptr, 2, kElementShorts);
            add_sl_short(kDyLabel, get_session_offset(c), -32767, 32767);
            session_get_bytes(c, nullptr, 2, kElementShorts);
            return true;
        default:
            return true;
    }
}

void install_pattern_shift() {
    static const script_handler handlers[] = {proc_shift_pattern};
    add_script_handlers(handlers, 1);
}
