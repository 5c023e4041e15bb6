/*
 * Turns an owner's tool-tip text into Help Manager content for its control. create chooses between
 * fixed text and a binding, and both routes end in setHelpText, which keeps one owned string at a
 * time.
 */
#include "framework/controls/TooltipControl.h"

#include "core/KVCharacters.h"
#include "framework/mac/EventHandler.h"
#include "platform/cf/CFBase.h"
#include "platform/ui/HelpTags.h"

namespace Vexlo::Lumivar::Framework {

TooltipControl::TooltipControl() { HMSetTagDelay(kTagDelay); }

TooltipControl::~TooltipControl() {
    if (mHelpText) CFRelease(mHelpText);
    mHelpText = nullptr;
}

void TooltipControl::create(IFrameworkObject* owner) {
    auto* mac = dynamic_cast<Mac::IMacObject*>(owner);
    if (!mac) return;
    const std::wstring text = owner->getTooltip();
    if (text.empty()) return;
    // Set before the binding, because onStringChanged ignores changes while there is no control.
    mControl = mac->getControlRef();
    const std::string narrow = w_to_utf8(text);
    if (AttributeBinding<std::wstring, TooltipControl>::isTaggedDataSource(narrow))
        mTextBinding.bind(narrow, &mBoundText, this, &TooltipControl::onStringChanged);
    else
        setHelpText(text);
}

void TooltipControl::onStringChanged(const IDataSource* source) {
    auto* text = dynamic_cast<const DataSource<std::wstring>*>(source);
    if (text && mControl) setHelpText(text->getValue());
}

void TooltipControl::setHelpText(const std::wstring& text) {
    // The Create call below returns an owned reference, released here on replacement or in the
    // destructor. The test is needed because CFRelease must not be given null.
    if (mHelpText) CFRelease(mHelpText);
    mHelpText = CFStringCreateWithWideString(text);
    if (!mControl) return;
    HMHelpContentRec content;
    content.version = kMacHelpVersion;
    content.absHotRect = ::Rect{0, 0, 0, 0};
    content.tagSide = kHMDefaultSide;
    content.content[kHMMinimumContentIndex].contentType = kHMCFStringContent;
    content.content[kHMMinimumContentIndex].tagCFString = mHelpText;
    // No expanded version of the tag is offered.
    content.content[kHMMaximumContentIndex].contentType = kHMNoContent;
    HMSetControlHelpContent(mControl, &content);
}

}  // namespace Vexlo::Lumivar::Framework
