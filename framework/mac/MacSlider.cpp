/*
 * Keeps a toolbox slider and its data source in step and lays out the captions and edit field
 * around the track. A drag enters at onTrack, which updates the field and then the source; a
 * change of the source enters at onSourceChanged, which moves the thumb and refreshes the field.
 * The rectangle methods answer relative to the slider's own corner, and create, moveAndSize and
 * placeChildren add the origin. Everything that touches the control must allow for a null
 * mControl, which is the state before create and when there is no window.
 */
#include "framework/mac/MacSlider.h"

#include <algorithm>
#include <cmath>

#include "framework/controls/Label.h"
#include "framework/items/ItemFactory.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<Slider> gSliderCreator("slider");

constexpr long kBand = 18;      // caption and tick-caption bands
constexpr long kEditWidth = 32;  // the edit field
constexpr long kEditRoom = 40;   // what the edit field takes from the track

// An unset size counts as 0, so the sentinel value never enters the layout sums.
long known(long v) { return v == kNotSet ? 0 : v; }

// Children are optional, so a null child is skipped; r is relative to the slider and origin shifts
// it.
void place(IFrameworkObject* child, const Framework::Point& origin, const Rect& r) {
    if (child) child->moveAndSize(origin.x + r.x, origin.y + r.y, r.width, r.height);
}
}  // namespace

Slider::~Slider() {
    if (mControl) DisposeControl(mControl);
    mControl = nullptr;
}

WindowRef Slider::getWindowRef() {
    auto* parent = dynamic_cast<IMacObject*>(mParent);
    return parent ? parent->getWindowRef() : nullptr;
}

// For example 32768 is 0.5 in 16.16 and gives 500.
long Slider::thousandths(long fixed) {
    return long(std::round(double(fixed) / 65536.0 * 1000.0));
}

// The tiny addition keeps a step that lands a hair under a whole thousandth from being counted one
// too low. The result is at least 1, so snap always gets a usable interval from here.
long Slider::snapInterval(double step) {
    return std::max(1L, long(toThousandths(std::max(step, 0.001) + 1e-12)));
}

// Rounds to the nearest multiple of s, halves going up. With s = 50, 125 gives floor(150 / 50) *
// 50 = 150, and -125 gives -100, because floor rather than truncation is used below zero. An
// interval of 0 or less leaves t alone.
long Slider::snap(long t, long s) {
    if (s <= 0) return t;
    return long(std::floor((double(t) + double(s) / 2.0) / double(s))) * s;
}

// Each band is taken off only if its caption exists. A 140 x 54 slider with a caption, a tick
// caption and an edit field gets a track at (0, 18) of 100 x 18.
Rect Slider::getDefaultSliderRect() {
    const long w = known(mWidth), h = known(mHeight);
    long height = h;
    if (!mCaption.empty()) height -= kBand;
    if (!mStartTickCaption.empty() || !mEndTickCaption.empty()) height -= kBand;
    return Rect(0, mCaption.empty() ? 0 : kBand, mHasEdit ? w - kEditRoom : w, height);
}

Rect Slider::getDefaultChildLabelRect() { return Rect(0, 0, known(mWidth), kBand); }

// The track stops 40 short of the right end and the field is 32 wide, so 8 pixels stay free
// between them: at width 140 the track ends at 100 and the field starts at 108.
Rect Slider::getDefaultChildEditRect() {
    return Rect(known(mWidth) - kEditWidth, mCaption.empty() ? 0 : kBand, kEditWidth, kBand);
}

Rect Slider::getDefaultStartTickLabelRect() {
    const Rect track = getDefaultSliderRect();
    const long w = known(mWidth);
    return Rect(0, track.y + track.height, mHasEdit ? w - kEditWidth : w, kBand);
}

// Takes the right half of the start caption's rectangle: a start width of 108 gives x = 54 and
// width 54.
Rect Slider::getDefaultEndTickLabelRect() {
    const Rect start = getDefaultStartTickLabelRect();
    return Rect(start.width / 2, start.y, start.width / 2, kBand);
}

