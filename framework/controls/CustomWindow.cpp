/*
 * Runs a custom window from its attributes to its end. initializeAttributes makes the type and
 * takes the sizes from it, preCreate lays saved metrics over them, and postCreate joins the
 * mouse-over tracker. The type's hitTest decides what a press starts, drags carry on the move or
 * the sizing, and the release ends both. The sides of mDrawing are shared state: the properties
 * object writes and reads them through references, while getDrawingBounds works out the origin
 * afresh from the dock style. Without a type the window keeps a fixed size and ignores presses and
 * moves.
 */
#include "framework/controls/CustomWindow.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "core/KVCharacters.h"
#include "framework/data/DataSource.h"
#include "framework/events/EventResponder.h"
#include "framework/layout/Units.h"
#include "framework/mac/DrawingTraits.h"

namespace Vexlo::Lumivar::Framework {

namespace {

// A window without a type is a square of this side, so that it still has a size.
constexpr long kUntypedSide = 100;

// Loading and saving both build their keys here, so they must keep agreeing: guid "G" and "Width"
// give "G/Custom Window Metrics/Width". A change to the text orphans the metrics already stored.
std::string metric_name(const std::string& guid, const char* which) {
    return guid + "/Custom Window Metrics/" + which;
}

}  // namespace

// ---- saved metrics

long CustomWindowProperties::readMetric(const std::wstring& text, long fallback) {
    // The classic locale makes the point the decimal mark whatever the user's settings are.
    // Extraction stops after the number, so a unit behind it does no harm; getUnit gets the whole
    // text to find it.
    std::wistringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0;
    if (text.empty() || !(in >> value) || !std::isfinite(value)) return fallback;
    // Rounded, not truncated: a length saved as a fraction of the screen comes back to the
    // pixel it left, instead of creeping by one on every save and load.
    const double pixels =
        std::round(value * double(Units<long>::pixelsPerUnit(Units<long>::getUnit(text))));
    // The bound, 1048576 pixels either way, also keeps the conversion to long within range. A
    // value exactly on it still passes.
    constexpr double kFarthest = 1 << 20;
    if (!std::isfinite(pixels) || std::fabs(pixels) > kFarthest) return fallback;
    return long(pixels);
}

// Binds to the caller's variables and overwrites them at once, so they must hold usable values
// before the call and outlive this object.
CustomWindowProperties::CustomWindowProperties(long& x, long& y, long& width, long& height,
                                               const std::string& guid)
    : mX(x), mY(y), mWidth(width), mHeight(height), mGuid(guid) {
    const std::pair<const char*, long*> metrics[] = {
        {"CoordX", &mX}, {"CoordY", &mY}, {"Width", &mWidth}, {"Height", &mHeight}};
    // The current value serves twice: as the text handed to the data source and as the fallback of
    // readMetric. Text that cannot be read therefore leaves the variable as it was.
    for (const auto& [which, value] : metrics) {
        DataSource<std::wstring> stored(metric_name(mGuid, which),
                                        Units<float>::toUnit(*value, Units<long>::kPixels), true);
        *value = readMetric(stored.getValue(), *value);
    }
}

// Reads the variables through the references as they stand now, so whatever moved or resized the
// window since loading is what gets saved.
CustomWindowProperties::~CustomWindowProperties() {
    const std::tuple<const char*, long, unsigned long> metrics[] = {
        {"CoordX", mX, Units<long>::kPercentWidth},
        {"CoordY", mY, Units<long>::kPercentHeight},
        {"Width", mWidth, Units<long>::kPercentHeight},
        {"Height", mHeight, Units<long>::kPercentHeight},
    };
    // Width and height are both saved in the height-based unit, so the two sides scale alike on
    // another screen and the drawing keeps its shape; only the x coordinate uses the width-based
    // one.
    for (const auto& [which, value, unit] : metrics) {
        const std::wstring text = Units<float>::toUnit(value, unit);
        DataSource<std::wstring> stored(metric_name(mGuid, which), text, true);
        stored.setValue(text);
    }
}

// ---- the window

CustomWindow::CustomWindow(IFrameworkObject* parent) : Object(parent) {}

// The tracker is left only if postCreate ran. The explicit resets matter: left to themselves,
// members go in reverse order of declaration, which would destroy the type before the metrics were
// saved.
CustomWindow::~CustomWindow() {
    if (mRegistered) MouseOverTracker::Instance().UnRegister(*this);
    mProperties.reset();
    mCustomType.reset();
}

// The map is made on the first call and not freed, so a TypeCreator built as a static object can
// register whatever the order of static initialization, and the map outlasts static destruction.
std::map<std::string, CustomWindow::ITypeCreator*>& CustomWindow::getTypeCreators() {
    static auto* creators = new std::map<std::string, ITypeCreator*>;
    return *creators;
}

// A second registration under the same name replaces the first. The map does not own the creator,
// which must live as long as windows may be made from it.
void CustomWindow::registerType(const std::string& name, ITypeCreator* creator) {
    getTypeCreators()[name] = creator;
}

Size CustomWindow::maximumSize() const {
    return mCustomType ? mCustomType->getMaximumSize() : Size{kUntypedSide, kUntypedSide};
}
Size CustomWindow::defaultSize() const {
    return mCustomType ? mCustomType->getDefaultSize() : Size{kUntypedSide, kUntypedSide};
}
Size CustomWindow::minimumSize() const {
    return mCustomType ? mCustomType->getMinimumSize() : Size{kUntypedSide, kUntypedSide};
}

void CustomWindow::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    if (!a["alpha"].empty()) read_float(a["alpha"], mAlpha);
    const std::string& aspect = a["aspect"];
    // A missing or unknown word means no fixed aspect.
    mAspectMode = aspect == "square"       ? kAspectSquare
                  : aspect == "fixed"      ? kAspectFixed
                  : aspect == "fixed-auto" ? kAspectFixedAuto
                                           : kAspectNone;
    if (!a["default-aspect-ratio"].empty()) read_float(a["default-aspect-ratio"], mAspectRatio);
    const std::string& type = a["type"];
    if (!type.empty()) {
        auto& creators = getTypeCreators();
        auto found = creators.find(type);
        // An unknown name, or a creator that returns null, leaves the window without a type, and
        // set-up goes on with the untyped size.
        if (found != creators.end() && found->second) {
            mCustomType.reset(found->second->create(this));
            if (mCustomType) {
                mCustomType->initialize(a);
                // A type that also implements the drawing traits serves as both. The traits then
                // refer to the object mCustomType owns, so they are not to be used after the type
                // is gone.
                if (auto* traits = dynamic_cast<IDrawingTraits*>(mCustomType.get()))
                    mDrawingTraits = traits;
            }
        }
    }
    // The sizes follow the screen, and for some types the aspect ratio read above.
    if (mCustomType) mCustomType->recalculateLimits();
    // The drawing starts at the default size while the window takes the maximum. This has to come
    // before the centre is read, because that subtracts half the window's width and height.
    const Size drawing = defaultSize();
    mDrawing.width = drawing.width;
    mDrawing.height = drawing.height;
    const Size window = maximumSize();
    moveAndSize(mX, mY, window.width, window.height);
    const std::string& center = a["center"];
    // The given point becomes the window's middle: a text worth 400 pixels and a window 200 wide
    // put mX at 300. A coordinate not named in the text keeps its value.
    if (const size_t at = center.find("x="); at != std::string::npos)
        mX = Units<long>::toPixels(center.substr(at + 2)) - mWidth / 2;
    if (const size_t at = center.find("y="); at != std::string::npos)
        mY = Units<long>::toPixels(center.substr(at + 2)) - mHeight / 2;
    mGuid = a["guid"];
}

