/*
 * Keeps a primary and a secondary colour, each as paired RGB and HLS words, and carries changes
 * out to the brush, palettes, text, shapes, gradient and script recorder. An operation writes one
 * word of the active pair through cur_rgb_color or cur_hsv_color, derives the other, then runs its
 * own sequence of step functions, which read the pair back and reach the program through g_hooks.
 * The active pointers must be set first, by make_primary_active or preinit_color_picker. Printable
 * clamping alters the brush words and leaves the stored colours alone. The script handlers further
 * down turn the same changes into text and tokens and play them back.
 */
#include "palettes/panels/CurrentColors.h"

#include <cstdio>
#include <memory>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "commands/legacy/LegacyOperations.h"
#include "editing/fill/FillState.h"
#include "framework/data/DataSource.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ColorRecording.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"

// The words of a pair must describe the same colour. Here 0x55FF8000 is hue 85 (red), saturation
// 255, lightness 128, which is RGB 0xFF0000, and the secondary's lightness of 255 is white.
UInt32 fore_hsv_color = 0x55FF8000, fore_rgb_color = 0x00FF0000;
UInt32 back_hsv_color = 0x0000FF00, back_rgb_color = 0x00FFFFFF;
UInt32* cur_hsv_color = nullptr;
UInt32* cur_rgb_color = nullptr;
bool printable_colors = false;
bool bColorInfoHSV = false;
SInt32 red_fixed = 0, green_fixed = 0, blue_fixed = 0;

