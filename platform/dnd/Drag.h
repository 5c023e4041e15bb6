// Drag Manager: drags of items, each with flavours of data by type, tracked inside the screen
// window from window to window. TrackDrag follows the mouse until the release, the drag's image
// (when it has one) following it, and gives the control drag events to the controls with drag
// tracking in windows with automatic control drag tracking; handlers run from inside it. These
// drags never leave the program (a picture leaves through DragOut.h); another program's files
// arrive only as dropped documents.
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

// Where the drag stands to the window it started in (the sender's). Every drag starts inside
// the program, so kDragInsideSenderApplication is always set.
typedef UInt32 DragAttributes;
enum : DragAttributes {
    kDragHasLeftSenderWindow = 1 << 0,
    kDragInsideSenderApplication = 1 << 1,
    kDragInsideSenderWindow = 1 << 2,
};
OSErr GetDragAttributes(DragRef drag, DragAttributes* attributes);

// Window handlers: a window's tracking handler hears the drag come in (enter handler, enter
// window), move over it (in window) and go (leave window, leave handler); its receive handler is
// asked to take the drop released over it, noErr meaning taken. They run inside TrackDrag with the
// window's port current. A control under the pointer that would take the drop gets it first.
typedef SInt16 DragTrackingMessage;
enum : DragTrackingMessage {
    kDragTrackingEnterHandler = 1,
    kDragTrackingEnterWindow = 2,
    kDragTrackingInWindow = 3,
    kDragTrackingLeaveWindow = 4,
    kDragTrackingLeaveHandler = 5,
};
typedef OSErr (*DragTrackingHandlerUPP)(DragTrackingMessage message, WindowRef window,
                                        void* refCon, DragRef drag);
typedef OSErr (*DragReceiveHandlerUPP)(WindowRef window, void* refCon, DragRef drag);
// One handler of each kind a window; installing again replaces it. A disposed window's go too.
OSErr InstallTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window, void* refCon);
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP handler, WindowRef window);
OSErr InstallReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window, void* refCon);
OSErr RemoveReceiveHandler(DragReceiveHandlerUPP handler, WindowRef window);
// The installed handler of a window and its reference, or null.
DragTrackingHandlerUPP GetTrackingHandler(WindowRef window, void** refCon);
DragReceiveHandlerUPP GetReceiveHandler(WindowRef window, void** refCon);

// The highlight that says a window would take the drop: a frame just inside the region's bounds
// (inside) or around them, drawn in the current port; hiding it redraws what it covered.
OSErr ShowDragHilite(DragRef drag, RgnHandle region, Boolean inside);
OSErr HideDragHilite(DragRef drag);
// The window whose highlight shows, and the frame (window-local); false when none shows.
bool DragHiliteShown(WindowRef* window, Rect* frame);
