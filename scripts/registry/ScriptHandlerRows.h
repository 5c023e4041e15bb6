// The rows of the table of every recorded operation (ScriptHandlerTable.def) and their stand-in
// handlers, for the registry's start-up.
#pragma once

#include "scripts/registry/ScriptRegistry.h"

struct script_table_row {
    short number;
    bool parameter;
    bool is_long;
    UInt16 requirements;
    UInt16 kind_flags;
    const char* keyword;
    short flag;  // -1 plain, else the alternate flag
    const char* keyword2;
    short flag2;
    const char* handler;
};

extern const script_table_row kScriptTableRows[];
extern const int kScriptTableRowCount;

// The stand-in handler of row `row`.
script_handler stand_in_handler(int row);
// Registers row `row`'s keywords and number for `handler`.
void register_table_row(int row, script_handler handler);