void CustomWindow::preCreate() {
    Object::preCreate();
    // Unset coordinates become 0 before the properties are made, since their constructor takes the
    // current values as fallbacks.
    if (mX == kNotSet) mX = 0;
    if (mY == kNotSet) mY = 0;
    if (!mGuid.empty()) {
        // It follows the window's own fields, and saves them as they are when it goes.
        mProperties = std::make_unique<CustomWindowProperties>(mX, mY, mDrawing.width,
                                                               mDrawing.height, mGuid);
        // Metrics from another screen, or edited by hand, still give a drawing the type can
        // hold.
        const Size least = minimumSize(), most = maximumSize();
        // std::clamp needs its lower bound not to exceed the upper one, hence the inner min: a
        // minimum of 300 with a maximum of 200 holds the side at 200. The properties refer to
        // these same fields, so the corrected size is also the one saved later.
        setDrawingSize(std::clamp(mDrawing.width, std::min(least.width, most.width), most.width),
                       std::clamp(mDrawing.height, std::min(least.height, most.height),
                                  most.height));
        // The loaded coordinates are already in the fields, but only move passes them on to the
        // base class.
        move(mX, mY);
    }
    if (mCustomType) mCustomType->preCreate();
}

// mRegistered has to be set before updateMouseOverTracker, which returns at once without it; the
// tracker gets its first region here.
void CustomWindow::postCreate() {
    if (mAspectMode == kAspectFixedAuto) calculateAutoAspectRatio();
    if (getDockStyle() != 0) updateDockPosition();
    MouseOverTracker::Instance().Register(*this);
    mRegistered = true;
    updateMouseOverTracker();
    if (mCustomType) mCustomType->postCreate();
    Object::postCreate();
}

