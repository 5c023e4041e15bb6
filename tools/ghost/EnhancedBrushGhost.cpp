/*
 * Shows the brush as shaded shapes in an overlay window of its own instead of drawing into the
 * document. The base class turns the brush and pen values into radii, angles in degrees, bristle
 * offsets and a window side; the platform class owns the window, view, handler and shadings and
 * paints from those numbers. Painting is by request: setBrushMetrics updates the numbers and asks
 * for a redraw, and the draw event later reaches drawWindow through DrawHandler. The window is
 * sized for one brush and zoom, so invalidate disposes of it and the next visible draw creates
 * another.
 */
#include "tools/ghost/EnhancedBrushGhost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/ClassicBristles.h"
#include "document/canvas/Canvas.h"
#include "platform/core/FixMath.h"
#include "platform/qd/QDPorts.h"
#include "platform/tablet/TabletEvents.h"
#include "tools/ghost/TiltMapper.h"
#include "tools/substitution/BrushSubstitution.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

constexpr float kDeformableBrushThinness = 0.15f;
constexpr float kRingThickness = 1.75f;
constexpr float kMarkerDiameter = 6;
constexpr float kIndicatorWidth = 2.5f;
constexpr float kIndicatorLengthMin = 40;
// Angles in 16.16 radians: 102944 / 65536 is about 1.5708. The other two are exact doublings, so
// one step of kFixedTwoPiStep brings a difference past the bound back into range.
constexpr SInt32 kFixedHalfPi = 102944, kFixedPiBound = 205888, kFixedTwoPiStep = 411776;
constexpr SInt8 kBearingAnimator = 7, kRotationAnimator = 8;
constexpr SInt16 kRakeStroke = 2;

const BrushDefinition* current_brush() { return BrushSubstitution::instance()->getCurrentBrush(); }

// Drops the fraction but keeps at least 1, so that a thin nib does not lose an axis altogether.
float whole(double v) { return float(std::max(1.0, std::trunc(v))); }

double radians(double degrees) { return degrees * M_PI / 180.0; }

struct Colours {
    CGFloat from[4], to[4];
};
const Colours kRing{{230 / 255.0, 230 / 255.0, 230 / 255.0, 1}, {169 / 255.0, 169 / 255.0, 169 / 255.0, 1}};
const Colours kMarker{{1, 1, 1, 1}, {169 / 255.0, 169 / 255.0, 169 / 255.0, 1}};
const Colours kIndicator{{0, 0, 0, 0}, {0.5, 0.5, 0.5, 0.9}};

// The shading calls this with a position along its axis; 0 gives from, 1 gives to, and the alpha
// is blended like the colours.
void linearFillEvaluateRGB(void* info, const CGFloat* in, CGFloat* out) {
    const Colours* c = static_cast<const Colours*>(info);
    const CGFloat t = std::clamp(in[0], CGFloat(0), CGFloat(1));
    for (int i = 0; i < 4; ++i) out[i] = (1 - t) * c->from[i] + t * c->to[i];
}

void linearFillReleaseRGB(void* info) { delete static_cast<Colours*>(info); }

