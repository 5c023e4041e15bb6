/*
 * Connects cloning, patterns, tracing paper, draw style, the editing commands and embedded source
 * images to the rest of the program. Each installer fills a table of callbacks for one subsystem
 * and registers named operations, which other code reaches through call_operation without linking
 * to the functions. The parts share a few globals, chiefly clone_source, clone_tracing,
 * clone_movie and changed_mask, and the callbacks read them at call time, so a new source is seen
 * at once. The last two functions install nothing themselves: they fill fields in a table the
 * caller owns.
 */
#include "app/hosts/CloneHost.h"

#include <string>

#include "BrushLab/window/BLEventHandler.h"
#include "app/dialogs/Alerts.h"
#include "app/files/FileCommands.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/DigitalWet.h"
#include "brushes/wet/ImpastoLighting.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "commands/update/MenuCategories.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/EmbeddedCloneSource.h"
#include "document/DocumentServices.h"
#include "document/compositing/CompositeServices.h"
#include "editing/transform/ResizeImage.h"
#include "materials/CurrentPattern.h"
#include "materials/PatternScripts.h"
#include "scripts/tokens/ScriptTokens.h"
#include "editing/selection/Clipboard.h"
#include "editing/selection/DropFloaters.h"
#include "editing/selection/NewLayer.h"
#include "brushes/library/BrushControlValues.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "app/hosts/DocumentWindowServices.h"
#include "fileio/documents/PathNames.h"
#include "framework/strings/StringTable.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/MaskedFill.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "painting-aids/grids/GridSnapping.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerTraversal.h"
#include "tools/brush/StraightLineStrokes.h"
#include "tools/clone/ClonePoints.h"
#include "tools/commands/CloneCommands.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/document/EditCommands.h"
#include "window/frame/DocButtons.h"

using namespace Vexlo::Lumivar::Tools;

