/*
 * Draws a slider bent along an arc, which may be turned about its centre, and lets the mouse move
 * its thumb. The value is kept in a toolbox slider of no extent, in thousandths, while a user pane
 * does the painting. A mouse event is turned back into the unrotated arc's space, tested against
 * the track, changed into a value by its place along the chord, and then sent to the data source,
 * the label and the pane. Changes of the source take the opposite way through onSourceChanged. The
 * methods share mGeometry, so UpdateSliderDimensions has to run before anything is placed or
 * drawn.
 */
#include "framework/mac/MacCurvedSlider.h"

#include <algorithm>
#include <cmath>

#include "framework/FrameworkServices.h"
#include "framework/controls/Button.h"
#include "framework/controls/Label.h"
#include "framework/controls/Slider.h"
#include "framework/items/ItemFactory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<CurvedSlider> gCurvedSliderCreator("curved-slider");

constexpr double kPi = 3.14159265358979323846;
constexpr CGFloat kTrackLight = 217.0 / 255.0, kTrackDark = 127.0 / 255.0,
                  kTrackInner = 191.0 / 255.0;

long rounded_fixed(double value) { return Framework::Slider::toFixed(value); }
SInt32 thousandths(double value) { return Framework::Slider::toThousandths(value); }

// Between the function's two colours (the first four and the last four of info).
void blend(void* info, const CGFloat* in, CGFloat* out) {
    const CGFloat* c = static_cast<const CGFloat*>(info);
    // Quartz hands over a position from 0 to 1, where 0 gives the first colour and 1 the second;
    // alpha is blended like the other three components.
    const CGFloat t = std::clamp<CGFloat>(in[0], 0, 1);
    for (int i = 0; i < 4; ++i) out[i] = c[i] * (1 - t) + c[4 + i] * t;
}

// The function keeps the pointer to the colours and has no release callback, so the array must
// outlive it. The callers pass member arrays for this reason.
CGFunctionRef blend_function(CGFloat* colours) {
    static const CGFunctionCallbacks callbacks{0, blend, nullptr};
    static const CGFloat domain[2] = {0, 1};
    static const CGFloat range[8] = {0, 1, 0, 1, 0, 1, 0, 1};
    return CGFunctionCreate(colours, 1, domain, 4, range, &callbacks);
}

void draw_pane(ControlRef pane, ControlPartCode) {
    // The reference is the slider itself, stored by create; while it is still null nothing is
    // drawn.
    if (auto* slider = reinterpret_cast<CurvedSlider*>(GetControlReference(pane))) slider->onDraw();
}
}  // namespace

CurvedSlider::~CurvedSlider() {
    // Events stop first, then the controls whose callbacks lead back to this object are disposed
    // of, and the drawing resources go last.
    removeWindowEventHandler();
    if (mControl) DisposeControl(mControl);
    if (mPane) DisposeControl(mPane);
    mControl = mPane = nullptr;
    if (mColorSpace) CGColorSpaceRelease(mColorSpace);
    if (mShadowFunction) CGFunctionRelease(mShadowFunction);
    if (mThumbFunction) CGFunctionRelease(mThumbFunction);
}

WindowRef CurvedSlider::getWindowRef() {
    auto* parent = getParent<IMacObject>();
    return parent ? parent->getWindowRef() : nullptr;
}

Rect CurvedSlider::getDefaultSliderRect() {
    const Framework::Point at = getLocationRelativeToObject(mParent);
    return Rect(at.x, at.y, mWidth == kNotSet ? 0 : mWidth, mHeight == kNotSet ? 0 : mHeight);
}

Rect CurvedSlider::getDefaultChildButtonRect() {
    const long side = long(mGeometry[kImageSize]);
    return Rect(mX, mY, side, side);
}

Rect CurvedSlider::getDefaultChildLabelRect() {
    return Rect(mX, mY, long(mGeometry[kLabelWidth]), long(mGeometry[kLabelHeight]));
}

