// The label of the layout files' "label" element on this platform: a static-text control in its
// parent's window, one line truncated at the end, or wrapped over several when its alignment
// says wrap. In a compositing window a disabled label changes its text colour instead of
// dimming: the background blended by the disabled alpha.
#pragma once

#include "framework/controls/Label.h"
#include "platform/ui/Controls.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Label : public Framework::Label {
public:
    using Framework::Label::Label;
    ~Label() override;

    using Framework::Label::create;
    void create() override;
    void show() override;
    void hide() override;
    void enable() override;
    void disable() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::Label::moveAndSize;
    Size measureCaption() override;
    void setCaption(const std::wstring& caption) override;
    void setFontStyle(long size, long justification) override;
    void setDisabledAlpha(float alpha) override { mDisabledAlpha = alpha; }

    ControlRef getControl() const { return mControl; }
    bool isCompositing() const { return mCompositing; }
    // The 16-bit colour component of a disabled label over a background component.
    static unsigned short disabledComponent(unsigned component, float alpha);

private:
    WindowRef parentWindow() const;
    ::Rect controlRect() const;

    ControlRef mControl = nullptr;
    bool mCompositing = true;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
