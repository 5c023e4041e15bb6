/*
 * Draws fills, theme text and picture blocks for the palettes, and runs the outline drag. Picture
 * blocks pass through one chain: the bytes are put in host order, the rectangle is checked against
 * the handle's size, the block is centred, and AlphaBlit splits each pixel into a colour and a
 * mask for CopyMask. Text starts as a Pascal string and becomes a CFString for measuring and
 * drawing. Most routines draw in the current port, so the caller sets it first; the label and the
 * two font sizes are kept between calls.
 */
#include "palettes/panels/PaletteUtilities.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "palettes/classic/PaletteDrawing.h"
#include "platform/cf/CFString.h"
#include "platform/cg/CGContext.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr SInt32 kHeaderBytes = 8;
constexpr short kInterfaceFontList = 16031;
constexpr short kLabelFontSizeItem = 12;
constexpr short kScoreCardTitleFontSizeItem = 13;
constexpr short kDefaultFontSize = 8;
constexpr OSType kPiktType = FOUR_CHAR_CODE("PIKT");
constexpr short kMessageAlert = 6;  // the stop alert that shows its first parameter

// QuickDraw counts down from the top and Core Graphics up from the bottom. In a port with bottom
// 100, a rectangle from 10 to 30 gets origin y 70 and height 20.
CGRect flipped(const Rect& r, const Rect& port) {
    return CGRectMake(r.left, port.bottom - r.bottom, r.right - r.left, r.bottom - r.top);
}

// The gloss: the colour lightened halfway to white at the top, the colour itself at the bottom.
void DrawGradientInRect(CGContextRef c, CGRect r, CGFloat red, CGFloat green, CGFloat blue) {
    const CGFloat components[] = {(1 + red) / 2, (1 + green) / 2, (1 + blue) / 2, 1,
                                  red,           green,           blue,           1};
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGGradientRef g = CGGradientCreateWithColorComponents(space, components, nullptr, 2);
    CGContextSaveGState(c);
    CGContextClipToRect(c, r);
    // The gradient starts at the larger y, which is the top edge here, so the lightened colour
    // comes first.
    CGContextDrawLinearGradient(c, g, CGPointMake(r.origin.x, r.origin.y + r.size.height),
                                CGPointMake(r.origin.x, r.origin.y), 0);
    CGContextRestoreGState(c);
    CGGradientRelease(g);
    CGColorSpaceRelease(space);
}

CFStringRef text_string(const unsigned char* text) { return CFStringCreateWithShownPascalString(text); }

// The bytes 0x01, 0x2C give 300, and 0xFF, 0xFE give −2.
SInt16 be16(const UInt8* b) { return SInt16(UInt16(b[0] << 8 | b[1])); }

// The fields lie in the order of the block's 8 header bytes, since header_of copies straight into
// them. Sizes are taken as long because a difference of two shorts may not fit a short: −20000 to
// 20000 is 40000.
struct block_rect {
    short top, left, bottom, right;
    long width() const { return long(right) - left; }
    long height() const { return long(bottom) - top; }
};

// The caller has already checked that the handle is loaded and at least 8 bytes long.
block_rect header_of(Handle h) {
    block_rect r{};
    std::memcpy(&r, *h, sizeof r);
    return r;
}

// The pixels a rectangle names, or −1 for a rectangle of negative size.
long pixel_count(const block_rect& r) {
    if (r.width() < 0 || r.height() < 0) return -1;
    return r.width() * r.height();
}

// A 10 by 10 block needs 400 bytes of pixels, so a handle of at least 408. The −1 of a negative
// rectangle is refused.
bool holds(Handle h, long pixels) {
    return pixels >= 0 && GetHandleSize(h) - kHeaderBytes >= pixels * 4;
}

// A missing or empty string keeps the size read last. Otherwise "12" gives 12, a text that is no
// positive number gives 8, and "200" is held to 127.
short font_size_item(short index, short& remembered) {
    Str255 s{0};
    GetIndString(s, kInterfaceFontList, index);
    if (s[0] == 0) return remembered;
    const long v = std::strtol(std::string(reinterpret_cast<const char*>(s + 1), s[0]).c_str(), nullptr, 10);
    remembered = v <= 0 ? kDefaultFontSize : short(std::min(v, 127L));
    return remembered;
}

