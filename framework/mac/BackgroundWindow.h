// The see-through window that covers the main screen below the menu bar and paints a plain
// colour behind the framework's palettes. Full (state above 0) it fills the whole screen and
// stays behind every other window, documents included; framed it fills only the margins where
// palettes and the brush drawer dock, leaves a rounded area in the middle clear and floats above
// the documents, which show through. It follows a short data source (the document window's
// "background-window-source"); the state is kept in the preference record across runs.
#pragma once

#include "framework/mac/EventHandler.h"
#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Background_Window : public Object, public EventHandler {
public:
    static constexpr WindowAttributes kAttributes =
        kWindowHideOnSuspendAttribute | kWindowDoesNotCycleAttribute;

    explicit Background_Window(IFrameworkObject* parent) : Object(parent) {}
    ~Background_Window() override;

    void create() override;
    void initializeAttributes(Attributes& attributes) override;
    using Object::notify;
    void notify(const std::string& message, Attributes& arguments) override;
    void onSourceChanged(const IDataSource* source) override;

    WindowRef getWindowRef() override { return mWindow; }
    ControlRef getControlRef() override { return nullptr; }
    bool requiresEmbedding() override { return false; }
    OSStatus windowEventHandler(EventHandlerCallRef call, EventRef event) override;

    // Paints the window's port in the current state.
    void Paint();
    // Fills a context of size width x height (origin bottom left, y up) as the window shows.
    void PaintInto(CGContextRef context, CGFloat width, CGFloat height);
    // Adds the window rectangle and, inside it, the clear area's outline.
    void CreatePath(CGMutablePathRef path, const CGRect& rect);
    // A container's rectangle, widened by the closed width of its first drawer child.
    static Rect getCompleteBounds(IFrameworkObject* container);

    short getState() const { return mState; }
    unsigned long getColour() const { return mColour; }
    long getPadding() const { return mPadding; }
    bool hasNoBackgroundWindow() const { return mNoBackgroundWindow; }
    WindowGroupRef getGroup() const { return mGroup; }

private:
    void applyState();

    unsigned long mColour = 0xFFFFFFFFul;
    long mPadding = 7;
    long mCornerRadius = 8;
    long mDrawerCornerRadius = 15;
    long mDragThreshold = 15;
    bool mNoBackgroundWindow = false;
    WindowRef mWindow = nullptr;
    WindowGroupRef mGroup = nullptr;
    long mLeftGap = 0, mBottomGap = 0, mRightGap = 0;
    short mState = 1;
    std::string mSourceName;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