// The height used to flip between window coordinates, with y growing downwards, and Quartz
// coordinates, with y growing upwards. It is 0 without a window.
double CurvedSlider::portHeight() const {
    auto* parent = getParent<IMacObject>();
    WindowRef window = parent ? parent->getWindowRef() : nullptr;
    CGrafPtr port = window ? GetWindowPort(window) : nullptr;
    return port ? double(port->portRect.bottom - port->portRect.top) : 0.0;
}

void CurvedSlider::UpdateSliderDimensions() {
    // The base goes first; the lines below read entries such as the unit and the two angles, which
    // are not set here.
    Framework::CurvedSlider::UpdateSliderDimensions();
    double* g = mGeometry;
    const double range = g[kMax] - g[kMin];
    // An empty range gives 0 instead of a division by zero, and the thumb then rests at the end
    // angle.
    g[kRadiansPerUnit] = range != 0 ? (g[kStartAngle] - g[kEndAngle]) / range : 0.0;
    const double w = double(mWidth == kNotSet ? 0 : mWidth), h = double(mHeight == kNotSet ? 0 : mHeight);
    // The thumb's shadow has a radius of 1.4 units, so the arc stays 1.54 units inside the half
    // width: a width of 200 with a unit of 10 gives a radius of 84.6.
    g[kArcRadius] = w / 2 - 1.1 * 1.4 * g[kUnit];
    const Rect r = getDefaultSliderRect();
    g[kCentreX] = double(r.x) + w / 2;
    // The centre is stored with y growing upwards: in a port 400 high, a slider at y 50 with
    // height 200 has its centre at 250.
    g[kCentreY] = portHeight() - (double(r.y) + h / 2);
    // The arc is taken as symmetrical about the vertical through its centre, with the start angle
    // at the right end. A radius of 100 and a start of 30 degrees give a chord of 173.2, whose
    // left end lies 86.6 left of the centre.
    g[kChord] = 2 * g[kArcRadius] * std::cos(g[kStartAngle]);
    g[kLeftEndX] = g[kCentreX] - g[kArcRadius] * std::cos(g[kStartAngle]);
    UpdateSliderColors();
}

void CurvedSlider::UpdateSliderColors() {
    const CGFloat alpha = isEnabled() ? 1.0 : CGFloat(mDisabledOpacity);
    mEnabledAlpha = float(alpha);
    const CGFloat grey = 63.0 / 255.0, mid = 127.0 / 255.0;
    // The shadow fades to the same grey with no alpha, so its edge loses strength without changing
    // its tint.
    const CGFloat shadow[8] = {grey, grey, grey, alpha, grey, grey, grey, 0};
    const CGFloat thumb[8] = {1, 1, 1, alpha, mid, mid, mid, alpha};
    std::copy(shadow, shadow + 8, mShadowColors);
    std::copy(thumb, thumb + 8, mThumbColors);
    // This runs on each change of size or enabled state, so the earlier colour space and functions
    // are released before they are replaced.
    if (mColorSpace) CGColorSpaceRelease(mColorSpace);
    mColorSpace = CGColorSpaceCreateDeviceRGB();
    if (mShadowFunction) CGFunctionRelease(mShadowFunction);
    if (mThumbFunction) CGFunctionRelease(mThumbFunction);
    mShadowFunction = blend_function(mShadowColors);
    mThumbFunction = blend_function(mThumbColors);
}

// Takes a window point to where it would lie had the arc not been turned, with y growing upwards.
// onDraw turns by minus the angle and this turns by plus the angle: at 90 degrees the arc's top is
// drawn to the right of the centre, and a press there comes back as the top. Hit testing and the
// value along the chord can then ignore the rotation.
CGPoint CurvedSlider::UnrotatePoint(::Point content) const {
    const double cx = mGeometry[kCentreX], cy = mGeometry[kCentreY];
    const double x = content.h, y = portHeight() - content.v;
    const double t = mGeometry[kAngularPos] * kPi / 180.0;
    const double dx = x - cx, dy = y - cy;
    return CGPointMake(CGFloat(cx + dx * std::cos(t) - dy * std::sin(t)),
                       CGFloat(cy + dx * std::sin(t) + dy * std::cos(t)));
}

