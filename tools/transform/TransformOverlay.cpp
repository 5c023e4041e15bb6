/*
 * Draws the transform outline in a click-through Carbon window laid over the document window's
 * content. DrawOverlay turns the four corners and the centre into window points, makes the overlay
 * on the first call and on later calls asks its view to redraw. The drawing itself happens in
 * DrawEventHandler, which reads those stored points back through the object pointer given when the
 * handler was installed. So points_ must be filled before the window is shown, and Dispose must
 * remove the handler while the object still exists.
 */
#include "tools/transform/TransformOverlay.h"

#include <algorithm>
#include <cmath>

#include "editing/transform/TransformHandles.h"
#include "platform/cg/CGContext.h"
#include "window/document/EditArea.h"

namespace {

struct Colour {
    CGFloat r, g, b, a;
};
constexpr Colour kAllBlack{0, 0, 0, 1};
constexpr Colour kNearWhite{230 / 255.0, 230 / 255.0, 230 / 255.0, 230 / 255.0};
constexpr Colour kNearBlack{25 / 255.0, 25 / 255.0, 25 / 255.0, 230 / 255.0};
constexpr Colour kMidGray{64 / 255.0, 64 / 255.0, 64 / 255.0, 64 / 255.0};
// Four pixels drawn, four skipped. Two passes half a period (4) apart therefore fill each other's
// gaps.
constexpr CGFloat kDashPattern[2] = {4, 4};
constexpr OSStatus kNotHandled = eventNotHandledErr;  // the standard drawing runs too

void Stroke(CGContextRef c, const Colour& k) { CGContextSetRGBStrokeColor(c, k.r, k.g, k.b, k.a); }
void Fill(CGContextRef c, const Colour& k) { CGContextSetRGBFillColor(c, k.r, k.g, k.b, k.a); }

// Computed in single precision; the result is used as a divisor in DrawBoundingLine, which tests
// it for zero first.
float GetDistance(CGPoint a, CGPoint b) {
    return std::sqrt(float((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)));
}
CGPoint GetPointAlongLine(CGPoint a, CGPoint b, CGFloat t) {
    return CGPointMake((1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y);
}

// Draws a filled shape with a dark rim and then a light rim one pixel further out, so that the
// handle shows on light and on dark pictures. With r = 4 the inner shape is 8 pixels across and
// the outer ring 10.
void DrawHandleAtPoint(CGContextRef c, CGPoint p, CGFloat r, bool round) {
    const CGRect square = CGRectMake(p.x - r, p.y - r, 2 * r, 2 * r);
    Fill(c, kMidGray);
    Stroke(c, kNearBlack);
    CGContextBeginPath(c);
    if (round)
        CGContextAddEllipseInRect(c, square);
    else
        CGContextAddRect(c, square);
    CGContextDrawPath(c, kCGPathFillStroke);
    Stroke(c, kNearWhite);
    const CGRect outer = CGRectInset(square, -1, -1);
    if (round)
        CGContextStrokeEllipseInRect(c, outer);
    else
        CGContextStrokeRect(c, outer);
}

void DrawDashedLines(CGContextRef c, const Colour& k, CGFloat phase, CGPoint p1, CGPoint p2,
                     CGPoint p3, CGPoint p4) {
    Stroke(c, k);
    // The phase shifts where the pattern starts. Both segments go into one path, so one stroke
    // call draws them with the same dash setting.
    CGContextSetLineDash(c, phase, kDashPattern, 2);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, p1.x, p1.y);
    CGContextAddLineToPoint(c, p2.x, p2.y);
    CGContextMoveToPoint(c, p3.x, p3.y);
    CGContextAddLineToPoint(c, p4.x, p4.y);
    CGContextStrokePath(c);
    // The dash belongs to the context's state, so it is switched off here; otherwise the handle
    // rims drawn next would be dashed too.
    CGContextSetLineDash(c, 0, nullptr, 0);
}

// One edge, stopping 4 pixels short of its corners and of its middle, and its middle handle.
// An edge under 8 pixels long still gets its handle; its segments then run backwards.
void DrawBoundingLine(CGContextRef c, CGPoint a, CGPoint b) {
    const float length = GetDistance(a, b);
    // The share of the edge that 4 pixels make up. An edge of 100 pixels gives t = 0.04, so the
    // segments run from 4 to 46 and from 54 to 96. Corners that coincide give length 0, and t = 0
    // avoids the division.
    const CGFloat t = length > 0 ? 4 / length : 0;
    const CGPoint p1 = GetPointAlongLine(a, b, t), p2 = GetPointAlongLine(a, b, 0.5 - t);
    const CGPoint p3 = GetPointAlongLine(a, b, 0.5 + t), p4 = GetPointAlongLine(a, b, 1 - t);
    DrawDashedLines(c, kNearBlack, 0, p1, p2, p3, p4);
    // The same segments at phase 4: the light dashes fall into the gaps of the dark ones, which
    // leaves no undrawn gap along a segment.
    DrawDashedLines(c, kNearWhite, 4, p1, p2, p3, p4);
    DrawHandleAtPoint(c, GetPointAlongLine(a, b, 0.5), 4, false);
}

void DrawLoci(CGContextRef c, CGPoint p) {
    DrawHandleAtPoint(c, p, 4, true);
    Stroke(c, kAllBlack);
    // Four arms as pairs of end points, from 2 to 8 pixels out from the pivot, leaving its middle
    // open. The count passed below is of points, not of lines.
    const CGPoint arms[8] = {CGPointMake(p.x - 2, p.y), CGPointMake(p.x - 8, p.y),
                             CGPointMake(p.x + 2, p.y), CGPointMake(p.x + 8, p.y),
                             CGPointMake(p.x, p.y - 2), CGPointMake(p.x, p.y - 8),
                             CGPointMake(p.x, p.y + 2), CGPointMake(p.x, p.y + 8)};
    CGContextStrokeLineSegments(c, arms, 8);
}

}  // namespace

