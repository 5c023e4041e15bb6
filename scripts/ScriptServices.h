// What script recording asks of the subsystems above it, installed at start-up. An entry left
// null does nothing: no alert or message is shown.
#pragma once

#include "platform/core/MacTypes.h"

#include <string>

struct session_channel;

struct ScriptServices {
    void (*stop_alert)(short number);
    // A stop alert with the message, or a line of the alert log while alerts are off.
    void (*error)(const char* message);
    // Item n of the scripting error list, shown to the user (script_error_text gives the texts).
    void (*error_scripting)(short n);
    // Alert text parameter n (0 to 3) for the next alert; a C string.
    void (*param_text)(short n, const char* text);
    // Item `item` of string list `list` as a Pascal string (empty when there is none).
    void (*get_index_string)(unsigned char* out, short list, short item);
    // The progress display: a Pascal-string title; progress 0 to 65,535, true when the user
    // asked to abort (with aborting allowed); the end.
    void (*wk_start)(const unsigned char* title);
    bool (*wk_fraction)(unsigned short fraction, bool allow_abort);
    void (*wk_done)();
    // Recording: asks for a new script's name (a Pascal string of at most 31 characters);
    // false when cancelled.
    bool (*ask_script_name)(unsigned char* name);
    // An alert whose answer matters: the item the user pressed.
    short (*question_alert)(short number);
    // The current document's selection when it is a plain rectangle.
    bool (*reference_rectangle)(Rect* rect);
    // The random generator's seed (started when it is not running) and the brush engine's.
    void (*random_seeds)(SInt32* generator, SInt32* brush);
    // The tables the strokes draw from filled afresh from a generator seed (the generator then
    // goes on from where filling them left it).
    void (*restart_random_tables)(SInt32 generator);
    // Records the document state into one channel (null: every recording channel), as a full
    // recording and a brush look start from it.
    void (*record_state)(session_channel* channel);
    // What only a full recording starts from, after that state, into one channel: the current
    // and background colours.
    void (*record_session_state)(session_channel* channel);
    // The whole document state a full recording starts from, in its order (the brush variant,
    // the paper and its settings, the tool, the layer painting switches, the wind); when none is
    // installed a full recording starts from record_state.
    void (*record_full_state)(session_channel* channel);
    // Playback: the current document (null when none), and whether a requirement bit of a
    // token (a layer, a selection, the clipboard, undo, a watercolour layer) is met on it.
    void* (*current_document)();
    bool (*meets_requirement)(void* document, UInt16 bit);
    // Playback of a script's seeds: the brush engine's random seed.
    void (*set_brush_seed)(SInt32 seed);
    // Playback of a script of version 6 or later: the brush library those scripts name is open.
    void (*assure_version6_brushes)();
    // Every playback has ended (the session is finished): what was held for it is given back.
    void (*playback_finished)();
    // Saving frames while a script plays: whether the document changed since its frame was
    // saved; the document starts writing its frames (one already a frame stack goes on in it);
    // the frame is saved and a new one follows (false when that fails); the new frame is
    // selected whole; an undo record for painting opens, so a stroke goes on in the new frame.
    bool (*document_changed)(void* document);
    bool (*start_frame_output)();
    bool (*next_frame)();
    void (*select_whole_frame)();
    void (*start_painting_undo)();
    // Closes the open painting undo record, before a frame turns in mid-stroke.
    void (*finish_painting_undo)();
    // What the user made could not be written into its file in that folder (the disk full, the
    // folder read-only): the user is told, naming the folder.
    void (*not_kept)(const std::string& folder);
    // The user asked to stop what runs (command-period); sets `aborted` when so.
    bool (*test_abort)();
    // Draws the windows whose updates wait, so that a script played to its end in one call
    // shows its work as it goes.
    void (*draw_pending_updates)();
};

void install_script_services(const ScriptServices* services);  // null removes them all
const ScriptServices& script_services();

// The texts of the scripting error list, items 1 to 25; null for any other item.
const char* script_error_text(short n);

// The resource file of the brush looks (a registry number of the core library's resource files;
// -1 when none is open).
void SetBrushLooksRsrcid(short file);
short GetBrushLooksRsrcid();
