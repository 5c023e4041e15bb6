// What each command handler needs installed for a pick of its command to do what it names:
// most handlers run one operation of a subsystem above, found by name at run time, and until
// that subsystem installs it the pick would do nothing.
#pragma once

#include <span>

#include "commands/table/CommandParams.h"

struct HandlerNeed {
    CMDHandler handler;
    bool (*installed)();
};

// The rows of OperationCommands.inc, InstalledCommands.inc and IrregularNeeds.inc; a handler
// none of them names needs nothing.
std::span<const HandlerNeed> operation_handler_needs();
std::span<const HandlerNeed> hooked_handler_needs();
std::span<const HandlerNeed> irregular_handler_needs();
