// The only writers of the brush state's colours, opacity and grain, the engine's work buffers
// and the test that a stroke may start with them.
#pragma once

#include "brushes/engine/BrushStateRec.h"
#include "platform/core/MacTypes.h"

// Every dab sets and restores it: written without a call.
inline void set_brush_state_cur_color(UInt32 color) { pBSR->cur_color = color; }
void set_brush_state_bkg_color(UInt32 color);
// op is 16.16 (0..1.0); writes it with its five derived forms.
void set_brush_state_opacity(SInt32 op);
// g is 16.16 (0..1.0), mapped into the current variant's grain range.
void set_brush_state_grain(SInt32 g);
// The grain as given, outside the variant's range (a single dab for an effect).
void set_brush_state_grain_unmapped(SInt32 g);
// Takes the application's current RGB colour into the engine.
void brush_color_change();

// Work buffers sized from the pen table's bounds; a failed allocation leaves that one null.
extern Ptr clone_buf;
extern Ptr clone_buf2;
extern Ptr clone_composite_buf;
extern Ptr grain_buf;
extern Ptr wellbuf;
extern Ptr wellbuf2;
extern Ptr wellbuf_depth;
extern Ptr wellbuf2_depth;
extern Ptr grain_buf_1;
extern Ptr grain_buf_2;

// Frees and reallocates every work buffer for the current pen table.
void allocate_brush_buffers();
// Whether the clone buffers the current brush needs exist.
bool test_brush_buffers_allocated();
bool clone_buf_needed();
bool clone_buf2_needed();
// The current variant bends deformable bristles.
bool use_deformable_brush();
