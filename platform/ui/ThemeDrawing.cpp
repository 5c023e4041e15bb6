// The theme's buttons, frames and grow box in the look's light grey, drawn with the port's own
// pen so that every pixel can be read back from the port.
#include <algorithm>

#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/Appearance.h"

namespace {

// Spreads each 8-bit channel over QuickDraw's 16 bits by multiplying by 0x101, which repeats the
// byte: 0xB4 becomes 0xB4B4 and 0xFF becomes 0xFFFF. A shift by eight would stop at 0xFF00, short
// of full white.
RGBColor Colour(UInt32 rgb) {
    return RGBColor{UInt16(((rgb >> 16) & 0xFF) * 0x101), UInt16(((rgb >> 8) & 0xFF) * 0x101),
                    UInt16((rgb & 0xFF) * 0x101)};
}

// Drops ThemeBrushColour's result, so a caller here can't tell an unknown brush from a real
// colour; rgb starts at black in case nothing is written. GetThemeBrushAsColor is the variant that
// reports the failure.
UInt32 Brush(ThemeBrush b) {
    UInt32 rgb = 0;
    ThemeBrushColour(b, &rgb);
    return rgb;
}

constexpr UInt32 kWhiteRGB = 0xFFFFFF, kShadeRGB = 0xB4B4B4, kMarkInactiveRGB = 0x808080;

// Fill, Frame and Line leave their colour as the port's foreground. They count on a live Drawing
// in the calling function to put the caller's colour back.
void Fill(const Rect& r, UInt32 rgb) {
    const RGBColor c = Colour(rgb);
    RGBForeColor(&c);
    PaintRect(&r);
}

void Frame(const Rect& r, UInt32 rgb) {
    const RGBColor c = Colour(rgb);
    RGBForeColor(&c);
    FrameRect(&r);
}

// Both end points are painted, and the pen hangs below and to the right of its coordinates.
// Callers therefore pass right - 1 and bottom - 1 to stay inside a rectangle, and the pen must
// still be the one-pixel pen that PenNormal set.
void Line(short h0, short v0, short h1, short v1, UInt32 rgb) {
    const RGBColor c = Colour(rgb);
    RGBForeColor(&c);
    MoveTo(h0, v0);
    LineTo(h1, v1);
}

// The pen, colours and clip as the caller had them, and the drawn part shown.
class Drawing {
public:
    // The pen state has to be read before PenNormal resets it. Without a current port nothing is
    // saved, and the caller must test ok() and return before drawing.
    explicit Drawing(const Rect& shown) : port_(CurrentPort()), shown_(shown) {
        if (!port_) return;
        GetPenState(&pen_);
        GetForeColor(&fore_);
        PenNormal();
    }
    // Runs on every way out of the drawing function, error returns included. The pen state
    // includes the pen's location, so the moves made by Line are undone too. The flush goes to the
    // port noted at construction and covers only the shown rectangle, so shown must enclose
    // everything drawn.
    ~Drawing() {
        if (!port_) return;
        SetPenState(&pen_);
        RGBForeColor(&fore_);
        RgnHandle r = NewRgn();
        RectRgn(r, &shown_);
        QDFlushPortBuffer(port_, r);
        DisposeRgn(r);
    }
    bool ok() const { return port_ != nullptr; }

private:
    GrafPtr port_;
    Rect shown_;
    PenState pen_{};
    RGBColor fore_{};
};

bool Pressed(ThemeDrawState s) { return s == kThemeStatePressed; }
bool Inactive(ThemeDrawState s) { return s == kThemeStateInactive; }

UInt32 FrameColour(ThemeDrawState s) {
    return Brush(Inactive(s) ? kThemeBrushButtonFrameInactive : kThemeBrushButtonFrameActive);
}
UInt32 MarkColour(ThemeDrawState s) { return Inactive(s) ? kMarkInactiveRGB : 0x000000; }

// A filled triangle pointing right, down or left (value), centred in the rectangle: h + 1 lines,
// each one pixel shorter at both ends than the one before.
void Triangle(const Rect& b, ThemeButtonValue towards, UInt32 rgb) {
    // The height comes from the shorter side, capped at 11. A 20 by 16 rectangle gives side 11 and
    // h 5: six lines whose reach runs 5, 4, 3, 2, 1, 0, so they are 11, 9, 7, 5, 3 and 1 pixels
    // long.
    const short side = short(std::min({b.right - b.left, b.bottom - b.top, 11}));
    const short h = short(std::max(0, (side - 1) / 2));
    const short ch = short((b.left + b.right) / 2), cv = short((b.top + b.bottom) / 2);
    for (short i = 0; i <= h; ++i) {
        const short reach = short(h - i);
        if (towards == kThemeDisclosureDown) {
            const short v = short(cv - h / 2 + i);
            Line(short(ch - reach), v, short(ch + reach), v, rgb);
        } else {
            // The longest line comes first and the tip last, so the left triangle starts right of
            // the centre and steps left, while the other steps right. A value that is neither down
            // nor left points right.
            const short x = towards == kThemeDisclosureLeft ? short(ch + h / 2 - i) : short(ch - h / 2 + i);
            Line(x, short(cv - reach), x, short(cv + reach), rgb);
        }
    }
}

// A small arrow of the pop-up: five pixels wide pointing down (or up), its top row at v.
void Arrow(short ch, short v, bool up, UInt32 rgb) {
    // The rows are 5, 3 and 1 pixels wide. Pointing up, the widest goes to v + 2 and the tip to v,
    // so both directions fill rows v to v + 2 and callers can place them alike.
    for (short i = 0; i < 3; ++i) {
        const short row = up ? short(v + 2 - i) : short(v + i);
        Line(short(ch - 2 + i), row, short(ch + 2 - i), row, rgb);
    }
}

// The states are tested in order: pressed wins over inactive, and inactive over on. A button that
// is on therefore shows its shaded face only while it is neither pressed nor inactive.
void Face(const Rect& b, const ThemeButtonDrawInfo& info, bool on) {
    const UInt32 face = Pressed(info.state) ? Brush(kThemeBrushButtonFacePressed)
                        : Inactive(info.state) ? Brush(kThemeBrushButtonFaceInactive)
                        : on                   ? kShadeRGB
                                               : Brush(kThemeBrushButtonFaceActive);
    // The default button's second frame lies just inside its first.
    const bool second = info.adornment & kThemeAdornmentDefault;
    // The face starts inside the frames: one pixel in, or two when the default button has its
    // second frame.
    Rect inside = b;
    InsetRect(&inside, second ? 2 : 1, second ? 2 : 1);
    Fill(inside, face);
    Frame(b, FrameColour(info.state));
    if (second) {
        Rect r = b;
        InsetRect(&r, 1, 1);
        Frame(r, FrameColour(info.state));
    }
    // The bevel is left out for an on button, so it looks flat and pushed in. The shade lines are
    // drawn after the white ones and so own the top right and bottom left corners where they meet.
    if (!EmptyRect(&inside) && !Pressed(info.state) && !Inactive(info.state) && !on) {
        // Light from the top left: a white edge there and a shade along the bottom and right.
        Line(inside.left, inside.top, short(inside.right - 1), inside.top, kWhiteRGB);
        Line(inside.left, inside.top, inside.left, short(inside.bottom - 1), kWhiteRGB);
        Line(inside.left, short(inside.bottom - 1), short(inside.right - 1), short(inside.bottom - 1), kShadeRGB);
        Line(short(inside.right - 1), inside.top, short(inside.right - 1), short(inside.bottom - 1), kShadeRGB);
    }
}

// The square a check box's or radio's mark takes.
Rect MarkSquare(const Rect& b, ThemeButtonKind kind, ThemeButtonAdornment adornment) {
    // The mark shrinks to fit a small rectangle and never goes below zero. In bounds 18 pixels
    // high and wide enough, a 14-pixel mark starts (18 - 14) / 2 = 2 pixels down. Drawing, content
    // bounds and focus ring all use this one square, so they stay aligned.
    const short want = kind == kThemeSmallCheckBox || kind == kThemeSmallRadioButton ? 12 : 14;
    const short side = short(std::max(0, std::min<int>({want, b.bottom - b.top, b.right - b.left})));
    const short top = short((b.top + b.bottom - side) / 2);
    const short left = adornment & kThemeAdornmentRightToLeft ? short(b.right - side) : b.left;
    return Rect{top, left, short(top + side), short(left + side)};
}

// Paints the background, then the edge over it, then the value's sign. A value that is neither on
// nor mixed leaves the mark empty.
void Mark(const Rect& b, ThemeButtonKind kind, const ThemeButtonDrawInfo& info) {
    const bool radio = kind == kThemeRadioButton || kind == kThemeSmallRadioButton;
    const Rect m = MarkSquare(b, kind, info.adornment);
    if (EmptyRect(&m)) return;
    const UInt32 fill = Pressed(info.state) ? Brush(kThemeBrushButtonFacePressed)
                        : Inactive(info.state) ? Brush(kThemeBrushButtonFaceInactive)
                                               : kWhiteRGB;
    const RGBColor f = Colour(fill), edge = Colour(FrameColour(info.state));
    RGBForeColor(&f);
    radio ? PaintOval(&m) : PaintRect(&m);
    RGBForeColor(&edge);
    radio ? FrameOval(&m) : FrameRect(&m);
    const UInt32 ink = MarkColour(info.state);
    Rect in = m;
    if (radio) {
        if (info.value == kThemeButtonOn) {
            // Leaves a dot 6 pixels across in a full-size radio and 4 in a small one.
            InsetRect(&in, 4, 4);
            const RGBColor c = Colour(ink);
            RGBForeColor(&c);
            PaintOval(&in);
        } else if (info.value == kThemeButtonMixed) {
            const short mid = short((m.top + m.bottom) / 2);
            // A dash two pixels high, standing 4 pixels in from each side of the circle.
            Fill(Rect{short(mid - 1), short(m.left + 4), short(mid + 1), short(m.right - 4)}, ink);
        }
        return;
    }
    InsetRect(&in, 3, 3);
    if (info.value == kThemeButtonOn) {
        // A tick: down from the left to two thirds, then up to the top right, two pixels thick.
        const short w = short(in.right - in.left), h = short(in.bottom - in.top);
        // With a 14-pixel mark at 0,0 the inner square runs from 3 to 11, so the knee is at h 5, v
        // 10. The first pass goes (3,7), (5,10), (10,4). The second is one pixel higher and ends
        // at (10,3), the inner square's top row; the + 1 on the last point keeps it from going
        // above.
        const short kneeH = short(in.left + w / 3), kneeV = short(in.bottom - 1);
        for (short d = 0; d < 2; ++d) {
            Line(in.left, short(in.top + h / 2 - d), kneeH, short(kneeV - d), ink);
            Line(kneeH, short(kneeV - d), short(in.right - 1), short(in.top - d + 1), ink);
        }
    } else if (info.value == kThemeButtonMixed) {
        const short mid = short((m.top + m.bottom) / 2);
        Fill(Rect{short(mid - 1), in.left, short(mid + 1), in.right}, ink);
    }
}

}  // namespace

