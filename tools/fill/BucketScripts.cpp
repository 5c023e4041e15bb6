/*
 * Turns paint bucket actions into script tokens and lines of text, and plays them back. Each
 * handler serves several modes, and short_command carries the shared ones for tokens made only of
 * shorts, leaving each command its own play and describe steps. The commands work through shared
 * fill globals, so their order matters: an options command clears rt_limit_yet, a limit rectangle
 * sets it, and a paint_bucket_click then fills inside that rectangle or, without one, the whole
 * picture. The rec_ functions write tokens in the same layout that the readers expect.
 */
#include "tools/fill/BucketScripts.h"

#include <cstdio>
#include <cstring>

#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/FillState.h"
#include "editing/fill/PaintBucket.h"
#include "editing/fill/SeedFill.h"
#include "editing/selection/MaskedFill.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/fill/FillTool.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

// Token lengths include these 8 bytes, so a token of three shorts has the length 14.
constexpr SInt32 kHeader = 8;
constexpr short kNoRange = 1;  // a range whose low is above its high clamps nothing
constexpr short kSeedTableSize = 256;

// The script-list labels.
constexpr short kXLabel = 275, kWhatLabel = 284, kWithLabel = 271,
                kDirectionLabel = 289, kLayerLabel = 268, kToleranceLabel = 407,
                kFeatherLabel = 408, kAntialiasLabel = 409, kTopLabel = 82, kSeedFirstLabel = 277,
                kWrapsLabel = 283, kThresholdLabel = 297;

BucketGradientServices g_gradient;

// Gradient angles of directions 0..7, 16.16 radians from a quarter turn onward.
constexpr SInt32 kDirectionAngles[8] = {102944, 154416, 205888, 257360, 308832, 360304, 0, 51472};


// n shorts of a token of exactly n shorts; false (reported) for any other length.
bool read_shorts(session_channel* c, const token_header* h, SInt16* v, int n) {
    // The length is checked before anything is read, so a token of another layout never fills part
    // of the values. Session reads return true on failure, which is why a true result gives false
    // here.
    if (!h || h->length != kHeader + 2 * n) return token_has_data(nullptr, 0);
    for (int i = 0; i < n; ++i)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v[i]), 2, kElementShorts)) return false;
    return true;
}

void write_shorts(session_channel* c, short token, const SInt16* v, int n) {
    const token_writer w{c};
    w.header(token, kHeader + 2 * n);
    for (int i = 0; i < n; ++i) w.s16(v[i]);
}

// Keyword and value pairs of one line, each clamped into its range, then the line's end.
struct field {
    const char* keyword;
    short low, high;
};
// The pairs must come in the order of the field table, and one that can't be read fails the whole
// line. The ranges act on text only: values read from a token reach the play step as they were
// stored.
bool read_fields(char** text, const field* f, SInt16* v, int n) {
    if (!text) return false;
    for (int i = 0; i < n; ++i)
        if (!kw_short(text, f[i].keyword, &v[i], f[i].low, f[i].high)) return false;
    return assure_eol(text);
}

void write_line(const char* keyword, const field* f, const SInt16* v, int n) {
    char line[256];
    int at = std::snprintf(line, sizeof line, "%s", keyword);
    // snprintf returns the length it wanted, not the length it wrote, so `at` can pass the end of
    // the buffer. The loop's test stops there, before the remaining size would wrap round to a
    // huge number.
    for (int i = 0; i < n && at < int(sizeof line); ++i)
        at += std::snprintf(line + at, sizeof line - size_t(at), " %s %d", f[i].keyword, v[i]);
    script_output(line);
    script_output("\n");
}

// The labels must be consecutive, one for each value: two values from label 275 use 275 and 276.
// Reading two bytes into null moves the channel on, so that the next element gets the offset of
// its own value.
void list_shorts(session_channel* c, short first_label, int n, short low, short high) {
    for (int i = 0; i < n; ++i) {
        add_sl_short(short(first_label + i), get_session_offset(c), low, high);
        session_get_bytes(c, nullptr, 2, kElementBytes);
    }
}
void list_radio(session_channel* c, short label, short count) {
    add_sl_radio_buttons(label, get_session_offset(c), count);
    session_get_bytes(c, nullptr, 2, kElementBytes);
}

