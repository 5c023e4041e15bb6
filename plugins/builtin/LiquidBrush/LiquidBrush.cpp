// The liquid brush module: eleven brushes that move the layer's own pixels under each dab
// (creases, bulge, deep well, pinch, twirls, diffusions and the liquid smear), each a store
// procedure installed on lock.
#include "plugins/builtin/LiquidBrush/LiquidStores.h"
#include "plugins/builtin/brushframe/BrushFrame.h"

namespace {

using namespace builtin_brush_frame;
using namespace liquid_brush;

AIErr liquid_main(const char* selector, void* message) {
    return dispatch(kLiquidKind, selector, message);
}

AI_Integrated_Plugin registration(liquid_main);

}  // namespace