Rect CustomWindow::getClientRect() const {
    return mCustomType ? mCustomType->getClientRect() : Rect(0, 0, mWidth, mHeight);
}

void CustomWindow::setMinAlpha(float alpha) {
    if (mCustomType) mCustomType->setMinAlpha(alpha);
}

// 1.8 percent of the drawing's width, cut to whole pixels: a width of 300 gives 5.4, so 5.
long CustomWindow::getControlSpacingX() const { return long(float(mDrawing.width) * 0.018f); }

// The tracked region is offset by the window's position, so each move has to renew it.
void CustomWindow::move(long x, long y) {
    Object::move(x, y);
    updateMouseOverTracker();
}

void CustomWindow::notifySizeChanged() {
    flow();
    updateMouseOverTracker();
}

// Children hear of the new size before the base class lays them out.
void CustomWindow::flow() {
    preFlow();
    for (IFrameworkObject* child : mChildren) child->onParentSizeChanged();
    Object::flow();
}

// Forces the type to rebuild even if its bounds have not changed. A live drag calls draw alone and
// leaves the rebuilding to the release.
void CustomWindow::refresh() {
    if (mCustomType) mCustomType->dirty(true);
    draw();
}

void CustomWindow::setAlpha(float alpha, bool redraw) {
    mAlpha = alpha;
    if (redraw) redrawAlpha();
}

// Const, yet it stores the new origin in the mutable mDrawing. Call it rather than reading
// mDrawing.x or y, which may be left from an earlier size or dock. Undocked, a drawing 250 wide in
// a window 400 wide starts at 75.
Rect CustomWindow::getDrawingBounds() const {
    const Size most = maximumSize();
    switch (getDockStyle()) {
        case 0:
            mDrawing.x = (most.width - mDrawing.width) / 2;
            mDrawing.y = (most.height - mDrawing.height) / 2;
            break;
        case kDockTop:
            mDrawing.x = (most.width - mDrawing.width) / 2;
            mDrawing.y = 0;
            break;
        case kDockLeft:
            mDrawing.x = 0;
            mDrawing.y = (most.height - mDrawing.height) / 2;
            break;
        case kDockRight:
            mDrawing.x = most.width - mDrawing.width;
            mDrawing.y = (most.height - mDrawing.height) / 2;
            break;
        default:
            break;
    }
    return mDrawing;
}

void CustomWindow::setDrawingSize(long width, long height) {
    mDrawing.width = width;
    mDrawing.height = height;
    updateSizeToParentSizeRatio();
}

// The share of the main window along the docked direction: an undocked drawing 250 high in a main
// window 1000 high gives 0.25.
void CustomWindow::updateSizeToParentSizeRatio() {
    const Rect main = Rect::getMainWindowRect();
    const double along = isDockedHorizontal() ? double(main.width) : double(main.height);
    const double drawing = isDockedHorizontal() ? double(mDrawing.width) : double(mDrawing.height);
    // A main window of no size leaves the last ratio.
    if (along > 0) mSizeToParentRatio = drawing / along;
}

