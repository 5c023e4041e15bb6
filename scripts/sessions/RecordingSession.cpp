/*
 * Opens, fills, names and closes recorded scripts, kept either in a script file or as resource
 * chunks. start_recording_session writes the header tokens and, for a full recording, the random
 * seeds and state; end_recording_session adds the end time, closes the token stream and then keeps
 * or deletes the result. A user's recording runs through toggle_full_recording and rec_chan and is
 * named by dialog, while the background one in always_chan is named from its timestamp and flagged
 * so that delete_expired_sessions can find it later. Alerts, dialogs, seeds and state come through
 * script_services, whose entries are tested for null before each call.
 */
#include "scripts/sessions/RecordingSession.h"

#include <cstring>
#include <ctime>

#include "platform/cf/CFString.h"
#include "platform/files/Files.h"
#include "platform/system/UserName.h"
#include "scripts/ScriptServices.h"
#include "scripts/palette/ScriptControls.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/list/ScriptList.h"
#include "scripts/tokens/TokenWriter.h"

// Changes together with rec_chan: true only while toggle_full_recording has a channel open there.
bool full_recording = false;
bool script_fully_self_contained = false;
session_channel* rec_chan = nullptr;
session_channel* always_chan = nullptr;
// Passed by toggle_full_recording as the `full` argument, so false gives a recording without seeds
// and state.
bool record_state = true;

namespace {

constexpr short kStartTimeToken = 11;
constexpr short kEndTimeToken = 12;
constexpr short kArtistNameToken = 13;
constexpr short kReferenceToken = 54;
constexpr short kStartRandomToken = 105;
constexpr UInt16 kBackgroundScript = kScriptIsBackgroundSession;

// The length counts the 8 header bytes as well as the data that follows. A null channel sends the
// header through token_put instead of to one channel.
void put_header(session_channel* c, short token, SInt32 length) {
    token_header h{token, 0, length};
    if (c)
        token_put_inner(c, reinterpret_cast<char*>(&h), 8, kElementHeader);
    else
        token_put(reinterpret_cast<char*>(&h), 8, kElementHeader);
}

void put_shorts(session_channel* c, short* values, short count) {
    const short bytes = short(count * 2);
    if (c)
        token_put_inner(c, reinterpret_cast<char*>(values), bytes, kElementShorts);
    else
        token_put(reinterpret_cast<char*>(values), bytes, kElementShorts);
}

void rec_time(session_channel* c, short token) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // The C library counts years from 1900, and months and weekdays from 0, so tm_year 100, tm_mon
    // 0 and tm_wday 6 become 2000, 1 and 7.
    short v[7] = {short(t.tm_year + 1900), short(t.tm_mon + 1), short(t.tm_mday), short(t.tm_hour),
                  short(t.tm_min),         short(t.tm_sec),     short(t.tm_wday + 1)};
    // 8 header bytes and 7 shorts of 2 bytes make 22.
    put_header(c, token, 22);
    put_shorts(c, v, 7);
}

void alert(short n) {
    if (script_services().stop_alert) script_services().stop_alert(n);
}

}  // namespace

namespace {

constexpr short kNameTooLongAlert = 335, kNameTakenAlert = 83, kNameOfListedScriptAlert = 583;

// Asks for a name until it is free in the library: a script file, or the resource file whose
// scripts start with chunks of `type`. The script holding a taken name goes when the user
// answers the replace alert with its first button; the script open in the script list cannot be
// replaced. False when naming is cancelled.
bool choose_name(scr_file* file, short res_file, OSType type, short own, unsigned char* name) {
    for (;;) {
        if (!script_services().ask_script_name || !script_services().ask_script_name(name))
            return false;
        if (name[0] > 31) {
            alert(kNameTooLongAlert);
            continue;
        }
        // With neither a file nor a resource file there is nothing to search, and a name that
        // passes the length test counts as free.
        const short other = file            ? lookup_named_script(file, name)
                            : res_file >= 0 ? find_named_stream_chunk(res_file, type, name)
                                            : -1;
        // `own` is the recording being named; finding itself under the name is no clash and must
        // not lead to its deletion.
        if (other < 0 || other == own) return true;
        if (file && other == current_script) {
            alert(kNameOfListedScriptAlert);
            continue;
        }
        // Without a question alert, or with another answer, nothing is deleted and the loop asks
        // for a name again.
        if (script_services().question_alert &&
            script_services().question_alert(kNameTakenAlert) == 1) {
            if (file)
                delete_script(file, other);
            else
                delete_library_script(other);
            return true;
        }
    }
}

}  // namespace