Rect CTransformOverlay::ContentBounds(WindowRef window) {
    Rect r{0, 0, 0, 0};
    GetWindowBounds(window, kWindowContentRgn, &r);
    r.right = short(r.right - kScrollBarBand);
    r.bottom = short(r.bottom - kScrollBarBand);
    // A window smaller than the scroll bands would give a negative size; it becomes an empty
    // rectangle instead.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void CTransformOverlay::DrawOverlay(LmvrEditArea* area, LmvrEditArea* own, const CHandles& handles) {
    // An area other than the transform's own is ignored, so redrawing another document cannot move
    // the outline there.
    if (!area || area != own || !handles.isActive()) return;
    const CHandles::CNode* nodes[5] = {&handles.corners[0], &handles.corners[1],
                                       &handles.corners[2], &handles.corners[3], &handles.centre};
    for (int i = 0; i < 5; ++i) {
        // Point holds v before h, so y comes first. Values are cut toward zero and clamped to 16
        // bits before the cast, since converting a larger double to short is undefined.
        const Point in{short(std::clamp(std::trunc(nodes[i]->y), -32768.0, 32767.0)),
                       short(std::clamp(std::trunc(nodes[i]->x), -32768.0, 32767.0))};
        area->picture_point_to_window_point(&in, &points_[i]);
    }
    // The points are already filled, so showing the new window is enough to draw them. If creation
    // failed, window_ is still null and the next call tries again.
    if (!window_) {
        CreateOverlayWindow(area->GetWindow());
        return;
    }
    // The document window's content may have been resized since: the overlay follows it.
    const Rect now = ContentBounds(documentWindow_);
    if (now.top != content_.top || now.left != content_.left || now.bottom != content_.bottom ||
        now.right != content_.right) {
        content_ = now;
        SetWindowBounds(window_, kWindowContentRgn, &content_);
        if (view_) {
            const HIRect frame = CGRectMake(0, 0, content_.right - content_.left,
                                            content_.bottom - content_.top);
            // The view does not resize by itself here, so it gets the window's new size, at origin
            // 0, 0 because its frame is relative to its parent.
            HIViewSetFrame(view_, &frame);
        }
    }
    if (view_) HIViewSetNeedsDisplay(view_, true);
}

