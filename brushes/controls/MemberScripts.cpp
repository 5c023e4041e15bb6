/*
 * Carries out the script modes for brush-control members that hold a single value, so that a
 * member's handler only supplies its keyword, parameter number, playback and list-element
 * functions. The mode selects one step: registering, parsing text, printing, playing or listing.
 * Two-byte and four-byte values have one function each, and both report failure as false.
 */
#include "brushes/controls/MemberScripts.h"

#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"

bool short_member(short mode, session_channel* c, char** text, const char* keyword, short parameter,
                  script_handler self, MemberForm form, void (*play)(short), void (*elements)(long)) {
    SInt16 v = 0;
    const bool box = form == MemberForm::CheckBox;
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_parameter_number(parameter, self, false);
            return true;
        case kScriptTextToToken:
            if (!c || !text) return false;
            // Parses the text after the keyword; the form must match the one used for printing
            // below.
            return box ? input_checkbox(c, *text, parameter) : input_short_parameter(c, *text, parameter);
        case kScriptTokenToText:
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
            if (box)
                output_check_box(keyword, v);
            else
                output_popup(keyword, v);
            return true;
        case kScriptPlay:
            // A nonzero result means the read failed, so play never runs with the initial zero.
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
            play(v);
            return true;
        case kScriptListElements:
            // The offset is taken before the read below moves past the value, so the element
            // refers to where the value starts.
            elements(get_session_offset(c));
            return session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts) == 0;
        default:
            return true;
    }
}

// Follows short_member with 16.16 values. Type affects only how the number is parsed and printed;
// play receives it unscaled, so 1.5 arrives as 98304.
bool long_member(short mode, session_channel* c, char** text, const char* keyword, short parameter,
                 script_handler self, short type, void (*play)(long), void (*elements)(long)) {
    SInt32 v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_parameter_number(parameter, self, true);
            return true;
        case kScriptTextToToken:
            return c && text && input_long_parameter(c, *text, parameter, type);
        case kScriptTokenToText:
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementFixed)) return false;
            output_slider_change(keyword, v, type);
            return true;
        case kScriptPlay:
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementFixed)) return false;
            play(v);
            return true;
        case kScriptListElements:
            elements(get_session_offset(c));
            return session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementFixed) == 0;
        default:
            return true;
    }
}