CGPoint CurvedSlider::RotatePoint(CGPoint p) const {
    // The pivot is the middle of the parent's client area in layout coordinates, not the centre
    // kept in mGeometry, which has y growing upwards.
    const Rect client = mParent ? mParent->getClientRect() : Rect(0, 0, 0, 0);
    const Framework::Point offset = mParent ? mParent->getChildOffset() : Framework::Point{};
    const double cx = client.width / 2.0 + offset.x, cy = client.height / 2.0 + offset.y;
    const double t = mGeometry[kAngularPos] * kPi / 180.0;
    const double dx = p.x - cx, dy = p.y - cy;
    // Clockwise on a y-down screen.
    return CGPointMake(CGFloat(cx + dx * std::cos(t) - dy * std::sin(t)),
                       CGFloat(cy + dx * std::sin(t) + dy * std::cos(t)));
}

// Accepts a point on the whole track, not just on the thumb. With a radius of 100 and a unit of
// 10, its distance from the centre must lie between 90 and 110, and its angle may pass either end
// by about 5.7 degrees, which covers the rounded caps. The point must already be unrotated.
bool CurvedSlider::ThumbHit(CGPoint p) const {
    const double a = mGeometry[kUnit], R = mGeometry[kArcRadius];
    const double dx = p.x - mGeometry[kCentreX], dy = p.y - mGeometry[kCentreY];
    const double d2 = dx * dx + dy * dy, phi = std::atan2(dy, dx), h = std::atan2(a, R);
    return (R - a) * (R - a) < d2 && d2 < (R + a) * (R + a) &&
           mGeometry[kStartAngle] - h <= phi && phi <= mGeometry[kEndAngle] + h;
}

// The value as the control holds it, which is mirrored within the range when the slider is turned
// clockwise. DrawThumb needs it in this form.
double CurvedSlider::getValue() const {
    return mControl ? double(GetControl32BitValue(mControl)) / 1000.0 : mGeometry[kMin];
}

::Point CurvedSlider::pointOfValue(double value) const {
    const double* g = mGeometry;
    const double range = g[kMax] - g[kMin];
    double f = range != 0 ? (value - g[kMin]) / range : 0.0;
    // A slider turned clockwise runs the other way, so a fraction of 0.25 is looked up at 0.75 of
    // the chord.
    if (g[kAngularPos] > 0) f = 1 - f;
    // A press sets the value of its place along the chord; the point of the arc above it.
    const double ux = g[kLeftEndX] + std::clamp(f, 0.0, 1.0) * g[kChord];
    const double across = ux - g[kCentreX], R = g[kArcRadius];
    // Rounding can put the chord's end slightly beyond the radius; the maximum keeps the root's
    // argument from going negative.
    const double uy = g[kCentreY] + std::sqrt(std::max(0.0, R * R - across * across));
    // Turned as drawn: clockwise on screen, that is by -pos in the y-up space.
    const double t = -g[kAngularPos] * kPi / 180.0, dx = ux - g[kCentreX], dy = uy - g[kCentreY];
    const double sx = g[kCentreX] + dx * std::cos(t) - dy * std::sin(t);
    const double sy = g[kCentreY] + dx * std::sin(t) + dy * std::cos(t);
    // Back to window coordinates with y growing downwards; the toolbox point takes the vertical
    // part first.
    return ::Point{short(std::lround(portHeight() - sy)), short(std::lround(sx))};
}

