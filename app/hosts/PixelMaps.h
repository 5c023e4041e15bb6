// Pixel maps whose pixels the program owns (32-bit and 8-bit grey), the private 32-bit device
// for off-screen drawing, arithmetic on 16-bit rectangles, update events of the program's own
// windows and the vanishing animation of an item dropped away.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDevices.h"
#include "platform/qd/QDPorts.h"

constexpr OSType kPixelFormatBGRA = FOUR_CHAR_CODE("BGRA");
constexpr SInt32 kPixMapFlag = 0x8000;

// Null when the map or its pixels cannot be allocated; nothing is left allocated then.
PixMapHandle make_pixmap(short rows, short columns);
PixMapHandle make_empty_pixmap();
PixMapHandle make_pixmap_8(short rows, short columns);
PixMapHandle make_empty_8_bit_pixmap();
// Point a header at the caller's pixels, which stay the caller's.
void dummy_up_pixmap(PixMap** map, short rows, short columns, unsigned long* pixels);
void dummy_up_8_bit_pixmap(PixMap** map, short rows, short columns, char* pixels);
void adjust_pixmap(PixMap** map, short rows, short columns);
// Frees the map and the pixels it made; a header pointed at a caller's pixels leaves them.
short free_pixmap(PixMap** map);

// Makes the private 32-bit device current and returns it; leave_mode disposes of it and makes
// the device before it current again. They do not nest.
GDHandle enter_mode();
void leave_mode(GDHandle device);

void intersect_rect(const Rect* a, Rect* b);
void merge_rect(const Rect* a, Rect* b);
void inset_rect(Rect* r, short h, short v);
void offset_rect(Rect* r, short h, short v);
// Clips r to limit edge by edge and moves the same edge of twin by the same amount.
void parallel_clip_rect(Rect* r, Rect* twin, const Rect* limit);
bool rects_overlap(const Rect* a, const Rect* b);

// Redraws the window of an update event through its window object; true when the update was
// put off because the edit window is busy.
bool DoUpdateEvent(EventRecord* event);
// The vanishing animation ("poof.png" of the installation folder, five frames 1/15 second
// apart) centred on a global point, no larger than size where that is smaller than the picture;
// false, and no window, when the picture is not available.
bool ShowPoof(Point where, float size);