bool choose_script_name(scr_file* file, short own_slot, unsigned char* name) {
    return choose_name(file, -1, 0, own_slot, name);
}

short GetScriptVersionNumber() { return kScriptVersionNumber; }

void script_artist_name(unsigned char* name) {
    // Set first, so a missing user name or a failed conversion leaves a valid empty string.
    name[0] = 0;
    CFStringRef user = CSCopyUserName(false);
    if (!user) return;
    char text[256] = {};
    if (CFStringGetCString(user, text, sizeof text, kCFStringEncodingUTF8)) {
        size_t n = std::strlen(text);
        // The limit counts UTF-8 bytes, not characters: a text of 70 bytes is stored as its first
        // 63.
        if (n > 63) n = 63;
        name[0] = UInt8(n);
        std::memcpy(name + 1, text, n);
    }
    // CSCopyUserName hands over a reference, which is released whether or not the conversion
    // worked.
    CFRelease(user);
}

void rec_script_version_number_direct(session_channel* channel, short version) {
    put_header(channel, kScriptVersionToken, 10);
    put_shorts(channel, &version, 1);
}

void rec_artist_name(session_channel* channel) {
    unsigned char name[256];
    script_artist_name(name);
    rec_pascal_string_direct(channel, kArtistNameToken, name);
}

void rec_start_time(session_channel* channel) { rec_time(channel, kStartTimeToken); }
void rec_end_time(session_channel* channel) { rec_time(channel, kEndTimeToken); }

void rec_playback_reference(session_channel* channel, const Rect& rect) {
    short v[4] = {rect.top, rect.left, rect.bottom, rect.right};
    put_header(channel, kReferenceToken, 16);
    put_shorts(channel, v, 4);
}

void restart_random_tables(SInt32 generator) {
    if (script_services().restart_random_tables) script_services().restart_random_tables(generator);
}

SInt32 rec_start_rnd_direct(session_channel* channel) {
    // Both seeds stay 0 when no service supplies them, and the token is still written with its
    // full length.
    SInt32 seeds[2] = {0, 0};
    if (script_services().random_seeds) script_services().random_seeds(&seeds[0], &seeds[1]);
    put_header(channel, kStartRandomToken, 16);
    // Without a channel the seeds go where the header went: to every recording channel.
    const token_writer w{channel};
    w.put(seeds, 8, kElementLongs);
    // The first seed goes back to the caller, which restarts the tables from the very value just
    // recorded.
    return seeds[0];
}

void record_state_stuff_direct(session_channel* channel) {
    if (script_services().record_state) script_services().record_state(channel);
}

void rec_playback(const unsigned char*) {}

session_channel* start_recording_session(bool full) {
    // A null result means that no channel was opened, so callers have nothing to free.
    session_channel* c = token_start(session_storage_type, 1);
    if (!c) return nullptr;
    c->flags |= kChannelReceivesBroadcast;
    rec_script_version_number_direct(c, GetScriptVersionNumber());
    rec_artist_name(c);
    rec_start_time(c);
    Rect r{};
    // The reference token is left out when the service is missing or reports no rectangle.
    if (script_services().reference_rectangle && script_services().reference_rectangle(&r))
        rec_playback_reference(c, r);
    if (full) {
        // The seeds are written before the state, and the tables restart from the recorded seed,
        // so what is drawn from here on follows from a number the script holds.
        restart_random_tables(rec_start_rnd_direct(c));
        if (script_services().record_full_state)
            script_services().record_full_state(c);
        else
            record_state_stuff_direct(c);
        if (script_services().record_session_state) script_services().record_session_state(c);
    }
    return c;
}

// Removes what was stored but doesn't free the channel; the caller still does that. Kind 1 is a
// script in a file slot, anything else a run of chunks from first_id up to, but not including,
// next_id.
void delete_last_recording(session_channel* channel) {
    if (!channel) return;
    if (channel->kind == 1) {
        if (channel->file) delete_script(channel->file, channel->slot);
        return;
    }
    for (short id = channel->first_id; id < channel->next_id; ++id)
        remove_stream_chunk(channel->res_file, id == channel->first_id ? channel->first_type
                                                                      : channel->next_type,
                            id);
}

