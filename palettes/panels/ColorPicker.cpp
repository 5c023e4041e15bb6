/*
 * Turns clicks and drags on the colour palette's controls into the active colour, and draws the
 * pictures and indicators that show it. The geometry functions come in pairs, one from a point to
 * channel values and one back from the values to the indicator's place. A drag runs through drag,
 * replace_channels and apply: the HLS word behind cur_hsv_color changes first, the RGB colour is
 * derived from it, and then the other views are told. The squares and the readout are filled by
 * compute procedures that read those shared colours along with picking_color, last_picked_color
 * and report_rgb.
 */
#include "palettes/panels/ColorPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/output/Jitter.h"
#include "commands/legacy/LegacyOperations.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionRecords.h"
#include "commands/update/MenuCategories.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "platform/ui/MacWindows.h"

// The readout's mode: 0 shows HSV in per cent, 1 RGB in decimal, 2 RGB in hexadecimal.
short report_rgb = 0;
// True while the primary colour is being dragged; compute_cur_color then shows the old colour
// beside the new one.
bool picking_color = false;
// The primary colour from before the drag, already in grey form if grey mode was on at the press.
UInt32 last_picked_color = 0;

namespace {

constexpr double kTurn = 6.283185307179586;
constexpr short kHsvSquareMenu = 104, kColorInfoMenu = 171;

// a / b in 16.16, as the fixed-point ratio takes it; 0 for no divisor.
long fix_ratio(long a, long b) { return b == 0 ? 0 : long((double(a) * 65536.0) / double(b)); }

}  // namespace

// ---- geometry

UInt8 ring_hue_at(const Rect& r, short h, short v, bool pressed) {
    // The angle runs counterclockwise from the right, while the hue byte runs clockwise from 0 at
    // the bottom: left is 64, top 128, right 192. A point straight above the centre gives f =
    // 0.25, step 64, and -64 - 64 wraps to 128. The double modulo keeps the result in 0 to 255 for
    // negative values and for a step that rounds up to 256.
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int x = h - cx + (pressed ? 1 : 0), y = cy - v - (pressed ? 1 : 0);
    double f = std::atan2(double(y), double(x)) / kTurn;
    if (f < 0) f += 1.0;
    const int step = int(std::floor(f * 256 + 0.5));
    return UInt8(((-step - 64) % 256 + 256) % 256);
}

// The hue-to-step formula is the same as in ring_hue_at because it is its own inverse: hue 128
// gives step 64, a quarter turn, which is the top. The indicator's centre lies 9 pixels inside the
// rectangle's edge, and half its size is taken off to get the top-left corner.
PickerPoint ring_indicator(const Rect& r, UInt8 hue, short iw, short ih) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const double theta = double(((-int(hue) - 64) % 256 + 256) % 256) / 256.0 * kTurn;
    const double rx = (r.right - r.left) / 2 - 9, ry = (r.bottom - r.top) / 2 - 9;
    return PickerPoint{short(cx - 1 + std::lround(std::cos(theta) * rx) - iw / 2),
                       short(cy - std::lround(std::sin(theta) * ry) - ih / 2)};
}

namespace {

// Columns 0 to n of a triangle row: a picture of two rows or fewer has no slant, so its rows
// are whole.
int row_end(int row, int width, int height) {
    // The widest row is the middle one and both ends shrink to column 0. With width and height
    // 101, half is 50, so row 25 and row 75 both end at column 100 * 25 / 50 = 50.
    const int half = (height - 1) / 2;
    if (half <= 0) return std::max(width - 1, 0);
    return (width - 1) * (row <= half ? row : height - row - 1) / half;
}

}  // namespace

// Lightness falls from 255 in the top row to 0 in the bottom row. Saturation is stretched over the
// row's own length, from 0 at the left to 255 at the slanted edge, so the same column stands for
// different saturations in different rows.
void triangle_picture(UInt32* pixels, short width, short height, UInt8 hue) {
    if (!pixels || width <= 0 || height <= 0) return;
    for (int r = 0; r < height; ++r) {
        const int n = std::min(row_end(r, width, height), width - 1);
        const UInt32 light = height > 1 ? UInt32(255 * (height - 1 - r) / (height - 1)) : 255u;
        for (int j = 0; j <= n; ++j) {
            // The first and last rows of a slanted picture are a single pixel, which has no length
            // to divide by and takes saturation 0.
            const UInt32 sat = n ? UInt32(j * 255 / n) : 0u;
            // The cleared top byte also makes the pixel count as part of the control when
            // opaque_at tests a click.
            pixels[r * width + j] = hsv2rgb(UInt32(hue) << 24 | sat << 16 | light << 8) & 0x00FFFFFF;
        }
    }
}

