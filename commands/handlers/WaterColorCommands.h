// The Layers menu's watercolour commands.
#pragma once

#include "commands/table/CommandParams.h"

void CMDWetPaint(const CMDParams& params);
void CMDLiftCanvasToWaterColorLayer(const CMDParams& params);
void CMDWetEntireWaterColorLayer(const CMDParams& params);
void CMDDryWaterColorLayer(const CMDParams& params);
// Wetting and drying need a writable watercolour layer current in an open document.
void CMDDryWetWaterColorLayerUpdate(const CMDUpdateParams& params);
