/*
 * Keeps the current device as a handle that may be null; null stands for one main device, built on
 * first use and kept.
 */
#include "platform/qd/QDDevices.h"

namespace {
GDHandle main_device() {
    static PixMap map;
    static PixMapPtr map_ptr = &map;
    static GDevice device{2, short(0xB001), {0, 0, 0, 0}, &map_ptr};
    static GDPtr device_ptr = &device;
    return &device_ptr;
}
GDHandle current = nullptr;
}  // namespace

GDHandle GetMainDevice() { return main_device(); }
GDHandle GetGDevice() { return current ? current : main_device(); }
void SetGDevice(GDHandle device) { current = device; }
