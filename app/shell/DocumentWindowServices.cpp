#include "app/shell/DocumentWindowServices.h"

#include <algorithm>
#include <string>

#include "app/contents/ContentsManager.h"
#include "app/shell/Alerts.h"
#include "app/shell/FileCommands.h"
#include "app/workspace/NewPictureDialog.h"
#include "app/workspace/RecentDocuments.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/WindowMenu.h"
#include "commands/menus/MenuState.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "platform/ui/Dialogs.h"
#include "tools/selector/ToolWindowServices.h"
#include "window/document/DocumentCreation.h"
#include "window/frame/DocWindow.h"
#include "window/objects/WindowObjects.h"

namespace {

constexpr short kSaveChangesAlert = 10;
constexpr size_t kAlertNameLength = 25;

// The save caution: Save writes the document (closing stops when that fails), Cancel stops,
// Don't Save lets it go.
bool test_changes(canvas* doc) {
    if (!doc->changed || doc->brush_lab_canvas) return true;
    std::string name = doc->getFileName().StrGet();
    if (name.size() > kAlertNameLength) name.resize(kAlertNameLength);
    Str255 text;
    text[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), text + 1);
    ParamText(text, nullptr, nullptr, nullptr);
    switch (CautionAlert(kSaveChangesAlert, nullptr)) {
        case 1: {
            const FileCommandServices& files = file_command_services();
            if (!files.write_file || !files.write_file(doc, false, false, false)) return false;
            add_file_to_recent_documents_list(doc->getFullPathPOSIX(), doc->getFileName(),
                                              doc->getFrame(), false);
            return true;
        }
        case 2:
            return false;
        default:
            return true;
    }
}

canvas* make_new_document(const new_picture_request& r, const TKVStringUTF8* name) {
    const size_t before = buffers.size();
    if (!new_file(r.width, r.height, r.dpu, r.width_unit, r.height_unit, r.resol_unit,
                  r.paper_color, r.kind, name) ||
        buffers.size() <= before)
        return nullptr;
    return buffers.back();
}

}  // namespace

void install_document_window_services() {
    DocWindowServices w{};
    install_tool_doc_window_services(w);
    w.in_modal_menu_state = [] { return in_modal_menu_state; };
    w.add_to_window_menu = [](LmvrEditArea* area) { windows_on_menu.push_back(area); };
    w.remove_from_window_menu = [](LmvrEditArea* area) { std::erase(windows_on_menu, area); };
    w.menu_update = menu_update;
    w.rebuild_window_menu = redo_windows_menu;
    w.test_changes = test_changes;
    install_doc_window_services(&w);
    install_operation("close_file", +[](bool ask) { return close_file(ask); });

    install_tool_window_object_services();

    DocumentCreationServices c{};
    c.stop_alert = [](short n) { return stop_alert(n); };
    c.user_folder = [] {
        std::string folder = ContentsManager::GetInstance().GetUserFolder();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        return TKVStringUTF8(folder.c_str());
    };
    c.current_document_changed = [](canvas*) { menu_update(); };
    install_document_creation_services(&c);

    FileCommandServices f = file_command_services();
    f.new_file = make_new_document;
    f.new_picture_size = new_picture_size;
    install_file_command_services(&f);
}
