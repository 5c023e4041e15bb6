/*
 * Gives the shortcut and function-key code its way to open and close the settings file and to look
 * up indexed strings, and points set_new_fkey_mitem_hook at set_new_fkey_mitem.
 */
#include "app/hosts/ShortcutsHost.h"

#include "app/resources/IndexStrings.h"
#include "app/workspace/SettingsFile.h"
#include "commands/legacy/FunctionKeys.h"
#include "commands/shortcuts/ShortcutSets.h"
#include "commands/update/LegacyMenuTable.h"
#include "core/KVStringUTF8.h"

void install_shortcuts_host() {
    CommandSettingsServices s;
    s.open_settings_file = open_settings_file;
    s.close_settings_file = close_settings_file;
    s.index_string = [](std::string& text, short list, short index) {
        // A failed lookup returns before the assignment, so the caller's text stays as it was.
        TKVStringUTF8 found;
        if (!GetIndexString(found, list, index)) return false;
        text = std::string(found);
        return true;
    };
    install_command_settings_services(&s);
    set_new_fkey_mitem_hook = set_new_fkey_mitem;
}