OSStatus GetThemeButtonContentBounds(const Rect* bounds, ThemeButtonKind kind,
                                     const ThemeButtonDrawInfo* info, Rect* content) {
    if (!bounds || !content) return paramErr;
    // A null info is accepted and means no adornments, so the mark is taken to be on the left.
    // DrawThemeButton, in contrast, refuses a null info.
    const ThemeButtonAdornment a = info ? info->adornment : ThemeButtonAdornment(0);
    *content = *bounds;
    // An unknown kind returns paramErr, but content has already been set to the full bounds.
    switch (kind) {
        case kThemeCheckBox:
        case kThemeSmallCheckBox:
        case kThemeRadioButton:
        case kThemeSmallRadioButton: {
            // The label starts 4 pixels from the mark that is drawn: with bounds starting at 10
            // and a 14-pixel mark, at 28. The clamps give an empty rectangle, not an inverted one,
            // when the bounds are too narrow.
            const Rect m = MarkSquare(*bounds, kind, a);
            if (a & kThemeAdornmentRightToLeft)
                content->right = short(std::max<int>(bounds->left, m.left - 4));
            else
                content->left = short(std::min<int>(bounds->right, m.right + 4));
            return noErr;
        }
        case kThemePopupButton:
            InsetRect(content, 2, 2);
            // The content ends 18 pixels from the right edge in all. The arrows are centred 9
            // pixels from that edge and reach 2 pixels to each side, so the label stays clear of
            // them.
            content->right = short(std::max<int>(content->left, content->right - 16));
            return noErr;
        case kThemeListHeaderButton:
            // The sort arrow keeps the right end.
            InsetRect(content, 2, 1);
            content->right = short(std::max<int>(content->left, content->right - 14));
            return noErr;
        case kThemePushButton:
        case kThemeBevelButton:
        case kThemeSmallBevelButton:
        case kThemeLargeBevelButton:
        case kThemeArrowButton:
        case kThemeDisclosureButton:
        case kThemeIncDecButton:
            InsetRect(content, 2, 2);
            return noErr;
        default:
            return paramErr;
    }
}

