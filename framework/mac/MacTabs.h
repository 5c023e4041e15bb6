// The tab strip on this platform: a user pane in its parent's window that draws the strip and
// its tabs (36 pixels apart from 10 pixels in, the selected one drawn last and raised), switches
// the category on a click in its top 41 pixels, and shows the category's name in a help tag
// while the pointer is over a tab. When the tabs do not all fit its width, arrows at both ends
// of the strip page through them and the selected tab is kept in view.
#pragma once

#include "framework/controls/Tabs.h"
#include "framework/mac/EventHandler.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Tabs : public Framework::Tabs, public EventHandler {
public:
    static constexpr int kStripHeight = 41;
    static constexpr int kFirstTab = 10;
    static constexpr int kTabPitch = 36;
    static constexpr int kArrowWidth = 16;

    explicit Tabs(IFrameworkObject* parent) : Framework::Tabs(parent) {}
    ~Tabs() override;

    void create() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::Tabs::moveAndSize;
    Point getChildOffset() const override { return Point{mX, mY}; }
    void onParentSizeChanged() override;
    void setSelectedTab(short index) override;

    WindowRef getWindowRef() override;
    ControlRef getControlRef() override { return mControl; }
    bool requiresEmbedding() override { return false; }
    OSStatus windowEventHandler(EventHandlerCallRef call, EventRef event) override;

    void onDraw();
    void DrawTab(CGContextRef context, CGFloat x, CGFloat y);
    void DrawSelectedTab(CGContextRef context, CGFloat x, CGFloat y);
    void DrawIcon(CGContextRef context, short index, CGFloat x, CGFloat y);
    // A press at h (local to the window): the tab there becomes the category.
    void onClick(::Point where);
    // Where the last hit test found a press, for the click's one action.
    void notePress(::Point where) { mPressedAt = where; }
    ::Point pressedAt() const { return mPressedAt; }
    // The tab under h, or -1 (an arrow is no tab).
    int tabAt(short h) const;
    // -1 for the left arrow under h, 1 for the right one, 0 for none.
    int arrowAt(short h) const;
    // Pages the shown tabs one strip's worth toward the start (-1) or the end (1).
    void scroll(int direction);

    // The tabs in view: whether arrows are needed, the first shown, how many, and the left edge
    // (local to the window) of a shown tab's slot.
    bool scrolls() const { return shownCount() < mTabCount; }
    int getFirstShown() const { return mFirstShown; }
    int shownCount() const;
    bool isShown(int index) const {
        return index >= mFirstShown && index < mFirstShown + shownCount();
    }
    long tabLeft(int index) const;

    int getTabCount() const { return mTabCount; }
    int getSelectedTab() const { return mSelectedTab; }
    bool isTagShown() const { return mTagShown; }

private:
    void keepShown(int index);
    void drawArrow(CGContextRef context, int direction, CGFloat x0, CGFloat y);
    void invalidate() override;

    int mTabCount = 0;
    int mFirstShown = 0;
    int mSelectedTab = 0;
    ControlRef mControl = nullptr;
    bool mTagShown = false;
    ::Point mPressedAt{0, 0};
};

}  // namespace Vexlo::Lumivar::Framework::Mac