CVariantLabel* g_label = nullptr;

}  // namespace

void PaintRect(GrafPtr port, const Rect& rect, UInt32 colour, bool gradient) {
    if (!port) port = CurrentPort();
    if (!port) return;
    Rect bounds;
    GetPortBounds(port, &bounds);
    Rect clip = bounds;
    // Only the bounding box of the clip region is used, so a region of another shape clips as its
    // box.
    if (port->clipRgn) GetRegionBounds(port->clipRgn, &clip);
    CGContextRef c = nullptr;
    if (QDBeginCGContext(port, &c) != noErr || !c) return;
    CGContextClipToRect(c, flipped(clip, bounds));
    const CGFloat red = CGFloat((colour >> 16) & 0xFF) / 255, green = CGFloat((colour >> 8) & 0xFF) / 255,
                  blue = CGFloat(colour & 0xFF) / 255;
    if (gradient) {
        DrawGradientInRect(c, flipped(rect, bounds), red, green, blue);
    } else {
        CGContextSetRGBFillColor(c, red, green, blue, 1);
        CGContextFillRect(c, flipped(rect, bounds));
    }
    QDEndCGContext(port, &c);
}

namespace {

// The outline of a drag: a window that takes no clicks, shaded black with a darker border.
struct DragOutline {
    // When the window cannot be made, window stays null and the drag goes on without a visible
    // outline.
    explicit DragOutline(const Rect& at) : home(at) {
        Rect r = at;
        if (CreateNewWindow(kOverlayWindowClass, kWindowIgnoreClicksAttribute | kWindowNoShadowAttribute, &r,
                            &window) != noErr) {
            window = nullptr;
            return;
        }
        CGrafPtr port = GetWindowPort(window);
        CGContextRef c = nullptr;
        if (QDBeginCGContext(port, &c) == noErr && c) {
            const CGRect all = CGRectMake(0, 0, at.right - at.left, at.bottom - at.top);
            // The window's pixels are cleared first so that the thin shading lies over nothing and
            // the screen shows through.
            CGContextClearRect(c, all);
            CGContextSetRGBFillColor(c, 0, 0, 0, 0.125);
            CGContextFillRect(c, all);
            CGContextSetRGBStrokeColor(c, 0, 0, 0, 0.7);
            CGContextStrokeRectWithWidth(c, CGRectInset(all, 1, 1), 2);
            QDEndCGContext(port, &c);
        }
        QDFlushPortBuffer(port, nullptr);
        ShowWindow(window);
    }
    ~DragOutline() {
        if (window && IsValidWindowPtr(window)) DisposeWindow(window);
    }
    // A copy would dispose of the same window a second time.
    DragOutline(const DragOutline&) = delete;
    DragOutline& operator=(const DragOutline&) = delete;
    // The position is worked out from home and the total movement, not from the last position, so
    // steps do not add up errors.
    void Follow(Point moved) {
        if (window && IsValidWindowPtr(window))
            MoveWindow(window, short(home.left + moved.h), short(home.top + moved.v), false);
    }
    Rect home;
    WindowRef window = nullptr;
};

bool released(MouseTrackingResult r) { return r == kMouseTrackingMouseUp || r == kMouseTrackingUserCancelled; }

}  // namespace

// Works in two loops: the first waits for the pointer to leave slop, the second moves the outline
// until the release. The pointer is compared in local coordinates, the drop in global ones.
short DoDragDropRect(const Rect& dragRect, Point start, const Rect& slop, Point* offset,
                     void (*callback)()) {
    if (offset) *offset = Point{0, 0};
    Point where = start;
    MouseTrackingResult result = 0;
    for (;;) {
        if (TrackMouseLocation(nullptr, &where, &result) != noErr) return 0;
        // Tested before the release, so a quick flick whose release already lies outside slop
        // still counts as a drag.
        if (!PtInRect(where, &slop)) break;
        if (released(result)) return 0;
    }
    Point moved{0, 0};
    {
        // The block ends the outline's life, so its window is gone before the drop is judged.
        DragOutline outline(dragRect);
        for (;;) {
            // The position that left slop is used before the mouse is tracked again, and the
            // release position is applied before the loop ends, so offset matches where the
            // outline last stood.
            moved = Point{short(where.v - start.v), short(where.h - start.h)};
            outline.Follow(moved);
            if (callback) callback();
            if (released(result)) break;
            if (TrackMouseLocation(nullptr, &where, &result) != noErr) break;
        }
    }
    if (offset) *offset = moved;
    if (result == kMouseTrackingUserCancelled) return 1;
    // The start is local and dragRect global, so the start is converted before the movement is
    // added. A start at global v 110, h 220 moved by 5, −30 drops at 115, 190.
    Point drop = start;
    LocalToGlobal(&drop);
    drop.h = short(drop.h + moved.h);
    drop.v = short(drop.v + moved.v);
    return PtInRect(drop, &dragRect) || drop.v < GetMBarHeight() ? 1 : 2;
}