// Expects an unrotated point. Its horizontal place along the chord gives the value, so a drag
// beyond either end stops at that end, and a chord of no length gives the minimum.
void CurvedSlider::UpdateSlider(CGPoint p, bool release) {
    const double* g = mGeometry;
    double f = g[kChord] > 0 ? (p.x - g[kLeftEndX]) / g[kChord] : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    double v = g[kMin] + f * (g[kMax] - g[kMin]);
    if (mControl) {
        SetControl32BitValue(mControl, thousandths(v));
        // Reading the value back picks up the control's limits and the rounding to thousandths, so
        // the source and the label get what the thumb will show.
        v = double(GetControl32BitValue(mControl)) / 1000.0;
    }
    // Mirrored after the control was set: in a range of 0 to 10, a point at a quarter of the chord
    // leaves 2500 in the control and reports 7.5 when the slider is turned clockwise.
    if (g[kAngularPos] > 0) v = g[kMin] + g[kMax] - v;
    const long fixed = rounded_fixed(v);
    // Without live update the source waits for the release.
    if (release || mLiveUpdate)
        if (auto* source = dynamic_cast<DataSource<long>*>(getDataSource())) *source = fixed;
    // A temporary source carries the value to UpdateValue, so the display follows the drag even
    // while the real source is left alone.
    DataSource<long> shown(fixed);
    UpdateValue(&shown);
    redraw();
}

// A null source, or one that does not hold a long, is ignored.
void CurvedSlider::onSourceChanged(const IDataSource* changed) {
    auto* source = dynamic_cast<const DataSource<long>*>(changed);
    if (!source) return;
    // The source is a fixed-point number with 16 fraction bits: 163840 stands for 2.5.
    const float v = float(double(source->getValue()) / 65536.0);
    const double* g = mGeometry;
    const double shown = g[kAngularPos] > 0 ? g[kMin] + g[kMax] - v : v;
    // The control gets the mirrored value, while UpdateValue below gets the true one.
    if (mControl) SetControl32BitValue(mControl, thousandths(shown));
    DataSource<long> value(rounded_fixed(v));
    UpdateValue(&value);
    redraw();
}

// The action procedure of the toolbox slider. It has no object of its own and finds the slider
// through the control's reference.
void CurvedSlider::onTrack(ControlRef control, ControlPartCode) {
    auto* slider = reinterpret_cast<CurvedSlider*>(GetControlReference(control));
    if (!slider) return;
    double v = double(GetControl32BitValue(control)) / 1000.0;
    // The control runs the other way when the slider is turned clockwise.
    if (slider->mGeometry[kAngularPos] > 0)
        v = slider->mGeometry[kMin] + slider->mGeometry[kMax] - v;
    if (auto* source = dynamic_cast<DataSource<long>*>(slider->getDataSource()))
        *source = rounded_fixed(v);
    slider->redraw();
}

// Does nothing until create has made the pane. DrawControls reaches onDraw through the pane's draw
// procedure.
void CurvedSlider::redraw() {
    // The arc, then the label and the button over it.
    if (WindowRef window = getWindowRef(); window && mPane) DrawControls(window);
}

void CurvedSlider::onDraw() {
    WindowRef window = getWindowRef();
    CGrafPtr port = window ? GetWindowPort(window) : nullptr;
    if (!port) return;
    if (mPane) {
        ::Rect bounds;
        GetControlBounds(mPane, &bounds);
        // The old picture is wiped first, since translucent strokes laid over it would leave the
        // thumb's former place visible.
        EraseRect(&bounds);
    }
    CGContextRef context = nullptr;
    if (QDBeginCGContext(port, &context) != noErr || !context) return;
    const CGFloat cx = CGFloat(mGeometry[kCentreX]), cy = CGFloat(mGeometry[kCentreY]);
    // Quartz applies these to a point in reverse order: the centre moves to the origin, the turn
    // is made, and the centre moves back. DrawChannel and DrawThumb can therefore work as if the
    // arc stood upright.
    CGContextTranslateCTM(context, cx, cy);
    CGContextRotateCTM(context, CGFloat(-mGeometry[kAngularPos] * kPi / 180.0));
    CGContextTranslateCTM(context, -cx, -cy);
    DrawChannel(context);
    DrawThumb(context);
    QDEndCGContext(port, &context);
}

