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

void do_brush_lab() {
    for (canvas* doc : buffers)
        if (doc && doc->brush_lab_canvas && doc->window) {
            SelectWindow(doc->window);
            return;
        }
    do_file_new(1);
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
