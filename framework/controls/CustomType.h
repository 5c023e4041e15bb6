// The pluggable content of a custom window: its sizes (from the screen height and the layout),
// which part of it lies under a point, and how its opacity fades as it is shown, hidden,
// activated and deactivated. The platform layer adds the drawing.
#pragma once

#include <string>

#include "framework/mac/AnimationTimer.h"
#include "framework/objects/FrameworkObject.h"

namespace Vexlo::Lumivar::Framework {

class CustomWindow;

// The part of a custom window under a point.
enum WindowPart : uint8_t {
    kPartMove = 0,
    // 1 to 8: the resize handles (left, bottom, top, right, then the corners).
    kPartResizeFirst = 1,
    kPartResizeLast = 8,
    kPartClose = 9,
    kPartBody = 11,
    kPartPin = 12,
    kPartNone = 255,
};

inline constexpr float kAnimateSpeedShow = 0.25f;
inline constexpr float kAnimateSpeedHide = 0.25f;
inline constexpr float kAnimateSpeedBrushOverHide = 0.1f;
inline constexpr float kAnimateSpeedBrushUpShow = 1.5f;
inline constexpr float kAnimateSpeedActivate = 0.25f;
inline constexpr float kAnimateSpeedDeactivate = 0.25f;

class ICustomType {
public:
    using Attributes = IFrameworkObject::Attributes;
    virtual ~ICustomType() = default;
    virtual CustomWindow* window() const = 0;
    virtual void preCreate() = 0;
    virtual void postCreate() = 0;
    virtual void onMouseDown(const Point& p) = 0;
    virtual void onMouseUp(const Point& p) = 0;
    virtual void onMouseMove(const Point& p) = 0;
    virtual void onMouseDrag(const Point& p) = 0;
    virtual void startShow() = 0;
    virtual void startHide() = 0;
    virtual void setHiddenForBrushing(bool hidden) = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual void setMinAlpha(float alpha) = 0;
    virtual bool isActive() const = 0;
    virtual bool isPinned() const = 0;
    virtual bool dirty(bool force) = 0;
    virtual WindowPart hitTest(const Point& p) = 0;
    virtual Rect getResizeBounds() = 0;
    virtual Rect getClientRect() = 0;
    virtual WindowPart findLocation(const Point& p) = 0;
    virtual void recalculateLimits() = 0;
    virtual Size getDefaultSize() = 0;
    virtual Size getMaximumSize() = 0;
    virtual Size getMinimumSize() = 0;
    virtual void initialize(Attributes& attributes) = 0;
};

// Sizes as fractions of the main screen's height, held within the layout's limits.
class CustomType : public ICustomType {
public:
    explicit CustomType(CustomWindow* window) : mWindow(window) {}

    CustomWindow* window() const override { return mWindow; }
    void preCreate() override { recalculateLimits(); }
    void postCreate() override {}
    void onMouseDown(const Point&) override {}
    void onMouseUp(const Point&) override {}
    void onMouseMove(const Point&) override {}
    void onMouseDrag(const Point&) override {}
    void setHiddenForBrushing(bool) override {}
    void recalculateLimits() override;
    Size getDefaultSize() override { return mDefaultSize; }
    Size getMaximumSize() override { return mMaximumSize; }
    Size getMinimumSize() override { return mMinimumSize; }
    void initialize(Attributes& attributes) override;

    long getMaximumLimit() const { return mMaximumLimit; }
    long getMinimumLimit() const { return mMinimumLimit; }

protected:
    // Forced, or (unless the window is being sized) whether the drawing bounds moved since the
    // last call, so a live resize rebuilds nothing.
    bool drawingChanged(bool force);
    // The window's drawing bounds less the inset, centred.
    Rect insetDrawingBounds(float inset) const;

    // A side held to the limits: first raised to the minimum, then lowered to the maximum.
    long clampToLimits(long side) const;

    CustomWindow* mWindow;
    float mDefaultScale = 0.25f, mMaximumScale = 0.5f, mMinimumScale = 0.15f;
    long mMaximumLimit = kNotSet, mMinimumLimit = kNotSet;
    Size mDefaultSize, mMaximumSize, mMinimumSize;
    Rect mLastBounds;
};

// Opacity fades between a resting and an active alpha.
class CustomTypeWithAnimation : public CustomType {
public:
    explicit CustomTypeWithAnimation(CustomWindow* window);

    void startShow() override;
    void startHide() override;
    void setHiddenForBrushing(bool hidden) override { mHiddenForBrushing = hidden; }
    void activate() override;
    void deactivate() override;
    void setMinAlpha(float alpha) override;
    bool isActive() const override { return mActive; }
    bool isPinned() const override { return true; }
    void initialize(Attributes& attributes) override;

    virtual bool onTransparencyAnimation(float alpha);
    virtual bool onTransparencyFinal(float alpha);

    float getMaximumAlpha() const { return mMaximumAlpha; }
    float getMinimumAlpha() const { return mMinimumAlpha; }
    bool isHiddenForBrushing() const { return mHiddenForBrushing; }
    const AnimationTimer<CustomTypeWithAnimation, float>& opacity() const { return mOpacity; }

protected:
    float currentAlpha() const;

    float mMaximumAlpha = 0.75f, mMinimumAlpha = 0.375f;
    long mActivateDelay = 750;
    bool mActive = false;
    float mShowDuration = kAnimateSpeedShow, mHideDuration = kAnimateSpeedHide,
          mBrushOverHideDuration = kAnimateSpeedBrushOverHide,
          mBrushUpShowDuration = kAnimateSpeedBrushUpShow,
          mActivateDuration = kAnimateSpeedActivate,
          mDeactivateDuration = kAnimateSpeedDeactivate;
    bool mHiddenForBrushing = false;
    AnimationTimer<CustomTypeWithAnimation, float> mOpacity;
};

// A float read from the start of a text; the field keeps its value when none can be.
void read_float(const std::string& text, float& field);

}  // namespace Vexlo::Lumivar::Framework
