/*
 * Carries the paper name change, the full paper record, the paper origin and the paper settings
 * between live state, session tokens and script text. A handler is called with a mode: it
 * registers its keyword and token, turns text into a token, turns a token into text, plays the
 * token or lists its fields for display. Playing applies the values to the shared paper globals
 * and then calls the recording functions, so a script played during a recording is recorded again
 * as it took effect. In a self-contained recording the body token comes before the change token,
 * because playback has to add the paper before the change looks for it. Library names travel in
 * script form and are turned back into file form before they are compared with grain_file_name.
 */
#include "materials/PaperScripts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brushes/controls/MemberScripts.h"
#include "materials/GradientScripts.h"
#include "materials/LibraryKinds.h"
#include "materials/LostItems.h"
#include "materials/MaterialBodies.h"
#include "materials/PaperControls.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperState.h"
#include "materials/PaperTexture.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/EndianFlippers.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

const PaperScriptServices* gServices = nullptr;

// The list labels of the library's and the paper's name, and of the settings.
constexpr short kLibraryLabel = 225, kPaperLabel = 226, kSliderLabel = 231, kInvertLabel = 230,
                kDirectionalLabel = 504, kOperationLabel = 227, kRowLabel = 228, kColumnLabel = 229;

// Token lengths and the offsets given to the list both count a name by this size, so it has to
// agree with what the token writer's pstring puts out.
short padded(const unsigned char* s) { return padded_name_size(s); }

std::string text_of(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// A copy of a library name in the form scripts carry it (script), or as its file is named.
struct LibraryName {
    Str255 text{0};
    LibraryName(ConstStr255Param name, bool script) {
        // The conversion works in place, so it gets its own copy of the length byte and the text.
        // Where a temporary is passed as an argument, its text lasts until that call returns,
        // which is long enough for writing a token.
        std::memcpy(text, name, size_t(name[0]) + 1);
        if (script)
            Common2Mac_grain_library(text);
        else
            Mac2Common_grain_library(text);
    }
};

// Also handed to read_material_body as its callback. Silent as long as no services with a
// stop_alert are installed.
void no_memory() {
    if (gServices && gServices->stop_alert) gServices->stop_alert(11);
}

// The named paper of the current library as files hold it (big-endian), an old-style one made
// an 8-bit record first; empty when it cannot be read.
std::vector<UInt8> stored_body(ConstStr255Param paper) {
    // An empty result stands for failure, so callers test for it before they write a body. The
    // handle belongs to this function and is disposed on the paths that got one; the bytes
    // returned are a copy.
    std::vector<UInt8> out;
    Handle r = get_paper_handle_by_name(paper);
    if (!r) return out;
    if (grain_old_style) {
        // The converted record is a new handle, so the old one goes at once, even when the
        // conversion gave nothing.
        Handle eight = paper_record_to_8bit(r);
        DisposeHandle(r);
        r = eight;
        if (!r) return out;
    }
    if (paper_record_valid(r, false))
        out.assign(reinterpret_cast<UInt8*>(*r), reinterpret_cast<UInt8*>(*r) + GetHandleSize(r));
    DisposeHandle(r);
    // The last argument says that the bytes are in native order now, so they come out big-endian.
    // The flip works on the copy, after the validity check has seen the record in native order.
    CoreEndianFlipData(kCoreEndianResourceManagerDomain, kPaperRecordType, 0, out.data(), UInt32(out.size()), true);
    return out;
}

void put_grain_position(session_channel* channel, SInt16 operation, SInt16 row, SInt16 column) {
    const token_writer w{channel};
    // 14 is the 8 bytes of the header plus three shorts of 2 bytes. read_grain_position refuses
    // other lengths, so a field added here must be added there and in the list offsets too.
    w.header(kGrainPositionToken, 14);
    w.s16(operation);
    w.s16(row);
    w.s16(column);
}

// Fills v with operation, row and column in that order. A null session or header, a wrong length
// or a failed read gives false.
bool read_grain_position(session_channel* c, const token_header* h, SInt16 v[3]) {
    if (!c || !h || h->length != 14) return false;
    return session_get_bytes(c, reinterpret_cast<char*>(v), 6, kElementShorts) == 0;
}

bool proc_grain_position_change(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 v[3] = {0, 0, 0};
    switch (mode) {
        case kScriptRegister:
            register_keyword("grain_position", proc_grain_position_change);
            register_token(kGrainPositionToken, proc_grain_position_change, 1);
            return true;
        case kScriptTextToToken: {
            long op = 0, row = 0, column = 0;
            // The upper bound of 30000 lies below the 32767 a SInt16 can hold, so the casts
            // further down lose nothing.
            if (!c || !text || !kw_long(text, "oper", &op, 0, 2) || !kw_long(text, "row", &row, 0, 30000)) return false;
            // Written "column"; older lines say "col".
            while (**text == ' ' || **text == '\t') ++*text;
            // The long word is tested because "col" is also the start of "column". "column 5"
            // matches on six characters and is read as "column"; "col 5" differs at the fourth and
            // is read as "col".
            const bool long_word = std::strncmp(*text, "column", 6) == 0;
            if (!kw_long(text, long_word ? "column" : "col", &column, 0, 30000) || !assure_eol(text)) return false;
            put_grain_position(c, SInt16(op), SInt16(row), SInt16(column));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_grain_position(c, h, v)) return false;
            char line[100];
            // Uses the same keywords in the same order as the text mode reads them, so a printed
            // line can be read back.
            std::snprintf(line, sizeof line, "grain_position oper %d row %d column %d\n", v[0], v[1], v[2]);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_grain_position(c, h, v)) return false;
            // Row and column become the paper origin. The operation changes nothing here and is
            // just recorded again with them.
            grain_row_org = v[1];
            grain_col_org = v[2];
            rec_grain_position_change(v[0], v[1], v[2]);
            return true;
        case kScriptListElements: {
            // Taken before the read, which moves the session on. From this offset the operation
            // lies at 0, the row at 2 and the column at 4.
            const long at = get_session_offset(c);
            add_sl_short(kOperationLabel, at, 0, 2);
            add_sl_short(kRowLabel, at + 2, 1, 0);
            add_sl_short(kColumnLabel, at + 4, 1, 0);
            return read_grain_position(c, h, v);
        }
        default:
            return true;
    }
}

