#include "brushes/controls/SizeReadouts.h"
#include "app/hosts/ShellCommandOperations.h"

#include "app/dialogs/Alerts.h"
#include "app/files/FileCommands.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/resources/ToolboxUtilities.h"
#include "commands/handlers/BrushSizeCommands.h"
#include "commands/handlers/IrregularCommands.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/WindowMenu.h"
#include "document/canvas/Canvas.h"
#include "fileio/print/Printing.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/PaletteDrawing.h"

namespace {

template <void (*Proc)(long, unsigned char*, bool)>
void with_user_point(long value, unsigned char* text, bool flag) {
    Proc(value, text, flag);
    const char point = get_decimal_point();
    for (int i = 1; i <= text[0]; ++i)
        if (text[i] == '.') text[i] = static_cast<unsigned char>(point);
}

void install_size_readouts() {
    install_operation("exp_report_proc", with_user_point<exp_report_proc>);
    install_operation("exp_report_proc_2", with_user_point<exp_report_proc_2>);
    install_operation("radius_log_report_proc", radius_log_report_proc);
}

}  // namespace

void install_shell_command_operations() {
    install_operation("do_file_new", +[](short kind) { do_file_new(kind); });
    install_operation("do_file_open", do_file_open);
    install_operation("open_recent_document", open_recent_document);
    install_operation("do_file_save", +[](bool add_to_recent, bool ask_when_gone, bool warn) {
        do_file_save(add_to_recent, ask_when_gone, warn);
    });
    install_operation("do_file_save_as", do_file_save_as);
    install_operation("do_iterative_save", do_iterative_save);
    install_operation("do_file_revert", do_file_revert);
    // Revert and the other commands of a document read from a file are offered only for one.
    install_operation("document_has_file",
                      +[](canvas* doc) { return doc && doc->getPathPOSIX().Length() != 0; });
    install_operation("do_file_place", do_file_place);
    // File > Page Setup and File > Print on the current document.
    install_operation("page_setup", +[](bool show) { page_setup(show); });
    install_operation("print", +[] { print(canvas::main_buffer); });
    // The handlers' questions are alerts of their own, with a button that declines.
    install_operation("caution_alert", +[](short id) { return caution_alrt(id); });
    install_operation("stop_alert", +[](short id) { return stop_alrt(id); });
    // A caution alert whose message is that entry of the general messages.
    install_operation("caution_message_alert", +[](short n) { return caution_alert(n); });
    install_operation("brush_size_step", +[] { return prefs.brush_size_step; });
    install_operation("CBrushSizeCMDHelper::ChangeRadiusBy",
                      +[](float delta) { g_theBrushSizeCMDHelper.ChangeBrushRadiusDelayed(delta); });
    // The property bar's fixed-point and plain controls (the others come with the tools).
    install_operation("update_fixed_dispatcher", update_fixed_dispatcher);
    install_operation("update_void_dispatcher", update_void_dispatcher);
    // A palette control whose label the menu update changed is redrawn with it.
    install_operation("draw_palette", +[](palette* p, Rect* r, short flags) { draw_palette(p, r, flags); });
    // The file commands rebuild the Window menu's documents after opening, making and saving.
    FileCommandServices files = file_command_services();
    if (!files.rebuild_window_menu) files.rebuild_window_menu = redo_windows_menu;
    install_file_command_services(&files);
    install_clone_source_command();
    // The texts the palettes' readouts and pop-ups are made of.
    install_operation("get_decimal_point", get_decimal_point);
    install_operation("percent_to_pstring", percent_to_pstring);
    install_operation("percent_to_pstring_trimmed", percent_to_pstring_trimmed);
    install_operation("limit_length", limit_length);
    install_legacy_slider_procedures();
    // The size sliders' readouts, with the user's decimal point.
    install_size_readouts();
    // The clone-source picture's click; it needs neither the object nor the event.
    install_operation("source_image_hit", +[](masked_24_bit_object*, EventRecord* e) {
        source_image_hit(nullptr, e);
        return true;
    });
}
