/*
 * Connects selections, paths, layers, shapes, the magic wand and channels to the rest of the
 * program. It does so in two ways: tables of function pointers, which the lower modules call back
 * through, and operations registered under a text name, which menus, palettes and property-bar
 * fields call. install_selection_host runs the main set-up, with the service tables first and the
 * named operations after them. The property-bar procedures and the reopening of the remembered
 * path library have entry points of their own. Many of the small functions here read the current
 * document or a preference at the moment they are called, so little state is kept in this code.
 */
#include "app/hosts/SelectionHost.h"
#include "app/hosts/UndoFollowers.h"
#include "app/hosts/FloaterCursor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/DuplicateTransformDialog.h"
#include "app/dialogs/MessageBox.h"
#include "app/dialogs/PathItemDialog.h"
#include "app/dialogs/SelectionRectDialog.h"
#include "app/resources/StringSubstitution.h"
#include "app/dialogs/WidenDialog.h"
#include "app/files/FileDialogs.h"
#include "app/resources/IndexStrings.h"
#include "app/resources/ResourceFlippers.h"
#include "app/workspace/FileDialogLocations.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/wet/DigitalWet.h"
#include "document/layers/Duplicate.h"
#include "document/undo/UndoServices.h"
#include "editing/selection/DropFloaters.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/Housekeeping.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/PathOffset.h"
#include "editing/selection/PathsToShapes.h"
#include "editing/selection/PathLibrary.h"
#include "editing/selection/PathLibraryScripts.h"
#include "editing/selection/PathScripts.h"
#include "editing/shapes/ShapeBlend.h"
#include "editing/transform/TransformScripts.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/text/CText.h"
#include "materials/LibraryBrowser.h"
#include "materials/LostItems.h"
#include "palettes/panels/LayerOptions.h"
#include "palettes/panels/LayerStacking.h"
#include "palettes/panels/SelectionList.h"
#include "app/hosts/LayerCommit.h"
#include "palettes/panels/LayerTraversal.h"
#include "tools/selection/LayerHandles.h"
#include "tools/selection/LayerPicking.h"
#include "tools/selection/PathAdjuster.h"
#include "tools/selection/LassoTool.h"
#include "tools/selection/SelRectTool.h"
#include "tools/selector/Tool.h"
#include "tools/shapes/PointSelection.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/wand/MagicWand.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/ui/Dialogs.h"
#include "window/document/DocumentCreation.h"

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/EditMenu.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "commands/update/MenuCategories.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/LayerNames.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/NewLayer.h"
#include "palettes/panels/ChannelDialogs.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeGeometry.h"
#include "editing/shapes/ShapeStructure.h"
#include "editing/shapes/ShapeTransforms.h"
#include "palettes/classic/ClassicPalettes.h"
#include "document/layers/CruiserIterator.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ShapeAttributes.h"
#include "palettes/panels/ShapeDialogs.h"
#include "app/dialogs/ShapePrefsDialog.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"

