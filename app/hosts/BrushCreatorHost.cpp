#include "app/hosts/BrushCreatorHost.h"

#include "BrushLab/commands/BrushLabCommands.h"
#include "app/files/FileCommands.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "palettes/panels/Dropper.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"
#include "window/objects/WindowObjects.h"

namespace B = Vexlo::Lumivar::BrushLab;

namespace {

WindowRef brush_creator_window() {
    for (canvas* doc : buffers)
        if (doc && doc->brush_lab_canvas && doc->window) return doc->window;
    return nullptr;
}

}  // namespace

void do_brush_lab() {
    if (WindowRef w = brush_creator_window()) {
        SelectWindow(w);
        return;
    }
    do_file_new(1);
    // The Brush Creator's window is made hidden, for its views to be laid out before it shows.
    if (WindowRef w = brush_creator_window()) {
        ShowWindow(w);
        SelectWindow(w);
    }
}

void install_brush_creator_host() {
    static const B::BackgroundServices services = [] {
        B::BackgroundServices s;
        s.choose_color = [](UInt32 start, UInt32& result, const unsigned char* prompt) {
            return choose_local_color(start, result, prompt, nullptr);
        };
        s.document_of = [](WindowRef window) -> canvas* {
            WindowObject* o = find_object(window);
            return o ? o->document() : nullptr;
        };
        s.redraw = [](canvas* doc) {
            if (LmvrEditArea* area = doc ? doc->GetEditArea() : nullptr) update_canvas(*area);
        };
        return s;
    }();
    B::install_background_services(&services);
    install_operation("do_brush_lab", do_brush_lab);
}
