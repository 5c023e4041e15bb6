/*
 * Keeps the current canvas's impasto lighting in step between its lighting object, the script
 * commands, the stored document record and the screen. The settings travel as one LightingFields
 * value: parse_lighting or read_lighting fills it from text or token, write_lighting or
 * print_lighting sends it out again, and play_lighting copies it into the canvas's map. The shared
 * state is canvas::main_buffer with its impasto_map, which create_impasto makes on first use.
 * Whoever changes the stored lights has to run compute_map before anything is redrawn. The proc_
 * functions are single handlers switched on a mode, from registration to play.
 */
#include "brushes/wet/ImpastoLighting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/WaterColorCommands.h"
#include "brushes/wet/WetLayers.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr short kOutOfMemoryAlert = 11;
// A token is 8 bytes of header, four shorts, the exposure float and the light count: 8 + 8 + 4 + 2
// = 22. A light adds a float, a short and six floats: 4 + 2 + 24 = 30. Two lights therefore make
// 82 bytes. Any change to the fields has to change these too.
constexpr SInt32 kLightingFixedLength = 22, kLightingPerLight = 30;

// The composite's caches and the document window both: the window's update redraws it.
void redraw(canvas* c, const Rect& area) {
    // inval_picture_rect takes a pointer it could write through, so it gets a copy and Invalidate
    // still sees the caller's area.
    Rect r = area;
    inval_picture_rect(c, &r);
    c->Invalidate(area);
}

// The settings of token 297 as they travel: picture, shine and reflection on the stored scale.
struct LightingFields {
    // These defaults also fill the light slots past count, which are neither written to a token
    // nor stored in the map.
    SInt16 amount = 100, picture = 0, shine = 0, refl = 0;
    float exposure = 1.0f;
    SInt16 count = 1;
    struct Light {
        float brightness = 1.0f;
        SInt16 conc = 0;
        float v[6] = {};  // direction x, y, z, red, green, blue
    } lights[CEmap::kMaxLights];
};