CGFunctionRef make_gradient(const Colours& colours) {
    static const CGFloat domain[2] = {0, 1};
    static const CGFloat range[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    static const CGFunctionCallbacks callbacks{0, linearFillEvaluateRGB, linearFillReleaseRGB};
    // One input gives four outputs. The function owns the heap copy of the colours and frees it
    // through linearFillReleaseRGB when it is itself released.
    return CGFunctionCreate(new Colours(colours), 1, domain, 4, range, &callbacks);
}

// An ellipse in the box as a circle of half its width scaled vertically; nothing for a box
// without width or height.
void add_ellipse(CGMutablePathRef path, CGRect box) {
    const CGFloat half = box.size.width / 2;
    if (half <= 0 || box.size.height <= 0) return;
    // A box 20 wide and 10 high gives a circle of radius 10 scaled by 0.5. The test above also
    // keeps this division from a zero width.
    const CGFloat ratio = box.size.height / box.size.width;
    CGAffineTransform m = CGAffineTransformMake(1, 0, 0, ratio, box.origin.x + half,
                                                box.origin.y + box.size.height / 2);
    CGPathMoveToPoint(path, &m, half, 0);
    CGPathAddArc(path, &m, 0, 0, half, 0, 2 * M_PI, false);
    CGPathCloseSubpath(path);
}

// The box's long sides joined by semicircles of half its width at its top and bottom.
void add_capsule(CGContextRef ctx, CGRect box) {
    const CGFloat r = box.size.width / 2;
    if (r <= 0) return;
    const CGFloat cx = box.origin.x + r;
    // top and bottom are the centres of the two caps. In a box shorter than it is wide they would
    // cross, so the lower one is held at top: 10 wide and 6 high gives 5 and 1, both caps sit at
    // 5, and the shape is a circle.
    const CGFloat top = box.origin.y + r, bottom = box.origin.y + box.size.height - r;
    CGContextMoveToPoint(ctx, box.origin.x, top);
    CGContextAddArc(ctx, cx, top, r, M_PI, 2 * M_PI, 0);
    CGContextAddLineToPoint(ctx, box.origin.x + box.size.width, std::max(top, bottom));
    CGContextAddArc(ctx, cx, std::max(top, bottom), r, 0, M_PI, 0);
    CGContextClosePath(ctx);
}

void fill_axial(CGContextRef ctx, CGColorSpaceRef space, CGFunctionRef f, CGPoint a, CGPoint b) {
    if (!f || !space) return;
    // Neither end is extended, so nothing is painted beyond a and b along the axis; callers must
    // choose points that span the shape.
    CGShadingRef s = CGShadingCreateAxial(space, a, b, f, false, false);
    if (!s) return;
    CGContextDrawShading(ctx, s);
    CGShadingRelease(s);
}

}  // namespace

double CEnhancedBrushGhost::zoom() const {
    canvas* c = area ? area->GetCanvas() : nullptr;
    return c && c->view_scale > 0 ? double(c->view_scale) / 65536.0 : 1.0;
}

bool CEnhancedBrushGhost::draw(WinPoint p, bool hide) {
    if (visible && lastPoint == p) return true;
    const bool wasValid = dabValid;
    if (!wasValid) erase();
    if (!hide) {
        // dabValid here means that the window exists, and it is created only when a ghost must be
        // shown. On failure the result is false, so that the caller can show a painting cursor.
        if (!dabValid) dabValid = createWindow();
        if (!dabValid) return false;
        move(p);
    }
    if (wasValid) erase();
    lastPoint = p;
    visible = !hide;
    return true;
}

// The plain ghost keeps its old picture to erase with; this one leaves nothing in the document, so
// the window can go at once.
void CEnhancedBrushGhost::invalidate() {
    dabValid = false;
    dispose();
}

// Derives the nib's half axes from the dab side. The axes cross over at the end: h becomes radiusX
// and w becomes radiusY, so a change to one branch must keep that in mind.
void CEnhancedBrushGhost::updateRadius() {
    const BrushDefinition* b = current_brush();
    if (!b) return;
    const long r = screenRadius(*b);
    short side = 0, unused = 0;
    getDabSize(r, side, unused);
    const double s = side;
    float w = float(s), h = float(s);
    if (b->is_flat_brush()) {
        // With a side of 45 this gives trunc(13.5) = 13, so the nib is 6.5 by 22.5 in half axes.
        // The angle is 0 because getNibRotation turns flat brushes from the pen alone.
        h = whole(0.3 * s);
        nibAngle = 0;
    } else if (b->is_deformable_brush()) {
        // A roundness under 0.15 is raised to it, so a side of 40 is at least 6 thick.
        h = whole(s * std::max(double(kDeformableBrushThinness), double(b->dm_roundness)));
        nibAngle = 0;
    } else if (b->is_palette_knife()) {
        w = whole(0.05 * s);
        nibAngle = 0;
    } else if (b->uses_squeeze()) {
        // tilt is kept in degrees, and the mapper takes a fraction of 90.
        const double t = g_TiltMapper.GetMappedTilt(double(tilt) / 90.0);
        // A mapped tilt of 0 gives the max squeeze and 1 the min, with a straight line between:
        // max 1.0 and min 0.2 at 0.5 give 0.6 of the side.
        w = whole(s * (b->max_y_squeeze + (b->min_y_squeeze - b->max_y_squeeze) * t));
        h = whole(s * (b->max_x_squeeze + (b->min_x_squeeze - b->max_x_squeeze) * t));
        // The base angle is in radians and turns the other way from the drawing angle, so pi / 6
        // becomes 330 degrees.
        nibAngle = float(360.0 - double(b->base_angle) * 180.0 / M_PI);
    } else {
        w = whole(s * b->thinness);
        nibAngle = float(360.0 - double(b->base_angle) * 180.0 / M_PI);
    }
    radiusX = h / 2;
    radiusY = w / 2;
}

