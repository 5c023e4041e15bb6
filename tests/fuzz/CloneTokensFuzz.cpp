// Hostile tokens of cloning and of the edit window's commands: the clone points, their moves,
// the clone type and switches, Quick Clone, Clone and Clone Open, the delete and the view-mask
// switch. A stream chunk of any bytes is read token by token and each is written as text and
// described as script-list elements by the handler of its number, as playback reads it: a
// token of the wrong length is refused before anything past it is read.

#include "TokenHandlerFuzz.h"
#include "tools/clone/ClonePoints.h"
#include "tools/commands/CloneCommands.h"
#include "window/document/EditCommands.h"

using namespace Vexlo::Lumivar::Tools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr short kShortParameterToken = 6;
    return fuzz_token_handlers(data, size,
                               {{kCloneSrcAddToken, proc_clone_src_add},
                                {kCloneDestAddToken, proc_clone_dest_add},
                                {kCloneClickToken, proc_clone_click},
                                {kCloneMoveToken, proc_clone_move},
                                {kShortParameterToken, proc_clone_type},
                                {kQuickCloneToken, proc_quick_clone},
                                {kCloneToken, proc_clone},
                                {kCloneOpenToken, proc_clone_open},
                                {kBackspaceToken, proc_backspace},
                                {kViewMaskToken, proc_view_mask}},
                               true);
}