// The ratio is width over height, taken from children lying in a row or stacked in a column. Three
// children of 40 by 20 give 120 / 20 * 0.8 = 4.8 in a row and 40 / 60, about 0.67, in a column.
void CustomWindow::calculateAutoAspectRatio() {
    const bool horizontal = isDockedHorizontal();
    if (mChildren.empty()) {
        mAspectRatio = horizontal ? 10.0f : 0.1f;
        return;
    }
    long sumWidth = 0, sumHeight = 0, largestWidth = 0, largestHeight = 0;
    for (IFrameworkObject* child : mChildren) {
        const Rect r = child->getObjectRect();
        sumWidth += r.width;
        sumHeight += r.height;
        largestWidth = std::max(largestWidth, r.width);
        largestHeight = std::max(largestHeight, r.height);
    }
    // Children of no size give no ratio: the last one stays.
    if (horizontal) {
        if (largestHeight > 0) mAspectRatio = float(double(sumWidth) / double(largestHeight) * 0.8);
    } else if (sumHeight > 0) {
        mAspectRatio = float(largestWidth) / float(sumHeight);
    }
}

void CustomWindow::updateMouseOverTracker() {
    if (!mRegistered) return;
    // The drawing bounds are relative to the window, so the window's origin is added. The tracker
    // gets just the drawing, not the empty margin the window has around it.
    Rect region = getDrawingBounds();
    const Rect self = getObjectRect();
    region.x += self.x;
    region.y += self.y;
    MouseOverTracker::Instance().SetOccupiedRegion(*this, region);
}

// Writes only to the bound source and shows or hides nothing itself; without a bound source of
// bool it does nothing.
void CustomWindow::SetVisibility(bool visible) {
    if (DataSource<bool>* source = mVisibleBinding.getTypedSource()) source->setValue(visible);
}

bool CustomWindow::IsActivated() const { return mCustomType && mCustomType->isActive(); }

void CustomWindow::Hide() {
    // Set before the visibility changes, so that a hide set off by the source already finds the
    // flag; show clears it.
    if (mCustomType) mCustomType->setHiddenForBrushing(true);
    SetVisibility(false);
}

void CustomWindow::RestoreVisibility() {
    if (mCustomType && mCustomType->isPinned()) SetVisibility(true);
}

// A disabled window refuses activation, but Deactivate has no such test.
void CustomWindow::Activate() {
    if (!isEnabled()) return;
    for (IFrameworkObject* child : mChildren) child->onActivate();
    if (mCustomType) mCustomType->activate();
}

void CustomWindow::Deactivate() {
    for (IFrameworkObject* child : mChildren) child->onDeactivate();
    if (mCustomType) mCustomType->deactivate();
}

// Does nothing until the message that loading has finished. The brushing flag is cleared only
// after startShow, which can thus still tell a return from brushing from an ordinary show. An
// unpinned type is activated at once.
void CustomWindow::show() {
    if (!mLoaded) return;
    Object::show();
    showWindow();
    if (!mCustomType) return;
    mCustomType->startShow();
    mCustomType->setHiddenForBrushing(false);
    if (!mCustomType->isPinned()) Activate();
}

void CustomWindow::hide() {
    Object::hide();
    if (mCustomType) mCustomType->startHide();
}

void CustomWindow::notify(const std::string& message, Attributes& arguments) {
    if (getDockStyle() != 0) {
        const bool resized =
            message == Messages::kMainFrame_ResizeComplete || message == Messages::kMainFrame_Resize;
        // The dock position is updated while mSizeToParentRatio still holds the share from before
        // the resize; only then is the ratio renewed, so the order matters to an override that
        // uses it.
        if (resized || message == Messages::kMainFrame_ChangeScrollbars) updateDockPosition();
        if (resized) updateSizeToParentSizeRatio();
    }
    if (message == Messages::kShowModalDialog) {
        // Closing the dialog enables the window again but does not activate it.
        Deactivate();
        disable();
    } else if (message == Messages::kCloseModalDialog) {
        enable();
    } else if (message == Messages::kApplication_FinishedLoading) {
        mLoaded = true;
        if (DataSource<bool>* source = mVisibleBinding.getTypedSource())
            mInitialVisibility = source->getValue();
    }
    Object::notify(message, arguments);
}

// ---- the pointer

