#include "brushes/engine/BrushEngineState.h"

#include "LumivarRIPLib/Source/ColorConversions.h"

namespace {
BrushEngineState gEngineState;
}

BrushEngineState* pBSR = nullptr;

void BEInit() {
    gEngineState = BrushEngineState{};
    pBSR = &gEngineState;
    SetColormixTableFields(&pBSR->absorption_table, &pBSR->density_table);
}
