/*
 * Ties the current weave's thread scale, thickness, fibre type, draft and colours to the palette
 * controls and to recorded scripts. Sliders and scripts share the fixed-point globals: a setter
 * clamps and stores a value, then a change or respond procedure rounds the scale to pixels, writes
 * thickness and gap into global_weaving and refreshes the previews, and the respond procedures
 * also record the change. The draft travels as one token or as lines of text, and both forms meet
 * in the draft struct. Each proc_ handler switches on a script mode or hands it to a shared
 * helper, and install_weave_scripts registers them. Most entry points do nothing to the weave
 * while global_weaving is null.
 */
#include "materials/WeaveScripts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brushes/controls/MemberScripts.h"
#include "materials/WeaveLibrary.h"
#include "materials/Weaving.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ColorSets.h"
#include "materials/WeaveBodies.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// Scales are 16.16 fixed-point pixels per thread, so 3 << 16 is 3.0. The ratios are the thread's
// share of that: 0xAAAB / 0x10000 is about two thirds, which split turns into 2 pixels of thread
// and 1 of gap.
SInt32 global_fiber_h_scale = 3 << 16, global_fiber_v_scale = 3 << 16;
SInt32 h_ratio = 0xAAAB, v_ratio = 0xAAAB;
// The scales rounded to whole pixels. The setters leave these alone; the scale change and respond
// procedures and setup_fiber_scale_sliders bring them up to date, and split and show_weave rely on
// them.
short h_scale = 3, v_scale = 3;