short DoDragDropRect(const Rect& dragRect, Point start, short slop, Point* offset, void (*callback)()) {
    // PtInRect leaves out the right and bottom edges: a slop of 3 around h 50 accepts 47 to 52.
    const Rect square{short(start.v - slop), short(start.h - slop), short(start.v + slop), short(start.h + slop)};
    return DoDragDropRect(dragRect, start, square, offset, callback);
}

UInt32 GetHighlightColor() {
    RGBColor c{0, 0, 0};
    GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 32, true, &c);
    // Dividing by 257 maps 16 bits a channel onto 8 exactly at both ends: 65535 gives 255.
    return UInt32(c.red / 257) << 16 | UInt32(c.green / 257) << 8 | UInt32(c.blue / 257);
}

// CopyBits and CopyMask tint what they copy with the port's colours; black on white leaves it as
// it is. The current port keeps these colours afterwards.
void NormalizeQDColors() {
    ForeColor(blackColor);
    BackColor(whiteColor);
}

Point MeasureQDText(const unsigned char* text, short theme_font) {
    Point size{0, 0};
    if (!text || text[0] == 0) return size;
    CFStringRef s = text_string(text);
    if (!s) return size;
    GetThemeTextDimensions(s, ThemeFontID(theme_font), kThemeStateActive, false, &size, nullptr);
    CFRelease(s);
    return size;
}

Point DrawQDText(const unsigned char* text, const Rect& rect, short theme_font, short just,
                 UInt32 colour) {
    Point size{0, 0};
    if (!text || text[0] == 0) return size;
    CFStringRef s = text_string(text);
    if (!s) return size;
    // Truncation changes the string in place, so it needs a mutable copy. The size is measured
    // after it and is therefore that of the text shown.
    CFMutableStringRef m = CFStringCreateMutableCopy(nullptr, 0, s);
    CFRelease(s);
    if (!m) return size;
    TruncateThemeText(m, ThemeFontID(theme_font), kThemeStateActive, short(rect.right - rect.left),
                      truncEnd, nullptr);
    GetThemeTextDimensions(m, ThemeFontID(theme_font), kThemeStateActive, false, &size, nullptr);
    Rect box = rect;
    // Text 12 high in a box 20 high moves the top down by 4; taller text stays at the top.
    if (size.v < box.bottom - box.top) box.top = short(box.top + (box.bottom - box.top - size.v) / 2);
    DrawThemeTextBoxInColour(m, ThemeFontID(theme_font), colour & 0xFFFFFF, false, &box, just, nullptr);
    CFRelease(m);
    return size;
}

Point DrawQDText(const unsigned char* text, const Rect& rect, short theme_font, short just,
                 bool disabled) {
    return DrawQDText(text, rect, theme_font, just, disabled ? text_disabled_color : 0u);
}

// An empty rectangle passes, as it names no pixels; callers that need some test for that
// themselves.
bool PictureBlockHolds(Handle picture) {
    if (!picture || !*picture || GetHandleSize(picture) < kHeaderBytes) return false;
    return holds(picture, pixel_count(header_of(picture)));
}

bool DrawPictureBlockScaled(Handle picture, CGrafPtr port, const Rect& to) {
    if (!PictureBlockHolds(picture)) return false;
    const auto* b = reinterpret_cast<const SInt16*>(*picture);
    const short rows = short(b[2] - b[0]), columns = short(b[3] - b[1]);
    if (rows <= 0 || columns <= 0) return false;
    PixMapHandle pm = NewPixMap();
    if (!pm) return false;
    SetPixMapBounds(pm, *picture + 8, rows, columns, SInt32(columns) * 4);
    // The source rectangle starts at 0, 0 whatever the header's own top and left are; CopyBits
    // stretches it to fit.
    const Rect from{0, 0, rows, columns};
    CopyBits(*pm, GetPortBitMapForCopyBits(port), &from, &to, ditherCopy, nullptr);
    DisposePixMap(pm);
    return true;
}