// The inverse of the picture, extended to points outside it, since a drag may leave the triangle.
// For a 101 by 101 picture, a point with x = 50 and y = 25 lies exactly on the slant and gives
// saturation 255 and lightness 255 - 63 = 192.
SatLight triangle_hit_at(const Rect& r, short width, short height, short h, short v) {
    const long x = h - r.left - 1, y = v - r.top - 1;
    const long w1 = std::max(width - 1, 1), h1 = std::max(height - 1, 1);
    const long half = std::max((height - 1) / 2, 1);
    // Dividing a 16.16 ratio by 257 brings it to a byte: the full 65536 gives 255 and the half
    // 32768 gives 127.
    auto light_of = [&](long rows) { return UInt8(std::clamp(fix_ratio(rows, h1) / 257, 0L, 255L)); };
    // A row ends at w1 * rows / half, so this ratio is the point's share of its row's length. A
    // row without length counts as fully saturated, which also avoids the division by zero.
    auto sat_of = [&](long rows) {
        return rows <= 0 ? UInt8(255) : UInt8(std::clamp(fix_ratio(x * half, w1 * rows) / 257, 0L, 255L));
    };
    // On or left of the straight edge there is no saturation, and the height alone picks a grey
    // between white at the top and black at the bottom.
    if (x <= 0) {
        if (y <= 0) return {0, 255};
        if (y >= h1) return {0, 0};
        return {0, UInt8(255 - light_of(y))};
    }
    // The lower half is measured up from the bottom edge, so one set of formulas serves both
    // halves and just the lightness is mirrored at the end.
    const bool upper = y <= half;
    const long rows = upper ? y : h1 - y;
    // Right of the slanted edge the point is projected at a right angle onto the line from the
    // corner (0, 0) to the tip (w1, half); t is the 16.16 distance along it. Before the corner the
    // result is white or black. Between the ends the saturation is 255 and the lightness moves
    // towards the middle, as t / 514 reaches 127 just before the tip. At or past the tip the
    // lightness is 128.
    if (rows * w1 - x * half < 0) {
        const long t = fix_ratio(half * rows + w1 * x, half * half + w1 * w1);
        if (t < 1) return {0, UInt8(upper ? 255 : 0)};
        if (t < 65536) return {255, UInt8(upper ? 255 - t / 514 : t / 514)};
        return {255, 128};
    }
    return {sat_of(rows), UInt8(upper ? 255 - light_of(rows) : light_of(rows))};
}

// Finds the picture's row from the lightness and the column from the saturation within that row,
// both rounded to the nearest pixel. In a 101 by 101 picture, saturation 255 and lightness 192
// give row 25, whose end is column 50, the point that triangle_hit_at maps to these values.
PickerPoint triangle_indicator(const Rect& r, short width, short height, UInt8 s, UInt8 l, short iw,
                               short ih) {
    const long h1 = std::max(height - 1, 0);
    const long row = (h1 * (65536 - fix_ratio(l, 255)) + 32768) >> 16;
    const long w = row_end(int(row), width, height);
    const long column = (w * s + 127) / 255;
    return PickerPoint{short(r.left + column - iw / 2), short(r.top + row - ih / 2)};
}

// The strip runs along its longer side, and a square one runs downward. Points beyond the ends are
// clamped, so a drag past the strip holds hue 0 or 255. With 101 pixels, offset 50 gives 50 * 255
// / 100 = 127.
UInt8 hue_strip_at(const Rect& r, short h, short v) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    const bool across = height < width;
    const int size = across ? width : height;
    if (size <= 1) return 0;
    const int at = std::clamp(across ? h - r.left : v - r.top, 0, size - 1);
    return UInt8(at * 255 / (size - 1));
}

