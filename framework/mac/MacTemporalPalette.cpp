#include "framework/mac/MacTemporalPalette.h"

#include <algorithm>
#include <cmath>

#include "framework/controls/CustomWindow.h"
#include "framework/mac/EventHandler.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {

constexpr unsigned long kBackgroundColour = 0xFFE4E4E4, kForegroundColour = 0xFF262626,
                        kBorderColour = 0xFF5A5A5A;

void set_fill(CGContextRef c, unsigned long argb, float alpha) {
    CGContextSetRGBFillColor(c, CGFloat((argb >> 16) & 0xFF) / 255, CGFloat((argb >> 8) & 0xFF) / 255,
                             CGFloat(argb & 0xFF) / 255, alpha);
}

void add_round_rect(CGMutablePathRef path, CGRect r, CGFloat radius) {
    radius = std::min(radius, std::min(r.size.width, r.size.height) / 2);
    const CGFloat x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    CGPathMoveToPoint(path, nullptr, x0 + radius, y0);
    CGPathAddArc(path, nullptr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0, false);
    CGPathAddArc(path, nullptr, x1 - radius, y1 - radius, radius, 0, M_PI / 2, false);
    CGPathAddArc(path, nullptr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI, false);
    CGPathAddArc(path, nullptr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2, false);
    CGPathCloseSubpath(path);
}

bool in(const CGRect& r, const Point& p) {
    return CGFloat(p.x) >= r.origin.x && CGFloat(p.x) < r.origin.x + r.size.width &&
           CGFloat(p.y) >= r.origin.y && CGFloat(p.y) < r.origin.y + r.size.height;
}

}  // namespace

TemporalPalette::~TemporalPalette() { release(); }

void TemporalPalette::release() {
    CGPathRelease(mContent);
    mContent = nullptr;
}

bool TemporalPalette::dirty(bool force) {
    const bool changed = Framework::TemporalPalette::dirty(force);
    if (changed) release();
    return changed;
}

Rect TemporalPalette::getResizeBounds() { return insetDrawingBounds(mEdgeInset); }

// The panel lies a band of handles inside the resize bounds; the controls sit in its top
// corners, the children below them.
void TemporalPalette::update() {
    if (mContent) return;
    const Rect r = getResizeBounds();
    const CGFloat band = std::max<CGFloat>(6, CGFloat(std::min(r.width, r.height)) * 0.08);
    const CGRect panel = CGRectMake(CGFloat(r.x) + band, CGFloat(r.y) + band,
                                    std::max<CGFloat>(0, CGFloat(r.width) - 2 * band),
                                    std::max<CGFloat>(0, CGFloat(r.height) - 2 * band));
    CGMutablePathRef path = CGPathCreateMutable();
    add_round_rect(path, panel, band);
    mContent = path;
    const CGFloat box = std::max<CGFloat>(10, band * 1.5);
    mClose = CGRectMake(panel.origin.x + band / 2, panel.origin.y + band / 2, box, box);
    mPin = CGRectMake(panel.origin.x + panel.size.width - band / 2 - box, panel.origin.y + band / 2,
                      box, box);
    mClient = CGRectMake(panel.origin.x + band / 2, panel.origin.y + band + box,
                         std::max<CGFloat>(0, panel.size.width - band),
                         std::max<CGFloat>(0, panel.size.height - 1.5 * band - box));
}

CGPathRef TemporalPalette::getContentRegion() {
    update();
    return mContent;
}

Rect TemporalPalette::getClientRect() {
    update();
    return Rect(long(mClient.origin.x), long(mClient.origin.y), long(mClient.size.width),
                long(mClient.size.height));
}

WindowPart TemporalPalette::hitTest(const Point& p) {
    update();
    if (in(mClose, p)) return kPartClose;
    if (in(mPin, p)) return kPartPin;
    if (mContent && CGPathContainsPoint(mContent, nullptr, CGPointMake(CGFloat(p.x), CGFloat(p.y)),
                                        false))
        return kPartMove;
    return findLocation(p);
}

void TemporalPalette::onDraw(CGContextRef c) {
    dirty(false);
    update();
    const Size most = getMaximumSize();
    CGContextClearRect(c, CGRectMake(0, 0, CGFloat(most.width), CGFloat(most.height)));
    const Rect r = getResizeBounds();
    CGMutablePathRef frame = CGPathCreateMutable();
    add_round_rect(frame, EventHandler::toCGRect(r), CGFloat(std::min(r.width, r.height)) * 0.12);
    set_fill(c, kBorderColour, 0.6f);
    CGContextAddPath(c, frame);
    CGContextFillPath(c);
    CGPathRelease(frame);
    set_fill(c, kBackgroundColour, 1);
    CGContextAddPath(c, mContent);
    CGContextFillPath(c);
    // The close box: a cross; the pin: a full disc when pinned, a ring when not.
    CGContextSetRGBStrokeColor(c, 0.15, 0.15, 0.15, mCloseAlpha);
    CGContextSetLineWidth(c, 2);
    const CGRect x = CGRectInset(mClose, mClose.size.width * 0.2, mClose.size.height * 0.2);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, x.origin.x, x.origin.y);
    CGContextAddLineToPoint(c, x.origin.x + x.size.width, x.origin.y + x.size.height);
    CGContextMoveToPoint(c, x.origin.x + x.size.width, x.origin.y);
    CGContextAddLineToPoint(c, x.origin.x, x.origin.y + x.size.height);
    CGContextStrokePath(c);
    set_fill(c, kForegroundColour, mPinAlpha);
    CGContextSetRGBStrokeColor(c, 0.15, 0.15, 0.15, mPinAlpha);
    const CGRect pin = CGRectInset(mPin, mPin.size.width * 0.2, mPin.size.height * 0.2);
    if (mPinned)
        CGContextFillEllipseInRect(c, pin);
    else
        CGContextStrokeEllipseInRect(c, pin);
}

bool TemporalPalette::getColor(unsigned long& colour, Trait trait) const {
    switch (trait) {
        case kBackground:
            colour = kBackgroundColour;
            return true;
        case kForeground:
            colour = kForegroundColour;
            return true;
        case kBorder:
            colour = kBorderColour;
            return true;
        default:
            return false;
    }
}

}  // namespace Vexlo::Lumivar::Framework::Mac