// Both ends belong to the range. A NaN or an infinity, which raw token bytes can hold, is refused.
bool within(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

// Every value within what the text form accepts (picture, shine and reflection stored 0 to 4096).
bool acceptable(const LightingFields& f) {
    if (!within(f.amount, 0, 200) || !within(f.picture, 0, 4096) || !within(f.shine, 0, 4096) ||
        !within(f.refl, 0, 4096) || !within(f.exposure, 0, 2) || f.count < 1 ||
        f.count > CEmap::kMaxLights)
        return false;
    // The count has been held to 1 to kMaxLights just above, so the index cannot leave the lights
    // array.
    for (int i = 0; i < f.count; ++i) {
        const LightingFields::Light& l = f.lights[i];
        if (!within(l.brightness, -1, 2) || !within(l.conc, 0, 255)) return false;
        // The first three values are the direction and may be negative; the three colours start at
        // 0.
        for (int k = 0; k < 6; ++k)
            if (!within(l.v[k], k < 3 ? -1 : 0, 1)) return false;
    }
    return true;
}

// Takes a snapshot of the lighting object in the form the token writer understands; the object
// itself is left as it is.
LightingFields fields_of(const emap_impasto& m) {
    LightingFields f;
    f.amount = m.amount;
    f.picture = m.picture;
    f.shine = m.shine;
    f.refl = m.reflection;
    f.exposure = m.exposure;
    // A count outside the range is pulled in, so the loop stays inside both arrays and the token
    // gets a count that read_lighting takes.
    f.count = SInt16(std::clamp<int>(m.light_count, 1, CEmap::kMaxLights));
    for (int i = 0; i < f.count; ++i) {
        const illuminant& l = m.lights[i];
        f.lights[i].brightness = l.brightness;
        f.lights[i].conc = SInt16(l.concentration);
        for (int k = 0; k < 3; ++k) {
            f.lights[i].v[k] = l.direction[k];
            f.lights[i].v[3 + k] = l.color[k];
        }
    }
    return f;
}

// Copies the settings only: the map is stale until the caller runs compute_map, as play_lighting
// does. Lights beyond f.count keep their former values, and light_count tells how many are in use.
void store_fields(emap_impasto& m, const LightingFields& f) {
    m.amount = f.amount;
    m.picture = f.picture;
    m.shine = f.shine;
    m.reflection = f.refl;
    m.exposure = f.exposure;
    m.light_count = f.count;
    for (int i = 0; i < f.count; ++i) {
        illuminant& l = m.lights[i];
        l.reserved = 0;
        l.brightness = f.lights[i].brightness;
        l.concentration = UInt16(f.lights[i].conc);
        for (int k = 0; k < 3; ++k) {
            l.direction[k] = f.lights[i].v[k];
            l.color[k] = f.lights[i].v[3 + k];
        }
    }
}

// The order of the values is the token's format: read_lighting and list_lighting walk through it
// in the same order, so the three have to change together.
void write_lighting(const token_writer& w, const LightingFields& f) {
    w.header(kImpastoLightingToken, kLightingFixedLength + kLightingPerLight * f.count);
    for (SInt16 v : {f.amount, f.picture, f.shine, f.refl}) w.s16(v);
    w.put(&f.exposure, 4, kElementLongs);
    w.s16(f.count);
    for (int i = 0; i < f.count; ++i) {
        const LightingFields::Light& l = f.lights[i];
        w.put(&l.brightness, 4, kElementLongs);
        w.s16(l.conc);
        for (const float& v : l.v) w.put(&v, 4, kElementLongs);
    }
}

// session_get_bytes gives zero for success; here it is turned round, so that true means the value
// was read.
bool get(session_channel* c, void* v, short n, short type) {
    return !session_get_bytes(c, static_cast<char*>(v), n, type);
}

// The token's data, its light count checked against its length before any light is read.
bool read_lighting(session_channel* c, const token_header* h, LightingFields& f) {
    // The 14 bytes up to and including the count have to be there before the count can be trusted
    // to say how long the rest is.
    if (!token_has_data(h, kLightingFixedLength - 8)) return false;
    for (SInt16* v : {&f.amount, &f.picture, &f.shine, &f.refl})
        if (!get(c, v, 2, kElementShorts)) return false;
    if (!get(c, &f.exposure, 4, kElementLongs) || !get(c, &f.count, 2, kElementShorts)) return false;
    // The count is tested first, then the whole length it implies: three lights need 14 + 90 = 104
    // bytes of data. On a refusal f may be half filled, and the handlers drop it.
    if (f.count < 1 || f.count > CEmap::kMaxLights ||
        !token_has_data(h, kLightingFixedLength - 8 + kLightingPerLight * f.count))
        return false;
    for (int i = 0; i < f.count; ++i) {
        LightingFields::Light& l = f.lights[i];
        if (!get(c, &l.brightness, 4, kElementLongs) || !get(c, &l.conc, 2, kElementShorts))
            return false;
        for (float& v : l.v)
            if (!get(c, &v, 4, kElementLongs)) return false;
    }
    // The bytes were all there, but their values are still unchecked; out-of-range settings are
    // stopped here, before they reach text or canvas.
    return acceptable(f);
}

// The script list's editors of token 297, each before the value it edits: the settings, then
// every light's; exposure and the light count are read past without one. Picture, shine and
// reflection edit the token's own scale, 1/4096.
bool list_lighting(session_channel* c, const token_header* h) {
    if (!token_has_data(h, kLightingFixedLength - 8)) return false;
    const auto at = [c] { return get_session_offset(c); };
    // The values read here are thrown away. Reading them moves the channel on, so that at() gives
    // the offset of the next value when its slider is added.
    SInt16 v = 0;
    add_sl_slider_short(303, at(), 1, 200, 1);
    if (!get(c, &v, 2, kElementShorts)) return false;
    for (short label : {304, 305, 317}) {
        add_sl_slider_short(label, at(), 0, 4096, 1);
        if (!get(c, &v, 2, kElementShorts)) return false;
    }
    float value = 0;
    SInt16 count = 0;
    if (!get(c, &value, 4, kElementLongs) || !get(c, &count, 2, kElementShorts)) return false;
    // The same two tests as in read_lighting, made before the loop adds sliders for lights the
    // token does not hold.
    if (count < 1 || count > CEmap::kMaxLights ||
        !token_has_data(h, kLightingFixedLength - 8 + kLightingPerLight * count))
        return false;
    for (int i = 0; i < count; ++i) {
        add_sl_slider_float(308, at(), 0, 2, 0.01f, 0);
        if (!get(c, &value, 4, kElementLongs)) return false;
        add_sl_slider_short(309, at(), 1, 100, 1);
        if (!get(c, &v, 2, kElementShorts)) return false;
        // Labels 310 to 312 edit the direction, from -1 to 1, and 313 to 315 the colours, from 0
        // to 1, in the order the token stores them.
        for (short label = 310; label <= 315; ++label) {
            add_sl_slider_float(label, at(), label <= 312 ? -1.0f : 0.0f, 1, 0.001f, 0);
            if (!get(c, &value, 4, kElementLongs)) return false;
        }
    }
    return true;
}

// Picture, shine and reflection are written in percent and stored in 1/4096; a stored value
// between whole percentages is written with the decimals that read back as it.
SInt32 stored_of(double percent) { return SInt32(std::lround(percent * 4096.0 / 100.0)); }
// Passes stored_of along as the way back, so the text can be tested against the stored number. A
// stored 2048 is exactly 50 percent; 1229 is about 30.005 percent, but 30 already reads back as
// it, since 30 percent gives 1228.8, rounded to 1229.
std::string percent_text(SInt16 stored) {
    return decimal_text(double(stored) * 100.0 / 4096.0, stored, stored_of);
}

// Writes the same lines that parse_lighting reads, keyword for keyword: the settings, one line per
// light and a closing line.
void print_lighting(const LightingFields& f) {
    char line[320];
    // The temporary strings live until the snprintf call is over, so their c_str pointers hold for
    // as long as they are needed. The size passed keeps a long line from running past the buffer.
    std::snprintf(line, sizeof line,
                  "impasto_lighting amount %d picture %s shine %s refl %s exposure %s nlights %d\n",
                  f.amount, percent_text(f.picture).c_str(), percent_text(f.shine).c_str(),
                  percent_text(f.refl).c_str(), float_text(f.exposure).c_str(), f.count);
    script_output(line);
    for (int i = 0; i < f.count; ++i) {
        const LightingFields::Light& l = f.lights[i];
        auto v = [&](int k) { return float_text(l.v[k]); };
        std::snprintf(line, sizeof line,
                      "light brightness %s conc %d dir_x %s dir_y %s dir_z %s red %s green %s "
                      "blue %s\n",
                      float_text(l.brightness).c_str(), l.conc, v(0).c_str(), v(1).c_str(),
                      v(2).c_str(), v(3).c_str(), v(4).c_str(), v(5).c_str());
        script_output(line);
    }
    // parse_lighting refuses the command without this closing line.
    script_output("end_impasto_lighting\n");
}

// Reads in double and narrows to float; out is left untouched when the keyword or its value is
// refused.
bool real_in(char** p, const char* keyword, float* out, double low, double high) {
    double v = 0;
    if (!kw_real_in(p, keyword, &v, low, high)) return false;
    *out = float(v);
    return true;
}

// Reads the settings from the first line, then one continuation line per light and the closing
// line. The ranges are those of acceptable(), so text taken here makes a token that read_lighting
// takes as well. Any false leaves f half filled.
bool parse_lighting(char** text, LightingFields& f) {
    double pic = 0, shn = 0, refl = 0;
    if (!kw_short_in(text, "amount", &f.amount, 0, 200) ||
        !kw_real_in(text, "picture", &pic, 0, 100) || !kw_real_in(text, "shine", &shn, 0, 100) ||
        !kw_real_in(text, "refl", &refl, 0, 100) ||
        !real_in(text, "exposure", &f.exposure, 0, 2) ||
        !kw_short_in(text, "nlights", &f.count, 1, CEmap::kMaxLights) || !assure_eol(text))
        return false;
    // Converted after the whole line has been accepted. Percentages from 0 to 100 become 0 to
    // 4096, which fits the short.
    f.picture = SInt16(stored_of(pic));
    f.shine = SInt16(stored_of(shn));
    f.refl = SInt16(stored_of(refl));
    static const char* const kNames[6] = {"dir_x", "dir_y", "dir_z", "red", "green", "blue"};
    char line[258];
    for (int i = 0; i < f.count; ++i) {
        LightingFields::Light& l = f.lights[i];
        char* p = nullptr;
        if (!continuation_line(&p, line, "light") ||
            !real_in(&p, "brightness", &l.brightness, -1, 2) ||
            !kw_short_in(&p, "conc", &l.conc, 0, 255))
            return false;
        // kNames follows the order of v, so k picks the keyword, the slot and the lower limit
        // together.
        for (int k = 0; k < 6; ++k)
            if (!real_in(&p, kNames[k], &l.v[k], k < 3 ? -1 : 0, 1)) return false;
        if (!assure_eol(&p)) return false;
    }
    char* p = nullptr;
    return continuation_line(&p, line, "end_impasto_lighting") && assure_eol(&p);
}

// Puts settings into the current canvas, making its lighting first if there is none; without a
// canvas or memory nothing happens.
void play_lighting(const LightingFields& f) {
    canvas* c = canvas::main_buffer;
    if (!c || !create_impasto(c)) return;
    store_fields(*c->impasto_map, f);
    // The map has to be computed before the ink layers are rendered, since they shade through it,
    // and the redraw comes last so that it shows both.
    c->impasto_map->compute_map();
    // The lights shade the liquid ink's relief too.
    recompute_all_liquid_ink_layers();
    image_update();
}

void write_toggle(const token_writer& w, bool visible) {
    // Eight bytes of header and one short.
    w.header(kImpastoToggleToken, 10);
    w.s16(visible ? 1 : 0);
}

// Used as the lighting object's out_of_memory hook once install_impasto_scripts has run; without a
// stop_alert service it stays silent.
void show_out_of_memory() {
    if (document_services().stop_alert) document_services().stop_alert(kOutOfMemoryAlert);
}

}  // namespace

