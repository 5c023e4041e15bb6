// The underpainting's apply and reset commands, as the command table runs them.
#pragma once

#include <cstddef>

#include "commands/table/CommandParams.h"

namespace Vexlo::Lumivar::PaintingAids {

// The underpainting itself joins later; until then the commands leave the document alone.
void CMDUnderpaintingApply(const CMDParams& params);
void CMDUnderpaintingReset(const CMDParams& params);

}  // namespace Vexlo::Lumivar::PaintingAids

extern const CommandHook kPaintingAidsCommandHooks[];
extern const size_t kPaintingAidsCommandHookCount;
