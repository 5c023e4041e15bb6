/*
 * Paints a coloured backdrop window for its layout element: a positive state fills it behind the
 * documents, state 0 makes it a frame with an opening between the panels at the screen's edges.
 * Attributes are read first, create makes the window, and the message that loading has finished
 * sets the first state and shows it. From then on the data source drives the state, which is
 * stored as the preference. Both ways end in applyState, which picks the window's layer and
 * invalidates it for the paint event.
 */
#include "framework/mac/BackgroundWindow.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "framework/FrameworkServices.h"
#include "framework/controls/Drawer.h"
#include "framework/data/DataSource.h"
#include "framework/data/DataSourceNames.h"
#include "framework/data/DataSourceRegistry.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {

ObjectCreator<Background_Window> gBackgroundWindowCreator("background-window");

// Anchors are bits that may combine, while dock styles are compared whole; the values differ,
// right being 8 for one and 4 for the other.
constexpr unsigned kAnchorLeftFlag = 2, kAnchorTopFlag = 1, kAnchorRightFlag = 8;
constexpr unsigned kDockedTop = 1, kDockedLeft = 2, kDockedRight = 4;

template <typename T>
void read_decimal(const std::string& text, T& field) {
    if (text.empty()) return;
    std::istringstream in(text);
    long value = 0;
    if (in >> value) field = T(value);
}

// Its own group stands below the documents, so that a full window is behind everything.
constexpr CGWindowLevel kBehindDocumentsLevel = kCGNormalWindowLevel - 1;

}  // namespace

Background_Window::~Background_Window() {
    // The source and the event handler go first, so that neither calls into a window being
    // disposed of; the group goes after its member.
    if (IDataSource* source = getDataSource()) source->unregisterForChangeNotifications(this);
    removeWindowEventHandler();
    DisposeWindow(mWindow);
    mWindow = nullptr;
    if (mGroup) ReleaseWindowGroup(mGroup);
    mGroup = nullptr;
}

void Background_Window::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    const std::string& colour = a["color"];
    if (!colour.empty()) {
        std::istringstream in(colour);
        unsigned long value = 0;
        // Eight hex digits have alpha first: 80FF0000 is half-transparent red. Six digits leave
        // alpha at 0, which paints nothing visible.
        if (in >> std::hex >> value) mColour = value & 0xFFFFFFFFul;
    }
    read_decimal(a["padding"], mPadding);
    read_decimal(a["corner-radius"], mCornerRadius);
    read_decimal(a["drawer-corner-radius"], mDrawerCornerRadius);
    read_decimal(a["drag-threshold"], mDragThreshold);
    if (!a["no-background-window"].empty()) mNoBackgroundWindow = a["no-background-window"] == "yes";
    // Followed here, not by the object's own binding: that would be told the source's start
    // value at once and keep it as the preference before the stored one is read.
    mSourceName = mDataSourceName.empty() ? std::string(DataSourceNames::kBackgroundWindowSource)
                                          : mDataSourceName;
    mDataSourceName.clear();
}

void Background_Window::create() {
    const ::Rect available = main_screen_rect(false), region = main_screen_rect(true);
    // How far the available area lies inside the window's: a left edge at 60 in a region starting
    // at 0 gives 60.
    mLeftGap = std::max(0, available.left - region.left);
    mBottomGap = std::max(0, region.bottom - available.bottom);
    mRightGap = std::max(0, region.right - available.right);
    if (CreateNewWindow(kOverlayWindowClass, kAttributes, &region, &mWindow) != noErr)
        mWindow = nullptr;
    if (mWindow) {
        const EventTypeSpec paint{kEventClassWindow, kEventWindowPaint};
        installWindowEventHandler(1, &paint);
        if (CreateWindowGroup(kWindowGroupAttrMoveTogether | kWindowGroupAttrLayerTogether,
                              &mGroup) == noErr &&
            mGroup) {
            SetWindowGroupParent(mGroup, GetWindowGroupOfClass(kSimpleWindowClass));
            SetWindowGroup(mWindow, mGroup);
            SetWindowGroupLevel(mGroup, kBehindDocumentsLevel);
        }
    }
    Object::create();
    if (IDataSource* source = DataSourceRegistry::instance()->find(mSourceName))
        source->registerForChangeNotifications(this, false);
}

