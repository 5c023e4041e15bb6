/*
 * Ties two command names to functions that ignore their parameters and call the underpainting
 * manager, through a table of hooks.
 */
#include "painting-aids/commands/UnderpaintingCommands.h"

#include "painting-aids/underpainting/UnderpaintingMgr.h"

namespace Vexlo::Lumivar::PaintingAids {

void CMDUnderpaintingApply(const CMDParams&) { ApplyUnderpainting(); }
void CMDUnderpaintingReset(const CMDParams&) { ResetUnderpainting(); }

}  // namespace Vexlo::Lumivar::PaintingAids

const CommandHook kPaintingAidsCommandHooks[] = {
    {"CMDUnderpaintingApply", Vexlo::Lumivar::PaintingAids::CMDUnderpaintingApply, nullptr},
    {"CMDUnderpaintingReset", Vexlo::Lumivar::PaintingAids::CMDUnderpaintingReset, nullptr},
};
// Computed from the array, so adding a row needs no change here.
const size_t kPaintingAidsCommandHookCount =
    sizeof kPaintingAidsCommandHooks / sizeof kPaintingAidsCommandHooks[0];
