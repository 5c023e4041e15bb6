#include "app/hosts/ScriptShellServices.h"

#include "app/dialogs/Alerts.h"
#include "app/dialogs/FieldDialog.h"
#include "app/dialogs/ScriptLibraryDialog.h"
#include "app/hosts/BrushEngineHost.h"
#include "window/dispatch/MainDispatcher.h"
#include "app/resources/IndexStrings.h"
#include "app/resources/ToolboxUtilities.h"
#include "app/dialogs/MessageBox.h"
#include "app/dialogs/Progress.h"
#include "core/KVStringUTF8.h"
#include "platform/core/PascalStrings.h"
#include "platform/ui/Dialogs.h"
#include "app/contents/ContentsManager.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/controls/WindDirection.h"
#include "brushes/library/ComputedBrushControls.h"
#include "LumivarRIPLib/Source/RandomData.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "platform/ui/Controls.h"
#include "app/dialogs/DialogPlacement.h"
#include "brushes/library/BrushLibraries.h"
#include "brushes/library/BrushPaths.h"
#include "platform/resources/Resources.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "brushes/library/VariantScripts.h"
#include "platform/qd/Cursors.h"
#include "platform/ui/MacWindows.h"
#include "scripts/ScriptServices.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/sessions/HeaderTokens.h"
#include "scripts/sessions/RecordingSession.h"
#include "editing/selection/SelectionState.h"
#include "materials/GradientScripts.h"
#include "materials/WeaveBodies.h"
#include "materials/PatternBodies.h"
#include "materials/PortfolioScripts.h"
#include "editing/selection/PathLibraryScripts.h"
#include "brushes/engine/ImageHoseState.h"
#include "fileio/nozzles/NozzleFiles.h"
#include "materials/PaperScripts.h"
#include "palettes/panels/ColorRecording.h"
#include "palettes/panels/LayerAttributes.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "editing/selection/SelectionCommands.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/FrameStackWindow.h"
#include "fileio/movies/NumberedFiles.h"
#include "tools/stroke/StrokeDrawing.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"

#include <cstring>

namespace {
constexpr short kScriptingErrorList = 32;
constexpr short kContentNames = 3;
constexpr short kScriptsContentName = 11;
constexpr short kScriptNameDialog = 58;
constexpr short kScriptNameTooLongAlert = 335;
constexpr short kUntitledString = 6;
// The parameter numbers of the layer painting switches in scripts.
constexpr short kPreserveTransparencyParameter = 127, kPickUpUnderlyingParameter = 129;
constexpr DialogItemIndex kNameField = 3;

void show_stop_alert(short n) { stop_alrt(n); }
void report_error(const char* text) { error(text); }

void set_param_text(short n, const char* text) {
    if (n < 0 || n > 3 || !text) return;
    Str255 p;
    c2pstrcpy(p, text);
    ConstStr255Param texts[4] = {nullptr, nullptr, nullptr, nullptr};
    texts[n] = p;
    ParamText(texts[0], texts[1], texts[2], texts[3]);
}

// A list entry that no source holds is empty here: the scripts code has texts of its own.
void script_index_string(unsigned char* out, short list, short item) {
    if (!GetIndexString(out, list, item)) out[0] = 0;
}

// The naming dialog of a new recording: OK only while the field holds text.
bool ask_script_name(unsigned char* name) {
    Str255 text;
    if (!GetIndexString(text, 1, kUntitledString)) text[0] = 0;
    return run_name_dialog(kScriptNameDialog, kNameField, text, 31, kScriptNameTooLongAlert, name) > 0;
}

short question_alert(short n) { return stop_alrt(n); }

void* current_document() { return canvas::main_buffer; }

bool meets_requirement(void* document, UInt16 bit) {
    auto* doc = static_cast<canvas*>(document);
    if (!doc) return false;
    switch (bit) {
        case 0x0004:
            return doc->floating_picture != nullptr;
        case 0x0008:
            return doc->floating_picture || is_selection(doc, nullptr);
        case 0x0040:
            return !emptyqueue(&doc->undo_queue);
        case 0x0080:
            return doc->floating_picture && doc->floating_picture->kind == kCruiserWatercolor;
        default:
            // The private clipboard's layer is not known here: tokens needing it are passed
            // over.
            return false;
    }
}

// The current document's selection when it is exactly a rectangle.
bool reference_rectangle(Rect* r) {
    canvas* doc = canvas::main_buffer;
    bool rect = false;
    if (!doc || !is_selection(doc, &rect) || !rect) return false;
    *r = doc->selection_rect;
    return true;
}

void random_seeds(SInt32* generator, SInt32* brush) {
    *generator = start_rnd();
    *brush = get_new_brush_seed();
}

// The soft dabs' dither tokens, filled at first use from whatever the generator held then and
// drawn in turn by every stroke since.
void fill_dither_tables(SInt32 generator) { RIP::RRandomData::instance()->Reset(generator); }

// What a recorded state holds of the brush: its library, category and variant, once a library
// is open and a variant current (a variant token naming none would stop its playback).
void record_brush_state(session_channel* channel) {
    if (!brush_library_name[0] || !CurrentBrushSelection::getCategoryKey()[0] ||
        !CurrentBrushSelection::getVariantKey()[0])
        return;
    rec_current_variant_complete_direct(channel);
}

// The state a brush look starts from: the wind direction and the brush.
void record_starting_state(session_channel* channel) {
    rec_wind_direction_change_direct(channel);
    record_brush_state(channel);
}

// The state a full recording starts from, each part by its own recorder and played by its own
// handler, in the order a recording holds it: the brush, the paper and its settings, the current
// tool, the layer painting switches, the wind, the gradient with its options, the weave, the
// pattern, the nozzle, the image portfolio and the path library; while recordings carry their
// items, each item's body goes before its change.
void record_full_state(session_channel* channel) {
    record_brush_state(channel);
    rec_paper_state_direct(channel);
    rec_new_mode_direct(channel, Vexlo::Lumivar::Tools::CToolSelector::CurrentTool());
    rec_short_parameter_change_direct(channel, kPreserveTransparencyParameter,
                                      preserve_transparency_on() ? 1 : 0);
    if (pick_up_underlying_color()) rec_short_parameter_change_direct(channel, kPickUpUnderlyingParameter, 1);
    rec_wind_direction_change_direct(channel);
    rec_gradation_state_direct(channel);
    rec_weaving_state_direct(channel);
    rec_pattern_state_direct(channel);
    // A nozzle read from a file plays back by loading that file again; without a nozzle the
    // library's last item is no part of the state, so nothing is recorded.
    if (nozzle_loaded_from_file())
        rec_nozzle_load_direct(channel);
    else if (structured_clone_source)
        rec_nozzle_state_direct(channel);
    rec_portfolio_state_direct(channel);
    rec_path_state_direct(channel);
}

// A script of version 6 or later names its variants in the remembered brush library: that one
// is opened unless it is the current library already. The current resource file stays.
void assure_lumivar6_brush_file() {
    const size_t n = strnlen(prefs.brush_library, sizeof prefs.brush_library);
    if (!n) return;
    if (brush_library_name[0] == n && std::memcmp(brush_library_name + 1, prefs.brush_library, n) == 0)
        return;
    Str255 name;
    name[0] = UInt8(n);
    std::memcpy(name + 1, prefs.brush_library, n);
    const ResFileRefNum current = CurResFile();
    open_brush_library(name, true, true);
    UseResFile(current);
}

bool document_changed(void* document) {
    return document && bool(static_cast<canvas*>(document)->changed);
}

// A document that is a frame stack already takes the saved frames; any other becomes a
// one-frame stack.
bool start_saving_frames() {
    canvas* doc = canvas::main_buffer;
    if (doc && doc->frame_stack && frame_chan) return true;
    return start_frame_output(1);
}

// The frame is saved as the stack turns to the next one; false when it did not turn.
bool turn_to_next_frame() {
    multiframe_file* f = frame_chan;
    if (!f) return false;
    const SInt32 before = f->current_frame;
    frame_page_up(false);
    return frame_chan == f && f->current_frame != before;
}

void start_painting_undo() { start_undo_for_painting(kUndoPixels); }

// The two colours, behind the state.
void record_session_state(session_channel* channel) {
    rec_color_change_direct(channel, 1, brush_fore_color());
    rec_color_change_direct(channel, 0, brush_back_color());
}
}  // namespace