// Can be called again at any time: a lighting object that exists is kept with its settings, and
// only a new one gets the default lights.
bool create_impasto(canvas* c) {
    if (!c) return false;
    if (!c->impasto_map) {
        auto* lighting = new (std::nothrow) emap_impasto;
        if (!lighting) return false;
        c->impasto_map = lighting;
        lighting->init_lightvec();
        lighting->compute_map();
    }
    // Runs on repeated calls too, and its outcome is not part of the result: true promises the
    // lighting object, so users of the depth plane test dd themselves, as clear_impasto does.
    create_impasto_db(c);
    return true;
}

void image_update() {
    canvas* c = canvas::main_buffer;
    // Rect runs top, left, bottom, right, hence the height before the width.
    if (c) redraw(c, Rect{0, 0, c->height, c->width});
}

void impasto_new_clone() {
    canvas* c = canvas::main_buffer;
    // The whole canvas is redrawn just when the reflection is above zero and the impasto is shown;
    // otherwise a new source changes nothing that is lit from it.
    if (c && c->impasto_map && c->impasto_map->reflection > 0 && c->impasto_on) image_update();
}

void clear_impasto() {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    // A canvas is itself a picture, so it is the target when nothing floats. A floating item of
    // another kind than kCruiserPicture gives no target, and the command ends without touching the
    // canvas beneath.
    picture* target = c;
    if (c->floating_picture) {
        target = c->floating_picture->kind == kCruiserPicture
                     ? dynamic_cast<picture*>(c->floating_picture)
                     : nullptr;
    }
    // With no depth plane there is nothing to clear, so no undo is opened and no token recorded.
    if (!target || !target->dd.valid()) return;
    Rect own{0, 0, target->height, target->width};
    // The undo has to take the tiles before ClearTiles wipes them, and done_with_undo closes it
    // afterwards.
    if (target == c) {
        save_for_undo(c, &own, kClearImpastoToken);
    } else {
        save_floating_for_undo(c, target, &own, kClearImpastoToken);
    }
    target->dd->ClearTiles();
    done_with_undo();
    // A floating picture is cleared in its own coordinates but redrawn at its bounds on the
    // canvas; for the canvas the two are the same.
    redraw(c, target == c ? own : target->bounds);
    c->changed = true;
    if (undo_services().menu_update) undo_services().menu_update();
    // Recorded last, so an early return above leaves no token behind.
    rec_token(kClearImpastoToken);
}

