// The program's named commands: every row binds a command name ("MenuLayers|Delete_Layer") to
// its legacy number, its handler and its update function. Menu items, shortcuts and custom
// palettes run commands by name, the legacy dispatcher by number.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "commands/table/CommandParams.h"

struct UIITEM_DATA {
    constexpr UIITEM_DATA(const char* n, unsigned int number, CMDHandler h, CMDUpdateFunction u)
        : name(n), command(number), handler(h), update(u) {}

    const char* name;
    unsigned int command;  // the legacy command number; kNoLegacyNumber when it has none
    CMDHandler handler;
    CMDUpdateFunction update;
};

constexpr unsigned int kNoLegacyNumber = 7777;
// Counted from the rows, so that a row added is never left out of the table.
constexpr size_t kCommandTableSize = 0
#define COMMAND_ROW(name, number, handler, update) +1
#include "commands/table/CommandRows.inc"
#undef COMMAND_ROW
    ;
// The menu on which the enabled test runs update functions.
constexpr short kProbeMenuID = 4565;

// The name index over the rows; a name met twice keeps its first row.
class UIItemMap : public std::map<std::string, UIITEM_DATA*> {
public:
    UIItemMap(UIITEM_DATA* rows, unsigned int count);
};

extern UIITEM_DATA g_command_table[kCommandTableSize];
const UIItemMap& command_index();

// The name the table knows a command by now. Settings, workspaces, custom palettes and scripts
// written before a command was renamed hold its old name; those names read as the new one, and
// every other name is given back as it is.
std::string current_command_name(const std::string& name);

void execute_command(unsigned int number, const CMDParams& params);
void execute_command(const std::string& name, const CMDParams& params);
// False also while the row's handler runs an operation that nothing installed.
bool CanExecute(UIITEM_DATA& row);
// After the row's update function: the item is disabled while its handler would do nothing.
void disable_unless_installed(const UIITEM_DATA& row, const CMDUpdateParams& params);
bool is_command_enabled(const std::string& name);
void update_command(const CMDUpdateParams& params);
std::string get_guid(unsigned int number);
unsigned int get_command_id(const std::string& name);
CMDHandler get_handler(const std::string& name);

void CMDGenericUpdate(const CMDUpdateParams& params);

// Installs the handlers and update functions of a subsystem above this one.
void install_command_hooks(const CommandHook* hooks, size_t count);
void remove_command_hooks();