void end_recording_session(session_channel* channel) {
    if (!channel) return;
    const bool background = channel->flags & kChannelBackground;
    // The end time is itself a token, so it must be written before token_end closes the stream.
    rec_end_time(channel);
    token_end(channel);
    scr_file* file = channel->kind == 1 ? channel->file : nullptr;
    // A recording the disk could not take is no script: said once, and what reached the file
    // goes, so that no damaged script is left to play.
    if (!background && file && ((channel->flags & kChannelLost) || file->header_write_failed)) {
        alert(kRecordingNotStoredAlert);
        delete_last_recording(channel);
        sync_script_file_header(file, false);
        session_free(channel);
        return;
    }
    if (!background) {
        unsigned char name[256] = {};
        const bool resources = !file && channel->kind == 0;
        // The recording's own slot or first chunk id goes along, so that its own entry isn't taken
        // for another script of that name.
        if (!choose_name(file, resources ? channel->res_file : -1, channel->first_type,
                         file ? channel->slot : channel->first_id, name)) {
            // Cancelling the name drops the whole recording, and the file header is then synced to
            // record the deletion.
            delete_last_recording(channel);
            if (file) sync_script_file_header(file, false);
            session_free(channel);
            return;
        }
        if (file)
            set_script_name(file, channel->slot, name);
        else if (channel->kind == 0)
            name_stream_chunk(channel->res_file, channel->first_type, channel->first_id, name);
        // The selector shows each script with the document it left.
        if (file || (resources && channel->first_type == 'RECS'))
            save_session_thumbnail(channel, name);
    }
    if (file) sync_script_file_header(file, false);
    session_free(channel);
}

bool toggle_full_recording() {
    if (full_recording) {
        full_recording = false;
        session_channel* c = rec_chan;
        // Cleared before the session ends, because end_recording_session frees the channel and the
        // global must not keep pointing to it.
        rec_chan = nullptr;
        end_recording_session(c);
        return true;
    }
    rec_chan = start_recording_session(record_state);
    // On failure full_recording stays false, so the next call tries to start again rather than to
    // stop.
    if (!rec_chan) {
        alert(11);
        return false;
    }
    full_recording = true;
    return true;
}

void DTR2name(UInt32 seconds, unsigned char* name) {
    // Widened to 64 bits before the subtraction, so a time earlier than the Unix epoch turns
    // negative instead of wrapping round.
    const std::time_t t = std::time_t(SInt64(seconds) - kMacEpochOffset);
    std::tm local{};
    gmtime_r(&t, &local);  // the stored seconds are already local time
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%x %H:%M", &local);
    // At most 31 bytes are kept, the same limit choose_name sets. strftime returns 0 when the text
    // doesn't fit, which gives an empty name.
    name[0] = UInt8(n > 31 ? 31 : n);
    std::memcpy(name + 1, text, name[0]);
}

void start_always_recording() {
    scr_file* file = GetSessionScriptFile();
    // Runs only when sessions are stored in a script file, since the name and flags below are set
    // on a file slot.
    if (session_storage_type != 1 || !file) return;
    always_chan = start_recording_session(true);
    if (!always_chan) {
        alert(11);
        return;
    }
    unsigned char name[256];
    DTR2name(get_script_timestamp(file, always_chan->slot), name);
    set_script_name(file, always_chan->slot, name);
    // The script's flag is what delete_expired_sessions looks for; the channel's flag below makes
    // end_recording_session keep the script without asking for a name.
    set_script_flags(file, always_chan->slot, kBackgroundScript);
    always_chan->flags |= kChannelBackground;
}

void delete_expired_sessions(short days, UInt32 now) {
    scr_file* file = GetSessionScriptFile();
    if (!file) return;
    // Zero or negative days count as one, so scripts of the last 24 hours are kept.
    if (days <= 0) days = 1;
    // `now` must be on the same clock as the header timestamps, in seconds. With days 7 the limit
    // lies 604800 seconds before it.
    const UInt32 limit = now - UInt32(days) * 86400u;
    // Runs from the last index down, so that a deletion which closes up the list can't shift an
    // entry still to be visited.
    for (short i = short(get_number_scripts(file) - 1); i >= 0; --i) {
        const short slot = get_scriptid_ind(file, i);
        dsf_script_header h{};
        // A script whose header can't be read is passed over, not deleted.
        if (slot < 0 || !get_script_header(file, slot, &h)) continue;
        // Only background scripts expire, and one stamped exactly at the limit stays.
        if ((h.flags & kBackgroundScript) && h.timestamp < limit) delete_script(file, slot);
    }
    // One sync after the loop covers all the deletions.
    sync_script_file_header(file, false);
}
