/*
 * Draws a row of colour swatches into an off-screen bitmap, blends it into the palette's picture,
 * and answers clicks and tooltips on it. Drawing walks the places from swatch_layout and
 * swatch_index_at searches the same places, so a click finds the square that was drawn there. The
 * colours and the current index live in the mixer's shared swatch set; the buddy holds the bitmap
 * and its context, which are dropped when the size or the set changes and made again by the next
 * draw.
 */
#include "palettes/panels/ColorSwatchPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brushes/mixer/CColorMixCanvas.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/cg/CGContext.h"
#include "platform/events/Events.h"

namespace {
constexpr int kSide = 15, kSwatches = 42;
CColorMixCanvas::SwatchColours& swatches() { return CColorMixCanvas::GetSwatchColours(); }
}  // namespace

std::vector<SwatchPlace> swatch_layout(int width) {
    // A place needs 15 pixels and at least 3 of gap. Width 200 gives n = 197 / 18 = 10; the 50
    // pixels left make nine gaps of about 5.56, so the tenth square ends at 200.
    const int n = std::max(0, (width - 3) / 18);
    // With fewer than two places there is no gap to share out.
    const float spacing = n > 1 ? float(width - kSide * n) / float(n - 1) : 0.f;
    const float step = kSide + spacing;
    std::vector<int> order;
    for (int i = 0; i < 7; ++i) order.push_back(i);
    // About a third of the places, at most eight, go to the end of the set. With n = 10, k is 3,
    // the loop below adds nothing, and the order is 0 to 6, 34, 38, 41. With n = 42, k is 8 and
    // the whole set shows.
    const int k = int(std::min(8.0, n / 3.0));
    for (int i = 7; n - k > i && i < 34; ++i) order.push_back(i);
    order.push_back(34);
    if (k - 2 > 0) {
        const int h = (k - 2) / 2;
        for (int i = 38 - h; i <= 37 + (k - 2) - h; ++i) order.push_back(i);
    }
    order.push_back(kSwatches - 1);
    std::vector<SwatchPlace> places(order.size());
    for (size_t i = 0; i < order.size(); ++i) places[i] = SwatchPlace{order[i], float(i) * step};
    return places;
}

int swatch_index_at(int width, int position) {
    for (const SwatchPlace& p : swatch_layout(width))
        if (p.x <= position && position <= p.x + kSide) return p.index;
    // A position in the gap between two squares belongs to neither.
    return -1;
}

void CColorSwatchBuddy::ResetSwatches() {
    // The context draws straight into bitmap_'s storage, so it goes before the storage does.
    if (context_) CGContextRelease(context_);
    context_ = nullptr;
    std::vector<UInt32>().swap(bitmap_);
}

void CColorSwatchBuddy::redraw() {
    ResetSwatches();
    if (owner_) owner_->Update(true);
}

void CColorSwatchBuddy::OnDirectDraw(char** picture, const Rect& update, const Rect& object) {
    const short w = short(object.right - object.left), h = short(object.bottom - object.top);
    if (w != width_ || h != height_) ResetSwatches();
    width_ = w, height_ = h;
    if (swatches().Changed()) ResetSwatches();
    if (w <= 0 || h <= 0) return;
    if (!context_) {
        // The context keeps this pointer: bitmap_ must not be resized while context_ exists.
        bitmap_.assign(size_t(w) * size_t(h), 0);
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        context_ = CGBitmapContextCreate(bitmap_.data(), size_t(w), size_t(h), 8, size_t(w) * 4, space,
                                         kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
        CGColorSpaceRelease(space);
        if (!context_) return;
    }
    CGContextRef c = context_;
    CGContextClearRect(c, CGRectMake(0, 0, w, h));
    const long current = swatches().GetCurrent();
    for (const SwatchPlace& p : swatch_layout(w)) {
        const UInt32 rgb = swatches().GetColour(UInt16(p.index));
        const CGRect square = CGRectMake(p.x, 0, kSide, kSide);
        CGContextSetRGBFillColor(c, (rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0, 1);
        CGContextFillRect(c, square);
        if (p.index == current) {
            // The current swatch's outer two pixels in its own colour with each channel's top bit
            // turned over: they stand out whatever the colour.
            const UInt32 mark = rgb ^ 0x808080u;
            CGContextSetRGBStrokeColor(c, (mark >> 16 & 255) / 255.0, (mark >> 8 & 255) / 255.0, (mark & 255) / 255.0, 1);
            // A stroke is centred on its path, so a 2-pixel line inset by 1 stays within the
            // square.
            CGContextStrokeRectWithWidth(c, CGRectInset(square, 1, 1), 2);
        }
    }
    CGContextFlush(c);
    swatches().Seen();
    blend_drawing_into_pic(picture, update, bitmap_.data(), w, h);
}

void CColorSwatchBuddy::OnHit(WindowRef, const Rect& area, Point where, long, unsigned short modifiers) {
    set_obj_with_focus(owner_);
    const int index = swatch_index_at(area.right - area.left, where.h - area.left);
    if (index < 0) return;
    const bool changed = swatches().GetCurrent() != index;
    swatches().SetCurrent(index);
    // A Command-click stores into the swatch and returns: the active colour is left as it was.
    if (modifiers & cmdKey) {
        const UInt32 rgb = cur_rgb_color ? *cur_rgb_color : fore_rgb_color;
        swatches().SetColour(UInt16(index), rgb & 0x00FFFFFFu);
        g_fSomethingChanged = true;
        redraw();
        return;
    }
    set_color_rgb(swatches().GetColour(UInt16(index)) & 0x00FFFFFFu, false);
    if (changed) redraw();
}

bool CColorSwatchBuddy::OnToolTip(const Rect& area, Point where, unsigned char* text) {
    if (!text) return false;
    text[0] = 0;
    const int index = swatch_index_at(area.right - area.left, where.h - area.left);
    if (index < 0) return false;
    const UInt32 rgb = swatches().GetColour(UInt16(index));
    char b[40];
    const int n = std::snprintf(b, sizeof b, "R:%u G:%u B:%u", unsigned(rgb >> 16 & 255), unsigned(rgb >> 8 & 255),
                                unsigned(rgb & 255));
    // The text is a Pascal string: a length byte, then the characters. snprintf returns the length
    // it wanted, hence the clamp to what b can hold.
    text[0] = UInt8(std::clamp(n, 0, 39));
    std::copy(b, b + text[0], text + 1);
    return text[0] != 0;
}

void install_color_swatch_panel() {
    install_operation("CColorSwatchBuddy",
                      +[](quickdraw_rect_object* o) -> CPalettedBuddy* { return new CColorSwatchBuddy(o); });
}
