/*
 * Wires the canvas and layer edits (crop, align, flip, resize, rotate, scale, distort) to dialogs,
 * palettes and the document view. Each edit module is set up by its own install call, then given
 * callbacks through service tables or hook variables, and its commands are installed as operations
 * by name. Before a rotation or resize, the commit functions here collect the layers that cannot
 * be turned or resampled as they are and have them committed, answering false to stop the edit.
 * After a size change, by canvas size or by undo, view_follows_size brings the view back inside
 * the document.
 */
#include "app/hosts/CanvasEditsHost.h"

#include <algorithm>
#include <vector>

#include "app/dialogs/AlignDialog.h"
#include "app/dialogs/CanvasSizeDialog.h"
#include "app/dialogs/LayerTransformDialogs.h"
#include "app/dialogs/ResizeDialog.h"
#include "app/hosts/LayerCommit.h"

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/ContextMenus.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/undo/UndoServices.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/Flips.h"
#include "editing/fill/PatternShift.h"
#include "editing/transform/Align.h"
#include "editing/transform/CanvasSize.h"
#include "editing/transform/Crop.h"
#include "editing/transform/LayerTransforms.h"
#include "editing/transform/ResizeImage.h"
#include "editing/transform/Rotate.h"
#include "editing/transform/ScaleDistort.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/InfoPalette.h"
#include "plugins/host/PluginFloater.h"
#include "platform/ui/Menus.h"
#include "tools/transform/CropTool.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"

