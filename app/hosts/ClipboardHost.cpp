#include "app/hosts/ClipboardHost.h"

#include "app/dialogs/FeatherDialog.h"
#include "app/files/FileCommands.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/WaterColorLayer.h"
#include "commands/handlers/IrregularCommands.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/update/MenuCategories.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoServices.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/Clipboard.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/text/CText.h"
#include "fileio/documents/PathNames.h"
#include "framework/data/DataSource.h"
#include "framework/data/DataSourceNames.h"
#include "framework/items/OptionObjects.h"
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/Thumbnails.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PluginRuns.h"
#include "tools/shapes/PenTool.h"
#include "tools/shapes/PointSelection.h"
#include "tools/shapes/PointTools.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace {

using Vexlo::Lumivar::Framework::DataSource;
namespace Names = Vexlo::Lumivar::Framework::DataSourceNames;

DataSource<bool>& cut_state() {
    static DataSource<bool> s(Names::kEnableCutSource, false, false);
    return s;
}
DataSource<bool>& copy_state() {
    static DataSource<bool> s(Names::kEnableCopySource, false, false);
    return s;
}
DataSource<bool>& paste_state() {
    static DataSource<bool> s(Names::kEnablePasteSource, false, false);
    return s;
}

bool category(short n) { return get_update_cat_value(n) == 1; }

constexpr short kDirectSelection = 16, kDirectSelectionAlt = 34, kShapePen = 11, kQuickCurve = 12,
                kLasso = 6, kPathAdjuster = 10, kTextTool = 15;

// The tools under which Clear on a current shape deletes its selected points.
bool clear_takes_points(short tool) {
    switch (tool) {
        case kDirectSelection:
        case kDirectSelectionAlt:
        case kShapePen:
        case kQuickCurve:
        case kLasso:
        case kScissorsTool:
        case kAddPointTool:
        case kRemovePointTool: return true;
        default: return false;
    }
}

// Clear on a current shape follows the tool: the shape tools take away points (the pen, the
// quick curve and the lasso first the end of a shape being drawn), the path adjuster its paths,
// any other tool the shape.
void clear_shape(canvas* c, short tool) {
    if (clear_takes_points(tool)) {
        if ((tool != kShapePen && tool != kQuickCurve && tool != kLasso) || !delete_last_shapes_point(c))
            call_operation("kill_control_points", true);
        return;
    }
    switch (tool) {
        case kPathAdjuster:
            call_operation("clear_out_frisket");
            break;
        default:
            call_operation("do_pixel_delete", c, false, false);
            call_operation("rec_backspace", false);
            if (tool == kTextTool) {
                mask_list_reset();
                flo_reset(false);
            }
            break;
    }
}

// Edit > Clear is offered for the points a shape tool has selected, which the selection rules
// alone would refuse on a current shape; the points need not be on the current layer (the
// add-point tool selects the anchor it adds and leaves the current layer as it was).
bool control_points_to_clear(short tool) {
    canvas* c = canvas::main_buffer;
    return c && clear_takes_points(tool) && any_control_points_selected(c);
}

void view_centre(canvas* c, Fixed centre[2]) {
    LmvrEditArea* area = c ? c->edit_area : nullptr;
    if (!area || !area->GetWindow()) return;
    Rect port{0, 0, 0, 0};
    GetWindowPortBounds(area->GetWindow(), &port);
    const Point middle{short((port.top + port.bottom) / 2), short((port.left + port.right) / 2)};
    long at[2] = {0, 0};
    area->window_point_to_picture_fixed(&middle, at);
    centre[0] = Fixed(at[0]);
    centre[1] = Fixed(at[1]);
}

layer* make_wet_scrap(canvas* c, const Rect* r, short kind) {
    if (kind == kCruiserWatercolor) return water_color_layer::Create(c, r);
    if (kind == kCruiserLiquidInk) return liquid_ink_layer::Create(c, r);
    return nullptr;
}

void install_services() {
    ClipboardServices s;
    s.update_cut_copy_paste_state = update_cut_copy_paste_state;
    s.flo_reset = flo_reset;
    s.clear_shape = clear_shape;
    s.points_to_clear = control_points_to_clear;
    s.view_centre = view_centre;
    s.new_picture_paper_color = [] { return new_picture_paper_color; };
    s.next_untitled_index = [] { return short(untitled_index++); };
    s.make_edit_window = [](canvas* c) { return make_edit_window(c, false, nullptr); };
    s.user_folder_file = [](const TKVStringUTF8& name) { return GetUserFolderFile(name); };
    s.paste_in_register = [] { return paste_in_register; };
    s.make_wet_scrap = make_wet_scrap;
    // Other programs' vector art goes to the file-format plug-in that reads pasted art.
    s.paste_vector_art = [](const UInt8* data, size_t size) {
        return invoke_AIpaste(kScrapFlavorTypeVectorArt, data, size) == kNoErr;
    };
    // Copied shapes are given to other programs as the vector art that plug-in writes.
    s.copy_vector_art = [](std::vector<UInt8>& art) {
        invoke_AIcopy(kScrapFlavorTypeVectorArt, art);
    };
    install_clipboard_services(&s);
    install_layout_switches();
    get_feather_mask = feather_dialog;
    install_channel_undo_services();

    SelectionServices sel = selection_services();
    sel.update_cut_copy_paste_state = update_cut_copy_paste_state;
    install_selection_services(&sel);
    UndoServices u = undo_services();
    u.update_cut_copy_paste_state = update_cut_copy_paste_state;
    install_undo_services(&u);
}

void install_operations() {
    install_operation("copy", +[] { copy(); });
    install_operation("copy_merged", +[] { copy_merged(); });
    install_operation("cut", cut);
    install_operation("clear", +[](LmvrEditArea* area, bool record) {
        if (area) clear(area->GetCanvas(), record);
    });
    install_operation("paste", +[](bool at, short left, short top) { paste(at, left, top); });
    install_operation("paste_into_new_picture", +[] { paste_into_new_picture(); });
    install_operation("scrap_cruiser", +[] { return scrap_cruiser; });
    install_operation("scrap_has_layer", +[] { return scrap_cruiser != nullptr; });
    install_operation("read_text_scrap_size", read_text_scrap_size);
    // The Edit menu's states while the text tool types into a text layer.
    install_operation("edits_text", +[] { return edits_text(canvas::main_buffer); });
    install_operation("text_characters_selected",
                      +[] { return text_characters_selected(canvas::main_buffer); });
    install_operation("clipboard_has_text", +[] { return read_text_scrap_size() > 0; });
    install_operation("control_points_to_clear", +[] {
        const SelectionServices& s = selection_services();
        return s.current_tool && control_points_to_clear(s.current_tool());
    });
    install_operation("update_private_scrap", update_private_scrap);
    install_operation("feather_mask", feather_mask);
}

}  // namespace

void update_cut_copy_paste_state() {
    const bool copy_on = category(27) && !category(17);
    copy_state().setValue(copy_on);
    cut_state().setValue(copy_on && get_update_cat_value(28) != 1);
    paste_state().setValue(category(2) && category(79));
}

void install_layout_switches() {
    namespace FW = Vexlo::Lumivar::Framework;
    FW::option_switches_changed = [] {
        gClipboardWithAlphaTransparency = FW::option_switches().clipboard_alpha_transparency;
        gDisplayThumbnailDebug = FW::option_switches().thumbnail_debug;
    };
}

void install_clipboard_host() {
    install_services();
    install_operations();
    install_clipboard_scripts();
    static const script_handler feather[] = {proc_feather_mask};
    add_script_handlers(feather, 1);
}
