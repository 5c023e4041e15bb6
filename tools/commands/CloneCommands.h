// The cloning commands of the command table, installed into it at start-up.
#pragma once

#include <cstddef>

#include "commands/table/CommandParams.h"

namespace Vexlo::Lumivar::Tools {

// Cloning documents joins with the cloner; until then the commands leave everything as it is.
void CMDClone(const CMDParams& params);
void CMDCloneOpen(const CMDParams& params);
void CMDQuickClone(const CMDParams& params);

}  // namespace Vexlo::Lumivar::Tools

extern const CommandHook kToolCommandHooks[];
extern const size_t kToolCommandHookCount;
