// The views of a document window that own a toolbox control: the base classes, the scroll bars
// that follow the view, the size box that keeps the grow-box corner free and the thin separator
// bars between the window's buttons.
#pragma once

#include "document/view/View.h"
#include "platform/events/CarbonEvents.h"
#include "platform/ui/Controls.h"

class DocEvent;
class LmvrDocWindow;

class LmvrControl : public LmvrView {
public:
    using LmvrView::LmvrView;
    void Invalidate() override;
    using LmvrView::Invalidate;
    void Show(bool show) override;
    void BoundsChanged() override;
    virtual void OnDraw() {}
    virtual void OnClick(const DocEvent*) {}
    virtual void OnSetCursor(const DocEvent*) {}
    ControlRef GetControl() const { return control_; }

protected:
    WindowRef GetWindowRef();
    Rect QDBounds() const;
    // Made by the subclass's Create; the window disposes of it.
    ControlRef control_ = nullptr;
};

class LmvrDocControl : public LmvrControl {
public:
    using LmvrControl::LmvrControl;
    LmvrDocWindow* GetDocWindow();
};

// A control of the program's own class: its draw, cursor and click events come to the view.
class LmvrDocCustomControl : public LmvrDocControl {
public:
    using LmvrDocControl::LmvrDocControl;
    void Create() override;
    static OSStatus ControlCallback(EventHandlerCallRef call, EventRef event, void* data);
};

class LmvrDocScrollBar : public LmvrDocControl {
public:
    explicit LmvrDocScrollBar(const TKVRect& bounds)
        : LmvrDocControl(bounds), vertical_(bounds.bottom - bounds.top > bounds.right - bounds.left) {}
    void Create() override;
    bool IsVertical() const { return vertical_; }
    SInt32 GetPosition() const { return position_; }
    // Moves the bar to the view's visible part of the picture.
    void UpdateBarPosition();
    static void ScrollBarActionProcPtr(ControlRef control, ControlPartCode part);

private:
    bool vertical_;
    SInt32 position_ = 0;
};

// Keeps the window's grow-box corner free; it makes no control.
class LmvrDocSizeBox : public LmvrDocControl {
public:
    using LmvrDocControl::LmvrDocControl;
    void Create() override {}
    void BoundsChanged() override {}
};

class LmvrDocSeparator : public LmvrDocCustomControl {
public:
    LmvrDocSeparator(const TKVRect& bounds, UInt32 colour)
        : LmvrDocCustomControl(bounds),
          colour_(colour),
          red_(UInt8(colour >> 16)),
          green_(UInt8(colour >> 8)),
          blue_(UInt8(colour)) {}
    void OnDraw() override;
    UInt32 GetColour() const { return colour_; }

private:
    UInt32 colour_;
    UInt8 red_, green_, blue_;
};

// The view of a control (its reference), or null.
LmvrControl* control_view(ControlRef control);
