// The transposing-layer brush module: the Confusion and Scratch Remover stores. Its brush
// numbers start at 2, as stored variants have them.
#include "brushes/engine/BrushSuite.h"
#include "plugins/builtin/TransLayerBrush/TransLayerStores.h"
#include "plugins/builtin/brushframe/BrushFrame.h"

namespace {

using namespace builtin_brush_frame;

AIErr lock_confusion() {
    if (const AIErr e = allocate_rows(trans_layer_brush::rows)) return e;
    return brush_suite->set_store_proc(trans_layer_brush::confusion_store);
}
AIErr unlock_confusion() { return free_rows(trans_layer_brush::rows); }
AIErr lock_scratch() { return brush_suite->set_store_proc(trans_layer_brush::scratch_store); }

const brush_entry kBrushes[] = {
    {2, "Plugins|Confusion_Brush", "ZVT OKD Confusion Brush", lock_confusion, unlock_confusion},
    {3, "Plugins|Scratch_Remover_Brush", "ZVT OKD Scratch Remover Brush", lock_scratch, nullptr},
};

AIErr trans_layer_main(const char* selector, void* message) {
    static const brush_kind kind{kBrushes, 2};
    return dispatch(kind, selector, message);
}

AI_Integrated_Plugin registration(trans_layer_main);

}  // namespace