namespace {

// A single bit, always combined into changed_mask with OR so that other changes waiting there are
// kept.
constexpr UInt32 kCloneSourceChanged = 0x40;
// Entries of the general message list: the clone's name template and the copy's progress.
constexpr short kCloneNameItem = 24, kCloneProgressItem = 23;

// The pattern chosen last from the pattern libraries, and the scale it was made at.
picture* current_pattern() { return GetCurrentPatternFromLibrary(); }
// A scale of 0 means none has been set; unit scale stands in, so callers never receive 0 from
// here.
Fixed current_pattern_scale() { return Fixed(GetPatternScale() ? GetPatternScale() : kUnitScale); }

// The pattern becomes the clone source as a document does; tracing paper over it goes off.
void set_pattern_clone_source(picture* pattern) {
    // The flag is cleared before the frames are updated, so the update already finds tracing off.
    // With a null pattern this step is skipped and the flag stays as it was.
    if (clone_tracing && pattern) {
        clone_tracing = false;
        call_operation("update_frames_for_tracing_paper");
    }
    // A null pattern still gets this far: it empties the source, marks the change and ends movie
    // cloning. The steps after the null check, for the relief, the corner points and the Window
    // menu, need a real picture.
    clone_source = pattern;
    changed_mask |= kCloneSourceChanged;
    clone_movie = false;
    if (!pattern) return;
    impasto_new_clone();
    set_clone_src_cp_to_corners();
    redo_windows_menu();
}

void install_pattern_host() {
    // The entries are matched to the fields of PatternServices by position, so their order must
    // follow the struct. Two neighbours with the same signature could be swapped without a compile
    // error. The nullptr holds the place of a service that is not supplied.
    static const PatternServices s{
        set_pattern_clone_source,
        [] { return clone_source; },
        [](picture* p) { return p && p->is_document != 0; },
        nullptr,
        [](short, long) { rec_pattern_options(); },
        rec_long_parameter_change,
        rec_token,
        menu_update,
        stop_alrt,
        [] { return clone_movie; },
        [](bool on) { clone_movie = on; },
    };
    install_pattern_services(&s);
    // Patterns > Define Pattern makes the document a pattern, or stops it being one.
    install_operation("toggle_pattern", toggle_pattern);
}

// The document becomes the clone source: what cloning reads, its points on the corners.
void make_clone_source(canvas* source) {
    // The source is stored first because the relief and corner-point calls below take no argument
    // that would name it. Unlike the pattern route, this one leaves the Window menu alone and does
    // not touch clone_tracing.
    clone_source = source;
    changed_mask |= kCloneSourceChanged;
    impasto_new_clone();
    set_clone_src_cp_to_corners();
    clone_movie = false;
}

void install_clone_points() {
    ClonePointServices s;
    s.redo_windows_menu = redo_windows_menu;
    s.rec_set_clone_source = [](const char* name) { rec_set_clone_source(name); };
    s.update_void_dispatcher = update_void_dispatcher;
    s.update_short_dispatcher = update_short_dispatcher;
    s.enable_objects = enable_disable_objects_in_updt_cat;
    s.update_menu_category = update_menu_category;
    s.impasto_new_clone = impasto_new_clone;
    s.current_pattern = current_pattern;
    s.pattern_scale = current_pattern_scale;
    s.update_frames_for_tracing_paper = [] { call_operation("update_frames_for_tracing_paper"); };
    // Stores the pointer and nothing else. The change bit, the corner points and the movie flag
    // remain the caller's business, where make_clone_source deals with all three.
    s.set_clone_source_picture = [](picture* p) { clone_source = p; };
    s.clone_movie = [] { return clone_movie; };
    s.set_clone_movie = [](bool on) { clone_movie = on; };
    install_clone_point_services(s);
    install_clone_point_scripts();

    // The plus sign turns the lambda into a plain function pointer, which gives install_operation
    // a definite signature to register.
    install_operation("set_clone_type", +[](int type, bool quiet, bool force) { set_clone_type(type, quiet, force); });
    install_operation("set_clone_src_cp_to_corners", set_clone_src_cp_to_corners);
    install_operation("reset_clone_cp", reset_clone_cp);
    install_operation("clone_tracing", +[] { return clone_tracing; });
    install_operation("set_clone_tracing", +[](bool on) { clone_tracing = on; });
    install_operation("can_use_tracing_paper", +[] { return can_use_tracing_paper(nullptr); });
    install_operation("toggle_obey_source_selection", toggle_obey_source_selection);
    install_operation("toggle_copy_source_selection", toggle_copy_source_selection);
    install_operation("toggle_4_pt_tiling", toggle_4_pt_tiling);
    install_operation("GetCurrentPatternFromLibrary", current_pattern);
    install_operation("GetPatternScale", current_pattern_scale);
    // Changes the preference only; no redraw is requested here.
    install_operation("set_tracing_paper_opacity", +[](float opacity) { prefs.tracing_opacity = opacity; });
}

void install_draw_style() {
    DrawStyleServices s;
    s.enable_objects = enable_disable_objects_in_updt_cat;
    s.update_short_dispatcher = update_short_dispatcher;
    install_draw_style_services(s);
    install_operation("external_set_draw_style_brush", external_set_draw_style_brush);
    install_operation("get_draw_style_brush_value", get_draw_style_brush_value);
    install_operation("remove_segment_origin", +[](LmvrEditArea* area) {
        if (area) remove_segment_origin(*area);
    });
}

void install_clone_commands() {
    CloneCommandServices s;
    s.quick_clone_prefs = [] { return prefs.quick_clone; };
    s.clone_name_template = [] {
        TKVStringUTF8 t;
        GetIndexString(t, 1, kCloneNameItem);
        return t;
    };
    s.copy_progress_title = [] {
        TKVStringUTF8 t;
        GetIndexString(t, 1, kCloneProgressItem);
        return t;
    };
    s.stop_alrt = [](short id) { stop_alrt(id); };
    s.stop_alert = [](short index) { stop_alert(index); };
    s.open_file = [](const TKVStringUTF8* path, bool scripted) {
        // Without an open_document service nothing can be opened, and the caller is told so by
        // false.
        const FileCommandServices& f = file_command_services();
        if (!f.open_document) return false;
        // Success is judged by the main buffer changing, not by a result from open_document. If
        // the same canvas is current afterwards, or none is, the answer is false.
        canvas* before = canvas::main_buffer;
        // Both flags are the reverse of scripted: a script passes false for each, a user's command
        // true.
        f.open_document(path, !scripted, nullptr, nullptr, !scripted);
        return canvas::main_buffer && canvas::main_buffer != before;
    };
    s.toggle_tracing_paper = toggle_tracing_paper;
    s.make_clone_source = make_clone_source;
    install_clone_command_services(s);
    install_clone_command_scripts();
}

void install_edit_commands() {
    EditCommandServices s;
    s.is_selection = [](canvas* doc, bool* rectangular) { return ::is_selection(doc, rectangular); };
    s.effect_on_layer = [](canvas* doc) {
        bool rectangular = false, on_floater = false, on_mask = false, whole = false;
        // The call fills in four answers, of which only the one about the layer is wanted; the
        // others are there to satisfy its parameters.
        is_selection_effect(doc, &rectangular, &on_floater, &on_mask, &whole, true);
        return on_floater;
    };
    // No entry counts as kind 0.
    s.mask_entry_kind = [](const mask_entry* e) { return short(e ? e->kind : 0); };
    s.fill_selection = [](picture* p, const Rect& r, UInt32 value, bool rectangular, bool through) {
        fill_through(p, r, value, rectangular, through);
    };
    s.clear_mask_entry = [](mask_entry* e, const Rect& r, bool rectangular) {
        if (!e) return;
        // Layer transparency is cleared in the floating picture of the main buffer, not through
        // the entry itself. Other kinds are cleared through the entry. In both cases a rectangular
        // selection takes the rectangle routine and any other shape the frisket routine.
        if (e->kind == kMaskFloaterTransparency) {
            canvas* doc = canvas::main_buffer;
            // The cast gives null when there is no floating picture or it is not a picture, and
            // the request then does nothing.
            picture* layer_picture = doc ? dynamic_cast<picture*>(doc->floating_picture) : nullptr;
            if (!layer_picture) return;
            if (rectangular)
                clear_selmask_rect(layer_picture, r, true);
            else
                clear_floater_mask_frisket(layer_picture, r, true);
        } else if (rectangular) {
            clear_mask_rect(e, r);
        } else {
            clear_mask_frisket(e, r, true);
        }
    };
    s.remove_selection = do_selection_none;
    s.select_all = do_select_all;
    // The canvas argument is ignored, since the statistics call takes no document. Both a
    // successful call and a count above 0 are required.
    s.has_selected_layers = [](canvas*) {
        SelectionStats stats;
        return floating_selection_stats(&stats) && stats.selected > 0;
    };
    s.delete_selected_layers = [](canvas*) { delete_selected_floaters(); };
    s.preserve_transparency = [] { return prefs.preserve_transparency != 0; };
    s.layers_changed = [] {
        mask_list_reset();
        call_operation("redo_flo_list");
    };
    s.menu_update = menu_update;
    // Does nothing for a document without a digital wet layer. The second argument is 0 here,
    // while the embedded source's version passes global_wet_fringe.
    s.dry_wet_paint = [](canvas* doc) {
        if (doc && doc->digital_wet) doc->digital_wet->DryAll(doc, 0);
    };
    s.can_use_tracing_paper = can_use_tracing_paper;
    s.clone_tracing = [] { return clone_tracing; };
    s.set_clone_tracing = [](bool on) { clone_tracing = on; };
    s.tracing_paper_opacity = [] { return prefs.tracing_opacity; };
    s.update_menu_category = update_menu_category;
    s.update_short_dispatcher = update_short_dispatcher;
    s.update_void_dispatcher = update_void_dispatcher;
    s.grid_tracing_off = [] { grid_tracing = false; };
    s.impasto_button_changed = [](canvas*) { update_doc_buttons(); };
    // The result tells the caller whether the document has a Brush Creator handler and so whether
    // a scratch pad was cleared; false leaves the clearing to be done another way.
    s.clear_brush_creator_pad = [](canvas* doc) {
        BLEventHandler* h = BLEventHandler::of(doc);
        if (h) h->clearScratchPad();
        return h != nullptr;
    };
    install_edit_command_services(s);
    install_edit_command_scripts();
    // Other > Insert Script Delay records a pause of that many seconds.
    install_operation("rec_delay", rec_delay);

    // The Delete command passes its flags as numbers, the clipboard's clear as switches.
    install_operation("do_pixel_delete", +[](canvas* doc, bool layersOnly, bool layersFirst) {
        do_pixel_delete(doc, layersOnly, layersFirst);
    });
    // The same name is registered again with short parameters, so the argument types at the call
    // have to match one of the two forms exactly. clear_shape in the clipboard host passes false,
    // false and so uses the bool form. Here any number but 0 counts as set: 1, 0 becomes true,
    // false.
    install_operation("do_pixel_delete", +[](canvas* doc, short layersOnly, short layersFirst) {
        do_pixel_delete(doc, layersOnly != 0, layersFirst != 0);
    });
    install_operation("rec_backspace", rec_backspace);
    install_operation("canvas_clear", canvas_clear);
    install_operation("toggle_impasto", toggle_impasto);
    install_operation("toggle_tracing_paper", toggle_tracing_paper);
    install_operation("get_tracing_paper_opacity", get_tracing_paper_opacity);
    install_operation("update_tracing_paper_state", update_tracing_paper_state);
}

// Empty for an entry the tables lack.
std::wstring interface_text(const std::wstring& table, const std::wstring& key) {
    // Asks whether the entry exists before fetching it, so a missing key yields an empty string.
    auto& strings = Vexlo::Lumivar::Framework::String::Table::instance();
    return strings.stringExists(table, key) ? strings.getString(table, key) : std::wstring();
}

// The prompt of the open dialogs that choose a source image.
void source_image_prompt(unsigned char* out) {
    const TKVStringUTF8 text(interface_text(L"General", L"Select Source Image"));
    // The result is a Pascal string, so callers provide 256 bytes: one for the length and up to
    // 255 for text. If the conversion fails, a zero length byte leaves a valid empty prompt.
    if (!text.ToPPtr(out)) out[0] = 0;
}

// Undo groups are named from the string tables and the action names' list.
void install_undo_group_names() {
    // Static, as its address is handed on and must outlast this call.
    static const MetaUndoNames names{interface_text, [](short list, short index) {
        // A list entry the resources lack names nothing: the records keep their own names.
        std::wstring text;
        return GetIndexString(text, list, index) ? text : std::wstring();
    }};
    install_meta_undo_names(&names);
}

void install_embedded_source() {
    install_undo_group_names();
    EmbeddedSourceServices s;
    s.drop_all = [](canvas* doc) { drop_all(doc, true); };
    s.dry_wet_paint = [](canvas* doc) {
        if (doc && doc->digital_wet) doc->digital_wet->DryAll(doc, long(global_wet_fringe));
    };
    s.create_layer = [](canvas* doc, short left, short top, short width, short height, UInt32 fill) {
        // Null when no layer could be made; the undo step is then skipped and null is returned.
        layer* l = create_floater(doc, left, top, width, height, false, false, fill, false, false, false);
        // One step that takes the layer away again; a source image is not a recorded new layer.
        if (l && init_other_undo(doc, kUndoLayerAdded, kCreateFloaterToken, false)) {
            // The entry just opened is the newest in the queue. It is given the layer before the
            // step is closed, so that undoing knows which layer to take away.
            if (undo_stack_entry* e = newest_entry(&doc->undo_queue)) e->saved_neighbour = l;
            // Closes the step only where init_other_undo opened one. If that fails the layer is
            // still returned, without an undo step.
            done_with_undo();
        }
        return l;
    };
    s.kill_layer = delete_floater_with_undo;
    s.layers_changed = [](canvas*) {
        mask_list_reset();
        flo_reset(true);
    };
    s.tracing_paper_state = update_tracing_paper_state;
    s.update_void_dispatcher = update_void_dispatcher;
    s.make_hidden_document = [](canvas* doc) {
        return doc ? make_hidden_source_document(*doc, GetUserFolderFile("Clone")) : nullptr;
    };
    s.close_hidden_document = close_hidden_source_document;
    s.clone_source = [] { return clone_source; };
    // The static_cast is not checked at run time, so a picture passed here must really be a
    // canvas. Null only empties the source; the corner points, the change bit and the movie flag
    // keep their values.
    s.set_clone_source = [](picture* p) {
        if (p)
            make_clone_source(static_cast<canvas*>(p));
        else
            clone_source = nullptr;
    };
    // False tells the caller that no pattern is chosen and that the source was left unchanged.
    s.clone_from_pattern = [] {
        if (!current_pattern()) return false;
        call_operation("set_clone_to_pattern");
        return true;
    };
    s.text = interface_text;
    s.resize_layer = [](layer* l, double scale) { return resize_image(l, scale, false); };
    // The window title needs an edit area, which a document may lack; the Window menu is rebuilt
    // either way.
    s.document_renamed = [](canvas* doc) {
        if (doc && doc->edit_area) doc->edit_area->UpdateWindowTitle();
        redo_windows_menu();
    };
    install_embedded_source_services(&s);

    install_operation("canvas::EmbedCloneSourceFromSelf", +[](canvas* doc) {
        if (doc) doc->EmbedCloneSourceFromSelf();
    });
    // The method takes its source by reference, so both pointers are checked before one is
    // dereferenced.
    install_operation("canvas::EmbedCloneSourceFromCanvas", +[](canvas* doc, canvas* source) {
        if (doc && source) doc->EmbedCloneSourceFromCanvas(*source);
    });
    install_operation("update_embedded_clone_source", +[](canvas* doc) {
        if (doc) doc->UpdateEmbeddedCloneSource();
    });
    install_operation("invalidate_embedded_clone_source", +[](canvas* doc) {
        if (doc) doc->InvalidateEmbeddedCloneSource();
    });
    install_operation("read_source_image", +[]() -> canvas* {
        unsigned char prompt[256];
        source_image_prompt(prompt);
        // A file open in a window is embedded too, not brought to the front instead.
        return read_file_copy(prompt);
    });
    // Shares its prompt with read_source_image but returns no canvas to the caller.
    install_operation("open_source_image", +[] {
        unsigned char prompt[256];
        source_image_prompt(prompt);
        open_document_asking(prompt);
    });
    install_operation("dispose_document", +[](canvas* doc) { dispose_picture(doc); });
}

}  // namespace

