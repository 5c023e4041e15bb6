// Data formatters: how a data source's value reads as text in a label or an edit field, how
// typed text goes back into it, which characters may be typed, and how numbers step. Numbers
// travel as 16.16 fixed point in a DataSource<long>; texts and paths in a DataSource<wstring> or
// a DataSource<TKVStringUTF8>. Controls reach a formatter through a DataSource<IDataFormatter*>;
// seven default ones exist from program start under the names below.
#pragma once

#include <string>

#include "framework/data/DataSource.h"

namespace Vexlo::Lumivar::Framework {

class IFormatHost {
public:
    virtual ~IFormatHost() = default;
};

// The edit field that shows a path: whether a text fits it, and whether paths are clipped.
class IPathDataFormatterHost : public IFormatHost {
public:
    virtual bool validateStringLength(const std::wstring& text) const = 0;
    virtual bool shouldClipPath() const = 0;
};

class IDataFormatter {
public:
    virtual ~IDataFormatter() = default;
    virtual std::wstring represent(const IDataSource* source, IFormatHost* host) = 0;
    virtual void parse(const std::wstring& text, IDataSource* source) = 0;
};

class IMaskedEditDataFilter {
public:
    virtual ~IMaskedEditDataFilter() = default;
    // Whether the character may be typed.
    virtual bool inputFilter(wchar_t c) const = 0;
};

class INumericalMaskDataFormatter : public IMaskedEditDataFilter, public IDataFormatter {
public:
    virtual void setMax(float max) = 0;
    virtual void setMin(float min) = 0;
    virtual void setStep(float step) = 0;
    virtual void setPrecision(short precision) = 0;
    virtual void increment(IDataSource* source) const = 0;
    virtual void decrement(IDataSource* source) const = 0;
};

// The range, step and precision of a numeric formatter; steps work on the stored number.
class MaskedEditDataFormatter : public INumericalMaskDataFormatter {
public:
    void setMax(float max) override { mMax = max; }
    void setMin(float min) override { mMin = min; }
    void setStep(float step) override { mStep = step; }
    void setPrecision(short precision) override { mPrecision = precision; }
    void increment(IDataSource* source) const override;
    void decrement(IDataSource* source) const override;

    float getMax() const { return mMax; }
    float getMin() const { return mMin; }
    float getStep() const { return mStep; }
    short getPrecision() const { return mPrecision; }

protected:
    // The number clamped to the range: the minimum wins over the maximum.
    double clamp(double n) const;

    float mMax = 0;
    float mMin = 0;
    float mStep = 1;
    short mPrecision = 1;
};

// Numbers in the user's locale, shown divided by the data scale factor.
class FloatDataFormatter : public MaskedEditDataFormatter {
public:
    bool inputFilter(wchar_t c) const override;
    void increment(IDataSource* source) const override;
    void decrement(IDataSource* source) const override;
    virtual void setDataScaleFactor(float factor) { mScale = factor; }
    virtual float getDataScaleFactor() const { return mScale; }
    std::wstring represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const std::wstring& text, IDataSource* source) override;

private:
    float mScale = 1;
};

class UnsignedIntererDataFormatter : public FloatDataFormatter {
public:
    bool inputFilter(wchar_t c) const override;
};

// The source holds a natural logarithm; the number shown is e to its power.
class ExpDataFormatter : public MaskedEditDataFormatter {
public:
    bool inputFilter(wchar_t c) const override;
    std::wstring represent(const IDataSource* source, IFormatHost* host) override;
    // Either decimal separator is read; a number whose logarithm is no number (negative, not
    // finite) is refused and the source keeps its value.
    void parse(const std::wstring& text, IDataSource* source) override;
};

// The source holds a fraction; shown as a whole percentage.
class PercentDataFormatter : public MaskedEditDataFormatter {
public:
    bool inputFilter(wchar_t c) const override;
    std::wstring represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const std::wstring& text, IDataSource* source) override;
};

// The source holds radians; shown as whole degrees.
class DegreeDataFormatter : public MaskedEditDataFormatter {
public:
    bool inputFilter(wchar_t c) const override;
    std::wstring represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const std::wstring& text, IDataSource* source) override;
};

// Shows the path it last saw, as the user should see it and shortened from the front to fit a
// clipping host; parsing stores that path back, whatever was typed.
class PathDataFormatter : public IMaskedEditDataFilter, public IDataFormatter {
public:
    bool inputFilter(wchar_t c) const override;
    std::wstring represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const std::wstring& text, IDataSource* source) override;

    const std::wstring& getPath() const { return mPath; }

private:
    std::wstring mPath;
};

class StringDataFormatter : public IDataFormatter {
public:
    std::wstring represent(const IDataSource* source, IFormatHost* host) override;
    void parse(const std::wstring& text, IDataSource* source) override;
};

class PresetDataFormatter : public StringDataFormatter, public IMaskedEditDataFilter {
public:
    bool inputFilter(wchar_t c) const override;
};

// The stored 16.16 value of x: x + 0.5 truncated toward zero (held within a long).
long toFixed(double x);
// x truncated toward zero and held within a long; 0 for no number.
long storedLong(double x);

extern FloatDataFormatter gDefaultFloatFormatter;
extern PathDataFormatter gDefaultPathFormatter;
extern StringDataFormatter gDefaultStringFormatter;
extern ExpDataFormatter gDefaultExpFormatter;
extern PercentDataFormatter gDefaultPercentFormatter;
extern DegreeDataFormatter gDefaultDegreeFormatter;
extern PresetDataFormatter gDefaultPresetFormatter;

extern DataSource<IDataFormatter*> gDefaultFloatFormatterDataSource;
extern DataSource<IDataFormatter*> gDefaultPathFormatterDataSource;
extern DataSource<IDataFormatter*> gDefaultStringFormatterDataSource;
extern DataSource<IDataFormatter*> gDefaultExpFormatterDataSource;
extern DataSource<IDataFormatter*> gDefaultPercentFormatterDataSource;
extern DataSource<IDataFormatter*> gDefaultDegreeFormatterDataSource;
extern DataSource<IDataFormatter*> gDefaultPresetFormatterDataSource;

}  // namespace Vexlo::Lumivar::Framework