namespace {

// A thread with its gap takes from 1 to 20 pixels.
constexpr long kOne = 0x10000, kSmallestScale = kOne, kLargestScale = 20 * kOne;
constexpr long kTieUpBytes = long(kWeaveTieUp) * kWeaveTieUp;
// The draft as text carries this corner of the tie-up.
constexpr int kTextTieUp = 8;
// A longer text is cut to this many characters when printed, while the token itself carries it
// whole.
constexpr short kPrintedText = 255;
// Script-list elements.
constexpr short kHScaleElement = 144, kVScaleElement = 145, kHThickElement = 146, kVThickElement = 147,
                kFiberTypeElement = 142, kFirstTextElement = 137, kTieUpElement = 141;
// The order must match draft::texts and weave_texts, since one index runs through all three.
const char* const kTextKeywords[4] = {"warp_pattern", "weft_pattern", "warp_color_pattern", "weft_color_pattern"};

// Borrowed pointer, null until installed; without it the two colour commands still play
// successfully but have no effect.
const WeaveColourSetServices* colour_set_services = nullptr;

// Adding half a pixel before the shift rounds to nearest: 2.5 is 0x28000, plus 0x8000 is 0x30000,
// giving 3.
short whole_pixels(long fixed) { return short((fixed + 0x8000) >> 16); }

// The draft a token carries: the four texts (threading, treadling, warp and weft colours) and the tie-up.
struct draft {
    std::string texts[4];
    // Zeroed at construction, so cells that a text draft does not name end up 0.
    UInt8 tieup[kWeaveTieUp][kWeaveTieUp] = {};
};

// Maps index i, which must be 0 to 3, to the weave's own string, so callers can read or replace it
// in place.
std::string* weave_texts(weaving* w, int i) {
    std::string* const texts[4] = {&w->threading_text, &w->treadling_text, &w->warp_colour_text,
                                   &w->weft_colour_text};
    return texts[i];
}

// Each text with its NUL, padded with a zero byte to an even size.
short padded(const std::string& s) { return short((s.size() + 2) & ~size_t(1)); }

// Token layout: header, then four texts each preceded by its padded size as a short, then the full
// tie-up. The header needs the total length first, so the texts are measured in one pass and
// written in a second; nothing is written if one is too long.
bool put_draft(session_channel* channel, const draft& d) {
    // The 8 stands for the header's share of the length, which read_draft takes off again; 4 * 2
    // covers the size shorts.
    SInt32 length = 8 + 4 * 2 + kTieUpBytes;
    for (const std::string& s : d.texts) {
        // Keeps the padded size within a signed short: the longest text accepted, 32764
        // characters, pads to 32766.
        if (s.size() + 2 > size_t(0x7FFE)) return false;
        length += padded(s);
    }
    const token_writer w{channel};
    w.header(kWeavingDraftToken, length);
    for (const std::string& s : d.texts) {
        const short n = padded(s);
        // The zero fill supplies the NUL and any pad byte. "abc" takes 4 bytes, "abcd" takes 6,
        // and an empty text takes 2.
        std::string bytes(size_t(n), '\0');
        std::memcpy(bytes.data(), s.data(), s.size());
        w.s16(n);
        w.put(bytes.data(), n, kElementBytes);
    }
    w.put(d.tieup, short(kTieUpBytes), kElementBytes);
    return true;
}

// The token's draft; false for lengths that disagree with the header or a text without its end.
bool read_draft(session_channel* c, const token_header* h, draft& d) {
    if (!c || !h) return false;
    // left tracks the payload bytes still unread, so each size can be checked against what the
    // header promised before reading.
    SInt32 left = h->length - 8;
    for (std::string& s : d.texts) {
        SInt16 n = 0;
        if (left < 2 || session_get_bytes(c, reinterpret_cast<char*>(&n), 2, kElementShorts)) return false;
        // The size test that follows also reserves room for the tie-up, so a text cannot claim
        // bytes belonging to it. The smallest size is 2, an empty text with its pad; the largest,
        // 1024, leaves 1023 characters before the NUL.
        left -= 2;
        // A text longer than a weave record holds is refused here, before it replaces a stored one.
        if (n < 2 || (n & 1) || n > kWeaveTextSlot || n > left - kTieUpBytes) return false;
        std::string bytes(size_t(n), '\0');
        if (session_get_bytes(c, bytes.data(), n, kElementBytes)) return false;
        left -= n;
        // The text ends at its first NUL; pad bytes after it are dropped.
        const size_t end = bytes.find('\0');
        if (end == std::string::npos) return false;
        s.assign(bytes, 0, end);
    }
    // The payload must be used up exactly: surplus bytes refuse the token just as missing ones do.
    if (left != kTieUpBytes) return false;
    if (session_get_bytes(c, reinterpret_cast<char*>(d.tieup), short(kTieUpBytes), kElementBytes)) return false;
    // Any non-zero byte counts as a set cell, so the weave and the printed text see just 0 or 1.
    for (auto& row : d.tieup)
        for (UInt8& cell : row) cell = cell ? 1 : 0;
    return true;
}

// Parses the lines in fixed order: four quoted texts, eight tie-up rows, then the end keyword. The
// token is written after the last line has been accepted, so a bad line leaves no partial draft in
// the channel.
bool read_draft_text(session_channel* c, char** text) {
    if (!c || !text || !assure_eol(text)) return false;
    draft d;
    char line[258];
    for (int i = 0; i < 4; ++i) {
        char* p = nullptr;
        char quoted[256];
        if (!continuation_line(&p, line, kTextKeywords[i])) return false;
        if (!getqstring(&p, quoted)) {
            set_script_text_error(kTextStringMissing);
            return false;
        }
        if (!assure_eol(&p)) return false;
        d.texts[i] = quoted;
    }
    // The row number comes from the line, not from i, so rows may come in any order. A repeated
    // row overwrites the earlier one and leaves another row at zero, as eight lines are read
    // regardless.
    for (int i = 0; i < kTextTieUp; ++i) {
        char* p = nullptr;
        SInt16 row = 0;
        // The limits 0 to 7 matter because row indexes d.tieup directly below.
        if (!continuation_line(&p, line, "tieup") || !kw_short_in(&p, nullptr, &row, 0, kTextTieUp - 1)) return false;
        skwhit(&p);
        if (*p != ':') {
            set_script_text_error(kTextBadValue);
            return false;
        }
        ++p;
        for (int column = 0; column < kTextTieUp; ++column) {
            SInt16 v = 0;
            if (!kw_short_in(&p, nullptr, &v, 0, 1)) return false;
            d.tieup[row][column] = UInt8(v);
        }
        if (!assure_eol(&p)) return false;
    }
    char* p = nullptr;
    if (!continuation_line(&p, line, "end_weaving_draft") || !assure_eol(&p)) return false;
    return put_draft(c, d);
}

// Prints the same keywords and line order that read_draft_text expects. Tie-up cells outside the 8
// x 8 corner are not printed, so they come back as zero when the text is read in again.
void print_draft(const draft& d) {
    script_output("weaving_draft\n");
    for (int i = 0; i < 4; ++i) {
        const std::string line = std::string("  ") + kTextKeywords[i] + " \"" +
                                 d.texts[i].substr(0, size_t(kPrintedText)) + "\"\n";
        script_output(line.c_str());
    }
    for (int row = 0; row < kTextTieUp; ++row) {
        // A row needs 26 characters: 10 for "  tieup 0:" and 2 for each of the eight cells, which
        // read_draft has reduced to single digits.
        char line[64];
        int at = std::snprintf(line, sizeof line, "  tieup %d:", row);
        for (int column = 0; column < kTextTieUp; ++column)
            at += std::snprintf(line + at, sizeof line - size_t(at), " %d", int(d.tieup[row][column]));
        script_output(line);
        script_output("\n");
    }
    script_output("end_weaving_draft\n");
}

void draft_elements(session_channel* c, const token_header* h) {
    // Taken before read_draft moves on through the token, because the elements address bytes by
    // their offset from here.
    long at = get_session_offset(c);
    draft d;
    if (!read_draft(c, h, d)) return;
    for (int i = 0; i < 4; ++i) {
        add_sl_word_string(short(kFirstTextElement + i), at, padded(d.texts[i]));
        // Steps over the size short and the padded text as put_draft lays them out: a 5-character
        // text pads to 6, so the next one starts 8 bytes on.
        at += 2 + padded(d.texts[i]);
    }
    // After the fourth text, at stands on the first tie-up cell. Rows lie kWeaveTieUp bytes apart
    // in the token, although eight columns of each are listed.
    for (int row = 0; row < kTextTieUp; ++row)
        for (int column = 0; column < kTextTieUp; ++column)
            add_sl_char_check_box(kTieUpElement, at + row * kWeaveTieUp + column);
}

// The weave's repeat and pictures shown again.
void show_weave(bool redraw) {
    // The sizes reported below are one repeat in pixels: 8 picks at a v_scale of 3 give 24.
    // Without a weave both are 0. Callers apply their changes to the weave first, so that the
    // previews show the new state.
    update_void_dispatcher(kWeavePreviewCategory, redraw);
    const short threads = global_weaving ? short(global_weaving->threading.size()) : 0;
    const short picks = global_weaving ? short(global_weaving->treadling.size()) : 0;
    update_short_dispatcher(kWeaveRowsCategory, short(v_scale * picks), redraw);
    update_short_dispatcher(kWeaveColumnsCategory, short(h_scale * threads), redraw);
    update_void_dispatcher(kFillPreviewCategory, redraw);
}

// Thread thickness from the ratio, never under a pixel nor over the scale; the rest is gap.
void split(long ratio, long scale, short whole, SInt16& thickness, SInt16& gap) {
    // The product needs 64 bits: a full ratio times a scale of 20 is 0x10000 * 0x140000, beyond 32
    // bits. Shifting by 16 makes it 16.16 again.
    const int64_t product = (int64_t(ratio) * int64_t(scale)) >> 16;
    // Half of 3.0 is 1.5 and rounds to 2, leaving a gap of 1. A ratio of 0 still gives 1 pixel.
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires.
    const short t = std::clamp(short((product + 0x8000) >> 16), short(1), std::max(short(1), whole));
    thickness = t;
    // For a whole of 1 or more, thickness plus gap equals whole, which lets
    // setup_fiber_scale_sliders recover the scale from the weave.
    gap = SInt16(std::max(0, whole - t));
}

// Horizontal settings size the warp threads and apply_v the weft. h_scale must already match
// global_fiber_h_scale, or the gap is worked out from a stale width.
void apply_h() {
    if (!global_weaving) return;
    split(h_ratio, global_fiber_h_scale, h_scale, global_weaving->warp_thickness, global_weaving->warp_gap);
    global_weaving->modified = true;
}

void apply_v() {
    if (!global_weaving) return;
    split(v_ratio, global_fiber_v_scale, v_scale, global_weaving->weft_thickness, global_weaving->weft_gap);
    global_weaving->modified = true;
}

long clamp_scale(long v) { return std::clamp(v, kSmallestScale, kLargestScale); }
long clamp_ratio(long v) { return std::clamp(v, 0L, kOne); }

// Shared body of put_color and get_color, which take no argument. Their token still holds one
// short, written as 0; the other modes read it to move past it and fail if it is missing. play
// selects the service member to call.
bool colour_command(short mode, session_channel* c, char** text, const char* keyword, short parameter,
                    script_handler self, void (*WeaveColourSetServices::*play)()) {
    SInt16 v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_parameter_number(parameter, self, false);
            return true;
        case kScriptTextToToken:
            if (!c || !text || !assure_eol(text)) return false;
            rec_short_parameter_change_direct(c, parameter, 0);
            return true;
        case kScriptTokenToText:
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
            script_output((std::string(keyword) + "\n").c_str());
            return true;
        case kScriptPlay:
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
            if (colour_set_services && colour_set_services->*play) (colour_set_services->*play)();
            return true;
        case kScriptListElements:
            return session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts) == 0;
        default:
            return true;
    }
}

}  // namespace