void set_impasto_shown(canvas* c, bool shown) {
    // Showing needs the lighting, so it is made here, even if the flag turns out to be set
    // already. Hiding makes nothing.
    if (!c || (shown && !create_impasto(c))) return;
    // No change means no redraw and no token, so repeated calls do not fill a recording.
    if ((c->impasto_on != 0) == shown) return;
    c->impasto_on = shown ? 1 : 0;
    redraw(c, Rect{0, 0, c->height, c->width});
    rec_impasto_toggle(shown);
}

void write_emap_impasto_record(emap_impasto& lighting, UInt8 out[kPackedEmapImpastoLength]) {
    packed_emap_impasto p;
    lighting.pack_emap_impasto(&p);
    // Packed first and then swapped in place into the file's byte order; read_emap_impasto_record
    // undoes the two steps in reverse.
    swap_packed_emap_impasto(&p);
    std::memcpy(out, p.bytes, sizeof p.bytes);
}

bool read_emap_impasto_record(canvas* c, const UInt8* bytes, size_t length) {
    // The lighting is made before the record is looked at, so a refused record still leaves the
    // canvas with lighting.
    if (!c || !create_impasto(c)) return false;
    if (!bytes || length != kPackedEmapImpastoLength) return false;
    packed_emap_impasto p;
    // The swap works in place, so it is done on a copy and the caller's bytes stay as they were.
    std::memcpy(p.bytes, bytes, sizeof p.bytes);
    swap_packed_emap_impasto(&p);
    SInt16 count;
    // The count can be read only after the swap. It is checked in the packed bytes, before
    // unpacking, so a bad record leaves the existing lights unchanged. Copying avoids relying on
    // the field's alignment.
    std::memcpy(&count, p.bytes + kEmapLightCountAt, 2);
    if (count < 1 || count > CEmap::kMaxLights) return false;
    c->impasto_map->unpack_emap_impasto(&p);
    c->impasto_map->compute_map();
    // The flag is set directly, not through set_impasto_shown, so reading a document neither
    // records a toggle nor redraws.
    c->impasto_on = 1;
    return true;
}