void CurvedSlider::DrawChannel(CGContextRef context) {
    const double* g = mGeometry;
    const double a = g[kUnit];
    // Strokes of the same arc, from wide to narrow, each leaving the rims of the ones before it in
    // view; a unit of 10 gives widths of 29.6, 10, 4 and 4. The third is opaque and as wide as the
    // last, so that the dark track does not show through the inner line when that is translucent.
    const struct {
        CGFloat grey, alpha, width;
    } strokes[] = {
        {kTrackLight, 1.0, CGFloat(2 * 0.08 * a + 2.8 * a)},
        {kTrackDark, mEnabledAlpha, CGFloat(a)},
        {kTrackLight, 1.0, CGFloat(0.4 * a)},
        {kTrackInner, mEnabledAlpha, CGFloat(0.4 * a)},
    };
    CGContextSetLineCap(context, kCGLineCapRound);
    for (const auto& s : strokes) {
        CGContextSetRGBStrokeColor(context, s.grey, s.grey, s.grey, s.alpha);
        CGContextSetLineWidth(context, s.width);
        CGContextBeginPath(context);
        // The last argument asks for the counterclockwise way, from the right end over the top to
        // the left.
        CGContextAddArc(context, CGFloat(g[kCentreX]), CGFloat(g[kCentreY]), CGFloat(g[kArcRadius]),
                        CGFloat(g[kStartAngle]), CGFloat(g[kEndAngle]), 0);
        CGContextStrokePath(context);
    }
}

void CurvedSlider::DrawThumb(CGContextRef context) {
    const double* g = mGeometry;
    const double a = g[kUnit], v = getValue();
    // The minimum lies at the end angle on the left; the angle per unit is negative, so larger
    // values move the thumb right towards the start angle.
    const double angle = g[kEndAngle] + (v - g[kMin]) * g[kRadiansPerUnit];
    const CGFloat tx = CGFloat(g[kCentreX] + g[kArcRadius] * std::cos(angle));
    const CGFloat ty = CGFloat(g[kCentreY] + g[kArcRadius] * std::sin(angle));
    const double p = g[kAngularPos] * kPi / 180.0;
    // The shadow, 0.08a below the thumb as seen on screen.
    const CGPoint shadow = CGPointMake(CGFloat(tx + 0.08 * a * std::sin(p)),
                                       CGFloat(ty - 0.08 * a * std::cos(p)));
    const CGFloat shadowRadius = CGFloat(1.4 * a);
    if (CGShadingRef shading = CGShadingCreateRadial(mColorSpace, shadow, 0, shadow, shadowRadius,
                                                     mShadowFunction, false, false)) {
        // The clip to the shadow's circle must not outlast it, or it would cut off parts of the
        // thumb drawn next.
        CGContextSaveGState(context);
        CGContextBeginPath(context);
        CGContextAddEllipseInRect(context, CGRectMake(shadow.x - shadowRadius, shadow.y - shadowRadius,
                                                      2 * shadowRadius, 2 * shadowRadius));
        CGContextClip(context);
        CGContextDrawShading(context, shading);
        CGContextRestoreGState(context);
        CGShadingRelease(shading);
    }
    const CGFloat r = CGFloat(a);
    CGContextSetRGBFillColor(context, kTrackLight, kTrackLight, kTrackLight, 1.0);
    // An opaque disc under the shading hides the track and the shadow when the thumb is
    // translucent. It is drawn half a pixel smaller all round, so its edge stays under the
    // shading's.
    CGContextFillEllipseInRect(context, CGRectMake(tx - r + 0.5f, ty - r + 0.5f, 2 * r - 1, 2 * r - 1));
    // The highlight, from a point 0.4a above the centre on screen.
    const CGPoint light = CGPointMake(CGFloat(tx - 0.4 * a * std::sin(p)),
                                      CGFloat(ty + 0.4 * a * std::cos(p)));
    // The gradient spreads from that point to the thumb's full circle; the point lies inside the
    // circle, 0.4 of its radius from the centre.
    if (CGShadingRef shading = CGShadingCreateRadial(mColorSpace, light, 0, CGPointMake(tx, ty), r,
                                                     mThumbFunction, false, false)) {
        CGContextSaveGState(context);
        CGContextBeginPath(context);
        CGContextAddEllipseInRect(context, CGRectMake(tx - r, ty - r, 2 * r, 2 * r));
        CGContextClip(context);
        CGContextDrawShading(context, shading);
        CGContextRestoreGState(context);
        CGShadingRelease(shading);
    }
}