// Chooses the direction by the same test as hue_strip_at, so the indicator moves along the axis
// the click was read from. On a horizontal strip its top sits 4 pixels above the lower edge.
PickerPoint hue_strip_indicator(const Rect& r, UInt8 hue, short iw, short ih) {
    if (r.bottom - r.top < r.right - r.left)
        return PickerPoint{short(r.left + (hue * (r.right - r.left)) / 256 - iw / 2), short(r.bottom - 4)};
    return PickerPoint{short((r.left + r.right) / 2 - 1 - iw / 2),
                       short(r.top + ((r.bottom - r.top) * hue) / 256 - ih / 2)};
}

// Channel 128 reads "50% " in mode 0, padded to four characters, "128" in mode 1 and " 80" in mode
// 2. No result is longer than four characters, which the fixed value buffer in compute_hsv_square
// relies on.
std::string color_value_text(short mode, UInt8 channel) {
    char text[8];
    if (mode == 0) {
        std::snprintf(text, sizeof text, "%d%%", channel * 100 / 255);
        std::string s = text;
        s.resize(std::max<size_t>(s.size(), 4), ' ');
        return s;
    }
    if (mode == 1) {
        std::snprintf(text, sizeof text, "%-3d", channel);
        return text;
    }
    std::snprintf(text, sizeof text, " %02X", channel);
    return text;
}

UInt32 readout_hsv(UInt32 rgb) {
    // The colour words' hue circle starts at blue, red a third of the way round; a painter reads
    // hue from red.
    const UInt32 hsb = rgb2hsb(rgb & 0x00FFFFFFu);
    // Adding 256 - 85 moves hue 85, red, to 0 and hue 0, blue, to 171. A colour without saturation
    // has no hue of its own and reads as 0.
    const UInt32 hue = (hsb & 0x00FF0000u) ? ((hsb >> 24) + 256 - 85) & 255 : 0;
    return hue << 24 | (hsb & 0x00FFFF00u);
}

short get_report_rgb() { return report_rgb; }

// A plain click switches between modes 0 and 1 and leaves mode 2 for 0. Shift goes to mode 2 from
// either of the others and back to 0 from there.
short next_report_mode(short mode, bool shift) {
    if (shift) return mode == 2 ? 0 : 2;
    return mode == 0 ? 1 : 0;
}

// ---- the palette procedures

bool is_grayscale_mode() {
    // With no current document, or no mask selected in it, colours are shown as they are.
    const canvas* doc = canvas::main_buffer;
    const mask_entry* m = doc ? doc->selected_mask : nullptr;
    return m && (m->kind == kMaskCanvasChannel || m->kind == kMaskLayerChannel || m->kind == kMaskLayerMask);
}

