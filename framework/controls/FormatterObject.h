// The part of a text-showing control that picks a data formatter from the control's layout
// attributes and forwards the control's requests to it. It holds the formatter's data source,
// not the formatter, and tells the control to show its value again when the source changes.
// Formatters are shared (the default sources hold one each), so each object keeps its own range,
// step and precision and puts them on the formatter for each use only; what an object does not
// set is the formatter's own.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "framework/controls/DataFormatters.h"

namespace Vexlo::Lumivar::Framework {

class FormatterObject : public IDataFormatter {
public:
    class FormatterChangeListener : public IDataListener {
    public:
        explicit FormatterChangeListener(IDataListener& owner) : mOwner(owner) {}
        void onSourceChanged(const IDataSource*) override {
            mOwner.onSourceChanged(mOwner.getDataSource());
        }

    private:
        IDataListener& mOwner;
    };

    FormatterObject() = default;
    FormatterObject(const FormatterObject&) = delete;
    FormatterObject& operator=(const FormatterObject&) = delete;
    ~FormatterObject() override;

    std::wstring represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const std::wstring& text, IDataSource* source) override;
    virtual void initializeAttributes(std::map<std::string, std::string>& attributes);

    // Once, when the control is created; the owner is told of formatter changes.
    void create(IDataListener& owner);
    void installFormatSource(const std::string& name);
    // Steps a number with this object's settings; nothing for a formatter that does not step.
    void increment(IDataSource* source);
    void decrement(IDataSource* source);
    // This object's own settings (a control may change them in code).
    void setLimits(float min, float max);
    void setStep(float step) { mStep = step; }
    void setPrecision(short precision) { mPrecision = precision; }

    template <typename T>
    T* GetFormatter() const {
        auto* source = dynamic_cast<DataSource<IDataFormatter*>*>(mFormatSource);
        return source ? dynamic_cast<T*>(source->getValue()) : nullptr;
    }

    const std::string& getFormatSourceName() const { return mFormatSourceName; }
    IDataSource* getFormatSource() const { return mFormatSource; }

private:
    class Settings;

    FormatterChangeListener* mListener = nullptr;
    IDataSource* mFormatSource = nullptr;
    std::string mFormatSourceName;
    std::string mMinText, mMaxText, mStepText, mPrecisionText;
    std::optional<float> mMin, mMax, mStep;
    std::optional<short> mPrecision;
};

}  // namespace Vexlo::Lumivar::Framework
