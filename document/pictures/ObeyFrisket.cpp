/*
 * Writes pixel rows and columns through the selection: while it limits drawing, new values are
 * mixed with the saved ones by the mask before they reach the plane. For a layer the mask comes
 * from the main canvas, read at the layer's position plus its origin. These routines share one
 * scratch block, so a row left there lasts only until the next call. The rest reads pixels from
 * before the newest undo record and looks after tile memory.
 */
#include "document/pictures/ObeyFrisket.h"

#include <cstdio>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/MaskRestore.h"

UInt32* ppof_buf = nullptr;
UInt32* ppof_buf2 = nullptr;
UInt32* ppof_buf3 = nullptr;
UInt32* ppof_buf4 = nullptr;
SInt32 ppof_pixel_cnt = 0;

namespace {

bool selection_limits(int which) {
    const canvas* c = canvas::main_buffer;
    return c && c->selection_flags[which] != 0;
}

// Replaces the block only when it is too short. That frees the old rows, so a caller's values or
// saved row must not lie in them.
bool ensure_rows(short count) {
    if (ppof_buf && ppof_pixel_cnt >= count) return true;
    return reallocate_ppof_buffer(count);
}

// Where the canvas lies under a layer's pixel (row, column).
short canvas_row(const picture* p, short row) { return short(row + p->origin_v); }
short canvas_column(const picture* p, short column) { return short(column + p->origin_h); }

}  // namespace

bool reallocate_ppof_buffer(int pixel_count) {
    // Only ppof_buf owns memory; the other three point into its block. A count of 0 or less just
    // frees it.
    delete[] ppof_buf;
    ppof_buf = ppof_buf2 = ppof_buf3 = ppof_buf4 = nullptr;
    ppof_pixel_cnt = 0;
    if (pixel_count <= 0) return false;
    ppof_buf = new (std::nothrow) UInt32[size_t(pixel_count) * 4];
    if (!ppof_buf) return false;
    ppof_pixel_cnt = pixel_count;
    ppof_buf2 = ppof_buf + pixel_count;
    ppof_buf3 = ppof_buf2 + pixel_count;
    ppof_buf4 = ppof_buf3 + pixel_count;
    return true;
}

void pic_put_obey_frisket(picture* p, short row, short column, short count, UInt32* values,
                          const UInt32* saved) {
    if (!p || !p->pd.valid() || count <= 0) return;
    // Also taken when there is no main canvas, so c is not null below.
    if (!selection_limits(kSelDrawModeOn)) {
        RIP_pb_put_nomask(p->pd, row, column, count, values);
        return;
    }
    if (!ensure_rows(count)) return;
    canvas* c = canvas::main_buffer;
    if (p == c) {
        if (!saved) {
            RIP_pb_get(p->pd, row, column, count, ppof_buf);
            saved = ppof_buf;
        }
        mask_restore(values, saved, count);
    } else {
        // The layer may reach past the canvas, hence the extended read. With origin_v = -40, layer
        // row 50 is masked by canvas row 10.
        RIP_pb_get_extended(c->pd, canvas_row(p, row), canvas_column(p, column), count, ppof_buf2);
        if (!saved) {
            RIP_pb_get(p->pd, row, column, count, ppof_buf);
            saved = ppof_buf;
        }
        mask_restore(values, saved, ppof_buf2, count);
    }
    RIP_pb_put(p->pd, row, column, count, values);
}

