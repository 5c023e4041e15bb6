/*
 * Picks colours from a document with the mouse, and from the system colour picker when a colour
 * square is double-clicked. A press samples the point under it, each real movement samples again,
 * and every sample goes through total_rgb_change, which does not record. The release then records
 * once and updates the gradient, so a whole drag becomes one recorded change. The droppering_mask
 * flag, decided at the press, holds for the entire drag and selects between picture colour and
 * mask value.
 */
#include "palettes/panels/Dropper.h"

#include <cstdio>
#include <cstring>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "commands/legacy/LegacyOperations.h"
#include "platform/color/ColorPicker.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "window/document/EditArea.h"
#include "window/objects/WindowObjects.h"

bool droppering = false;
bool droppering_mask = false;
Point last_dropper_loc{0, 0};

namespace {

constexpr short kDropperCursor = 204, kWaitCursor = 4, kArrowCursor = -1;
constexpr UInt8 kOptionKeyCode = 58, kF1KeyCode = 122, kF2KeyCode = 120;
constexpr UInt32 kCmd = 0x0100, kShift = 0x0200, kOption = 0x0800, kControl = 0x1000;

DropperHooks g_dropper;

void cursor(short id) {
    if (g_dropper.set_cursor) g_dropper.set_cursor(id);
}

// The key map is 128 bits, eight keys to a byte, lowest bit first. Option, code 58, is bit 2 of
// byte 7.
bool key_down(const UInt32* keys, UInt8 k) { return (reinterpret_cast<const UInt8*>(keys)[k >> 3] >> (k & 7)) & 1; }

void sample(const DocEvent& event, Point where) {
    if (!cur_rgb_color) return;
    *cur_rgb_color = get_dropper_color(event.canvas_, where);
    *cur_hsv_color = rgb2hsv(*cur_rgb_color);
    total_rgb_change(get_dropper_color_selector());
}

void port_of(const DocEvent& event) {
    if (event.window) SetPortWindowPort(event.window);
}

}  // namespace

DropperHooks& dropper_hooks() { return g_dropper; }

// Command, Option or Control held with Shift makes this false, while modifier bits outside these
// four are ignored.
bool dropper_shift_alone(UInt32 modifiers) { return (modifiers & (kCmd | kShift | kOption | kControl)) == kShift; }

void dropper_down(const DocEvent& event, bool multi_load) {
    droppering = true;
    // The idle passes and the release belong to the document window until the release.
    set_edit_null_active(true);
    last_dropper_loc = Point(event.winPoint);
    port_of(event);
    const Point where = Point(event.docPoint);
    if (multi_load) {
        if (g_dropper.multi_color_loading_setup) g_dropper.multi_color_loading_setup(event);
        return;
    }
    cursor(kDropperCursor);
    // Must be settled before sample, because get_dropper_color reads it.
    droppering_mask = dropper_shift_alone(event.modifiers) ||
                      (g_dropper.samples_mask && event.canvas_ && g_dropper.samples_mask(event.canvas_));
    sample(event, where);
}

void dropper_move(const DocEvent& event, bool multi_load) {
    port_of(event);
    const Point at = Point(event.winPoint);
    // Events that report the same window point again are dropped, so a still mouse does not repeat
    // the whole update.
    if (at.h == last_dropper_loc.h && at.v == last_dropper_loc.v) return;
    last_dropper_loc = at;
    Point window = at, picture = Point(event.docPoint);
    // Converts through the edit area when there is one; otherwise the event's own document point
    // is used.
    if (event.area) event.area->window_point_to_picture_point(&window, &picture);
    if (multi_load) return;
    sample(event, picture);
}

void dropper_up(const DocEvent&, bool multi_load) {
    droppering = false;
    set_edit_null_active(false);
    if (multi_load) return;
    step_record();
    step_gradient();
}

// Without the mask, returns the composited colour's low 24 bits, or black when there is no
// document or hook. With it, the value's top byte is spread over all four bytes, so 0x80 becomes
// 0x80808080. If the mask cannot be read, the current colour's top byte is used.
UInt32 get_dropper_color(canvas* document, Point where) {
    if (!droppering_mask)
        return g_dropper.composited && document ? g_dropper.composited(document, where) & 0x00FFFFFF : 0;
    UInt32 value = cur_rgb_color ? *cur_rgb_color : 0;
    if (document && g_dropper.mask_value) {
        UInt32 read = 0;
        if (g_dropper.mask_value(document, where, read)) value = read;
    }
    return (value >> 24) * 0x01010101u;
}

e_color_selector get_dropper_color_selector() {
    UInt32 keys[4] = {0, 0, 0, 0};
    if (g_dropper.get_keys)
        g_dropper.get_keys(keys);
    else
        GetKeys(reinterpret_cast<UInt32*>(keys));
    // F1 and F2 count only while Option is held, and F1 wins if both are down.
    if (!key_down(keys, kOptionKeyCode)) return kActiveColor;
    if (key_down(keys, kF1KeyCode)) return kPrimaryColor;
    if (key_down(keys, kF2KeyCode)) return kSecondaryColor;
    return kActiveColor;
}

bool choose_local_color(UInt32 rgb, UInt32& result, const unsigned char* prompt, const Point* where) {
    unsigned char text[256] = {0};
    // The prompt is a Pascal string whose first byte is its length, so at most 256 bytes are
    // copied, which just fits.
    if (prompt) std::memcpy(text, prompt, size_t(prompt[0]) + 1);
    const Point at = where ? *where : Point{0, 0};
    // Multiplying by 257 spreads a byte over 16 bits, so 0x80 becomes 0x8080 and 255 becomes
    // 65535. Dividing by 257 afterwards returns the same byte.
    const RGBColor in{UInt16((rgb >> 16 & 255) * 257), UInt16((rgb >> 8 & 255) * 257), UInt16((rgb & 255) * 257)};
    RGBColor out{0, 0, 0};
    cursor(kWaitCursor);
    call_operation("welcome_preload");
    const bool chosen = GetColor(at, text, &in, &out);
    // A cancelled picker leaves result untouched.
    if (chosen) result = UInt32(out.red / 257) << 16 | UInt32(out.green / 257) << 8 | UInt32(out.blue / 257);
    cursor(kArrowCursor);
    return chosen;
}

namespace {

bool square_dblclick(bool primary) {
    UInt32& rgb = primary ? fore_rgb_color : back_rgb_color;
    UInt32 chosen = 0;
    if (!choose_local_color(rgb, chosen, nullptr, nullptr)) return false;
    // Choosing the same colour counts as success but does not make the square active.
    if (chosen == rgb) return true;
    rgb = chosen;
    (primary ? fore_hsv_color : back_hsv_color) = rgb2hsv(chosen);
    // Sets both active pointers, which the dereference below and total_rgb_change depend on.
    make_primary_active(primary);
    if (!primary) unpack_rgb_fixed();
    ColorRoadHooks& h = color_road_hooks();
    if (h.update_void) {
        h.update_void(kCatCurrentColor, true);
        h.update_void(kCatHsvSquare, true);
        h.update_void(kCatBackgroundColor, false);
    }
    if (h.update_pixel) h.update_pixel(kCatCurrentColor, *cur_rgb_color, false);
    total_rgb_change(kActiveColor);
    return true;
}

}  // namespace

bool cur_color_dblclick() { return square_dblclick(true); }
bool bkg_color_dblclick() { return square_dblclick(false); }

void install_dropper_operations() {
    install_operation("cur_color_dblclick", +[] { cur_color_dblclick(); });
    install_operation("bkg_color_dblclick", +[] { bkg_color_dblclick(); });
}
