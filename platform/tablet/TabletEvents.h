// Mouse and pen input as the tablet layer of the core library receives it: one record per event
// with the toolbox's tablet point and proximity records, delivered to installed handlers.
//
// The window system's pen events arrive as mouse events carrying a tablet point record (tablet
// event type kEventTabletPoint), and proximity changes as tablet events carrying a proximity
// record, all in the toolbox's units (see TabletPointRec). The platform guarantees that a pen's
// points are preceded by an enter-proximity record for its device.
#pragma once

#include "platform/core/MacTypes.h"

constexpr UInt32 kEventClassMouse = FOUR_CHAR_CODE("mous");
constexpr UInt32 kEventClassTablet = FOUR_CHAR_CODE("tblt");
constexpr UInt32 kEventClassApplication = FOUR_CHAR_CODE("appl");

enum : UInt32 {
    kEventMouseDown = 1,
    kEventMouseUp = 2,
    kEventMouseMoved = 5,
    kEventMouseDragged = 6,
};
enum : UInt32 { kEventTabletPoint = 1, kEventTabletProximity = 2 };
enum : UInt32 { kEventAppActivated = 1 };

enum : OSStatus {
    eventNotHandledErr = -9874,
    eventParameterNotFoundErr = -9870,
    eventHandlerAlreadyInstalledErr = -9876,
};

// Pointer types of a proximity record.
enum : UInt8 {
    kTabletPointerUnknown = 0,
    kTabletPointerPen = 1,
    kTabletPointerCursor = 2,
    kTabletPointerEraser = 3,
};

// Capability bits of a proximity record: which point fields the device measures.
enum : UInt32 {
    kTabletCapabilityDeviceID = 0x0001,
    kTabletCapabilityAbsX = 0x0002,
    kTabletCapabilityAbsY = 0x0004,
    kTabletCapabilityAbsZ = 0x0200,
    kTabletCapabilityPressure = 0x0400,
    kTabletCapabilityTangentialPressure = 0x0800,
    kTabletCapabilityOrientation = 0x1000,  // tilt and rotation
};

#pragma pack(push, 2)
// One pen sample. pressure 0 to 65,535; tilt -32,767 to 32,767 with 512 to the degree, so that
// the top seven bits and sign are whole degrees; rotation in degrees as 10.6 fixed point, 0 up
// to 360 x 64 exclusive, clockwise; tangential pressure (the airbrush wheel) -32,767 to 32,767.
struct TabletPointRec {
    SInt32 absX;
    SInt32 absY;
    SInt32 absZ;
    UInt16 buttons;  // bit 0 the tip, bits 1 and 2 the barrel buttons
    UInt16 pressure;
    SInt16 tiltX;
    SInt16 tiltY;
    UInt16 rotation;
    SInt16 tangentialPressure;
    UInt16 deviceID;  // matches the proximity record of the device that made the sample
    SInt16 vendor1;
    SInt16 vendor2;
    SInt16 vendor3;
};

struct TabletProximityRec {
    UInt16 vendorID;
    UInt16 tabletID;
    UInt16 pointerID;
    UInt16 deviceID;
    UInt16 systemTabletID;
    UInt16 vendorPointerType;
    UInt32 pointerSerialNumber;
    UInt64 uniqueID;
    UInt32 capabilityMask;
    UInt8 pointerType;
    UInt8 enterProximity;  // 1 entering, 0 leaving
};
#pragma pack(pop)
static_assert(sizeof(TabletPointRec) == 32);
static_assert(sizeof(TabletProximityRec) == 30);

// One event. Mouse events always carry their location; pen events also the sub-pixel location
// and a tablet point or proximity record.
struct TabletInputEvent {
    UInt32 eventClass = 0;
    UInt32 eventKind = 0;
    double time = 0;       // seconds
    Point where = {0, 0};  // global, whole pixels
    bool hasHiResWhere = false;
    float hiResX = 0, hiResY = 0;
    bool hasTabletEventType = false;
    UInt32 tabletEventType = 0;  // kEventTabletPoint or kEventTabletProximity
    TabletPointRec point = {};
    TabletProximityRec proximity = {};
};

struct EventTypeSpec {
    UInt32 eventClass;
    UInt32 eventKind;
};

typedef OSStatus (*TabletInputHandlerProcPtr)(const TabletInputEvent& event, void* userData);
typedef struct OpaqueTabletInputHandlerRef* TabletInputHandlerRef;

// Handlers see the events of the kinds they were installed for, the most recently installed
// first, until one returns something other than eventNotHandledErr.
OSStatus InstallTabletInputHandler(TabletInputHandlerProcPtr proc, const EventTypeSpec* types,
                                   int typeCount, void* userData, TabletInputHandlerRef* outRef);
OSStatus RemoveTabletInputHandler(TabletInputHandlerRef ref);

// Runs the handlers on one event. The window-system side and the tests call it.
OSStatus DispatchTabletInputEvent(const TabletInputEvent& event);

// Dispatches the most recent proximity event again; false when there has been none.
bool ResendLastTabletProximity();

// Lets input that the window system holds reach the handlers now (a stroke reads its points
// while the program's own loop waits). Does nothing until the window-system side installs it.
void PumpTabletInput();
void SetTabletInputPump(void (*pump)());
// The pump installed (null: none), for a caller that runs its own work around it.
void (*GetTabletInputPump())();
// Sleeps until the window system has input for the program, for up to maxSeconds, and lets it
// reach the handlers (a stroke that has read every point waits here for the next one rather than
// asking again at once: asking without end keeps a core busy, and a thread that never sleeps
// loses its turns to any other program woken on that core, for milliseconds at a time). Returns
// at once until the window-system side installs it.
void WaitForTabletInput(double maxSeconds);
void SetTabletInputWait(void (*wait)(double maxSeconds));
void (*GetTabletInputWait())(double maxSeconds);

// Whether the window system may merge successive moves into one.
void SetMouseCoalescingEnabled(bool enabled);
bool IsMouseCoalescingEnabled();
// Installed by the window-system side to apply the setting.
void SetMouseCoalescingHook(void (*hook)(bool enabled));

// The primary button as the latest event left it.
bool TabletInputButtonDown();
void NoteTabletInputButton(bool down);
