/*
 * Keeps the recording and playback flags in step with the palette's controls, and builds and
 * stores script thumbnails. A control's change procedure first asks accepts(), then changes shared
 * state such as rec_chan, full_recording, global_pbs, full_playback, play_paused and
 * single_stepping, and reports the outcome through show(), so a refused press goes back to off.
 * Playing starts in start_playing, which looks up cur_session_name and puts a state on the
 * playback chain; session_finished is where the chain and its flags are cleared. A pause only
 * changes flags and leaves the chain in place to be resumed.
 */
#include "scripts/palette/ScriptControls.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/list/ScriptList.h"
#include "scripts/playback/Playback.h"
#include "scripts/ScriptServices.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"

bool play_paused = false;
// Length-prefixed: byte 0 holds the count and the text follows without a terminator, so the
// longest name, 255 bytes, just fills the array.
unsigned char cur_session_name[256] = {};

namespace {

ScriptControlServices gServices{};
// The top byte is zero; the blank test in Playback.cpp masks that byte out, so a picture filled
// with this still counts as blank.
constexpr UInt32 kWhite = 0x00FFFFFF;

bool accepts() { return !gServices.accept_state_change || gServices.accept_state_change(); }

void show(short category, bool value, bool argument = false) {
    if (gServices.update_bool) gServices.update_bool(category, value, argument);
}

void modal(bool on) {
    if (gServices.modal_menu_state) gServices.modal_menu_state(on);
}

bool playing_or_paused() { return full_playback || play_paused || global_pbs; }

// The stroke has to end first, because end_script_stroke_playback reads stroke_playing from the
// state on top of the chain, and playback_stop takes that state off.
void stop_all() {
    if (!playing_or_paused()) return;
    end_script_stroke_playback();
    playback_stop(true);
    session_finished();
}

// A null channel leaves full_recording false, and the same value goes to the control, so a
// recording that could not start shows as off.
void start_recording(bool argument) {
    rec_chan = start_recording_session(record_state);
    full_recording = rec_chan != nullptr;
    show(kScriptRecordingCategory, full_recording, argument);
}

void end_recording() {
    // The globals are cleared before the session is ended, so whatever runs during that call
    // already sees no recording. The selector reloads only afterwards, when the session has been
    // closed.
    session_channel* c = rec_chan;
    rec_chan = nullptr;
    full_recording = false;
    end_recording_session(c);
    redo_scripts();
    show(kScriptRecordingCategory, false, true);
}

}  // namespace

void end_script_stroke_playback() {
    if (global_pbs && global_pbs->stroke_playing && gServices.stroke_end_playback)
        gServices.stroke_end_playback();
}

void install_script_control_services(const ScriptControlServices* services) {
    gServices = services ? *services : ScriptControlServices{};
}

void session_record_changeproc(bool on) {
    if (!accepts()) {
        show(kScriptRecordingCategory, false);
        return;
    }
    if (!on) {
        // Only the stop control or the record command ends a recording.
        show(kScriptRecordingCategory, full_recording);
        return;
    }
    // A second "on" during a recording is ignored; starting again would overwrite rec_chan and
    // lose the open channel.
    if (!full_recording) start_recording(false);
}

void toggle_script_recording() {
    if (full_recording)
        end_recording();
    else
        start_recording(true);
}

// Looks the script up by its name on every start, so a changed library is taken into account. An
// entry that is missing or still being recorded is refused. On success session_begin has reset the
// stepping and pause flags, so a caller sets its own only after this returns.
bool start_playing() {
    const library_entry e = find_library_entry(
        std::string(reinterpret_cast<const char*>(cur_session_name + 1), cur_session_name[0]),
        std::string());
    if (e.id < 0 || e.recording) {
        show(kScriptPlayingCategory, false);
        return false;
    }
    if (!playback_init(e.id, 1)) return false;
    modal(true);
    session_begin();
    return true;
}

void session_play_changeproc(bool on) {
    if (!accepts()) {
        show(kScriptPlayingCategory, false);
        return;
    }
    if (!on) return;
    // A paused playback is still on the chain, so play carries on from the next token instead of
    // starting the script again.
    if (play_paused && global_pbs) {
        modal(true);
        full_playback = true;
        play_paused = false;
        show(kScriptPausedCategory, false);
        return;
    }
    if (start_playing()) {
        single_stepping = false;
        play_paused = false;
    } else {
        // Needed for a failed playback_init, after which start_playing returns without touching
        // the control.
        show(kScriptPlayingCategory, false);
    }
}

