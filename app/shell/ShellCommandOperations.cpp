/*
 * Registers the shell's file commands, alerts, menu positions and brush-size step under text
 * names, so that command handlers can run them by name. The names are the link between the two
 * sides and must match exactly.
 */
#include "app/shell/ShellCommandOperations.h"

#include "app/shell/Alerts.h"
#include "app/shell/FileCommands.h"
#include "app/shell/MenuLoading.h"
#include "app/shell/PreferenceRecords.h"
#include "commands/legacy/LegacyOperations.h"

void install_shell_command_operations() {
    install_operation("do_file_new", +[](short kind) { do_file_new(kind); });
    install_operation("do_file_open", do_file_open);
    install_operation("open_recent_document", open_recent_document);
    install_operation("do_file_save", do_file_save);
    install_operation("do_file_save_as", do_file_save_as);
    install_operation("do_iterative_save", do_iterative_save);
    install_operation("do_file_revert", do_file_revert);
    install_operation("caution_alert", +[](short n) { return caution_alert(n); });
    install_operation("stop_alert", +[](short n) { return stop_alert(n); });
    // These entries read the variable when they are called, not at registration, so a menu rebuilt
    // or a preference changed later is seen.
    install_operation("first_window_on_menu", +[] { return first_window_on_menu; });
    install_operation("first_cust_pal_menu_id", +[] { return first_cust_pal_menu_id; });
    install_operation("first_pal_layout_menu_id", +[] { return first_pal_layout_menu_id; });
    install_operation("brush_size_step", +[] { return prefs.brush_size_step; });
}