namespace {

// The list being filled during a walk over the layers. The walk's callbacks capture nothing, so
// they reach the list through this pointer. It points at a local vector, so it is set just before
// the walk and cleared right after; walks must not be nested.
std::vector<cruiser*>* gCollecting = nullptr;

// A document of a new size: its view centre held inside it, its edit area following.
void view_follows_size(canvas* doc) {
    // A null document, or one without an edit area, has no view to adjust.
    LmvrEditArea* area = doc ? doc->GetEditArea() : nullptr;
    if (!area) return;
    // The Info section writes the front document's new size.
    if (doc == canvas::main_buffer) UpdateInfoPalette();
    CFixedPoint2& a = doc->picture_anchor;
    // The anchor is 16.16 fixed point, so the width is scaled by 65536 to match. In a document now
    // 800 wide the limit is 52428800, and an anchor at 1000.0 (65536000) is pulled back to 800.0;
    // one already inside stays where it is.
    a.x = std::clamp<Fixed>(a.x, 0, Fixed(SInt32(doc->width) * 65536));
    a.y = std::clamp<Fixed>(a.y, 0, Fixed(SInt32(doc->height) * 65536));
    // Comes after both clamps, so that the transform is set with the corrected anchor in place.
    area->set_view_transform();
}

// Before the canvas turns: every layer that must become an image layer, asked about once. A
// layer no commit exists for (a plug-in layer without its host) stops the rotation first.
bool commit_layers_for_rotate(canvas* doc, bool ask) {
    // The layers are gathered before any is committed, so that the walk is not disturbed by layers
    // being changed and the whole set can be judged first. With none to commit the rotation goes
    // on without a question.
    std::vector<cruiser*> layers;
    gCollecting = &layers;
    for_all_floaters_including_group(doc, [](cruiser* c) {
        if (layer_needs_commit(c)) gCollecting->push_back(c);
    });
    gCollecting = nullptr;
    if (layers.empty()) return true;
    // A loop of its own over the whole list: one plug-in layer refuses the rotation before the
    // user is asked or another layer is altered.
    for (cruiser* c : layers)
        if (c->kind == kCruiserPlugin) return false;
    // The question is put once, with the first layer standing for all of them; without ask the
    // commits go ahead unasked.
    if (ask && !ask_to_commit(layers.front())) return false;
    for (cruiser* c : layers)
        if (!commit_layer(c)) return false;
    return true;
}

// A resize resamples pixels: a dynamic or reference layer, drawn from a source of its own, is
// offered for committing to an image layer first, each refusal ending the resize.
bool commit_layers_for_resize(canvas* doc) {
    // Unlike the rotation, this asks for each layer in turn, and plug-in layers are offered too.
    // An empty list falls through the loop and lets the resize go on.
    std::vector<cruiser*> layers;
    gCollecting = &layers;
    for_all_floaters_including_group(doc, [](cruiser* c) {
        // The cast gives null for a cruiser that is not a layer. A picture counts only when it is
        // a layer with a nonzero ref_kind, so ordinary image layers are resampled without a
        // question.
        const layer* l = dynamic_cast<const layer*>(c);
        if (c->kind == kCruiserPlugin || (c->kind == kCruiserPicture && l && l->ref_kind != 0))
            gCollecting->push_back(c);
    });
    gCollecting = nullptr;
    for (cruiser* c : layers)
        if (!commit_to_floater_dialog(c)) return false;
    return true;
}

// The crop rectangle's fields on the tool's page: a typed value moves or sizes the rectangle, the
// outline shown before erased so that the animation draws it where it now is.
struct CropRectFieldNames {
    // One row per field: the rectangle part it edits, the category its control listens to, and the
    // three operation names under which it is installed.
    RectField field;
    short category;
    const char *command, *stuffer, *changeproc;
};
constexpr CropRectFieldNames kCropRectFields[] = {
    {kRectFieldLeft, kCropLeftCategory, "Set Crop Rect Left", "crop_rect_left_stuffer",
     "crop_rect_left_changeproc"},
    {kRectFieldTop, kCropTopCategory, "Set Crop Rect Top", "crop_rect_top_stuffer",
     "crop_rect_top_changeproc"},
    {kRectFieldWidth, kCropWidthCategory, "Set Crop Rect Width", "crop_rect_width_stuffer",
     "crop_rect_width_changeproc"},
    {kRectFieldHeight, kCropHeightCategory, "Set Crop Rect Height", "crop_rect_height_stuffer",
     "crop_rect_height_changeproc"},
};

// The row is a template argument, not a function parameter, so that the lambdas can use it without
// capturing. Only a captureless lambda can be turned by the unary plus into the plain function
// pointer that is installed.
template <int I>
void install_crop_rect_field() {
    constexpr CropRectFieldNames n = kCropRectFields[I];
    install_operation(
        n.command, +[](long v) {
            // The outline is erased while the rectangle still has its old place; after the new
            // value is set, the old position would be lost.
            Vexlo::Lumivar::Tools::remove_crop_rect(LmvrEditArea::GetCurrent());
            set_crop_rect_field(kCropRectFields[I].field, v);
        });
    install_operation(
        n.stuffer, +[](slider* s) {
            // The slider is pointed at the crop rectangle's own field, not at a copy, so it works
            // on the live value.
            if (s) s->value_ptr = crop_rect_field(kCropRectFields[I].field);
        });
    install_operation(
        n.changeproc, +[] {
            // The value is read when the procedure runs, so the category receives the rectangle as
            // it stands then.
            update_fixed_dispatcher(kCropRectFields[I].category,
                                    *crop_rect_field(kCropRectFields[I].field), true);
        });
}

// The indices are written out because they must be compile-time constants; a row added to the
// table needs a call of its own here.
void install_crop_rect_fields() {
    install_crop_rect_field<0>();
    install_crop_rect_field<1>();
    install_crop_rect_field<2>();
    install_crop_rect_field<3>();
}

void install_crop_host() {
    install_crop();
    Vexlo::Lumivar::Tools::register_crop_tool();
    CropServices c;
    // These adapters give the crop code two-argument calls by fixing the dispatchers' last
    // argument at false.
    c.update_short = [](short category, short value) { update_short_dispatcher(category, value, false); };
    c.update_fixed = [](short category, long value) { update_fixed_dispatcher(category, value, false); };
    c.update_bool = [](short category, bool value) { update_bool_dispatcher(category, value, false); };
    c.update_selection_rect_info = [](const Rect& r) { update_selection_rect_info(r, false); };
    install_crop_services(&c);
    // The legacy dispatcher passes 16.16 values as long, from its fields and its Reset Crop.
    install_operation("set_crop_ratio_width", +[](long v) { set_crop_ratio_width(Fixed(v)); });
    // Only the type changes, with no scaling: a ratio of 1.5 arrives as 98304 and is passed on as
    // that same number.
    install_operation("set_crop_ratio_height", +[](long v) { set_crop_ratio_height(Fixed(v)); });
    install_operation("toggle_crop_aspect_ratio", toggle_crop_aspect_ratio);
    install_operation("crop_ratio_width_stuffer", +[](slider* s) {
        if (s) s->value_ptr = crop_ratio_width_field();
    });
    install_operation("crop_ratio_height_stuffer", +[](slider* s) {
        if (s) s->value_ptr = crop_ratio_height_field();
    });
    install_operation("crop_ratio_width_changeproc", crop_ratio_width_changeproc);
    install_operation("crop_ratio_height_changeproc", crop_ratio_height_changeproc);
    install_operation("update_crop_info", update_crop_info);
    install_crop_rect_fields();
    install_operation("trim_btn_proc", trim_btn_proc);
    install_align();
    align_parameters = get_align;
    install_operation("align", align);
}

}  // namespace