// In text the body is a line with the two names and the size, followed by the record as hex. Text
// and put_material_body use big-endian bytes, while read_material_body hands the record back in
// native order.
bool proc_paper_body(short mode, session_channel* c, token_header* h, char** text, bool) {
    Str255 library = {0}, paper = {0};
    std::vector<UInt8> data;
    switch (mode) {
        case kScriptRegister:
            register_keyword("paper_body", proc_paper_body);
            register_token(kPaperBodyToken, proc_paper_body, 1);
            return true;
        case kScriptTextToToken: {
            long size = 0;
            if (!c || !text || !input_qstring(text, library) || !input_qstring(text, paper) ||
                !kw_long(text, "size", &size, 0, kLargestMaterialBody) || !assure_eol(text))
                return false;
            std::string bytes;
            // A size of 0 has no hex after it, so nothing is read and an empty body is written.
            if (size > 0 && !read_hex_data(bytes, size)) return false;
            put_material_body(c, kPaperBodyToken, LibraryName(library, true).text, paper,
                              std::vector<UInt8>(bytes.begin(), bytes.end()));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_material_body(c, h, kPaperRecordType, library, paper, data, no_memory)) return false;
            // Back to big-endian for the text, since the text mode passes its hex on to
            // put_material_body without a flip.
            CoreEndianFlipData(kCoreEndianResourceManagerDomain, kPaperRecordType, 0, data.data(), UInt32(data.size()), true);
            char line[600];
            // Two names of at most 255 characters make 510, and the fixed words, quotes and size
            // add fewer than 60, so the line fits in 600.
            std::snprintf(line, sizeof line, "paper_body \"%s\" \"%s\" size %ld\n", text_of(library).c_str(),
                          text_of(paper).c_str(), long(data.size()));
            script_output(line);
            write_hex_data(reinterpret_cast<const char*>(data.data()), data.size(), 64);
            return true;
        }
        case kScriptPlay: {
            if (!read_material_body(c, h, kPaperRecordType, library, paper, data, no_memory)) return false;
            Handle record = NewHandle(Size(data.size()));
            if (!record) {
                no_memory();
                return false;
            }
            if (!data.empty()) std::memcpy(*record, data.data(), data.size());
            // A body that is no paper record is not stored: the change after it finds what it can.
            if (paper_record_valid(record, false)) assure_paper(false, library, paper, record);
            // The handle is still owned here after assure_paper, so it is disposed whether the
            // record was stored or not.
            DisposeHandle(record);
            return true;
        }
        case kScriptListElements: {
            // In a body token the library name begins 2 bytes into the data, unlike the change
            // token, where it comes first.
            const long at = get_session_offset(c) + 2;
            // The names must be read before the elements are added, because the paper's offset
            // depends on the size of the library name.
            if (!read_material_body(c, h, kPaperRecordType, library, paper, data, no_memory)) return false;
            add_sl_pascal_string(kLibraryLabel, at, padded(library));
            add_sl_pascal_string(kPaperLabel, at + padded(library), padded(paper));
            return true;
        }
        default:
            return true;
    }
}