void Background_Window::notify(const std::string& message, Attributes& arguments) {
    if (message != Messages::kApplication_FinishedLoading) return Object::notify(message, arguments);
    // The attribute forces state 0, the frame, without looking at the stored preference.
    mState = mNoBackgroundWindow ? short(0) : short(background_window_preference());
    // The source tells the state from now on, so a change back to its start value is heard.
    if (auto* source = dynamic_cast<DataSource<short>*>(getDataSource())) source->setValue(mState);
    applyState();
    // Shown only once its state and layer are set, so that it does not first appear in the wrong
    // layer.
    if (mWindow) ShowWindow(mWindow);
    Object::notify(message, arguments);
}

void Background_Window::onSourceChanged(const IDataSource* source) {
    const auto* state = dynamic_cast<const DataSource<short>*>(source);
    if (!state) return;
    mState = state->getValue();
    set_background_window_preference(UInt8(mState));
    applyState();
    if (mWindow && IsWindowVisible(mWindow)) DrawWindowNow(mWindow);
}

void Background_Window::applyState() {
    if (!mWindow) return;
    // A full window goes into its own group below the documents. The frame goes into the floating
    // group above them, and its clear opening lets them show.
    if (mState != 0) {
        if (mGroup) SetWindowGroup(mWindow, mGroup);
        SendBehind(mWindow, nullptr);
    } else {
        SetWindowGroup(mWindow, GetWindowGroupOfClass(kFloatingWindowClass));
        // Above the documents, below the palettes it frames.
        SendBehind(mWindow, nullptr);
    }
    ::Rect port{0, 0, 0, 0};
    GetWindowPortBounds(mWindow, &port);
    InvalWindowRect(mWindow, &port);
}

OSStatus Background_Window::windowEventHandler(EventHandlerCallRef call, EventRef event) {
    if (GetEventClass(event) == kEventClassWindow && GetEventKind(event) == kEventWindowPaint) {
        CallNextEventHandler(call, event);
        Paint();
    }
    return eventNotHandledErr;
}

void Background_Window::Paint() {
    if (!mWindow) return;
    CGrafPtr port = GetWindowPort(mWindow);
    CGContextRef c = nullptr;
    // Past this point nothing may return early: the context has to be given back by
    // QDEndCGContext.
    if (QDBeginCGContext(port, &c) != noErr || !c) return;
    ::Rect bounds{0, 0, 0, 0};
    GetWindowPortBounds(mWindow, &bounds);
    PaintInto(c, CGFloat(bounds.right - bounds.left), CGFloat(bounds.bottom - bounds.top));
    QDEndCGContext(port, &c);
}

void Background_Window::PaintInto(CGContextRef c, CGFloat width, CGFloat height) {
    CGContextSetRGBFillColor(c, CGFloat((mColour >> 16) & 0xFF) / 255,
                             CGFloat((mColour >> 8) & 0xFF) / 255, CGFloat(mColour & 0xFF) / 255,
                             CGFloat((mColour >> 24) & 0xFF) / 255);
    const CGRect rect = CGRectMake(0, 0, width, height);
    if (mState > 0) {
        CGContextFillRect(c, rect);
        return;
    }
    // Wipes an earlier full fill, which would otherwise stay in the opening.
    CGContextClearRect(c, rect);
    CGMutablePathRef path = CGPathCreateMutable();
    CreatePath(path, rect);
    CGContextBeginPath(c);
    CGContextAddPath(c, path);
    // By the even-odd rule the opening, inside both the outer rectangle and the inner outline,
    // counts twice and stays clear.
    CGContextEOFillPath(c);
    CGPathRelease(path);
}

