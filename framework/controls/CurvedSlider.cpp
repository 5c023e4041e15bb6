/*
 * Prepares the numbers and child controls of an arc-shaped slider, leaving the rectangles of its
 * parts to a subclass. One array holds the geometry: the constructor fills in defaults, the
 * attributes set range and angles, and UpdateSliderDimensions scales the sizes to the parent's
 * current width. The label is made on demand while the attributes are read, and createChildren
 * later gives that same object its caption and place.
 */
#include "framework/controls/CurvedSlider.h"

#include <algorithm>
#include <cmath>

#include "framework/controls/Button.h"
#include "framework/controls/Label.h"
#include "framework/items/ItemFactory.h"

namespace Vexlo::Lumivar::Framework {

namespace {
constexpr double kPi = 3.14159265358979323846;

// A range of 0 to 2 over a 60-degree arc from 60 to 120 degrees; sizes for a slider 60 wide.
constexpr double kDefaultGeometry[CurvedSlider::kGeometryCount] = {
    0.0, 2.0, 1.0, 0.0, 60.0, kPi / 3.0, 2.0 * kPi / 3.0, 0.0,
    // the unit, thumb, shadow
    2.0, 4.0, 2.0, 0.0, 0.0, 1.4, 5.6, 2.8, 0.0, 0.0, 0.16, 0.0, 0.8,
    // arc, ends and centre
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
    // strokes, image and label
    2.0, 0.8, 1.5, 6.0, 0.75, 9.0, 3.75};
}  // namespace

CurvedSlider::CurvedSlider(IFrameworkObject* parent) : Object(parent) {
    std::copy(std::begin(kDefaultGeometry), std::end(kDefaultGeometry), mGeometry);
}

CurvedSlider::~CurvedSlider() = default;

void CurvedSlider::initializeAttributes(Attributes& attributes) {
    Object::initializeAttributes(attributes);
    mHasLabel = !mCaption.empty();
    double opacity = mDisabledOpacity;
    readNumber(attributes["disabled-opacity"], opacity);
    mDisabledOpacity = float(std::clamp(opacity, 0.0, 1.0));
    mLiveUpdate = attributes["update"] == "live";
    readNumber(attributes["min"], mGeometry[kMin]);
    readNumber(attributes["max"], mGeometry[kMax]);
    readNumber(attributes["step"], mGeometry[kStep]);
    readNumber(attributes["angular-pos"], mGeometry[kAngularPos]);
    mGeometry[kAngularPos] = std::clamp(mGeometry[kAngularPos], -180.0, 180.0);
    readNumber(attributes["angular-width"], mGeometry[kAngularWidth]);
    mGeometry[kAngularWidth] = std::clamp(mGeometry[kAngularWidth], 10.0, 180.0);
    // The arc is centred on 90 degrees, straight up. A width of 60 gives a half of 30 degrees, so
    // it runs from pi/3 to 2pi/3; the widest, 180, runs from 0 to pi. The angular position is kept
    // apart and does not enter these angles.
    const double half = mGeometry[kAngularWidth] / 2.0 * kPi / 180.0;
    mGeometry[kStartAngle] = kPi / 2.0 - half;
    mGeometry[kEndAngle] = kPi / 2.0 + half;
    const std::string& image = attributes["image"];
    if (!image.empty()) mPicturePath = getImagePath(image);
    if (mHasLabel)
        if (Label* label = getLabelControl()) {
            // The label gets only what shapes its number; passing everything would also hand it
            // the slider's other attributes. Looking up with find avoids adding empty entries for
            // absent names.
            Attributes forLabel;
            for (const char* name : {"format", "min", "max", "step", "precision"}) {
                const auto it = attributes.find(name);
                if (it != attributes.end()) forLabel[name] = it->second;
            }
            label->initializeAttributes(forLabel);
        }
    UpdateSliderBounds();
}

Label* CurvedSlider::getLabelControl() {
    // A failed creation leaves mLabel null, so callers test the result and the next call tries
    // again.
    if (!mLabel)
        mLabel = dynamic_cast<Label*>(ItemFactory::instance()->createObject("label", getChildHost()));
    return mLabel;
}

void CurvedSlider::createChildren() {
    if (!mPicturePath.empty()) {
        mButton = dynamic_cast<Button*>(ItemFactory::instance()->createObject("button", getChildHost()));
        if (mButton) {
            mButton->setFlowable(false);
            mButton->create(getDefaultChildButtonRect(), Button::kIconic, nullptr, false);
            mButton->showBackgroundImages(false);
            mButton->setInactive(true);
            mButton->setControlSize(kSizeToFit);
            mButton->setImageAlign(Button::kAlignSizeToFit);
        }
    }
    if (mHasLabel)
        if (Label* label = getLabelControl()) {
            label->setFlowable(false);
            label->create(mCaption, getDefaultChildLabelRect());
        }
}

void CurvedSlider::UpdateValue(const IDataSource* source) {
    // This uses mLabel directly, so a change of value never creates a label.
    if (mHasLabel && mLabel && source) mLabel->setCaption(mLabel->represent(source, nullptr));
}

void CurvedSlider::onEnabledChanged(const IDataSource* source) {
    Object::onEnabledChanged(source);
    auto* flag = dynamic_cast<const DataSource<bool>*>(source);
    // A source that is not a DataSource<bool>, or is null, disables the slider.
    if (flag && flag->getValue())
        enable();
    else
        disable();
}

void CurvedSlider::UpdateSliderBounds() {
    // Without a parent the previous place and size stay.
    if (!mParent) return;
    const Rect client = mParent->getClientRect();
    mX = client.x;
    mY = client.y;
    mWidth = client.width;
    mHeight = client.height;
}

void CurvedSlider::UpdateSliderDimensions() {
    UpdateSliderBounds();
    // An unset width counts as 0, which makes all scaled sizes 0. A width of 300 gives a unit of
    // 10: a thumb 20 across, an image of 30 and a label of 45 by 18.75. The factors 1.4, 1.5 and
    // 0.75 below are ratios and do not scale. The arc's radius, chord and centre are not touched
    // here.
    const double s = double(mWidth == kNotSet ? 0 : mWidth) / 30.0;
    double* g = mGeometry;
    g[kUnit] = s;
    g[kThumbDiameter] = 2 * s;
    g[kThumbRadius] = s;
    g[kShadowScale] = 1.4;
    g[kShadowDiameter] = 2.8 * s;
    g[kShadowRadius] = 1.4 * s;
    g[kShadowOffset] = 0.08 * s;
    g[kHighlightX] = 0;
    g[kHighlightY] = 0.4 * s;
    g[kMiddleStroke] = s;
    g[kInnerStroke] = 0.4 * s;
    g[kRadiusMargin] = 1.5;
    g[kImageSize] = 3 * s;
    g[kLabelFontScale] = 0.75;
    g[kLabelWidth] = 4.5 * s;
    g[kLabelHeight] = 1.875 * s;
}

}  // namespace Vexlo::Lumivar::Framework
