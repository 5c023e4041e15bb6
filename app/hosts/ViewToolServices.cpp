#include "app/hosts/ViewToolServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/hosts/AutoPaintingHost.h"
#include "app/hosts/CanvasEditsHost.h"
#include "app/hosts/CompositionGridsHost.h"
#include "app/hosts/LayerCommit.h"
#include "app/hosts/MoviesHost.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/LayerPictures.h"
#include "app/dialogs/Alerts.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/dialogs/BucketOptionsDialog.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/resources/IndexStrings.h"
#include "app/resources/StringSubstitution.h"
#include "app/resources/ToolboxUtilities.h"
#include "app/startup/MenuLoading.h"
#include "app/hosts/PixelMaps.h"
#include "app/hosts/TransformToolHost.h"
#include "app/workspace/InterfaceStateFile.h"
#include "app/workspace/PreferenceRecords.h"
#include "tools/ghost/BrushGhost.h"
#include "tools/view/PerspectiveGridTool.h"
#include "brushes/engine/CloneSampling.h"
#include "brushes/engine/PixelWells.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/WetLayerStack.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/pictures/DisplayBuffers.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/update/MenuCategories.h"
#include "commands/menus/WindowMenu.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoServices.h"
#include "editing/fill/BucketSettings.h"
#include "fileio/documents/SavingDocuments.h"
#include "editing/text/CText.h"
#include "editing/fill/FillState.h"
#include "editing/fill/PaintBucket.h"
#include "editing/selection/Marquee.h"
#include "palettes/classic/IconWaitingList.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "tools/transform/CropTool.h"
#include "document/layers/CruiserIterator.h"
#include "window/document/EditWindow.h"
#include "palettes/classic/BrushPropertyBar.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/CustomPalettes.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/PaletteWindows.h"
#include "app/workspace/SettingsFile.h"
#include "commands/menus/MenuState.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/panels/LayerAttributes.h"
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/ColorSetWindow.h"
#include "palettes/panels/InfoPalette.h"
#include "palettes/panels/ShapeOutline.h"
#include "brushes/controls/ResetInterface.h"
#include "editing/selection/SelectionRecords.h"
#include "fileio/formats/Movies.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/qd/Cursors.h"
#include "platform/resources/Resources.h"
#include "app/contents/ContentsManager.h"
#include "palettes/commands/CustomPalCommands.h"
#include "platform/system/Sound.h"
#include "scripts/registry/ScriptRegistry.h"
#include "framework/data/DataSource.h"
#include "framework/data/DataSourceNames.h"
#include "tools/brush/ClonePointEditing.h"
#include "tools/cursor/CCursor.h"
#include "tools/fill/BucketScripts.h"
#include "tools/fill/FillTool.h"
#include "tools/text/TextTool.h"
#include "tools/shapes/PenTool.h"
#include "tools/shapes/PointTools.h"
#include "tools/shapes/QuickCurve.h"
#include "tools/shapes/PointSelection.h"
#include "tools/shapes/VertexEditing.h"
#include "tools/shapes/ShapeTool.h"
#include "editing/shapes/ShapeCreation.h"
#include "tools/selector/Tool.h"
#include "tools/selection/LayerHandles.h"
#include "tools/selector/ToolSelection.h"
#include "tools/shapes/CurveDrawing.h"
#include "tools/selector/ToolSelector.h"
#include "tools/tablet/PenEndStates.h"
#include "tools/view/ViewTools.h"
#include "window/document/DocumentCreation.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/rulers/Rulers.h"
#include "document/view/DrawPicture.h"
#include "palettes/panels/ShapeAttributes.h"
#include "window/document/Zoom.h"
#include "window/frame/DocControls.h"
#include "window/frame/DocWindow.h"

