// The scripts palette's tape-recorder controls (record, play, pause, single step, stop), the
// script they play, the palette following a playback's start and end, clicks while a script
// plays, and the thumbnails stored with each script. The palette itself is the classic
// palette's; it reaches these through the controls' item names. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"

struct session_channel;
struct script_thumbnail;

// What the controls ask of the layers above, installed at start-up; a null entry does nothing
// (a null accept_state_change accepts).
struct ScriptControlServices {
    bool (*accept_state_change)();
    // The palette's update categories: a control's Boolean, a text.
    void (*update_bool)(short category, bool value, bool argument);
    void (*update_text)(short category, const unsigned char* text, bool argument);
    void (*modal_menu_state)(bool on);
    void (*menu_update)();
    // The palette's script selector reloads the library's scripts.
    void (*redo_scripts)();
    // Ends a recorded stroke being played.
    void (*stroke_end_playback)();
    // A press while a script plays, handed to the classic palette window under it; false when
    // there is none.
    bool (*click_during_playback)(EventRecord* event);
    // Draws the current document into 64 x 64 pixels (row by row, white already) with its
    // longer side filling them; false when there is no document.
    bool (*draw_document_thumbnail)(UInt32* pixels);
    // Lets the user pick another script library file and opens it (a script file too short to
    // hold its header made a new empty one first); false when cancelled.
    bool (*choose_library)();
    // A script's stored name as the user sees it.
    void (*display_string)(const unsigned char* stored, unsigned char* shown);
};
void install_script_control_services(const ScriptControlServices* services);  // null removes

// The palette's update categories.
enum : short {
    kCurrentScriptCategory = 146,
    kScriptPausedCategory = 287,
    kScriptPlayingCategory = 288,
    kScriptRecordingCategory = 289,
    kScriptSingleStepCategory = 290,
};

extern bool play_paused;
extern unsigned char cur_session_name[256];

// The five controls' change procedures (the control's new value).
void session_record_changeproc(bool on);
void session_play_changeproc(bool on);
void session_pause_changeproc(bool on);
void session_single_step_changeproc(bool on);
void session_stop_changeproc(bool on);
// The record command: starts or ends the full recording.
void toggle_script_recording();

bool start_playing();
void session_begin();
// session_finished and session_exit_playback_single_step: Playback.h.
// Ends the stroke a playing script is drawing, if any, before its playback goes.
void end_script_stroke_playback();

// Makes the script of that stored name the one play starts (stopping any playback first).
void set_script(const unsigned char* name);
void redo_scripts();
// Lets the user choose another library; false when cancelled.
bool sessions_library_btn_proc();

// The thumbnail of the current document (white without one) stored as the script's that the
// channel wrote or reads; a blank white one.
void save_session_thumbnail(session_channel* channel, const unsigned char* name);
void save_blank_session_thumbnail(session_channel* channel, const unsigned char* name);
// The scale at which a document of that size fills a thumbnail, as a 16.16 number.
SInt32 thumbnail_scale(long height, long width);
// Brings a thumbnail resource to the 32-bit form (the handle given back, or a new one with the
// old freed); null when memory runs out.
Handle convertSESP(Handle thumbnail);