namespace {

// Repeats the blue byte in all three channels: 0x123440 becomes 0x404040.
UInt32 compute_gray_color(UInt32 c) { return (c & 0xFF) * 0x010101u; }
UInt32 grey_form(UInt32 c) { return is_grayscale_mode() ? compute_gray_color(c) : c; }

// Word 0 is used for the current colour and 1 for the background. Without the hook, or when it
// returns null, the colour is black.
UInt32 brush_word(int word) {
    UInt32* w = color_road_hooks().brush_word ? color_road_hooks().brush_word(word) : nullptr;
    return w ? *w : 0;
}

// The press comes in the palette window's coordinates.
Point local_mouse(palette_obj* o, const EventRecord* e) {
    // Also makes the palette window's port current, which the caller's later drawing and tracking
    // start from.
    if (o->owner && o->owner->window) SetPortWindowPort(o->owner->window);
    return e ? e->where : Point{0, 0};
}

// The top byte of a picture pixel is 255 where the picture is clear, so a click in the ring's hole
// or beside the triangle misses. The picture has to be loaded before its size and pixels are read,
// and a point inside the rectangle but beyond the picture also misses.
bool opaque_at(masked_24_bit_object* o, Point p) {
    if (!PtInRect(p, &o->rect)) return false;
    pic_handle pic = o->main_picture;
    if (!pic || !load_palette_pic(o->owner, pic)) return false;
    const int x = p.h - o->rect.left, y = p.v - o->rect.top;
    if (x < 0 || y < 0 || x >= pic_width(pic) || y >= pic_height(pic)) return false;
    return (pic_pixels(pic)[y * pic_width(pic) + x] >> 24) != 255;
}

enum Control { kRing, kTriangle, kStrip };

// Writes the control's channels into the active HLS word; true when they changed.
bool replace_channels(Control c, masked_24_bit_object* o, Point p, bool pressed) {
    // Needs a non-null cur_hsv_color, which drag checks before the first call. The ring and the
    // strip replace the hue byte and keep saturation and lightness; the triangle does the reverse.
    // The low byte stays as it was. The returned flag spares drag a full update when the mouse
    // moved without changing a channel.
    UInt32& hls = *cur_hsv_color;
    const UInt32 before = hls;
    if (c == kRing) {
        hls = (hls & 0x00FFFFFF) | UInt32(ring_hue_at(o->rect, p.h, p.v, pressed)) << 24;
    } else if (c == kStrip) {
        hls = (hls & 0x00FFFFFF) | UInt32(hue_strip_at(o->rect, p.h, p.v)) << 24;
    } else {
        // The hit is measured against the picture's own size where there is one, as that is what
        // was drawn; the rectangle's size is the fallback.
        const short w = o->main_picture ? pic_width(o->main_picture) : short(o->rect.right - o->rect.left);
        const short ht = o->main_picture ? pic_height(o->main_picture) : short(o->rect.bottom - o->rect.top);
        const SatLight sl = triangle_hit_at(o->rect, w, ht, p.h, p.v);
        hls = (hls & 0xFF0000FF) | UInt32(sl.s) << 16 | UInt32(sl.l) << 8;
    }
    return hls != before;
}

// The RGB colour must be derived first, because the steps and squares that follow work from the
// new colour. For the triangle the squares are updated before the engine and the text; for the
// ring and the strip they come after them, followed by a single-pixel update of the current
// colour.
void apply(Control c, masked_24_bit_object* o) {
    *cur_rgb_color = hsv2rgb(*cur_hsv_color);
    const bool primary = primary_is_active();
    step_brush_color(primary);
    step_shapes_palette(primary);
    ColorRoadHooks& h = color_road_hooks();
    auto squares = [&] {
        if (h.update_void) h.update_void(kCatCurrentColor, true), h.update_void(kCatHsvSquare, true);
    };
    // The sliders' channel cells are refilled from the new colour before the engine step in both
    // branches.
    if (c == kTriangle) {
        squares();
        unpack_rgb_fixed();
        step_engine();
        step_text(true);
    } else {
        unpack_rgb_fixed();
        step_engine();
        step_text(true);
        squares();
        if (h.update_pixel) h.update_pixel(kCatCurrentColor, *cur_rgb_color, true);
    }
    color_text_update(true);
    color_squares_update(primary, true);
    if (h.ramp_editor_update) h.ramp_editor_update();
    // Makes the palette window's port current again before the drag goes on.
    if (o->owner && o->owner->window) SetPortWindowPort(o->owner->window);
}

// False, and nothing changed, when the click is not on the control's opaque pixels.
bool drag(Control c, masked_24_bit_object* o, EventRecord* e) {
    // Handles a whole press from mouse-down to release. Just the starting point has to lie on the
    // control: later points are taken wherever they fall, and the geometry functions clamp or
    // project them.
    if (!cur_hsv_color) return false;
    Point p = local_mouse(o, e);
    if (c != kStrip ? !opaque_at(o, p) : !PtInRect(p, &o->rect)) return false;
    const bool primary = primary_is_active();
    // The old colour has to be kept before the first replace_channels and apply, which overwrite
    // it.
    if (primary) picking_color = true, last_picked_color = grey_form(*cur_rgb_color);
    if (replace_channels(c, o, p, true)) apply(c, o);
    GrafPtr port = o->owner && o->owner->window ? GetWindowPort(o->owner->window) : nullptr;
    for (;;) {
        MouseTrackingResult result = 0;
        const OSStatus err = TrackMouseLocation(port, &p, &result);
        // An error or a cancelled drag ends the loop like a release, and the last colour applied
        // stays. The point that comes with the release is not applied.
        if (err != noErr || result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled) break;
        if (replace_channels(c, o, p, false)) apply(c, o);
    }
    if (primary) {
        // The flag is cleared before the squares are redrawn, so that the current colour fills the
        // whole square again.
        picking_color = false;
        color_squares_update(true, true);
    }
    if (c == kRing) color_text_update(false);
    if (c == kTriangle) step_text(false);
    // Called once, after the loop, so a long drag counts as one colour change here rather than one
    // for each move.
    step_record();
    step_gradient();
    return true;
}

// The indicator's picture is read in before its size is taken.
bool indicator_loaded(masked_24_bit_object* o) {
    return o->indicator_picture && load_palette_pic(o->owner, o->indicator_picture);
}
// Without an indicator picture the size is 0, and the indicator's rectangle is empty.
short indicator_w(masked_24_bit_object* o) { return indicator_loaded(o) ? pic_width(o->indicator_picture) : 0; }
short indicator_h(masked_24_bit_object* o) { return indicator_loaded(o) ? pic_height(o->indicator_picture) : 0; }
// PickerPoint holds the horizontal part first, while Rect starts with the top, hence the swapped
// order.
void set_indicator(masked_24_bit_object* o, PickerPoint at) {
    const short iw = indicator_w(o), ih = indicator_h(o);
    o->shadow_rect = Rect{at.v, at.h, short(at.v + ih), short(at.h + iw)};
}
// Before an active colour has been chosen the indicators follow the foreground colour.
UInt32 active_hls() { return cur_hsv_color ? *cur_hsv_color : fore_hsv_color; }

bool color_ring_hit(masked_24_bit_object* o, EventRecord* e) { return drag(kRing, o, e); }
bool triangle_hit(masked_24_bit_object* o, EventRecord* e) { return drag(kTriangle, o, e); }
bool hue_picker_hit(masked_24_bit_object* o, EventRecord* e) { return drag(kStrip, o, e); }

void color_ring_ind_proc(masked_24_bit_object* o) {
    set_indicator(o, ring_indicator(o->rect, UInt8(active_hls() >> 24), indicator_w(o), indicator_h(o)));
}
void hue_picker_ind_proc(masked_24_bit_object* o) {
    set_indicator(o, hue_strip_indicator(o->rect, UInt8(active_hls() >> 24), indicator_w(o), indicator_h(o)));
}
// Takes the picture's size in the same way as replace_channels, so the indicator lands where the
// colour was picked.
void triangle_ind_proc(masked_24_bit_object* o) {
    const short w = o->main_picture ? pic_width(o->main_picture) : short(o->rect.right - o->rect.left);
    const short h = o->main_picture ? pic_height(o->main_picture) : short(o->rect.bottom - o->rect.top);
    const UInt32 hls = active_hls();
    set_indicator(o, triangle_indicator(o->rect, w, h, UInt8(hls >> 16), UInt8(hls >> 8), indicator_w(o),
                                        indicator_h(o)));
}
// Repaints the triangle for the active hue; saturation and lightness do not affect the picture.
void triangle_calc(masked_24_bit_object* o) {
    if (!o->main_picture) return;
    triangle_picture(pic_pixels(o->main_picture), pic_width(o->main_picture), pic_height(o->main_picture),
                     UInt8(active_hls() >> 24));
}

bool swap_hit(masked_24_bit_object*, EventRecord*) {
    swap_colors();
    return true;
}

// ---- squares

struct Map {
    UInt32* px;
    int width, height;
};
// Shared entry of the compute procedures. Status 2 is the request to fill the picture; for another
// status, a missing picture or an empty one they return without drawing. The changed flag is set
// to false in every case.
bool map_of(char** picture, short status, bool* changed, Map& m) {
    if (changed) *changed = false;
    if (status != 2 || !picture) return false;
    m = Map{pic_pixels(picture), pic_width(picture), pic_height(picture)};
    return m.px && m.width > 0 && m.height > 0;
}

// The brush's colour-modify procedure when it varies the colour now, else null.
BrushColorModifyProc active_variability() {
    // Both the procedure and a brush definition must be there, and the procedure itself must
    // answer that it changes the colour. Callers take null to mean the plain colour.
    BrushColorModifyProc cmp = glbLumivar.colormodifyproc ? *glbLumivar.colormodifyproc : nullptr;
    if (!cmp || !glbLumivar.bdef) return nullptr;
    BrushTrackingState still{};
    UInt32 probe = 0;
    return cmp(kCMPChanges, &still, &probe) ? cmp : nullptr;
}

// The colour as one dab of the brush would vary it, in the procedure's own form.
UInt32 variable_around(BrushColorModifyProc cmp, UInt32 rgb) {
    // The procedure is first asked which colour form it works in. An HSV one gets a converted
    // word, and the result is converted back, so the caller sees RGB either way.
    BrushTrackingState still{};
    UInt32 probe = rgb;
    if (cmp(kCMPWorksInHSV, &still, &probe)) {
        UInt32 hsv = rgb2hsv(rgb);
        cmp(kCMPModify, &still, &hsv);
        return hsv2rgb(hsv);
    }
    cmp(kCMPModify, &still, &rgb);
    return rgb;
}

// The preview draws from the brush's random sequence and gives it back as it was, so the next
// stroke is the one it would have been.
class KeptRandom {
public:
    // Saves on construction and restores on destruction, so the object must live until the last
    // varied pixel is drawn.
    KeptRandom() : seed_(seed), going_(random_going) {}
    ~KeptRandom() { seed = seed_, random_going = going_; }

private:
    SInt32 seed_;
    bool going_;
};

UInt32 displayed(UInt32 c) { return grey_form(c); }

// The current colour as the brush's variability (none: null) varies it, as shown.
UInt32 variable_pixel(BrushColorModifyProc vary) {
    // Works from the foreground colour even when the background is the active one. Grey form is
    // applied last, after the variation.
    return displayed(vary ? variable_around(vary, fore_rgb_color) : fore_rgb_color) & 0x00FFFFFF;
}

// A square of the colour framed black, the frame two pixels thick when `active`; with `old`
// the right half of the interior shows the old colour. With the brush's colour variability
// every inside pixel is a colour of its own, varied around the colour (or the old one).
void framed_square(const Map& m, UInt32 colour, bool active, const UInt32* old, BrushColorModifyProc vary = nullptr) {
    // The split halves the area inside a two-pixel frame: at width 20 it is 2 + 16 / 2 = 10, so
    // columns 10 to 17 show the old colour. The frame is laid over both halves and is never
    // varied.
    const int n = m.width, split = 2 + (n - 4) / 2;
    KeptRandom kept;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < n; ++x) {
            const bool edge = y == 0 || y == m.height - 1 || x == 0 || x == n - 1;
            const bool inner = y == 1 || y == m.height - 2 || x == 1 || x == n - 2;
            UInt32 c = old && x >= split ? *old : colour;
            if (edge || (inner && active)) c = 0;
            else if (vary) c = displayed(variable_around(vary, c));
            m.px[y * n + x] = c & 0x00FFFFFF;
        }
}

