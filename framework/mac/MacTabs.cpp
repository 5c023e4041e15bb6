/*
 * Shows the brush categories as a strip of icon tabs on top of a panel, inside a toolbox user
 * pane, and switches category on a click. When the tabs do not fit, the strip pages between two
 * arrows and mFirstShown is the first tab in view; drawing, clicks and help tags all take their
 * positions from shownCount and tabLeft or tabAt, so these must change together. A press passes
 * through hit_pane, which stores the point, to track_pane, which hands it to onClick. Mouse moves
 * arrive separately through the window handler and show or hide a help tag. Counts, names, icons
 * and the switch itself come from drawer_brush_services, whose entries may be null.
 */
#include "framework/mac/MacTabs.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/KVCharacters.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/DrawerBrushes.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/DrawerDrag.h"
#include "platform/cf/CFBase.h"
#include "platform/ui/Controls.h"
#include "platform/ui/HelpTags.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {

ObjectCreator<Tabs> gTabsCreator("tabs");

constexpr int kIconSide = 30;
constexpr ControlPartCode kTabPart = 129;

void grey_fill(CGContextRef c, int grey) {
    CGContextSetGrayFillColor(c, CGFloat(grey) / 255.0, 1);
}
void grey_stroke(CGContextRef c, int grey) {
    CGContextSetGrayStrokeColor(c, CGFloat(grey) / 255.0, 1);
}

// The object is found through the control's reference; a null reference, as left by the
// destructor, draws nothing.
void draw_pane(ControlRef control, ControlPartCode) {
    if (auto* tabs = reinterpret_cast<Tabs*>(GetControlReference(control))) tabs->onDraw();
}

// A hit test only answers the part: it is asked again while a click is tracked, so a click
// acting here would page the arrows two strips at once.
ControlPartCode hit_pane(ControlRef control, ::Point where) {
    auto* tabs = reinterpret_cast<Tabs*>(GetControlReference(control));
    if (!tabs) return kTabPart;
    // Below the strip is the panel, which takes no click.
    if (where.v > tabs->getObjectRect().y + Tabs::kStripHeight) return kControlNoPart;
    // Kept for track_pane, which reads it back through pressedAt and ignores the point it is
    // passed itself.
    tabs->notePress(where);
    return kTabPart;
}

// The click acts once, at the press the hit test before it saw, in the pane's own coordinates;
// the press is then followed to its release, which is the click's too.
ControlPartCode track_pane(ControlRef control, ::Point, ControlActionUPP) {
    auto* tabs = reinterpret_cast<Tabs*>(GetControlReference(control));
    if (tabs) tabs->onClick(tabs->pressedAt());
    // Waits for the button to come up or the tracking to be cancelled; other results, such as a
    // drag, go round again. An error also ends the loop, so a failing call cannot keep it turning.
    for (;;) {
        ::Point at;
        MouseTrackingResult result = kMouseTrackingMouseUp;
        if (TrackMouseLocation(nullptr, &at, &result) != noErr) break;
        if (result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled) break;
    }
    return kTabPart;
}

}  // namespace

// The handler goes first, so no mouse move reaches an object being torn down. The reference is
// cleared before the control is disposed of, so a pane procedure called during disposal finds null
// instead of this object.
Tabs::~Tabs() {
    removeWindowEventHandler();
    if (mTagShown) HMHideTag();
    if (mControl) {
        SetControlReference(mControl, 0);
        DisposeControl(mControl);
    }
    mControl = nullptr;
}

WindowRef Tabs::getWindowRef() {
    auto* parent = getParent<IMacObject>();
    return parent ? parent->getWindowRef() : nullptr;
}