float CEnhancedBrushGhost::getNibRotation() const {
    const BrushDefinition* b = current_brush();
    float a = 0;
    if (b && b->is_flat_brush())
        a = b->angle_animator == kBearingAnimator ? bearing : b->angle_animator == kRotationAnimator ? rotation : 0;
    else
        a = nibAngle + rotation;
    // The sum can pass a full turn: a nib angle of 330 with a rotation of 90 gives 60.
    return std::fmod(a, 360.0f);
}

bool CEnhancedBrushGhost::shouldRotateNib(float a) const {
    const BrushDefinition* b = current_brush();
    // Both 0 and 360 mean no turn; a pen rotation of 0 is stored as 360 by setBrushMetrics, so the
    // upper bound matters. A rake is left out because drawRakeGhost turns itself by its bristles.
    return b && !b->is_palette_knife() && b->stroke_type != kRakeStroke && a > 0 && a < 360;
}

bool CEnhancedBrushGhost::shouldDisplayRake() const {
    const BrushDefinition* b = current_brush();
    return b && b->stroke_type == kRakeStroke;
}

void CEnhancedBrushGhost::updateBristleOffsets(const BrushDefinition& b) {
    bristle* ring = GetBristles();
    // The brush file's count is not trusted: no more offsets than are kept, nor bristles than
    // the ring holds.
    int n = std::clamp(int(b.njitter), 0, kMaxBristleOffsets);
    n = ring ? std::min(n, int(bristle_count())) : 0;
    bristles = n;
    if (n == 0) {
        minBristle = maxBristle = 0;
        return;
    }
    // The spread of the bristles in 16.16 pixels, before any zoom.
    const int64_t L = int64_t(std::trunc(double(b.bristle_scale) * double(b.radius) * 65536.0 + 0.5));
    const int64_t A = int64_t(std::trunc(double(b.contact_angle) * 65536.0 + 0.5));
    // A zero contact angle spreads nothing: the bristles keep their own angles.
    const int64_t k = A > 0 ? int64_t((double(kFixedHalfPi) / double(A)) * double(1 << 30)) : (int64_t(1) << 30);
    const SInt32 theta = GetCurrentDirection();
    const int64_t sn = FracSin(theta), cs = FracCos(theta);
    for (int i = 0; i < n; ++i) {
        int64_t d = int64_t(ring[i].ring_angle - float(theta));
        // The difference is brought within half a turn of the stroke direction: an angle of -3.0
        // against a direction of 3.0 gives -6.0, which becomes about 0.28.
        if (d < -kFixedPiBound) d += kFixedTwoPiStep;
        if (d > kFixedPiBound) d -= kFixedTwoPiStep;
        int64_t e = d * k / (int64_t(1) << 30);
        // Without pressure_radius the factor is divided out again, so apart from rounding the
        // bristle keeps its own angle.
        if (!b.pressure_radius && k != 0) e = e * (int64_t(1) << 30) / k;
        const int64_t f = e * L / 65536;
        // f is a signed distance across the stroke, laid along the direction's normal (-sin, cos).
        // The shift removes the 30 fraction bits of FracSin and FracCos, and the division turns
        // 16.16 into pixels; a direction of 0 puts the bristles on the y axis.
        offsets[i][0] = float(-((sn * f) >> 30) / 65536.0);
        offsets[i][1] = float(((cs * f) >> 30) / 65536.0);
    }
    getBristlesAtExtremities(n);
}

void CEnhancedBrushGhost::getBristlesAtExtremities(int n) {
    if (n <= 0) {
        minBristle = maxBristle = 0;
        return;
    }
    n = std::min(n, kMaxBristleOffsets);
    // The search starts from valid indexes near the middle: 2 and 3 for five bristles, 1 and 3 for
    // four, 0 and 1 for two, and 0 twice for one. Only x is compared, so the result is the
    // leftmost and rightmost of the bristles examined.
    minBristle = n % 2 == 0 ? n / 2 - 1 : n / 2;
    maxBristle = n / 2 + 1 < n ? n / 2 + 1 : n - 1;
    for (int i = 1; i < n; ++i) {
        if (n % 2 == 0 && i == n / 2) continue;
        if (offsets[minBristle][0] > offsets[i][0]) minBristle = i;
        if (offsets[i][0] > offsets[maxBristle][0]) maxBristle = i;
    }
}

