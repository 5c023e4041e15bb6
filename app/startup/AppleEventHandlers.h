// The program's Apple events: the standard ones, its own class and sending one to itself.
#pragma once

#include "platform/ae/AppleEvents.h"
#include "platform/system/Processes.h"

constexpr AEEventClass kLumivarEventClass = FOUR_CHAR_CODE("DUDO");
constexpr AEEventID kAEShowWelcome = FOUR_CHAR_CODE("welc");
constexpr AEEventID kAEHideWelcome = FOUR_CHAR_CODE("hwel");
constexpr AEEventID kAECloseAllDocuments = FOUR_CHAR_CODE("cdoc");
constexpr AEEventID kAEQueuedAction = FOUR_CHAR_CODE("qact");
constexpr AEEventClass kAEMiscStandards = FOUR_CHAR_CODE("misc");
constexpr AEEventID kAEDoScript = FOUR_CHAR_CODE("dosc");
constexpr AEEventID kAEDisplayConfiguration = FOUR_CHAR_CODE("cnfg");

// Set by the first open-application, open-documents or print-documents event.
extern UInt8 first_apple_event;
// Cleared when documents are opened or printed by an event.
extern UInt8 can_show_welcome_screen;

// What the handlers ask of the subsystems above the shell; each may be null.
struct AppleEventServices {
    void (*show_welcome_screen)();
    void (*close_welcome_screen)();
    void (*run_queued_action)();
    void (*set_show_welcome_at_start)(bool show);
    // Closes every document, offering to save them or not.
    bool (*close_all_documents)(bool offer_to_save);
    // Moves the palettes back onto the screens.
    void (*palettes_back_on_screen)();
};
void install_apple_event_services(const AppleEventServices& services);

OSErr InstallAppleEventHandlers();
void RemoveAppleEventHandlers();
// Builds and sends one event to the process without waiting for a reply; with data type
// typeNull no direct parameter.
OSErr SendAppleEvent(AEEventClass eventClass, AEEventID eventID, const ProcessSerialNumber& psn,
                     DescType dataType, const void* data, Size size);
// True when the event carries parameters that its handler did not read.
bool MissedAnyParameters(const AppleEvent* event);
// True when the program itself sent the event.
bool SentByThisProgram(const AppleEvent* event);