// The palette's sliders hand any value of their range; scripts are held to it before.
void set_fiber_h_scale(long v) { update_fixed_dispatcher(kWeaveHScaleCategory, global_fiber_h_scale = SInt32(clamp_scale(v)), false); }
// Stores and announces the value but leaves v_scale and the weave unchanged; a change or respond
// procedure must follow for it to take effect.
void set_fiber_v_scale(long v) { update_fixed_dispatcher(kWeaveVScaleCategory, global_fiber_v_scale = SInt32(clamp_scale(v)), false); }
void set_fiber_h_thickness(long v) { update_fixed_dispatcher(kWeaveHThicknessCategory, h_ratio = SInt32(clamp_ratio(v)), false); }
void set_fiber_v_thickness(long v) { update_fixed_dispatcher(kWeaveVThicknessCategory, v_ratio = SInt32(clamp_ratio(v)), false); }

// The reverse of split: sets the sliders from the weave without marking it modified or recording
// anything. Thickness 2 and gap 1 give scale 3 and ratio 131072 / 3 = 43690, which split turns
// back into 2 and 1.
void setup_fiber_scale_sliders() {
    if (!global_weaving) return;
    const weaving& w = *global_weaving;
    // At least 1, since h_scale is the divisor for the ratio further down.
    h_scale = short(std::max(1, w.warp_thickness + w.warp_gap));
    v_scale = short(std::max(1, w.weft_thickness + w.weft_gap));
    set_fiber_h_scale(long(h_scale) << 16);
    set_fiber_v_scale(long(v_scale) << 16);
    set_fiber_h_thickness((long(w.warp_thickness) << 16) / h_scale);
    set_fiber_v_thickness((long(w.weft_thickness) << 16) / v_scale);
    update_bool_dispatcher(kWeaveFiberTypeCategory, w.fibre_type == kWeaveShaded, false);
}