void pic_put_column_obey_frisket(picture* p, short row, short column, short count, UInt32* values,
                                 const UInt32* saved) {
    if (!p || !p->pd.valid() || count <= 0) return;
    if (!ensure_rows(count)) return;
    canvas* c = canvas::main_buffer;
    if (!selection_limits(kSelDrawModeOn)) {
        // Here the old high bytes are merged by hand: 0x00123456 over 0x80FFFFFF is written as
        // 0x80123456.
        RIP_pb_get_column(p->pd, row, column, count, ppof_buf);
        for (short i = 0; i < count; ++i)
            values[i] = (ppof_buf[i] & 0xFF000000u) | (values[i] & 0x00FFFFFFu);
    } else if (p == c) {
        if (!saved) {
            RIP_pb_get_column(p->pd, row, column, count, ppof_buf);
            saved = ppof_buf;
        }
        mask_restore(values, saved, count);
    } else {
        RIP_pb_get_column_extended(c->pd, canvas_row(p, row), canvas_column(p, column), count,
                                   ppof_buf2);
        if (!saved) {
            RIP_pb_get_column(p->pd, row, column, count, ppof_buf);
            saved = ppof_buf;
        }
        mask_restore(values, saved, ppof_buf2, count);
    }
    RIP_pb_put_column(p->pd, row, column, count, values);
}

bool restore_frisket_mask(picture* p, short row, short column, short count, UInt32* values,
                          const UInt32* saved, bool alpha) {
    if (!p) return false;
    if (count <= 0) return true;
    canvas* c = canvas::main_buffer;
    // Nothing is written to the plane here; values is changed in place. A layer needs the canvas's
    // mask row only while a selection is active; otherwise it is treated like the canvas itself,
    // without a separate mask row.
    if (p == c || !selection_limits(kSelSelectionActive)) {
        mask_restore(values, saved, count);
        return true;
    }
    if (!ensure_rows(count)) return false;
    RIP_pb_get_extended(c->pd, canvas_row(p, row), canvas_column(p, column), count, ppof_buf);
    if (alpha)
        mask_restore_alpha(values, saved, ppof_buf, count);
    else
        mask_restore(values, saved, ppof_buf, count);
    return true;
}

void pb_get_xundo(canvas* c, short row, short column, short count, UInt32* dest) {
    if (!c || count <= 0) return;
    undo_stack_entry* newest = c->undo_queue.next ? newest_entry(&c->undo_queue) : nullptr;
    // The newest record names the layer it changed; without one the canvas itself is read. If the
    // record saved pixels, they are combined with the present plane; if not, the plane is read as
    // it is.
    picture* owner = newest && newest->target_layer ? newest->target_layer : c;
    picture_database& plane = owner->kind == kCruiserWatercolor ? owner->wd : owner->pd;
    if (!plane.valid()) return;
    if (newest && newest->ud.valid())
        newest->ud->pb_get_combined(plane, row, column, count, dest);
    else
        RIP_pb_get(plane, row, column, count, dest);
}

void database_new_picture(picture_database& db, picture* p) {
    db.owner = p;
    if (db.valid()) RIP_database_new_picture(db);
}

void resume_mem_with_mainbuf() { RIP_memory_prep(UInt64(RIP_GetDesiredFreeMem())); }

void memory_info() {
    const RIPInfo info = RIP_instance()->GetRIPInfo();
    const unsigned long long kb = RIP_instance()->GetTotalMemForApp() >> 10;
    const unsigned long long values[4] = {(unsigned long long)info.tiles,
                                          (unsigned long long)info.lockedTiles,
                                          (unsigned long long)info.freeTiles, kb};
    // Pascal strings: the length comes first, then the digits, so 1234 is stored as 4, '1', '2',
    // '3', '4'. A 64-bit value has at most 20 digits, which text[32] holds.
    unsigned char p[4][256];
    for (int i = 0; i < 4; ++i) {
        char text[32];
        const int n = std::snprintf(text, sizeof text, "%llu", values[i]);
        p[i][0] = UInt8(n);
        for (int k = 0; k < n; ++k) p[i][k + 1] = UInt8(text[k]);
    }
    const DocumentServices& s = document_services();
    if (s.param_text) s.param_text(p[0], p[1], p[2], p[3]);
    if (s.note_alert) s.note_alert(kMemoryInfoAlert);
}
