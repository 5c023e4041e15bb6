// The hue brush module: six methods that move hue, saturation or value under the dab, painted
// by the engine's pen store through the module's dab procedures.
#include "brushes/engine/BrushSuite.h"
#include "plugins/builtin/HueBrush/HueVectors.h"
#include "plugins/builtin/brushframe/BrushFrame.h"

namespace {

using namespace builtin_brush_frame;

template <BrushVectorProc P>
AIErr lock_vector() {
    return brush_suite->set_vector_proc(P, 1);
}

const brush_entry kBrushes[] = {
    {1, "Plugins|Hue_Brush", "ZVT QTB Hue Brush", lock_vector<hue_brush::hue_vector>, nullptr},
    {2, "Plugins|Hue_Add_Brush", "ZVT QTB Hue Add Brush", lock_vector<hue_brush::hue_add_vector>, nullptr},
    {3, "Plugins|Hue_Sat_Brush", "ZVT QTB Hue Sat Brush", lock_vector<hue_brush::hue_sat_vector>, nullptr},
    {4, "Plugins|Sat_Add_Brush", "ZVT QTB Sat Add Brush", lock_vector<hue_brush::sat_add_vector>, nullptr},
    {5, "Plugins|Val_Add_Brush", "ZVT QTB Val Add Brush", lock_vector<hue_brush::val_add_vector>, nullptr},
    {6, "Plugins|Val_Add_Sat_Sub_Brush", "ZVT QTB Val Add Sat Sub Brush",
     lock_vector<hue_brush::val_add_sat_sub_vector>, nullptr},
};

AIErr hue_main(const char* selector, void* message) {
    static const brush_kind kind{kBrushes, 6};
    return dispatch(kind, selector, message);
}

AI_Integrated_Plugin registration(hue_main);

}  // namespace
