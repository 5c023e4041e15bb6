/*
 * Points nine entries of the host function table at the document's combine procedures and span
 * compositor, by plain assignment, so entries filled in elsewhere keep their values and a repeated
 * call changes nothing.
 */
#include "brushes/engine/CompositingHostFunctions.h"

#include "document/compositing/CombineSetup.h"
#include "document/compositing/Composite.h"

void fill_compositing_host_functions(LumivarGlobalFunctions& f) {
    f.fc_max_mask_flat = fc_max_mask_flat;
    f.fc_max_mask_norm = fc_max_mask_norm;
    f.fc_max_mask_inv = fc_max_mask_inv;
    f.fc_opacity_mask_flat = fc_opacity_mask_flat;
    f.fc_opacity_mask_norm = fc_opacity_mask_norm;
    f.fc_opacity_mask_inv = fc_opacity_mask_inv;
    f.composite_start = composite_start;
    f.pb_get_composited = pb_get_composited;
    f.pb_get_composited_below_floater = pb_get_composited_below_floater;
}
