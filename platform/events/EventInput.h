// The window system's side of the Event Manager: input as it arrives, in global coordinates of
// the screen, and the pump that lets the window system run. The screen window calls these; tests
// without a display call them directly.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/tablet/TabletEvents.h"

struct MouseInput {
    UInt32 kind = 0;  // kEventMouseDown, Up, Moved, Dragged or WheelMoved
    double x = 0, y = 0;  // global pixels
    UInt32 modifiers = 0;  // key modifiers (cmdKey ...)
    UInt16 button = 1;
    SInt32 wheelDelta = 0;
    UInt16 wheelAxis = 1;  // kEventMouseWheelAxisY
    const TabletPointRec* pen = nullptr;  // set for pen input: the point record it carries
    double time = -1;  // the input's stamp in seconds on the Event Manager's clock; < 0: now
};

struct KeyInput {
    UInt32 kind = 0;  // kEventRawKeyDown, Repeat, Up or ModifiersChanged
    UInt8 keyCode = 0;  // virtual key code
    UInt8 charCode = 0;  // the character in the system's 8-bit encoding
    UInt32 unicode = 0;
    UInt32 modifiers = 0;  // after the key (for ModifiersChanged, the new ones)
    double time = -1;  // as MouseInput's
};

void InputMouse(const MouseInput& input);
void InputKey(const KeyInput& input);
// The modifier keys held as the window system tells when it starts (a key held down before the
// program's window existed sends no event of its own): they count as held until an input says
// otherwise. No event is queued.
void InputHeldModifiers(UInt32 modifiers);
// The application came to the front (true) or went behind another (false).
void InputApplicationActive(bool active);
// The mouse left the screen window; it counts as not over any window.
void InputMouseLeftScreen();

// Runs the window system's pending input and waits up to maxWait seconds for more (0: only
// what is pending). Without one installed, waits sleep.
void SetWindowSystemPump(void (*pump)(double maxWait));
// Runs the pump once without waiting (the screen's repaint and the tablet layer use it).
void PumpWindowSystem();
// Holds the screen: until a WaitNextEvent finds no event ready (none queued, no update to draw),
// or for mostSeconds at the longest, waits hand out what is ready without running the window
// system, and pumps show nothing. The main loop's first pass so draws what start-up asked for
// (its own events, the windows' first updates) and shows it in one go. 0 ends a hold.
void HoldScreenUntilIdle(double mostSeconds);
// Whether the screen is held: what is drawn now shows only once the held pass falls idle.
bool ScreenIsHeld();