void tool_context_menu(const EventRecord& click, short tool) { tool_context_click(click, tool); }

void install_canvas_edits_host() {
    install_crop_host();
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
    canvas_size_view_changed = view_follows_size;
    // The margins are passed one by one in the order top, left, bottom, right, which must match
    // the parameters of pf_resize.
    canvas_size_plugin_resized = [](cruiser* l, const CanvasMargins& m) {
        pf_resize(l, m.top, m.left, m.bottom, m.right);
    };
    // The current table is copied, one member replaced and the result installed again, so the undo
    // services set earlier are kept. A fresh table would drop them.
    UndoServices u = undo_services();
    u.canvas_resized = view_follows_size;
    install_undo_services(&u);
    install_operation("canvas_size", canvas_size);
    install_operation("expand_btn_proc", expand_canvas_to_layers);
    install_rotate();
    // The colour is read at each call, so a rotation uses the background colour of that moment and
    // not the one at start-up.
    rotate_background_colour = [] { return back_rgb_color; };
    // These hooks let the rotate and resize code have layers committed without depending on the
    // dialogs itself.
    commit_for_rotate = commit_layers_for_rotate;
    commit_for_resize = commit_layers_for_resize;
    rotate_canvas_parameters = rotate_canvas_dialog;
    install_operation("do_rotate_document", +[](double degrees, bool ask) { do_rotate_document(degrees, ask); });
    install_operation("rotate_document", rotate_document);
    scale_layers_parameters = scale_layers_dialog;
    rotate_layers_parameters = rotate_layers_dialog;
    distort_layer_parameters = distort_layer_dialog;
    commit_layer_for_transform = commit_layer_asking;
    install_operation("scale_layers", +[] { scale_layers(); });
    install_operation("rotate_layers", +[] { rotate_layers(); });
    install_operation("distort_layer", +[] { distort_layer(); });
    // The hand tools start the drag on a pattern document.
    EditWindowServices w = edit_window_services();
    // Added to a copy of the current services, so callbacks installed by others, such as the brush
    // tracker's, remain. A click without a document is ignored, and one without a window passes a
    // null port.
    w.pattern_shift_down = [](const DocEvent& e) {
        if (e.canvas_) pattern_shift_drag(e.canvas_, e.window ? GetWindowPort(e.window) : nullptr, e.winPoint);
    };
    install_edit_window_services(&w);
}