void install_clone_host() {
    // A lit relief with reflection mirrors the clone source.
    emap_impasto::clone_color = [](long x, long y, short* rgb) {
        // The source is read for each point looked up, so the relief follows a change of source
        // without being installed again.
        return reflection_clone_color(clone_source, x, y, rgb);
    };
    install_embedded_source();
    install_clone_points();
    install_pattern_host();
    install_draw_style();
    install_clone_commands();
    install_edit_commands();
}

void install_clone_document_services(DocumentServices& s) {
    // A clone source that goes leaves no source behind, and no points on its corners.
    s.picture_gone_as_clone_source = [](picture* p) {
        // Runs for every picture that goes, before the test below, because tracing paper has to
        // hear of pictures that are not the clone source too.
        tracing_paper_document_gone(p);
        if (!p || clone_source != p) return;
        // The pointer is cleared before the points are reset, so nothing called from there finds
        // the departed picture as the source.
        clone_source = nullptr;
        clone_tracing = false;
        reset_clone_cp();
    };
}

void install_clone_composite_services(CompositeServices& s) {
    s.clone_tracing = [] { return clone_tracing; };
    s.tracing_paper_shown = tracing_paper_shown;
    s.clone_source = [] { return clone_source; };
    // Writes through both pointers unconditionally, so neither may be null.
    s.master_clone_delta = [](short* h, short* v) {
        *h = master_clone_delta_h;
        *v = master_clone_delta_v;
    };
    s.current_pattern = current_pattern;
    s.tracing_paper_opacity = [] { return prefs.tracing_opacity; };
    // Every redraw of the source's window, whole or in part, takes the marker off and back.
    s.clone_marker_onscreen = [] { return clone_marker_onscreen; };
    s.redraw_clone_marker = redraw_clone_marker;
}