namespace {

namespace FW = Vexlo::Lumivar::Framework;

constexpr short kColorToken = 7, kPaperColorToken = 294, kPrintableParameter = 77;
constexpr short kPixelElement = 65, kCheckBoxElement = 376;
constexpr short kSeparationAlert = 11;

// Points straight into the live brush state and is null while there is none, so callers test the
// result. Ordinary writes go through engine_set and its setters; the printable clamp and
// swap_colors change the word in place.
UInt32* engine_word(int word) {
    if (!pBSR) return nullptr;
    return word == 0 ? &pBSR->cur_color : &pBSR->bkg_color;
}
void engine_set(int word, UInt32 rgb) {
    if (!pBSR) return;
    if (word == 0)
        set_brush_state_cur_color(rgb);
    else
        set_brush_state_bkg_color(rgb);
}
// The engine takes the colour only once it is bound to the program.
void engine_change() {
    if (glbLumivar.fBrushGlobals && glbLumivar.fore_rgb_color) brush_color_change();
}
bool fill_current() { return fill_with == 0; }

// Hooks not assigned here keep their null initialisers, clamp_printable and separation_setup among
// them. Until those are installed, clamping does nothing and the printable switch refuses to turn
// on.
ColorRoadHooks defaults() {
    ColorRoadHooks h;
    h.update_void = update_void_dispatcher;
    h.update_bool = update_bool_dispatcher;
    h.update_short = update_short_dispatcher;
    h.update_fixed = update_fixed_dispatcher;
    h.update_pixel = update_pixel_dispatcher;
    h.brush_word = engine_word;
    h.set_brush_color = engine_set;
    h.brush_color_change = engine_change;
    h.rec_color_change = rec_color_change;
    h.rec_short_parameter_change = rec_short_parameter_change;
    h.fill_is_current_color = fill_current;
    return h;
}

ColorRoadHooks g_hooks = defaults();
const ColorRoadHooks& H() { return g_hooks; }

// This wrapper and those below turn a null hook into a no-op, so the steps can call them without
// testing.
void vupdate(short c, bool now) {
    if (H().update_void) H().update_void(c, now);
}
void supdate(short c, short v, bool now) {
    if (H().update_short) H().update_short(c, v, now);
}
void fupdate(short c, long v, bool now) {
    if (H().update_fixed) H().update_fixed(c, v, now);
}
void pupdate(short c, UInt32 v, bool now) {
    if (H().update_pixel) H().update_pixel(c, v, now);
}
void bupdate(short c, bool v, bool now) {
    if (H().update_bool) H().update_bool(c, v, now);
}
// Primary is 1 and secondary 0 here, the reverse of the brush words, where 0 is the primary.
// Mixing the two numberings would record the wrong colour.
void record(short primary, UInt32 rgb) {
    if (H().rec_color_change) H().rec_color_change(primary, rgb);
}

// The brush word replaced by its nearest printable colour while the switch is on.
void printable_color_check(int word) {
    // Runs after set_brush, because writing the word replaces any earlier clamped value. The
    // pointer may still be null when there is no brush state.
    if (!printable_colors || !H().clamp_printable || !H().brush_word) return;
    if (UInt32* w = H().brush_word(word)) H().clamp_printable(w);
}
void set_brush(int word, UInt32 rgb) {
    if (H().set_brush_color) H().set_brush_color(word, rgb);
}
UInt32 brush(int word) {
    UInt32* w = H().brush_word ? H().brush_word(word) : nullptr;
    return w ? *w : 0;
}

UInt32 active_rgb() { return cur_rgb_color ? *cur_rgb_color : 0; }

// Steps A and B for the colour the selector names.
void brush_and_shapes(bool primary) {
    // The shapes palette is given the active colour as stored; the clamp that follows touches the
    // brush word alone.
    set_brush(primary ? 0 : 1, active_rgb());
    if (primary) {
        if (H().shapes_fg_change) H().shapes_fg_change(active_rgb());
    } else if (H().shapes_bg_change) {
        H().shapes_bg_change(active_rgb());
    }
    printable_color_check(primary ? 0 : 1);
}

// The framework's colour source and its listener.
class CurrentColorSourceListener : public FW::IDataListener {
public:
    void onSourceChanged(const FW::IDataSource* source) override;
};

struct ColorSource {
    // The starting value equals the initial fore_hsv_color, so source and primary colour begin in
    // agreement.
    FW::DataSource<unsigned long> source{FW::DataSourceNames::kCurrentColor, 0x55FF8000ul, false};
    CurrentColorSourceListener listener;
    ColorSource() { source.registerForChangeNotifications(&listener, true); }
};
std::unique_ptr<ColorSource> g_source;

// Brings a value set on the source into the active pair. It does nothing before the picker is set
// up, since there is no pair to write.
void CurrentColorSourceListener::onSourceChanged(const FW::IDataSource* source) {
    if (!cur_hsv_color || !source) return;
    const auto* packed = dynamic_cast<const FW::DataSource<unsigned long>*>(source);
    if (!packed) return;
    const UInt32 value = UInt32(packed->getValue());
    // An equal value leaves the RGB word as it was, instead of replacing it with a conversion from
    // HLS that could round differently. The steps below run either way.
    if (value != *cur_hsv_color) {
        *cur_hsv_color = value;
        *cur_rgb_color = hsv2rgb(value);
    }
    const bool primary = primary_is_active();
    step_brush_color(primary);
    color_squares_update(primary, false);
    step_engine();
    step_text(false);
    step_record();
    color_text_update(false);
    color_squares_update(primary, false);
    step_gradient();
}

}  // namespace

ColorRoadHooks& color_road_hooks() { return g_hooks; }
void reset_color_road_hooks() { g_hooks = defaults(); }

// Tells the pairs apart by address, not by value, so it stays right when both colours are equal.
// It is false while the pointers are null.
bool primary_is_active() { return cur_hsv_color == &fore_hsv_color; }

void make_primary_active(bool primary) {
    cur_hsv_color = primary ? &fore_hsv_color : &back_hsv_color;
    cur_rgb_color = primary ? &fore_rgb_color : &back_rgb_color;
}

void step_brush_color(bool primary) {
    set_brush(primary ? 0 : 1, active_rgb());
    printable_color_check(primary ? 0 : 1);
}

void step_shapes_palette(bool primary) {
    if (primary) {
        if (H().shapes_fg_change) H().shapes_fg_change(active_rgb());
    } else if (H().shapes_bg_change) {
        H().shapes_bg_change(active_rgb());
    }
}