namespace {

bool g_classic_palettes_read = false;

// The largest brush a wheel resize sets, as the brush controls allow.
constexpr float kLargestBrush = 749.9f;

// The document's layers from the front: the top-level list ends with the front layer.
cruiser* layer_at(canvas* doc, queue* link) {
    return link == &doc->children ? nullptr : cruiser::FromLink(link);
}

void fill_layer_zoom_services(ZoomServices& s) {
    s.selected_layer = [](canvas* doc) -> cruiser* {
        cruiser* l = doc->floating_picture;
        return l && l->selected ? l : nullptr;
    };
    s.first_layer = [](canvas* doc) { return layer_at(doc, doc->children.previous); };
    s.next_layer = [](canvas* doc, cruiser* l) { return layer_at(doc, l->link.previous); };
    s.previous_layer = [](canvas* doc, cruiser* l) { return layer_at(doc, l->link.next); };
    // A layer's opacity is 0 to 0xFFFF, the view's 16.16 fraction 0 to 1.0.
    s.layer_opacity = [](canvas* doc, Fixed* opacity) {
        auto* l = dynamic_cast<layer*>(doc->floating_picture);
        if (!l) return false;
        *opacity = l->opacity >= 0xFFFF ? 0x10000 : Fixed(l->opacity);
        return true;
    };
    // As the layer palette's opacity would: the selected layers take it as one undo step,
    // recorded for scripts.
    s.set_layer_opacity = [](canvas*, Fixed opacity) {
        set_floater_opacity(opacity);
        opacity_floating_respond_proc();
    };
    // The layer palette, its list scrolled to the layer, and the channel list follow the step.
    s.make_layer_current = [](canvas* doc, cruiser* l) {
        dont_flo_reset = true;
        if (doc->floating_picture) doc->floating_picture->selected = 0;
        dont_flo_reset = false;
        set_floating_picture(doc, l);
        flo_accomodate(doc);
        mask_list_reset();
        flo_reset(false);
        doc->Invalidate();
    };
}

void install_zoom() {
    ZoomServices s;
    fill_palette_zoom_services(s);
    fill_tool_zoom_services(s);
    fill_layer_zoom_services(s);
    fill_frame_zoom_services(s);
    // A zoom remakes the ghost's picture at the new scale.
    s.invalidate_ghost = [](LmvrEditArea& area) {
        if (Vexlo::Lumivar::Tools::CBrushGhost* g = area.cachedBrushGhost()) g->invalidate();
    };
    s.brush_size = [] { return double(bdef.radius); };
    s.set_brush_size = [](Fixed size) {
        const double r = std::clamp(size / 65536.0, 1.0, double(kLargestBrush));
        set_max_radius(long(std::trunc(r * 65536.0 + 0.5)), false);
    };
    s.brush_opacity = [] { return double(bdef.opacity); };
    s.set_brush_opacity = [](Fixed opacity) {
        set_brush_opacity(opacity, false);
        opacity_respond_proc();
    };
    s.rebuild_dab = [] { standard_build_test(true); };
    // The magnifier's outline keeps off the rulers.
    s.rulers_shown = [](const LmvrEditArea& area) {
        const canvas* c = area.GetCanvas();
        return c && c->ruler_info && c->ruler_info->shown;
    };
    s.menu_update = menu_update;
    s.redo_windows_menu = redo_windows_menu;
    install_zoom_services(&s);
}

// The classic palettes compiled into the program's resource file (the first one opened, at
// the bottom of the chain), read once the tool selection they show is installed.
ResFileRefNum bottom_resource_file() {
    ResFileRefNum last = GetTopResourceFile();
    for (ResFileRefNum f = last; f != kResFileNotOpened; f = GetNextResourceFile(f)) last = f;
    return last;
}

namespace {
constexpr short kCustomPaletteStrings = 14700;
}

void install_classic_palettes() {
    ClassicPaletteServices s;
    s.stop_alert = [](short n) { stop_alert(n); };
    s.error = [](const char* text) { std::fprintf(stderr, "Lumivar: %s\n", text); };
    s.update_menu_category = [](short category, int value) { update_menu_category(category, value); };
    s.set_tool = set_tool;
    install_classic_palette_services(&s);
    install_waiting_icon_store(store_waiting_icon);
    static const InterfaceGrain grain = [] {
        InterfaceGrain g;
        g.rows = [] { return short(grain_nrows); };
        g.columns = [] { return short(grain_ncols); };
        g.row = [](short row, short count, UInt8* out) { grain_get(row, 0, count, out); };
        return g;
    }();
    install_interface_grain(&grain);
    InterfaceStateServices state;
    state.color_palette_kind = [] { return UInt8(prefs.general & 0x60); };
    state.set_color_palette_kind = [](UInt8 bits) { prefs.general = UInt8((prefs.general & ~0x60) | (bits & 0x60)); };
    // The Window menu checks the colour layout in use: 0 standard, 1 compact, 2 RGB.
    install_operation("prefs_color_layout", +[] { return short((prefs.general & 0x60) >> 5); });
    state.frame_stack_position = [] { return frame_stack_position_kept() ? frame_stack_position() : Point{0, 0}; };
    state.custom_palettes_menu = [] { return interface_palettes_menu; };
    state.color_set_window = color_set_window_place;
    install_interface_state_services(&state);
    install_score_card_palettes();
    static const CustomPalettes::CustomPaletteServices custom = [] {
        CustomPalettes::CustomPaletteServices c;
        c.user_folder = [] { return ContentsManager::GetInstance().GetUserFolder(); };
        c.default_name = [] {
            Str255 text{0};
            GetIndString(text, kCustomPaletteStrings, 1);
            return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
        };
        c.show_poof = ShowPoof;
        return c;
    }();
    CustomPalettes::install_custom_palette_services(&custom);
    // A long search for a command's library stops on the user's cancel, as scripts and effects do.
    Vexlo::Lumivar::Commands::install_library_folders(
        [] { return ContentsManager::GetInstance().GetInstallFolder(); },
        [] { return ContentsManager::GetInstance().GetUserFolder(); }, test_abort);
    PaletteLayoutServices layouts;
    layouts.open_settings_file = open_settings_file;
    layouts.close_settings_file = close_settings_file;
    layouts.stop_alert = stop_alrt;
    layouts.caution_alert = caution_alrt;
    layouts.message = [](const unsigned char* text) {
        Str255 copy;
        std::memcpy(copy, text, size_t(text[0]) + 1);
        stop_alert(1, 0, copy);
    };
    layouts.layout_menu = [] { return palette_layout_menu; };
    install_palette_layout_services(&layouts);
    install_palette_layouts();
    PaletteToolTipServices tips;
    tips.tool_tips_on = [] { return prefs.tool_tips != 0; };
    tips.set_tool_tips_on = [](bool on) {
        prefs.tool_tips = on ? 1 : 0;
        // Only the bit that marks the switch as set is added; the other flags stay.
        prefs.general = UInt8(prefs.general | 0x04);
        write_generic_prefs_record(kPrefsType, &prefs);
    };
    tips.modal_menus = [] { return in_modal_menu_state; };
    tips.display_name = [](unsigned char* text) {
        unsigned char shown[256];
        CStringSubstitution::getInstance()->getDisplayString(text, shown);
        std::memcpy(text, shown, size_t(shown[0]) + 1);
    };
    install_palette_tool_tip_services(&tips);
    init_update_table();
    const ResFileRefNum file = bottom_resource_file();
    set_application_resource_file(file);
    // Without them the program cannot go on: start-up stops at its classic interface step.
    g_classic_palettes_read = file != kResFileNotOpened && restore_new_interface_data(file);
}

// The layers section's caution icon: shown while the brush paints an ordinary image layer
// with its own content whose compositing the brush's method does not suit (it needs the
// default compositing, or the gel compositing); the header is redrawn when that changes.
bool brush_caution_needed() {
    canvas* doc = canvas::main_buffer;
    if (!doc || Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() != 1) return false;
    const mask_entry* mask = doc->selected_mask;
    if (mask && (mask->kind == 2 || mask->kind == 3 || mask->kind == 4)) return false;
    const auto* layer = dynamic_cast<const ::layer*>(doc->floating_picture);
    if (!layer || doc->floating_picture->kind != kCruiserPicture || preserve_transparency_on()) return false;
    setup_brush_buildup_cover_flags();
    if (layer->layer_flags[kLayerFresh]) return false;
    return (layer_needs_lerp && layer->composite_method != 0) || (layer_needs_gel && layer->composite_method != 1);
}

void update_show_brush_caution_icon() {
    const bool shown = brush_caution_needed();
    if (shown == show_brush_caution_icon) return;
    show_brush_caution_icon = shown;
    if (score_card_object* section = CScoreCardMgr::GetAt(kCautionSection)) section->Update(true);
}

constexpr short kCautionGelAlert = 225, kCautionDefaultAlert = 226;

// What the old tool showed over the document goes and what the new one shows comes: the layer
// adjuster's marks and handles on the selected layers, the shape tools' control points.
bool refresh_document_for_tool(canvas* doc, short from, short to) {
    if (!doc) return false;
    using namespace Vexlo::Lumivar::Tools;
    const bool floating = is_floating(doc);
    if ((floating && from == kEditLayerAdjuster) != (floating && to == kEditLayerAdjuster)) {
        for_all_selected_floaters(do_floater_inval);
        if (doc->edit_area) inval_floater_handles(*doc->edit_area);
    }
    // The selection adjuster's own start and end turn the paths' handles on and off and redraw
    // the paths only it draws; choosing it also makes the paths the path tools' work (path
    // drawing mode 2, which shows the marquee). Either way the path commands follow.
    const bool paths = from == kPathAdjusterTool || to == kPathAdjusterTool;
    if (to == kPathAdjusterTool) {
        frisket_draw_select(2);
        update_rt_corner_info(false);
    }
    auto points = [](short t) { return shows_control_points(t) || t == kEditTextTool; };
    if (points(from) != points(to)) inval_shapes(doc, doc);
    // The layer adjuster on a text layer shows the layer's marquee.
    if (to == kEditLayerAdjuster && doc->floating_picture && doc->floating_picture->kind == kCruiserText)
        display_marquee_changeproc(0, true);
    return paths;
}

void install_tool_selection() {
    install_operation("update_brush_caution_icon", update_show_brush_caution_icon);
    install_operation("brush_caution_alert", +[] { note_alrt(layer_needs_gel ? kCautionGelAlert : kCautionDefaultAlert); });
    ToolSelectionServices s;
    s.brush_caution_icon = update_show_brush_caution_icon;
    fill_palette_tool_selection_services(s);
    s.menu_update = menu_update;
    // The property bar's brush controls follow the tool.
    s.after_tool_change = [](short id) {
        UpdateBrushPropBar();
        update_shape_pb_for_tool(id);
        UpdateInfoPalette();
        // However the text tool is chosen, its page shows the fonts and the settings. No slider
        // drag procedure runs for it: with a text layer current each would open an undo record
        // that changes nothing, dropping what Redo held, and leave its drag flag set.
        if (id == kTextTool) call_operation("stuff_font_menu");
    };
    s.beep = [] { SysBeep(3); };
    s.zoom_to_fit = [] { zoom_to_fit(true); };
    s.paint_bucket_options = paint_bucket_options;
    // A double-click on the brush tool opens the brush library dialog.
    s.open_brush_library = do_brush_library;
    s.adjust_docking_windows = adjust_docking_windows;
    s.is_brush_creator_pad = [](LmvrEditArea* area) {
        return area && area->GetCanvas() && area->GetCanvas()->brush_lab_canvas != 0;
    };
    s.text_layer_with_text = [](canvas* doc) {
        cruiser* c = doc ? doc->floating_picture : nullptr;
        return c && c->kind == kCruiserText && static_cast<text_cruiser*>(c)->text != nullptr;
    };
    s.text_tool_change_redraw = text_tool_change_redraw;
    s.refresh_document_for_tool = refresh_document_for_tool;
    // A pointer sub-tool chosen by script: the paths' handles and the commands on them follow.
    s.pointer_subtool_changed = [](LmvrEditArea* area) {
        if (canvas* c = area ? area->GetCanvas() : nullptr) set_frisket_hotspot_display(c, true);
        if (canvas::main_buffer) inval_unrendered_friskets(canvas::main_buffer);
        menu_update();
        inval_frisket_commands();
    };
    s.inval_selected_layers = [] {
        if (canvas::main_buffer) for_all_selected_floaters(do_floater_inval);
    };
    // The crop tool's page shows its ratio as it comes up; the text tool's its font pop-up,
    // the font menu built however the tool was chosen (its icon as well as its command); the
    // perspective grid's its switches, spacing and presets.
    s.prepare_tool_page = [](palette*, short id) {
        if (id == Vexlo::Lumivar::Tools::kCropTool) Vexlo::Lumivar::Tools::prepare_crop_page();
        if (id == kEditTextTool) call_operation("stuff_font_menu");
        if (id == Vexlo::Lumivar::Tools::kPerspectiveGridTool) Vexlo::Lumivar::Tools::init_perspective_grid_palette();
    };
    install_tool_selection_services(&s);
    install_classic_palettes();
}

// A pen end's colours are set as a brush's are.
void install_pen_ends() {
    PenEndServices s;
    s.set_fg_bg_colors = [](UInt32 current, UInt32 background) {
        if (brush_install_hooks().set_fg_bg_colors)
            brush_install_hooks().set_fg_bg_colors(current, background);
    };
    install_pen_end_services(&s);
}

bool cloning_method() { return query_operation("get_methods_category", short(0)) == 5; }

// The window title's template, and what an activating click and a context click in a document
// ask of the tools and brushes.
void install_edit_area() {
    using Vexlo::Lumivar::Tools::CToolSelector;
    EditAreaServices s;
    s.title_template = [](short item) {
        TKVStringUTF8 text;
        return GetIndexString(text, 1, item) ? text : TKVStringUTF8();
    };
    s.frame_stack_title = frame_stack_title;
    s.shorten_name = shortenFileName;
    s.current_tool = [] { return CToolSelector::CurrentTool(); };
    s.brush_picks_colour = [] { return !bdef.clone_sample && !cloning_method(); };
    s.multi_color_loading = use_multi_color_loading;
    s.dropper_down = [](const DocEvent& e, bool multiColour) {
        if (Vexlo::Lumivar::Tools::tool_services().dropper_down)
            Vexlo::Lumivar::Tools::tool_services().dropper_down(e, multiColour);
    };
    s.erase_ghost = [](LmvrEditArea& area) {
        if (auto* tool = CToolSelector::GetCurrentTool()) tool->EraseGhost(&area, false);
    };
    s.make_ghost = Vexlo::Lumivar::Tools::make_brush_ghost;
    // A ghost going away takes its outline off the screen first.
    s.destroy_ghost = [](Vexlo::Lumivar::Tools::CBrushGhost* g) {
        g->erase();
        delete g;
    };
    s.invalidate_ghost = [](Vexlo::Lumivar::Tools::CBrushGhost* g) { g->invalidate(); };
    s.ghost_kind_preferred = [] { return UInt8(prefs.enhanced_ghost != 0 ? 1 : 0); };
    s.tool_context_menu = tool_context_menu;
    s.show_scroll_bars = [](LmvrEditArea& area, bool show) {
        if (LmvrDocWindow* frame = area.GetDocWindow()) frame->ShowScrollBars(show);
    };
    // A scroll or a new view transform draws the marching ants' maps again.
    s.inval_marquee_bits = [](canvas*) { inval_marquee_bits(); };
    // The clone points' markers lie over the picture while they are shown; the rulers over
    // everything.
    s.draw_view_extras = [](LmvrEditArea& area) {
        Vexlo::Lumivar::Tools::draw_clone_point_overlay(&area, CToolSelector::CurrentTool());
        draw_rulers(area);
    };
    // A document's own settings taken up as its edit area comes to the front: auto-painting's,
    // and the composition grids' palettes follow its grids.
    s.activate_settings = [](canvas* c, bool active) {
        auto_painting_activate(c, active);
        composition_grids_activate(c, active);
    };
    install_edit_area_services(&s);
    // The engine's reports on a deformable brush's bristles reach the current area's ghost.
    static Vexlo::Lumivar::Tools::BrushGhostServices ghosts;
    ghosts.area_ghost = [](LmvrEditArea& area) { return area.cachedBrushGhost(); };
    Vexlo::Lumivar::Tools::install_brush_ghost_services(&ghosts);
}

// The bucket's settings shown by the palettes and the interface's fill-source views.
void install_paint_bucket() {
    using Vexlo::Lumivar::Framework::DataSource;
    namespace names = Vexlo::Lumivar::Framework::DataSourceNames;
    static DataSource<bool> colour_fill(names::kCurrentColorFill, true, false);
    static DataSource<bool> gradient_fill(names::kCurrentGradienFill, false, false);
    BucketControlServices controls;
    controls.push_fixed = [](short category, long v) { update_fixed_dispatcher(category, v, false); };
    controls.push_short = [](short category, short v) { update_short_dispatcher(category, v, false); };
    controls.push_short_now = [](short category, short v) { update_short_dispatcher(category, v, true); };
    controls.push_bool = [](short category, bool v) { update_bool_dispatcher(category, v, false); };
    controls.notify = [](short category) { update_void_dispatcher(category, false); };
    controls.show_fill_source = [](bool colour, bool gradient) {
        colour_fill = colour;
        gradient_fill = gradient;
    };
    install_bucket_control_services(&controls);
    install_operation("set_bucket_tolerance", set_bucket_tolerance);
    install_operation("set_bucket_color_feather", set_bucket_color_feather);
    install_operation("toggle_bucket_antialias", toggle_bucket_antialias);
    install_operation("external_set_what_to_fill", external_set_what_to_fill);
    install_operation("external_set_fill_with", external_set_fill_with);
    install_operation("reset_paint_bucket", reset_paint_bucket);
    // The property bar's sliders show the settings' slider values and apply them when dragged.
    install_operation("bucket_tolerance_stuffer", +[](slider* s) {
        if (s) s->value_ptr = &slider_fill_tolerance;
    });
    install_operation("bucket_color_feather_stuffer", +[](slider* s) {
        if (s) s->value_ptr = &slider_fill_feather;
    });
    install_operation("bucket_tolerance_changeproc", bucket_tolerance_changeproc);
    install_operation("bucket_color_feather_changeproc", bucket_color_feather_changeproc);
    Vexlo::Lumivar::Tools::register_fill_tool();
    Vexlo::Lumivar::Tools::register_text_tool();
    Vexlo::Lumivar::Tools::bucket_current_colour = brush_fore_color;
    fill_preserve_transparency = get_prefs_preserve_transparency;
    fill_clone_source = [] { return clone_source; };
    fill_clone_get = clone_get;
    fill_commit_layer = [](canvas* d, bool ask) {
        cruiser* c = d ? d->floating_picture : nullptr;
        return ask ? commit_layer_asking(c) : commit_layer(c);
    };
    Vexlo::Lumivar::Tools::install_bucket_scripts();
    external_set_fill_with(0);
    external_set_what_to_fill(0);
}

void install_legacy_operations() {
    install_operation("set_tool", set_tool);
    install_operation("set_tool_toolbox", set_tool_toolbox);
    install_operation("set_subtool", set_subtool);
    install_operation("tool_double_click", static_cast<void (*)(short)>(tool_double_click));
    // The view rotation slider is bound to the rotation; its range is the slider object's.
    install_operation("rotation_stuffer", +[](slider* s) {
        if (s) s->value_ptr = rotation_stuffer();
    });
    install_operation("rotation_changeproc", rotation_changeproc);
    // The zoom pop-up shows the zoom step the view is at.
    install_operation("stuff_zoom_menu", +[](popup_record* r) {
        if (r && r->value_ptr) *r->value_ptr = stuff_zoom_menu();
    });
    install_operation("zoom_window", +[](long scale, LmvrEditArea* area, bool notify) {
        zoom_window(scale, area, notify, nullptr);
    });
    install_operation("center_window", center_window);
    install_operation("rotate_canvas", rotate_canvas);
    // Actual Size and the tracing paper's opacity redraw the whole of what the edit area shows.
    install_operation("inval_all_buffers", inval_all_buffers);
    install_operation("invalidate_edit_area", +[](LmvrEditArea* area) {
        if (!area) return;
        const TKVRect& b = area->GetBounds();
        area->InvalidateWindow(Rect{short(b.top), short(b.left), short(b.bottom), short(b.right)});
    });
    install_operation("set_zoom_factor", set_zoom_factor);
    install_operation("zoom_respond_proc", zoom_respond_proc);
    install_operation("update_short_dispatcher", update_short_dispatcher);
    install_operation("update_bool_dispatcher", update_bool_dispatcher);
}

}  // namespace

