// The underpainting's apply and reset commands, as the command table runs them.
#pragma once

#include <cstddef>

#include "commands/table/CommandParams.h"

namespace Vexlo::Lumivar::PaintingAids {

// Apply commits the previewed underpainting with one undo record; Reset gives the pixels back.
void CMDUnderpaintingApply(const CMDParams& params);
void CMDUnderpaintingReset(const CMDParams& params);

}  // namespace Vexlo::Lumivar::PaintingAids

extern const CommandHook kPaintingAidsCommandHooks[];
extern const size_t kPaintingAidsCommandHookCount;
