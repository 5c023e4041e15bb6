/*
 * Renders a hue ring and a triangle into cached bitmaps, composes them with two markers, and turns
 * clicks, drags and arrow keys into changes of the active colour. State holds the geometry, the
 * caches and the marker's place; drawing, hits and keys all go through it, and layout() must have
 * run for the current size before a point is tested. A changed colour is sent out through
 * GlobalNotifyColorChange, and compose() reads the active colour afresh at each draw. The last
 * part swaps palette sections to switch between the three wheel modes and reads or stores that
 * choice through the installed services.
 */
#include "palettes/panels/ColorWheelPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "commands/legacy/LegacyOperations.h"
#include "framework/controls/WheelGeometry.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/cg/CGContext.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "tools/cursor/CCursor.h"

namespace FW = Vexlo::Lumivar::Framework;

namespace {

constexpr short kColorRingCategory = 478;
constexpr double kThickness = 20.0, kFeather = 2.0, kMarkerWidth = 15.0, kMarkerHalf = 2.0, kLineWidth = 1.0;
// OnKeyDown tests these codes as one range, so they must stay consecutive.
constexpr unsigned char kLeftArrow = 28, kRightArrow = 29, kUpArrow = 30, kDownArrow = 31;

// Every hook may be null, so each use tests it first; g_mode and g_tooltip serve when there is no
// stored value to read.
ColorWheelServices g_services;
ColorWheelMode g_mode = kWheelAndInfo;
bool g_tooltip = true;

// Packed with hue in the top byte, then saturation, then lightness; the lowest byte carries no
// channel and is masked off before a new colour is built.
UInt32 active_hls() { return cur_hsv_color ? *cur_hsv_color : fore_hsv_color; }
bool grey_display() { return g_services.grey_display && g_services.grey_display(); }

// Premultiplied 0xAARRGGBB, the layout of the bitmap contexts below.
UInt32 premultiplied(int alpha, int red, int green, int blue) {
    // Adding 0.5 rounds to nearest: a channel of 200 at alpha 128 gives 100.39, stored as 100.
    const auto pre = [alpha](int v) { return UInt32(v * alpha / 255.0 + 0.5) & 0xFF; };
    return UInt32(alpha) << 24 | pre(red) << 16 | pre(green) << 8 | pre(blue);
}

}  // namespace

// The geometry, the four bitmaps and the composite with its context.
struct CColorWheelBuddy::State : FW::WheelGeometry {
    // rendered is the size the bitmaps were made for; compose() frees them when size differs from
    // it. An empty bitmap means it has yet to be rendered.
    int size = 0, rendered = 100;
    UInt32 colour = 0, last = 0xFF000000u;  // the last colour's hue byte 255: nothing drawn yet
    // The triangle marker in panel pixels, y down. Both at -1 means unknown, to be worked out from
    // the colour by marker_place.
    float mx = -1, my = -1;
    std::vector<UInt32> ring, ring_grey, triangle, triangle_grey, composite;
    CGContextRef context = nullptr;
    int ring_renders = 0, triangle_renders = 0;
    std::vector<UInt32>* target = nullptr;  // the bitmap a render writes

    UInt32 RingRGB(double dx, double dy) const override {
        // Full saturation at half lightness, so the ring shows pure hues whatever the active
        // colour's other channels are.
        return hsv2rgb(HueAt(dx, dy) << 24 | 255u << 16 | 128u << 8);
    }
    UInt32 TriangleRGB(double x, double y) const override {
        // The triangle takes its hue from colour, which is why a change of hue makes its bitmap
        // stale while the ring's stays good.
        return hsv2rgb((colour & 0xFF000000u) | SatLightAt(x, y));
    }
    void put(int x, int y, int alpha, int red, int green, int blue, bool colored) {
        // Pixels outside the square are dropped here, so an edge that overshoots cannot write past
        // the bitmap.
        if (!target || x < 0 || y < 0 || x >= size || y >= size) return;
        // The grey wheel is drawn half transparent.
        if (!colored) alpha = alpha * 128 / 255;
        (*target)[size_t(y) * size_t(size) + size_t(x)] = premultiplied(alpha, red, green, blue);
    }
    void OutputRingPixel(int x, int y, int a, int r, int g, int b, bool colored) override { put(x, y, a, r, g, b, colored); }
    void OutputTrianglePixel(int x, int y, int a, int r, int g, int b, bool colored) override {
        put(x, y, a, r, g, b, colored);
    }