// The divided square appears during a drag of the primary colour, as drag sets picking_color just
// then.
void compute_cur_color(char** picture, Rect*, short status, bool* changed) {
    Map m{};
    if (!map_of(picture, status, changed, m)) return;
    const UInt32 old = last_picked_color;
    framed_square(m, displayed(brush_word(0)), primary_is_active(), picking_color ? &old : nullptr,
                  active_variability());
}
void compute_bkg_color(char** picture, Rect*, short status, bool* changed) {
    Map m{};
    if (!map_of(picture, status, changed, m)) return;
    // The background counts as active when the active pointer is the background's own word, not
    // when the two colours happen to be equal.
    framed_square(m, displayed(brush_word(1)), cur_hsv_color == &back_hsv_color, nullptr);
}
void compute_flat_color(char** picture, Rect*, short status, bool* changed) {
    Map m{};
    if (!map_of(picture, status, changed, m)) return;
    std::fill(m.px, m.px + m.width * m.height, displayed(brush_word(0)) & 0x00FFFFFF);
}
// The variability preview: every pixel a dab's colour of its own while the brush varies its
// colour, else the flat colour.
void compute_variable_color(char** picture, Rect* area, short status, bool* changed) {
    // Leaves the drawing to compute_flat_color when the brush does not vary its colour, so the
    // random sequence is touched just for a real preview.
    BrushColorModifyProc vary = active_variability();
    if (!vary) return compute_flat_color(picture, area, status, changed);
    Map m{};
    if (!map_of(picture, status, changed, m)) return;
    KeptRandom kept;
    for (int i = 0; i < m.width * m.height; ++i) m.px[i] = variable_pixel(vary);
}

