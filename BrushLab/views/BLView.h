// The Brush Creator's own view toolkit: a tree of rectangles in one window, each with nested
// show and enable states, drawing clipped so that no view paints under its opaque children,
// hit testing in the order the children were added, mouse-in and mouse-out, resize bindings
// and tool tips. Coordinates are the window's local ones.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/MacWindows.h"

class BLView {
public:
    // Visibility and enabled states: 0 on, 1 off because an ancestor is, 2 off on its own.
    enum : UInt8 { kOn = 0, kOffByAncestor = 1, kOffOwn = 2 };
    // Binding bytes: stretch horizontally, follow horizontal changes, stretch vertically,
    // follow vertical changes.
    enum { kStretchH = 0, kFollowH = 1, kStretchV = 2, kFollowV = 3 };

    BLView();
    explicit BLView(const Rect& r);
    virtual ~BLView();
    BLView(const BLView&) = delete;
    BLView& operator=(const BLView&) = delete;

    virtual void addView(BLView* view);
    virtual void removeView(BLView* view);
    virtual WindowRef getWindow();
    virtual void show(bool flag);
    virtual void enable(bool flag);
    virtual void getStructRgn(RgnHandle r);
    virtual void getOpaqueRgn(RgnHandle r);
    virtual void activate_event(bool active, bool b);
    virtual void update_event(RgnHandle clip);
    virtual bool mouse_up_event(EventRecord* e);
    virtual bool mouse_down_event(EventRecord* e);
    virtual void move(int dx, int dy);
    virtual void resize(int dx, int dy);
    virtual bool track_cursor(EventRecord* e);
    virtual void applyForeBackColor();
    virtual void ShowToolTip(Point p);
    virtual void activateSelf(bool) {}
    virtual void updateSelf() {}
    virtual void mouseUpSelf(EventRecord*) {}
    virtual bool mouseDownSelf(EventRecord*) { return true; }
    virtual void moveSelf(int dx, int dy);
    virtual void resizeSelf(int dx, int dy);
    virtual bool trackCursorSelf(EventRecord* e);
    virtual void create() {}
    virtual void putInside(BLView* parent);
    virtual void showSelf(bool) {}
    virtual void enableSelf(bool) {}
    virtual void showSuper(bool flag);
    virtual void enableSuper(bool flag);
    virtual void mouseIn() {}
    virtual void mouseOut() {}

    BLView* getSuperView() const { return mParent; }
    BLView* getTopView();
    bool isVisible() const { return mVisible == kOn; }
    bool isEnabled() const { return mEnabled == kOn; }
    bool isActive() const { return mActive; }
    UInt8 visibilityState() const { return mVisible; }
    UInt8 enabledState() const { return mEnabled; }
    const Rect& getViewRect() const { return mRect; }
    UInt8* getBindings() { return mBindings; }
    void setOpaque(bool opaque) { mOpaque = opaque; }
    bool isOpaque() const { return mOpaque; }
    void setClipChildren(bool clip) { mClipChildren = clip; }
    void invalidate();
    void invalidate(const Rect& r);
    // A copy of a Pascal string; null clears.
    void setToolTip(const unsigned char* text);
    // Item index of string list list.
    void setToolTip(short list, short index);
    const unsigned char* toolTip() const { return mToolTip; }
    // Paints what lies behind a transparent view within r, which it consumes.
    void drawBackOrder(RgnHandle r);
    const std::vector<BLView*>& children() const { return mChildren; }

    static BLView* sLastMousedView;

protected:
    // The union of the visible children's opaque regions.
    void getChildsOpaqueRgn(RgnHandle r);
    // The first visible child containing p, or null.
    BLView* hitChild(Point p) const;

    Rect mRect{0, 0, 0, 0};
    std::vector<BLView*> mChildren;
    BLView* mParent = nullptr;
    UInt8 mVisible = kOn;
    UInt8 mEnabled = kOn;
    bool mActive = false;
    bool mOpaque = true;
    UInt8 mBindings[4] = {0, 0, 0, 0};
    bool mClipChildren = true;
    unsigned char* mToolTip = nullptr;
    RgnHandle mUpdateRgn = nullptr;
};

// The root of a tree, bound to a window it does not own: its rectangle is the window's port
// bounds, its background the dialog background.
class BLWindow : public BLView {
public:
    explicit BLWindow(WindowRef window);
    ~BLWindow() override;
    WindowRef getWindow() override { return mWindow; }
    // Routes the window's content clicks (in window coordinates), pointer moves and drawing to
    // the tree; after each drawing while the window is active the next waiting preview is
    // scheduled.
    void installEventHandler();
    void update_event(RgnHandle clip) override;
    void applyForeBackColor() override;
    void updateSelf() override;

protected:
    WindowRef mWindow;

private:
    EventHandlerRef mHandler = nullptr;
};
