/*
 * Carries the pattern and nozzle state through the script modes: one handler per command registers
 * its keyword and token, turns text into a token and back, and plays it. Four commands carry no
 * values and share one helper, the two scale sliders go through long_member, and pattern_options
 * reads and writes its own two-value token. Handlers get their values from the session channel in
 * the order the writer put them there, so both sides of a token have to change together. Playing
 * ends in calls that change the current pattern, nozzle or document, with the global playback
 * state consulted for scales.
 */
#include "materials/PatternScripts.h"

#include <algorithm>
#include <cstdio>

#include "brushes/controls/MemberScripts.h"
#include "materials/CurrentPattern.h"
#include "materials/LibraryCheckout.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// A pattern_options token is 14 bytes long: the 8-byte header, a 2-byte type and a 4-byte offset.
constexpr SInt32 kHeader = 8, kOptionsLength = kHeader + 6;
// The list elements: the type's radio buttons and the offset's and scales' sliders.
constexpr short kTypeElement = 377, kOffsetElement = 380, kPatternScaleElement = 342, kNozzleScaleElement = 339;

// The type goes before the offset, the order read_options takes them in. A null channel comes from
// rec_pattern_options and stands for all recording channels.
void put_options(session_channel* channel, SInt16 type_value, SInt32 offset) {
    const token_writer w{channel};
    w.header(kPatternOptionsToken, kOptionsLength);
    w.s16(type_value);
    w.s32(offset);
}

// The token's type value and offset; false for a token of another length or values out of range.
bool read_options(session_channel* c, const token_header* h, SInt16& type_value, SInt32& offset) {
    // The length is tested before anything is read, so a token of another layout is refused with
    // the channel not yet advanced. The outputs may already be changed when a later test fails, so
    // callers use them only on true.
    if (!c || !h || h->length != kOptionsLength) return false;
    if (session_get_bytes(c, reinterpret_cast<char*>(&type_value), 2, kElementShorts) != 0) return false;
    if (session_get_bytes(c, reinterpret_cast<char*>(&offset), 4, kElementLongs) != 0) return false;
    return type_value >= 0 && type_value <= 2 && offset >= 0 && offset <= kUnitScale;
}

// Runs the modes of a command whose token is a header alone. Text is accepted only if nothing
// follows the keyword on its line. A mode not listed here counts as success, and play receives
// false.
bool bare(short mode, session_channel* c, char** text, const char* keyword, short token, script_handler self,
          void (*play)(bool), short requirements = 2) {
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, requirements);
            return true;
        case kScriptTextToToken:
            if (!text || !assure_eol(text)) return false;
            rec_token_direct(c, token);
            return true;
        case kScriptTokenToText:
            script_output((std::string(keyword) + "\n").c_str());
            return true;
        case kScriptPlay:
            play(false);
            return true;
        default:
            return true;
    }
}

// Whether the playing script is being applied to a movie's frames.
bool playing_on_frames(char** text) {
    // With a text the state is looked up for that script, otherwise the global one is used; no
    // state at all means false.
    const playback_state* state = text ? playing_state(text) : global_pbs;
    return state && state->mode == 3;
}

long clamp_scale(long v) { return std::clamp(v, kSmallestPatternScale, kLargestPatternScale); }

// A scale played while the script maps its reference rectangle onto the selection grows with
// the mapping, as the pattern and nozzle a played change chooses do; then held to the range.
long played_scale(long v) {
    // The mapping's scale is 16.16 fixed point, so a scale_x of 131072 doubles the value: 32768
    // becomes 65536 before clamping. The product is formed in double because it could overflow a
    // 32-bit long. Without an active mapping, or with a scale_x of zero or less, the value is only
    // clamped.
    const playback_state* pbs = global_pbs;
    if (pbs && pbs->mapping_active && pbs->scale_x > 0) v = long(double(v) * double(pbs->scale_x) / 65536.0);
    return clamp_scale(v);
}

}  // namespace

void rec_pattern_options_direct(session_channel* channel) {
    if (!GetCurrentPatternFromLibrary()) return;
    put_options(channel, get_pattern_type(), SInt32(GetPatternOffset()));
}

void rec_pattern_options() { rec_pattern_options_direct(nullptr); }