// Places the button and the label inside the arc. They stay upright themselves; just their common
// anchor turns with the slider.
void CurvedSlider::PositionChildren() {
    const double a = mGeometry[kUnit], R = mGeometry[kArcRadius];
    const long side = long(3 * a);
    if (mButton && !mPicturePath.empty()) {
        if (NativePicture* picture = load_picture(mPicturePath, side)) {
            mButton->setDisabledAlpha(mDisabledOpacity);
            mButton->setPicture(picture);
            free_picture(picture);
        }
    }
    const Rect client = mParent ? mParent->getClientRect() : Rect(0, 0, 0, 0);
    const Framework::Point offset = mParent ? mParent->getChildOffset() : Framework::Point{};
    // The anchor starts straight above the centre, 2.8 units inside the arc: with a unit of 10 and
    // a radius of 100 it is 72 above the centre before the turn.
    const CGPoint P = RotatePoint(CGPointMake(CGFloat(client.width / 2.0 + offset.x),
                                              CGFloat(client.height / 2.0 + offset.y + 2.8 * a - R)));
    const double pos = mGeometry[kAngularPos];
    // Within 45 degrees of upright or upside down the button and the label stand side by side;
    // otherwise, as at 90 degrees, the button goes above the label.
    const bool level = (pos >= -45 && pos <= 45) || pos <= -135 || pos >= 135;
    double bx, by, lx, ly;
    if (level) {
        // The button ends one pixel before the anchor and the label begins one pixel after it,
        // each centred on the other axis by half its extent.
        bx = P.x - 1 - 3 * a, by = P.y - 1.5 * a;
        lx = P.x + 1, ly = P.y - 0.9375 * a;
    } else {
        bx = P.x - 1.5 * a, by = P.y - 1 - 3 * a;
        lx = P.x - 2.25 * a, ly = P.y + 1;
    }
    if (mButton) mButton->moveAndSize(long(bx), long(by), side, side);
    if (mLabel) {
        mLabel->moveAndSize(long(lx), long(ly), long(4.5 * a), long(1.875 * a));
        mLabel->setFontStyle(long(0.8 * 1.875 * a), 1);
        mLabel->setDisabledAlpha(mDisabledOpacity);
    }
}

void CurvedSlider::create() {
    UpdateSliderBounds();
    WindowRef window = getWindowRef();
    const Rect r = getDefaultSliderRect();
    const ::Rect bounds{short(r.y), short(r.x), short(r.y + r.height), short(r.x + r.width)};
    if (window) {
        // The pane draws the arc; the toolbox slider, of no extent, only keeps the value.
        CreateUserPaneControl(window, &bounds, 0, &mPane);
        const ::Rect none{bounds.top, bounds.left, bounds.top, bounds.left};
        CreateSliderControl(window, &none, 0, thousandths(mGeometry[kMin]),
                            thousandths(mGeometry[kMax]), 2, 0, true,
                            NewControlActionUPP(onTrack), &mControl);
    }
    // The callbacks find this object through the references, so they are set as soon as the
    // controls exist.
    if (mControl) SetControlReference(mControl, reinterpret_cast<long>(this));
    if (mPane) {
        SetControlReference(mPane, reinterpret_cast<long>(this));
        ControlUserPaneDrawUPP paint = NewControlUserPaneDrawUPP(draw_pane);
        SetControlData(mPane, kControlEntireControl, kControlUserPaneDrawProcTag, sizeof paint,
                       &paint);
    }
    UpdateSliderDimensions();
    // The children must exist before they are placed, and the source is read after that so that
    // the control, the label and the thumb start from its value.
    createChildren();
    PositionChildren();
    onSourceChanged(getDataSource());
    static const EventTypeSpec mouse[] = {
        {kEventClassMouse, kEventMouseDown},
        {kEventClassMouse, kEventMouseUp},
        {kEventClassMouse, kEventMouseDragged},
    };
    if (window) installWindowEventHandler(UInt32(std::size(mouse)), mouse);
    Object::create();
}