// Redraws at once and records nothing, unlike fiber_h_respond_proc. The pixel scale is set first
// because the thickness step computes from it.
void fiber_h_changeproc() {
    h_scale = whole_pixels(global_fiber_h_scale);
    fiber_h_thick_changeproc();
    update_fixed_dispatcher(kWeaveHScaleCategory, global_fiber_h_scale, true);
}
void fiber_v_changeproc() {
    v_scale = whole_pixels(global_fiber_v_scale);
    fiber_v_thick_changeproc();
    update_fixed_dispatcher(kWeaveVScaleCategory, global_fiber_v_scale, true);
}
void fiber_h_thick_changeproc() {
    apply_h();
    show_weave(true);
    update_fixed_dispatcher(kWeaveHThicknessCategory, h_ratio, true);
}
void fiber_v_thick_changeproc() {
    apply_v();
    show_weave(true);
    update_fixed_dispatcher(kWeaveVThicknessCategory, v_ratio, true);
}

// Completes a change, from a played script as well: applies it, then records the fixed-point scale
// rather than the rounded one, so playback goes through the same rounding.
void fiber_h_respond_proc() {
    h_scale = whole_pixels(global_fiber_h_scale);
    apply_h();
    show_weave(false);
    rec_long_parameter_change(kFiberHScaleParameter, global_fiber_h_scale);
}
void fiber_v_respond_proc() {
    v_scale = whole_pixels(global_fiber_v_scale);
    apply_v();
    show_weave(false);
    rec_long_parameter_change(kFiberVScaleParameter, global_fiber_v_scale);
}
// h_scale stays as it is, since a new ratio just divides the same width differently between thread
// and gap.
void fiber_h_thick_respond_proc() {
    apply_h();
    show_weave(false);
    rec_long_parameter_change(kFiberHThickParameter, h_ratio);
}
void fiber_v_thick_respond_proc() {
    apply_v();
    show_weave(false);
    rec_long_parameter_change(kFiberVThickParameter, v_ratio);
}

