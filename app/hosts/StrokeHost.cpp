/*
 * Connects the stroke, playback and substituted-brush code to the rest of the program by filling
 * tables of function pointers and installing them. The small functions at the top adapt program
 * calls to the shapes those tables want: resource reads and writes, alerts, cursors, category keys
 * and layer commits. install_stroke_host runs at start-up, installs the tables first and then
 * registers commands and state queries by name. The check, playback, store and category tables are
 * static, so their addresses outlast the call.
 */
#include "app/hosts/StrokeHost.h"

#include <cstring>
#include <string>

#include "document/undo/UndoServices.h"
#include "tools/brush/StraightLineStrokes.h"
#include "app/hosts/LayerCommit.h"
#include "app/dialogs/Alerts.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/SettingsFile.h"
#include "brushes/controls/BrushControls.h"
#include "fileio/nozzles/NozzleFiles.h"
#include "plugins/host/PluginFloater.h"
#include "tools/brush/BrushTool.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionState.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tools/cursor/CCursor.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeSelection.h"
#include "tools/stroke/StrokeTokens.h"
#include "tools/substitution/SubstitutedTools.h"

using namespace Vexlo::Lumivar::Tools;

namespace {

constexpr short kPlaybackUpdateCategory = 85;
constexpr short kToolCategoriesList = 1004, kClonersItem = 3;

// Copies the bytes out, so the handle can be released as soon as this returns. A null or purged
// handle gives false and leaves the text alone; a zero-length resource gives true with an empty
// text.
bool read_handle(Handle h, std::string& text) {
    if (!h || !*h) return false;
    text.assign(*h, size_t(GetHandleSize(h)));
    return true;
}

// The user's brush is in the settings file; a shipped one there too, else in the program's
// own resources.
bool read_substitute(OSType type, short id, std::string& text) {
    short previous = 0;
    const short file = open_settings_file(false, &previous);
    bool found = false;
    if (file != -1) {
        // Get1Resource looks only in the current resource file, so making the settings file
        // current keeps a resource of the same type and number elsewhere from being found instead.
        UseResFile(file);
        Handle h = Get1Resource(type, id);
        found = read_handle(h, text);
        if (h) ReleaseResource(h);
        close_settings_file(file, previous);
    }
    // Only the shipped type falls back, and GetResource then searches every open resource file. A
    // stored brush missing from the settings file simply gives false.
    if (!found && type == kShippedSubstituteType) {
        Handle h = GetResource(type, id);
        found = read_handle(h, text);
        if (h) ReleaseResource(h);
    }
    return found;
}

// True only when the new resource was written without error; every path that opened the file also
// closes it and hands back the previous one.
bool write_substitute(short id, const std::string& text) {
    short previous = 0;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return false;
    UseResFile(file);
    // The new brush is made first: when memory runs out the one stored stays.
    Handle fresh = NewHandle(Size(text.size()));
    bool stored = false;
    if (fresh) {
        std::memcpy(*fresh, text.data(), text.size());
        // RemoveResource takes the old brush out of the file's map but leaves its memory to the
        // caller, hence the dispose. Adding without removing would leave two resources under one
        // type and number.
        if (Handle old = Get1Resource(kStoredSubstituteType, id)) {
            RemoveResource(old);
            DisposeHandle(old);
        }
        const unsigned char no_name[1] = {0};
        AddResource(fresh, kStoredSubstituteType, id, no_name);
        if (ResError() == noErr) stored = WriteAndDetachResource(fresh) == noErr;
        DisposeHandle(fresh);
        UpdateResFile(file);
    }
    close_settings_file(file, previous);
    return stored;
}

// stop_alrt and stop_alert are two different functions: the first gives an answer that is passed
// back, the second is called with a message index and its result is not used.
short template_alert(short number) { return stop_alrt(number); }
void list_alert(short index) { stop_alert(index); }

void busy(bool on) {
    if (on)
        Vexlo::Lumivar::set_wait_cursor();
    else
        Vexlo::Lumivar::set_arrow_cursor();
}

// The document counts as changed even when no area is given or no view service is installed; only
// the redraw depends on those two.
void painted(canvas* doc, const Rect* area) {
    if (!doc) return;
    if (document_services().invalidate_view && area) {
        // TKVRect is filled left, top, right, bottom, while a Rect stores top, left, bottom,
        // right, so the fields are named one by one.
        const TKVRect r{area->left, area->top, area->right, area->bottom};
        document_services().invalidate_view(doc, &r);
    }
    doc->changed = true;
}

// Copies a Pascal string with its length byte: a key of 5 characters moves 6 bytes. The buffer
// must have room for 256, and no category gives an empty key.
void category_key(unsigned char* key) {
    ConstStringPtr k = CurrentBrushSelection::getCategoryKey();
    if (k)
        std::memcpy(key, k, size_t(k[0]) + 1);
    else
        key[0] = 0;
}

void select_category(const unsigned char* key) {
    // The change is announced only when the selector exists and accepted the key.
    if (CBrushCategorySelector* s = CBrushCategorySelector::getInstance(); s && s->SelectByKey(key))
        s->OnSelectionChanged();
}

void cloners_key(unsigned char* key) {
    key[0] = 0;
    GetIndexString(key, kToolCategoriesList, kClonersItem);
}

// A played stroke paints a shape, text or reference layer once it is an image layer, unasked.
bool commit_played_target() {
    canvas* doc = canvas::main_buffer;
    cruiser* c = doc ? doc->floating_picture : nullptr;
    // Watercolor and liquid ink layers are left as they are. False also covers a layer that needs
    // no commit, so true means that a layer was really converted.
    if (!c || c->kind == kCruiserWatercolor || c->kind == kCruiserLiquidInk) return false;
    return layer_needs_commit(c) && commit_layer(c);
}

// A dynamic layer is locked for the stroke while its lock switch is on; any other layer that
// cannot be painted as it is becomes an image layer, unasked for a script.
bool make_layer_paintable(cruiser* c, bool from_script) {
    // No layer gives false; a layer that can be painted as it stands gives true at once.
    if (!c || !layer_needs_commit(c)) return c != nullptr;
    if (c->kind == kCruiserPlugin && plugin_floater_locked) {
        pf_lock(c);
        return true;
    }
    return from_script ? commit_to_floater(c) : commit_to_floater_dialog(c);
}

void release_layer(cruiser* c) {
    // The switch is cleared whatever the layer is, even a null one, so a second call does nothing.
    if (!plugin_floater_locked) return;
    if (c && c->kind == kCruiserPlugin) pf_unlock(c);
    plugin_floater_locked = false;
}

}  // namespace

