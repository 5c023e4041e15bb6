// The Brush Creator's canvas commands: what its preview canvas shows behind the strokes.
#pragma once

#include <cstddef>

#include "commands/table/CommandParams.h"

namespace Vexlo::Lumivar::BrushLab {

enum class CanvasBackground : short { kNone, kColor, kCheckerboard, kPattern, kImage };
CanvasBackground& canvas_background();

void CMDCanvasNone(const CMDParams& params);
void CMDCanvasColor(const CMDParams& params);
void CMDCanvasCheckeredBox(const CMDParams& params);
void CMDCanvasPattern(const CMDParams& params);
// Choosing the colour joins with the colour picker; until then the colour stays.
void CMDCanvasSelectColor(const CMDParams& params);
void CMDSetBrushLabBackgroundImage(const CMDParams& params);

void CMDCanvasNoneUpdate(const CMDUpdateParams& params);
void CMDCanvasColorUpdate(const CMDUpdateParams& params);
void CMDCanvasCheckeredBoxUpdate(const CMDUpdateParams& params);
void CMDCanvasPatternUpdate(const CMDUpdateParams& params);
void CMDSetBrushLabBackgroundImageUpdate(const CMDUpdateParams& params);

}  // namespace Vexlo::Lumivar::BrushLab

extern const CommandHook kBrushLabCommandHooks[];
extern const size_t kBrushLabCommandHookCount;
