/*
 * Handles the tokens that describe a script or steer its playback: times, artist, instruction,
 * version and format marks, random seeds, view angle, reference rectangle and the playing of
 * another script by name. Each proc_ function is one script handler that switches on the mode;
 * those of like shape share time_token or pascal_token. install_header_token_scripts hands them to
 * the registry, which calls them later. In play mode the text argument carries the playback_state,
 * where version, format mark and coordinate mapping are left. Fixed-size readers skip what is left
 * of a token, so that the channel stands at the next one.
 */
#include "scripts/sessions/HeaderTokens.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/CRandom.h"
#include "platform/core/FixMath.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr short kStartTimeToken = 11;
constexpr short kEndTimeToken = 12;
constexpr short kArtistToken = 13;
constexpr short kPlaybackToken = 47;
constexpr short kReferenceToken = 54;
constexpr short kViewAngleToken = 80;
constexpr short kInstructionToken = 81;
constexpr short kStartRandomToken = 105;
constexpr short kFormatToken = 132;
constexpr short kTwoSeedLength = 16;
constexpr int kMaxNesting = 12;  // playback states in the chain
constexpr short kNestingAlert = 557;
constexpr UInt16 kNeedsDocument = kTokenNeedsDocument;
constexpr UInt16 kStepGoesOn = kTokenStepContinues;

// In play mode the text cursor argument is really a playback_state; in the other modes it is text
// and this cast must not be used.
playback_state* state_of(char** text) { return reinterpret_cast<playback_state*>(text); }

// Turns the zero that session_get_bytes gives for success into true.
bool read(session_channel* c, void* v, short bytes, short type) {
    return session_get_bytes(c, static_cast<char*>(v), bytes, type) == 0;
}

// Skips what the token holds beyond the `used` data bytes read from it.
bool skip_rest(session_channel* c, const token_header* h, SInt32 used) {
    // The count is passed as a short, so long data is skipped in parts: 40000 bytes left go as
    // 32766 and 7234. With nothing left the loop does not run.
    for (SInt32 n = h->length - 8 - used; n > 0;) {
        const short part = short(n > 32766 ? 32766 : n);
        if (session_get_bytes(c, nullptr, part, kElementBytes)) return false;
        n -= part;
    }
    return true;
}

// A fixed-size token's data; a shorter token fails, a longer one has the rest skipped.
bool read_shorts(session_channel* c, const token_header* h, SInt16* v, short count) {
    // Seven shorts ask for 14 bytes. The check comes first, so that nothing is read from a token
    // that is too short.
    if (!token_has_data(h, 2 * count)) return false;
    return read(c, v, short(2 * count), kElementShorts) && skip_rest(c, h, 2 * count);
}

void skip_elements(session_channel* c, short bytes) {
    session_get_bytes(c, nullptr, bytes, kElementBytes);
}

void alert(short n) {
    if (script_services().stop_alert) script_services().stop_alert(n);
}

// Turns a length-prefixed string into a C string; the format takes the keyword first, then the
// text. The length byte is at most 255, so the text and its closing zero fit s, and with the
// longest keyword used here the result still fits line.
void output(const char* format, const char* keyword, const unsigned char* pascal) {
    char s[256];
    std::memcpy(s, pascal + 1, pascal[0]);
    s[pascal[0]] = 0;
    char line[320];
    std::snprintf(line, sizeof line, format, keyword, s);
    script_output(line);
}

// The handlers of the Pascal-string tokens: artist, playback by name, instruction.
bool pascal_token(short mode, session_channel* c, token_header* h, char** text, short token,
                  const char* keyword, short label, script_handler self,
                  void (*play)(const unsigned char*, playback_state*, bool*)) {
    // Room for the length byte and 255 characters.
    unsigned char s[256] = {};
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            // Of the three tokens only the artist's lets the step continue; the other two are
            // registered with no requirement at all.
            register_token(token, self, token == kArtistToken ? kStepGoesOn : 0);
            return true;
        case kScriptTextToToken:
            if (!text || !input_qstring(text, s) || !assure_eol(text)) return false;
            rec_pascal_string_direct(c, token, s);
            return true;
        case kScriptTokenToText:
            if (session_get_pstring(c, h, s)) return false;
            output("%s \"%s\"\n", keyword, s);
            return true;
        case kScriptPlay: {
            if (session_get_pstring(c, h, s)) return false;
            // play reports failure through ok. The artist and instruction handlers pass no play
            // function, so their string is read and dropped.
            bool ok = true;
            if (play) play(s, state_of(text), &ok);
            return ok;
        }
        case kScriptListElements:
            if (h->length > 8) {
                // The element covers the length byte and the text, at most 1 + 255 bytes.
                add_sl_pascal_string(label, get_session_offset(c),
                                     short(h->length - 8 > 256 ? 256 : h->length - 8));
            }
            return skip_token(c, h);
        default:
            return true;
    }
}