// Draws three lines of label and value on white, 9 pixels apart with baselines at 10, 19 and 28
// below the top. Mode 0 shows the HSV channels, and the other two modes show RGB.
void compute_hsv_square(char** picture, Rect* area, short status, bool* changed) {
    Map m{};
    if (!map_of(picture, status, changed, m)) return;
    std::fill(m.px, m.px + m.width * m.height, 0x00FFFFFFu);
    // From the colour itself: the stored hue word keeps lightness, not value, and its own hue
    // origin.
    const UInt32 rgb = cur_rgb_color ? *cur_rgb_color : fore_rgb_color, shown = readout_hsv(rgb);
    const UInt8 hsv[3] = {UInt8(shown >> 24), UInt8(shown >> 16), UInt8(shown >> 8)};
    const UInt8 rgbv[3] = {UInt8(rgb >> 16), UInt8(rgb >> 8), UInt8(rgb)};
    static const char kHsvLabels[] = "HSV", kRgbLabels[] = "RGB";
    const Rect r = area ? *area : Rect{0, 0, short(m.height), short(m.width)};
    for (int i = 0; i < 3; ++i) {
        // Both texts are Pascal strings with the length in the first byte; the label's is 2, for a
        // letter and the colon.
        unsigned char label[4] = {2, UInt8(report_rgb == 0 ? kHsvLabels[i] : kRgbLabels[i]), ':', 0};
        const std::string v = color_value_text(report_rgb, report_rgb == 0 ? hsv[i] : rgbv[i]);
        unsigned char value[8] = {UInt8(v.size())};
        std::copy(v.begin(), v.end(), value + 1);
        const short base = short(r.top + 10 + 9 * i);
        DrawAntiAliasedText(picture, &r, label, short(r.left + 2), base, 0);
        DrawAntiAliasedText(picture, &r, value, short(r.left + 13), base, 0);
    }
}