void Tabs::create() {
    const DrawerBrushServices& s = drawer_brush_services();
    mTabCount = s.category_count ? s.category_count() : 0;
    mSelectedTab = s.category_selected ? s.category_selected() : 0;
    mFirstShown = 0;
    // Needs the tab count and selection read above, and scrolls the strip so that the selected tab
    // is in view from the start.
    keepShown(mSelectedTab);
    WindowRef window = getWindowRef();
    const ::Rect bounds{short(mY), short(mX), short(mY + mHeight), short(mX + mWidth)};
    // Without a window, or if the pane cannot be made, mControl is null and the set-up below is
    // skipped; the base class's create still runs.
    if (!window || CreateUserPaneControl(window, &bounds, kControlSupportsEmbedding, &mControl) != noErr)
        mControl = nullptr;
    if (mControl) {
        ControlUserPaneDrawUPP paint = NewControlUserPaneDrawUPP(draw_pane);
        SetControlData(mControl, kControlEntireControl, kControlUserPaneDrawProcTag, sizeof paint,
                       &paint);
        ControlUserPaneHitTestUPP hit = NewControlUserPaneHitTestUPP(hit_pane);
        SetControlData(mControl, kControlEntireControl, kControlUserPaneHitTestProcTag, sizeof hit,
                       &hit);
        ControlUserPaneTrackingUPP track = NewControlUserPaneTrackingUPP(track_pane);
        SetControlData(mControl, kControlEntireControl, kControlUserPaneTrackingProcTag, sizeof track,
                       &track);
        static const EventTypeSpec events[] = {
            {kEventClassMouse, kEventMouseMoved},
            {kEventClassWindow, kEventWindowCursorChange},
        };
        installWindowEventHandler(UInt32(std::size(events)), events);
        // From here on the pane procedures can find this object; before it they meet a null
        // reference and do nothing with it.
        SetControlReference(mControl, long(reinterpret_cast<intptr_t>(this)));
        // Makes the pane visible without drawing it at once.
        SetControlVisibility(mControl, true, false);
    }
    Object::create();
}

void Tabs::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    // The number of tabs that fit depends on the new width, so the scroll position is settled
    // after the base class has stored it, and even when there is no control.
    keepShown(mSelectedTab);
    if (!mControl) return;
    SizeControl(mControl, short(mWidth), short(mHeight));
    MoveControl(mControl, short(mX), short(mY));
}

void Tabs::onParentSizeChanged() {
    Framework::Tabs::onParentSizeChanged();
    // Runs the current rectangle through moveAndSize again, so that the pane and the scroll
    // position follow it.
    moveAndSize(mX, mY, mWidth, mHeight);
}

// All tabs, if they fit without arrows; otherwise as many whole tabs as fit between the arrows,
// and at least one, so that paging always moves. If the pitch were 40, the first offset 10 and an
// arrow 20 wide, ten tabs would need 410; a width of 300 would then show (300 - 40) / 40 = 6.
int Tabs::shownCount() const {
    if (kFirstTab + kTabPitch * mTabCount <= mWidth) return mTabCount;
    return std::max(1, int((mWidth - 2 * kArrowWidth) / kTabPitch));
}

long Tabs::tabLeft(int index) const {
    if (!scrolls()) return mX + kFirstTab + kTabPitch * index;
    // The shown tabs centred between the two arrows.
    const long spare = mWidth - 2 * kArrowWidth - kTabPitch * shownCount();
    // With those same figures 300 - 40 - 240 leaves 20 spare, so 10 go on each side and the first
    // shown tab starts at mX + 30. An index before mFirstShown lands further left, so callers draw
    // only shown tabs.
    return mX + kArrowWidth + std::max(0L, spare / 2) + kTabPitch * (index - mFirstShown);
}

int Tabs::tabAt(short h) const {
    // Without arrows the result is not limited to existing tabs: a point past the last one gives
    // an index of mTabCount or more, and truncation towards zero gives tab 0 for a point less than
    // one pitch before the first. Callers check the range themselves.
    if (!scrolls()) return int(std::trunc(double(h - kFirstTab - mX) / double(kTabPitch)));
    if (arrowAt(h) != 0) return -1;
    const long from = tabLeft(mFirstShown);
    // The spare room before the first tab belongs to no tab; the test also keeps the division
    // below from seeing a negative distance.
    if (h < from) return -1;
    const int slot = int((h - from) / kTabPitch);
    return slot < shownCount() ? mFirstShown + slot : -1;
}

// The result doubles as the direction for scroll: -1 for the left arrow, 1 for the right, 0 for
// neither or when all tabs fit.
int Tabs::arrowAt(short h) const {
    if (!scrolls()) return 0;
    if (h >= mX && h < mX + kArrowWidth) return -1;
    if (h >= mX + mWidth - kArrowWidth && h < mX + mWidth) return 1;
    return 0;
}

