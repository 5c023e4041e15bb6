// The update functions not written yet: each is the generic one until it moves out of the list.
#include "commands/handlers/CommandHandlers.h"

#define PENDING_UPDATE(name) \
    void name(const CMDUpdateParams& params) { CMDGenericUpdate(params); }
#include "commands/handlers/PendingUpdates.inc"
