/*
 * Turns mouse presses on the angle ring and the preview square into changes of the current
 * gradient. A ring drag converts the mouse position to an angle, stores it in ramp_angle or steps
 * ramp_spirality, copies it into the record and tells the palettes by update category. The display
 * and indicator procs read those same globals back, with spiral_tracking choosing which of the two
 * values they show. The square's spin changes ramp_angle for the length of the press and then
 * restores it.
 */
#include "materials/GradientControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "commands/update/MenuCategories.h"
#include "editing/fill/FillState.h"
#include "materials/Gradient.h"
#include "materials/GradientLibrary.h"
#include "materials/GradientScripts.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/FixMath.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"

bool spiral_tracking = false;
SInt32 spiral_angle = 0;

namespace {

constexpr SInt32 kTurn = 411776, kHalfTurn = 205888;
constexpr short kAngleFormatList = 400, kAngleFormatIndex = 106;

// The pointer goes straight into the handle's block, so it is fetched anew for each use and must
// not be kept across a call that may resize or replace global_ramp.
RampRecord* record() { return global_ramp && *global_ramp ? reinterpret_cast<RampRecord*>(*global_ramp) : nullptr; }

void redraw_fill(bool immediate) {
    update_void_dispatcher(kGradSquareCategory, immediate);
    update_short_dispatcher(kFillWithCategory, fill_with, immediate);
    update_void_dispatcher(kFillSourcePreviewCategory, immediate);
}

}  // namespace

SInt32 ring_angle(const Rect& ring, short h, short v, bool first) {
    const SInt32 cx = (SInt32(ring.left) + ring.right) / 2, cy = (SInt32(ring.top) + ring.bottom) / 2;
    const SInt32 k = first ? 1 : 0;
    // Subtracting v from cy makes up positive. In a ring 100 wide and high from 0, a point
    // straight below the centre gives about -102944, which becomes 308832 after the turn is added.
    // The shift for the first press turns a hit on the exact centre into (1, -1), which has a
    // direction.
    SInt32 a = FixATan2(h - cx + k, cy - v - k);
    if (a < 0) a += kTurn;
    return a;
}

SInt32 spiral_step(SInt32 spirality, SInt32 m, SInt32 l) {
    double d;
    // A difference above half a turn means the ring crossed the zero angle. From m = 360304 to l =
    // 51472 the plain difference is -308832, but l - m + kTurn is 102944, a quarter turn, so the
    // spirality grows by 16384.
    if (m - l > kHalfTurn)
        d = std::trunc(double(l - m + kTurn) / kTurn * 65536.0);
    else if (l - m > kHalfTurn)
        d = -std::trunc(double(m - l + kTurn) / kTurn * 65536.0);
    else
        d = std::trunc(double(l - m) / kTurn * 65536.0);
    return SInt32(std::clamp(double(spirality) + d, -2147483648.0, 2147483647.0));
}

namespace {
// Radians to degrees, both 16.16; a stored angle can be any 32-bit value, so the result is held
// to what an SInt32 carries.
SInt32 degrees_fixed(SInt32 angle) {
    // The factor fits kTurn: 411776 gives 23592956, just below 360.0 in 16.16.
    return SInt32(std::clamp(std::trunc(double(angle) * 3754925.0 / 65536.0), -2147483648.0, 2147483647.0));
}
}  // namespace

short shown_degrees(SInt32 angle) {
    const SInt32 value = degrees_fixed(angle);
    // Rounds to the nearest degree in 64 bits, so the added half cannot overflow. A whole turn
    // rounds to 360 and is held at 359; negative angles show 0.
    return short(std::clamp<SInt64>((SInt64(value) + 32768) >> 16, 0, 359));
}

std::string spirality_text(SInt32 spirality) {
    char text[64];
    std::snprintf(text, sizeof text, "%4.1f", spirality / 65536.0);
    // The user's decimal separator, and the first four characters ("-10." of -10).
    const char point = query_operation<char>("get_decimal_point", '.');
    for (char* c = text; *c; ++c)
        if (*c == '.') *c = point;
    // The format pads to at least four characters, so index 4 is either the terminator or the
    // first surplus character.
    text[4] = 0;
    return text;
}

void grad_angle_update_proc(bool immediate) {
    char text[64];
    SInt32 value;
    if (spiral_tracking) {
        value = ramp_spirality;
        std::snprintf(text, sizeof text, "%s", spirality_text(ramp_spirality).c_str());
    } else {
        value = degrees_fixed(ramp_angle);
        Str255 format{0};
        GetIndString(format, kAngleFormatList, kAngleFormatIndex);
        std::string f(reinterpret_cast<const char*>(format + 1), format[0]);
        // A list string without %d, an empty one included, is replaced by the bare number format.
        if (f.find("%d") == std::string::npos) f = "%d";
        std::snprintf(text, sizeof text, f.c_str(), int(shown_degrees(ramp_angle)));
    }
    Str255 p;
    p[0] = UInt8(std::strlen(text));
    std::memcpy(p + 1, text, p[0]);
    update_fixed_dispatcher(kGradAngleCategory, value, immediate);
    update_text_dispatcher(kGradAngleCategory, p, immediate);
}