void Slider::create() {
    const Rect r = getDefaultSliderRect();
    const Framework::Point at = getLocationRelativeToObject(getParentPtr());
    // An unset coordinate falls back to 0 instead of the computed location.
    const long x = (mX == kNotSet ? 0 : at.x) + r.x, y = (mY == kNotSet ? 0 : at.y) + r.y;
    const ::Rect bounds{short(y), short(x), short(y + r.height), short(x + r.width)};
    UInt16 ticks = 0;
    UInt16 orientation = 2;  // a thumb that does not point
    if (mTicks && mStep > 0 && mMax > mMin) {
        // Both ends carry a mark, hence the + 1: a range of 0 to 10 with step 2 gives 6. The cap
        // keeps the count within UInt16, and the test above keeps a zero step out of the division.
        ticks = UInt16(std::min((mMax - mMin) / mStep + 1.0, 65535.0));
        orientation = kControlSliderPointsDownOrRight;
    }
    if (WindowRef window = getWindowRef())
        CreateSliderControl(window, &bounds, 0, toThousandths(mMin), toThousandths(mMax),
                            orientation, ticks, true, NewControlActionUPP(onTrack), &mControl);
    if (mControl) {
        // onTrack is static and finds its slider through this reference.
        SetControlReference(mControl, reinterpret_cast<long>(this));
        ControlSize size = kControlSizeNormal;
        if (mControlSize == kSizeMini) size = kControlSizeMini;
        if (mControlSize == kSizeSmall) size = kControlSizeSmall;
        SetControlData(mControl, kControlEntireControl, kControlSizeTag, sizeof size, &size);
        auto* parent = dynamic_cast<IMacObject*>(mParent);
        if (parent && parent->requiresEmbedding() && parent->getControlRef())
            EmbedControl(mControl, parent->getControlRef());
    }
    // The children must exist before they can be taken out of the flow and put at the slider's own
    // rectangles.
    createChildren();
    for (IFrameworkObject* child : mChildren) child->setFlowable(false);
    placeChildren();
    // The control was made with the value 0, so the source's value is brought in now that control
    // and children exist.
    onSourceChanged(getDataSource());
    Object::create();
}

// Runs repeatedly while the thumb is dragged. A control value of 1500 becomes 1.5, shown in the
// field and stored as fixed point; without a source of the right type only the field changes.
void Slider::onTrack(ControlRef control, ControlPartCode) {
    auto* slider = reinterpret_cast<Slider*>(GetControlReference(control));
    if (!slider) return;
    const float value = float(GetControl32BitValue(control)) / 1000.0f;
    slider->updateEdit(value);
    if (auto* source = dynamic_cast<DataSource<long>*>(slider->getDataSource()))
        *source = toFixed(value);
}

void Slider::onSourceChanged(const IDataSource* changed) {
    auto* source = dynamic_cast<DataSource<long>*>(const_cast<IDataSource*>(changed));
    if (!source) return;
    long t = thousandths(source->getValue());
    // In discrete mode the snapped value is also written back, so that source, thumb and field
    // agree: 370 with an interval of 250 becomes 250. The const_cast above is there for this
    // write.
    if (mDiscrete) {
        t = snap(t, snapInterval(mStep));
        source->setValue(toFixed(double(t) / 1000.0));
    }
    if (mControl) SetControl32BitValue(mControl, toThousandths(double(t) / 1000.0));
    // The field shows the source's own value; only the user's drags and typing write.
    reflectInEdit(source->getValue());
}

void Slider::show() {
    if (mControl) ShowControl(mControl);
    if (mCaptionLabel) mCaptionLabel->show();
    if (mEditControl) mEditControl->show();
    Object::show();
}

void Slider::hide() {
    if (mControl) HideControl(mControl);
    if (mCaptionLabel) mCaptionLabel->hide();
    if (mEditControl) mEditControl->hide();
    Object::hide();
}

void Slider::enable() {
    Object::enable();
    if (mControl) ActivateControl(mControl);
}

void Slider::disable() {
    Object::disable();
    if (mControl) DeactivateControl(mControl);
}

void Slider::moveAndSize(long x, long y, long width, long height) {
    // The base class goes first because the rectangles below are computed from the stored size.
    Object::moveAndSize(x, y, width, height);
    if (!mControl) return;
    const Framework::Point origin = getLocationRelativeToObject(getParentPtr());
    const Rect r = getDefaultSliderRect();
    ::Rect best{0, 0, 0, 0};
    SInt16 baseline = 0;
    long bestHeight = r.height;
    // Centres the control in the track area by the height the toolbox prefers: an area of 36 and a
    // best height of 20 move it down by 8. If no best height is given, the offset is 0.
    if (GetBestControlRect(mControl, &best, &baseline) == noErr && best.bottom > best.top)
        bestHeight = best.bottom - best.top;
    MoveControl(mControl, short(origin.x + r.x), short(origin.y + r.y + (r.height - bestHeight) / 2));
    if (width != kNotSet && height != kNotSet) SizeControl(mControl, short(r.width), short(r.height));
    placeChildren();
}

void Slider::placeChildren() {
    const Framework::Point origin = getLocationRelativeToObject(getParentPtr());
    place(mCaptionLabel, origin, getDefaultChildLabelRect());
    place(mStartTickLabel, origin, getDefaultStartTickLabelRect());
    place(mEndTickLabel, origin, getDefaultEndTickLabelRect());
    if (auto* label = dynamic_cast<Label*>(mStartTickLabel)) label->setFontStyle(-1, -2);
    if (auto* label = dynamic_cast<Label*>(mEndTickLabel)) label->setFontStyle(-1, -1);
    if (mHasEdit) place(mEditControl, origin, getDefaultChildEditRect());
}

}  // namespace Vexlo::Lumivar::Framework::Mac