// A command of n shorts: the modes other than playing and describing are the same for all.
bool short_command(short mode, session_channel* c, token_header* h, char** text, short token,
                   short requirements, const char* keyword, const field* f, int n, script_handler self,
                   void (*play)(SInt16* v, playback_state* state),
                   void (*describe)(session_channel* c)) {
    // Six shorts are the most a command can have here, so a longer field table needs a larger
    // array. The text argument has two uses: script text when a line is parsed, and the source of
    // the playback state when a token is played.
    SInt16 v[6] = {};
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, requirements);
            return true;
        case kScriptTextToToken:
            if (!read_fields(text, f, v, n)) return false;
            write_shorts(c, token, v, n);
            return true;
        case kScriptTokenToText:
            if (!read_shorts(c, h, v, n)) return false;
            write_line(keyword, f, v, n);
            return true;
        case kScriptPlay:
            // A token that can't be read returns false before the play step, so the fill globals
            // stay as they were.
            if (!read_shorts(c, h, v, n)) return false;
            play(v, playing_state(text));
            return true;
        case kScriptListElements:
            describe(c);
            return true;
        default:
            return true;
    }
}

void transform(playback_state* state, Point* p) {
    // Without a state, or with its mapping off, the point keeps its recorded coordinates.
    if (state && state->mapping_active) xform_pnt(state, p);
}

void whole_limit() {
    // Rect takes top, left, bottom, right, so the height comes before the width. With no picture
    // the limit is empty.
    rt_limit = pb_picture ? Rect{0, 0, pb_picture->height, pb_picture->width} : Rect{0, 0, 0, 0};
}

// The first click command takes any coordinate as written, while the second clamps each to
// -32767..32767.
const field kClickFields[] = {{"x", kNoRange, 0}, {"y", kNoRange, 0}};
const field kClick3Fields[] = {{"x", -32767, 32767}, {"y", -32767, 32767}};
const field kOptionFields[] = {{"what", 0, 20}, {"with", 0, 20}, {"direction", 0, 8}};
const field kOptions3Fields[] = {{"layer", 0, 255}, {"with", 0, 255}};
const field kOptions5Fields[] = {{"layer", 0, 255},
                                 {"with", 0, 255},
                                 {"tolerance", 0, 255},
                                 {"feather", 0, 255},
                                 {"antialias", 0, 1}};
const field kLimitFields[] = {
    {"top", -32767, 32767}, {"left", -32767, 32767}, {"bottom", -32767, 32767}, {"right", -32767, 32767}};

// Both click commands share this description, as both store x and then y.
void describe_click(session_channel* c) {
    list_shorts(c, kXLabel, 2, kNoRange, 0);
}

}  // namespace

void install_bucket_gradient_services(const BucketGradientServices* services) {
    // Null puts back the default table. The gradient calls in set_fill_parms test each pointer
    // before using it.
    g_gradient = services ? *services : BucketGradientServices{};
}

void rec_paintbucket_down(SInt16 x, SInt16 y) {
    const SInt16 v[] = {x, y};
    write_shorts(nullptr, kBucketClickToken, v, 2);
}

void rec_paintbucket_option(SInt16 what, SInt16 with, SInt16 direction) {
    const SInt16 v[] = {what, with, direction};
    write_shorts(nullptr, kBucketOptionsToken, v, 3);
}

void rec_limit_rect() {
    // The order is top, left, bottom, right, the same as in kLimitFields and in the play step of
    // proc_limit_rect. A change to one must be made in all three.
    const SInt16 v[] = {rt_limit.top, rt_limit.left, rt_limit.bottom, rt_limit.right};
    write_shorts(nullptr, kLimitRectToken, v, 4);
}

void rec_lumivar5_paintbucket_options() {
    const SInt16 v[] = {layer_to_fill, fill_with, fill_tolerance, fill_feather, fill_antialias};
    write_shorts(nullptr, kBucketOptions5Token, v, 5);
}

