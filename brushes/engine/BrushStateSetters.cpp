/*
 * Keeps the shared brush state and the engine's working buffers in step with the current brush.
 * The opacity and grain setters derive all scaled forms in pBSR from one 16.16 value, and a colour
 * change refreshes what depends on the foreground colour. The buffers are sized from the clone
 * buffer dimensions and the well rectangle in glbLumivar, so those must be set before allocation.
 * The tests at the end read the store procedure and brush settings to tell whether the clone
 * buffers in hand suffice.
 */
#include "brushes/engine/BrushStateSetters.h"

#include "brushes/BrushDefinition.h"
#include "brushes/computed/CBrush.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/ColorRamp.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "core/SMMemory.h"
#include "platform/core/MacMemory.h"

Ptr clone_buf = nullptr;
Ptr clone_buf2 = nullptr;
Ptr clone_composite_buf = nullptr;
Ptr grain_buf = nullptr;
Ptr wellbuf = nullptr;
Ptr wellbuf2 = nullptr;
Ptr wellbuf_depth = nullptr;
Ptr wellbuf2_depth = nullptr;
Ptr grain_buf_1 = nullptr;
Ptr grain_buf_2 = nullptr;

namespace {

// Rounds to nearest: 0x8000 with n = 516 gives 258, and 1.0 gives n itself. Results over 65535
// lose their high bits.
UInt16 scaled(SInt32 v, SInt64 n) { return UInt16((SInt64(v) * n + 0x8000) >> 16); }

// The pre-scaled forms are always written together, from one 16.16 value.
void write_forms(SInt32 v, UInt16& f16447, UInt16& f516, UInt16& f258, UInt16& f16, UInt16& f257) {
    f16447 = scaled(v, 16447);
    f516 = scaled(v, 516);
    f258 = scaled(v, 258);
    // 1.0 does not fit in 16 bits and would wrap to 0, so it is stored as 0xFFFF.
    f16 = UInt16(v >= 0x10000 ? 0xFFFF : v);
    f257 = scaled(v, 257);
}

// The old block goes before the new one is requested, so contents are lost and pointers kept
// elsewhere become stale.
void reallocate(Ptr& buffer, SInt64 bytes) {
    if (buffer) DisposePtr(buffer);
    buffer = nullptr;
    if (bytes < 0) bytes = 0;
    buffer = FullNewPtr(long(bytes));
}

}  // namespace

void set_brush_state_bkg_color(UInt32 color) { pBSR->bkg_color = color; }

void set_brush_state_opacity(SInt32 op) {
    BrushStateRec& r = *pBSR;
    write_forms(op, r.opacity_16447, r.opacity_516, r.opacity_258, r.opacity_16, r.opacity_257);
    r.opacity = op;
}

// Maps g from 0..1.0 onto the brush's grain range: with limits 0.2 and 0.6, 0x8000 becomes 0.4.
// Callers holding a final value use the unmapped setter.
void set_brush_state_grain(SInt32 g) {
    const BrushDefinition& b = engine_bdef();
    set_brush_state_grain_unmapped(brush_fix(b.min_grain + (g / 65536.0f) * (b.max_grain - b.min_grain)));
}

void set_brush_state_grain_unmapped(SInt32 v) {
    BrushStateRec& r = *pBSR;
    write_forms(v, r.grain_16447, r.grain_516, r.grain_258, r.grain_16, r.grain_257);
    r.grain = v;
}

void brush_color_change() {
    const BrushDefinition& b = engine_bdef();
    if (b.pen_type == 34 || b.pen_type == 16) build_mask_table();
    CBrushGlobals* globals = *glbLumivar.fBrushGlobals;
    // The colour is stored before SetUp runs, so the computed brush is set up with the new colour
    // in place.
    if (globals) globals->color.Put(*glbLumivar.fore_rgb_color);
    if (b.is_computed_brush() && globals && globals->current) globals->current->SetUp();
    glbFunc.InvalidateMixerWells();
}

void allocate_brush_buffers() {
    SInt64 h = *glbLumivar.clone_buf_height, w = *glbLumivar.clone_buf_width;
    // Each side is clamped by itself, because two negative sides would multiply to a positive
    // size. The well rectangle is tested the same way, and an empty one yields 0 bytes.
    if (h < 0) h = 0;
    if (w < 0) w = 0;
    const Rect& well = *glbLumivar.wellbuf_rect;
    SInt64 wh = SInt64(well.bottom) - well.top, ww = SInt64(well.right) - well.left;
    SInt64 wellBytes = wh > 0 && ww > 0 ? wh * ww * 4 : 0;
    reallocate(clone_buf, h * w * 4);
    reallocate(clone_buf2, h * w * 4);
    reallocate(clone_composite_buf, w * 16 + 8);
    reallocate(grain_buf, w);
    reallocate(wellbuf, wellBytes);
    reallocate(wellbuf2, wellBytes);
    reallocate(wellbuf_depth, wellBytes);
    reallocate(wellbuf2_depth, wellBytes);
    // One byte per pixel, with room for two extra columns and two extra rows.
    reallocate(grain_buf_1, (w + 2) * (h + 2));
    reallocate(grain_buf_2, w * h);
}

namespace {
bool clone_buffers_apply() {
    const BrushDefinition& b = engine_bdef();
    return b.dab_type < 5 && b.stroke_type != 3;
}
}  // namespace

// Compares the installed store procedure, so the answer holds only until another one is installed.
bool clone_buf_needed() {
    BrushStoreProc store = *glbLumivar.storeproc;
    return clone_buffers_apply() &&
           (store == clone_store || store == dirgrain_store || store == clone_depth_store);
}

bool clone_buf2_needed() {
    return clone_buffers_apply() && *glbLumivar.storeproc == dirgrain_store && pBSR->masked_target;
}

// A missing buffer counts against the test only when the current brush needs it.
bool test_brush_buffers_allocated() {
    return (clone_buf || !clone_buf_needed()) && (clone_buf2 || !clone_buf2_needed());
}

bool use_deformable_brush() { return (engine_bdef().behavior_flags & 0x400000) != 0; }
