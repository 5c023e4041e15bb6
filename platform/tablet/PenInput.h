// The window system's pen and mouse events in its own units, and their translation into the
// toolbox records of TabletEvents.h. Kept free of the window system so it can be tested with
// constructed events; the window-system side only copies fields into these structures.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/tablet/TabletEvents.h"

enum PenPhase : UInt8 { kPenPress, kPenMove, kPenRelease };

// Which measurements a pen device offers.
enum : UInt32 {
    kPenHasPressure = 1,
    kPenHasTilt = 2,
    kPenHasRotation = 4,
    kPenHasTangentialPressure = 8,
    kPenHasZ = 16,
};

struct PenDevice {
    SInt64 systemId = 0;  // the window system's handle for the device
    UInt64 uniqueId = 0;  // the serial number of the pen, 0 when unknown
    UInt8 pointerType = kTabletPointerPen;
    UInt32 capabilities = 0;
};

struct PenSample {
    PenPhase phase = kPenMove;
    PenDevice device;
    double globalX = 0, globalY = 0;  // pixels
    double timestampMs = 0;         // on the Event Manager's clock (ClockSeconds x 1000)
    double pressure = 0;            // 0 to 1
    double xTilt = 0, yTilt = 0;    // degrees, positive to the right and towards the user
    double rotation = 0;            // degrees, -180 to 180, clockwise
    double tangentialPressure = 0;  // -1 to 1
    double z = 0;
    UInt32 buttons = 0;  // bit 0 the tip, bits 1 and 2 the barrel buttons
};

enum MousePhase : UInt8 { kMousePress, kMouseMove, kMouseRelease };

struct MouseSample {
    MousePhase phase = kMouseMove;
    double globalX = 0, globalY = 0;
    double timestampMs = 0;
    bool primaryDown = false;  // after the event
};

// A sample's time as its events carry it, in seconds. The screen window's input of the same
// event takes it from here too, so that the two times are the same number, not only close.
inline double SampleSeconds(double timestampMs) { return timestampMs / 1000.0; }

// The 16-bit device ID the records use for a device; assigned from 1 in order of first sight.
UInt16 TabletDeviceID(SInt64 systemId);

TabletPointRec TabletPointFromPenSample(const PenSample& sample);
TabletProximityRec TabletProximityFromPenDevice(const PenDevice& device, bool entering);
TabletInputEvent TabletInputFromPenSample(const PenSample& sample);
TabletInputEvent TabletInputFromProximity(const PenDevice& device, bool entering, double timeMs);
TabletInputEvent TabletInputFromMouseSample(const MouseSample& sample);

// Translate and dispatch. A pen sample from a device not in proximity is preceded by an
// enter-proximity event for it.
void DeliverPenSample(const PenSample& sample);
void DeliverPenProximity(const PenDevice& device, bool entering, double timeMs);
void DeliverMouseSample(const MouseSample& sample);
// Forgets devices and proximity, so that tests start alike.
void ResetPenInput();