// Records the settings as they stand; a null object records nothing. The rec_ functions give the
// writer no channel, while the handlers below give it the one they were called with.
void rec_impasto_lighting(emap_impasto* lighting) {
    if (lighting) write_lighting(token_writer{nullptr}, fields_of(*lighting));
}

void rec_impasto_toggle(bool visible) { write_toggle(token_writer{nullptr}, visible); }

// One handler serves every mode of the command; modes without a case count as done and return
// true.
bool proc_impasto_lighting(short mode, session_channel* channel, token_header* header, char** text,
                           bool) {
    LightingFields f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("impasto_lighting", proc_impasto_lighting);
            register_token(kImpastoLightingToken, proc_impasto_lighting, kTokenNeedsDocument);
            register_token_flags(kImpastoLightingToken, 2);
            return true;
        case kScriptTextToToken:
            // The token is written once the whole text has been parsed, so faulty text leaves
            // nothing in the channel.
            if (!text || !parse_lighting(text, f)) return false;
            write_lighting(token_writer{channel}, f);
            return true;
        case kScriptTokenToText:
            if (!read_lighting(channel, header, f)) return false;
            print_lighting(f);
            return true;
        case kScriptPlay: {
            if (!read_lighting(channel, header, f)) return false;
            canvas* c = canvas::main_buffer;
            // play_lighting reports nothing back, so the canvas and its lighting are made sure of
            // here, where a failure can still be returned. Its own create_impasto call then finds
            // the object ready.
            if (!c || !create_impasto(c)) return false;
            play_lighting(f);
            return true;
        }
        case kScriptListElements:
            return list_lighting(channel, header);
        default:
            return true;
    }
}