// Moves by a whole page but stops where the last page is still full. With 10 tabs and 6 shown the
// last start is 4, so a step right from 0 goes to 4, not 6.
void Tabs::scroll(int direction) {
    const int last = std::max(0, mTabCount - shownCount());
    mFirstShown = std::clamp(mFirstShown + direction * shownCount(), 0, last);
}

// Scrolls no further than needed: with 6 shown from 0, index 7 makes the first tab 2. An index
// outside the tabs changes nothing.
void Tabs::keepShown(int index) {
    if (index < 0 || index >= mTabCount) return;
    if (index < mFirstShown) mFirstShown = index;
    else if (index >= mFirstShown + shownCount()) mFirstShown = index - shownCount() + 1;
    // Matters when the strip has grown: with more tabs fitting, the old start may leave a gap at
    // the end, and once all fit the start must be 0.
    mFirstShown = std::clamp(mFirstShown, 0, std::max(0, mTabCount - shownCount()));
}

// Only records the tab and brings it into view; it neither calls switch_category nor asks for a
// redraw.
void Tabs::setSelectedTab(short index) {
    mSelectedTab = index;
    keepShown(index);
}

void Tabs::invalidate() {
    if (WindowRef window = getWindowRef()) {
        const ::Rect r{short(mY), short(mX), short(mY + mHeight), short(mX + mWidth)};
        InvalWindowRect(window, &r);
    }
}

void Tabs::onClick(::Point where) {
    // The arrows are asked before the tabs. At either end the page cannot move, and then nothing
    // is redrawn.
    if (const int direction = arrowAt(where.h)) {
        const int before = mFirstShown;
        scroll(direction);
        if (mFirstShown != before) invalidate();
        return;
    }
    const int index = tabAt(where.h);
    // This is the range check tabAt leaves to its callers. A click on the selected tab is dropped
    // too, so its category is not switched again.
    if (index < 0 || index >= mTabCount || index == mSelectedTab) return;
    // Set before the service is called, so code run by the switch already sees the new tab. A
    // clicked tab is in view already and needs no scrolling.
    mSelectedTab = index;
    // The category changes; the brush stays until a variant is chosen.
    if (auto change = drawer_brush_services().switch_category) change(short(index));
    invalidate();
}

// ---- drawing

void Tabs::onDraw() {
    WindowRef window = getWindowRef();
    if (!window) return;
    CGrafPtr port = GetWindowPort(window);
    ::Rect portBounds;
    GetPortBounds(port, &portBounds);
    CGContextRef c = nullptr;
    // Once this succeeds the port must be given back by QDEndCGContext, so no path below may
    // return before it.
    if (QDBeginCGContext(port, &c) != noErr || !c) return;
    const CGFloat H = CGFloat(portBounds.bottom - portBounds.top);
    const CGFloat x0 = CGFloat(mX), w = CGFloat(mWidth), h = CGFloat(mHeight);
    // The object's y runs down from the top of the port while the context's runs up from the
    // bottom. With a port 400 high, mY = 50 and a height of 200, the object's bottom is at 400 -
    // 250 = 150. yb is that bottom, yt the lower edge of the strip, and yl the line one unit below
    // it on which the tabs stand.
    const CGFloat yb = H - CGFloat(mY + mHeight);
    const CGFloat yt = yb + h - kStripHeight, yl = yt - 1;
    CGContextSetLineWidth(c, 1);
    grey_fill(c, 241);
    CGContextFillRect(c, CGRectMake(x0, yt, w, kStripHeight));
    grey_stroke(c, 252);
    CGContextStrokeRect(c, CGRectMake(x0 + 2, yb + 2, w - 4, yl - yb - 4));
    // The panel's outline, its edges on half pixels.
    grey_stroke(c, 195);
    const CGFloat l = x0 + 0.5, r = x0 + w - 0.5, b = yb + 0.5, t = yl + 1.5, k = 3;
    CGContextBeginPath(c);
    // Starts halfway up the left side, so that each of the four corner arcs joins straight lines
    // on both sides.
    CGContextMoveToPoint(c, l, (b + t) / 2);
    CGContextAddArcToPoint(c, l, t, (l + r) / 2, t, k);
    CGContextAddArcToPoint(c, r, t, r, (b + t) / 2, k);
    CGContextAddArcToPoint(c, r, b, (l + r) / 2, b, k);
    CGContextAddArcToPoint(c, l, b, l, (b + t) / 2, k);
    CGContextClosePath(c);
    CGContextStrokePath(c);
    grey_stroke(c, 255);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, x0 + 3, yl);
    CGContextAddLineToPoint(c, x0 + w - 3, yl);
    CGContextStrokePath(c);
    // The selected tab is left for last: its outline runs 6 units past its left and right edges
    // and must lie over its neighbours and the panel's edge.
    for (int i = mFirstShown; i < mTabCount && isShown(i); ++i) {
        if (i == mSelectedTab) continue;
        const CGFloat x = CGFloat(tabLeft(i));
        DrawTab(c, x, yl);
        DrawIcon(c, short(i), x, yl);
    }
    if (scrolls()) {
        drawArrow(c, -1, x0, yl);
        drawArrow(c, 1, x0, yl);
    }
    // Paging with the arrows can move the selected tab out of view, and then it is not drawn. Its
    // icon sits one unit higher than the others.
    if (isShown(mSelectedTab) && mSelectedTab < mTabCount) {
        const CGFloat x = CGFloat(tabLeft(mSelectedTab));
        DrawSelectedTab(c, x, yl);
        DrawIcon(c, short(mSelectedTab), x, yl + 1);
    }
    CGContextFlush(c);
    QDEndCGContext(port, &c);
}