void CEnhancedBrushGhost::estimateWindowSize(long& width, long& height) {
    double ex = radiusX, ey = radiusY;
    const BrushDefinition* b = current_brush();
    if (b && b->stroke_type == kRakeStroke) {
        // The offsets must be brought up to date first, since the window has to hold the outermost
        // bristle.
        updateBristleOffsets(*b);
        double mx = 0, my = 0;
        for (int i = 0; i < bristles; ++i) {
            mx = std::max(mx, double(std::fabs(offsets[i][0])));
            my = std::max(my, double(std::fabs(offsets[i][1])));
        }
        const double z = zoom();
        // Offsets are in unzoomed pixels, so they are scaled to the screen here.
        ex = std::max(ex, (mx + radiusX) * z);
        ey = std::max(ey, (my + radiusY) * z);
    }
    // The indicator's full length counts too, because it can point in any direction from the
    // centre; this is also why the window is square.
    const double m = std::max({ex, ey, double(getMaxIndicatorLength())});
    // A window side is a short.
    const double side = std::min(2.0 * std::floor(m) + 2.0 * getMarkerDiameter(), 32000.0);
    width = height = long(side);
}

void CEnhancedBrushGhost::setBrushMetrics(const GhostMetrics& m) {
    // A rake is redrawn on each call, because its bristles follow the stroke direction, which can
    // change while the pen values stay still.
    bool changed = shouldDisplayRake();
    // Fractions become degrees, with bearing and rotation reversed: a bearing of 0.25 becomes 270.
    const float t = m.tilt * 90, be = 360 - m.bearing * 360, ro = 360 - m.rotation * 360;
    // Small changes are ignored to spare redraws. Each value is compared with the last one
    // accepted, so a slow drift still gets through once it adds up to more than the threshold.
    if (std::fabs(t - tilt) > 2) tilt = t, changed = true;
    if (std::fabs(be - bearing) > 4) bearing = be, changed = true;
    if (std::fabs(ro - rotation) > 4) rotation = ro, changed = true;
    if (std::fabs(m.wheel - wheel) > 2) wheel = m.wheel, changed = true;
    if (!changed) return;
    const BrushDefinition* b = current_brush();
    // Only squeeze brushes take their radii from the tilt; the others need no new size here.
    if (b && b->uses_squeeze()) updateRadius();
    if (b && b->stroke_type == kRakeStroke) updateBristleOffsets(*b);
    redrawWindow();
}

// The point the window is centred on, which for two kinds of brush is not the pointer: a
// deformable brush is shifted by its fibrant offset, with y subtracted, and a palette knife lies
// radiusX to the left.
WinPoint CEnhancedBrushGhost::windowCentre(WinPoint p) const {
    const BrushDefinition* b = current_brush();
    if (b && b->is_deformable_brush()) return WinPoint(SInt16(p.x + fibrantDx), SInt16(p.y - fibrantDy));
    if (b && b->is_palette_knife()) return WinPoint(SInt16(p.x - int(radiusX)), p.y);
    return p;
}

// The platform ghost.

