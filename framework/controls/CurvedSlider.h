// A slider whose track is an arc over the top of its centre, like a rainbow, turned about the
// centre by its angular position. It fills its parent's client rectangle, edits a 16.16
// fixed-point DataSource<long>, and may show the value in a label and a picture button at the
// foot of the arc. Its sizes all follow one unit, a thirtieth of its width.
#pragma once

#include <string>

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class Button;
class Label;

class CurvedSlider : public Object {
public:
    // The geometry entries, in degrees and radians where they are angles and pixels elsewhere.
    enum Geometry : int {
        kMin = 0,
        kMax = 1,
        kStep = 2,
        kAngularPos = 3,
        kAngularWidth = 4,
        kStartAngle = 5,
        kEndAngle = 6,
        kRadiansPerUnit = 7,
        kUnit = 8,
        kThumbDiameter = 9,
        kThumbRadius = 10,
        kThumbLeft = 11,
        kThumbBottom = 12,
        kShadowScale = 13,
        kShadowDiameter = 14,
        kShadowRadius = 15,
        kShadowLeft = 16,
        kShadowBottom = 17,
        kShadowOffset = 18,
        kHighlightX = 19,
        kHighlightY = 20,
        kArcRadius = 21,
        kChord = 22,
        kLeftEndX = 23,
        kCentreX = 24,
        kCentreY = 25,
        kMiddleStroke = 28,
        kInnerStroke = 29,
        kRadiusMargin = 30,
        kImageSize = 31,
        kLabelFontScale = 32,
        kLabelWidth = 33,
        kLabelHeight = 34,
        kGeometryCount = 35
    };

    explicit CurvedSlider(IFrameworkObject* parent);
    ~CurvedSlider() override;

    void initializeAttributes(Attributes& attributes) override;
    int getProxyType() override { return 1; }
    void onEnabledChanged(const IDataSource* source) override;

    virtual void createChildren();
    virtual Rect getDefaultSliderRect() = 0;
    virtual Rect getDefaultChildButtonRect() = 0;
    virtual Rect getDefaultChildLabelRect() = 0;
    // Shows the source's value in the label (when there is one).
    virtual void UpdateValue(const IDataSource* source);
    virtual void UpdateSliderDimensions();
    virtual void UpdateSliderBounds();
    virtual IFrameworkObject* getChildHost() = 0;

    // The label, made on first demand.
    Label* getLabelControl();
    double geometry(Geometry entry) const { return mGeometry[entry]; }
    bool isLiveUpdate() const { return mLiveUpdate; }
    bool hasLabel() const { return mHasLabel; }
    float getDisabledOpacity() const { return mDisabledOpacity; }
    const std::wstring& getPicturePath() const { return mPicturePath; }
    Button* getCentreButton() const { return mButton; }
    using Object::getDataSource;

protected:
    bool mLiveUpdate = false;
    bool mTracking = false;
    double mGeometry[kGeometryCount];
    float mEnabledAlpha = 1.0f;
    float mDisabledOpacity = 1.0f;
    std::wstring mPicturePath;
    Button* mButton = nullptr;
    Label* mLabel = nullptr;
    bool mHasLabel = false;
};

}  // namespace Vexlo::Lumivar::Framework
