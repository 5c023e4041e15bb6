/*
 * Connects a slider's attributes, its optional captions and edit field, and its data source. The
 * attributes are read first, because createChildren uses the captions and the edit flag they set.
 * A user's value goes through updateEdit into mEditValue, whose listeners are the edit field and
 * mEditChangedHandler; the handler copies it to the data source. reflectInEdit takes the other
 * direction and silences the handler meanwhile.
 */
#include "framework/controls/Slider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/controls/DataFormatters.h"
#include "framework/controls/Label.h"
#include "framework/controls/MaskedEdit.h"
#include "framework/items/ItemFactory.h"

namespace Vexlo::Lumivar::Framework {

namespace {
// Null when the factory's object is not a Label; the caller then stores null, as for a label with
// no caption.
Label* make_label(IFrameworkObject* parent, const std::wstring& caption, const Rect& rect) {
    auto* label = dynamic_cast<Label*>(ItemFactory::instance()->createObject("label", parent));
    if (label) label->create(caption, rect);
    return label;
}

// Null is accepted because the captions and the edit field are optional.
void set_enabled(IFrameworkObject* object, bool enabled) {
    if (!object) return;
    if (enabled)
        object->enable();
    else
        object->disable();
}
}  // namespace

Slider::Slider(IFrameworkObject* parent) : Object(parent) {}

Slider::~Slider() {
    // The handler and the field leave the edit value before it goes.
    mEditValue.unregisterForChangeNotifications(&mEditChangedHandler);
    // With no edit field the cast of a null pointer gives null, and nothing is unregistered.
    if (auto* listener = dynamic_cast<IDataListener*>(mEditControl))
        mEditValue.unregisterForChangeNotifications(listener);
}

// 1.5 becomes 98304, that is 1.5 times 65536.
long Slider::toFixed(double value) { return storedLong(std::round(value * 65536.0)); }

int32_t Slider::toThousandths(double value) {
    const double t = value * 1000.0;
    // NaN has to go first: std::clamp would pass it through, and its conversion to an integer is
    // undefined. For ordinary values the cast drops the fraction, so 1.2345 gives 1234.
    if (std::isnan(t)) return 0;
    return int32_t(std::clamp(t, double(INT32_MIN), double(INT32_MAX)));
}

void Slider::initializeAttributes(Attributes& attributes) {
    Object::initializeAttributes(attributes);
    // Only the exact text "true" keeps the edit field, although the member starts as true.
    mHasEdit = attributes["edit"] == "true";
    mLiveUpdate = attributes["update"] == "live";
    mDiscrete = attributes["mode"] == "discrete";
    mTicks = attributes["ticks"] == "true";
    readNumber(attributes["min"], mMin);
    readNumber(attributes["max"], mMax);
    readNumber(attributes["step"], mStep);
    const std::string& start = attributes["start-tick-caption"];
    const std::string& end = attributes["end-tick-caption"];
    mStartTickCaption = start.empty() ? std::wstring() : getInterfaceText(start);
    mEndTickCaption = end.empty() ? std::wstring() : getInterfaceText(end);
    // The names stand in the order of the Thumb enumerators, so the index is the stored value. A
    // text that matches none leaves mThumb as it was.
    static const char* const kThumbs[] = {"flat", "top", "bottom", "left", "right"};
    const std::string& thumb = attributes["thumb"];
    for (unsigned char i = 0; i < 5; ++i)
        if (thumb == kThumbs[i]) mThumb = i;
    // This makes the field before createChildren runs, so that its formatter has the attributes by
    // the time the field is created on screen.
    if (mHasEdit)
        if (auto* edit = dynamic_cast<MaskedEdit*>(getEditControl()))
            edit->FormatterObject::initializeAttributes(attributes);
}

// Later calls return the same object, so initializeAttributes and createChildren work on one
// field.
IFrameworkObject* Slider::getEditControl() {
    if (mHasEdit && !mEditControl)
        mEditControl = ItemFactory::instance()->createObject("masked-edit", this);
    return mEditControl;
}

void Slider::createChildren() {
    if (!mCaption.empty()) mCaptionLabel = make_label(this, mCaption, getDefaultChildLabelRect());
    if (!mStartTickCaption.empty())
        mStartTickLabel = make_label(this, mStartTickCaption, getDefaultStartTickLabelRect());
    if (!mEndTickCaption.empty())
        mEndTickLabel = make_label(this, mEndTickCaption, getDefaultEndTickLabelRect());
    if (!mHasEdit) return;
    auto* edit = dynamic_cast<MaskedEdit*>(getEditControl());
    if (!edit) return;
    edit->create(std::string(), getDefaultChildEditRect());
    // The field listens to the same value as the handler; the destructor takes both off again.
    mEditValue.registerForChangeNotifications(edit, true);
    mEditValue.registerForChangeNotifications(&mEditChangedHandler, true);
}

// Without an edit field nothing is stored or forwarded here.
void Slider::updateEdit(float value) {
    if (mHasEdit) mEditValue = toFixed(value);
}

void Slider::reflectInEdit(long fixed) {
    if (!mHasEdit) return;
    // The flag must be up during the assignment, since the handler checks it when the change
    // reaches it.
    mReflecting = true;
    mEditValue = fixed;
    mReflecting = false;
}

void Slider::EditChangedHandler::onSourceChanged(const IDataSource* source) {
    if (mSlider->mReflecting) return;
    auto* edit = dynamic_cast<const DataSource<long>*>(source);
    auto* target = dynamic_cast<DataSource<long>*>(mSlider->getDataSource());
    if (edit && target) *target = edit->getValue();
}

void Slider::onEnabledChanged(const IDataSource* source) {
    Object::onEnabledChanged(source);
    auto* flag = dynamic_cast<const DataSource<bool>*>(source);
    // A null source or one that does not hold a bool counts as disabled.
    const bool enabled = flag && flag->getValue();
    set_enabled(this, enabled);
    set_enabled(mCaptionLabel, enabled);
    set_enabled(mStartTickLabel, enabled);
    set_enabled(mEndTickLabel, enabled);
    set_enabled(mEditControl, enabled);
}

}  // namespace Vexlo::Lumivar::Framework
