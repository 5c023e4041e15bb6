#include "app/hosts/CanvasEditsHost.h"

#include <vector>

#include "app/dialogs/CanvasSizeDialog.h"
#include "app/dialogs/ResizeDialog.h"
#include "app/hosts/LayerCommit.h"

#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "editing/fill/Flips.h"
#include "editing/fill/PatternShift.h"
#include "editing/transform/CanvasSize.h"
#include "editing/transform/ResizeImage.h"
#include "editing/transform/Rotate.h"
#include "editing/transform/ScaleDistort.h"
#include "palettes/panels/CurrentColors.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"

namespace {

std::vector<cruiser*>* gCollecting = nullptr;

// Before the canvas turns: every layer that must become an image layer, asked about once. A
// layer no commit exists for (a plug-in layer without its host) stops the rotation first.
bool commit_layers_for_rotate(canvas* doc, bool ask) {
    std::vector<cruiser*> layers;
    gCollecting = &layers;
    for_all_floaters_including_group(doc, [](cruiser* c) {
        if (layer_needs_commit(c)) gCollecting->push_back(c);
    });
    gCollecting = nullptr;
    if (layers.empty()) return true;
    for (cruiser* c : layers)
        if (c->kind == kCruiserPlugin) return false;
    if (ask && !ask_to_commit(layers.front())) return false;
    for (cruiser* c : layers)
        if (!commit_layer(c)) return false;
    return true;
}

}  // namespace

void install_canvas_edits_host() {
    install_flips();
    install_pattern_shift();
    install_resize_image();
    install_scale_and_distort();
    install_operation("do_resize", do_resize);
    install_operation("do_flip_horizontal", do_flip_horizontal);
    install_operation("do_flip_vertical", do_flip_vertical);
    install_operation("do_flip_canvas_horizontal", do_flip_canvas_horizontal);
    install_operation("do_flip_canvas_vertical", do_flip_canvas_vertical);
    install_operation("rec_rotate_180", rec_rotate_180);
    install_canvas_size();
    canvas_size_parameters = canvas_size_dialog;
    canvas_size_view_changed = [](canvas* doc) {
        if (LmvrEditArea* area = doc ? doc->GetEditArea() : nullptr) area->set_view_transform();
    };
    install_operation("canvas_size", canvas_size);
    install_operation("expand_btn_proc", expand_canvas_to_layers);
    install_rotate();
    rotate_background_colour = [] { return back_rgb_color; };
    commit_for_rotate = commit_layers_for_rotate;
    rotate_canvas_parameters = rotate_canvas_dialog;
    install_operation("do_rotate_document", +[](double degrees, bool ask) { do_rotate_document(degrees, ask); });
    install_operation("rotate_document", rotate_document);
    // The hand tools start the drag on a pattern document.
    EditWindowServices w = edit_window_services();
    w.pattern_shift_down = [](const DocEvent& e) {
        if (e.canvas_) pattern_shift_drag(e.canvas_, e.window ? GetWindowPort(e.window) : nullptr, e.winPoint);
    };
    install_edit_window_services(&w);
}