// The order matters: erase, button, focus ring, label. The label is drawn while the Drawing is
// still alive, so its pixels within the shown rectangle go out in the same flush and its pen and
// colour changes are undone.
OSStatus DrawThemeButton(const Rect* bounds, ThemeButtonKind kind, const ThemeButtonDrawInfo* info,
                         const ThemeButtonDrawInfo*, ThemeEraseUPP eraseProc, ThemeButtonDrawUPP labelProc,
                         void* userData) {
    if (!bounds || !info) return paramErr;
    // The valid kinds form two runs with a gap between them. Kinds in the gap or beyond the end
    // are refused before eraseProc is called, so nothing on the port changes.
    if (kind > kThemeSmallRadioButton || (kind > kThemeListHeaderButton && kind < kThemeSmallCheckBox)) return paramErr;
    Rect shown = *bounds;
    // The focus ring lies outside the bounds, so the area erased and flushed has to grow with it;
    // the ring reaches 2 pixels out and this allows 3.
    if (info->adornment & kThemeAdornmentFocus) InsetRect(&shown, -3, -3);
    // Called before the Drawing saves the port, so pen or colour changes made by eraseProc are
    // taken as the caller's and are kept.
    if (eraseProc) eraseProc(&shown, userData, 32, true);
    Drawing d(shown);
    if (!d.ok()) return paramErr;
    const Rect& b = *bounds;
    switch (kind) {
        case kThemePushButton:
        case kThemeBevelButton:
        case kThemeSmallBevelButton:
        case kThemeLargeBevelButton:
            // Only the bevel buttons can stay on; a push button's value is ignored.
            Face(b, *info, kind != kThemePushButton && info->value == kThemeButtonOn);
            break;
        case kThemeArrowButton:
        case kThemePopupButton: {
            Face(b, *info, false);
            const UInt32 ink = MarkColour(info->state);
            const short ch = kind == kThemePopupButton ? short(b.right - 9)
                                                       : short((b.left + b.right) / 2);
            const short cv = short((b.top + b.bottom) / 2);
            const ThemeButtonAdornment a = info->adornment;
            if (kind == kThemePopupButton || (a & kThemeAdornmentArrowDoubleArrow)) {
                // The upper arrow fills rows cv - 4 to cv - 2 and the lower one cv + 1 to cv + 3,
                // leaving two clear rows between them.
                Arrow(ch, short(cv - 4), true, ink);
                Arrow(ch, short(cv + 1), false, ink);
            } else if (a & kThemeAdornmentArrowUpArrow) {
                Arrow(ch, short(cv - 1), true, ink);
            } else if (a & kThemeAdornmentArrowLeftArrow) {
                // Drawn as columns, since Arrow only makes rows: 1, 3 and 5 pixels high from left
                // to right, with the tip on the left.
                for (short i = 0; i < 3; ++i) Line(short(ch - 1 + i), short(cv - i), short(ch - 1 + i), short(cv + i), ink);
            } else {
                Arrow(ch, short(cv - 1), false, ink);
            }
            break;
        }
        case kThemeIncDecButton: {
            // Two halves, each its own face; the half held is drawn pressed.
            const short mid = short((b.top + b.bottom) / 2);
            // The halves overlap by one row so that their frames share a single line. In bounds
            // from 0 to 23, mid is 11: the upper half covers rows 0 to 11 and the lower 11 to 22.
            const Rect up{b.top, b.left, short(mid + 1), b.right}, down{mid, b.left, b.bottom, b.right};
            ThemeButtonDrawInfo top = *info, bottom = *info;
            // Face and its helpers know only the plain pressed state, so each half gets a state of
            // its own. For the down half, pressed-down is translated to pressed; for the up half,
            // top keeps the state it came with, which relies on the Appearance Manager giving
            // pressed-up and pressed the same value.
            if (info->state == kThemeStatePressedUp) bottom.state = kThemeStateActive;
            else if (info->state == kThemeStatePressedDown) top.state = kThemeStateActive, bottom.state = kThemeStatePressed;
            Face(up, top, false);
            Face(down, bottom, false);
            const short ch = short((b.left + b.right) / 2);
            Arrow(ch, short((up.top + up.bottom) / 2 - 1), true, MarkColour(info->state));
            Arrow(ch, short((down.top + down.bottom) / 2 - 1), false, MarkColour(info->state));
            break;
        }
        case kThemeListHeaderButton: {
            const bool on = info->value == kThemeButtonOn;
            const UInt32 face = Pressed(info->state) ? Brush(kThemeBrushButtonFacePressed)
                                : Inactive(info->state) ? Brush(kThemeBrushButtonFaceInactive)
                                : on                   ? kShadeRGB
                                                       : Brush(kThemeBrushButtonFaceActive);
            // Only the bottom and right edges are drawn, so headers set side by side have one line
            // between them, not two.
            Fill(b, face);
            const UInt32 edge = FrameColour(info->state);
            Line(b.left, short(b.bottom - 1), short(b.right - 1), short(b.bottom - 1), edge);
            Line(short(b.right - 1), b.top, short(b.right - 1), short(b.bottom - 1), edge);
            // The arrow appears only on the header whose value is on, the sorted column; the
            // adornment then picks its direction.
            if (on) Arrow(short(b.right - 9), short((b.top + b.bottom) / 2 - 1),
                          (info->adornment & kThemeAdornmentHeaderButtonSortUp) != 0, MarkColour(info->state));
            break;
        }
        case kThemeDisclosureButton:
            Triangle(b, info->value,
                     Pressed(info->state) ? 0x000000
                     : Inactive(info->state) ? Brush(kThemeBrushButtonFrameInactive)
                                             : Brush(kThemeBrushButtonFrameActive));
            break;
        case kThemeCheckBox:
        case kThemeSmallCheckBox:
        case kThemeRadioButton:
        case kThemeSmallRadioButton:
            Mark(b, kind, *info);
            break;
        default:
            return paramErr;
    }
    if (info->adornment & kThemeAdornmentFocus) {
        // For check boxes and radios the ring goes round the mark alone, not the label beside it.
        const Rect ring = kind == kThemeCheckBox || kind == kThemeSmallCheckBox ||
                                  kind == kThemeRadioButton || kind == kThemeSmallRadioButton
                              ? MarkSquare(b, kind, info->adornment)
                              : b;
        Rect outer = ring;
        // FrameRect draws inside its rectangle, so a 2-pixel pen on a rectangle 2 pixels larger
        // fills just the band outside the ring rectangle and leaves the button's own frame
        // uncovered.
        InsetRect(&outer, -2, -2);
        PenSize(2, 2);
        const RGBColor c = Colour(Brush(kThemeBrushFocusHighlight));
        RGBForeColor(&c);
        FrameRect(&outer);
    }
    if (labelProc) {
        Rect content = b;
        // The result needs no check: every kind that gets past the switch above is one this
        // function accepts.
        GetThemeButtonContentBounds(&b, kind, info, &content);
        labelProc(&content, kind, info, userData, 32, true);
    }
    return noErr;
}

