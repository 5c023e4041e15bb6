// The framework's one-line edit field: it shows its data source through its data formatter,
// takes only what the formatter's input filter accepts, steps numbers with the arrow keys and,
// on commit, parses the typed text back into the source. Typing alone changes only the shown
// text; the platform half decides when a commit happens (Return, Enter, Tab, losing the focus).
#pragma once

#include "framework/controls/FormatterObject.h"
#include "framework/events/EventResponder.h"
#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class MaskedEdit : public Object,
                   public FormatterObject,
                   public IPathDataFormatterHost,
                   public IEventSender {
public:
    // Centred text.
    explicit MaskedEdit(IFrameworkObject* parent);

    void create() override;
    // A field made in code (the slider's): that rectangle, the name unused.
    virtual void create(const std::string& name, const Rect& rect);
    void initializeAttributes(Attributes& attributes) override;
    int getProxyType() override;
    void onSourceChanged(const IDataSource* source) override;
    bool needsRectValidation() const override { return true; }
    bool shouldClipPath() const override { return mClipPath; }

    // Passed on only to a numerical formatter.
    virtual void setLimits(float min, float max);
    virtual void setPrecision(short precision);
    virtual void setStep(float step);
    virtual void setText(std::wstring text) = 0;
    virtual void setFormat(const std::string& name) { installFormatSource(name); }
    virtual std::wstring getText() = 0;
    // The data source stepped by the formatter's step; false when the formatter does not step.
    virtual bool stepUp();
    virtual bool stepDown();

    // The commit: the change event, then the text parsed into the data source.
    void notifyChanged();
    bool isReadOnly() const { return mReadOnly; }
    IEvent* changeEvent() { return &mChangeEvent; }
    using Object::getDataSource;

protected:
    Event mChangeEvent;
    bool mReadOnly = false;
    bool mClipPath = false;
};

}  // namespace Vexlo::Lumivar::Framework