bool proc_pattern_options(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 type_value = 0;
    SInt32 offset = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("pattern_options", proc_pattern_options);
            register_token(kPatternOptionsToken, proc_pattern_options, 1);
            return true;
        case kScriptTextToToken: {
            long fixed = 0;
            // The whole line is parsed before anything is written, so a bad keyword, an
            // out-of-range value or trailing text leaves no partial token in the channel.
            if (!c || !text || !kw_short(text, "pattern_type", &type_value, 0, 2) ||
                !kw_fixed(text, "offset", &fixed, 0.0, 1.0) || !assure_eol(text))
                return false;
            put_options(c, type_value, SInt32(fixed));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_options(c, h, type_value, offset)) return false;
            char line[80];
            // Three decimals are kept, so an offset of 21845 is written as 0.333 and loses its
            // lowest bits on the way through text.
            std::snprintf(line, sizeof line, "pattern_options pattern_type %d offset %5.3f\n", int(type_value),
                          double(offset) / 65536.0);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_options(c, h, type_value, offset)) return false;
            set_pat_offset(offset);
            set_pattern_type(type_value);
            return true;
        case kScriptListElements: {
            // The position is taken before read_options moves the channel on. It addresses the
            // type, and the offset lies 2 bytes further because the type is a short. The three
            // radio buttons match the type values 0 to 2.
            const long at = get_session_offset(c);
            add_sl_radio_buttons(kTypeElement, at, 3);
            add_sl_slider_fixed(kOffsetElement, at + 2, 0, kUnitScale, 0x28F, 3);
            return read_options(c, h, type_value, offset);
        }
        default:
            return true;
    }
}

bool proc_toggle_pattern(short mode, session_channel* c, token_header*, char** text, bool) {
    // Play is handled here because it needs the script's text to tell whether movie frames are
    // being worked on, which the helper's play callback is not given. The other modes go to the
    // helper, so toggle_pattern is passed but not reached through it.
    if (mode == kScriptPlay) {
        play_document_pattern(true, playing_on_frames(text));
        return true;
    }
    return bare(mode, c, text, "toggle_pattern", kTogglePatternToken, proc_toggle_pattern, toggle_pattern);
}

bool proc_define_pattern(short mode, session_channel* c, token_header*, char** text, bool) {
    // As for toggle_pattern, but with false as the first argument to play_document_pattern.
    if (mode == kScriptPlay) {
        play_document_pattern(false, playing_on_frames(text));
        return true;
    }
    return bare(mode, c, text, "define_pattern", kDefinePatternToken, proc_define_pattern, do_define_pattern);
}

// The check-outs carry nothing: the current item is checked out when played (the nozzle's
// scale still asked for).
bool proc_check_out_nozzle(short mode, session_channel* c, token_header*, char** text, bool) {
    return bare(mode, c, text, "check_out_nozzle", kCheckOutNozzleToken, proc_check_out_nozzle,
                [](bool) { check_out_nozzle(); }, 0);
}

bool proc_check_out_pattern(short mode, session_channel* c, token_header*, char** text, bool) {
    return bare(mode, c, text, "check_out_pattern", kCheckOutPatternToken, proc_check_out_pattern,
                [](bool) { check_out_pattern(); }, 0);
}

bool proc_pattern_scale_slider(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "pattern_scale_slider", kPatternScaleParameter, proc_pattern_scale_slider, 3,
                       [](long v) {
                           // The scale is stored first because pat_scale_respond takes no value
                           // and can only act on what is already set.
                           set_pattern_scale(played_scale(v));
                           pat_scale_respond();
                       },
                       [](long offset) {
                           add_sl_slider_fixed(kPatternScaleElement, offset, kSmallestPatternScale, kLargestPatternScale,
                                               0x28F, 3);
                       });
}

bool proc_nozzle_scale_slider(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "nozzle_scale_slider", kNozzleScaleParameter, proc_nozzle_scale_slider, 3,
                       [](long v) {
                           set_nozzle_scale(played_scale(v));
                           noz_scale_respond();
                       },
                       [](long offset) {
                           add_sl_slider_fixed(kNozzleScaleElement, offset, kSmallestPatternScale, kLargestPatternScale,
                                               0x28F, 3);
                       });
}

void install_pattern_scripts() {
    static const script_handler handlers[] = {proc_pattern_options, proc_toggle_pattern, proc_define_pattern,
                                              proc_pattern_scale_slider, proc_nozzle_scale_slider,
                                              proc_check_out_nozzle, proc_check_out_pattern};
    // The count is written by hand, so a handler added to the array is not installed until the 7
    // is raised with it.
    add_script_handlers(handlers, 7);
}