OSStatus DrawThemePlacard(const Rect* r, ThemeDrawState state) {
    if (!r) return paramErr;
    Drawing d(*r);
    if (!d.ok()) return paramErr;
    Rect inside = *r;
    InsetRect(&inside, 1, 1);
    Fill(inside, Inactive(state) ? Brush(kThemeBrushButtonFaceInactive) : Brush(kThemeBrushButtonFaceActive));
    Frame(*r, FrameColour(state));
    // Only the top and left get a light edge; there is no shade opposite, unlike a button's face.
    // Pressed is drawn the same as active.
    if (!Inactive(state) && !EmptyRect(&inside)) {
        Line(inside.left, inside.top, short(inside.right - 1), inside.top, kWhiteRGB);
        Line(inside.left, inside.top, inside.left, short(inside.bottom - 1), kWhiteRGB);
    }
    return noErr;
}

// Sunken where a button is raised: dark along the top and left, light along the bottom and right.
// The light lines come last and take the two shared corners. Without fillCenter the inside keeps
// whatever was there.
OSStatus DrawThemeGenericWell(const Rect* r, ThemeDrawState state, Boolean fillCenter) {
    if (!r || EmptyRect(r)) return paramErr;
    Drawing d(*r);
    if (!d.ok()) return paramErr;
    const bool rollover = state == kThemeStateRollover;
    const UInt32 dark = Inactive(state) ? kShadeRGB : rollover ? 0x6E8CC8 : 0x7F7F7F;
    const UInt32 light = rollover ? 0xDCE6FA : kWhiteRGB;
    if (fillCenter) {
        Rect inside = *r;
        InsetRect(&inside, 1, 1);
        if (!EmptyRect(&inside)) Fill(inside, kWhiteRGB);
    }
    const short right = short(r->right - 1), bottom = short(r->bottom - 1);
    Line(r->left, r->top, right, r->top, dark);
    Line(r->left, r->top, r->left, bottom, dark);
    Line(r->left, bottom, right, bottom, light);
    Line(right, r->top, right, bottom, light);
    return noErr;
}