bool classic_palettes_read() { return g_classic_palettes_read; }

void install_view_tool_services() {
    // The cursor the tools choose reaches the screen: a colour image when asked and there is
    // one, else the black-and-white one, else the arrow.
    Vexlo::Lumivar::CCursor::SetShowProc([](int id, bool color, unsigned long) {
        if (id == Vexlo::Lumivar::CCursor::kArrow) return SetArrowCursor();
        if (color)
            if (CCrsrHandle c = GetCCursor(short(id))) {
                SetCCursor(c);
                DisposeCCursor(c);
                return;
            }
        if (CursHandle h = GetCursor(short(id)); h && *h) return SetCursor(*h);
        SetArrowCursor();
    });
    install_zoom();
    // The bucket's slider stuffers before the tool selection reads the palettes, which point
    // each slider at its setting as it is read.
    install_paint_bucket();
    install_tool_selection();
    Vexlo::Lumivar::Tools::register_view_tools();
    install_transform_tool_host();
    Vexlo::Lumivar::Tools::register_shape_tools();
    Vexlo::Lumivar::Tools::register_pen_tool();
    Vexlo::Lumivar::Tools::register_quick_curve_tool();
    install_operation("quick_curve_close", &Vexlo::Lumivar::Tools::quick_curve_close);
    // Page Up, Page Down, Home and End under the shape selection tool.
    install_operation("previous_quick_curve_point", &Vexlo::Lumivar::Tools::quick_curve_prev_point);
    install_operation("next_quick_curve_point", &Vexlo::Lumivar::Tools::quick_curve_next_point);
    install_operation("first_quick_curve_point", &Vexlo::Lumivar::Tools::quick_curve_start_point);
    install_operation("last_quick_curve_point", &Vexlo::Lumivar::Tools::quick_curve_end_point);
    Vexlo::Lumivar::Tools::register_point_tools();
    install_operation("kill_control_points", &kill_control_points);
    // Delete while the pen or quick curve draws a shape: its last point first.
    install_operation("delete_last_shapes_point", +[] {
        canvas* c = canvas::main_buffer;
        return c && delete_last_shapes_point(c);
    });
    // Whether the current tool, with these modifiers, selects points directly.
    install_operation("using_direct_select_tool", +[](short modifiers) {
        const short tool = Vexlo::Lumivar::Tools::CToolSelector::CurrentTool();
        return using_direct_select_tool(tool, UInt32(modifiers));
    });
    Vexlo::Lumivar::Tools::register_vertex_editing();
    {
        static Vexlo::Lumivar::Tools::ToolServices tools{};
        Vexlo::Lumivar::Tools::register_point_selection(tools);
        // Choosing the path adjuster turns the selection into paths; a tool switch from a key or
        // a tool goes the way the toolbox's does (recorded, the document refreshed).
        tools.do_selection_to_path = [](LmvrEditArea* area) {
            if (area && area->GetCanvas()) do_selection_to_path(area->GetCanvas());
        };
        tools.new_mode = new_mode;
        tools.shape_xor_marquee = shape_xor_marquee;
        tools.shape_outline_forget = shape_outline_forget;
        tools.info_point = [](Point p) {
            InfoPal_SetMousePt(p);
            update_void_dispatcher(357, false);
        };
        Vexlo::Lumivar::Tools::install_tool_services(&tools);
    }
    {
        ShapeServices shapes{};
        shapes.layers_changed = [] {
            if (undo_services().layers_changed) undo_services().layers_changed();
            // The layer controls follow a new or changed shape.
            flo_reset(false);
            menu_update();
        };
        shapes.layer_controls_changed = flo_reset;
        shapes.selected_layer_count = [](canvas* doc) -> short {
            if (doc != canvas::main_buffer) return 0;
            short n = 0;
            floating_picture_selection(nullptr, &n, nullptr);
            return n;
        };
        shapes.deselect_all_layers = deselect_all_floating_selections;
        shapes.preference_switches = [] { return UInt32(shapes_preferences.switches); };
        shapes.menu_update = menu_update;
        shapes.frame_titled_box = [](DialogRef d, Rect box, short item) {
            frame_the_titled_box(d, box, item, true);
        };
        install_shape_services(&shapes);
    }
    install_pen_ends();
    install_edit_area();
    install_legacy_operations();
    g_app_event_services.mouse_wheel = [](Point where, UInt32 modifiers, SInt32 delta) {
        // Over a palette the wheel scrolls what it is over, never the document's zoom.
        if (palette_mouse_wheel(where, delta)) return;
        HandleMouseWheel(where, modifiers, delta);
    };
    const script_handler handlers[] = {proc_new_mode, proc_subtool};
    add_script_handlers(handlers, 2);
}

void fill_view_document_services(DocumentServices& s) {
    s.destroy_ghost_info = destroy_ghost_info;
    // An area of the layer stack (document coordinates) is drawn again: the rectangle given,
    // else the layer's bounds, else all of it. No plug-in layer renders what lies beneath it yet.
    s.inval_back = [](canvas* c, cruiser* layer, Rect* area, bool, bool) {
        if (!c) return;
        if (area)
            c->Invalidate(*area);
        else if (layer)
            c->Invalidate(layer->bounds);
        else
            c->Invalidate();
    };
    s.zoom_window = [](canvas* c, Fixed scale) {
        if (c && c->edit_area) zoom_window(scale, c->edit_area, false, nullptr);
    };
}