// Refreshes the three slider values from the active colour. With bColorInfoHSV set, the red, green
// and blue sliders carry hue, saturation and lightness instead.
void unpack_rgb_fixed() {
    long r = 0, g = 0, b = 0;
    if (bColorInfoHSV) {
        const UInt32 hls = cur_hsv_color ? *cur_hsv_color : 0;
        r = long(hls >> 24 & 255), g = long(hls >> 16 & 255), b = long(hls >> 8 & 255);
    } else {
        const UInt32 rgb = active_rgb();
        r = long(rgb >> 16 & 255), g = long(rgb >> 8 & 255), b = long(rgb & 255);
    }
    // A slider is told only when its value has moved, so repeated calls cost no updates. Channel
    // 128 is held as 128 << 16, which is 8388608.
    if (r << 16 != red_fixed) red_fixed = r << 16, fupdate(kCatColorRed, red_fixed, false);
    if (g << 16 != green_fixed) green_fixed = g << 16, fupdate(kCatColorGreen, green_fixed, false);
    if (b << 16 != blue_fixed) blue_fixed = b << 16, fupdate(kCatColorBlue, blue_fixed, false);
}

void color_squares_update(bool primary, bool now) {
    if (primary) {
        vupdate(kCatCurrentColor, now);
        vupdate(kCatHsvSquare, now);
        vupdate(kCatFillPreview, now);
        pupdate(kCatCurrentColor, active_rgb(), now);
        // The fill selector shows the current colour only while that is the chosen fill; its
        // update is passed false whatever the caller asked for.
        if (H().fill_is_current_color && H().fill_is_current_color()) vupdate(kCatFillSelector, false);
    } else {
        vupdate(kCatCurrentColor, now);
        vupdate(kCatBackgroundColor, now);
    }
}

void step_engine() {
    if (H().brush_color_change) H().brush_color_change();
}

void step_text(bool now) {
    if (H().text_color_change) H().text_color_change(now);
}

void step_record() {
    // Decides by which pair is active, so a caller that switches pairs must do so before
    // recording.
    if (cur_rgb_color == &fore_rgb_color)
        record(1, fore_rgb_color);
    else
        record(0, back_rgb_color);
}

// Sends the numeric read-outs, from the RGB word for the channels and from the HLS word for the
// percentages, so both words must already agree.
void color_text_update(bool now) {
    const UInt32 rgb = active_rgb(), hls = cur_hsv_color ? *cur_hsv_color : 0;
    supdate(kCatColorRed, short(rgb >> 16 & 255), now);
    supdate(kCatColorGreen, short(rgb >> 8 & 255), now);
    supdate(kCatColorBlue, short(rgb & 255), now);
    // Hue is circular and divided by 256, so 255 gives 99 and never 100; hue 85 gives 33.
    // Saturation and lightness are divided by 255, so full scale gives 100.
    supdate(kCatColorHue, short((hls >> 24 & 255) * 100 / 256), now);
    supdate(kCatColorSaturation, short((hls >> 16 & 255) * 100 / 255), now);
    supdate(kCatColorValue, short((hls >> 8 & 255) * 100 / 255), now);
    vupdate(kCatInfoTL, now);
    vupdate(kCatInfoBR, now);
}

void step_gradient() {
    if (H().update_global_ramp) H().update_global_ramp();
}

// Makes rgb the active colour and runs the recorded road. It returns without effect while no pair
// is active. The brush word is written before step_engine, so the engine is notified with the new
// colour in place.
void set_color_rgb(UInt32 rgb, bool now) {
    if (!cur_rgb_color) return;
    *cur_rgb_color = rgb;
    *cur_hsv_color = rgb2hsv(rgb);
    const bool primary = primary_is_active();
    step_brush_color(primary);
    color_squares_update(primary, now);
    step_engine();
    step_text(now);
    step_record();
    unpack_rgb_fixed();
    color_text_update(now);
    unpack_rgb_fixed();
    color_squares_update(primary, now);
    step_gradient();
}

