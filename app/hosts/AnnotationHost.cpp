/*
 * Passes the annotation code to the paint bucket, floater, printing and redraw code as callbacks,
 * and registers the menu's commands by name. The drawing, floater and printing callbacks depend on
 * the shared annotations_shown flag and on the document having an edit area. The composite
 * services are filled by a separate call, since their table belongs to the caller.
 */
#include "app/hosts/AnnotationHost.h"

#include "app/dialogs/AnnotateDialog.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CompositeServices.h"
#include "editing/fill/PaintBucket.h"
#include "editing/selection/FloaterMoves.h"
#include "fileio/print/PSWriter.h"
#include "fileio/print/Printing.h"
#include "palettes/panels/ColorSetDialogs.h"
#include "palettes/panels/ColorSets.h"
#include "tools/view/Annotations.h"
#include "window/document/EditArea.h"

namespace {

void nearest_name(UInt32 pixel, std::string* name, bool* exact) {
    bool same = false;
    // A negative index means that no colour was found: the name is then empty and exact is false,
    // whatever same holds.
    const SInt16 index = lookup_color2(pixel, &same);
    *name = index >= 0 ? color_set_name(index) : std::string();
    *exact = index >= 0 && same;
}

void draw(canvas* c) {
    if (annotations_shown && c && c->edit_area) draw_annotations(*c->edit_area, c);
}

}  // namespace

void install_annotation_composite_services(CompositeServices& s) { s.draw_annotations = draw; }

void install_annotation_host() {
    annotation_color_name = nearest_name;
    fill_followers = [](picture* pict, const Rect&, bool (*filled)(Point)) {
        back_annotate_fill(LmvrEditArea::GetCurrent(), pict, filled);
    };
    floater_annotations_rect = [](cruiser* f) {
        canvas* doc = canvas::main_buffer;
        auto* p = dynamic_cast<picture*>(f);
        // An empty rectangle also answers for a floater that is not a picture, or a group without
        // annotations.
        if (!annotations_shown || !doc || !doc->edit_area || !p || !annotations_in_group(p)) return Rect{0, 0, 0, 0};
        return total_annotation_rect(*doc->edit_area, p);
    };
    PrintAnnotationServices printed;
    printed.shown = [](canvas* doc) { return annotations_shown && doc && doc->edit_area; };
    printed.send = [](IPSWriter* w, canvas* doc, double sx, double sy) {
        // Reads doc and its edit area untested, so shown must have answered true for this document
        // first.
        print_annotations(
            w, *doc->edit_area, doc,
            [](void* to, const char* text) { sendstring(static_cast<IPSWriter*>(to), text); }, sx,
            sy);
    };
    install_print_annotations(printed);
    install_operation("do_annotation", do_annotation);
    install_operation("toggle_display_annotations", toggle_display_annotations);
    install_operation("display_annotations", +[] { return annotations_shown; });
    install_annotation_scripts();
}
