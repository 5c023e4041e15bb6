// The button of the layout files' "button" element on this platform: a push button, a bevel
// button or a user pane the button draws itself (iconic: background, picture, caption, overlay,
// badge). It tracks the mouse over the pane through a tracking region of its window, runs the
// click-and-hold timer on the main event loop, starts a drag once the mouse has moved 10 pixels
// from the press and turns a second quick press into a double click.
#pragma once

#include "framework/controls/Button.h"
#include "framework/mac/EventHandler.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Button : public Framework::Button, public EventHandler {
public:
    // How far the mouse moves from the press, across or down, before a drag starts.
    static constexpr int kDragThreshold = 10;

    explicit Button(IFrameworkObject* parent);
    // Disposes of the control, the hold timer and the tracking region.
    ~Button() override;

    using Framework::Button::create;
    void create() override;
    void initializeAttributes(Attributes& attributes) override;
    void show() override;
    void hide() override;
    void enable() override;
    void disable() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::Button::moveAndSize;
    void onParentSizeChanged() override;
    void updateBounds() override;
    Size measureCaption() override;
    // A new caption shows at once.
    void setCaption(const std::wstring& caption) override;
    void invalidate() override;
    long getDefaultNormalWidth() const override;
    long getDefaultNormalHeight() const override;
    long getDefaultSmallWidth() const override { return 30; }
    long getDefaultSmallHeight() const override { return 30; }
    long getDefaultToolboxWidth() const override { return 48; }
    long getDefaultToolboxHeight() const override { return 34; }

    void startHoldTimer() override;
    void stopHoldTimer() override;
    void updatePicture() override;
    void createCropImage() override;
    void createThumbnailOutlines() override;
    void directDispatch(ButtonDirectEvent event) override { directDispatch(event, nullptr); }
    // The mouse event, when given, says the press's click count.
    void directDispatch(ButtonDirectEvent event, EventRef mouseEvent);
    void postDestroyButton() override { delete this; }
    void setButtonAsDragSubviewTarget() override;

    // IMacObject
    WindowRef getWindowRef() override;
    ControlRef getControlRef() override { return mControl; }
    bool requiresEmbedding() override { return false; }

    OSStatus controlEventHandler(EventHandlerCallRef call, EventRef event) override;
    OSStatus windowEventHandler(EventHandlerCallRef call, EventRef event) override;

    // Draws an iconic button: into the view's context when given, else into its window's port.
    void onDraw(CGContextRef context);
    // The picture of a rounded crop of the picture to the control's size; null when a step fails.
    NativePicture* createCropImage(const NativePicture* picture);
    // Shows the button pressed while a drag it stands for runs (or lets it go), and draws it.
    void SetButtonHold(bool hold);
    // Whether the point (window coordinates) hits the badge's corner.
    bool PtInBadgeRect(::Point where) const;

    const ::Rect& getControlRect() const { return mControlRect; }
    bool isHoldTimerRunning() const { return mHoldTimer != nullptr; }
    bool isHeld() const { return mHeld; }
    MouseTrackingRef getTrackingRegion() const { return mTrackingRegion; }
    NativePicture* getOutline(int index) const { return mOutlines[index]; }

private:
    static void holdTimerFired(EventLoopTimerRef timer, void* data);
    void updateTrackingRegion();
    void drawBitmap(CGContextRef context, CGImageRef image, long portHeight,
                    ImageAlignOptions align, float margin);
    // The mouse location of the event in the control's window coordinates; false without one.
    bool windowPoint(EventRef event, ::Point* where);
    void dispatchTo(ButtonDirectEvent event, EventRef mouseEvent, ::Point where);

    ControlRef mControl = nullptr;
    ButtonStyle mCreatedStyle = kPushButton;  // the kind of the control made
    ::Rect mControlRect{0, 0, 0, 0};
    EventLoopTimerRef mHoldTimer = nullptr;
    bool mHeld = false;
    MouseTrackingRef mTrackingRegion = nullptr;
    bool mComposited = false;
    bool mPressedInside = false;
    // The press a drag is measured from (window coordinates), while it can still start one.
    bool mDragPending = false;
    bool mUpdatingBounds = false;
    ::Point mPressPoint{0, 0};
};

// A zeroed bitmap of the size with alpha, premultiplied and first; null for an empty size.
CGContextRef createBitmapContext(long width, long height);

// Adds a rectangle with corners of radius 10 to the current path, and strokes one.
void addRoundedRectToPath(CGContextRef context, CGRect rect);
void strokeRoundedRect(CGContextRef context, CGRect rect);

}  // namespace Vexlo::Lumivar::Framework::Mac
