#include "app/hosts/CanvasEditsHost.h"

#include "app/dialogs/CanvasSizeDialog.h"
#include "app/dialogs/ResizeDialog.h"

#include "commands/legacy/LegacyOperations.h"
#include "editing/fill/Flips.h"
#include "editing/fill/PatternShift.h"
#include "editing/transform/CanvasSize.h"
#include "editing/transform/ResizeImage.h"
#include "editing/transform/ScaleDistort.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"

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
    // The hand tools start the drag on a pattern document.
    EditWindowServices w = edit_window_services();
    w.pattern_shift_down = [](const DocEvent& e) {
        if (e.canvas_) pattern_shift_drag(e.canvas_, e.window ? GetWindowPort(e.window) : nullptr, e.winPoint);
    };
    install_edit_window_services(&w);
}