void session_pause_changeproc(bool on) {
    if (!accepts()) {
        show(kScriptPausedCategory, false);
        return;
    }
    if (on) {
        // Only a running playback can be paused; otherwise the control goes back to off. Clearing
        // single_stepping means that a later resume runs on rather than stepping.
        if (full_playback && global_pbs) {
            modal(false);
            play_paused = true;
            full_playback = false;
            single_stepping = false;
            show(kScriptPlayingCategory, false);
            scr_playback_paused();
        } else {
            show(kScriptPausedCategory, false);
        }
        return;
    }
    if (play_paused && global_pbs) {
        modal(true);
        play_paused = false;
        full_playback = true;
        show(kScriptPlayingCategory, true);
    }
}

void session_single_step_changeproc(bool on) {
    if (!accepts()) {
        show(kScriptSingleStepCategory, false);
        return;
    }
    if (!on) return;
    // Stepping takes over the playback already on the chain, running or paused, and starts the
    // chosen script only when there is none.
    if (global_pbs && (full_playback || play_paused)) {
        modal(true);
        full_playback = true;
        single_stepping = true;
        play_paused = false;
        show(kScriptPausedCategory, false);
        show(kScriptPlayingCategory, false);
        return;
    }
    if (start_playing()) {
        play_paused = false;
        // Set after start_playing, since session_begin inside it clears single_stepping.
        single_stepping = true;
    } else {
        show(kScriptSingleStepCategory, false);
    }
}

void session_stop_changeproc(bool) {
    if (!accepts()) return;
    // Recording takes precedence: this press ends the recording and returns, so a playback still
    // on the chain needs another press to stop.
    if (full_recording) {
        end_script_stroke_playback();
        end_recording();
        return;
    }
    stop_all();
}

void session_begin() {
    single_stepping = false;
    play_paused = false;
    show(kScriptPlayingCategory, true);
    show(kScriptPausedCategory, false);
    show(kScriptSingleStepCategory, false);
}

void session_finished() {
    // Returns at once when the chain is empty or a stop is already under way, so after stop_all's
    // own call it does nothing more.
    playback_stop(true);
    global_pbs = nullptr;
    full_playback = false;
    single_stepping = single_stepping_continue = false;
    play_paused = false;
    show(kScriptPlayingCategory, false);
    show(kScriptPausedCategory, false);
    show(kScriptSingleStepCategory, false);
    if (script_services().playback_finished) script_services().playback_finished();
    if (gServices.menu_update) gServices.menu_update();
}

// Turns a step into a pause: global_pbs is kept, unlike in session_finished, so play, pause or
// another step can go on from here.
void session_exit_playback_single_step() {
    play_paused = true;
    full_playback = false;
    single_stepping = single_stepping_continue = false;
    show(kScriptPlayingCategory, false);
    show(kScriptSingleStepCategory, false);
    show(kScriptPausedCategory, true);
    modal(false);
    scr_playback_paused();
}

bool session_mouse_event(EventRecord* event) {
    return event && gServices.click_during_playback && gServices.click_during_playback(event);
}

void set_script(const unsigned char* name) {
    const UInt8 n = name ? name[0] : 0;
    // The selector chooses its script again whenever it reloads: only another one stops a
    // playback.
    if (n != cur_session_name[0] || (n && std::memcmp(name + 1, cur_session_name + 1, n) != 0)) stop_all();
    cur_session_name[0] = n;
    if (n) std::memcpy(cur_session_name + 1, name + 1, n);
    unsigned char shown[256];
    // Starts as a copy of the stored name, so the palette still gets a valid text when no
    // display_string is installed.
    std::memcpy(shown, cur_session_name, size_t(n) + 1);
    if (gServices.display_string) gServices.display_string(cur_session_name, shown);
    if (gServices.update_text) gServices.update_text(kCurrentScriptCategory, shown, true);
}

void redo_scripts() {
    if (gServices.redo_scripts) gServices.redo_scripts();
}

bool sessions_library_btn_proc() {
    // Playback ends before the library can change, since a playing channel may be reading from the
    // present file. The selector is reloaded even after a cancel.
    stop_all();
    const bool chosen = gServices.choose_library && gServices.choose_library();
    redo_scripts();
    return chosen;
}

// --- Thumbnails -------------------------------------------------------------------------------