Rect Background_Window::getCompleteBounds(IFrameworkObject* container) {
    Rect r = container->getObjectRect();
    // Only the first drawer counts: a container 200 wide with a drawer 20 wide when closed gives
    // 220.
    for (IFrameworkObject* child : container->getChildren())
        if (auto* drawer = dynamic_cast<Drawer*>(child)) {
            r.width += drawer->getClosedWidth();
            break;
        }
    return r;
}

void Background_Window::CreatePath(CGMutablePathRef path, const CGRect& rect) {
    long mL = 0, mT = 0, mR = 0;
    for (IFrameworkObject* root : ItemFactory::instance()->roots()) {
        auto* container = dynamic_cast<Object*>(root);
        if (!container || container == this) continue;
        const Rect b = getCompleteBounds(container);
        const unsigned anchor = container->getAnchorStyle(), dock = container->getDockStyle();
        // Each side keeps the largest extent, not the sum: left panels 200 and 260 wide give 260.
        // An object anchored to several sides counts for each.
        if ((anchor & kAnchorLeftFlag) || dock == kDockedLeft) mL = std::max(mL, b.width);
        if ((anchor & kAnchorTopFlag) || dock == kDockedTop) mT = std::max(mT, b.height);
        if ((anchor & kAnchorRightFlag) || dock == kDockedRight) mR = std::max(mR, b.width);
    }
    // Added to the widest right-hand panel rather than compared with it; without such a source
    // nothing is added.
    if (auto* docked = dynamic_cast<DataSource<long>*>(
            DataSourceRegistry::instance()->find("docked-palettes-width")))
        mR += docked->getValue();

    const CGFloat W = rect.size.width, H = rect.size.height;
    const CGFloat P = CGFloat(mPadding), R = CGFloat(mCornerRadius), D = CGFloat(mDrawerCornerRadius);
    const CGFloat gL = CGFloat(mLeftGap), gB = CGFloat(mBottomGap), gR = CGFloat(mRightGap);
    // Edges of the opening, with y growing upward: gap 0, padding 10 and a panel 200 wide put xL
    // at 214; height 900 and a top panel 50 high put yT at 841.
    const CGFloat xL = gL + 4 + P + CGFloat(mL), yT = H + 1 - P - CGFloat(mT), xR = W - gR - CGFloat(mR);
    const float pi = float(M_PI);

    CGPathAddRect(path, nullptr, rect);
    // The opening's outline goes up the left side, across the top and down the right. Each arc has
    // to begin where the line before it ends.
    CGPathMoveToPoint(path, nullptr, 0, 0);
    CGPathAddLineToPoint(path, nullptr, gL, 0);
    CGPathAddLineToPoint(path, nullptr, gL, gB);
    CGPathAddLineToPoint(path, nullptr, xL - D, gB);
    // Centred left of xL, so it rounds the left column's own bottom corner, ending at (xL, gB +
    // D).
    CGPathAddArc(path, nullptr, xL - D, gB + D, D, -pi / 2, 0, false);
    CGPathAddLineToPoint(path, nullptr, xL, yT - R);
    // Centred inside the opening and run clockwise from 180 to 90 degrees, ending at (xL + R, yT).
    CGPathAddArc(path, nullptr, xL + R, yT - R, R, -pi, pi / 2, true);
    CGPathAddLineToPoint(path, nullptr, xR - R, yT);
    CGPathAddArc(path, nullptr, xR - R, yT - R, R, pi / 2, 0, true);
    CGPathAddLineToPoint(path, nullptr, xR, gB + R);
    CGPathAddArc(path, nullptr, xR + R, gB + R, R, -pi, -pi / 2, false);
    CGPathAddLineToPoint(path, nullptr, W - gR + R, gB);
    CGPathAddLineToPoint(path, nullptr, W - gR, 0);
    CGPathCloseSubpath(path);
}

}  // namespace Vexlo::Lumivar::Framework::Mac
