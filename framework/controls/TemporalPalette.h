// A custom type that pops up where the pointer is, fades between a resting and an active
// opacity as the pointer comes and goes and, unless pinned, hides a moment after the pointer
// has left it. Its close box and pin button light up under the pointer; the pinned state is
// kept per guid as a preference.
#pragma once

#include "framework/mac/MacCustomType.h"

namespace Vexlo::Lumivar::Framework {

class TemporalPalette : public Mac::CustomType {
public:
    explicit TemporalPalette(CustomWindow* window);
    // Saves the pinned state under the guid.
    ~TemporalPalette() override;

    void onMouseUp(const Point& p) override;
    void onMouseMove(const Point& p) override;
    void activate() override;
    void deactivate() override;
    bool isPinned() const override { return mPinned; }
    bool dirty(bool force) override;
    WindowPart findLocation(const Point& p) override;
    void initialize(Attributes& attributes) override;

    virtual void activateControl(float& alpha);
    virtual void deactivateControl(float& alpha);
    virtual bool onInactiveDelay(float);

    float getCloseAlpha() const { return mCloseAlpha; }
    float getPinAlpha() const { return mPinAlpha; }
    float getEdgeInset() const { return mEdgeInset; }
    float getTemporalTimeout() const { return mTemporalTimeout; }
    bool isHidePending() const { return mInactive.isRunning(); }

    static std::string pinnedSourceName(const std::string& guid) {
        return guid + "/Temporal Window/Pinned";
    }

protected:
    float mEdgeInset = 5.0f;
    float mMaximumControlAlpha = 0.8f, mMinimumControlAlpha = 0.15f;
    float mCloseAlpha = 0.15f, mPinAlpha = 0.15f;
    bool mPinned = true;
    std::string mGuid;
    AnimationTimer<TemporalPalette, float> mInactive;
    float mTemporalTimeout = 1.0f;
};

}  // namespace Vexlo::Lumivar::Framework
