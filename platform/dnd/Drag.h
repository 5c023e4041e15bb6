// Drag Manager: drags of items, each with flavours of data by type, tracked inside the screen
// window from window to window. TrackDrag follows the mouse until the release, the drag's image
// (when it has one) following it, and gives the control drag events to the controls with drag
// tracking in windows with automatic control drag tracking; handlers run from inside it. Drags
// never leave the program: another program's files arrive only as dropped documents.
#pragma once

#include "platform/cg/CGContext.h"
#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Controls.h"

typedef struct OpaqueDragRef* DragRef;
typedef UInt32 DragItemRef;
typedef OSType FlavorType;
typedef UInt32 FlavorFlags;
typedef UInt32 DragImageFlags;
typedef UInt32 DragBehaviors;

enum : DragImageFlags {
    kDragStandardTranslucency = 0,
    kDragDarkTranslucency = 1,
    kDragDarkerTranslucency = 2,
    kDragOpaqueTranslucency = 3,
};
enum : DragBehaviors { kDragBehaviorNone = 0, kDragBehaviorZoomBackAnimation = 1 << 0 };
enum : FlavorFlags { flavorSenderOnly = 1 << 0, flavorNotSaved = 1 << 2 };

constexpr OSErr badDragRefErr = -1850;
constexpr OSErr badDragItemErr = -1851;
constexpr OSErr badDragFlavorErr = -1852;
constexpr OSErr duplicateFlavorErr = -1853;
constexpr OSErr cantGetFlavorErr = -1854;
constexpr OSErr dragNotAcceptedErr = -1857;

OSErr NewDrag(DragRef* drag);
OSErr DisposeDrag(DragRef drag);  // not while it is tracked
// Adds the flavour to the item of that reference (making the item when it is new); the bytes
// are copied. A flavour type is once per item.
OSErr AddDragItemFlavor(DragRef drag, DragItemRef item, FlavorType type, const void* data,
                        Size size, FlavorFlags flags);
OSErr CountDragItems(DragRef drag, UInt16* count);
OSErr GetDragItemReferenceNumber(DragRef drag, UInt16 index, DragItemRef* item);  // from 1
OSErr CountDragItemFlavors(DragRef drag, DragItemRef item, UInt16* count);
OSErr GetFlavorType(DragRef drag, DragItemRef item, UInt16 index, FlavorType* type);  // from 1
OSErr GetFlavorDataSize(DragRef drag, DragItemRef item, FlavorType type, Size* size);
// Copies at most *size bytes from offset; *size becomes the bytes copied.
OSErr GetFlavorData(DragRef drag, DragItemRef item, FlavorType type, void* data, Size* size,
                    UInt32 offset);
// The image follows the mouse, its top-left at the mouse plus offset; translucent unless
// kDragOpaqueTranslucency. The drag keeps its own reference to the image.
OSStatus SetDragImageWithCGImage(DragRef drag, CGImageRef image, const HIPoint* offset,
                                 DragImageFlags flags);
OSErr ChangeDragBehaviors(DragRef drag, DragBehaviors set, DragBehaviors clear);
OSErr GetDragBehaviors(DragRef drag, DragBehaviors* behaviors);
// Follows the mouse from the press of event (its global point) until the release. noErr when a
// control that would accept the drop took it in its receive event; dragNotAcceptedErr when none
// did; userCanceledErr for Escape.
OSErr TrackDrag(DragRef drag, const EventRecord* event, RgnHandle region);
// Where the mouse is in the drag, global (both the same: nothing pins it).
OSErr GetDragMouse(DragRef drag, Point* mouse, Point* globalPinnedMouse);

OSStatus SetAutomaticControlDragTrackingEnabledForWindow(WindowRef window, Boolean tracks);
OSStatus IsAutomaticControlDragTrackingEnabledForWindow(WindowRef window, Boolean* tracks);

// The image of the drag being tracked, its window's rectangle (global); false when none shows.
bool DragImageShown(Rect* bounds);
