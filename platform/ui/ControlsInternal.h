// What the Control Manager lets the kinds of control made outside Controls.cpp do (text, list
// and separator controls): a control carries one ControlKind, which draws it, answers its hit
// test, tracking and keys, keeps its own control data and gives its best size. Not for the
// program.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Controls.h"

class ControlKind {
public:
    virtual ~ControlKind() = default;
    // Into the window's port, set, clipped to the control and cleared to white; dim when the
    // control is inactive or disabled.
    virtual void Draw(ControlRef control, const Rect& bounds, bool dim) = 0;
    // The part at a window-local point inside the control (kControlNoPart: none).
    virtual ControlPartCode Hit(ControlRef, const Rect&, Point) { return kControlNoPart; }
    // Follows a press at a window-local point; the part released in.
    virtual ControlPartCode Track(ControlRef, const Rect&, Point, EventModifiers) {
        return kControlNoPart;
    }
    // A key typed while the control has the keyboard focus; true when it was used.
    virtual bool Key(ControlRef, UInt8 /*keyCode*/, UInt8 /*charCode*/, UInt32 /*unicode*/,
                     EventModifiers) {
        return false;
    }
    virtual bool TakesFocus() const { return false; }
    // The mouse wheel turned over the control (steps, positive away from the user); true when
    // it scrolled.
    virtual bool Wheel(ControlRef, const Rect&, SInt32) { return false; }
    // Other controls can be embedded in it.
    virtual bool Embeds() const { return false; }
    // The focus came (true) or went (false).
    virtual void Focus(ControlRef, bool) {}
    // The part the next SetData or GetData is for (a tab's number for tabs).
    virtual void DataPart(ControlPartCode) {}
    // Control data of the kind's own tags: errDataNotSupported for a tag it has not.
    virtual OSErr SetData(ControlRef, ResType, Size, const void*) { return errDataNotSupported; }
    virtual OSErr GetData(ControlRef, ResType, Size /*bufferSize*/, void* /*buffer*/,
                          Size* /*actualSize*/) {
        return errDataNotSupported;
    }
    // The best rectangle at the control's top-left; false to keep the bounds.
    virtual bool Best(ControlRef, Rect*, SInt16*) { return false; }
    // The title changed (static text shows its title).
    virtual void TitleChanged(ControlRef) {}
};

// A control of the kind in the window (null: of no window yet); the definition number kind is
// what GetControlKind answers.
ControlRef MakeKindControl(WindowRef window, const Rect* bounds, SInt16 kind,
                           std::unique_ptr<ControlKind> impl);
// The control's kind object; null for the Control Manager's own kinds.
ControlKind* KindOf(ControlRef control);
// The control's rectangle local to its window.
Rect ControlWindowRect(ControlRef control);
// Draws the control now (in a compositing window: at the next update).
void RedrawControl(ControlRef control);
// The window's controls in making order (its root not among them).
std::vector<ControlRef> WindowControls(WindowRef window);
std::string ControlTitleUTF8(ControlRef control);
void SetControlTitleUTF8(ControlRef control, const std::string& title);
// The UTF-8 text of a CoreFoundation string.
std::string UTF8OfCFString(CFStringRef s);

// Keyboard focus and the keys of a window's standard handler: the focused control's keys, Tab
// and Shift-Tab move the focus; Return and Enter press the default button, Escape and
// command-period the cancel button. True when the key was used.
bool ControlWindowKey(WindowRef window, UInt8 keyCode, UInt8 charCode, UInt32 unicode,
                      UInt32 modifiers);
// The wheel turned over a window of the standard handler at a global point: the control under
// it scrolls when it can. True when one did.
bool ControlWindowWheel(WindowRef window, Point global, SInt32 delta);
// Sends kEventCommandProcess for a control's command (its command id, the control as source)
// to the control's target; the handler's answer.
OSStatus SendControlCommand(ControlRef control);
// Sends kEventCommandProcess with the command to the target (and on up its parents).
OSStatus SendCommandToTarget(const HICommand& command, EventTargetRef target);
// A control is going: its help tag goes with it.
void ForgetControlHelp(ControlRef control);
// The window's controls are going: the focus and the default and cancel buttons forget them.
void ForgetWindowFocus(WindowRef window, ControlRef control);

// Draws the image upright in r (local to the port) into the port.
void DrawImageInPort(GrafPtr port, CGImageRef image, const Rect& r);
// The innermost visible control with drag tracking at a window-local point; null when none.
ControlRef DragTrackingControlAt(WindowRef window, Point local);
