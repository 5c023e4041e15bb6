// The colour palette's wheel commands (the wheel, the colour information and the colour tooltip shown
// or hidden, their items labelled by what they would do) and the check marks of the layer and mask
// thumbnail modes, as the command table runs them.
#pragma once

#include <cstddef>

#include "commands/table/CommandParams.h"

namespace Vexlo::Lumivar::Palettes {

void CMDShowHideColorWheel(const CMDParams& params);
void CMDShowHideColorInfo(const CMDParams& params);
void CMDShowHideColorTooltip(const CMDParams& params);
void CMDShowHideColorWheelUpdate(const CMDUpdateParams& params);
void CMDShowHideColorInfoUpdate(const CMDUpdateParams& params);
void CMDShowHideColorTooltipUpdate(const CMDUpdateParams& params);

}  // namespace Vexlo::Lumivar::Palettes

extern const CommandHook kPaletteCommandHooks[];
extern const size_t kPaletteCommandHookCount;