bool CMacEnhancedBrushGhost::createWindow() {
    // The radii must be set before estimateWindowSize reads them.
    initRadius();
    long w = 0, h = 0;
    estimateWindowSize(w, h);
    windowW = int(w);
    windowH = int(h);
    // An earlier window is taken down with its view, handler and group before ghostWindow is
    // overwritten, or they would leak.
    if (ghostWindow) dispose();
    const Rect bounds{0, 0, short(windowH), short(windowW)};
    // Clicks go through to the document below, and the window may hang over a screen edge, as a
    // cursor must.
    const WindowAttributes attributes =
        kWindowCompositingAttribute | kWindowIgnoreClicksAttribute | kWindowNoConstrainAttribute;
    if (CreateNewWindow(kOverlayWindowClass, attributes, &bounds, &ghostWindow) != noErr) ghostWindow = nullptr;
    if (!ghostWindow) return false;
    EventRef init = nullptr;
    HIObjectRef view = nullptr;
    // HIObjectCreate takes its start-up values from an initialize event; the event is released
    // whether or not the view was made.
    if (CreateEvent(nullptr, kEventClassHIObject, kEventHIObjectInitialize, GetCurrentEventTime(), 0, &init) ==
        noErr) {
        if (HIObjectCreate(kHIViewClassID, init, &view) != noErr) view = nullptr;
        ReleaseEvent(init);
    }
    if (view && HIViewAddSubview(HIViewGetRoot(ghostWindow), view) == noErr) {
        ghostView = view;
        const HIRect frame = CGRectMake(0, 0, windowW, windowH);
        HIViewSetFrame(ghostView, &frame);
        drawProcedure = NewEventHandlerUPP(DrawHandler);
        const EventTypeSpec drawSpec{kEventClassControl, kEventControlDraw};
        // The handler receives this object as its user data, so dispose must remove it before the
        // object goes away.
        InstallEventHandler(GetControlEventTarget(ghostView), drawProcedure, 1, &drawSpec, this, &drawHandler);
        HIViewSetVisible(ghostView, true);
    } else if (view) {
        // A view that could not be attached has no parent to free it. The window is kept and the
        // call still succeeds, but nothing is drawn in it.
        DisposeControl(view);
    }
    SetWindowAlpha(ghostWindow, 1.0);
    // One group of its own above the floating windows, so that it stays over the palettes.
    if (CreateWindowGroup(kWindowGroupAttrMoveTogether | kWindowGroupAttrLayerTogether, &windowGroup) == noErr &&
        windowGroup) {
        SetWindowGroupParent(windowGroup, GetWindowGroupOfClass(kFloatingWindowClass));
        SetWindowGroup(ghostWindow, windowGroup);
        SetWindowGroupLevel(windowGroup, 5);
    } else {
        windowGroup = nullptr;
    }
    // The shadings come before the window is shown, because fill_axial paints nothing without
    // them.
    initGradients();
    ShowWindow(ghostWindow);
    updateRadius();
    return true;
}

void CMacEnhancedBrushGhost::dispose() {
    // The handler goes first, so that no draw event reaches this object while its view and
    // shadings are being torn down. Each pointer is cleared after its release, so that a second
    // call does not free it again.
    if (drawHandler) RemoveEventHandler(drawHandler);
    drawHandler = nullptr;
    if (drawProcedure) DisposeEventHandlerUPP(drawProcedure);
    drawProcedure = nullptr;
    if (ghostView) DisposeControl(ghostView);
    ghostView = nullptr;
    DisposeWindow(ghostWindow);
    ghostWindow = nullptr;
    if (windowGroup) ReleaseWindowGroup(windowGroup);
    windowGroup = nullptr;
    CGColorSpaceRelease(colorSpace);
    colorSpace = nullptr;
    for (CGFunctionRef* f : {&ringShading, &markerShading, &indicatorShading}) {
        if (*f) CGFunctionRelease(*f);
        *f = nullptr;
    }
    CEnhancedBrushGhost::dispose();
}

void CMacEnhancedBrushGhost::move(WinPoint at) {
    if (!ghostWindow) return;
    const WinPoint c = windowCentre(at);
    // Point holds v before h, so y comes first.
    Point p{SInt16(c.y), SInt16(c.x)};
    if (WindowRef w = area ? area->GetWindow() : nullptr) {
        GrafPtr saved;
        GetPort(&saved);
        // LocalToGlobal converts from the current port, so the document window is made current for
        // the call and the caller's port is put back.
        SetPortWindowPort(w);
        LocalToGlobal(&p);
        SetPort(saved);
    }
    // The position is the window's corner: a centre at h = 500 with a side of 92 puts it at 454.
    // The last argument keeps the ghost from being activated.
    MoveWindow(ghostWindow, SInt16(p.h - windowW / 2), SInt16(p.v - windowH / 2), false);
    BringToFront(ghostWindow);
}

void CMacEnhancedBrushGhost::redrawWindow() {
    ++redrawCount;
    // This only marks the view as out of date; the drawing happens when the system sends the draw
    // event.
    if (ghostView) HIViewSetNeedsDisplay(ghostView, true);
}

float CMacEnhancedBrushGhost::getMaxIndicatorLength() {
    // A larger radius of 22.5 gives 49.5, while one of 10 gives 40 rather than 22, so the tilt
    // stays readable on small brushes.
    return std::max(2.2f * std::max(radiusX, radiusY), kIndicatorLengthMin);
}

