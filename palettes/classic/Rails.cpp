/*
 * Draws engraved rails and dividers as adjacent one-pixel lines of dark, white and black, which
 * look raised or sunken together. Each draw works only in the window pass and returns whether it
 * drew; the vertical kinds also require their bounds to meet the area.
 */
#include "palettes/classic/Rails.h"

#include "platform/qd/QDDrawing.h"
#include "platform/ui/Appearance.h"

namespace {

void pen_colour(UInt32 rgb) {
    // Multiplying by 0x101 spreads a byte over 16 bits, so 0x80 becomes 0x8080 and 0xFF the full
    // 0xFFFF.
    const RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 0x101), UInt16(((rgb >> 8) & 0xFF) * 0x101),
                     UInt16((rgb & 0xFF) * 0x101)};
    RGBForeColor(&c);
}

// The theme's dark line colour.
void pen_dark() {
    // Starts as black, which remains if the theme call sets no colour.
    RGBColor c{0, 0, 0};
    GetThemeBrushAsColor(40, 24, true, &c);
    RGBForeColor(&c);
}

void line(short h0, short v0, short h1, short v1) {
    MoveTo(h0, v0);
    LineTo(h1, v1);
}

bool overlaps(const Rect& bounds, const Rect* area) {
    Rect common;
    // A null area counts as no overlap.
    return area && SectRect(&bounds, area, &common);
}

}  // namespace

bool vertical_rail_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !overlaps(bounds, area)) return false;
    const short t = rect.top, l = rect.left, b = rect.bottom;
    const UInt32 colours[] = {0x808080, 0xFFFFFF, 0x808080, 0x000000};
    for (short i = 0; i < 4; ++i) {
        pen_colour(colours[i]);
        line(short(l + i), t, short(l + i), b);
    }
    return true;
}

bool horizontal_rail_object::draw(char**, Rect*, short pass) {
    if (pass != kDrawWindow) return false;
    const short t = rect.top, l = rect.left, r = rect.right;
    for (short i = 0; i < 4; ++i) {
        if (i == 0 || i == 2)
            pen_dark();
        else
            pen_colour(i == 1 ? 0xFFFFFF : 0x000000);
        // Widens downwards: the first line runs from l + 3 to r - 3, the last from l to r.
        line(short(l + 3 - i), short(t + i), short(r - 3 + i), short(t + i));
    }
    return true;
}

bool vertical_divider_object::draw(char**, Rect* area, short pass) {
    if (pass != kDrawWindow || !overlaps(bounds, area)) return false;
    pen_dark();
    line(rect.left, rect.top, rect.left, rect.bottom);
    pen_colour(0xFFFFFF);
    line(short(rect.left + 1), rect.top, short(rect.left + 1), rect.bottom);
    return true;
}

void vertical_divider_object::IdealResize() {
    rect.right = short(rect.left + 2);
    rect.bottom = short(rect.top + 28);
    // Keeps bounds in step, since draw tests it against the area.
    bounds = rect;
}

bool horiz_divider_object::draw(char**, Rect*, short pass) {
    if (pass != kDrawWindow) return false;
    pen_dark();
    line(rect.left, rect.top, rect.right, rect.top);
    pen_colour(0xFFFFFF);
    line(rect.left, short(rect.top + 1), rect.right, short(rect.top + 1));
    return true;
}