const StrokeCheckServices& stroke_check_host_services() {
    static StrokeCheckServices checks;
    checks.brush_ready = [] { return standard_build_test(false) == 0; };
    checks.alert = template_alert;
    checks.message_alert = list_alert;
    checks.busy_cursor = busy;
    checks.commit_target = commit_played_target;
    checks.dab_out_of_date = pdef_modified;
    checks.caution_alert = caution_alrt;
    checks.caution_message = caution_cancel_alert;
    checks.open_nozzle = structured_clone_open;
    checks.make_layer_paintable = make_layer_paintable;
    checks.release_layer = release_layer;
    return checks;
}

void install_stroke_host() {
    install_stroke_check_services(&stroke_check_host_services());
    static StrokePlaybackServices playback;
    playback.menu_update = menu_update;
    playback.playback_shown = [](bool on) { update_bool_dispatcher(kPlaybackUpdateCategory, on, true); };
    playback.painted = painted;
    install_stroke_playback_services(&playback);
    // A brush stroke's undo keeps the straight-line sequence's end point: undoing a segment
    // continues the sequence from where the one before it ended.
    static_assert(sizeof(CFixedPoint2) == 2 * sizeof(SInt32), "the end point is two 16.16 values");
    // Starts from the services already in force and replaces one entry, so entries installed
    // earlier survive. Building an empty table here would drop them.
    UndoServices undo = undo_services();
    undo.rubberlast = [] { return reinterpret_cast<SInt32*>(&Vexlo::Lumivar::Tools::rubberlast); };
    install_undo_services(&undo);
    static SubstituteBrushStore store;
    store.read = read_substitute;
    store.write = write_substitute;
    store.brush_shown = follow_substitute_brush;
    store.mode_shown = [](short category, short item) { update_short_dispatcher(category, item, true); };
    install_substitute_brush_store(&store);
    // The entries go in by position: read the current key, select by key, then the cloners' key.
    static const BrushCategoryAccess categories{category_key, select_category, cloners_key};
    install_brush_category_access(&categories);
    register_substituted_tools();
    install_stroke_token_scripts();
    install_stroke_playback_scripts();
    {
        using namespace Vexlo::Lumivar::Tools;
        install_operation("set_eraser_mode", set_eraser_mode);
        install_operation("set_rubber_stamp_mode", set_rubber_stamp_mode);
        install_operation("reset_eraser", reset_eraser);
        install_operation("reset_rubber_stamp", reset_rubber_stamp);
        install_operation("reset_dodge", reset_dodge);
        install_operation("reset_burn", reset_burn);
    }
    install_operation("record_a_stroke", record_a_stroke);
    install_operation("toggle_playback_stroke", toggle_playback_stroke);
    install_operation("do_auto_playback", do_auto_playback);
    install_operation("stroke_all_selections", stroke_all_selections);
    // The menu states read the switches and whether a stroke is saved.
    install_operation("stroke_record", +[] { return stroke_record; });
    // The unary plus turns the lambda into a plain function pointer. The variable is read at each
    // call, so the answer is its current value.
    install_operation("stroke_playback", +[] { return stroke_playback; });
    install_operation("nstroke", +[] { return short(nstroke); });
    // Stroke Selection wants paths drawn into the selection in force.
    install_operation("drawing_rendered_friskets", +[](canvas* doc) {
        // The order matters: a null document stops the test before its flags are read, and either
        // draw mode is enough to go on to the path test.
        return doc && (doc->selection_flags[kSelDrawModeOn] || doc->selection_flags[kSelDrawModeInside]) &&
               are_rendered_friskets(doc);
    });
}