    // Ring and triangle laid out for the size, as the hits need them before any draw.
    void layout() {
        UpdateRing(size, kThickness);
        UpdateTrianglePoints(size, kThickness);
    }
    void release() {
        // Swapping with an empty vector gives the memory back, which clear() need not do. last is
        // kept, so the tooltip still has a colour to name.
        for (auto* b : {&ring, &ring_grey, &triangle, &triangle_grey, &composite}) std::vector<UInt32>().swap(*b);
        if (context) CGContextRelease(context);
        context = nullptr;
        mx = my = -1;
    }
    void render(std::vector<UInt32>& b, bool is_ring, bool colored) {
        // Starts fully transparent, so whatever the render leaves out lets the palette's picture
        // show through.
        b.assign(size_t(size) * size_t(size), 0);
        target = &b;
        if (is_ring) {
            RenderRing(size, kThickness, kFeather, colored);
            ++ring_renders;
        } else {
            RenderTriangle(size, kThickness, kFeather, colored);
            ++triangle_renders;
        }
        target = nullptr;
        // Sets the plain ring and triangle geometry again after the render, since hits and markers
        // measure against it.
        layout();
    }
    void marker_place(float& x, float& y) {
        // A known place is kept rather than derived again: the 8-bit channels are coarser than the
        // position, and the marker would jump away from where the user put it.
        if (mx == -1 && my == -1) {
            const FPoint at = PositionFor(colour >> 16, colour >> 8);
            mx = at.x, my = at.y;
        }
        x = mx, y = my;
    }
    void draw_markers(CGContextRef c) {
        CGContextSetRGBStrokeColor(c, 0, 0, 0, 1);
        CGContextSetLineWidth(c, kLineWidth);
        const double ri = mInnerRadius + 1, ro = mOuterRadius - 2, s = size;
        if (ro > ri) {
            // Angles here run counterclockwise with y up. Hue 0 gives 3π/2, the bottom of the
            // ring; 64 falls near the left and 128 near the top, so a growing hue moves clockwise.
            const double h = (1 - (colour >> 24) / 255.0) * 2 * M_PI - M_PI / 2;
            // Half the angle of a 15-pixel chord at radius ri + ro, by the law of cosines. With ri
            // 80 and ro 100 the full angle is about 0.083, some 7.5 pixels across at the middle of
            // the ring. The clamp keeps acos defined on a very small wheel.
            const double half =
                std::acos(std::clamp(1 - kMarkerWidth * kMarkerWidth / (2 * (ri + ro) * (ri + ro)), -1.0, 1.0)) / 2;
            // The geometry has y down and the context y up, so vertical positions are flipped here
            // and for the triangle marker.
            const double cx = mCenterX, cy = s - mCenterY;
            CGContextBeginPath(c);
            CGContextMoveToPoint(c, CGFloat(cx + ri * std::cos(h - half)), CGFloat(cy + ri * std::sin(h - half)));
            CGContextAddLineToPoint(c, CGFloat(cx + ro * std::cos(h - half)), CGFloat(cy + ro * std::sin(h - half)));
            // The outer arc runs counterclockwise and the inner one returns clockwise, so the path
            // closes into a single ring segment.
            CGContextAddArc(c, CGFloat(cx), CGFloat(cy), CGFloat(ro), CGFloat(h - half), CGFloat(h + half), 0);
            CGContextAddLineToPoint(c, CGFloat(cx + ri * std::cos(h + half)), CGFloat(cy + ri * std::sin(h + half)));
            CGContextAddArc(c, CGFloat(cx), CGFloat(cy), CGFloat(ri), CGFloat(h + half), CGFloat(h - half), 1);
            CGContextClosePath(c);
            CGContextStrokePath(c);
        }
        float x = 0, y = 0;
        marker_place(x, y);
        const CGFloat k = CGFloat(kMarkerHalf), px = x, py = CGFloat(s - y);
        CGContextBeginPath(c);
        CGContextAddRect(c, CGRectMake(px - k, py - k, 2 * k, 2 * k));
        // Four ticks leave the middles of the 4-pixel square's sides, each running from 2 to 6
        // pixels off the centre.
        const CGFloat ticks[][4] = {{-k, 0, -3 * k, 0}, {0, k, 0, 3 * k}, {k, 0, 3 * k, 0}, {0, -k, 0, -3 * k}};
        for (const auto& t : ticks) {
            CGContextMoveToPoint(c, px + t[0], py + t[1]);
            CGContextAddLineToPoint(c, px + t[2], py + t[3]);
        }
        CGContextStrokePath(c);
    }
    // The composite of the current size and colour; false when it cannot be made.
    bool compose() {
        colour = active_hls();
        if (size != rendered) {
            rendered = size;
            release();
        }
        if (colour != last) {
            // The marker belonged to the old colour. Of the bitmaps, the coloured triangle alone
            // is dropped, and then just for a new hue: a change of saturation or lightness merely
            // moves the marker.
            mx = my = -1;
            if ((colour >> 24) != (last >> 24)) std::vector<UInt32>().swap(triangle);
            last = colour;
        }
        if (size <= 0) return false;
        // Only the look shown now is rendered: the other waits until the wheel shows it.
        const bool grey = grey_display();
        if (grey ? ring_grey.empty() : ring.empty()) render(grey ? ring_grey : ring, true, !grey);
        if (grey ? triangle_grey.empty() : triangle.empty())
            render(grey ? triangle_grey : triangle, false, !grey);
        layout();
        // The context lives as long as the size does. It points into composite, which therefore
        // must not be resized until release() has dropped both.
        if (!context) {
            composite.assign(size_t(size) * size_t(size), 0);
            CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
            context = CGBitmapContextCreate(composite.data(), size_t(size), size_t(size), 8, size_t(size) * 4, space,
                                            kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
            CGColorSpaceRelease(space);
            if (!context) return false;
        }
        const CGRect whole = CGRectMake(0, 0, CGFloat(size), CGFloat(size));
        CGContextClearRect(context, whole);
        for (std::vector<UInt32>* b : {grey ? &ring_grey : &ring, grey ? &triangle_grey : &triangle}) {
            // The provider reads the vector's memory without copying and has no release callback,
            // because the vector stays the owner. The image is drawn and released before the
            // bitmap can change.
            CGDataProviderRef data = CGDataProviderCreateWithData(nullptr, b->data(), b->size() * 4, nullptr);
            CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
            CGImageRef image = CGImageCreate(size_t(size), size_t(size), 8, 32, size_t(size) * 4, space,
                                             kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little, data,
                                             nullptr, false, kCGRenderingIntentDefault);
            if (image) CGContextDrawImage(context, whole, image), CGImageRelease(image);
            CGColorSpaceRelease(space);
            CGDataProviderRelease(data);
        }
        // The grey wheel carries no markers.
        if (!grey) draw_markers(context);
        CGContextFlush(context);
        return true;
    }
};

CColorWheelBuddy::CColorWheelBuddy(quickdraw_rect_object* owner) : owner_(owner), state_(new State) {
    if (owner_) {
        // Taken from the owner's rectangle so that a click or key before the first draw already
        // meets a laid-out wheel. Without an owner the size stays 0.
        state_->size = std::min(owner_->rect.right - owner_->rect.left, owner_->rect.bottom - owner_->rect.top);
        state_->layout();
    }
}

CColorWheelBuddy::~CColorWheelBuddy() {
    // State has no destructor of its own, so the context must be released by hand before the
    // delete.
    state_->release();
    delete state_;
}

void CColorWheelBuddy::CleanUp() { state_->release(); }

int CColorWheelBuddy::size() const { return state_->size; }
int CColorWheelBuddy::ring_renders() const { return state_->ring_renders; }
int CColorWheelBuddy::triangle_renders() const { return state_->triangle_renders; }
bool CColorWheelBuddy::marker(float& x, float& y) const {
    if (state_->size <= 0) return false;
    // Brings the colour up to date without a draw; when it differs from the last one drawn, the
    // marker is worked out again.
    state_->colour = active_hls() == state_->last ? state_->colour : active_hls();
    if (active_hls() != state_->last) state_->mx = state_->my = -1;
    state_->marker_place(x, y);
    return true;
}

bool CColorWheelBuddy::color_at(int x, int y, UInt32& hls) const {
    const State& s = *state_;
    const UInt32 active = active_hls() & 0xFFFFFF00u;
    // The horizontal offset is centre minus x, the vertical one y minus centre. InRing and HueAt
    // must get the same signs here as in OnHit, or the colour reported would differ from the one a
    // click picks.
    if (s.InRing(s.getCenterX() - x, y - s.getCenterY())) {
        // Just the hue byte is replaced: with 0x40C08000 active, a point of hue 0x80 gives
        // 0x80C08000.
        hls = (active & 0x00FFFF00u) | s.HueAt(s.getCenterX() - x, y - s.getCenterY()) << 24;
        return true;
    }
    if (!s.IsInTriangle(float(x), float(y))) return false;
    hls = (active & 0xFF000000u) | s.SatLightAt(x, y);
    return true;
}

void CColorWheelBuddy::GetLimits(short& minWidth, short& minHeight, short& maxWidth, short& maxHeight) {
    minWidth = minHeight = 200;
    maxWidth = maxHeight = 800;
}

// Nothing is freed here; compose() notices the new size at the next draw.
void CColorWheelBuddy::OnParentResize(short, short) { update_void_dispatcher(kColorRingCategory, true); }

void CColorWheelBuddy::OnDirectDraw(char** picture, const Rect& update, const Rect& object) {
    State& s = *state_;
    s.size = std::min(object.right - object.left, object.bottom - object.top);
    if (!s.compose()) return;
    blend_drawing_into_pic(picture, update, s.composite.data(), s.size, s.size);
}

void CColorWheelBuddy::OnHit(WindowRef window, const Rect& area, Point where, long, unsigned short) {
    Vexlo::Lumivar::set_arrow_cursor();
    State& s = *state_;
    s.size = std::min(area.right - area.left, area.bottom - area.top);
    s.layout();
    // The part that first takes the pointer keeps it until the button is released, so a drag from
    // the ring goes on setting the hue even over the triangle. A press that starts outside both
    // stays kNone and is tested again at each new point.
    enum { kNone, kRing, kTriangle } mode = kNone;
    const UInt32 before = active_hls();
    GrafPtr port = window ? GetWindowPort(window) : nullptr;
    Point p = where;
    for (;;) {
        const int x = p.h - area.left, y = p.v - area.top;
        const double dx = s.getCenterX() - x, dy = y - s.getCenterY();
        if (mode == kNone) {
            if (s.InRing(dx, dy)) {
                mode = kRing;
            } else if (s.IsInTriangle(float(x), float(y))) {
                mode = kTriangle;
                s.mx = float(x), s.my = float(y);
            } else {
                deactivate_obj_with_focus();
            }
        }
        UInt32 hls = active_hls() & 0xFFFFFF00u;
        if (mode == kRing) {
            hls = (hls & 0x00FFFF00u) | s.HueAt(dx, dy) << 24;
        } else if (mode == kTriangle) {
            float fx = float(x), fy = float(y);
            // A triangle drag that leaves the triangle is pulled back into it, so marker and
            // colour stay valid.
            if (!s.IsInTriangle(fx, fy)) s.ClampToTriangle(fx, fy);
            s.mx = fx, s.my = fy;
            hls = (hls & 0xFF000000u) | s.SatLightAt(fx, fy);
        }
        if (mode != kNone) {
            set_obj_with_focus(owner_);
            // A colour the 8-bit channels cannot tell from the last still moves the marker.
            if (!GlobalNotifyColorChange(hls) && owner_) owner_->Update(true);
        }
        MouseTrackingResult result = 0;
        // Waits for the next mouse event and puts its place in p. An error, a release or a cancel
        // ends the loop before that last point is applied.
        if (TrackMouseLocation(port, &p, &result) != noErr || result == kMouseTrackingMouseUp ||
            result == kMouseTrackingUserCancelled)
            break;
    }
    // One colour token for the whole press, so that a recording paints in the colour picked.
    if (active_hls() != before) step_record();
}

bool CColorWheelBuddy::OnKeyDown(unsigned char code, unsigned long modifiers) {
    // False leaves other keys unhandled. An arrow returns true even when the marker is against an
    // edge and cannot move.
    if (code < kLeftArrow || code > kDownArrow) return false;
    State& s = *state_;
    s.layout();
    const float step = (modifiers & shiftKey) ? 10.f : 1.f;
    float x = 0, y = 0;
    s.colour = active_hls();
    // If the colour changed since the last draw, the stored place is out of date and the step must
    // start from the new colour's place.
    if (s.colour != s.last) s.mx = s.my = -1;
    s.marker_place(x, y);
    const float ox = x, oy = y;
    if (code == kLeftArrow) x -= step;
    if (code == kRightArrow) x += step;
    if (code == kUpArrow) y -= step;
    if (code == kDownArrow) y += step;
    if (!s.IsInTriangle(x, y)) s.ClampToTriangle(x, y);
    // Reached when clamping puts the marker back where it was: no notification, no recorded step.
    if (x == ox && y == oy) return true;
    s.mx = x, s.my = y;
    const UInt32 hls = (active_hls() & 0xFF000000u) | s.SatLightAt(x, y);
    if (GlobalNotifyColorChange(hls)) {
        s.last = active_hls();  // the marker stays where the key put it
        step_record();
        if (owner_ && owner_->owner && owner_->owner->window) {
            EventRecord e{};
            e.what = nullEvent;
            // A Point lists v before h, so the vertical coordinate comes first. The made-up event
            // puts the tooltip at the marker rather than at the mouse.
            e.where = Point{short(owner_->rect.top + short(y)), short(owner_->rect.left + short(x))};
            CPI_update_tooltip(owner_->owner, &e);
        }
    } else if (owner_) {
        owner_->Update(true);
    }
    return true;
}

// The point is ignored: the text gives the current colour wherever the pointer is over the wheel.
// Option shows RGB in hex and wins over the HSV setting.
bool CColorWheelBuddy::OnToolTip(const Rect&, Point, unsigned char* text) {
    if (!color_tooltip_shown() || !text) return false;
    const UInt32 modifiers = GetCurrentKeyModifiers();
    char b[64];
    const UInt32 rgb = cur_rgb_color ? *cur_rgb_color : fore_rgb_color;
    if (bColorInfoHSV && !(modifiers & optionKey)) {
        // The colour last drawn is named, or the active one while last still holds its starting
        // value.
        const UInt32 c = state_->last == 0xFF000000u ? active_hls() : state_->last;
        std::snprintf(b, sizeof b, "H:%u S:%u V:%u", unsigned(c >> 24), unsigned(c >> 16 & 255), unsigned(c >> 8 & 255));
    } else if (modifiers & optionKey) {
        // The hex values are not padded: 0x0A10FF reads "A 10 FF".
        std::snprintf(b, sizeof b, "%X %X %X", unsigned(rgb >> 16 & 255), unsigned(rgb >> 8 & 255), unsigned(rgb & 255));
    } else {
        std::snprintf(b, sizeof b, "R:%u G:%u B:%u", unsigned(rgb >> 16 & 255), unsigned(rgb >> 8 & 255), unsigned(rgb & 255));
    }
    const size_t n = std::min<size_t>(std::char_traits<char>::length(b), 255);
    text[0] = UInt8(n);
    std::copy(b, b + n, text + 1);
    return text[0] != 0;
}

// ---- modes

namespace {
// The sections of the three modes as they were built: the mode is whichever of them the colour
// palette's first place holds, however it came there (the compact-colours command swaps too).
score_card_object* g_cards[3] = {};
// Same order as g_cards: the section in g_cards[i] stands for the mode kCardOf[i].
constexpr short kCardOf[3] = {kWheelAndInfo, kWheelOnly, kInfoOnly};
}  // namespace

ColorWheelMode color_wheel_mode() {
    // Before restore_color_wheel_mode has recorded the sections, or when the first place holds
    // none of them, the answer is g_mode.
    if (score_card_object* shown = CScoreCardMgr::GetAt(1); shown && g_cards[0])
        for (int i = 0; i < 3; ++i)
            if (shown == g_cards[i]) return ColorWheelMode(kCardOf[i]);
    return g_mode;
}

void SetColorWheelOptions(ColorWheelMode mode) {
    if (mode != kWheelAndInfo && mode != kWheelOnly && mode != kInfoOnly) return;
    // Read from the sections really shown rather than from g_mode, since another command may have
    // swapped them.
    const ColorWheelMode before = color_wheel_mode();
    if (mode != before) {
        // Every other mode's section takes the first place by one swap with it, so going back to
        // both is that swap again.
        if (before != kWheelAndInfo) SwapScoreCards(1, short(before), true);
        if (mode != kWheelAndInfo) SwapScoreCards(1, short(mode), true);
    }
    g_mode = mode;
    if (g_services.store_mode) g_services.store_mode(short(mode));
}

void restore_color_wheel_mode() {
    // The compact colours, when the preferences ask for them, are out already.
    const auto& state = interface_state_services();
    const bool compact = state.color_palette_kind && (state.color_palette_kind() & 0x60);
    // Must run before any swap made here, because later lookups compare against these pointers.
    // With compact colours out, places 1 and 7 are already exchanged, so each section is read from
    // the other's place.
    g_cards[0] = CScoreCardMgr::GetAt(compact ? kWheelOnly : kWheelAndInfo);
    g_cards[1] = CScoreCardMgr::GetAt(compact ? kWheelAndInfo : kWheelOnly);
    g_cards[2] = CScoreCardMgr::GetAt(kInfoOnly);
    g_mode = compact ? kWheelOnly : kWheelAndInfo;
    const short stored = g_services.stored_mode ? g_services.stored_mode() : short(kWheelAndInfo);
    // With compact colours the stored mode is left alone, neither applied nor overwritten.
    if (!compact && (stored == kWheelOnly || stored == kInfoOnly)) SetColorWheelOptions(ColorWheelMode(stored));
}

bool color_tooltip_shown() { return g_services.stored_tooltip ? g_services.stored_tooltip() : g_tooltip; }
void set_color_tooltip_shown(bool on) {
    g_tooltip = on;
    if (g_services.store_tooltip) g_services.store_tooltip(on);
}

void install_color_wheel_services(const ColorWheelServices* services) {
    // The hooks are copied, so the caller's struct need not outlive the call; null clears them
    // all. Install them before restore_color_wheel_mode, which reads the stored mode once.
    g_services = services ? *services : ColorWheelServices{};
}

void install_color_wheel_panel() {
    // The unary plus turns the captureless lambda into a plain function pointer.
    install_operation("CMacColorWheelBuddy",
                      +[](quickdraw_rect_object* o) -> CPalettedBuddy* { return new CColorWheelBuddy(o); });
}