void rec_lumivar3_paintbucket_options() {
    const SInt16 v[] = {layer_to_fill, fill_with};
    write_shorts(nullptr, kBucketOptions3Token, v, 2);
}

void rec_lumivar3_paintbucket_down(Point p) {
    const SInt16 v[] = {p.h, p.v};
    write_shorts(nullptr, kBucketClick3Token, v, 2);
}

// Translates a command's choices into the fill globals, touching the palette and the tool only for
// those that differ from the present state. The angle is handled on every call, even when nothing
// else changed.
void set_fill_parms(SInt16 what, SInt16 with, SInt16 direction) {
    // A what of 3, or any number not listed, means the whole picture. A what of 4 also sets the
    // separate cel flag below, and any other value clears it.
    const SInt16 mode = what == 0   ? kFillColourRegion
                        : what == 1 ? kFillRectSelection
                        : what == 2 ? kFillThroughSelection
                        : what == 4 ? kFillCel
                                    : kFillWholePicture;
    const SInt16 cel = what == 4 ? 1 : 0;
    // The command counts sources from 1 and the global from 0: 1, 2 and 3 become 0, 1 and 2. A
    // with of 0 or above 3 also gives source 0.
    const SInt16 source = with >= 1 && with <= 3 ? SInt16(with - 1) : 0;
    if (mode != what_to_fill) {
        what_to_fill = mode;
        // A script's change of mode shows on the palette at once, while the script still plays.
        bucket_control_push(kWhatToFillCategory, mode, true);
        set_tool(30);
    }
    if (source != fill_with) {
        fill_with = source;
        if (source == kFillWithGradient && g_gradient.fresh_gradient) g_gradient.fresh_gradient();
        bucket_control_push(kFillWithSourceCategory, source);
        bucket_control_notify(kFillPreviewCategory);
    }
    if (cel != layer_to_fill) {
        layer_to_fill = cel;
        bucket_control_push(kWhatToFillCategory, cel, true);
        set_tool(30);
    }
    // Direction 8 (or any other) keeps the angle, which the current gradient still takes.
    if (g_gradient.set_angle)
        g_gradient.set_angle(direction >= 0 && direction < 8 ? &kDirectionAngles[direction] : nullptr);
}

bool proc_paintbucket_down(short mode, session_channel* c, token_header* h, char** text, bool) {
    return short_command(
        mode, c, h, text, kBucketClickToken, kTokenNeedsDocument, "paint_bucket_click", kClickFields, 2,
        proc_paintbucket_down,
        [](SInt16* v, playback_state* state) {
            canvas* doc = canvas::main_buffer;
            if (!doc) return;
            // The token stores x first but Point takes the vertical part first, hence the swapped
            // indices.
            Point p{v[1], v[0]};
            transform(state, &p);
            pb_buffer = doc;
            // A floating picture takes the fill in place of the document. If it isn't a picture
            // the cast gives null, and the line after falls back to the document. This must be
            // settled before whole_limit, which measures pb_picture.
            pb_picture = doc->floating_picture ? dynamic_cast<picture*>(doc->floating_picture)
                                               : static_cast<picture*>(doc);
            if (!pb_picture) pb_picture = doc;
            // The flag isn't set here, so without a limit command each click measures its picture
            // afresh. With one, the same rectangle serves every click until an options command
            // clears the flag.
            if (!rt_limit_yet) whole_limit();
            // This token has no tolerance, feather or antialias fields, so they are zeroed to keep
            // values left by an earlier command out of the fill.
            fill_tolerance = fill_feather = fill_antialias = 0;
            fill_total_tolerance = 0;
            fillmain(p.h, p.v, false);
            // The point is recorded after the mapping, so a script recorded during playback holds
            // the place that was filled.
            rec_paintbucket_down(p.h, p.v);
        },
        describe_click);
}