float CMacEnhancedBrushGhost::getMarkerDiameter() { return kMarkerDiameter; }

OSStatus CMacEnhancedBrushGhost::DrawHandler(EventHandlerCallRef, EventRef event, void* ghost) {
    CGContextRef c = nullptr;
    if (!ghost ||
        GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr, sizeof c, nullptr, &c) !=
            noErr ||
        !c)
        return eventNotHandledErr;
    static_cast<CMacEnhancedBrushGhost*>(ghost)->drawWindow(c);
    return noErr;
}

void CMacEnhancedBrushGhost::initGradients() {
    CGColorSpaceRelease(colorSpace);
    colorSpace = CGColorSpaceCreateDeviceRGB();
    // May run again on a live ghost, so the earlier functions are released before they are
    // replaced.
    for (CGFunctionRef* f : {&ringShading, &markerShading, &indicatorShading})
        if (*f) CGFunctionRelease(*f);
    ringShading = make_gradient(kRing);
    markerShading = make_gradient(kMarker);
    indicatorShading = make_gradient(kIndicator);
}

void CMacEnhancedBrushGhost::drawWindow(CGContextRef ctx) {
    if (!ctx) return;
    CGContextSetInterpolationQuality(ctx, kCGInterpolationHigh);
    CGContextSetShouldAntialias(ctx, true);
    CGContextSaveGState(ctx);
    // The origin moves to the window's centre, and the drawing methods place their shapes around
    // (0, 0).
    CGContextTranslateCTM(ctx, windowW / 2, windowH / 2);
    // This inner state holds the nib's turn. It is restored before the orientation indicator,
    // which applies the bearing itself and would otherwise be turned twice.
    CGContextSaveGState(ctx);
    const float a = getNibRotation();
    if (shouldRotateNib(a)) CGContextRotateCTM(ctx, radians(a));
    if (shouldDisplayRake())
        drawRakeGhost(ctx);
    else
        drawRing(ctx, 0, 0);
    // Drawn while the nib's turn is still in force, so the marker travels round with the nib.
    if (shouldDisplayMarker() && shouldRotateNib(rotation)) drawRotationMarker(ctx);
    CGContextRestoreGState(ctx);
    if (shouldDisplayOrientation()) drawOrientationIndicator(ctx);
    CGContextRestoreGState(ctx);
}

void CMacEnhancedBrushGhost::drawRing(CGContextRef ctx, float cx, float cy) {
    const CGRect box = CGRectMake(cx - radiusX, cy - radiusY, 2 * radiusX, 2 * radiusY);
    CGContextSaveGState(ctx);
    const BrushDefinition* b = current_brush();
    const bool turned = b && b->uses_squeeze();
    if (turned) CGContextRotateCTM(ctx, radians(bearing));
    CGMutablePathRef band = CGPathCreateMutable();
    add_ellipse(band, box);
    // Inset by the ring's thickness. A nib too small for that gets no inner ellipse, and the
    // even-odd clip then leaves it filled.
    add_ellipse(band, CGRectInset(box, kRingThickness, kRingThickness));
    CGContextBeginPath(ctx);
    CGContextAddPath(ctx, band);
    CGPathRelease(band);
    // The band between the two ellipses, whichever way their arcs run.
    CGContextEOClip(ctx);
    // The clip stays where it was set, so turning back affects only the shading, whose light keeps
    // its direction whatever the bearing.
    if (turned) CGContextRotateCTM(ctx, -radians(bearing));
    fill_axial(ctx, colorSpace, ringShading, box.origin,
               CGPointMake(box.origin.x + box.size.width, box.origin.y + box.size.height));
    CGContextRestoreGState(ctx);
}