// Starts another script of the current library from within a playback. The states linked through
// outer are counted first: with 12 in the chain the name is not even looked up, so scripts that
// play each other by name cannot nest without end.
void play_named(const unsigned char* name, playback_state* state, bool* ok) {
    int depth = 0;
    for (playback_state* s = global_pbs; s; s = s->outer) ++depth;
    if (depth >= kMaxNesting) {
        alert(kNestingAlert);
        // Every level stops: an outer one would only nest again and again meet the limit.
        aborted = true;
        *ok = false;
        return;
    }
    short id = -1;
    // Storage type 1 looks the name up in the session's script file, other types among the 'RECS'
    // chunks. With no script file the id stays -1 and nothing is played.
    if (session_storage_type == 1) {
        if (scr_file* file = GetSessionScriptFile()) id = lookup_named_script(file, name);
    } else {
        id = find_named_stream_chunk(GetSessionRsrcid(), 'RECS', name);
    }
    // A name the library does not hold is passed over.
    if (id >= 0) playback_init(id, state ? state->mode : 1);
}

bool time_token(short mode, session_channel* c, token_header* h, char** text, short token,
                const char* keyword, script_handler self) {
    script_date_time t{};
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, kStepGoesOn);
            return true;
        case kScriptTextToToken: {
            if (!text || !string2DTR(text, &t) || !assure_eol(text)) return false;
            const token_writer w{c};
            // 8 header bytes and seven shorts of 2 bytes make 22.
            w.header(token, 22);
            w.put(&t, 14, kElementShorts);
            return true;
        }
        case kScriptTokenToText: {
            // The struct is filled as if it were an array of seven shorts starting at year, so the
            // order and type of its fields must stay as they are.
            if (!read_shorts(c, h, &t.year, 7)) return false;
            unsigned char s[256];
            DTR2string(t, s);
            output("%s %s\n", keyword, s);
            return true;
        }
        case kScriptPlay:
            // Playback does nothing with the time; reading it moves the channel past the token.
            return read_shorts(c, h, &t.year, 7);
        case kScriptListElements: {
            // One row per short in stored order: label, lowest and highest value. Weekdays start
            // at 1 because string2DTR stores tm_wday + 1.
            static const short bounds[7][3] = {{237, 1904, 2040}, {238, 1, 12}, {239, 1, 31},
                                               {240, 0, 23},      {241, 0, 59}, {242, 0, 59},
                                               {243, 1, 7}};
            if (!token_has_data(h, 14)) return false;
            // Each element takes the offset of its own value, so the skip of 2 bytes has to come
            // after add_sl_short.
            for (const auto& b : bounds) {
                add_sl_short(b[0], get_session_offset(c), b[1], b[2]);
                skip_elements(c, 2);
            }
            return skip_rest(c, h, 14);
        }
        default:
            return true;
    }
}

// A null brush leaves the brush seed as it is, the case of a token with a single seed.
void set_random_state(SInt32 generator, const SInt32* brush) {
    set_rnd_seed(generator);
    random_going = true;
    if (brush && script_services().set_brush_seed) script_services().set_brush_seed(*brush);
}

}  // namespace

// Writes a length-prefixed string with the length in text[0], capped at the 63 characters s can
// hold. Seconds and weekday are left out: 14:05:37 becomes "time 14:05".
void DTR2string(const script_date_time& t, unsigned char* text) {
    char s[64];
    const int n = std::snprintf(s, sizeof s, "date %04d-%02d-%02d time %02d:%02d", t.year,
                                t.month, t.day, t.hour, t.minute);
    text[0] = UInt8(n < 0 ? 0 : n > 63 ? 63 : n);
    std::memcpy(text + 1, s, text[0]);
}