// A triangle pointing out of the strip's end, pale when there is nothing more that way.
void Tabs::drawArrow(CGContextRef c, int direction, CGFloat x0, CGFloat y) {
    // With 10 tabs, 6 shown and the first at 4, the right arrow compares 4 + 6 with 10 and is
    // pale, while the left one is dark.
    const bool more = direction < 0 ? mFirstShown > 0 : mFirstShown + shownCount() < mTabCount;
    const CGFloat mid = direction < 0 ? x0 + kArrowWidth / 2.0 : x0 + mWidth - kArrowWidth / 2.0;
    const CGFloat cy = y + 20, half = 5;
    grey_fill(c, more ? 90 : 200);
    CGContextBeginPath(c);
    // The sign of direction mirrors the shape: the base lies 4 units behind the middle and the tip
    // 4 ahead of it.
    CGContextMoveToPoint(c, mid - direction * half * 0.8, cy - half);
    CGContextAddLineToPoint(c, mid + direction * half * 0.8, cy);
    CGContextAddLineToPoint(c, mid - direction * half * 0.8, cy + half);
    CGContextClosePath(c);
    CGContextFillPath(c);
}

// x is the tab's left edge and y the line it stands on. The outline goes up the left side, round
// both top corners and down the right, and is left open at the bottom.
void Tabs::DrawTab(CGContextRef c, CGFloat x, CGFloat y) {
    grey_fill(c, 247);
    CGContextFillRect(c, CGRectMake(x + 1, y + 2, 34, 36));
    grey_fill(c, 236);
    CGContextFillRect(c, CGRectMake(x + 2, y + 2, 32, 25));
    grey_stroke(c, 255);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, x, y + 0.5);
    CGContextAddLineToPoint(c, x + 36, y + 0.5);
    CGContextStrokePath(c);
    grey_stroke(c, 195);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, x, y + 1.5);
    CGContextAddLineToPoint(c, x, y + 36.5);
    CGContextAddArc(c, x + 3, y + 36.5, 3, M_PI, M_PI / 2, 1);
    CGContextAddLineToPoint(c, x + 33, y + 39.5);
    CGContextAddArc(c, x + 33, y + 36.5, 3, M_PI / 2, 0, 1);
    CGContextAddLineToPoint(c, x + 36, y + 1.5);
    CGContextStrokePath(c);
}

