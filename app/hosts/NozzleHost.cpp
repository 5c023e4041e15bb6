/*
 * Fills one table of callbacks with the shell's file, alert, text, dialog and document functions,
 * hands it to the nozzle code, then registers the nozzle scripts and named operations. New nozzle
 * documents use the same sheet functions as the movies host.
 */
#include "app/hosts/NozzleHost.h"

#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/hosts/DocumentWindowServices.h"
#include "app/hosts/MoviesHost.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/FileDialogLocations.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "fileio/documents/SavingDocuments.h"
#include "fileio/nozzles/NozzleFiles.h"
#include "platform/ui/Dialogs.h"

void install_nozzle_host() {
    // Static, so the address passed to install_nozzle_services stays valid after this function
    // returns.
    static NozzleServices s;
    s.read_image = read_path_copy;
    s.ask_path = [](const unsigned char* prompt, bool native_only) {
        return chosen_document_path(prompt, FileLocationMgr::ImageHose(), native_only);
    };
    s.stop_alert = [](short index) { stop_alert(index); };
    s.text = [](short index) {
        TKVStringUTF8 t;
        GetIndexString(t, 1, index);
        // The text is copied into a std::string because t is destroyed when the lambda returns.
        return std::string(t.StrGet());
    };
    // The window value -1 is the Toolbox convention for placing a dialog in front of all others.
    s.centered_dialog = [](short id) { return GetCenterDialogNoShow(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
    s.modal_menus = modal_menu_state;
    s.new_document = new_sheet_document;
    s.after_new_document = show_sheet_document;
    s.save_document = [](canvas* doc) { return write_out_file(doc, 0, true, false, true); };
    s.menu_update = menu_update;
    install_nozzle_services(&s);
    install_nozzle_scripts();
    install_operation("structured_clone_open", structured_clone_open);
    install_operation("group_to_structured_clone", group_to_structured_clone);
    install_operation("nozzle_scale_dialog", nozzle_scale_dialog);
    install_operation("hose_constrain_to_grid_changeproc", hose_constrain_to_grid_changeproc);
}
