#include "tools/commands/CloneCommands.h"

namespace Vexlo::Lumivar::Tools {

void CMDClone(const CMDParams&) {}
void CMDCloneOpen(const CMDParams&) {}
void CMDQuickClone(const CMDParams&) {}

}  // namespace Vexlo::Lumivar::Tools

const CommandHook kToolCommandHooks[] = {
    {"CMDClone", Vexlo::Lumivar::Tools::CMDClone, nullptr},
    {"CMDCloneOpen", Vexlo::Lumivar::Tools::CMDCloneOpen, nullptr},
    {"CMDQuickClone", Vexlo::Lumivar::Tools::CMDQuickClone, nullptr},
};
const size_t kToolCommandHookCount = sizeof kToolCommandHooks / sizeof kToolCommandHooks[0];