OSStatus DrawThemeEditTextFrame(const Rect* r, ThemeDrawState state) {
    if (!r) return paramErr;
    Rect frame = *r;
    // The frame goes one pixel outside the given rectangle, so the text area is not drawn over.
    // The Drawing gets the larger rectangle so that the frame is flushed as well.
    InsetRect(&frame, -1, -1);
    Drawing d(frame);
    if (!d.ok()) return paramErr;
    Frame(frame, Inactive(state) ? Brush(kThemeBrushButtonFrameInactive) : 0x808080);
    return noErr;
}

// Works on the 2-pixel band between the enlarged rectangle and r, so the contents of r are
// untouched whether the ring is painted or removed. Removal erases with the port's background
// colour and pattern, which the caller must have set to match the surroundings.
OSStatus DrawThemeFocusRect(const Rect* r, Boolean hasFocus) {
    if (!r) return paramErr;
    Rect outer = *r;
    InsetRect(&outer, -2, -2);
    Drawing d(outer);
    if (!d.ok()) return paramErr;
    RgnHandle ring = NewRgn(), inner = NewRgn();
    RectRgn(ring, &outer);
    RectRgn(inner, r);
    DiffRgn(ring, inner, ring);
    if (hasFocus) {
        const RGBColor c = Colour(Brush(kThemeBrushFocusHighlight));
        RGBForeColor(&c);
        PaintRgn(ring);
    } else {
        EraseRgn(ring);
    }
    DisposeRgn(ring);
    DisposeRgn(inner);
    return noErr;
}

