/*
 * Runs an effect row by row through the caller's read and compute callbacks, sending each result
 * to the preview buffer or to a staging block as large as the whole rectangle. Outside the preview
 * the caller must have opened an undo record first, because a lack of memory and a stop both end
 * in undo(true). The edged reader serves callers whose rectangle reaches past the content they
 * blur.
 */
#include "effects/focus/FocusRows.h"

#include <algorithm>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "effects/tonal/TransferTables.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"

namespace {

enum : short { kBusyCursor = 4 };

void fail_run(bool preview) {
    if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
    if (!preview) undo(true);
}

}  // namespace

// Negative insets grow the box, by 2 at the left and right and by 4 at the top and bottom.
void focus_redraw_item(DialogRef d, short item) {
    Rect box = effect_item_box(d, item);
    InsetRect(&box, -2, -4);
    InvalWindowRect(GetDialogWindow(d), &box);
}

bool focus_rows(const FocusRows& f) {
    const Rect& r = f.rect;
    const short width = short(r.right - r.left), height = short(r.bottom - r.top);
    if (!f.target || width <= 0 || height <= 0) return true;
    RIP_memory_prep(UInt64(width) * 9);
    std::vector<UInt32> row, old, staged;
    // All rows are allocated before the progress starts, so a failure here has no wk_done to
    // balance.
    try {
        if (AllocationRefused("focus staging")) throw std::bad_alloc();
        row.assign(size_t(width), 0);
        old.assign(size_t(width), 0);
        if (!f.preview) staged.assign(size_t(width) * size_t(height), f.plane ? 0xFFFFFFFFu : 0xFF000000u);
    } catch (const std::bad_alloc&) {
        fail_run(f.preview);
        return false;
    }
    const DocumentServices& ds = document_services();
    UInt32* dst = nullptr;
    if (f.preview) {
        dst = preview_write_start();
        if (!dst) return true;
    } else {
        if (ds.set_cursor) ds.set_cursor(kBusyCursor);
        unsigned char name[256] = {0};
        if (ds.get_index_string) ds.get_index_string(name, kFocusStrings, f.title);
        if (ds.wk_start) ds.wk_start(name);
    }
    for (short y = r.top; y < r.bottom; ++y) {
        f.read(y, row.data());
        // compute overwrites row in place, so the blend below needs this copy of what was read.
        if (f.masked) old = row;
        f.compute(y, row.data());
        if (f.masked) restore_frisket_mask(f.target, y, r.left, width, row.data(), old.data(), f.alpha_blend);
        if (f.preview) {
            for (short i = 0; i < width; ++i) {
                const UInt32 w = row[size_t(i)];
                // The multiplication repeats one byte in all three colour bytes: 0x80 becomes the
                // grey 0x808080.
                dst[i] = f.show == FocusShow::LowByte ? (w & 0xFF) * 0x010101u
                         : f.show == FocusShow::MaskByte ? (w >> 24) * 0x010101u : w;
            }
            dst += preview_write_next_scan(dst, width);
            continue;
        }
        std::copy(row.begin(), row.end(), staged.begin() + long(y - r.top) * width);
        if (wk_fraction(int((long(y) - r.top) * 65536L / height), true)) {
            aborted = true;
            if (ds.wk_done) ds.wk_done();
            undo(true);
            return false;
        }
    }
    if (f.preview) {
        preview_write_end(dst, height);
        return true;
    }
    if (ds.wk_done) ds.wk_done();
    for (short y = r.top; y < r.bottom; ++y) {
        UInt32* at = staged.data() + long(y - r.top) * width;
        if (f.plane) put_mask_span(f.plane, y, r.left, width, at, 0);
        else RIP_pb_put(f.target->pd, y, r.left, width, at);
    }
    return true;
}

void focus_read_edged_row(picture* p, const Rect& in, const Rect& r, short y, UInt32* row) {
    const short sy = std::clamp<short>(y, in.top, short(in.bottom - 1));
    const UInt32 force = sy != y ? 0xFF000000u : 0;
    const short a = std::max(in.left, r.left), b = std::min(in.right, r.right);
    RIP_pb_get(p->pd, sy, a, short(b - a), row + (a - r.left));
    for (short x = a; x < b; ++x) row[x - r.left] |= force;
    for (short x = r.left; x < a; ++x) row[x - r.left] = row[a - r.left] | 0xFF000000u;
    for (short x = b; x < r.right; ++x) row[x - r.left] = row[b - 1 - r.left] | 0xFF000000u;
}
