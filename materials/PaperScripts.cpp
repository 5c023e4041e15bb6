#include "materials/PaperScripts.h"

#include <cstdio>
#include <cstring>

#include "brushes/controls/MemberScripts.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperTexture.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

const PaperScriptServices* gServices = nullptr;

// The list labels of the library's and the paper's name, and of the settings.
constexpr short kLibraryLabel = 225, kPaperLabel = 226, kSliderLabel = 231, kInvertLabel = 230,
                kDirectionalLabel = 504;

short padded(const unsigned char* s) { return short((s[0] + 2) & ~1); }

void put_change(session_channel* channel, ConstStr255Param library, ConstStr255Param paper) {
    const token_writer w{channel};
    w.header(kPaperChangeToken, 8 + padded(library) + padded(paper));
    w.pstring(library);
    w.pstring(paper);
}

// The two names of a change token; false when the token does not hold them both.
bool read_names(session_channel* c, const token_header* h, Str255 library, Str255 paper) {
    if (!c || !h || !token_has_data(h, 4)) return false;
    SInt32 left = h->length - 8;
    for (unsigned char* s : {library, paper}) {
        // The length byte is trusted only as far as the token reaches.
        if (session_get_pstring2(c, s)) return false;
        left -= padded(s);
        if (left < 0) return false;
    }
    return left == 0 || session_get_bytes(c, nullptr, short(left), kElementBytes) == 0;
}

bool same(ConstStr255Param a, ConstStr255Param b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

std::string text_of(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Makes the named library and paper current, as a played change does.
bool play_change(ConstStr255Param library, ConstStr255Param paper) {
    if (!same(library, grain_file_name)) {
        const std::string path = gServices && gServices->library_path ? gServices->library_path(text_of(library)) : "";
        if (path.empty() || !open_paper_library(path)) return false;
    }
    if (!same(paper, cur_grain_name) && !set_paper(paper)) return false;
    rec_paper_change(grain_file_name, cur_grain_name);
    return true;
}

void reload() { load_fill_pattern(cur_grain_name); }

void slider_elements(long offset) { add_sl_slider_fixed(kSliderLabel, offset, 0x4000, 0x40000, 1, 3); }

bool proc_scale_slider(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "scale_slider", kPaperScaleParameter, proc_scale_slider, 3,
                       [](long v) {
                           set_paper_scale(Fixed(v));
                           reload();
                           rec_long_parameter_change(kPaperScaleParameter, paper_scale);
                       },
                       slider_elements);
}

bool proc_pp_contrast_slider(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "paper_contrast_slider", kPaperContrastParameter, proc_pp_contrast_slider, 3,
                       [](long v) {
                           set_paper_contrast(Fixed(v));
                           reload();
                           rec_long_parameter_change(kPaperContrastParameter, paper_contrast);
                       },
                       slider_elements);
}

bool proc_pp_brightness_slider(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "paper_brightness_slider", kPaperBrightnessParameter,
                       proc_pp_brightness_slider, 3,
                       [](long v) {
                           set_paper_brightness(Fixed(v));
                           reload();
                           rec_long_parameter_change(kPaperBrightnessParameter, paper_brightness);
                       },
                       slider_elements);
}

bool proc_dirgrain_checkbox(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "directional_grain", kDirectionalGrainParameter, proc_dirgrain_checkbox,
                        MemberForm::CheckBox,
                        [](short v) {
                            set_directional_grain(v != 0);
                            rec_short_parameter_change(kDirectionalGrainParameter, v);
                        },
                        [](long offset) { add_sl_check_box(kDirectionalLabel, offset); });
}

bool proc_invert_check_box(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "grain_inverted", kGrainInvertedParameter, proc_invert_check_box,
                        MemberForm::CheckBox,
                        [](short v) {
                            set_grain_inverted(v);
                            rec_short_parameter_change(kGrainInvertedParameter, v);
                        },
                        [](long offset) { add_sl_check_box(kInvertLabel, offset); });
}

}  // namespace

void install_paper_script_services(const PaperScriptServices* services) { gServices = services; }

void rec_paper_change(ConstStr255Param library, ConstStr255Param paper) {
    if (library && paper) put_change(nullptr, library, paper);
}

void rec_paper_change_direct(session_channel* channel, ConstStr255Param library, ConstStr255Param paper) {
    if (channel && library && paper) put_change(channel, library, paper);
}

void rec_paper_state_direct(session_channel* channel) {
    if (!channel || !cur_grain_name[0]) return;
    rec_paper_change_direct(channel, grain_file_name, cur_grain_name);
    rec_short_parameter_change_direct(channel, kGrainInvertedParameter, grain_inverted ? 1 : 0);
    rec_short_parameter_change_direct(channel, kDirectionalGrainParameter, directional_grain ? 1 : 0);
    rec_long_parameter_change_direct(channel, kPaperScaleParameter, paper_scale);
    rec_long_parameter_change_direct(channel, kPaperBrightnessParameter, paper_brightness);
    rec_long_parameter_change_direct(channel, kPaperContrastParameter, paper_contrast);
}

bool proc_paper_change(short mode, session_channel* c, token_header* h, char** text, bool) {
    Str255 library = {0}, paper = {0};
    switch (mode) {
        case kScriptRegister:
            register_keyword("texture", proc_paper_change);
            register_token(kPaperChangeToken, proc_paper_change, 513);
            return true;
        case kScriptTextToToken:
            if (!c || !text || !input_qstring(text, library) || !input_qstring(text, paper) || !assure_eol(text))
                return false;
            put_change(c, library, paper);
            return true;
        case kScriptTokenToText: {
            if (!read_names(c, h, library, paper)) return false;
            char line[600];
            std::snprintf(line, sizeof line, "texture \"%s\" \"%s\"\n", text_of(library).c_str(), text_of(paper).c_str());
            script_output(line);
            return true;
        }
        case kScriptPlay:
            return read_names(c, h, library, paper) && play_change(library, paper);
        case kScriptListElements: {
            const long at = get_session_offset(c);
            if (!read_names(c, h, library, paper)) return false;
            add_sl_pascal_string(kLibraryLabel, at, padded(library));
            add_sl_pascal_string(kPaperLabel, at + padded(library), padded(paper));
            return true;
        }
        default:
            return true;
    }
}

void install_paper_scripts() {
    static const script_handler handlers[] = {proc_paper_change,       proc_scale_slider,      proc_pp_contrast_slider,
                                              proc_pp_brightness_slider, proc_dirgrain_checkbox, proc_invert_check_box};
    add_script_handlers(handlers, 6);
}