void CurvedSlider::show() {
    if (mControl) ShowControl(mControl);
    if (mPane) ShowControl(mPane);
    if (mButton) mButton->show();
    if (mLabel) mLabel->show();
    Object::show();
}

// Hiding the toolbox slider also turns the mouse off, since windowEventHandler declines events
// while that control is not visible.
void CurvedSlider::hide() {
    if (mControl) HideControl(mControl);
    if (mPane) HideControl(mPane);
    if (mButton) mButton->hide();
    if (mLabel) mLabel->hide();
    Object::hide();
}

void CurvedSlider::move(long x, long y) {
    Object::move(x, y);
    const Rect r = getDefaultSliderRect();
    if (mPane) MoveControl(mPane, short(r.x), short(r.y));
    if (mControl) MoveControl(mControl, short(r.x), short(r.y));
    if (mButton) mButton->move(getDefaultChildButtonRect().x, getDefaultChildButtonRect().y);
    if (mLabel) mLabel->move(getDefaultChildLabelRect().x, getDefaultChildLabelRect().y);
}

void CurvedSlider::onParentSizeChanged() {
    Object::onParentSizeChanged();
    // The geometry comes before the children, whose places are worked out from the radius and the
    // unit.
    UpdateSliderDimensions();
    if (mPane) {
        const Rect r = getDefaultSliderRect();
        const ::Rect bounds{short(r.y), short(r.x), short(r.y + r.height), short(r.x + r.width)};
        SetControlBounds(mPane, &bounds);
    }
    PositionChildren();
}

void CurvedSlider::onEnabledChanged(const IDataSource* source) {
    Framework::CurvedSlider::onEnabledChanged(source);
    // The alpha in the shading colours depends on the enabled state, so they are rebuilt before
    // the redraw.
    UpdateSliderColors();
    const bool on = isEnabled();
    for (ControlRef c : {mControl, mPane})
        if (c) on ? (void)ActivateControl(c) : (void)DeactivateControl(c);
    for (IFrameworkObject* child : {static_cast<IFrameworkObject*>(mButton),
                                    static_cast<IFrameworkObject*>(mLabel)})
        if (child) on ? child->enable() : child->disable();
    redraw();
}

OSStatus CurvedSlider::windowEventHandler(EventHandlerCallRef, EventRef event) {
    if (!mControl || !IsControlVisible(mControl) || GetEventClass(event) != kEventClassMouse)
        return eventNotHandledErr;
    HIPoint at{0, 0};
    if (!contentMouseLocation(getWindowRef(), event, &at)) return eventNotHandledErr;
    // Rounded down rather than towards zero, so that -0.5 becomes -1 and not 0.
    const CGPoint p = UnrotatePoint(::Point{short(std::floor(at.y)), short(std::floor(at.x))});
    switch (GetEventKind(event)) {
        case kEventMouseDown:
            // A press off the track is left for other handlers. One on the track moves the thumb
            // there at once.
            if (!isEnabled() || !ThumbHit(p)) return eventNotHandledErr;
            UpdateSlider(p, false);
            mTracking = true;
            return noErr;
        case kEventMouseDragged:
            // Once a press has hit, the drag is followed wherever it goes, without another test
            // against the track.
            if (!mTracking) return eventNotHandledErr;
            UpdateSlider(p, false);
            return noErr;
        case kEventMouseUp:
            if (!mTracking) return eventNotHandledErr;
            // The release writes the source even without live update, and tracking ends after
            // that.
            UpdateSlider(p, true);
            mTracking = false;
            return noErr;
        default:
            return eventNotHandledErr;
    }
}

}  // namespace Vexlo::Lumivar::Framework::Mac
