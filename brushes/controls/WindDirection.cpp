/*
 * Keeps bdef.diffuse_direction in step with the dial, its degree text and the scripts. A drag goes
 * through wind_direction_track, which only stores the angle and reports a change, leaving drawing,
 * text and recording to its caller. Playing a token stores the angle and then refreshes dial and
 * text itself. The writers and read_angle have to agree on the token's layout, an 8-byte header
 * followed by the four bytes of the float.
 */
#include "brushes/controls/WindDirection.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "core/geometry/FixedGeometry.h"
#include "editing/shapes/raster/ShapeRenderers.h"
#include "platform/core/FixMath.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

constexpr short kFormatList = 400, kFormatItem = 106, kLabel = 320;

// The token: its header, then the angle's bits as one 4-byte element.
void put_token(session_channel* channel) {
    // 12 is the length of the whole token: 8 bytes of header and 4 of angle.
    const token_header h{kWindDirectionToken, 0, 12};
    float angle = bdef.diffuse_direction;
    if (channel) {
        token_put_inner(channel, reinterpret_cast<const char*>(&h), 8, kElementHeader);
        token_put_inner(channel, reinterpret_cast<const char*>(&angle), 4, kElementFraction);
    } else {
        token_put(reinterpret_cast<const char*>(&h), 8, kElementHeader);
        token_put(reinterpret_cast<const char*>(&angle), 4, kElementFraction);
    }
}

bool read_angle(session_channel* c, float& angle) {
    angle = 0;
    return c && session_get_bytes(c, reinterpret_cast<char*>(&angle), 4, kElementFraction) == 0;
}

void redraw_dial() {
    if (auto f = brush_control_hooks().update_void) f(kWindDirectionCategory, true);
}

}  // namespace

bool wind_direction_track(Fixed h, Fixed v, short width, short height) {
    // Half the size in 16.16, so a width of 51 puts the centre at 25.5.
    const Fixed cx = Fixed(SInt32(UInt32(SInt32(width)) << 16) >> 1);
    const Fixed cy = Fixed(SInt32(UInt32(SInt32(height)) << 16) >> 1);
    const CFixedVector2 d(SInt64(h) - cx, SInt64(v) - cy);
    if (d.Length() < 0x30000) return false;
    // Screen y grows downward and is negated so that angles grow counter-clockwise. atan2 answers
    // from -pi to pi, and the next line lifts the negative half by a full turn: straight down
    // gives -1.5708 and is stored as 4.7124.
    float angle = float(std::atan2(-double(d.y) / 65536.0, double(d.x) / 65536.0));
    if (angle < 0) angle += kWindFullTurn;
    // A direction that is no number differs from every angle.
    if (angle == bdef.diffuse_direction) return false;
    bdef.diffuse_direction = angle;
    return true;
}

void wind_direction_draw(UInt32* pixels, short width, short height) {
    if (!pixels || width <= 0 || height <= 0) return;
    const size_t n = size_t(width) * size_t(height);
    std::vector<UInt32> masks(n);
    for (size_t i = 0; i < n; ++i) {
        masks[i] = pixels[i] & 0xFF000000u;
        pixels[i] = masks[i] | 0x808080u;
    }
    CPicture picture;
    picture.Init(height, width, reinterpret_cast<CPixel*>(pixels));
    const CRect clip(0, 0, height, width);
    const Fixed W = Fixed(SInt32(width) << 16), H = Fixed(SInt32(height) << 16);
    const CFixedPoint2 C(W >> 1, H >> 1);
    // A direction no number gives draws no arrow.
    const float a = std::isfinite(bdef.diffuse_direction) ? bdef.diffuse_direction : 0.0f;
    const SInt32 s = SInt32(std::sin(a) * 65536.0f), c = SInt32(std::cos(a) * 65536.0f);
    // r runs from the centre to the tip and ends half a pixel short of the edge: pointing right in
    // a picture 51 wide, it is 25 pixels long.
    const CFixedVector2 r(long(double(c) * double((W - 65536) / 2) / 65536.0),
                          long(-(double(s) * double((H - 65536) / 2) / 65536.0)));
    // q is 2 pixels long and, in a square picture, at a right angle to r. Half of it puts the
    // sides of the shaft 1 pixel from the axis, and three halves put the corners of the head 3
    // pixels from it. The points below go round the outline in order; in another order the sides
    // would cross.
    const CFixedVector2 q(2 * s, 2 * c);
    const Fixed threeQuarters = FixRatio(3, 4), half = FixRatio(1, 2), threeHalves = FixRatio(3, 2);
    const CFixedVector2 r34 = r * threeQuarters, q12 = q * half, q32 = q * threeHalves;
    const CFixedPoint2 arrow[7] = {
        C - r34 - q12,  // P7: tail, lower side
        C + r34 - q12,  // P6
        C + r34 - q32,  // P5
        C + r,          // P4: the tip
        C + r34 + q32,  // P3
        C + r34 + q12,  // P2
        C - r34 + q12,  // P1: tail, upper side
    };
    CBounds bounds;
    bounds.Nullify();
    for (const CFixedPoint2& p : arrow) bounds.AddPoint(p);
    CAffine2D identity;
    identity.SetIdentity();
    CPixel black{0};
    RenderPolygonIntoPicture(the_scan_converter, &bounds, arrow, 7, black, 0x10000, 0, &identity, &picture, &clip);
    CBounds dot;
    dot.left = C.x - 0x30000;
    dot.top = C.y - 0x30000;
    dot.right = C.x + 0x30000;
    dot.bottom = C.y + 0x30000;
    RenderOvalIntoPicture(the_scan_converter, &dot, black, 0x10000, 0, &identity, &picture, &clip);
    // The dial's outline is its mask's: drawing keeps it.
    for (size_t i = 0; i < n; ++i) pixels[i] = masks[i] | (pixels[i] & 0x00FFFFFFu);
}