// Expects the library name in script form already. A null channel means the recording channels as
// a whole, which is how rec_paper_change calls it.
void put_change(session_channel* channel, ConstStr255Param library, ConstStr255Param paper) {
    const token_writer w{channel};
    w.header(kPaperChangeToken, 8 + padded(library) + padded(paper));
    w.pstring(library);
    w.pstring(paper);
}

// The two names of a change token; false when the token does not hold them both.
bool read_names(session_channel* c, const token_header* h, Str255 library, Str255 paper) {
    if (!c || !h || !token_has_data(h, 4)) return false;
    // Data left after the 8 header bytes; read_material_names lowers it by what the names take.
    // With a length of 40 there are 32 bytes, and names that take 28 leave 4 to pass over, so that
    // the session ends up behind the token.
    SInt32 left = h->length - 8;
    if (!read_material_names(c, left, library, paper)) return false;
    return left == 0 || session_get_bytes(c, nullptr, short(left), kElementBytes) == 0;
}

// An exact comparison of bytes, so case counts. The lengths are compared first, which keeps memcmp
// inside both names.
bool same(ConstStr255Param a, ConstStr255Param b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// Rebuilds the pattern of the current paper. Call it after a setting has been stored, since the
// pattern is made from the settings.
void reload() { load_fill_pattern(cur_grain_name); }

// Makes the named library and paper current, as a played change does. A script older than
// version 7 named its papers otherwise and ends the playback; a paper that is not there is left
// to the painter, who goes on without it or ends the playback. A legacy paper name is replaced
// by its key when the library holds the paper under that.
bool play_change(ConstStr255Param script_library, unsigned char* paper) {
    // Two kinds of failure leave here: with aborted set the playback ends, while a plain false, as
    // from select_paper, reports just this token as failed.
    if (pre_ver7_script_playing(global_pbs)) {
        aborted = true;
        return false;
    }
    if (!assure_paper(true, script_library, paper, nullptr)) {
        if (!handle_lost_lib_item(kPaperLibrary, text_of(paper), 0)) {
            aborted = true;
            return false;
        }
    } else {
        // grain_file_name is in file form, so the script's name has to be converted before the
        // comparison; otherwise an open library could look like another one and be opened again.
        const LibraryName file(script_library, false);
        ConstStr255Param library = file.text;
        if (!same(library, grain_file_name)) {
            const std::string path =
                gServices && gServices->library_path ? gServices->library_path(text_of(library)) : "";
            // An empty path covers missing services as well as a library whose place is not known.
            if (path.empty() || !open_grain_file(path)) {
                aborted = true;
                return false;
            }
            // Has to follow the opening and come before select_paper, which looks for the paper in
            // the library now open.
            change_paper_lib();
        }
        if (!same(paper, cur_grain_name) && !select_paper(paper, false)) return false;
        // A script mapped onto a larger or smaller selection scales its paper with it.
        const playback_state* pbs = global_pbs;
        // scale_x is fixed point with 65536 as 1. A factor of 131072 asks for a paper scale of 2;
        // a factor of 0 or less is ignored. The factor replaces the scale the paper was selected
        // with.
        if (pbs && pbs->mapping_active && pbs->scale_x > 0) {
            set_paper_scale(clamp_paper_slider(pbs->scale_x));
            reload();
        }
    }
    // Records what is current now rather than what the script asked for. When the painter went on
    // without a lost paper, the recording therefore names the paper really in use.
    rec_paper_change(grain_file_name, cur_grain_name);
    return true;
}

// Shared by the three sliders. In fixed point with 0x10000 as 1, the bounds 0x4000 and 0x40000 are
// 0.25 and 4.
void slider_elements(long offset) { add_sl_slider_fixed(kSliderLabel, offset, 0x4000, 0x40000, 1, 3); }

// long_member deals with the modes; the first function given to it applies a played value and the
// second lists the field. The other sliders are built in the same way.
bool proc_scale_slider(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "scale_slider", kPaperScaleParameter, proc_scale_slider, 3,
                       [](long v) {
                           // A script mapped onto a larger or smaller selection scales the paper with it.
                           const playback_state* pbs = global_pbs;
                           // A stored scale of 98304 (1.5) under a factor of 131072 (2) becomes
                           // 196608 (3). The product is formed as a double because it can pass
                           // what a 32-bit long holds.
                           if (pbs && pbs->mapping_active && pbs->scale_x > 0)
                               v = long(double(v) * double(pbs->scale_x) / 65536.0);
                           set_paper_scale(clamp_paper_slider(v));
                           reload();
                           // The value recorded is the one the setter left in paper_scale, after
                           // mapping and clamping, not the one read from the script.
                           rec_long_parameter_change(kPaperScaleParameter, paper_scale);
                       },
                       slider_elements);
}