// The mode changes before the updates because compute_hsv_square reads it while redrawing. The
// menu category is then given the new mode.
void hsv_square_hit(EventModifiers modifiers) {
    report_rgb = next_report_mode(report_rgb, (modifiers & shiftKey) != 0);
    ColorRoadHooks& h = color_road_hooks();
    if (h.update_void) h.update_void(kCatCurrentColor, true), h.update_void(kCatHsvSquare, true);
    update_menu_category(kHsvSquareMenu, report_rgb);
}
void hsv_square_click(rect_program_object*, EventRecord* e) { hsv_square_hit(e ? e->modifiers : 0); }
// The command's form: the modifiers of its key event.
void hsv_square_command(uint32_t modifiers) { hsv_square_hit(EventModifiers(modifiers & 0xFFFF)); }
void cur_color_click(rect_program_object*, EventRecord*) { cur_color_hit(); }
void bkg_color_click(rect_program_object*, EventRecord*) { bkg_color_hit(); }
void show_color_palette(rect_program_object*, EventRecord*) {}

// ---- sliders

void rgb_respond() {
    // The cells hold 16.16 values, and adding 0x8000 rounds them: 127.5 becomes 128. In HSV mode
    // the same three cells carry hue, saturation and value, so they are packed into the upper
    // three bytes of a colour word instead of an RGB triple.
    const UInt32 r = UInt32((red_fixed + 0x8000) >> 16) & 255, g = UInt32((green_fixed + 0x8000) >> 16) & 255,
                 b = UInt32((blue_fixed + 0x8000) >> 16) & 255;
    if (bColorInfoHSV)
        set_color_hsv(r << 24 | g << 16 | b << 8, true);
    else
        set_color_rgb(r << 16 | g << 8 | b, true);
}
// A channel's value as the command sets it, shown on its slider at once.
void set_channel_fixed(SInt32& cell, short category, long value) {
    // Stores and shows one channel but does not make a colour; rgb_respond does that from all
    // three cells.
    cell = SInt32(value);
    if (color_road_hooks().update_fixed) color_road_hooks().update_fixed(category, value, false);
}
// The sliders' readouts: the channel as a whole number.
void r_stuffer(slider* s) { s->value_ptr = &red_fixed; }
// The slider points at the live cell itself, so its readout follows later changes to the channel.
void g_stuffer(slider* s) { s->value_ptr = &green_fixed; }
void b_stuffer(slider* s) { s->value_ptr = &blue_fixed; }

}  // namespace