OSStatus GetThemeStandaloneGrowBoxBounds(Point origin, ThemeGrowDirection direction,
                                         Boolean isSmall, Rect* bounds) {
    if (!bounds) return paramErr;
    const short side = isSmall ? 11 : 15;
    // Opposite directions given together cancel out, and the box then lies right of or below the
    // origin. A small box at h 100, v 50 growing left and up spans 89 to 100 and 39 to 50.
    const bool left = (direction & kThemeGrowLeft) && !(direction & kThemeGrowRight);
    const bool up = (direction & kThemeGrowUp) && !(direction & kThemeGrowDown);
    bounds->left = left ? short(origin.h - side) : origin.h;
    bounds->top = up ? short(origin.v - side) : origin.v;
    bounds->right = short(bounds->left + side);
    bounds->bottom = short(bounds->top + side);
    return noErr;
}

OSStatus DrawThemeStandaloneGrowBox(Point origin, ThemeGrowDirection direction, Boolean isSmall,
                                    ThemeDrawState state) {
    Rect b;
    GetThemeStandaloneGrowBoxBounds(origin, direction, isSmall, &b);
    Drawing d(b);
    if (!d.ok()) return paramErr;
    Fill(b, Brush(kThemeBrushButtonFaceActive));
    // Three grip lines across the corner the window grows towards.
    const UInt32 ink = Inactive(state) ? Brush(kThemeBrushButtonFrameInactive) : 0x808080;
    const short step = isSmall ? 3 : 4;
    const short r = short(b.right - 1), bt = short(b.bottom - 1);
    // Diagonals at equal steps from the bottom right corner: 4, 8 and 12 pixels in the 15-pixel
    // box, 3, 6 and 9 in the 11-pixel one. The longest stops short of the left and top edges in
    // both sizes.
    for (short i = step; i <= 3 * step; i += step) Line(short(r - i), bt, r, short(bt - i), ink);
    return noErr;
}

