// The brush drawer on this platform: an overlay window of its own in the floating windows'
// group, painted with the drawer's grey rounded background and its shadow. Opening and closing
// slide one snapshot of the window through a temporary overlay window at 60 frames a second on
// an event-loop timer; the live window is resized once, while hidden, so the slide never lays
// out or draws the controls. A press outside the open drawer closes it through its source, and a
// press on the closed drawer's handle dragged out past it opens it the same way.
#pragma once

#include "framework/controls/Drawer.h"
#include "framework/mac/EventHandler.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Button;

class Drawer : public Framework::Drawer, public EventHandler {
public:
    static constexpr int kFramesPerSecond = 60;

    // The running slide.
    struct AnimationData {
        Drawer* owner = nullptr;
        float frameInterval = 0.1f;  // seconds
        float progress = 0;
        float step = 0;
        WindowRef overlay = nullptr;
        CGRect imageBounds = CGRectMake(0, 0, 0, 0);
        CGImageRef image = nullptr;  // owned
        float travel = 0;
        bool opening = false;
        EventLoopTimerRef timer = nullptr;
    };

    explicit Drawer(IFrameworkObject* parent);
    // The controls go first, then the slide and the window.
    ~Drawer() override;

    void create() override;
    void initializeAttributes(Attributes& attributes) override;
    void show() override;
    void hide() override;
    using Framework::Drawer::notify;
    void notify(const std::string& message, Attributes& arguments) override;
    void open() override;
    void close() override;

    WindowRef getWindowRef() override { return mWindow; }
    ControlRef getControlRef() override { return nullptr; }
    bool requiresEmbedding() override { return false; }
    OSStatus windowEventHandler(EventHandlerCallRef call, EventRef event) override;
    OSStatus applicationEventHandler(EventHandlerCallRef call, EventRef event) override;

    // The drawer's rectangle on the screen (global).
    ::Rect getContentBounds() const;
    // Shows a snapshot of the window in a new overlay over the content bounds and hides the
    // window; the snapshot is handed back.
    WindowRef replaceWithOverlay(CGImageRef& image);
    void startAnimation(WindowRef overlay, CGImageRef image, bool opening);
    static void animationTimer(EventLoopTimerRef timer, void* data);
    // The background and its shadow, into the window's port.
    void draw();
    void drawShadow(CGContextRef context);
    static void setShadowAlpha(CGContextRef context, float alpha);

    const AnimationData& getAnimation() const { return mAnimation; }
    // The toggle that shares the drawer's source, the handle a press and a drag pull the
    // closed drawer out by; null when the layout has none.
    Button* getHandle();

private:
    // The hidden window's whole content drawn afresh (its background and controls).
    void paintHidden();
    void finishAnimation();
    void disposeAnimation();

    WindowRef mWindow = nullptr;
    AnimationData mAnimation;
    // Whether a window point of the closed drawer lies on a button of its strip other than the
    // handle (a recent brush, a favourite): those take their own presses.
    bool onOtherButton(::Point where);

    // A press on the handle of the closed drawer: the drawer opens once the mouse, still down,
    // has moved out past the handle's right edge (global).
    bool mPulling = false;
    short mPullEdge = 0;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