bool grad_ring_hit(masked_24_bit_object* o, EventRecord* e) {
    if (!o || !e) return false;
    if (o->owner && o->owner->window) SetPortWindowPort(o->owner->window);
    Point p = e->where;
    // A press off the ring's own pixels is not the ring's: the palette may take it.
    if (!PtInRect(p, &o->rect)) return false;
    pic_handle pic = o->main_picture;
    if (!pic || !load_palette_pic(o->owner, pic)) return false;
    const int x = p.h - o->rect.left, y = p.v - o->rect.top;
    if (x < 0 || y < 0 || x >= pic_width(pic) || y >= pic_height(pic)) return false;
    // A picture pixel whose top byte is 255 counts as outside the ring.
    if ((pic_pixels(pic)[y * pic_width(pic) + x] >> 24) == 255) return false;
    SInt32 angle = ring_angle(o->rect, p.h, p.v, true);
    // The mode is settled at the press; letting go of the command key during the drag does not
    // change it.
    spiral_tracking = (e->modifiers & cmdKey) && ramp_type_index == kRampSpiral;
    // Starting from the press angle means the press alone leaves the spirality unchanged, while in
    // angle mode the press already sets ramp_angle.
    if (spiral_tracking) spiral_angle = angle;
    GrafPtr port = o->owner && o->owner->window ? GetWindowPort(o->owner->window) : nullptr;
    for (;;) {
        if (spiral_tracking) {
            if (angle != spiral_angle) {
                ramp_spirality = spiral_step(ramp_spirality, spiral_angle, angle);
                spiral_angle = angle;
                fill_with = kFillWithGradient;
                redraw_fill(true);
                if (RampRecord* r = record()) r->spirality = ramp_spirality;
                grad_angle_update_proc(true);
            }
        } else if (angle != ramp_angle) {
            ramp_angle = angle;
            fill_with = kFillWithGradient;
            redraw_fill(true);
            if (RampRecord* r = record()) r->angle = ramp_angle;
            grad_angle_update_proc(true);
        }
        MouseTrackingResult result = 0;
        // An error from the tracking call ends the drag just like a release or a cancel, and the
        // position that came with it is not applied.
        if (TrackMouseLocation(port, &p, &result) != noErr || result == kMouseTrackingMouseUp ||
            result == kMouseTrackingUserCancelled)
            break;
        angle = ring_angle(o->rect, p.h, p.v, false);
    }
    if (spiral_tracking) {
        // Cleared before the update so that the display goes back to degrees.
        spiral_tracking = false;
        grad_angle_update_proc(false);
    }
    ramp_changed = true;
    fill_with = kFillWithGradient;
    update_short_dispatcher(kFillWithCategory, fill_with, false);
    update_void_dispatcher(kFillSourcePreviewCategory, false);
    update_menu_category(kGradMenuCategory, 0);
    rec_gradation_options();
    return true;
}

void grad_ring_ind_proc(masked_24_bit_object* o) {
    if (!o) return;
    short w = 0, h = 0;
    if (o->indicator_picture && load_palette_pic(o->owner, o->indicator_picture)) {
        w = pic_width(o->indicator_picture);
        h = pic_height(o->indicator_picture);
    }
    const SInt32 a = spiral_tracking ? spiral_angle : ramp_angle;
    // FracCos and FracSin return 2.30 fractions; the shift by 14 makes them 16.16.
    const SInt32 c = FracCos(a) >> 14, s = FracSin(a) >> 14;
    const Rect& r = o->rect;
    const SInt32 rx = ((SInt32(r.right) - r.left) / 2 - 6) << 16, ry = ((SInt32(r.bottom) - r.top) / 2 - 6) << 16;
    auto round16 = [](SInt64 v) { return SInt32((v + 32768) >> 16); };
    // The indicator's centre runs on an ellipse 6 pixels inside the ring. For a ring from 0 to
    // 100, an 8-pixel indicator and angle 0, left is 50 - 1 + 44 - 4 = 89. Without a picture the
    // rectangle is empty.
    const SInt32 left = (SInt32(r.left) + r.right) / 2 - 1 + round16(SInt64(c) * rx >> 16) - w / 2;
    const SInt32 top = (SInt32(r.top) + r.bottom) / 2 - 1 - round16(SInt64(s) * ry >> 16) - h / 2;
    o->shadow_rect = Rect{short(top), short(left), short(top + h), short(left + w)};
}

void grad_rotates() {
    // A spirality of 1.0 adds 3072 per call, about 134 calls to a turn. The angle is not wrapped.
    ramp_angle += SInt32(std::trunc(double(ramp_spirality) * 3072.0 / 65536.0));
    update_void_dispatcher(kGradSquareCategory, true);
}

void grad_square_hit(rect_program_object*, EventRecord*) {
    const SInt32 kept = ramp_angle;
    while (StillDown()) grad_rotates();
    ramp_angle = kept;
    update_void_dispatcher(kGradSquareCategory, true);
}

void init_grads() {
    grad_angle_update_proc(false);
    update_short_dispatcher(kRampTypeCategory, get_global_ramp_type(), false);
    update_short_dispatcher(kRampOrderCategory, get_global_ramp_grad_order(), false);
}

void select_two_point_ramp() {
    update_grad_name();
    update_void_dispatcher(kGradSquareCategory, false);
    update_void_dispatcher(kRampStripCategory, false);
    update_void_dispatcher(kFillSourcePreviewCategory, false);
}

void install_gradient_controls() {
    install_operation("grad_ring_hit", grad_ring_hit);
    install_operation("grad_ring_ind_proc", grad_ring_ind_proc);
    install_operation("grad_square_hit", grad_square_hit);
}
