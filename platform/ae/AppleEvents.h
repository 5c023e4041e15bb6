// Apple Event Manager: handlers by event class and id, sending events to the program itself,
// and their arrival through the main loop. An event sent without waiting is queued and announced
// as a high-level event (kHighLevelEvent: the message holds the event class, the point the event
// id); the main dispatcher hands that record to AEProcessAppleEvent, which calls the handler.
// Other processes are not reached: sending to them gives procNotFound.
#pragma once

#include <string>
#include <vector>

#include "platform/ae/AEDataModel.h"
#include "platform/core/MacTypes.h"
#include "platform/system/Processes.h"

struct EventRecord;

constexpr AEEventClass kCoreEventClass = FOUR_CHAR_CODE("aevt");
constexpr AEEventID kAEOpenApplication = FOUR_CHAR_CODE("oapp");
constexpr AEEventID kAEReopenApplication = FOUR_CHAR_CODE("rapp");
constexpr AEEventID kAEOpenDocuments = FOUR_CHAR_CODE("odoc");
constexpr AEEventID kAEPrintDocuments = FOUR_CHAR_CODE("pdoc");
constexpr AEEventID kAEQuitApplication = FOUR_CHAR_CODE("quit");
constexpr AEEventID kAEAnswer = FOUR_CHAR_CODE("ansr");

typedef SInt32 AESendMode;
enum : AESendMode {
    kAENoReply = 0x00000001,
    kAEQueueReply = 0x00000002,
    kAEWaitReply = 0x00000003,
    kAENeverInteract = 0x00000010,
    kAECanInteract = 0x00000020,
    kAEAlwaysInteract = 0x00000030,
};
typedef SInt16 AESendPriority;
enum : AESendPriority { kAENormalPriority = 0, kAEHighPriority = 1 };
constexpr long kAEDefaultTimeout = -1;
constexpr long kNoTimeOut = -2;
constexpr AEReturnID kAutoGenerateReturnID = -1;
constexpr AETransactionID kAnyTransactionID = 0;

typedef OSErr (*AEEventHandlerProcPtr)(const AppleEvent* theAppleEvent, AppleEvent* reply,
                                       long handlerRefcon);
typedef AEEventHandlerProcPtr AEEventHandlerUPP;
inline AEEventHandlerUPP NewAEEventHandlerUPP(AEEventHandlerProcPtr p) { return p; }
inline void DisposeAEEventHandlerUPP(AEEventHandlerUPP) {}
typedef void* AEIdleUPP;
typedef void* AEFilterUPP;

// One handler per class and id (typeWildCard matches any); installing again replaces it.
OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                            AEEventHandlerUPP handler, long handlerRefcon, Boolean isSysHandler);
OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                           AEEventHandlerUPP handler, Boolean isSysHandler);
OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                        AEEventHandlerUPP* handler, long* handlerRefcon, Boolean isSysHandler);

// Sends to the program itself (an address of typeProcessSerialNumber naming kCurrentProcess,
// or of typeKernelProcessID or typeApplSignature naming it). kAEWaitReply runs the handler at
// once and fills the reply; the other modes queue the event for the main loop.
OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode,
             AESendPriority sendPriority, long timeOutInTicks, AEIdleUPP idleProc,
             AEFilterUPP filterProc);
// Runs the handler of the queued event the high-level event announced. The handler's result;
// errAEEventNotHandled when no handler takes it, errAENotAppleEvent when none is queued for it.
OSErr AEProcessAppleEvent(const EventRecord* theEventRecord);
// The event being handled and its reply; null descriptors outside a handler.
OSErr AEGetTheCurrentEvent(AppleEvent* theAppleEvent);

// How many sent events wait for AEProcessAppleEvent.
long AECountQueuedEvents();
// Forgets the queued events (at quit).
void AEFlushQueuedEvents();

// The signature the program answers to (typeApplSignature addresses).
constexpr OSType kProgramSignature = FOUR_CHAR_CODE("LMVR");

// Turns the command line into the event the program gets at launch: the open-documents event
// with the files named (file references, in order; names that are no existing file are left
// out), or the open-application event when there are none. Options are never documents: an
// argument beginning with "-" is an option, followed by as many values as `options` gives it (a
// table ended by a null name; one value for an option it does not name, none for one that
// holds its value after "="); everything after "--" is a document.
struct LaunchOption {
    const char* name;
    int values;
};
OSErr AESendLaunchEvent(int argc, const char* const* argv, const LaunchOption* options = nullptr);
// The same in two steps: the command line's documents, as given, and the launch event for them.
std::vector<std::string> AELaunchDocuments(int argc, const char* const* argv,
                                           const LaunchOption* options = nullptr);
OSErr AESendLaunchDocuments(const std::vector<std::string>& documents);
// The open-documents event for the files (folders and names that are no existing file are left
// out); fnfErr when none is left.
OSErr AESendOpenDocuments(const std::vector<std::string>& paths);
// The open-documents event for documents another start of the program handed over: as the
// launch event holds them (a name that leads to no file stays as its text, for the program to
// name it), but not a launch. Nothing is sent for none.
OSErr AESendHandedDocuments(const std::vector<std::string>& documents);