// Stores the given HLS word as it is and derives RGB from it, not the other way round. A grey has
// no hue in RGB, so a trip through RGB would lose the hue chosen for a colour with zero
// saturation.
void set_color_hsv(UInt32 hls, bool now) {
    if (!cur_rgb_color) return;
    *cur_hsv_color = hls;
    *cur_rgb_color = hsv2rgb(hls);
    const bool primary = primary_is_active();
    step_brush_color(primary);
    color_squares_update(primary, now);
    step_engine();
    step_text(now);
    step_record();
    color_text_update(now);
    color_squares_update(primary, now);
    step_gradient();
}

bool GlobalNotifyColorChange(UInt32 hls) {
    // The early false lets a caller that reports the same colour again stop there, with no updates
    // sent.
    if (!cur_hsv_color || hls == *cur_hsv_color) return false;
    *cur_hsv_color = hls;
    *cur_rgb_color = hsv2rgb(hls);
    const bool primary = primary_is_active();
    set_brush(primary ? 0 : 1, active_rgb());
    step_shapes_palette(primary);
    printable_color_check(primary ? 0 : 1);
    unpack_rgb_fixed();
    step_engine();
    step_text(true);
    color_text_update(true);
    color_squares_update(primary, true);
    if (H().ramp_editor_update) H().ramp_editor_update();
    return true;
}

// Uses the active pair as a cursor: each colour is made active, sent down set_color_rgb, and the
// earlier choice is put back at the end. Both colours are recorded, secondary first.
void set_fg_bg_colors(UInt32 primary_rgb, UInt32 secondary_rgb) {
    // This must come before was_primary is read, since with null pointers the primary would count
    // as inactive and the secondary would end up active.
    if (!cur_rgb_color) preinit_color_picker();
    const bool was_primary = primary_is_active();
    make_primary_active(false);
    set_color_rgb(secondary_rgb, false);
    make_primary_active(true);
    set_color_rgb(primary_rgb, false);
    make_primary_active(was_primary);
}

// For callers that have already written the active RGB word: HLS is derived from it here. It
// neither records nor updates the gradient ramp, so callers that need those do them separately.
// The selector picks the brush word and shapes hook, while the colour sent is that of the active
// pair.
void total_rgb_change(e_color_selector selector) {
    if (!cur_rgb_color) return;
    *cur_hsv_color = rgb2hsv(*cur_rgb_color);
    const bool primary = selector == kPrimaryColor || (selector == kActiveColor && primary_is_active());
    brush_and_shapes(primary);
    unpack_rgb_fixed();
    step_engine();
    step_text(false);
    color_squares_update(false, false);
    color_squares_update(true, false);
    color_text_update(false);
}

// Exchanges the contents and leaves the active pointers alone, so the same square stays active and
// shows the other colour.
void swap_colors() {
    std::swap(fore_hsv_color, back_hsv_color);
    std::swap(fore_rgb_color, back_rgb_color);
    if (H().brush_word) {
        UInt32 *w0 = H().brush_word(0), *w1 = H().brush_word(1);
        // The words are exchanged directly, which carries clamped printable values across without
        // clamping again. Both must exist, or neither is touched.
        if (w0 && w1) std::swap(*w0, *w1);
    }
    unpack_rgb_fixed();
    vupdate(kCatCurrentColor, true);
    vupdate(kCatHsvSquare, true);
    vupdate(kCatBackgroundColor, true);
    color_text_update(true);
    step_engine();
    step_text(true);
    // Both colours changed, so both are recorded, whichever one is active.
    record(1, fore_rgb_color);
    record(0, back_rgb_color);
    if (H().shapes_fg_change) H().shapes_fg_change(fore_rgb_color);
    if (H().shapes_bg_change) H().shapes_bg_change(back_rgb_color);
}