bool proc_lumivar3_paintbucket_down(short mode, session_channel* c, token_header* h, char** text,
                                    bool) {
    return short_command(
        mode, c, h, text, kBucketClick3Token, kTokenNeedsDocument, "paint_bucket_click_3", kClick3Fields, 2,
        proc_lumivar3_paintbucket_down,
        [](SInt16* v, playback_state* state) {
            Point p{v[1], v[0]};
            transform(state, &p);
            canvas* doc = canvas::main_buffer;
            // Without a document or a window the click is dropped, but the command still counts as
            // played and the script goes on.
            if (!doc || !doc->window) return;
            DocEvent event(doc->window);
            if (!event.IsValid()) return;
            event.SetFromWindowPoint(WinPoint(p), true);
            event.fromPlayback = true;
            CToolSelector& tools = CToolSelector::Instance();
            // Plays through the tool's own mouse handling instead of calling the fill directly.
            // The id is checked again because EnterTool may not have left tool 30 current, and
            // LeaveTool runs only when the entry succeeded, so the two stay paired.
            const bool entered = tools.EnterTool(30);
            if (CTool* tool = CToolSelector::GetCurrentTool(); tool && tool->toolId == 30)
                tool->OnMouseDown(event);
            if (entered) tools.LeaveTool();
        },
        describe_click);
}

bool proc_paintbucket_option(short mode, session_channel* c, token_header* h, char** text, bool) {
    return short_command(
        mode, c, h, text, kBucketOptionsToken, kTokenStepContinues, "paint_bucket_options", kOptionFields, 3,
        proc_paintbucket_option,
        [](SInt16* v, playback_state*) {
            set_fill_parms(v[0], v[1], v[2]);
            rt_limit_yet = false;
            // The values are recorded as they came, not as set_fill_parms mapped them, so the new
            // token plays the same way as the old.
            rec_paintbucket_option(v[0], v[1], v[2]);
        },
        [](session_channel* ch) {
            list_radio(ch, kWhatLabel, 5);
            list_radio(ch, kWithLabel, 4);
            list_radio(ch, kDirectionLabel, 8);
        });
}

bool proc_lumivar3_paintbucket_options(short mode, session_channel* c, token_header* h,
                                       char** text, bool) {
    return short_command(
        mode, c, h, text, kBucketOptions3Token, kTokenStepContinues, "paint_bucket_options_3", kOptions3Fields, 2,
        proc_lumivar3_paintbucket_options,
        [](SInt16* v, playback_state*) {
            layer_to_fill = v[0];
            // The older scripts' gradient is the current colour.
            fill_with = v[1] == kFillWithGradient ? 0 : v[1];
            rt_limit_yet = false;
            fill_tolerance = fill_feather = fill_antialias = 0;
            fill_total_tolerance = 0;
            // The record is built from the globals, so it comes after they are set. A gradient
            // source is therefore recorded as 0.
            rec_lumivar3_paintbucket_options();
        },
        [](session_channel* ch) {
            list_radio(ch, kLayerLabel, 3);
            list_radio(ch, kWithLabel, 4);
        });
}

bool proc_lumivar5_paintbucket_options(short mode, session_channel* c, token_header* h,
                                       char** text, bool) {
    return short_command(
        mode, c, h, text, kBucketOptions5Token, kTokenStepContinues, "paint_bucket_options_5", kOptions5Fields, 5,
        proc_lumivar5_paintbucket_options,
        [](SInt16* v, playback_state*) {
            layer_to_fill = v[0];
            fill_with = v[1];
            fill_antialias = v[4];
            // The token holds whole numbers and the setters take 16.16 fixed point: 32 becomes
            // 0x200000.
            set_bucket_color_feather(long(v[3]) << 16);
            set_bucket_tolerance(long(v[2]) << 16);
            rt_limit_yet = false;
            rec_lumivar5_paintbucket_options();
        },
        [](session_channel* ch) {
            list_radio(ch, kLayerLabel, 3);
            list_radio(ch, kWithLabel, 4);
            add_sl_short(kToleranceLabel, get_session_offset(ch), 0, 255);
            session_get_bytes(ch, nullptr, 2, kElementBytes);
            add_sl_short(kFeatherLabel, get_session_offset(ch), 0, 255);
            session_get_bytes(ch, nullptr, 2, kElementBytes);
            add_sl_short(kAntialiasLabel, get_session_offset(ch), 0, 1);
            session_get_bytes(ch, nullptr, 2, kElementBytes);
        });
}

