/*
 * Passes the blend settings of a layer or shape to the shared RIP instance, which picks the
 * combine procedure. Composite.cpp fetches that choice afterwards through
 * IRIP::GetFloatCombineProc, so each setup must come just before its fetch.
 */
#include "document/compositing/CombineSetup.h"

#include "LumivarRIPLib/Source/IRIP.h"

void RIP_float_combine_setup(unsigned short opacity, bool view_mask, short method, bool own_mask,
                             bool own_mask_inverted, bool canvas_mask, bool canvas_mask_inverted,
                             bool alpha_mode) {
    RIP_instance()->float_combine_setup(opacity, view_mask, method, own_mask, own_mask_inverted,
                                        canvas_mask, canvas_mask_inverted, alpha_mode);
}

void float_combine_setup(layer* l, bool alpha_mode) {
    // Read afresh on each call: composite_piece changes mask_shown and the own-mask flag around
    // this call and then restores them.
    RIP_float_combine_setup(l->opacity, l->mask_shown != 0, l->composite_method,
                            l->layer_flags[kLayerOwnMaskUsed] != 0,
                            l->layer_flags[kLayerOwnMaskInverted] != 0, l->selection_flags[kSelDrawModeOn] != 0,
                            l->selection_flags[kSelDrawModeInside] != 0, alpha_mode);
}

void RIP_float_combine_setup_shapes(unsigned short opacity, short method) {
    RIP_instance()->float_combine_setup_shapes(opacity, method);
}

void float_combine_setup_shapes(shape* s, bool stroke) {
    // The methods are packed in flags: stroke from bit 26 up, fill in bits 20 to 25. With
    // 0x0C500000 the stroke gets 3 and the fill 5.
    if (stroke)
        RIP_float_combine_setup_shapes(s->stroke_opacity, short(s->flags >> 26));
    else
        RIP_float_combine_setup_shapes(s->fill_opacity, short((s->flags >> 20) & 0x3F));
}

// Matches by function address. composite_piece skips clear spans on true, so a procedure that
// alters the destination under clear source must stay out; an unlisted one is merely combined as
// usual.
bool leaves_alone_under_clear(FloatCombineProc p) {
    return p == RIP_fc_max_mask_flat || p == RIP_fc_max_mask_norm || p == RIP_fc_max_mask_inv ||
           p == RIP_fc_opacity_mask_flat || p == RIP_fc_opacity_mask_norm ||
           p == RIP_fc_opacity_mask_inv;
}

void fc_opacity_mask_inv(UInt32* dst, UInt32* src, short count) {
    RIP_fc_opacity_mask_inv(dst, src, count);
}
void fc_opacity_mask_norm(UInt32* dst, UInt32* src, short count) {
    RIP_fc_opacity_mask_norm(dst, src, count);
}
void fc_opacity_mask_flat(UInt32* dst, UInt32* src, short count) {
    RIP_fc_opacity_mask_flat(dst, src, count);
}
void fc_max_mask_inv(UInt32* dst, UInt32* src, short count) {
    RIP_fc_max_mask_inv(dst, src, count);
}
void fc_max_mask_norm(UInt32* dst, UInt32* src, short count) {
    RIP_fc_max_mask_norm(dst, src, count);
}
void fc_max_mask_flat(UInt32* dst, UInt32* src, short count) {
    RIP_fc_max_mask_flat(dst, src, count);
}