void CMacEnhancedBrushGhost::drawRakeGhost(CGContextRef ctx) {
    // Too few bristles to span a capsule: a ring is drawn at the first one, or at the centre when
    // there are none.
    if (bristles <= 2) {
        drawRing(ctx, bristles > 0 ? offsets[0][0] : 0, bristles > 0 ? offsets[0][1] : 0);
        return;
    }
    const float* a = offsets[minBristle];
    const float* b = offsets[maxBristle];
    const double z = zoom();
    // The lean of the line between the two outer bristles, measured from the vertical; equal y
    // values would divide by zero and take 0.
    const double phi = a[1] == b[1] ? 0.0 : std::atan((a[0] - b[0]) / (a[1] - b[1]));
    // Each end lies at its bristle's distance from the centre, one on either side: an offset of
    // (3, 4) at 200% gives 5 * 2 = 10.
    const double top = std::sqrt(a[0] * a[0] + a[1] * a[1]) * z;
    const double bottom = -std::sqrt(b[0] * b[0] + b[1] * b[1]) * z;
    const double rho = std::min(radiusX, radiusY);
    const CGRect box = CGRectMake(-rho, bottom, 2 * rho, top - bottom);
    CGContextSaveGState(ctx);
    CGContextRotateCTM(ctx, -phi);
    CGContextBeginPath(ctx);
    add_capsule(ctx, box);
    add_capsule(ctx, CGRectInset(box, 1.25, 1.25));
    CGContextEOClip(ctx);
    // The axis runs rho beyond the box at both ends, since the shading is not extended past them.
    fill_axial(ctx, colorSpace, ringShading, CGPointMake(box.origin.x - rho, box.origin.y - rho),
               CGPointMake(box.origin.x + box.size.width + rho, box.origin.y + box.size.height + rho));
    CGContextRestoreGState(ctx);
}

void CMacEnhancedBrushGhost::drawRotationMarker(CGContextRef ctx) {
    CGContextSaveGState(ctx);
    // 0.875 is half of kRingThickness, so the marker sits on the middle of the ring's band at the
    // top of the nib.
    CGContextTranslateCTM(ctx, 0, 0.875 - radiusY);
    CGContextBeginPath(ctx);
    CGContextAddEllipseInRect(ctx, CGRectMake(-kMarkerDiameter / 2, -kMarkerDiameter / 2, kMarkerDiameter,
                                              kMarkerDiameter));
    CGContextClip(ctx);
    if (colorSpace && markerShading) {
        // The light starts off centre, and its outer circle is twice the marker's radius, so the
        // marker's edge is cut off before the full grey is reached.
        CGShadingRef s = CGShadingCreateRadial(colorSpace, CGPointMake(-1.5, 1.2), 0, CGPointMake(0, 0),
                                               kMarkerDiameter, markerShading, false, false);
        if (s) {
            CGContextDrawShading(ctx, s);
            CGShadingRelease(s);
        }
    }
    CGContextRestoreGState(ctx);
}

void CMacEnhancedBrushGhost::drawOrientationIndicator(CGContextRef ctx) {
    // The bar reaches its full length at a tilt of 65 degrees: with a maximum of 49.5, a tilt of
    // 32.5 gives 24.75. It is at least as long as it is wide, so an upright pen shows a dot.
    const double length = std::max(double(kIndicatorWidth), double(getMaxIndicatorLength()) * tilt / 65.0);
    const double capped = std::min(length, double(getMaxIndicatorLength()));
    // Starting at -1.25 puts the centre of the first round cap on the origin, so the bar turns
    // about the nib's centre.
    const CGRect box = CGRectMake(-1.25, -1.25, capped, 2.5);
    CGContextSaveGState(ctx);
    CGContextRotateCTM(ctx, radians(bearing));
    CGContextBeginPath(ctx);
    // The bar with round caps of half its width at both ends.
    const CGFloat r = 1.25, y0 = box.origin.y, y1 = box.origin.y + box.size.height;
    // At the least length of 2.5 both cap centres fall on 0 and the outline closes into a circle.
    const CGFloat x0 = box.origin.x + r, x1 = std::max(x0, box.origin.x + box.size.width - r);
    CGContextMoveToPoint(ctx, x0, y0);
    CGContextAddLineToPoint(ctx, x1, y0);
    CGContextAddArc(ctx, x1, y0 + r, r, -M_PI / 2, M_PI / 2, 0);
    CGContextAddLineToPoint(ctx, x0, y1);
    CGContextAddArc(ctx, x0, y0 + r, r, M_PI / 2, 3 * M_PI / 2, 0);
    CGContextClosePath(ctx);
    CGContextClip(ctx);
    // Fades from fully transparent at the nib to nearly opaque grey at the tip, so the bar does
    // not cover the ring's centre.
    fill_axial(ctx, colorSpace, indicatorShading, CGPointMake(0, 0), CGPointMake(capped, 0));
    CGContextRestoreGState(ctx);
}

}  // namespace Vexlo::Lumivar::Tools