void ByteSwapPIKT(Handle picture, bool to_host) {
    if (!picture || !*picture || GetHandleSize(picture) < kHeaderBytes) return;
    auto* b = reinterpret_cast<UInt8*>(*picture);
    block_rect file{be16(b), be16(b + 2), be16(b + 4), be16(b + 6)};
    // The header is big-endian on the way in and in host order on the way out, so it is read
    // accordingly, and before the swap below changes it.
    const long pixels = pixel_count(to_host ? file : header_of(picture));
    // A block that names more pixels than it holds is left alone rather than swapped past.
    if (!holds(picture, pixels)) return;
    for (int i = 0; i < 4; ++i) std::swap(b[2 * i], b[2 * i + 1]);
    for (long i = 0; i < pixels; ++i) {
        // Reversing the four bytes turns 00 12 34 56 into 56 34 12 00, which a little-endian host
        // reads as 0x00123456.
        UInt8* p = b + kHeaderBytes + 4 * i;
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

// Dimming halves what shows, 255 − t, in 16-bit steps: t 0 becomes 128, t 55 becomes 155 and a
// hidden pixel at 255 stays 255.
UInt8 blit_mask_value(UInt8 t, bool dimmed) {
    if (!dimmed) return t;
    return UInt8(255 - ((UInt64(255 - t) * 257 * 0x8000) >> 24));
}

// clip only decides whether anything is drawn; when dest meets it at all, the whole of dest is
// blitted. A block out of clip or without area returns before the size test and so raises no
// alert.
void AlphaBlit(WindowRef window, Handle picture, const Rect& dest, const Rect& clip, bool dimmed) {
    if (!picture || !*picture || GetHandleSize(picture) < kHeaderBytes) return;
    Rect meet;
    if (!SectRect(&dest, &clip, &meet)) return;
    const block_rect r = header_of(picture);
    if (r.width() == 0 || r.height() == 0) return;
    if (r.width() != dest.right - dest.left || r.height() != dest.bottom - dest.top) {
        Str255 message;
        const char* text = "AlphaBlit: size mismatch";
        message[0] = UInt8(std::strlen(text));
        std::memcpy(message + 1, text, message[0]);
        ParamText(message, nullptr, nullptr, nullptr);
        StopAlert(kMessageAlert, nullptr);
        return;
    }
    // Only a block that holds every pixel of its rectangle is read.
    if (!holds(picture, pixel_count(r))) return;
    const short w = short(r.width()), h = short(r.height());
    std::vector<UInt32> colours, masks;
    try {
        colours.resize(size_t(w) * size_t(h));
        masks.resize(colours.size());
    } catch (const std::bad_alloc&) {
        return;
    }
    const auto* px = reinterpret_cast<const UInt32*>(*picture + kHeaderBytes);
    for (size_t i = 0; i < colours.size(); ++i) {
        UInt32 p;
        std::memcpy(&p, px + i, 4);
        colours[i] = p & 0xFFFFFF;
        const UInt32 t = blit_mask_value(UInt8(p >> 24), dimmed);
        // The mask value is repeated in all three channels to make a grey, 0x80 giving 0x808080.
        // CopyMask copies the source where the mask is black and keeps the destination where it is
        // white.
        masks[i] = t << 16 | t << 8 | t;
    }
    PixMap source, mask;
    source.baseAddr = reinterpret_cast<Ptr>(colours.data());
    source.rowBytes = SInt32(w) * 4;
    source.bounds = {0, 0, h, w};
    // The mask takes over the source's row length and bounds, as both describe the same w by h
    // pixels, and then gets its own buffer.
    mask = source;
    mask.baseAddr = reinterpret_cast<Ptr>(masks.data());
    GrafPtr saved = CurrentPort();
    // Without a window the current port is drawn in. The port is switched only once it is known to
    // exist, and put back after the copy.
    CGrafPtr port = window ? GetWindowPort(window) : saved;
    if (!port) return;
    SetPort(port);
    NormalizeQDColors();
    const Rect whole{0, 0, h, w};
    CopyMask(&source, &mask, GetPortBitMapForCopyBits(port), &whole, &whole, &dest);
    SetPort(saved);
}

void DrawPiktBlock(Handle h, const Rect& rect, const Rect& clip, WindowRef window) {
    if (!h || !PictureBlockHolds(h)) return;
    const block_rect r = header_of(h);
    const short width = short(r.width()), height = short(r.height());
    // A block 10 wide in a rectangle 15 wide has slack 5 and moves right by 2. A larger block has
    // slack 0, so it starts at the top-left and runs past the rectangle.
    const short slack_h = short(std::max(0, rect.right - rect.left - width));
    const short slack_v = short(std::max(0, rect.bottom - rect.top - height));
    // dest gets the block's own size, so AlphaBlit's mismatch alert cannot arise from here.
    const Rect dest{short(rect.top + slack_v / 2), short(rect.left + slack_h / 2),
                    short(rect.top + slack_v / 2 + height), short(rect.left + slack_h / 2 + width)};
    AlphaBlit(window, h, dest, clip, false);
}

Handle HostOrderPiktCopy(short id) {
    Handle shared = GetResource(kPiktType, id);
    if (!shared || !*shared) return nullptr;
    Handle copy = shared;
    // HandToHand replaces the handle in copy with a new one, so the swap that follows leaves the
    // shared resource in file order.
    if (HandToHand(&copy) != noErr || !copy) return nullptr;
    ByteSwapPIKT(copy, true);
    return copy;
}

void DrawPikt(short id, const Rect& rect, const Rect& clip, WindowRef window) {
    Handle h = GetResource(kPiktType, id);
    if (h) {
        ByteSwapPIKT(h, true);
        DrawPiktBlock(h, rect, clip, window);
        ReleaseResource(h);
    }
}

short getScoreCardTitleFontSize() {
    // Each of the two functions remembers its own last size, starting at 8.
    static short remembered = kDefaultFontSize;
    return font_size_item(kScoreCardTitleFontSizeItem, remembered);
}

short getLabelFontSize() {
    static short remembered = kDefaultFontSize;
    return font_size_item(kLabelFontSizeItem, remembered);
}

CVariantLabel::CVariantLabel() = default;

CVariantLabel::CVariantLabel(const Rect& rect, WindowRef window) : m_rect(rect), m_window(window) {}

CVariantLabel* CVariantLabel::getInstance() {
    if (!g_label) g_label = new CVariantLabel();
    return g_label;
}

// Clearing the pointer lets a later getInstance make a new label, with both names empty.
void CVariantLabel::finalize() {
    delete g_label;
    g_label = nullptr;
}

void CVariantLabel::SetBrushDisplayName(const unsigned char* name) {
    // The length byte is copied with the characters, at most 256 bytes, which just fills the
    // array. Null keeps the earlier name.
    if (name) std::memcpy(m_brush, name, size_t(name[0]) + 1);
}

void CVariantLabel::SetVariantDisplayName(const unsigned char* name) {
    if (name) std::memcpy(m_variant, name, size_t(name[0]) + 1);
}

void CVariantLabel::OnDraw() { OnDraw(m_window, m_rect, true); }

// The window is not used: drawing goes to the current port, which the caller must have set.
void CVariantLabel::OnDraw(WindowRef, const Rect& rect, bool erase) {
    if (erase) EraseRect(&rect);
    // For a rectangle from 10 to 30 the line lies at 20, with the brush name in 10 to 20 and the
    // variant name in 21 to 30.
    const short m = short(rect.top + (rect.bottom - rect.top) / 2);
    DrawQDText(m_brush, Rect{rect.top, rect.left, m, rect.right}, kLabelThemeFont, 0, false);
    DrawQDText(m_variant, Rect{short(m + 1), rect.left, rect.bottom, rect.right}, kLabelThemeFont, 0,
               false);
    ForeColor(blackColor);
    PenSize(1, 1);
    MoveTo(rect.left, m);
    // The pen hangs to the right of its point, so ending at right − 1 keeps the line inside the
    // rectangle.
    LineTo(short(rect.right - 1), m);
}
