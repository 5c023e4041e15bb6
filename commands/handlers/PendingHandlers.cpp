// The handlers and update functions whose subsystems are not built yet: a handler leaves
// everything as it is, an update function is the generic one. Each moves out of these lists
// when its subsystem arrives.
#include "commands/handlers/CommandHandlers.h"

#define PENDING_HANDLER(name) \
    void name(const CMDParams&) {}
#define PENDING_UPDATE(name) \
    void name(const CMDUpdateParams& params) { CMDGenericUpdate(params); }
#include "commands/handlers/PendingHandlers.inc"
#include "commands/handlers/PendingUpdates.inc"