void error_scripting(short n) {
    std::wstring text;
    if (!GetIndexString(text, kScriptingErrorList, n)) {
        const char* own = script_error_text(n);
        if (!own) return;
        text = std::wstring(TKVStringUTF8(own));
    }
    MessageBox::Show(text, TKVStringUTF8("\x01"));
}

void install_script_shell_services() {
    // By name: a hook added to the table cannot shift the others into the wrong places.
    static const ScriptServices services{
        .stop_alert = show_stop_alert,
        .error = report_error,
        .error_scripting = error_scripting,
        .param_text = set_param_text,
        .get_index_string = script_index_string,
        .wk_start = wk_start,
        .wk_fraction = static_cast<bool (*)(UInt16, bool)>(wk_fraction),
        .wk_done = wk_done,
        .ask_script_name = ask_script_name,
        .question_alert = question_alert,
        .reference_rectangle = reference_rectangle,
        .random_seeds = random_seeds,
        .restart_random_tables = fill_dither_tables,
        .record_state = record_starting_state,
        .record_session_state = record_session_state,
        .record_full_state = record_full_state,
        .current_document = current_document,
        .meets_requirement = meets_requirement,
        .set_brush_seed = set_new_brush_seed,
        .assure_version6_brushes = assure_lumivar6_brush_file,
        .playback_finished = playback_menus_released,
        .document_changed = document_changed,
        .start_frame_output = start_saving_frames,
        .next_frame = turn_to_next_frame,
        .select_whole_frame = new_frame_select_all,
        .start_painting_undo = start_painting_undo,
        .finish_painting_undo = done_with_undo,
        .not_kept = tell_work_not_kept,
        .test_abort = test_abort,
        .draw_pending_updates = [] { MainDispatcher::HandleOldUpdateEvents(); },
    };
    install_script_services(&services);
    install_header_token_scripts();
}

void start_script_library() {
    TKVStringUTF8 name;
    GetIndexString(name, kContentNames, kScriptsContentName);
    const std::string path = ContentsManager::GetInstance().GetUserFolder() + "/" + std::string(name);
    if (!open_session_file(path.c_str(), true)) return;
    delete_expired_sessions(prefs.session_days, script_file_now());
    start_always_recording();
}