bool proc_impasto_toggle(short mode, session_channel* channel, token_header* header, char** text,
                         bool) {
    SInt16 visible = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("impasto_toggle", proc_impasto_toggle);
            register_token(kImpastoToggleToken, proc_impasto_toggle, kTokenNeedsDocument);
            register_token_flags(kImpastoToggleToken, 2);
            return true;
        case kScriptTextToToken:
            if (!text || !kw_short_in(text, "visible", &visible, 0, 1) || !assure_eol(text))
                return false;
            write_toggle(token_writer{channel}, visible != 0);
            return true;
        // Any nonzero value in the token counts as visible and is printed as 1, the highest the
        // parser takes.
        case kScriptTokenToText: {
            if (!token_has_data(header, 2) || !get(channel, &visible, 2, kElementShorts))
                return false;
            char line[48];
            std::snprintf(line, sizeof line, "impasto_toggle visible %d\n", visible != 0 ? 1 : 0);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!token_has_data(header, 2) || !get(channel, &visible, 2, kElementShorts))
                return false;
            // Goes through the same function as the direct command, so a toggle that changes
            // nothing has no effect here either.
            set_impasto_shown(canvas::main_buffer, visible != 0);
            return true;
        case kScriptListElements:
            if (!token_has_data(header, 2)) return false;
            // The check box takes the offset of the value, so it is added before the read moves
            // the channel past it.
            add_sl_check_box(445, get_session_offset(channel));
            return get(channel, &visible, 2, kElementShorts);
        default:
            return true;
    }
}

// The command carries no values, so the shared keyword_script_command does the work, given the
// keyword, the token, the action and this handler.
bool proc_impasto_clear(short mode, session_channel* channel, token_header*, char** text, bool) {
    return keyword_script_command(mode, channel, text, "clear_impasto", kClearImpastoToken,
                                  clear_impasto, proc_impasto_clear);
}

void install_impasto_scripts() {
    emap_impasto::out_of_memory = show_out_of_memory;
    // The table is static, so it stays in place after this function returns. The count passed on
    // has to match its entries.
    static const script_handler handlers[] = {proc_impasto_lighting, proc_impasto_toggle,
                                              proc_impasto_clear};
    add_script_handlers(handlers, 3);
}

bool reflection_clone_color(picture* source, long x, long y, short rgb[3]) {
    // A side of at least one pixel is needed: the limits below are worked out from size - 1.
    if (!source || !source->pd.get() || source->width < 1 || source->height < 1) return false;
    // 16.16 pixels: x / 8192 of the width is x * width * 8 in that unit.
    const long long fx = (long long)x * source->width * 8, fy = (long long)y * source->height * 8;
    // Splits a 16.16 position into a pixel, its neighbour and the fraction between them. With a
    // width of 100, x = 4100 gives 3280000, that is pixel 50, neighbour 51 and fraction 3200. At x
    // = 8192 the position is held to pixel 99, whose neighbour is itself.
    auto split = [](long long f, short size, short& at, short& next, long& frac) {
        const long long most = (long long)(size - 1) << 16;
        f = std::clamp<long long>(f, 0, most);
        at = short(f >> 16);
        next = short(std::min<int>(at + 1, size - 1));
        frac = long(f & 0xFFFF);
    };
    short x0, x1, y0, y1;
    long ax, ay;
    split(fx, source->width, x0, x1, ax);
    split(fy, source->height, y0, y1, ay);
    UInt32 top[2], bottom[2];
    // The row goes before the column. At the right or bottom edge the same pixel is read twice,
    // which leaves the blend unchanged.
    RIP_pb_get(source->pd, y0, x0, 1, &top[0]);
    RIP_pb_get(source->pd, y0, x1, 1, &top[1]);
    RIP_pb_get(source->pd, y1, x0, 1, &bottom[0]);
    RIP_pb_get(source->pd, y1, x1, 1, &bottom[1]);
    for (int c = 0; c < 3; ++c) {
        // Shifts of 16, 8 and 0 pick red, green and blue; the top byte is ignored.
        const int shift = 16 - 8 * c;
        auto at = [&](UInt32 v) { return static_cast<long long>(v >> shift & 0xFF); };
        // The two weights add up to 0x10000, so each pass scales by 16 bits, and two passes leave
        // the byte shifted by 32.
        const long long upper = at(top[0]) * (0x10000 - ax) + at(top[1]) * ax;
        const long long lower = at(bottom[0]) * (0x10000 - ax) + at(bottom[1]) * ax;
        const long long both = upper * (0x10000 - ay) + lower * ay;  // byte << 32
        // Adding half a unit before the shift rounds to nearest. Four pixels of 200 give 3200, and
        // the highest result, 255 x 16 = 4080, fits the short.
        rgb[c] = short((both * 16 + (1LL << 31)) >> 32);
    }
    return true;
}