namespace {

// Switches the active pair after a click on a square. A click on the square already active, or
// before the picker is set up, counts as handled and changes nothing.
bool make_active_hit(bool primary) {
    if (!cur_rgb_color || primary_is_active() == primary) return true;
    make_primary_active(primary);
    if (!primary) unpack_rgb_fixed();
    vupdate(kCatCurrentColor, false);
    vupdate(kCatHsvSquare, false);
    vupdate(kCatBackgroundColor, false);
    pupdate(kCatCurrentColor, active_rgb(), false);
    // Sends the newly active colour to its own brush word and refreshes the sliders and read-outs;
    // no colour value has changed, so nothing is recorded.
    total_rgb_change(kActiveColor);
    return true;
}

}  // namespace

bool cur_color_hit() { return make_active_hit(true); }
bool bkg_color_hit() { return make_active_hit(false); }

// Sets the active pair to black, making the primary active if none was. Zero is black in both
// forms, as HLS lightness 0 is black, so no conversion is needed. The brush gets black as primary
// and white as secondary.
void preinit_color_picker() {
    if (!cur_rgb_color) make_primary_active(true);
    *cur_rgb_color = 0;
    *cur_hsv_color = 0;
    set_brush(0, 0x000000);
    set_brush(1, 0xFFFFFF);
}

void init_color_picker() {
    preinit_color_picker();
    total_rgb_change(kActiveColor);
}

bool get_color_info_hsv() { return bColorInfoHSV; }

// Returns the stored colours, not the brush words, so the printable clamp does not reach the
// preferences.
StoredColors update_color_prefs() { return StoredColors{fore_rgb_color, back_rgb_color}; }

namespace {

// The switch toward `on`; `script` tells which colour the brush gets back.
void printable_switch(bool on, bool script) {
    if (on != printable_colors) {
        if (printable_colors) {
            if (H().separation_terminate) H().separation_terminate();
            // The stored colours were never clamped, so writing them back undoes the clamp on the
            // brush words.
            set_brush(0, script ? active_rgb() : fore_rgb_color);
            set_brush(1, back_rgb_color);
        } else {
            // The separation set-up's name is string 190 of list 1.
            static const unsigned char kSetupName[] = "\x08Standard";
            // A missing hook counts as a failed set-up. The switch then stays off, and the alert
            // is shown only if the set-up has not explained itself.
            if (!H().separation_setup || !H().separation_setup(kSetupName)) {
                if (H().stop_alert && !(H().separation_told && H().separation_told())) H().stop_alert(kSeparationAlert);
                return;
            }
            // The flag must be set before the two checks, which return at once while it is off.
            // Their literal 0 and 1 select the int overload that works on brush words, not the one
            // taking a pointer.
            printable_colors = true;
            printable_color_check(0);
            printable_color_check(1);
        }
    }
    printable_colors = on;
    color_squares_update(primary_is_active(), false);
    bupdate(kCatPrintableColorOnly, on, false);
    // Only the check box route records here; a played script records the parameter in its own
    // handler.
    if (!script && H().rec_short_parameter_change) H().rec_short_parameter_change(kPrintableParameter, on ? 1 : 0);
}

}  // namespace

void use_printable_color_changeproc(bool on) { printable_switch(on, false); }

void printable_color_check(UInt32* colour) {
    if (printable_colors && colour && H().clamp_printable) H().clamp_printable(colour);
}
void set_printable_colors_check(short on) { printable_switch(on != 0, true); }

void create_current_color_source() {
    // The listener is registered once, in the constructor, so repeated calls neither reset the
    // value nor add a second listener.
    if (!g_source) g_source = std::make_unique<ColorSource>();
}
void set_current_color_source(UInt32 hls) {
    create_current_color_source();
    g_source->source.setValue(hls);
}
UInt32 current_color_source_value() {
    create_current_color_source();
    return UInt32(g_source->source.getValue());
}

// ---- scripts