// Starts from the present local time and replaces what the text gives, so "date" alone stands for
// now. It returns false only when that leading word is missing, and the result is then left
// untouched.
bool string2DTR(char** cursor, script_date_time* when) {
    if (!kw_next(cursor, "date")) return false;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    script_date_time t{SInt16(local.tm_year + 1900), SInt16(local.tm_mon + 1),
                       SInt16(local.tm_mday),        SInt16(local.tm_hour),
                       SInt16(local.tm_min),         SInt16(local.tm_sec),
                       SInt16(local.tm_wday + 1)};
    while (**cursor == ' ' || **cursor == '\t') ++*cursor;
    int y = 0, mo = 0, d = 0, used = 0;
    // %n does not add to the count of 3 but stores how many characters were used, 10 for
    // 1999-12-31. A month or day out of range keeps today's date and leaves the cursor where it
    // is.
    if (std::sscanf(*cursor, "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 && mo >= 1 && mo <= 12 &&
        d >= 1 && d <= 31) {
        std::tm day{};
        day.tm_year = y - 1900;
        day.tm_mon = mo - 1;
        day.tm_mday = d;
        // Noon keeps a clock change from shifting the day when mktime works out the weekday.
        // 1999-12-31 was a Friday, so tm_wday is 5 and weekday becomes 6.
        day.tm_hour = 12;
        std::mktime(&day);
        t.year = SInt16(y);
        t.month = SInt16(mo);
        t.day = SInt16(d);
        t.weekday = SInt16(day.tm_wday + 1);
        *cursor += used;
    }
    if (kw_optional(cursor, "time")) {
        while (**cursor == ' ' || **cursor == '\t') ++*cursor;
        int hh = 0, mm = 0, ss = 0;
        used = 0;
        if (std::sscanf(*cursor, "%2d:%2d%n", &hh, &mm, &used) == 2 && hh >= 0 && hh <= 23 &&
            mm >= 0 && mm <= 59) {
            *cursor += used;
            int more = 0;
            // Seconds are optional. The colon and number are consumed only when in range;
            // otherwise ss goes back to 0, since sscanf may already have stored a larger value.
            if (std::sscanf(*cursor, ":%2d%n", &ss, &more) == 1 && ss >= 0 && ss <= 59)
                *cursor += more;
            else
                ss = 0;
            t.hour = SInt16(hh);
            t.minute = SInt16(mm);
            t.second = SInt16(ss);
        }
    }
    // A missing time is no error.
    err_code = 0;
    err_abort = false;
    *when = t;
    return true;
}

void rec_script_version_number(short version) {
    rec_script_version_number_direct(nullptr, version);
}

// The token is recorded first, and the value this returns is what the random tables are restarted
// from.
void rec_start_rnd() { restart_random_tables(rec_start_rnd_direct(nullptr)); }

// Passes its own address, which is what time_token registers; the wrappers around pascal_token do
// the same.
bool proc_start_time(short mode, session_channel* c, token_header* h, char** text, bool) {
    return time_token(mode, c, h, text, kStartTimeToken, "start_time", proc_start_time);
}

bool proc_end_time(short mode, session_channel* c, token_header* h, char** text, bool) {
    return time_token(mode, c, h, text, kEndTimeToken, "end_time", proc_end_time);
}

bool proc_artist_name(short mode, session_channel* c, token_header* h, char** text, bool) {
    return pascal_token(mode, c, h, text, kArtistToken, "artist_name", 244, proc_artist_name,
                        nullptr);
}

bool proc_playback(short mode, session_channel* c, token_header* h, char** text, bool) {
    return pascal_token(mode, c, h, text, kPlaybackToken, "playback_session", 245, proc_playback,
                        play_named);
}

bool proc_instruction_string(short mode, session_channel* c, token_header* h, char** text,
                             bool) {
    return pascal_token(mode, c, h, text, kInstructionToken, "instruction_string", 247,
                        proc_instruction_string, nullptr);
}

bool proc_playback_reference(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 r[4] = {0, 0, 0, 0};  // top, left, bottom, right
    switch (mode) {
        case kScriptRegister:
            register_keyword("playback_reference_rectangle", proc_playback_reference);
            register_token(kReferenceToken, proc_playback_reference,
                           kNeedsDocument | kStepGoesOn);
            return true;
        case kScriptTextToToken: {
            // The words must come in this order, which is also the order of the stored shorts and
            // of the Rect built from them.
            static const char* const names[4] = {"top", "left", "bottom", "right"};
            for (int i = 0; i < 4; ++i)
                if (!text || !kw_short(text, names[i], &r[i], -32767, 32767)) return false;
            if (!assure_eol(text)) return false;
            rec_playback_reference(c, Rect{r[0], r[1], r[2], r[3]});
            return true;
        }
        case kScriptTokenToText: {
            if (!read_shorts(c, h, r, 4)) return false;
            char line[128];
            std::snprintf(line, sizeof line,
                          "playback_reference_rectangle top %d left %d bottom %d right %d\n",
                          r[0], r[1], r[2], r[3]);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_shorts(c, h, r, 4)) return false;
            playback_state* s = state_of(text);
            Rect sel{};
            const bool rect = script_services().reference_rectangle &&
                              script_services().reference_rectangle(&sel);
            // A recorded rectangle of no width or height gives no scale: mapping stays off.
            if (s) {
                // Turned off first, so that without a usable pair of rectangles coordinates stay
                // unmapped and no scale of an earlier token goes on being applied.
                s->mapping_active = false;
                if (rect && r[3] != r[1] && r[2] != r[0]) {
                    // Multiplying by 65536 gives 16.16 fixed point: a left edge of 10 becomes
                    // 655360.
                    s->ref_origin_x = SInt32(r[1]) * 65536;
                    s->ref_origin_y = SInt32(r[0]) * 65536;
                    // Present size over recorded size, also in 16.16: 400 wide now against 200
                    // recorded gives 131072 (2.0), 50 high against 100 gives 32768 (0.5).
                    s->scale_x = FixRatio(short(sel.right - sel.left), short(r[3] - r[1]));
                    s->scale_y = FixRatio(short(sel.bottom - sel.top), short(r[2] - r[0]));
                    s->cur_origin_x = SInt32(sel.left) * 65536;
                    s->cur_origin_y = SInt32(sel.top) * 65536;
                    s->mapping_active = true;
                }
            }
            // Records the rectangle from the script and not the present one, and does so also when
            // mapping stays off.
            rec_playback_reference(nullptr, Rect{r[0], r[1], r[2], r[3]});
            return true;
        }
        case kScriptListElements:
            if (!token_has_data(h, 8)) return false;
            // Four labels for four shorts, 8 bytes in all, in the stored order top, left, bottom,
            // right.
            for (short label = 82; label <= 85; ++label) {
                add_sl_short(label, get_session_offset(c), 1, 0);
                skip_elements(c, 2);
            }
            return skip_rest(c, h, 8);
        default:
            return true;
    }
}