WindowRef CTransformOverlay::CreateOverlayWindow(WindowRef window) {
    LmvrEditArea* current = LmvrEditArea::GetCurrent();
    // Also the guard against a second overlay: an existing window is returned as it is, and null
    // comes back when there is none and the request does not fit the current area.
    if (!current || !window || current->GetWindow() != window || window_) return window_;
    content_ = ContentBounds(window);
    const WindowAttributes attributes = kWindowNoConstrainAttribute | kWindowIgnoreClicksAttribute |
                                        kWindowHideOnSuspendAttribute | kWindowCompositingAttribute;
    if (CreateNewWindow(kOverlayWindowClass, attributes, &content_, &window_) != noErr || !window_) {
        window_ = nullptr;
        return nullptr;
    }
    documentWindow_ = window;
    HIObjectRef view = nullptr;
    // Without a view the window still exists but stays empty; the other methods test view_ before
    // using it.
    if (HIObjectCreate(kHIViewClassID, nullptr, &view) == noErr && view) {
        view_ = view;
        HIViewAddSubview(HIViewGetRoot(window_), view_);
        const HIRect frame =
            CGRectMake(0, 0, content_.right - content_.left, content_.bottom - content_.top);
        HIViewSetFrame(view_, &frame);
        function_ = NewEventHandlerUPP(DrawEventHandler);
        const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
        // Passes this as the handler's data, which ties the installed handler to this object's
        // address. That fits the class being non-copyable.
        InstallEventHandler(GetControlEventTarget(view_), function_, 1, &draw, this, &handler_);
        HIViewSetVisible(view_, true);
    }
    SetWindowAlpha(window_, 1.0);
    // One group for the two windows, so that the overlay moves, hides and layers with its window.
    if (CreateWindowGroup(kWindowGroupAttrMoveTogether | kWindowGroupAttrLayerTogether, &group_) ==
            noErr &&
        group_) {
        SetWindowGroupParent(group_, GetWindowGroupOfClass(kDocumentWindowClass));
        SetWindowGroup(window, group_);
        SetWindowGroup(window_, group_);
    } else {
        // Without a group the overlay is still shown, but it no longer moves and layers together
        // with the document window.
        group_ = nullptr;
    }
    ShowWindow(window_);
    return window_;
}

void CTransformOverlay::Dispose() {
    if (group_) {
        ReleaseWindowGroup(group_);
        group_ = nullptr;
    }
    // The handler goes before its UPP and before the view it is installed on, so that no draw
    // event can reach a released function. Setting each reference to null makes a second call do
    // nothing.
    if (handler_) {
        RemoveEventHandler(handler_);
        handler_ = nullptr;
    }
    if (function_) {
        DisposeEventHandlerUPP(function_);
        function_ = nullptr;
    }
    if (view_) {
        DisposeControl(view_);
        view_ = nullptr;
    }
    if (window_) {
        DisposeWindow(window_);
        window_ = nullptr;
    }
    documentWindow_ = nullptr;
}

OSStatus CTransformOverlay::DrawEventHandler(EventHandlerCallRef, EventRef event, void* tool) {
    CGContextRef c = nullptr;
    if (GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof c,
                          nullptr, &c) != noErr ||
        !c)
        return kNotHandled;
    // The points are window coordinates and the view starts at the content's origin, so they serve
    // as view coordinates without conversion.
    const Point* p = static_cast<CTransformOverlay*>(tool)->points_;
    CGContextSetLineWidth(c, 1);
    CGPoint q[5];
    for (int i = 0; i < 5; ++i) q[i] = CGPointMake(p[i].h, p[i].v);
    // Edge i joins corner i and the next, with % 4 closing the outline from corner 3 to corner 0.
    // Corner handles and then the pivot are drawn afterwards, so they lie on top of the edges.
    for (int i = 0; i < 4; ++i) DrawBoundingLine(c, q[i], q[(i + 1) % 4]);
    for (int i = 0; i < 4; ++i) DrawHandleAtPoint(c, q[i], 4, true);
    DrawLoci(c, q[4]);
    return kNotHandled;
}