namespace {

constexpr short kPathLibraryNotOpenedAlert = 119;
// The path library's slot among the remembered libraries, and the old names' substitution list.
constexpr size_t kPathLibraryEntry = 1;
constexpr short kLegacyPathNames = 17600;

// strncpy writes at most one byte less than the entry's size and adds no ending zero when the path
// is longer, so the last byte is set by hand. A path too long for the entry is therefore cut, not
// refused. For a shorter path strncpy fills the rest with zeros, and nothing of an earlier, longer
// path remains.
void remember_path_library(const std::string& path) {
    char* entry = prefs_libraries.paths[kPathLibraryEntry];
    std::strncpy(entry, path.c_str(), sizeof prefs_libraries.paths[kPathLibraryEntry] - 1);
    entry[sizeof prefs_libraries.paths[kPathLibraryEntry] - 1] = 0;
}

// The length comes from byte 0, so the text needs no ending zero.
std::string pascal_text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// The reverse of pascal_text. The length byte limits the text to 255 bytes and a longer one is cut
// there; out must have room for 256.
void pascal_of(const std::string& s, unsigned char* out) {
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

// Both tables are filled by position, not by field name, so their entries must stay in the order
// in which the structures declare their fields. They are static because the installers are given
// their addresses.
void install_path_library() {
    // The items are stored big-endian, handed out native; the list follows the library.
    static const PathLibraryServices library{
        [](OSType type, void* data, UInt32 size) { flip_resource(false, type, size, data); },
        [](OSType type, void* data, UInt32 size) { flip_resource(true, type, size, data); },
        redo_friskets,
        [](const std::string& name, std::string& key) {
            // An old name is looked up in the substitution list and key is set when one is found.
            // Without a substitution table, or when the name is not in the list, the answer is
            // false and key keeps what the caller put there.
            CStringSubstitution* s = CStringSubstitution::getInstance();
            unsigned char given[256], found[256] = {0};
            pascal_of(name, given);
            if (!s || !s->getKeyFromLegacyString(given, kLegacyPathNames, found)) return false;
            key = pascal_text(found);
            return true;
        },
        [](const std::string& name) {
            // The result of getDisplayString is not looked at, so shown starts out as the name
            // itself. Without a substitution table the name comes back unchanged.
            CStringSubstitution* s = CStringSubstitution::getInstance();
            std::string shown = name;
            if (s) s->getDisplayString(name, shown);
            return shown;
        }};
    // Installed ahead of the script services below; both are in place before the library button's
    // operation is registered.
    install_path_library_services(&library);
    static const PathLibraryScriptServices scripts{
        [](const std::string& name) { return handle_lost_lib_item(kLostPathItem, name, 0); }, update_rt_corner_info,
        menu_update,
        [] { return ContentsManager::GetInstance().GetUserFolder(); }};
    install_path_library_script_services(&scripts);
    install_convert_paths_question(
        [] { return MessageBox::Show("Convert Paths To Shapes", MessageBox::kYesNo); });
}

// A null area gives a null canvas. The operations below that go through this helper still make
// their call then, with null as the canvas, so the functions they call have to cope with it.
canvas* canvas_of(LmvrEditArea* area) { return area ? area->GetCanvas() : nullptr; }

// The selection services are built from an empty table. The duplicate, undo, tool and window
// services are handled differently: the installed table is copied, some entries are changed and
// the copy is installed again, so entries set earlier by other set-up code are kept. Building one
// of those from an empty table would lose them.
void install_services() {
    SelectionServices s;
    s.menu_update = menu_update;
    s.update_menu_category = [](short category, short value) { update_menu_category(category, value); };
    s.update_short_dispatcher = [](short category, short value) {
        update_short_dispatcher(category, value, false);
    };
    s.update_fixed_dispatcher = [](short category, long value) {
        update_fixed_dispatcher(category, value, false);
    };
    // Asked afresh at each call, so the selection code sees the tool that is current then.
    s.current_tool = [] { return Vexlo::Lumivar::Tools::CToolSelector::CurrentTool(); };
    s.set_tool = set_tool;
    s.drop_floater_on_layer = drop_floater_on_layer;
    // Select All Layers: with the point tools (direct selection, pen, quick curve) every control
    // point; otherwise every layer the list shows.
    s.select_all_layers = [](canvas* c) {
        const short tool = Vexlo::Lumivar::Tools::CToolSelector::CurrentTool();
        if (tool == 16 || tool == 34 || tool == 11 || tool == 12) return select_all_control_points(c);
        // select_all_floating_selections takes no canvas, so this branch is kept to the current
        // document and skips one without layers. The point tools return above and never get here,
        // even when the canvas has no control points to select.
        if (c == canvas::main_buffer && !emptyqueue(&c->children)) select_all_floating_selections();
    };
    s.deselect_floater = deselect_floater;
    s.drop_store_mask = [] { return drop_store_mask; };
    // The preference is read at each call, not copied at start-up, so a change to it counts from
    // the next call on. The drop_store_mask and clone_source entries read their variables in the
    // same way.
    s.auto_select_layer = [] { return prefs.auto_select_layer != 0; };
    s.translate_wet = [](picture* p, short dx, short dy) {
        // A picture without a wet layer has nothing to shift and is passed over.
        if (p && p->digital_wet) p->digital_wet->Translate(dx, dy);
    };
    s.wet_rect = [](picture* p, Rect* out) {
        // The answer is false when there is no picture, no wet layer, nothing wet in it, or a wet
        // rectangle of no width. In these cases out is not written, so a caller may read it only
        // after true.
        if (!p || !p->digital_wet || p->digital_wet->AllDry()) return false;
        const Rect* r = p->digital_wet->GetWetRect();
        if (r->left == r->right) return false;
        *out = *r;
        return true;
    };
    s.drop_all = [] {
        if (canvas::main_buffer) drop_all(canvas::main_buffer, true);
    };
    s.undo_paste_enables = undo_paste_enables;
    s.clear_drawing_buffer = clear_drawing_buffer;
    s.update_floater_rect_info = [](const Rect& r, bool redraw) { update_floater_rect_info(r, redraw); };
    s.update_selection_rect_info = [](const Rect& r, bool redraw) { update_selection_rect_info(r, redraw); };
    // The corner readout follows the selection the path commands change.
    s.update_rt_corner_info = update_rt_corner_info;
    s.set_pen_type = [] {
        // A request that comes before both of these are set is dropped, not kept for later.
        if (glbLumivar.bdef && glbLumivar.main_buffer) set_pen_type();
    };
    s.clone_source = [] { return clone_source; };
    s.flo_accomodate = flo_accomodate;
    // A null canvas answers false without asking. Otherwise the answer is whatever
    // commit_layer_asking gives for the canvas's current layer.
    s.commit_current_layer = [](canvas* c) { return c && commit_layer_asking(c->floating_picture); };
    // Selected paths dragged onto the path library's list are saved there as an item.
    s.over_path_library = over_selection_list;
    s.save_paths_to_library = [](canvas* c) { save_frisket(c); };
    // The source is cleared before the operation is called by name, so set_clone_to_pattern runs
    // with no clone source set. Keep this order.
    s.reset_clone_source = [] {
        clone_source = nullptr;
        call_operation("set_clone_to_pattern");
    };
    install_selection_services(&s);

    DuplicateServices d = duplicate_services();
    // Text is tested first, then shapes, which are cast only after their kind is known. Null comes
    // back for a null source and for layers of other kinds, and means that no vector copy was
    // made.
    d.copy_vector = [](cruiser* src) -> cruiser* {
        if (src && src->kind == kCruiserText) return copytext(src);
        return src && src->kind == kCruiserShape ? copyshape(static_cast<shape*>(src)) : nullptr;
    };
    d.copy_layer_mask = copy_layer_mask;
    // The undo services are looked up when paths are copied, not when this entry is installed. The
    // two tables can therefore be installed in either order, and a missing copy_frisket_queue
    // gives false instead of a call through null.
    d.copy_paths = [](queue* to, queue* from) {
        return undo_services().copy_frisket_queue && undo_services().copy_frisket_queue(to, from);
    };
    install_duplicate_services(&d);

    UndoServices u = undo_services();
    u.translate_floater = add_delta_group;
    u.dispose_user_mask = dispose_user_mask;
    // An undo record may name a layer of another class, or none. The cast then gives null and no
    // reference is rendered again.
    u.reference_changed = [](cruiser* c) {
        if (auto* l = dynamic_cast<layer*>(c)) rerender_reference(l);
    };
    // A layer mask a record kept goes with the record.
    u.destroy_layer_mask = [](layer_mask* m) { dispose_layer_mask(m); };
    u.deselect_all_layers = deselect_all_items;
    install_undo_services(&u);

    using namespace Vexlo::Lumivar::Tools;
    ToolServices t = tool_services();
    t.ptr_down = layer_adjuster_down;
    t.set_floater_cursor_and_palettes = set_floater_cursor_and_palettes;
    // A press on a reference layer's handle drags the handle, not the layer.
    t.floater_handles_proc = floater_handles_down;
    t.rt_floater_hotspots = floater_hotspot_at;
    // The handles are offered the drag first and answer true when they took it; the adjuster gets
    // it otherwise. The release in ptr_up is offered in the same order. Changing one without the
    // other could start a drag in one and end it in the other.
    t.ptr_drag = [](const DocEvent& e) {
        if (!floater_handles_drag(e)) layer_adjuster_drag(e);
    };
    t.ptr_up = [](const DocEvent& e) {
        if (!floater_handles_up(e)) layer_adjuster_up(e);
    };
    t.frisket_pointer_down = frisket_pointer_down;
    t.frisket_pointer_drag = frisket_pointer_drag;
    t.frisket_pointer_up = frisket_pointer_up;
    t.rt_frisket_hotspots = frisket_hotspot_at;
    t.frisket_hotspots = show_frisket_hotspots;
    install_tool_services(&t);

    // A redraw of the window paints over the hotspots: they are inverted again when shown.
    EditWindowServices w = edit_window_services();
    // Does nothing for an area without a canvas or while the hotspots are hidden. As the display
    // is toggled, not drawn, calling this when the window was not repainted would take the
    // hotspots off the screen.
    w.show_selection_handles = [](LmvrEditArea& area) {
        if (canvas* c = area.GetCanvas(); c && frisket_hotspots_shown) toggle_frisket_hotspot_display(c);
    };
    w.show_layer_handles = draw_floater_handles;
    install_edit_window_services(&w);
    // The tools are registered once the tool and window services above are in place.
    register_sel_rect_tool();
    register_lasso_tools();
}

// The command handlers call the selection operations by these names and types.
void install_operations() {
    // The plus turns a lambda without captures into a plain function pointer, the same form as the
    // functions installed directly. A caller that finds an operation by name must use the very
    // signature installed here, so changing a parameter or a result type means changing the
    // callers too.
    install_operation("is_selection", +[](canvas* c, bool* rectangular) { return is_selection(c, rectangular); });
    install_operation("do_selection_all", do_selection_all);
    install_operation("convert_shapes_to_selections_legal", convert_shapes_to_selections_legal);
    install_operation("convert_shapes_to_selections", convert_shapes_to_selections);
    install_operation("tween_legal", tween_legal);
    install_operation("tweenloop", +[](LmvrEditArea* area) {
        // Here a null area stops the call, unlike the operations that go through canvas_of.
        if (area) tweenloop(area->GetCanvas());
    });
    // The Shapes menu's structure commands and their legality tests.
    install_operation("make_compound_legal", make_compound_legal);
    install_operation("make_compound", +[](LmvrEditArea* area) { make_compound(canvas_of(area)); });
    install_operation("release_compound_legal", release_compound_legal);
    install_operation("release_compound", +[](LmvrEditArea* area) { release_compound(canvas_of(area)); });
    install_operation("average_legal", average_legal);
    install_operation("average_cpts", +[](LmvrEditArea* area) { average_cpts(canvas_of(area)); });
    // canvas::main_buffer is read when the operation runs, so it works on the document that is
    // current then, not the one at start-up. The other operations here that name main_buffer do
    // the same.
    install_operation("join_legal", +[] { return join_legal(canvas::main_buffer); });
    install_operation("join_cpts", +[] { join_cpts(canvas::main_buffer); });
    install_operation("duplicate", +[] { duplicate(canvas::main_buffer); });
    install_operation("set_duplicate_transform", +[] { set_duplicate_transform(); });
    install_operation("do_select_all", do_select_all);
    install_operation("do_selection_reselect", do_selection_reselect);
    install_operation("do_selection_remove", do_selection_remove);
    install_operation("do_selection_none", do_selection_none);
    // The selection tools' settings, from the property bar's page and Reset Selection Tool.
    install_operation("SetSelectionMode", SetSelectionMode);
    install_operation("toggle_selection_antialias", toggle_selection_antialias);
    install_operation("clear_selection", clear_selection);
    install_operation("selection_marquee_shown",
                      +[](canvas* c) { return c && c->selection_flags[kSelMarqueeShown] != 0; });
    install_operation("do_set_marquee_state",
                      +[](LmvrEditArea* area, bool show) { do_set_marquee_state(canvas_of(area), show); });
    install_operation("do_selection_to_path",
                      +[](LmvrEditArea* area) { do_selection_to_path(canvas_of(area)); });
    install_operation("float_selection", +[](canvas* c, cruiser* source, bool rectangular, bool copy,
                                             bool switch_tool, bool with_undo) {
        float_selection(c, source, rectangular, copy, switch_tool, with_undo);
    });
    // The search starts from the current layer of the canvas; without a canvas there is no group
    // to give back.
    install_operation("find_tightest_enclosing_group", +[](canvas* c) -> cruiser* {
        return c ? find_tightest_enclosing_group(c, c->floating_picture) : nullptr;
    });
    // Layers > Tightest Enclosing Group makes the group it found the current layer.
    install_operation("set_floating_picture", +[](canvas* c, cruiser* layer) { set_floating_picture(c, layer); });
    // A null layer and a layer without a mask both count as enabled. The answer is false only for
    // a mask that exists and is switched off.
    install_operation("layer_mask_is_enabled", +[](cruiser* l) { return !l || !l->mask || l->mask->enabled; });
    install_operation("mask_list_reset", mask_list_reset);
    install_operation("drop", drop);
    install_operation("drop_all", drop_all);
    install_operation("invert_selection", invert_selection);
    install_operation("duplicate_selected_floater", +[] { duplicate_selected_floater(); });
    // Callers pass the fill as an unsigned long, which is wider than 32 bits on some platforms;
    // just the low 32 bits go on to the new layer.
    install_operation("do_new_floater", +[](bool watercolour, bool above_current, unsigned long fill) {
        do_new_floater(watercolour, above_current, UInt32(fill));
    });
    install_operation("activate_canvas", activate_canvas);
    install_operation("deselect_floater", deselect_floater);
    install_operation("clear_out_frisket", clear_out_frisket);
    // Float and Float Copy show the layer they lifted.
    install_operation("invalidate_floater", +[](cruiser* c) { inval_floating_selection(canvas::main_buffer, c); });
    // The selection's menu lifts it into a new layer, a copy or a cut, where the menu was asked
    // for: the layer adjuster's press there and its release at the same place.
    install_operation("new_layer_via", +[](EventRecord* event, bool copy) {
        if (!event) return;
        const DocEvent e(*event, false, true);
        // An event that does not make a valid document event is ignored, before its canvas or its
        // point is used.
        if (!e.IsValid()) return;
        canvas* c = e.GetCanvas();
        // Hotspots that are on the screen are toggled off before the press lifts the selection
        // they belong to. A point outside the selection leaves them as they are.
        if (in_a_selection(c, e.docPoint, nullptr) && frisket_hotspots_shown) toggle_frisket_hotspot_display(c);
        // The press carries the choice between copy and cut. The release gets the same event, with
        // no drag between them, so the pointer itself moves the new layer nowhere.
        Vexlo::Lumivar::Tools::layer_adjuster_down(e, copy, true, true);
        Vexlo::Lumivar::Tools::layer_adjuster_up(e);
    });
    // The selection palette: its mode buttons (recorded), Clear and Smooth buttons and feather
    // slider.
    install_operation("frisket_draw_select", frisket_draw_select);
    install_operation("frisket_clear_btn_proc", frisket_clear_btn_proc);
    install_operation("frisket_smoothen_btn_proc", frisket_smoothen_btn_proc);
    // Widen, Contract and Border: the amount asked, then the selected paths offset by it; a
    // path that could not be offset is told once.
    install_operation("frisket_widen_btn_proc", +[](short kind) {
        canvas* c = canvas::main_buffer;
        // Without a document or selected paths there is nothing to offset, so no dialog appears.
        // The test of kind counts on the kinds being numbered in a row from kWidenKind to
        // kBorderKind, both included.
        if (!c || !are_selected_friskets(c) || kind < kWidenKind || kind > kBorderKind) return;
        // The dialog starts from the amount kept for this kind, so Widen, Contract and Border each
        // remember their own.
        Fixed amount = widen_kind_amount(kind);
        // The limit is the document's shorter side: 600 for a document of 800 by 600. When the
        // dialog answers false, the remembered amount and the paths stay as they were.
        if (!widen_amount_dialog(kind, std::min<long>(c->width, c->height), &amount)) return;
        // Kept before the paths are offset, so the amount is remembered even if the memory runs
        // out below.
        set_widen_kind_amount(kind, amount);
        bool memory_error = false;
        widen_selected_paths(c, kind, &memory_error);
        // The flag is read once, after the whole call, which is why several failing paths give a
        // single alert. The palette and the menus are brought up to date after it in either case,
        // as some paths may have changed.
        if (memory_error) out_of_memory_alert();
        fri_reset(true);
        menu_update();
    });
    // The selection tools' rectangle fields: a typed value makes the rectangle the selection.
    install_operation("Set Selection Left", +[](long v) { set_selection_rect_field(canvas::main_buffer, kRectFieldLeft, v); });
    install_operation("Set Selection Top", +[](long v) { set_selection_rect_field(canvas::main_buffer, kRectFieldTop, v); });
    install_operation("Set Selection Width", +[](long v) { set_selection_rect_field(canvas::main_buffer, kRectFieldWidth, v); });
    install_operation("Set Selection Height",
                      +[](long v) { set_selection_rect_field(canvas::main_buffer, kRectFieldHeight, v); });
    // The layer adjuster's place fields: a typed value moves the selected layers there.
    install_operation("Set Floater Left", +[](long v) { move_selected_floaters_to(canvas::main_buffer, false, v); });
    // The bool picks the axis: false for left, true for top. The path operations below and the
    // place fields of the property bar use the same convention.
    install_operation("Set Floater Top", +[](long v) { move_selected_floaters_to(canvas::main_buffer, true, v); });
    // The selection adjuster's place fields: a typed value moves the selected paths there.
    install_operation(
        "Set Path Left", +[](long v) {
            Vexlo::Lumivar::Tools::move_selected_paths_to(canvas::main_buffer, false, v);
        });
    install_operation(
        "Set Path Top", +[](long v) {
            Vexlo::Lumivar::Tools::move_selected_paths_to(canvas::main_buffer, true, v);
        });
    install_operation(
        "edit_rectangular_selection",
        +[](LmvrEditArea* a) { edit_rectangular_selection(canvas_of(a)); });
    install_operation("Set Path Feather", +[](long radius) {
        // The radius is stored first, because feather_sel_respond_proc takes no argument and works
        // from the stored feather. The feather slider ends in the same procedure, so typing and
        // dragging have the same effect.
        set_path_feather(radius);
        feather_sel_respond_proc();
    });

    install_path_library();
    install_operation("frisket_library_btn_proc", +[] {
        // Through the library browser, which previews each path library's items.
        std::string chosen;
        // When the browser answers false, the open library and the remembered path are left alone.
        if (!library_browser(kPathLibrary, chosen)) return;
        // Noted before the attempt to open, which may change it. The alert appears only if no
        // library was open beforehand; when one was, a choice that fails to open is passed over in
        // silence.
        const bool none_open = path_library_file() == -1;
        if (!open_path_library(chosen)) {
            if (none_open) stop_alrt(kPathLibraryNotOpenedAlert);
            return;
        }
        // The path is read back from the library that has opened, not taken from the chosen text.
        // This line and the recording after it are reached only on success, so a failed choice is
        // neither remembered nor recorded.
        remember_path_library(path_library_path());
        rec_frisket_library_change(nullptr, path_library_name(path_library_path()));
    });
    install_operation("do_selection_to_shape",
                      +[](LmvrEditArea* area) { do_selection_to_shape(canvas_of(area)); });
}

// The magic wand: its settings reach the tool-options palette, and the interface items set them
// by these names.
void install_wand() {
    using namespace Vexlo::Lumivar::Tools;
    WandServices w;
    // The dispatchers are handed over as they are, so the wand passes every argument itself,
    // whereas the selection services above fix the last one to false.
    w.update_fixed = update_fixed_dispatcher;
    w.update_bool = update_bool_dispatcher;
    w.update_short = update_short_dispatcher;
    w.stop_alert = [](short n) { StopAlert(n, nullptr); };
    w.stop_message = [](short n) { stop_alert(n); };
    w.menu_update = menu_update;
    // The services go in before the tool, so that the wand has them from the moment it is
    // installed.
    install_wand_services(&w);
    install_magic_wand();
    install_operation("set_wand_tolerance", set_wand_tolerance);
    install_operation("set_wand_color_feather", set_wand_color_feather);
    install_operation("set_wand_antialias", set_wand_antialias);
    install_operation("set_wand_contiguous", set_wand_contiguous);
    install_operation("reset_wand_internals", reset_wand_internals);
    install_operation("SetWandSelectionMode", SetWandSelectionMode);
}

// The channel and layer-mask commands the menus and lists call by name; an undo or redo of
// a channel or layer-mask step rebuilds the channel list.
void install_channel_commands() {
    install_operation("do_new_mask", do_new_mask);
    install_operation("do_copy_mask", do_copy_mask);
    install_operation("do_copy_to_floater_mask", do_copy_to_floater_mask);
    install_operation("do_mask_options", do_mask_options);
    install_operation("layer_mask_options", layer_mask_options);
    install_operation("do_delete_mask", do_delete_mask);
    install_operation("new_layer_mask", +[] { new_layer_mask(); });
    // The caller passes an untyped pointer and the cast checks nothing, so it must point to a
    // cruiser or be null.
    install_operation("new_layer_mask_from_trans", +[](void* l) { new_layer_mask_from_trans(static_cast<cruiser*>(l)); });
    install_operation("layer_mask_apply", layer_mask_apply);
    install_operation("layer_mask_delete", layer_mask_delete);
    install_operation("layer_mask_enable", layer_mask_enable);
    install_operation("layer_mask_to_selection", layer_mask_to_selection);
    install_operation("invert_the_mask", invert_the_mask);
    install_operation("clear_the_mask", clear_the_mask);
    install_operation("do_load_selection", do_load_selection);
    install_operation("do_save_selection", do_save_selection);
    // The kind of the channel list's selected entry, for the menus.
    install_operation("select_layer_transparency", +[](canvas* doc, cruiser* layer, short operation) {
        // The result is given back here, while the operation with the longer name below drops it.
        // The two therefore have different function types and a caller cannot swap one name for
        // the other.
        return select_layer_or_group_transparency(doc, layer, operation);
    });
    // Select > Layer Content and Group Content.
    install_operation("select_layer_or_group_transparency", +[](canvas* doc, cruiser* layer, short operation) {
        select_layer_or_group_transparency(doc, layer, operation);
    });
    install_operation("selected_mask_type", +[](canvas* c) -> short {
        // Zero stands for no canvas or no selected entry, as well as for a kind whose value is
        // zero.
        return c && c->selected_mask ? short(c->selected_mask->kind) : short(0);
    });
    install_mask_command_scripts();
    install_mask_undo_services();
    follow_undo_layer_changes([] {
        // The channel list is rebuilt first and the layer controls are reset after it.
        mask_list_reset();
        // The layer controls show what the undo left the current layer.
        flo_reset(false);
    });
}

}  // namespace

void path_library_preferences_loaded() {
    // The library last chosen opens again; one that is gone leaves none open, without an alert.
    const char* remembered = prefs_libraries.paths[kPathLibraryEntry];
    // An empty entry means that no library is remembered, and a file of -1 that none is open. A
    // library opened before this runs is kept, whatever the preferences say.
    if (remembered[0] && path_library_file() == -1) open_path_library(remembered);
}

namespace {

// These are plain functions without parameters so that bar_field can take them as template
// arguments. With the field fixed at compile time its lambdas need no captures, and so can become
// the plain function pointers that install_operation is given here.
Fixed* selection_left() { return selection_rect_field(kRectFieldLeft); }
Fixed* selection_top() { return selection_rect_field(kRectFieldTop); }
Fixed* selection_width() { return selection_rect_field(kRectFieldWidth); }
Fixed* selection_height() { return selection_rect_field(kRectFieldHeight); }
Fixed* floater_left() { return floater_place_field(false); }
Fixed* floater_top() { return floater_place_field(true); }
Fixed* path_left() { return path_place_field(false); }
Fixed* path_top() { return path_place_field(true); }

// A property-bar field bound to a value the program keeps in step; a change shown under its
// category.
template <Fixed* (*Field)(), short Category>
void bar_field(const char* stuffer, const char* changeproc) {
    // The slider is given the address of the program's own value, not a copy, so both work on the
    // same number. A null slider is ignored.
    install_operation(stuffer, +[](slider* s) {
        if (s) s->value_ptr = Field();
    });
    // The value is read through the pointer at the time of the change. With floater_left and 191,
    // for example, the dispatcher gets category 191 and whatever the layers' left place holds
    // then.
    install_operation(changeproc, +[] { update_fixed_dispatcher(Category, *Field(), true); });
}

}  // namespace

// The procedures come in pairs: a stuffer points a slider at its value, and a change procedure
// answers when that value changes. They are found by their text, so a name here must match the one
// the slider asks for, letter by letter.
void install_selection_slider_procedures() {
    using namespace Vexlo::Lumivar::Tools;
    // The path library's list, its scroll bar and the preview beside it.
    install_selection_list();
    // Dragged, the feather slider moves the feather itself and the selected paths follow it.
    install_operation("path_feather_stuffer", +[](slider* s) {
        if (s) s->value_ptr = &frisket_palette_feather;
    });
    install_operation("feather_sel_respond_proc", feather_sel_respond_proc);
    // The selection tools' rectangle fields show the rectangle of the corner information, the
    // layer adjuster's and the selection adjuster's place fields where the selected layers or
    // paths start.
    bar_field<selection_left, 296>("selection_left_stuffer", "selection_left_changeproc");
    // The numbers are update categories and follow no order from field to field, so each one has
    // to be kept with its own field.
    bar_field<selection_top, 299>("selection_top_stuffer", "selection_top_changeproc");
    bar_field<selection_width, 300>("selection_width_stuffer", "selection_width_changeproc");
    bar_field<selection_height, 295>("selection_height_stuffer", "selection_height_changeproc");
    bar_field<floater_left, 191>("floater_left_stuffer", "floater_left_changeproc");
    bar_field<floater_top, 198>("floater_top_stuffer", "floater_top_changeproc");
    bar_field<path_left, 259>("path_left_stuffer", "path_left_changeproc");
    bar_field<path_top, 264>("path_top_stuffer", "path_top_changeproc");
    // The wand has change procedures of its own, so its two sliders are installed by hand and do
    // not go through bar_field.
    install_operation("wand_tolerance_changeproc", wand_tolerance_changeproc);
    install_operation("wand_feather_changeproc", wand_feather_changeproc);
    install_operation("wand_tolerance_stuffer", +[](slider* s) {
        if (s) s->value_ptr = &wand_tolerance;
    });
    install_operation("wand_color_feather_stuffer", +[](slider* s) {
        if (s) s->value_ptr = &wand_feather;
    });
}

// The shape attributes: the dialogs, the property bar's shape controls and their commands.
void install_shape_attributes() {
    install_operation("layer_is_shape_or_shape_group", +[](cruiser* c) {
        // No layer gives false and a single shape gives true. A group is true when it yields at
        // least one shape and nothing else but groups: two shapes give true, a shape and a text
        // layer give false.
        if (!c) return false;
        if (c->kind == kCruiserShape) return true;
        if (c->kind != kCruiserGroup) return false;
        bool any = false, only = true;
        CruiserIterator it(&static_cast<cruiser_group*>(c)->children, false, true);
        while (cruiser* item = it.next_item()) {
            // An inner group counts neither for nor against. A group that yields nothing but
            // groups, or nothing at all, leaves any false and so does not pass as a shape group.
            if (item->kind == kCruiserGroup) continue;
            any = true;
            only = only && item->kind == kCruiserShape;
        }
        return any && only;
    });
    install_operation("shape_name_dialog", +[](bool defaults) { shape_name_dialog(defaults); });
    install_operation("activate_prefs_dialog", activate_prefs_dialog);
    // Both ends count. The test needs the page constants to stay numbered in a row, with
    // kGeneralPage lowest and kMemoryPage highest.
    install_operation("prefs_page_built", +[](short page) { return page >= kGeneralPage && page <= kMemoryPage; });
    install_operation("set_pb_shape_stroke", set_pb_shape_stroke);
    install_operation("set_pb_shape_fill", set_pb_shape_fill);
    install_operation("set_pb_shape_default_stroke", set_pb_shape_default_stroke);
    install_operation("set_pb_shape_default_fill", set_pb_shape_default_fill);
    install_operation("ResetShapePB", ResetShapePB);
    ShapeDefaultsStore store;
    // This points into the preference record itself, so a change made through the store is a
    // change to the preferences in memory; save is a separate step.
    store.pen_switches = &shapes_preferences.switches;
    store.save = store_shape_defaults_in_prefs;
    install_shape_defaults_store(store);
    install_shape_attribute_scripts();
}

// The service tables come first, so that the hooks are in place before the operations and scripts
// that may reach them are registered. install_operations also sets up the path library's services,
// which puts them ahead of install_path_library_scripts. New steps that depend on either belong
// after them.
void install_selection_host() {
    install_services();
    install_operations();
    install_selection_scripts();
    install_new_layer_scripts();
    install_path_scripts();
    install_paths_to_shapes_scripts();
    install_path_library_scripts();
    install_transform_scripts();
    install_drop_floaters();
    install_floater_moves();
    install_housekeeping();
    install_shape_geometry_scripts();
    install_shape_transform_scripts();
    install_shape_blend_scripts();
    install_shape_structure_scripts();
    install_shape_attributes();
    install_wand();
    install_selection_palette_scripts();
    install_channel_commands();
}