void Tabs::DrawSelectedTab(CGContextRef c, CGFloat x, CGFloat y) {
    grey_fill(c, 255);
    CGContextFillRect(c, CGRectMake(x + 1, y + 2, 34, 38));
    grey_fill(c, 248);
    CGContextFillRect(c, CGRectMake(x + 2, y - 1, 32, 28));
    // Over the panel's edge below the tab.
    CGContextFillRect(c, CGRectMake(x - 2, y - 1, 40, 3));
    grey_stroke(c, 195);
    CGContextBeginPath(c);
    // The outline begins and ends at y + 1.5, the height of the panel's top line, and curves
    // outwards at both feet to run into it. Its top is at y + 41.5, two units above an unselected
    // tab.
    CGContextMoveToPoint(c, x - 6, y + 1.5);
    CGContextAddArc(c, x - 3, y + 4.5, 3, -M_PI / 2, 0, 0);
    CGContextAddLineToPoint(c, x, y + 38.5);
    CGContextAddArc(c, x + 3, y + 38.5, 3, M_PI, M_PI / 2, 1);
    CGContextAddLineToPoint(c, x + 33, y + 41.5);
    CGContextAddArc(c, x + 33, y + 38.5, 3, M_PI / 2, 0, 1);
    CGContextAddLineToPoint(c, x + 36, y + 4.5);
    CGContextAddArc(c, x + 39, y + 4.5, 3, M_PI, 3 * M_PI / 2, 0);
    CGContextStrokePath(c);
}

void Tabs::DrawIcon(CGContextRef c, short index, CGFloat x, CGFloat y) {
    auto icon = drawer_brush_services().category_icon;
    const std::vector<UInt32>* pixels = icon ? icon(index) : nullptr;
    // A tab whose category has no icon stays blank.
    if (!pixels) return;
    if (CGImageRef image = image_of_pixels(*pixels, kIconSide)) {
        CGContextDrawImage(c, CGRectMake(x + 2, y + 4, kIconSide, kIconSide), image);
        // The image is made anew for each draw and released here.
        CGImageRelease(image);
    }
}

// ---- the pointer

OSStatus Tabs::windowEventHandler(EventHandlerCallRef, EventRef event) {
    // Each path through this handler returns eventNotHandledErr, so the window's other handlers
    // still get the moves and cursor changes.
    if (!mControl || !getVisibility()) return eventNotHandledErr;
    const UInt32 cls = GetEventClass(event), kind = GetEventKind(event);
    if (cls == kEventClassWindow && kind == kEventWindowCursorChange) {
        set_arrow_cursor();
        return eventNotHandledErr;
    }
    if (cls != kEventClassMouse || kind != kEventMouseMoved) return eventNotHandledErr;
    WindowRef window = getWindowRef();
    ::Point global{0, 0};
    ::Rect content;
    if (!window ||
        GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof global,
                          nullptr, &global) != noErr ||
        GetWindowBounds(window, kWindowContentRgn, &content) != noErr)
        return eventNotHandledErr;
    // Taking off the content area's corner turns the global point into the window coordinates that
    // mX, mY and tabAt use.
    const ::Point local{short(global.v - content.top), short(global.h - content.left)};
    const int index = tabAt(local.h);
    // Needed besides the index, because tabAt can name a tab for a point outside the object's own
    // width.
    const bool inside = local.h >= mX && local.h < mX + mWidth && local.v >= mY;
    auto name = drawer_brush_services().category_name;
    if (inside && index >= 0 && index < mTabCount && local.v - mY < kStripHeight && name) {
        HMHelpContentRec tag;
        tag.version = kMacHelpVersion;
        tag.tagSide = kHMDefaultSide;
        const short left = short(tabLeft(index));
        // The hot area is the tab's rectangle turned back into global coordinates by adding the
        // content corner again.
        tag.absHotRect = ::Rect{short(mY + content.top), short(left + content.left),
                                short(mY + 39 + content.top), short(left + kTabPitch + content.left)};
        tag.content[kHMMinimumContentIndex].contentType = kHMCFStringContent;
        tag.content[kHMMinimumContentIndex].tagCFString =
            CFStringCreateWithWideString(name(short(index)));
        tag.content[kHMMaximumContentIndex].contentType = kHMNoContent;
        HMDisplayTag(&tag);
        // The string is created here for each tag and released once the display call has returned.
        CFRelease(tag.content[kHMMinimumContentIndex].tagCFString);
        // Remembered so that the tag is hidden once when the pointer leaves the tabs, and by the
        // destructor if it is still up.
        mTagShown = true;
    } else if (mTagShown) {
        HMHideTag();
        mTagShown = false;
    }
    return eventNotHandledErr;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