void fiber_type_changeproc(bool shaded) {
    if (!global_weaving) return;
    const SInt16 type = shaded ? kWeaveShaded : kWeaveFlat;
    // Choosing the type already in use neither marks the weave modified nor records a step.
    if (global_weaving->fibre_type == type) return;
    global_weaving->fibre_type = type;
    global_weaving->modified = true;
    show_weave(false);
    update_bool_dispatcher(kWeaveFiberTypeCategory, shaded, false);
    rec_short_parameter_change(kFiberTypeParameter, shaded ? 1 : 0);
}

void update_weave_palette(bool redraw) {
    static const unsigned char kNone[1] = {0};
    update_text_dispatcher(kWeaveNameCategory, global_weaving ? global_weaving_name : kNone, redraw);
    show_weave(redraw);
}

// Keeps the pointer, not a copy, so the struct must outlive its use here.
void install_weave_colour_set_services(const WeaveColourSetServices* services) { colour_set_services = services; }

namespace {
UInt8 upper(char ch) { return UInt8(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch); }
// The table entry that colours the letter: position p of the alphabet is entry p - 1, position 0
// entry 255; a letter not in the alphabet gives 255.
UInt8 colour_entry(const weaving& w, char letter) {
    const UInt8 want = upper(letter);
    // Stops at the alphabet's terminating zero, so the '\0' passed for an unnamed colour matches
    // nothing and gets entry 255. The match at p = 1 gives (1 + 255) % 256 = 0.
    for (int p = 0; p < 255 && w.colour_alphabet[p]; ++p)
        if (upper(w.colour_alphabet[p]) == want) return UInt8((p + 255) % 256);
    return 255;
}
}  // namespace

