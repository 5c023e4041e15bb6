/*
 * Looks up a command's row by legacy number or by name, and runs, tests or updates it. Lookups by
 * name first turn a renamed command's old name into the present one and then use one shared index;
 * lookups by number scan the table. Both ways of running end in run_guarded, but running by name
 * first asks whether the command is enabled.
 */
#include "commands/table/CommandTable.h"

#include "commands/handlers/CommandHandlers.h"
#include "commands/menus/MenuState.h"
#include "commands/shortcuts/SCKManager.h"
#include "tools/selector/ToolSelector.h"

using Vexlo::Lumivar::Tools::CToolSelector;

UIITEM_DATA g_command_table[kCommandTableSize] = {
#define COMMAND_ROW(name, number, handler, update) {name, number, handler, update},
#include "commands/table/CommandRows.inc"
#undef COMMAND_ROW
};

UIItemMap::UIItemMap(UIITEM_DATA* rows, unsigned int count) {
    for (unsigned int i = 0; i < count; ++i) emplace(rows[i].name, &rows[i]);
}

const UIItemMap& command_index() {
    static const UIItemMap index(g_command_table, kCommandTableSize);
    return index;
}

// The index exists before the program's entry runs.
[[maybe_unused]] const UIItemMap& g_index_at_start = command_index();

namespace {

UIITEM_DATA* row_by_number(unsigned int number) {
    // The first row with the number wins, so a number shared by several rows reaches just one of
    // them.
    for (UIITEM_DATA& row : g_command_table)
        if (row.command == number) return &row;
    return nullptr;
}

// Old name, name now: one row a rename.
constexpr const char* kRenamedCommands[][2] = {
    {"MenuWindow|ShowHide_Artists'_Oils", "MenuWindow|ShowHide_Studio_Oils"},
    {"Plugins|Vorir_Ovedu", "Plugins|Bevel_Edge"},
};

UIITEM_DATA* row_by_name(const std::string& name) {
    const UIItemMap& index = command_index();
    auto it = index.find(current_command_name(name));
    return it == index.end() ? nullptr : it->second;
}

void run_guarded(const UIITEM_DATA& row, const CMDParams& params) {
    // The guard must outlive the handler call, so it is a local of this function; when it refuses
    // the change, the handler does not run.
    CToolSelector::StateManager guard;
    if (guard.AcceptStateChange(row.command)) row.handler(params);
}

}  // namespace

std::string current_command_name(const std::string& name) {
    for (const auto& [old_name, new_name] : kRenamedCommands)
        if (name == old_name) return new_name;
    return name;
}

void execute_command(unsigned int number, const CMDParams& params) {
    if (UIITEM_DATA* row = row_by_number(number)) run_guarded(*row, params);
}

void execute_command(const std::string& name, const CMDParams& params) {
    UIITEM_DATA* row = row_by_name(name);
    if (!row) return;
    // Rows without an update function skip the enabled test, and so does every row while a menu is
    // being torn off.
    if (row->update && !tearing_off_menu && !CanExecute(*row)) return;
    run_guarded(*row, params);
}

bool is_command_enabled(const std::string& name) {
    UIITEM_DATA* row = row_by_name(name);
    // An unknown name counts as enabled, although execute_command does nothing for it.
    return !row || CanExecute(*row);
}

void update_command(const CMDUpdateParams& params) {
    if (!params.item_data) return;
    UIITEM_DATA* row = row_by_name(params.item_data->name);
    if (!row || !row->update) return;
    row->update(params);
    // Has to come second: an update function such as CMDGenericUpdate may have just enabled the
    // item.
    disable_unless_installed(*row, params);
}

std::string get_guid(unsigned int number) {
    UIITEM_DATA* row = row_by_number(number);
    return row ? std::string(row->name) : std::string();
}

unsigned int get_command_id(const std::string& name) {
    UIITEM_DATA* row = row_by_name(name);
    return row ? row->command : 0;
}

CMDHandler get_handler(const std::string& name) {
    UIITEM_DATA* row = row_by_name(name);
    return row ? row->handler : nullptr;
}