void CustomWindow::onMouseMove(const Point& p) {
    if (!mCustomType) return;
    const WindowPart part = mCustomType->hitTest(p);
    // The cursor is set only when the part changes. onMouseLeaving resets the part to kPartNone,
    // so coming back over the same part sets it again.
    if (part != mWindowPart) {
        mWindowPart = part;
        setCursor(part);
    }
    mCustomType->onMouseMove(p);
}

void CustomWindow::onMouseDown(const Point& p) {
    if (!mCustomType) return;
    const WindowPart part = mCustomType->hitTest(p);
    if (part == kPartMove) {
        beginMove();
    } else if (part >= kPartResizeFirst && part <= kPartResizeLast) {
        beginSize();
        setCursor(part);
    }
    // A press on the close part, or outside all parts, does not activate the type, though the type
    // still receives it.
    if (part != kPartClose && part != kPartNone) mCustomType->activate();
    mCustomType->onMouseDown(p);
}

void CustomWindow::onMouseDrag(const Point& p, long dx, long dy) {
    // Moving needs the deltas, so it is done here; the overload called next handles sizing and
    // skips it while a move is on.
    if (isMoving()) move(mX + dx, mY + dy);
    onMouseDrag(p);
}

void CustomWindow::onMouseDrag(const Point& p) {
    if (!mCustomType) return;
    if (isSizing() && !isMoving()) {
        long w = mDrawing.width, h = mDrawing.height;
        if (mAspectMode == kAspectSquare) {
            const Rect r = mCustomType->getResizeBounds();
            const float cx = float(r.x) + float(r.width) / 2, cy = float(r.y) + float(r.width) / 2;
            const float d = std::sqrt((cx - float(p.x)) * (cx - float(p.x)) +
                                      (cy - float(p.y)) * (cy - float(p.y)));
            // The pointer's distance from the centre is taken as half the new side: 130 away with
            // bounds 200 high gives 260 - 200, so both sides grow by 60.
            const long delta = long(2 * d) - r.height;
            w += delta;
            h += delta;
        } else if (mAspectMode == kAspectFixed || mAspectMode == kAspectFixedAuto) {
            const Rect r = mCustomType->getResizeBounds();
            const Size d = mCustomType->getDefaultSize();
            // The proportions come from the type's default size, not from mAspectRatio; a default
            // height of 0 counts as square.
            const float ratio = d.height != 0 ? float(d.width) / float(d.height) : 1.0f;
            const unsigned dock = getDockStyle();
            if (dock == kDockTop || dock == kDockBottom) {
                // The edge nearer to the pointer follows it. With x 100 and width 200, a pointer
                // at 90 gives a = 10 and b = 210, so w grows by 10; at 320 they are -220 and -20,
                // and w grows by 20.
                const long a = r.x - p.x, b = r.x + r.width - p.x;
                w = std::labs(a) < std::labs(b) ? w + a : w - b;
                if (ratio != 0) h = long(float(w) / ratio);
            } else if (dock == kDockLeft || dock == kDockRight) {
                const long a = r.y - p.y, b = r.y + r.height - p.y;
                h = std::labs(a) < std::labs(b) ? h + a : h - b;
                w = long(float(h) * ratio);
            }
        }
        // The minimum is applied last, so it wins if the limits cross.
        const Size most = mCustomType->getMaximumSize(), least = mCustomType->getMinimumSize();
        w = std::max(std::min(w, most.width), least.width);
        h = std::max(std::min(h, most.height), least.height);
        setDrawingSize(w, h);
        // Moving to the same place is not idle: it gives the tracker the region of the new size.
        if (getDockStyle() == 0)
            move(mX, mY);
        else
            updateDockPosition();
        draw();
    }
    mCustomType->onMouseDrag(p);
}

void CustomWindow::onMouseUp(const Point& p) {
    // This runs before endSize, so isSizing() still holds and the rebuild relies on refresh
    // forcing it.
    if (isSizing()) {
        notifySizeChanged();
        refresh();
    }
    // Both counters stop at 0, so a release that ends nothing is harmless.
    endMove();
    endSize();
    // Closing goes by where the button is released, not where it was pressed.
    if (mCustomType && mCustomType->hitTest(p) == kPartClose) SetVisibility(false);
    if (mCustomType) mCustomType->onMouseUp(p);
}

}  // namespace Vexlo::Lumivar::Framework
