// Choosing the combine procedure for one layer or one shape from its settings; the choice and
// the procedures belong to the raster image processor.
#pragma once

#include "LumivarRIPLib/Source/Blend/CombineProc.h"
#include "document/layers/Cruiser.h"

void float_combine_setup(layer* l, bool alpha_mode);
void RIP_float_combine_setup(unsigned short opacity, bool view_mask, short method, bool own_mask,
                             bool own_mask_inverted, bool canvas_mask, bool canvas_mask_inverted,
                             bool alpha_mode);
// The stroke's settings when stroke is set, else the fill's.
void float_combine_setup_shapes(shape* s, bool stroke);
void RIP_float_combine_setup_shapes(unsigned short opacity, short method);

// True for the normal procedures that weigh a fully clear source 0 and so leave every
// destination word as it is: runs of clear constant tiles need not be combined with them.
bool leaves_alone_under_clear(FloatCombineProc proc);

// The six fixed procedures the brush engine combines with.
void fc_opacity_mask_inv(UInt32* dst, UInt32* src, short count);
void fc_opacity_mask_norm(UInt32* dst, UInt32* src, short count);
void fc_opacity_mask_flat(UInt32* dst, UInt32* src, short count);
void fc_max_mask_inv(UInt32* dst, UInt32* src, short count);
void fc_max_mask_norm(UInt32* dst, UInt32* src, short count);
void fc_max_mask_flat(UInt32* dst, UInt32* src, short count);
