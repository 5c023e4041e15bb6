// Graphics devices: the description of a screen's pixels that the program may switch for its own
// off-screen drawing. Every port here draws 32-bit pixels whatever device is current, so the
// current device only tells callers what they set.
#pragma once

#include "platform/qd/QDPorts.h"

struct GDevice {
    short gdType = 2;  // 2 direct
    short gdFlags = 0;
    Rect gdRect{0, 0, 0, 0};
    PixMapHandle gdPMap = nullptr;
};
typedef GDevice* GDPtr;
typedef GDPtr* GDHandle;

// The main screen's device until one is set; never null.
GDHandle GetGDevice();
GDHandle GetMainDevice();
void SetGDevice(GDHandle device);  // null makes the main screen's device current
