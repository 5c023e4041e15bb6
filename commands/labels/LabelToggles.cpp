#include "commands/labels/LabelToggles.h"

#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "framework/strings/StringTable.h"

using Vexlo::Lumivar::Framework::String::Table;

std::wstring general_label(const char* key) {
    const std::string k = key;
    const std::wstring wide(k.begin(), k.end());
    Table& table = Table::instance();
    return table.stringExists(L"General", wide) ? table.getString(L"General", wide) : std::wstring();
}

void reset_show_hide_impasto(std::wstring* label) {
    const canvas* doc = canvas::main_buffer;
    if (!doc) return;
    *label = general_label(doc->impasto_on ? "Hide Impasto" : "Show Impasto");
}

void reset_lock_unlock_floater(std::wstring* label) {
    const canvas* doc = canvas::main_buffer;
    if (!doc || !doc->floating_picture) return;
    *label = general_label((doc->floating_picture->flags & kCruiserLocked) ? "Unlock" : "Lock");
}

void install_label_toggles() {
    install_operation("reset_show_hide_impasto", reset_show_hide_impasto);
    install_operation("reset_lock_unlock_floater", reset_lock_unlock_floater);
}
