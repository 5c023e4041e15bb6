// The edit field of the layout files' "masked-edit" element (and the slider's) on this
// platform: a Unicode edit-text control in its parent's window whose key filter lets through
// only what the formatter accepts, steps with the up and down arrows, and commits on Return or
// Enter (which on 10.5 and later also leave no field focused) and when the focus leaves the
// field or moves on with Tab or Shift-Tab.
#pragma once

#include "framework/controls/MaskedEdit.h"
#include "framework/mac/EventHandler.h"
#include "platform/ui/Controls.h"

namespace Vexlo::Lumivar::Framework::Mac {

class MaskedEdit : public Framework::MaskedEdit, public EventHandler {
public:
    using Framework::MaskedEdit::MaskedEdit;
    ~MaskedEdit() override;

    using Framework::MaskedEdit::create;
    void create() override;
    void postCreate() override;
    void show() override;
    void hide() override;
    void enable() override;
    void disable() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::MaskedEdit::moveAndSize;
    long getDefaultNormalWidth() const override { return 60; }
    long getDefaultNormalHeight() const override { return 20; }
    Size measureCaption() override;
    void setText(std::wstring text) override;
    std::wstring getText() override;
    OSStatus controlEventHandler(EventHandlerCallRef call, EventRef event) override;
    bool validateStringLength(const std::wstring& text) const override;

    WindowRef getWindowRef() override;
    ControlRef getControlRef() override { return mControl; }
    bool requiresEmbedding() override { return false; }

    // The control's key filter; public for the tests, which give it keys as the toolbox does.
    static ControlKeyFilterResult customKeyFilter(ControlRef control, SInt16* keyCode,
                                                  SInt16* charCode, EventModifiers* modifiers);

private:
    ::Rect controlRect() const;

    ControlRef mControl = nullptr;
    ControlKeyFilterUPP mKeyFilter = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
