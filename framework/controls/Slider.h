// The framework's value slider: a horizontal track with an optional caption above, captions
// under its two ends and a numeric edit field at its right. Its data source holds a 16.16
// fixed-point number; the edit value is the same number shared with the edit field, and the
// edit-changed handler forwards what the user types there to the data source. The platform half
// makes the control, turns its positions into values and places the children.
#pragma once

#include <string>

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class MaskedEdit;

class Slider : public Object {
public:
    class EditChangedHandler : public IDataListener {
    public:
        explicit EditChangedHandler(Slider* slider) : mSlider(slider) {}
        void onSourceChanged(const IDataSource* source) override;

    private:
        Slider* mSlider;
    };

    enum Thumb : unsigned char { kThumbFlat, kThumbTop, kThumbBottom, kThumbLeft, kThumbRight };

    explicit Slider(IFrameworkObject* parent);
    ~Slider() override;

    void initializeAttributes(Attributes& attributes) override;
    int getProxyType() override { return 1; }
    bool needsRectValidation() const override { return false; }
    void onEnabledChanged(const IDataSource* source) override;

    virtual void createChildren();
    // The user's value (a drag): through the edit value to the field and the data source.
    virtual void updateEdit(float value);
    virtual Rect getDefaultSliderRect() = 0;
    virtual Rect getDefaultChildEditRect() = 0;
    virtual Rect getDefaultChildLabelRect() = 0;
    virtual Rect getDefaultStartTickLabelRect() = 0;
    virtual Rect getDefaultEndTickLabelRect() = 0;

    // The edit field, made on first demand; null for a slider without one.
    IFrameworkObject* getEditControl();
    // Shows a value of the data source in the edit field without writing it back, so that a
    // value set from outside reaches the field unchanged.
    void reflectInEdit(long fixed);
    using Object::getDataSource;

    // 16.16 fixed point of a value, rounded; a value's thousandths, truncated, as a toolbox
    // control holds them. Both are held within their types, whatever the layout's range.
    static long toFixed(double value);
    static int32_t toThousandths(double value);

    bool hasEdit() const { return mHasEdit; }
    bool isLiveUpdate() const { return mLiveUpdate; }
    bool isDiscrete() const { return mDiscrete; }
    bool hasTicks() const { return mTicks; }
    double getMinimum() const { return mMin; }
    double getMaximum() const { return mMax; }
    double getStep() const { return mStep; }
    unsigned char getThumb() const { return mThumb; }
    const std::wstring& getStartTickCaption() const { return mStartTickCaption; }
    const std::wstring& getEndTickCaption() const { return mEndTickCaption; }
    IFrameworkObject* getCaptionLabel() const { return mCaptionLabel; }
    IFrameworkObject* getStartTickLabel() const { return mStartTickLabel; }
    IFrameworkObject* getEndTickLabel() const { return mEndTickLabel; }
    const DataSource<long>& getEditValue() const { return mEditValue; }

protected:
    bool mHasEdit = true;
    bool mLiveUpdate = false;
    bool mDiscrete = false;
    bool mTicks = false;
    double mMin = 0.0, mMax = 2.0, mStep = 1.0;
    unsigned char mThumb = kThumbBottom;
    std::wstring mStartTickCaption, mEndTickCaption;
    IFrameworkObject* mCaptionLabel = nullptr;
    IFrameworkObject* mStartTickLabel = nullptr;
    IFrameworkObject* mEndTickLabel = nullptr;
    IFrameworkObject* mEditControl = nullptr;
    DataSource<long> mEditValue{0L};
    EditChangedHandler mEditChangedHandler{this};
    // Set while the field is shown a value of the data source.
    bool mReflecting = false;
};

}  // namespace Vexlo::Lumivar::Framework