SInt32 thumbnail_scale(long height, long width) {
    // The longer side maps to 64 pixels: 512 gives (64 << 16) / 512 = 8192, or 0.125, while 32
    // gives 2.0, an enlargement. An empty size gives 1.0 and avoids dividing by zero.
    const long longer = height < width ? width : height;
    if (longer <= 0) return 0x10000;
    return SInt32((SInt64(64) << 16) / longer);
}

namespace {

void store_thumbnail(session_channel* channel, const script_thumbnail* t, const unsigned char* name) {
    if (!channel) return;
    // Kind 1 keeps its picture in a script file, found by slot; other kinds store theirs by
    // first_id, and only they use the name.
    if (channel->kind == 1) {
        scr_file* file = channel->file ? channel->file : GetSessionScriptFile();
        store_script_thumbnail(file, channel->slot, t);
        return;
    }
    // The storage type is a global that playback_init reads too, so it is switched to 0 for this
    // one call and put back at once.
    const short saved = session_storage_type;
    session_storage_type = 0;
    const bool stored = store_script_thumbnail(channel->first_id, t);
    session_storage_type = saved;
    if (stored && name) name_stream_chunk(GetSessionRsrcid(), 'SESP', channel->first_id, name);
}

std::unique_ptr<script_thumbnail> white_thumbnail() {
    std::unique_ptr<script_thumbnail> t(new (std::nothrow) script_thumbnail);
    if (!t) return t;
    t->top = t->left = 0;
    t->bottom = t->right = 64;
    std::fill(std::begin(t->pixels), std::end(t->pixels), kWhite);
    return t;
}

}  // namespace

void save_session_thumbnail(session_channel* channel, const unsigned char* name) {
    std::unique_ptr<script_thumbnail> t = white_thumbnail();
    if (!t) return;
    // The result can be ignored: the pixels are white beforehand, so without a document the blank
    // picture is stored.
    if (gServices.draw_document_thumbnail) gServices.draw_document_thumbnail(t->pixels);
    store_thumbnail(channel, t.get(), name);
}

void save_blank_session_thumbnail(session_channel* channel, const unsigned char* name) {
    std::unique_ptr<script_thumbnail> t = white_thumbnail();
    if (t) store_thumbnail(channel, t.get(), name);
}

Handle convertSESP(Handle h) {
    if (!h) return nullptr;
    // Detached so that the handle no longer belongs to the resource map and can be disposed of or
    // handed to the caller.
    DetachResource(h);
    const Size size = GetHandleSize(h);
    if (size < 8) return h;
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    // The first 8 bytes are top, left, bottom and right as signed big-endian words. An empty or
    // inverted rectangle gives n = 0, and the handle then goes back unchanged.
    const long rows = long(SInt16(ReadBigEndian16(p + 4))) - SInt16(ReadBigEndian16(p));
    const long cols = long(SInt16(ReadBigEndian16(p + 6))) - SInt16(ReadBigEndian16(p + 2));
    const long n = rows > 0 && cols > 0 ? rows * cols : 0;
    // Size tells the two forms apart: 64 x 64 is 4096 pixels, so 16384 bytes of data is already
    // 32-bit, while 8192 is the 16-bit form and gets converted.
    if (size - 8 >= 4 * n) return h;
    // Never more pixels than the old handle holds.
    const long have = std::min<long>(n, long((size - 8) / 2));
    Handle out = NewHandle(Size(4 * n + 8));
    // The old handle is freed on this path too, so after a null result the caller must not use it.
    if (!out) {
        DisposeHandle(h);
        return nullptr;
    }
    std::memcpy(*out, *h, 8);
    // Read afresh from the handle, because NewHandle may move blocks and leave p stale.
    const UInt8* in = reinterpret_cast<const UInt8*>(*h) + 8;
    UInt8* to = reinterpret_cast<UInt8*>(*out) + 8;
    for (long i = 0; i < n; ++i) {
        // Pixels missing from a short resource become 0x7FFF, which converts to white.
        const UInt16 px = i < have ? ReadBigEndian16(in + 2 * i) : 0x7FFF;
        // Widens 5 bits to 8 over the full range: 31 * 33 = 1023, >> 2 = 255; 16 gives 528 >> 2 =
        // 132; 0 stays 0.
        const UInt32 r = ((UInt32(px >> 10) & 31) * 33) >> 2;
        const UInt32 g = ((UInt32(px >> 5) & 31) * 33) >> 2;
        const UInt32 b = ((UInt32(px) & 31) * 33) >> 2;
        WriteBigEndian32(to + 4 * i, r << 16 | g << 8 | b);
    }
    DisposeHandle(h);
    return out;
}