OSStatus GetThemeBrushAsColor(ThemeBrush brush, SInt16, Boolean, RGBColor* colour) {
    if (!colour) return paramErr;
    UInt32 rgb = 0;
    // An unknown brush still writes a colour, black, next to the paramErr, so a caller that
    // ignores the result doesn't read an unset value. The depth and colour-device arguments have
    // no effect.
    const bool known = ThemeBrushColour(brush, &rgb);
    *colour = Colour(known ? rgb : 0);
    return known ? noErr : paramErr;
}

OSStatus GetThemeTextColor(ThemeTextColor which, SInt16, Boolean, RGBColor* out) {
    if (!out) return paramErr;
    // Needs no starting value: each case sets it, and the default writes black and returns before
    // it is read.
    UInt32 rgb;
    switch (which) {
        case kThemeTextColorWhite:
            rgb = 0xFFFFFF;
            break;
        case kThemeTextColorBlack:
        case kThemeTextColorDialogActive:
        case kThemeTextColorPushButtonActive:
        case kThemeTextColorPushButtonPressed:
            rgb = 0x000000;
            break;
        case kThemeTextColorDialogInactive:
        case kThemeTextColorPushButtonInactive:
            rgb = 0x7F7F7F;  // as theme text drawn inactive
            break;
        default:
            *out = Colour(0);
            return paramErr;
    }
    *out = Colour(rgb);
    return noErr;
}
