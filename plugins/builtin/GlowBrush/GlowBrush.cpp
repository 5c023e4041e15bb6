// The glow brush module: Glow and Overlay, painted by the engine's pen store through the
// module's dab procedures, and the Graphic Print store.
#include "brushes/engine/BrushSuite.h"
#include "plugins/builtin/GlowBrush/GlowVectors.h"
#include "plugins/builtin/GlowBrush/GraphicPrint.h"
#include "plugins/builtin/brushframe/BrushFrame.h"

namespace {

using namespace builtin_brush_frame;

AIErr lock_glow() { return brush_suite->set_vector_proc(glow_brush::glow_vector, 1); }
AIErr lock_overlay() { return brush_suite->set_vector_proc(glow_brush::overlay_vector, 1); }

const brush_entry kBrushes[] = {
    {1, "Plugins|Glow_Brush", "ZVT QTB Glow Brush", lock_glow, nullptr},
    {2, "Plugins|Graphic_Print_Brush", "ZVT OKD Graphic Print Brush", glow_brush::lock_graphic_print,
     glow_brush::unlock_graphic_print},
    {3, "Plugins|Overlay_Brush", "ZVT QTB Overlay Brush", lock_overlay, nullptr},
};

AIErr glow_main(const char* selector, void* message) {
    static const brush_kind kind{kBrushes, 3};
    return dispatch(kind, selector, message);
}

AI_Integrated_Plugin registration(glow_main);

}  // namespace