bool proc_limit_rect(short mode, session_channel* c, token_header* h, char** text, bool) {
    return short_command(
        mode, c, h, text, kLimitRectToken, kTokenNeedsDocument, "paint_bucket_limit_rect", kLimitFields, 4,
        proc_limit_rect,
        [](SInt16* v, playback_state* state) {
            Point a{v[0], v[1]}, b{v[2], v[3]};
            transform(state, &a);
            transform(state, &b);
            // Both corners are mapped as points before the rectangle is built. The record reads
            // rt_limit, so it has to follow this line to hold the mapped rectangle.
            rt_limit = Rect{a.v, a.h, b.v, b.h};
            rec_limit_rect();
            rt_limit_yet = true;
        },
        [](session_channel* ch) { list_shorts(ch, kTopLabel, 4, kNoRange, 0); });
}

namespace {

// The six shorts are minimum and maximum pairs for hue, saturation and value, in that order.
struct seed_data {
    SInt16 v[6] = {};
    UInt8 wraps = 0;
    UInt8 table[kSeedTableSize] = {};
};
// Streams hold tokens of even lengths: a pad byte follows the table.
constexpr SInt32 kSeedDataLength = kHeader + 12 + 1 + kSeedTableSize + 1;

bool read_seed_data(session_channel* c, const token_header* h, seed_data& d) {
    if (!h || h->length != kSeedDataLength) return token_has_data(nullptr, 0);
    for (SInt16& v : d.v)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
    if (session_get_bytes(c, reinterpret_cast<char*>(&d.wraps), 1, kElementBytes)) return false;
    return !session_get_bytes(c, reinterpret_cast<char*>(d.table), kSeedTableSize, kElementBytes) &&
           !session_get_bytes(c, nullptr, 1, kElementBytes);
}

bool parse_seed_data(char** text, seed_data& d) {
    if (!text || !kw_next(text, "hue") || !kw_short(text, "min", &d.v[0], 0, 255) ||
        !kw_short(text, "max", &d.v[1], 0, 255))
        return false;
    // The optional word is accepted only between the hue range and the saturation keyword, which
    // is where the text output puts it.
    d.wraps = kw_optional(text, "wraps") ? 1 : 0;
    if (!kw_next(text, "saturation") || !kw_short(text, "min", &d.v[2], 0, 255) ||
        !kw_short(text, "max", &d.v[3], 0, 255) || !kw_next(text, "value") ||
        !kw_short(text, "min", &d.v[4], 0, 255) || !kw_short(text, "max", &d.v[5], 0, 255) ||
        !assure_eol(text))
        return false;
    for (int i = 0; i < kSeedTableSize; ++i) {
        const bool in = i >= d.v[0] && i <= d.v[1];
        const bool out = i < d.v[0] || i >= d.v[1];
        d.table[i] = (d.wraps ? out : in) ? 1 : 0;
    }
    return true;
}

}  // namespace

bool proc_seed_fill_data(short mode, session_channel* c, token_header* h, char** text, bool) {
    seed_data d;
    switch (mode) {
        case kScriptRegister:
            register_keyword("seed_fill_data", proc_seed_fill_data);
            register_token(kSeedFillDataToken, proc_seed_fill_data, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!parse_seed_data(text, d)) return false;
            const token_writer w{c};
            w.header(kSeedFillDataToken, kSeedDataLength);
            for (SInt16 v : d.v) w.s16(v);
            w.put(&d.wraps, 1, kElementBytes);
            w.put(d.table, kSeedTableSize, kElementBytes);
            const UInt8 pad = 0;
            w.put(&pad, 1, kElementBytes);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_seed_data(c, h, d)) return false;
            char line[200];
            // The table isn't written out: only the six limits and the wraps word go into the
            // text, and the parser builds the table again from the hue range.
            std::snprintf(line, sizeof line,
                          "seed_fill_data hue min %d max %d%s saturation min %d max %d value min %d "
                          "max %d\n",
                          d.v[0], d.v[1], d.wraps ? " wraps" : "", d.v[2], d.v[3], d.v[4], d.v[5]);
            script_output(line);
            return true;
        }
        // Older scripts' colour ranges: read and left alone.
        case kScriptPlay: return read_seed_data(c, h, d);
        case kScriptListElements:
            list_shorts(c, kSeedFirstLabel, 6, 0, 255);
            add_sl_char_check_box(kWrapsLabel, get_session_offset(c));
            // One read skips the wraps byte, the table and the pad, 258 bytes in all, since only
            // the limits and the check box are listed.
            session_get_bytes(c, nullptr, 1 + kSeedTableSize + 1, kElementBytes);
            return true;
        default: return true;
    }
}