// Switches the meaning of the three slider cells. The flag comes first because rgb_respond reads
// it to decide how to pack them, and the cells are refilled from the colour at the end so that old
// RGB values are not taken for HSV ones.
void toggle_color_info_hsv(bool hsv) {
    bColorInfoHSV = hsv;
    update_menu_category(kColorInfoMenu, hsv ? 1 : 0);
    // The three sliders say which channels they now show: titles and tooltips of the mode.
    constexpr short kSliderCategories[] = {kCatColorRed, kCatColorGreen, kCatColorBlue};
    constexpr short kNames = 400, kHsvTitles = 202, kRgbTitles = 205, kHsvTips = 212, kRgbTips = 215;
    for (short i = 0; i < 3; ++i) {
        Str255 title, tip;
        GetIndString(title, kNames, short((hsv ? kHsvTitles : kRgbTitles) + i));
        GetIndString(tip, kNames, short((hsv ? kHsvTips : kRgbTips) + i));
        // An empty string has length byte 0, and then the slider keeps the title or tooltip it
        // had.
        if (title[0]) set_slider_title_in_updt_cat(kSliderCategories[i], title);
        if (tip[0]) set_slider_tt_in_updt_cat(kSliderCategories[i], tip);
    }
    unpack_rgb_fixed();
}

// Runs without KeptRandom, unlike the previews, so random numbers the procedure draws here stay
// used up.
UInt32 compute_variable_pixel() { return variable_pixel(active_variability()); }

void install_color_picker_procedures() {
    install_operation("color_ring_hit", color_ring_hit);
    install_operation("color_ring_ind_proc", color_ring_ind_proc);
    install_operation("triangle_calc", triangle_calc);
    install_operation("triangle_hit", triangle_hit);
    install_operation("triangle_ind_proc", triangle_ind_proc);
    install_operation("hue_picker_hit", hue_picker_hit);
    install_operation("hue_picker_ind_proc", hue_picker_ind_proc);
    install_operation("swap_colors", swap_hit);
    install_operation("cur_color_hit", cur_color_click);
    install_operation("bkg_color_hit", bkg_color_click);
    install_operation("hsv_square_hit", hsv_square_click);
    // A second form under the same name, taking the command's modifiers instead of a palette
    // object and its event.
    install_operation("hsv_square_hit", hsv_square_command);
    install_operation("show_color_palette", show_color_palette);
    install_operation("compute_cur_color", compute_cur_color);
    install_operation("compute_bkg_color", compute_bkg_color);
    install_operation("compute_flat_color", compute_flat_color);
    install_operation("compute_variable_color", compute_variable_color);
    install_operation("compute_hsv_square", compute_hsv_square);
    install_operation("get_report_rgb", get_report_rgb);
    install_operation("int_report_proc", int_report_proc);
    install_operation("r_stuffer", r_stuffer);
    install_operation("g_stuffer", g_stuffer);
    install_operation("b_stuffer", b_stuffer);
    // The three sliders share one procedure because the colour is always made from all three cells
    // together.
    install_operation("red_changeproc", rgb_respond);
    install_operation("green_changeproc", rgb_respond);
    install_operation("blue_changeproc", rgb_respond);
    // A slider's command (its value typed into the readout, or a drag's end) sets the channel and
    // makes the colour of the three.
    install_operation("set_red_fixed", +[](long v) { set_channel_fixed(red_fixed, kCatColorRed, v); });
    // The unary plus turns the captureless lambda into a plain function pointer.
    install_operation("set_green_fixed", +[](long v) { set_channel_fixed(green_fixed, kCatColorGreen, v); });
    install_operation("set_blue_fixed", +[](long v) { set_channel_fixed(blue_fixed, kCatColorBlue, v); });
    install_operation("rgb_respond", rgb_respond);
}