bool proc_view_rot_angle(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt32 v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("view_rot_angle", proc_view_rot_angle);
            register_token(kViewAngleToken, proc_view_rot_angle, kNeedsDocument);
            return true;
        case kScriptTextToToken: {
            long value = 0;
            if (!text || !kw_long(text, nullptr, &value, 1, 0) || !assure_eol(text)) return false;
            const token_writer w{c};
            // 8 header bytes and one value of 4 bytes.
            w.header(kViewAngleToken, 12);
            w.s32(SInt32(value));
            return true;
        }
        case kScriptTokenToText: {
            if (!token_has_data(h, 4) || !read(c, &v, 4, kElementLongs) || !skip_rest(c, h, 4))
                return false;
            // The raw 16.16 value, the form the line is read back in.
            char line[64];
            std::snprintf(line, sizeof line, "view_rot_angle %ld\n", long(v));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // The angle is read and dropped; the view is not turned here.
            return token_has_data(h, 4) && read(c, &v, 4, kElementLongs) && skip_rest(c, h, 4);
        case kScriptListElements:
            if (!token_has_data(h, 4)) return false;
            add_sl_slider_fixed(248, get_session_offset(c), 0, kFixedTwoPi, 1143, 5);
            skip_elements(c, 4);
            return skip_rest(c, h, 4);
        default:
            return true;
    }
}

