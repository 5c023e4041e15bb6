// Every handler and update function that the command table names. The handlers of
// subsystems above the table are reached through the forwarders of namespace installed.
#pragma once

#include "commands/handlers/EditCommands.h"
#include "commands/handlers/WaterColorCommands.h"
#include "commands/table/CommandParams.h"

#define HANDLER(name) void name(const CMDParams&);
#define UPDATE(name) void name(const CMDUpdateParams&);
#include "commands/handlers/HandlerNames.inc"
#include "commands/handlers/UpdateNames.inc"
#undef HANDLER
#undef UPDATE

namespace installed {
#define HOOKED_HANDLER(name, key) void name(const CMDParams&);
#define HOOKED_UPDATE(name, key) void name(const CMDUpdateParams&);
#include "commands/handlers/InstalledCommands.inc"
#undef HOOKED_HANDLER
#undef HOOKED_UPDATE
}  // namespace installed

void CMDGenericUpdate(const CMDUpdateParams& params);
// Whether a pick of a command with this handler does what it names: false while the operation
// the handler runs is one that no subsystem has installed yet, or when it runs nothing at all.
bool handler_installed(CMDHandler handler);
// Disabled while no document is open.
void CMDNoDocumentUpdate(const CMDUpdateParams& params);