int wind_direction_degrees(float direction) {
    // Degrees in 16.16, so that adding 0x8000 and shifting by 16 rounds to the nearest one: 1.5708
    // gives 90. The tests below are negated because each comparison with NaN is false, which sends
    // NaN to the first return. A direction of 359.6 degrees rounds to 360 and is shown as 359.
    const float scaled = direction * 57.295776f * 65536.0f;
    // Past what a whole number holds (or no number at all) the ends of the dial are shown.
    if (!(scaled >= -2147483648.0f)) return 0;
    if (!(scaled < 2147483520.0f)) return 359;
    const SInt32 degrees = SInt32((SInt64(SInt32(scaled)) + 0x8000) >> 16);
    return degrees >= 359 ? 359 : degrees < 0 ? 0 : int(degrees);
}

void wind_direction_update_proc(bool flag) {
    const BrushControlHooks& h = brush_control_hooks();
    if (!h.update_text) return;
    unsigned char out[256];
    whole_number_text(kFormatList, kFormatItem, "%d", wind_direction_degrees(bdef.diffuse_direction), out);
    h.update_text(kWindDirectionTextCategory, out, flag);
}

void rec_wind_direction_change() { put_token(nullptr); }
// A null channel is turned away here, because put_token would take it as a call to send the token
// to every recording channel.
void rec_wind_direction_change_direct(session_channel* channel) {
    if (channel) put_token(channel);
}

bool proc_wind_direction_change(short mode, session_channel* c, token_header*, char** text, bool) {
    float angle = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("wind_direction", proc_wind_direction_change);
            register_token(kWindDirectionToken, proc_wind_direction_change, 0);
            return true;
        case kScriptTextToToken: {
            if (!c || !text || !kw_float(text, nullptr, &angle, 0.0f, kWindFullTurn) || !assure_eol(text))
                return false;
            // Written from the parsed angle and not through put_token, which would send the
            // brush's own direction; turning text into a token leaves the brush as it is.
            const token_header h{kWindDirectionToken, 0, 12};
            token_put_inner(c, reinterpret_cast<const char*>(&h), 8, kElementHeader);
            token_put_inner(c, reinterpret_cast<const char*>(&angle), 4, kElementFraction);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_angle(c, angle)) return false;
            char line[400];
            std::snprintf(line, sizeof line, "wind_direction %s\n", float_text(angle).c_str());
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_angle(c, angle)) return false;
            bdef.diffuse_direction = angle;
            redraw_dial();
            wind_direction_update_proc(true);
            return true;
        case kScriptListElements: {
            // The offset is taken before read_angle reads the four bytes, so that it names the
            // place where the value starts.
            add_sl_float(kLabel, get_session_offset(c), 0.0f, kWindFullTurn);
            return read_angle(c, angle);
        }
        default:
            return true;
    }
}