bool proc_start_rnd(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt32 seeds[2] = {0, 0};
    // The length tells the two forms apart: 16 is a header and two seeds, and other lengths are
    // read as one seed. A token of 20 bytes thus gives one seed and has its last 8 bytes skipped.
    const bool two = h && h->length == kTwoSeedLength;
    const short count = two ? 2 : 1;
    switch (mode) {
        case kScriptRegister:
            register_keyword("start_random", proc_start_rnd);
            register_token(kStartRandomToken, proc_start_rnd, kStepGoesOn);
            return true;
        case kScriptTextToToken: {
            long generator = 0, brush = 0;
            if (!text || !kw_long(text, nullptr, &generator, 1, 0)) return false;
            bool has_brush = false;
            // A line that goes on after the first number holds a brush seed. The failed assure_eol
            // may have set err_abort, so it is cleared before the next number is read.
            if (!assure_eol(text)) {
                err_abort = false;
                if (!kw_long(text, nullptr, &brush, 1, 0) || !assure_eol(text)) return false;
                has_brush = true;
            }
            const SInt32 b = SInt32(brush);
            // The seeds go into the global state first, because rec_start_rnd_direct is given only
            // the channel.
            set_random_state(SInt32(generator), has_brush ? &b : nullptr);
            rec_start_rnd_direct(c);
            return true;
        }
        case kScriptTokenToText: {
            if (!token_has_data(h, 4 * count) || !read(c, seeds, short(4 * count), kElementLongs) ||
                !skip_rest(c, h, 4 * count))
                return false;
            char line[64];
            if (two)
                std::snprintf(line, sizeof line, "start_random %ld %ld\n", long(seeds[0]),
                              long(seeds[1]));
            else
                std::snprintf(line, sizeof line, "start_random %ld\n", long(seeds[0]));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!token_has_data(h, 4 * count) || !read(c, seeds, short(4 * count), kElementLongs) ||
                !skip_rest(c, h, 4 * count))
                return false;
            // Here too the seeds must be in place before rec_start_rnd, which takes none, records
            // the token and restarts the tables.
            set_random_state(seeds[0], two ? &seeds[1] : nullptr);
            rec_start_rnd();
            return true;
        case kScriptListElements:
            if (!token_has_data(h, 4 * count)) return false;
            for (short i = 0; i < count; ++i) {
                add_sl_long(246, get_session_offset(c), 1, 0);
                skip_elements(c, 4);
            }
            return skip_rest(c, h, 4 * count);
        default:
            return true;
    }
}

bool proc_is_lumivar_3(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("is_lumivar_3", proc_is_lumivar_3);
            register_token(kFormatToken, proc_is_lumivar_3, kStepGoesOn);
            return true;
        case kScriptTextToToken:
            rec_token_direct(c, kFormatToken);
            return true;
        case kScriptTokenToText:
            if (!skip_token(c, h)) return false;
            script_output("is_lumivar_3\n");
            return true;
        case kScriptPlay:
            if (!skip_token(c, h)) return false;
            // Marks the format as known but leaves the version fields alone, unlike
            // proc_script_version_number, which sets both.
            if (playback_state* s = state_of(text)) s->format_known = true;
            rec_token(kFormatToken);
            return true;
        case kScriptListElements:
            return skip_token(c, h);
        default:
            return true;
    }
}

bool proc_script_version_number(short mode, session_channel* c, token_header* h, char** text,
                                bool) {
    SInt16 v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("script_version_number", proc_script_version_number);
            register_token(kScriptVersionToken, proc_script_version_number, kStepGoesOn);
            return true;
        case kScriptTextToToken:
            // A version of 0 or one above kScriptVersionNumber is outside the limits given for the
            // text form.
            if (!text || !kw_short(text, "version", &v, 1, kScriptVersionNumber) ||
                !assure_eol(text))
                return false;
            rec_script_version_number_direct(c, v);
            return true;
        case kScriptTokenToText: {
            if (!read_shorts(c, h, &v, 1)) return false;
            char line[64];
            std::snprintf(line, sizeof line, "script_version_number version %d\n", v);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_shorts(c, h, &v, 1)) return false;
            if (playback_state* s = state_of(text)) {
                s->script_version = s->recorded_version = v;
                s->format_known = true;
            }
            rec_script_version_number(v);
            // Needed from version 6 on: a script of version 5 does not ask for these brushes, and
            // without the service the step is left out.
            if (v >= 6 && script_services().assure_version6_brushes)
                script_services().assure_version6_brushes();
            return true;
        }
        case kScriptListElements:
            if (!token_has_data(h, 2)) return false;
            add_sl_short(446, get_session_offset(c), 1, kScriptVersionNumber);
            skip_elements(c, 2);
            return skip_rest(c, h, 2);
        default:
            return true;
    }
}

// Has to run before initialize_scripts for these handlers to take their rows, and only once: a
// second call would install each handler twice, and the second round would meet alert 461. The
// count passed must match the list.
void install_header_token_scripts() {
    static const script_handler handlers[] = {
        proc_start_time,     proc_end_time,         proc_artist_name,
        proc_playback,       proc_playback_reference, proc_view_rot_angle,
        proc_instruction_string, proc_start_rnd,    proc_is_lumivar_3,
        proc_script_version_number};
    add_script_handlers(handlers, 10);
}