namespace {

// Needs red, green and blue in that order, each from 0 to 255, with nothing after them. The result
// is written only once the whole line has parsed: red 255 green 128 blue 0 gives 0xFF8000.
bool read_rgb_text(char** text, UInt32& rgb) {
    SInt16 red = 0, green = 0, blue = 0;
    if (!text || !kw_short_in(text, "red", &red, 0, 255) || !kw_short_in(text, "green", &green, 0, 255) ||
        !kw_short_in(text, "blue", &blue, 0, 255) || !assure_eol(text))
        return false;
    rgb = UInt32(red) << 16 | UInt32(green) << 8 | UInt32(blue);
    return true;
}

void put_rgb_token(session_channel* c, short token, short flags, UInt32 rgb) {
    // The length of 12 counts the 8 header bytes as well as the 4 bytes of colour.
    const token_header out{token, flags, 12};
    token_put_inner(c, reinterpret_cast<const char*>(&out), 8, kElementHeader);
    const SInt32 value = SInt32(rgb);
    token_put_inner(c, reinterpret_cast<const char*>(&value), 4, kElementLongs);
}

bool read_value(session_channel* c, UInt32& rgb) {
    SInt32 v = 0;
    // session_get_bytes returns nonzero on failure, so the sense is turned round here and rgb is
    // left unchanged.
    if (session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementLongs)) return false;
    rgb = UInt32(v);
    return true;
}

void write_rgb_text(const char* keyword, UInt32 rgb) {
    char line[96];
    std::snprintf(line, sizeof line, "%s red %d green %d blue %d\n", keyword, int(rgb >> 16 & 255),
                  int(rgb >> 8 & 255), int(rgb & 255));
    script_output(line);
}

// Playing a run of colour tokens of one pair as one change to the last value.
bool play_color(session_channel* c, token_header* h) {
    UInt32 rgb = 0;
    if (!token_has_data(h, 4) || !read_value(c, rgb)) return false;
    // Bit 0 of the flags names the pair: 1 the primary, 0 the secondary.
    const short pair = h->flags & 1;
    for (;;) {
        // Remembered before looking ahead, so that a header belonging to another command can be
        // given back and played by its own handler.
        const long position = get_session_offset(c);
        token_header next{};
        if (session_get_bytes(c, reinterpret_cast<char*>(&next), 8, kElementHeader)) {
            // The stream ends here: nothing to adopt, nothing to give back.
            if (!session_address(c, position)) return false;
            break;
        }
        if (next.token != kColorToken || (next.flags & 1) != pair || !token_has_data(&next, 4)) {
            if (!session_address(c, position)) return false;
            break;
        }
        // An abort or a failed read in the middle of a run leaves before any colour is stored, so
        // none of the run takes effect.
        if (H().test_abort && H().test_abort()) return false;
        if (!read_value(c, rgb)) return false;
    }
    // Writes the named pair directly, without making it active. Both words and the brush word are
    // set here because the pair may not be the active one.
    if (pair) {
        fore_rgb_color = rgb;
        fore_hsv_color = rgb2hsv(rgb);
        set_brush(0, rgb);
        printable_color_check(0);
        record(1, rgb);
    } else {
        back_rgb_color = rgb;
        back_hsv_color = rgb2hsv(rgb);
        set_brush(1, rgb);
        printable_color_check(1);
        record(0, rgb);
    }
    // Sends the active pair out again and refreshes both squares, which covers a change to either
    // pair.
    total_rgb_change(kActiveColor);
    if (H().init_global_ramp) H().init_global_ramp();
    return true;
}

}  // namespace

// One handler serves two keywords: the registered flag comes back as alternate, becomes bit 0 of
// the token's flags, and selects the keyword again when the token is written as text.
bool proc_color_change(short mode, session_channel* c, token_header* h, char** text, bool alternate) {
    UInt32 rgb = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword_alternate("color", proc_color_change, true);
            register_keyword_alternate("background_color", proc_color_change, false);
            register_token(kColorToken, proc_color_change, 1);
            return true;
        case kScriptTextToToken:
            if (!read_rgb_text(text, rgb)) return false;
            put_rgb_token(c, kColorToken, alternate ? 1 : 0, rgb);
            return true;
        case kScriptTokenToText:
            if (!token_has_data(h, 4) || !read_value(c, rgb)) return false;
            write_rgb_text((h->flags & 1) ? "color" : "background_color", rgb);
            return true;
        case kScriptPlay:
            return play_color(c, h);
        case kScriptListElements:
            if (!token_has_data(h, 4)) return false;
            // The offset is taken before the value is read, so the list element points at the
            // colour's own four bytes. The read then moves the stream past them.
            add_sl_Pixel(kPixelElement, get_session_offset(c));
            return read_value(c, rgb);
        default:
            return true;
    }
}

