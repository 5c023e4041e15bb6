// What update functions do to the item they are asked about.
#pragma once

#include "commands/table/CommandParams.h"

// Enables or disables the item of the update request, unless the request only asks or the
// menus are in the modal state (the generic update already disabled it then).
void update_item_enabled(const CMDUpdateParams& params, bool enabled);
// Checks or unchecks the item of the update request, unless the request only asks.
void update_item_checked(const CMDUpdateParams& params, bool checked);
