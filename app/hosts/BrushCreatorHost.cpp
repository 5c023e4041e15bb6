/*
 * Opens the Brush Creator on a document of its own and ties its mode to the program's document and
 * window events. do_brush_lab makes the scratch pad and hangs a BLEventHandler on it; from then on
 * a change of current document switches the mode on or off, and closing the window deletes the
 * handler. The two event callbacks are chained in front of or behind the ones installed earlier,
 * which are kept in file-level pointers.
 */
#include "app/hosts/BrushCreatorHost.h"

#include "BrushLab/commands/BrushLabCommands.h"
#include "BrushLab/tracker/BrushTracker.h"
#include "BrushLab/window/BLEventHandler.h"
#include "brushes/library/BrushControlValues.h"
#include "brushes/wet/DigitalWet.h"
#include "brushes/wet/ImpastoLighting.h"
#include "editing/selection/DropFloaters.h"
#include "app/hosts/GridHost.h"
#include "app/workspace/SettingsFile.h"
#include "painting-aids/grids/GridDefinition.h"
#include "painting-aids/grids/GridSnapping.h"
#include "palettes/classic/UpdateTable.h"
#include "tools/brush/StraightLineStrokes.h"
#include "tools/clone/ClonePoints.h"
#include "tools/selector/ToolSelection.h"
#include "window/document/EditCommands.h"
#include "window/frame/DocWindow.h"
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

// Finds the first open document marked as a scratch pad that also has a window, or null.
// do_brush_lab uses it both to detect an open Brush Creator and to find the window it has just
// made.
WindowRef brush_creator_window() {
    for (canvas* doc : buffers)
        if (doc && doc->brush_lab_canvas && doc->window) return doc->window;
    return nullptr;
}

BLEventHandler* open_handler() {
    for (canvas* doc : buffers)
        if (BLEventHandler* h = BLEventHandler::of(doc)) return h;
    return nullptr;
}

// The callback installed before this one, or null; current_document_changed passes each change on
// to it.
void (*gFollowCurrentDocument)(canvas* doc) = nullptr;

// Brush Creator mode ends before the document made current takes up its own state (its tracing
// paper above all), and begins once the scratch pad has taken up its own.
void current_document_changed(canvas* doc) {
    BLEventHandler* h = open_handler();
    // The mode is ended just when it is active and the document becoming current is not the pad,
    // so moving between two ordinary documents leaves it alone.
    if (h && &h->scratchPad() != doc && h->interfaceActive()) {
        h->activate_event(false, false);
        h->deactivate_brush_lab_ui();
    }
    if (gFollowCurrentDocument) gFollowCurrentDocument(doc);
    if (h && &h->scratchPad() == doc) h->activate_brush_lab_ui();
}

void (*gClosing)(canvas* doc) = nullptr;

// The handler goes with its window: the mode ends, the settings are kept and the tool of before
// comes back.
void closing(canvas* doc) {
    // The earlier callback runs while the handler is still attached to the document.
    if (gClosing) gClosing(doc);
    BLEventHandler* h = BLEventHandler::of(doc);
    if (!h) return;
    // Read before the delete, since the saved tool is kept by the handler.
    const short tool = h->getSaveTool();
    // Cleared before the delete, so code reached from the destructor does not find a
    // half-destroyed handler through the document.
    doc->brush_lab_handler = nullptr;
    delete h;
    enable_disable_objects_in_updt_cat(Vexlo::Lumivar::Tools::get_draw_style_brush_value() == 1, 396, false);
    // A saved tool of 0 or less means there is nothing to restore, and the toolbox stays as it is.
    if (tool > 0) set_tool_toolbox(tool);
}

}  // namespace

void do_brush_lab() {
    if (WindowRef w = brush_creator_window()) {
        SelectWindow(w);
        if (canvas* doc = find_object(w) ? find_object(w)->document() : nullptr) make_buffer_active(doc);
        return;
    }
    enable_disable_objects_in_updt_cat(false, 396, false);
    // The new document is not returned, so it is looked up again through its window. Each step of
    // that lookup can yield null, and then no handler is made.
    do_file_new(1);
    // The Brush Creator's window is made hidden; its views are laid out before it shows.
    WindowRef w = brush_creator_window();
    WindowObject* o = w ? find_object(w) : nullptr;
    canvas* doc = o ? o->document() : nullptr;
    LmvrEditArea* area = doc ? doc->GetEditArea() : nullptr;
    if (!area) return;
    auto* handler = new BLEventHandler(*area, true);
    // Attached before the window is selected and activated, so code run by those steps can already
    // reach the handler. The document holds it until closing deletes it.
    doc->brush_lab_handler = handler;
    SelectWindow(w);
    handler->activate_event(true, true);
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
        s.settle = [](canvas* doc) {
            // An empty pad leaves no drop on the undo list.
            if (doc->HasChildren()) drop_all(doc, true);
            if (doc->digital_wet) {
                bool ask = true;
                dry_digital_wet_dialog(doc, ask, false);
            }
            // clear_impasto takes no document, so it is called just when the settled pad is the
            // current one.
            if (doc == canvas::main_buffer) clear_impasto();
        };
        return s;
    }();
    B::install_background_services(&services);
    install_operation("do_brush_lab", do_brush_lab);
    // The Brush Creator's background pop-up, picked through the legacy dispatcher.
    install_operation("SetBrushLabBackgroundImage", +[](short item, canvas* doc) { B::SetBrushLabBackgroundImage(item, doc); });

    BrushCreatorModeServices m;
    m.grid_shown = [] { return grid_tracing; };
    m.grid_perspective = [] { return global_grid_definition.perspective_shown != 0; };
    m.toggle_grid = toggle_grid;
    m.toggle_perspective_grid = toggle_perspective_grid;
    m.tracing_on = [] { return clone_tracing; };
    m.toggle_tracing_paper = toggle_tracing_paper;
    m.open_settings = open_settings_file;
    m.close_settings = close_settings_file;
    m.track_current_brush = [] {
        // Both the slot and the list it points to can be null, so each is tested before use.
        if (BLTrackerBuddy** t = get_tracker_buddy("main"); t && *t) (*t)->addCurrentBrush();
    };
    m.draw_style_brush = Vexlo::Lumivar::Tools::get_draw_style_brush_value;
    m.dry_wet_paint = [](canvas* doc) {
        if (doc && doc->digital_wet) doc->digital_wet->DryAll(doc, long(global_wet_fringe));
    };
    install_brush_creator_mode_services(&m);

    // The services in force are copied, one entry is replaced and the set is put back, which keeps
    // the other entries.
    DocumentCreationServices c = document_creation_services();
    // On a second installation the entry already is current_document_changed. Saving it as the
    // earlier callback would make the function call itself without end, so the first one saved is
    // kept.
    if (c.current_document_changed != current_document_changed) gFollowCurrentDocument = c.current_document_changed;
    c.current_document_changed = current_document_changed;
    install_document_creation_services(&c);
    DocWindowServices w = doc_window_services();
    // The same guard against self-chaining, for the closing callback.
    if (w.brush_creator_closing != closing) gClosing = w.brush_creator_closing;
    w.brush_creator_closing = closing;
    install_doc_window_services(&w);
}