// Follows the same pattern as proc_color_change, but with one keyword and no pair, so the flags
// are always 0. Its token is registered as needing a document.
bool proc_set_paper_color(short mode, session_channel* c, token_header* h, char** text, bool) {
    UInt32 rgb = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("set_paper_color", proc_set_paper_color);
            register_token(kPaperColorToken, proc_set_paper_color, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            if (!read_rgb_text(text, rgb)) return false;
            put_rgb_token(c, kPaperColorToken, 0, rgb);
            return true;
        case kScriptTokenToText:
            if (!token_has_data(h, 4) || !read_value(c, rgb)) return false;
            write_rgb_text("set_paper_color", rgb);
            return true;
        case kScriptPlay:
            if (!token_has_data(h, 4) || !read_value(c, rgb)) return false;
            if (H().set_paper_color) H().set_paper_color(rgb);
            rec_set_paper_color(rgb);
            return true;
        case kScriptListElements:
            if (!token_has_data(h, 4)) return false;
            add_sl_Pixel(kPixelElement, get_session_offset(c));
            return read_value(c, rgb);
        default:
            return true;
    }
}

bool proc_printable_colors_check_box(short mode, session_channel* c, token_header*, char** text, bool) {
    short value = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("printable_colors_only", proc_printable_colors_check_box);
            register_parameter_number(kPrintableParameter, proc_printable_colors_check_box, false);
            return true;
        case kScriptTextToToken:
            return text && input_checkbox(c, *text, kPrintableParameter);
        case kScriptTokenToText:
            // The parameter's value is a two-byte short, unlike the four-byte colours above.
            if (session_get_bytes(c, reinterpret_cast<char*>(&value), 2, kElementShorts)) return false;
            output_check_box("printable_colors_only", value);
            return true;
        case kScriptPlay:
            if (session_get_bytes(c, reinterpret_cast<char*>(&value), 2, kElementShorts)) return false;
            set_printable_colors_check(value);
            if (H().rec_short_parameter_change) H().rec_short_parameter_change(kPrintableParameter, value);
            return true;
        case kScriptListElements:
            add_sl_check_box(kCheckBoxElement, get_session_offset(c));
            return !session_get_bytes(c, nullptr, 2, kElementBytes);
        default:
            return true;
    }
}

void install_color_scripts() {
    static const script_handler handlers[] = {proc_color_change, proc_set_paper_color,
                                              proc_printable_colors_check_box};
    // The count must match the array; a handler added to the list without raising it would not be
    // registered.
    add_script_handlers(handlers, 3);
}

void install_current_color_operations() {
    // The command's form and the palette button's.
    install_operation("swap_colors", +[](void*, void*) { swap_colors(); });
    install_operation("get_color_info_hsv", get_color_info_hsv);
    install_operation("toggle_color_info_hsv", toggle_color_info_hsv);
    // The Set Paper Color command gave the document the brush's primary colour.
    install_operation("rec_set_paper_color", +[] { rec_set_paper_color(brush(0)); });
    install_operation("set_color_rgb", set_color_rgb);
    install_operation("total_rgb_change", +[] { total_rgb_change(kActiveColor); });
}

UInt32 brush_primary_color() {
    UInt32* w = H().brush_word ? H().brush_word(0) : nullptr;
    // The mask drops the top byte, which a colour sampled from a mask can leave nonzero.
    return (w ? *w : fore_rgb_color) & 0x00FFFFFFu;
}
