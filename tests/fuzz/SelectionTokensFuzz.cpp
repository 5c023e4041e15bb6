// Hostile selection tokens: a stream chunk of any bytes is read token by token, and each token
// is handed to the handler of its number (float, rectangle selection, layer moves, the imprint
// of the current layer, inverting, path selections with their packed paths, clearing, the
// path-drawing mode, the channel and layer-mask commands, a new layer, the path library's
// placing, item data and library change), or to one chosen
// by its number when none has it, to be written as text, as playback reads it: a token of the wrong length or with a flag or field out
// of range is refused before anything past it is read.

#include "TokenHandlerFuzz.h"
#include "editing/selection/Clipboard.h"
#include "editing/selection/DropFloaters.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/Housekeeping.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/NewLayer.h"
#include "editing/selection/PathLibraryScripts.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionPalette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_token_handlers(data, size, {{31, proc_float},
                               {25, proc_rect_selection},
                               {kFloatMoveToken, proc_float_delta_move},
                               {kDropSelectionToken, proc_drop_selection},
                               {kFloatDuplicateToken, proc_float_duplicate},
                               {kFloatKillToken, proc_float_kill},
                               {kInvertSelectionToken, proc_invert_selection},
                               {kFrisketSelectionToken, proc_frisket_selection},
                               {kIncrementalFrisketSelectionToken, proc_incremental_frisket_selection},
                               {kTranslateSelectionToken, proc_translate_sel},
                               {kFrisketClearToken, proc_frisket_clear},
                               {kFrisketDrawModeToken, proc_frisket_draw_mode},
                               {kClearMaskToken, proc_clear_mask},
                               {kInvertMaskToken, proc_invert_mask},
                               {kNewMaskToken, proc_new_mask},
                               {kDeleteMaskToken, proc_delete_mask},
                               {kLoadSelectionToken, proc_load_selection},
                               {kSaveSelectionToken, proc_save_selection},
                               {kSelectMaskToken, proc_select_mask},
                               {kMaskAttributesToken, proc_mask_attributes},
                               {kNewLayerMaskToken, proc_new_layer_mask},
                               {kApplyLayerMaskToken, proc_apply_layer_mask},
                               {kLoadFromLayerToken, proc_load_selection_from_layer},
                               {kCopyMaskToken, proc_copy_mask},
                               {kCopyMaskToFloaterToken, proc_copy_mask_to_floater},
                               {kCreateFloaterToken, proc_create_floater},
                               {kCopyMergedToken, proc_copy_merged},
                               {kPlacePathToken, proc_frisket_place},
                               {kPathBodyToken, proc_frisket_body},
                               {kPathLibraryChangeToken, proc_frisket_library_change}});
}