bool proc_threshold_slider(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt32 v = 0;
    // Only the two modes that read the value check the length, 8 + 4 = 12 bytes. The others go on
    // whatever the header holds.
    if ((mode == kScriptTokenToText || mode == kScriptPlay) && h && h->length != kHeader + 4)
        return token_has_data(nullptr, 0);
    switch (mode) {
        case kScriptRegister:
            register_keyword("mask_threshold_slider", proc_threshold_slider);
            register_parameter_number(kThresholdParameter, proc_threshold_slider, true);
            return true;
        case kScriptTextToToken:
            return text && input_long_parameter(c, *text, kThresholdParameter, kSliderPercent);
        case kScriptTokenToText:
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementFixed)) return false;
            output_slider_change("mask_threshold_slider", v, kSliderPercent);
            return true;
        case kScriptPlay:
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementFixed)) return false;
            set_mask_threshold(v);
            return true;
        case kScriptListElements:
            // The value is 16.16 fixed point, so the range 0 to 0x10000 is 0 to 1, shown as a
            // percentage.
            add_sl_slider_fixed(kThresholdLabel, get_session_offset(c), 0, 0x10000, 256,
                                kSliderPercent);
            session_get_bytes(c, nullptr, 4, kElementBytes);
            return true;
        default: return true;
    }
}

bool proc_rectangle_fill(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            // Only a token is registered, with no keyword, and the text modes fall to the default,
            // which does nothing and returns true.
            register_token(kRectangleFillToken, proc_rectangle_fill, kTokenNeedsDocument);
            return true;
        case kScriptPlay: {
            // The data is a four-byte colour and four shorts, 12 bytes, read in that order.
            if (!h || h->length != kHeader + 12) return token_has_data(nullptr, 0);
            UInt32 colour = 0;
            Rect r{};
            if (session_get_bytes(c, reinterpret_cast<char*>(&colour), 4, kElementLongs))
                return false;
            for (SInt16* v : {&r.top, &r.left, &r.bottom, &r.right})
                if (session_get_bytes(c, reinterpret_cast<char*>(v), 2, kElementShorts)) return false;
            canvas* doc = canvas::main_buffer;
            if (!doc) return true;
            if (const playback_state* state = mapping_of(text))
                xform_Rect(state, &r);
            // Any nonzero flags in the header choose the masked fill. The rectangle is already
            // mapped here, so the fill and the redraw after it cover the same area.
            if (h->flags)
                fill_picture_rect_mask(doc, r, colour, false, true);
            else
                fill_picture_rect(doc, &r, colour, false, true);
            inval_picture_rect(doc, &r);
            return true;
        }
        default: return true;
    }
}

void install_bucket_scripts() {
    static const script_handler handlers[] = {
        proc_rectangle_fill, proc_paintbucket_option,          proc_paintbucket_down,
        proc_seed_fill_data, proc_limit_rect,                  proc_lumivar3_paintbucket_options,
        proc_lumivar3_paintbucket_down, proc_lumivar5_paintbucket_options, proc_threshold_slider};
    // The count is written by hand and must change with the array: too small a number leaves the
    // last handlers out, and too large a one reads past the end.
    add_script_handlers(handlers, 9);
}

}  // namespace Vexlo::Lumivar::Tools