bool proc_pp_contrast_slider(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "paper_contrast_slider", kPaperContrastParameter, proc_pp_contrast_slider, 3,
                       [](long v) {
                           // Contrast does not depend on the size of the selection, so the mapping
                           // factor is left out here, as it is for brightness.
                           set_paper_contrast(clamp_paper_slider(v));
                           reload();
                           rec_long_parameter_change(kPaperContrastParameter, paper_contrast);
                       },
                       slider_elements);
}

bool proc_pp_brightness_slider(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "paper_brightness_slider", kPaperBrightnessParameter,
                       proc_pp_brightness_slider, 3,
                       [](long v) {
                           set_paper_brightness(clamp_paper_slider(v));
                           reload();
                           rec_long_parameter_change(kPaperBrightnessParameter, paper_brightness);
                       },
                       slider_elements);
}

// A check box value is a short in which anything but 0 means on. It is recorded again as it was
// read.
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

// Keeps the pointer, not a copy, so the structure must outlive the use of the scripts. Null takes
// the services away again.
void install_paper_script_services(const PaperScriptServices* services) { gServices = services; }

// Expects the library name in file form and converts it for the tokens. A missing name records
// nothing.
void rec_paper_change(ConstStr255Param file_library, ConstStr255Param paper) {
    if (!file_library || !paper) return;
    const LibraryName script(file_library, true);
    ConstStr255Param library = script.text;
    if (script_fully_self_contained) {
        // The record is looked up in the open library, whatever file_library says, so the named
        // library must be the current one.
        const std::vector<UInt8> body = stored_body(paper);
        // Without its body a self-contained recording could not bring the paper along, so the
        // change is left out as well.
        if (body.empty()) {
            no_memory();
            return;
        }
        put_material_body(nullptr, kPaperBodyToken, library, paper, body);
    }
    put_change(nullptr, library, paper);
}

void rec_grain_position_change(SInt16 operation, SInt16 row, SInt16 column) {
    put_grain_position(nullptr, operation, row, column);
}

void rec_paper_change_direct(session_channel* channel, ConstStr255Param library, ConstStr255Param paper) {
    // The null test matters beyond a crash: passed on to put_change, a null channel would write to
    // the recording channels instead of one.
    if (channel && library && paper) put_change(channel, LibraryName(library, true).text, paper);
}

void rec_paper_state_direct(session_channel* channel) {
    // With no current paper nothing is written, the settings included.
    if (!channel || !cur_grain_name[0]) return;
    if (script_fully_self_contained) {
        const std::vector<UInt8> body = stored_body(cur_grain_name);
        // Unlike rec_paper_change, a body that cannot be read is passed over without an alert, and
        // the change and the settings still follow.
        if (!body.empty())
            put_material_body(channel, kPaperBodyToken, LibraryName(grain_file_name, true).text,
                              cur_grain_name, body);
    }
    // The paper goes before its settings. Playing the change selects the paper, which brings
    // settings of its own, and the tokens after it then put the recorded ones in place.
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
            // Converting here keeps tokens made from text in the same name form as recorded ones.
            put_change(c, LibraryName(library, true).text, paper);
            return true;
        case kScriptTokenToText: {
            if (!read_names(c, h, library, paper)) return false;
            char line[600];
            std::snprintf(line, sizeof line, "texture \"%s\" \"%s\"\n", text_of(library).c_str(), text_of(paper).c_str());
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // Both names are read before anything changes, so a malformed token leaves the current
            // paper alone.
            return read_names(c, h, library, paper) && play_change(library, paper);
        case kScriptListElements: {
            // The offset must be taken before read_names moves the session; it is where the
            // library name starts.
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
    // Static, so the table outlives this call. The count passed below must follow the number of
    // entries.
    static const script_handler handlers[] = {proc_paper_change,         proc_paper_body,        proc_grain_position_change,
                                              proc_scale_slider,         proc_pp_contrast_slider, proc_pp_brightness_slider,
                                              proc_dirgrain_checkbox,    proc_invert_check_box};
    add_script_handlers(handlers, 8);
}
