// The relief brush module: Add Grain on the engine's grain tiles, and the Blur, Comb, Relief
// and Sharpen stores.
#include "brushes/engine/BrushSuite.h"
#include "plugins/builtin/ReliefBrush/ReliefStores.h"
#include "plugins/builtin/brushframe/BrushFrame.h"

namespace {

using namespace builtin_brush_frame;

// The grain procedure works on the arrays in its message and needs no row buffers, hence the null
// unlock in its table entry.
AIErr lock_grain() { return brush_suite->set_vector_proc(relief_brush::grain_noise_vector, 2); }

// One instance per store. The buffers come first: if they cannot be had, the error returns before
// a store that reads through them is installed.
template <BrushStoreProc store>
AIErr lock_store() {
    if (const AIErr e = allocate_rows(relief_brush::rows)) return e;
    return brush_suite->set_store_proc(store);
}
AIErr unlock_store() { return free_rows(relief_brush::rows); }

const brush_entry kBrushes[] = {
    {1, "Plugins|Add_Grain_Brush", "ZVT OKD Add Grain Brush", lock_grain, nullptr},
    {2, "Plugins|Blur_Brush", "ZVT OKD Blur Brush", lock_store<relief_brush::blur_store>, unlock_store},
    {3, "Plugins|Comb_Brush", "ZVT OKD Comb Brush", lock_store<relief_brush::comb_store>, unlock_store},
    {4, "Plugins|Relief_Brush", "ZVT OKD Relief Brush", lock_store<relief_brush::relief_store>, unlock_store},
    {5, "Plugins|Sharpen_Brush", "ZVT OKD Sharpen Brush", lock_store<relief_brush::sharpen_store>, unlock_store},
};

AIErr relief_main(const char* selector, void* message) {
    // The count must match the entries of kBrushes; an entry added without raising it would lie
    // outside the stated length.
    static const brush_kind kind{kBrushes, 5};
    return dispatch(kind, selector, message);
}

AI_Integrated_Plugin registration(relief_main);

}  // namespace