void get_weaving_color_set() {
    if (!global_weaving) return;
    const weaving& w = *global_weaving;
    // The entries in order of first use, warp then weft; a text that does not expand adds none.
    std::vector<UInt8> entries;
    // Gathers table entries rather than colours, so two letters with the same colour stay separate
    // in the set.
    for (const std::vector<UInt8>* used : {&w.warp_colour_indices, &w.weft_colour_indices})
        for (UInt8 e : *used)
            if (std::find(entries.begin(), entries.end(), e) == entries.end()) entries.push_back(e);
    // The order matters: the current set is emptied only once test_color_set_changes has agreed.
    // If either call returns false, nothing is added or recorded.
    if (!test_color_set_changes() || !make_empty_color_set()) return;
    std::vector<ParsedColorSet::Entry> colours;
    for (UInt8 e : entries) {
        ParsedColorSet::Entry c;
        c.color = w.colour_table[e] & 0xFFFFFF;
        c.alt_color = 0xFFFFFFFF;  // no replacement colour, as for every colour added in the program
        // Inverts colour_entry: entry 0 is named by position 1 and entry 255 by position 0. The
        // letter as name is what lets put_weaving_color_set find the entry again.
        c.name = std::string(1, char(upper(w.colour_alphabet[(e + 1) % 256])));
        colours.push_back(c);
    }
    append_to_color_set(colours);
    rec_short_parameter_change(kWeavingGetColorParameter, 0);
}

void put_weaving_color_set() {
    if (!global_weaving || !current_color_set()) return;
    weaving& w = *global_weaving;
    // The first character of each colour's name picks the entry to overwrite. When several colours
    // share a letter, the last one stays; unnamed or unknown ones land in entry 255.
    for (SInt16 i = 0; i < colors_in_current_set(); ++i) {
        const std::string name = color_set_name(i);
        const UInt8 e = colour_entry(w, name.empty() ? '\0' : name[0]);
        w.colour_table[e] = color_set_color(i) & 0xFFFFFF;
    }
    w.modified = true;
    // Must follow the table changes, and precede the preview updates, so that they show the new
    // colours. The draft is untouched, so its full derivation is not repeated.
    derive_weaving_colours(&w);
    update_void_dispatcher(kWeavePreviewCategory, false);
    update_void_dispatcher(kFillPreviewCategory, false);
    rec_short_parameter_change(kWeavingPutColorParameter, 0);
}

const WeaveColourSetServices& weave_colour_set_exchange() {
    // Filled by position, so the order must follow the struct's members; both have the same
    // function type, and the compiler would accept them swapped.
    static const WeaveColourSetServices exchange{get_weaving_color_set, put_weaving_color_set};
    return exchange;
}

// Records the complete tie-up, not just the corner that text carries.
void rec_weaving_draft() {
    if (!global_weaving) return;
    draft d;
    for (int i = 0; i < 4; ++i) d.texts[i] = *weave_texts(global_weaving, i);
    std::memcpy(d.tieup, global_weaving->tieup, sizeof d.tieup);
    put_draft(nullptr, d);
}

// Call after editing the draft texts or tie-up. Derivation and weaving come before show_weave,
// which reads the thread and pick counts.
void weaving_draft_update() {
    if (!global_weaving) return;
    derive_weaving(global_weaving);
    weave(global_weaving);
    global_weaving->modified = true;
    show_weave(false);
    rec_weaving_draft();
}

bool proc_weaving_draft(short mode, session_channel* c, token_header* h, char** text, bool) {
    draft d;
    switch (mode) {
        case kScriptRegister:
            // Registers both ways in: the keyword for text and the token for recorded drafts.
            register_keyword("weaving_draft", proc_weaving_draft);
            register_token(kWeavingDraftToken, proc_weaving_draft, 1);
            return true;
        case kScriptTextToToken:
            return read_draft_text(c, text);
        case kScriptTokenToText:
            if (!read_draft(c, h, d)) return false;
            print_draft(d);
            return true;
        case kScriptPlay:
            // Without a current weave the draft is read and dropped.
            if (!read_draft(c, h, d)) return false;
            if (!global_weaving) return true;
            for (int i = 0; i < 4; ++i) *weave_texts(global_weaving, i) = d.texts[i];
            std::memcpy(global_weaving->tieup, d.tieup, sizeof d.tieup);
            weaving_draft_update();
            return true;
        case kScriptListElements:
            draft_elements(c, h);
            return true;
        default:
            return true;
    }
}

