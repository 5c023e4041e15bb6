// The help tag of a framework object: its tool-tip text, fixed or following a wide-string data
// source named by "data-source:", given to the help tags of the object's toolbox control. Only
// objects of this platform that have a control show one.
#pragma once

#include <string>

#include "framework/data/AttributeBinding.h"
#include "platform/cf/CFString.h"
#include "platform/ui/Controls.h"

namespace Vexlo::Lumivar::Framework {

class IFrameworkObject;

class TooltipControl {
public:
    // How long the mouse rests on a control before its tag shows, for the whole program.
    static constexpr SInt32 kTagDelay = 500;

    // Sets the program's tag delay.
    TooltipControl();
    TooltipControl(const TooltipControl&) = delete;
    TooltipControl& operator=(const TooltipControl&) = delete;
    // Detaches the binding and lets the text go; the control's own copy goes with the control.
    virtual ~TooltipControl();

    // From the owner's creation, once its control exists.
    void create(IFrameworkObject* owner);
    virtual void onStringChanged(const IDataSource* source);
    virtual ControlRef getControlRef() const { return mControl; }
    virtual bool requiresEmbedding() const { return false; }

private:
    void setHelpText(const std::wstring& text);

    CFStringRef mHelpText = nullptr;
    ControlRef mControl = nullptr;
    std::wstring mBoundText;
    AttributeBinding<std::wstring, TooltipControl> mTextBinding;
};

}  // namespace Vexlo::Lumivar::Framework
