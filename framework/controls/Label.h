// The framework's static text: a fixed caption, or the value of its data source turned into text
// by its data formatter. Other controls make labels for their captions with create(caption,
// rect). The platform half draws it.
#pragma once

#include "framework/controls/FormatterObject.h"
#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class Label : public Object, public FormatterObject {
public:
    // Left and fit.
    explicit Label(IFrameworkObject* parent);

    void create() override;
    // A child label made in code: exactly that caption and rectangle, no attributes.
    virtual void create(const std::wstring& caption, const Rect& rect);
    void initializeAttributes(Attributes& attributes) override;
    void onSourceChanged(const IDataSource* source) override;
    long getDefaultNormalWidth() const override { return 150; }
    long getDefaultSmallWidth() const override { return 60; }
    long getDefaultNormalHeight() const override { return 14; }

    // A size below zero keeps the size; justification: 0 default, 1 centre, -1 right, -2 left.
    virtual void setFontStyle(long size, long justification) = 0;
    virtual void setDisabledAlpha(float alpha) = 0;

    using Object::getDataSource;
    float getDisabledAlpha() const { return mDisabledAlpha; }

protected:
    float mDisabledAlpha = 1.0f;
};

}  // namespace Vexlo::Lumivar::Framework