bool proc_fiber_h_scale(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "h_scale_slider", kFiberHScaleParameter, proc_fiber_h_scale, kSliderWholeNumber,
                       [](long v) {
                           // The setter must run first, because the respond procedure takes the
                           // value from global_fiber_h_scale.
                           set_fiber_h_scale(clamp_scale(v));
                           fiber_h_respond_proc();
                       },
                       [](long at) { add_sl_slider_fixed(kHScaleElement, at, kSmallestScale, kLargestScale, kOne, 4); });
}

bool proc_fiber_v_scale(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "v_scale_slider", kFiberVScaleParameter, proc_fiber_v_scale, kSliderWholeNumber,
                       [](long v) {
                           set_fiber_v_scale(clamp_scale(v));
                           fiber_v_respond_proc();
                       },
                       [](long at) { add_sl_slider_fixed(kVScaleElement, at, kSmallestScale, kLargestScale, kOne, 4); });
}

// The ratio runs from 0 to kOne, that is 0 to 100 percent; kOne / 100 is 655, one percent rounded
// down.
bool proc_fiber_h_thick(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "h_thick_slider", kFiberHThickParameter, proc_fiber_h_thick, kSliderPercent,
                       [](long v) {
                           set_fiber_h_thickness(clamp_ratio(v));
                           fiber_h_thick_respond_proc();
                       },
                       [](long at) { add_sl_slider_fixed(kHThickElement, at, 0, kOne, kOne / 100, 1); });
}

bool proc_fiber_v_thick(short mode, session_channel* c, token_header*, char** text, bool) {
    return long_member(mode, c, text, "v_thick_slider", kFiberVThickParameter, proc_fiber_v_thick, kSliderPercent,
                       [](long v) {
                           set_fiber_v_thickness(clamp_ratio(v));
                           fiber_v_thick_respond_proc();
                       },
                       [](long at) { add_sl_slider_fixed(kVThickElement, at, 0, kOne, kOne / 100, 1); });
}

bool proc_fiber_type(short mode, session_channel* c, token_header*, char** text, bool) {
    return short_member(mode, c, text, "fiber_type", kFiberTypeParameter, proc_fiber_type, MemberForm::CheckBox,
                        [](short v) { fiber_type_changeproc(v != 0); },
                        [](long at) { add_sl_radio_buttons(kFiberTypeElement, at, 2); });
}

// Playing goes through the installed services, not straight to put_weaving_color_set;
// weave_colour_set_exchange offers a table that leads there.
bool proc_weaving_put_color(short mode, session_channel* c, token_header*, char** text, bool) {
    return colour_command(mode, c, text, "put_color", kWeavingPutColorParameter, proc_weaving_put_color,
                          &WeaveColourSetServices::put_colours);
}

bool proc_weaving_get_color(short mode, session_channel* c, token_header*, char** text, bool) {
    return colour_command(mode, c, text, "get_color", kWeavingGetColorParameter, proc_weaving_get_color,
                          &WeaveColourSetServices::get_colours);
}

void install_weave_scripts() {
    // Static, so the array remains valid after this returns. A new handler has to be listed here
    // to be added; the count follows from the array's size.
    static const script_handler handlers[] = {proc_weaving_change, proc_weave_body,
                                              proc_weaving_draft, proc_fiber_h_scale, proc_fiber_v_scale,
                                              proc_fiber_h_thick, proc_fiber_v_thick, proc_fiber_type,
                                              proc_weaving_put_color, proc_weaving_get_color};
    add_script_handlers(handlers, int(sizeof handlers / sizeof handlers[0]));
}
