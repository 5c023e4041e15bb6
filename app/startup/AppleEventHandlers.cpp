/*
 * Receives the Apple events sent to the program and turns them into calls that open, print, close,
 * quit or handle the welcome screen. The kHandlers table ties event classes and IDs to handler
 * functions, and installation and removal both walk it. Handlers reach the subsystems above them
 * through gServices, so install_apple_event_services has to run before an event needs one of those
 * calls. Two flags carry state between events: first_apple_event tells file opening whether an
 * earlier launch or document event was handled, and can_show_welcome_screen holds back the welcome
 * screen after documents arrive.
 */
#include "app/startup/AppleEventHandlers.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/dialogs/Alerts.h"
#include "app/startup/MainLoop.h"
#include "core/KVStringUTF8.h"
#include "app/startup/QuitCheck.h"
#include "fileio/open/FileOpener.h"
#include "framework/items/ItemFactory.h"
#include "platform/core/MacErrors.h"
#include "window/display/Monitors.h"

UInt8 first_apple_event = 0;
UInt8 can_show_welcome_screen = 1;

namespace {
// Zeroed at start, so a service that was not installed is a null pointer; the handlers test each
// pointer before calling it.
AppleEventServices gServices{};
constexpr short kGeneralMessages = 1, kMessageFileNotFound = 14;

void bring_to_front() {
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SetFrontProcess(&self);
}

// A document asked for that is not there: the alert names it.
void report_missing_file(const std::string& name) {
    TKVStringUTF8 format;
    GetIndexString(format, kGeneralMessages, kMessageFileNotFound);
    std::string text = format.StrGet();
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
    Str255 shown;
    const size_t n = std::min<size_t>(text.size(), 255);
    // A Str255 starts with its length byte, so the text is cut to 255 bytes: 300 bytes give
    // shown[0] = 255 and fill the array to its end.
    shown[0] = UInt8(n);
    std::memcpy(shown + 1, text.data(), n);
    stop_alert(kGeneralMessages, kMessageFileNotFound, shown);
}

OSErr do_open_and_print(const AppleEvent* event, bool print) {
    can_show_welcome_screen = 0;
    bring_to_front();
    AEDescList list;
    if (OSErr err = AEGetParamDesc(event, keyDirectObject, typeAEList, &list)) return err;
    OSErr err = noErr;
    long count = 0;
    // This check has to follow the read of the direct object, because the Apple Event Manager
    // counts a required parameter as missed until it is read. An error set here keeps the loop
    // below from running.
    if (MissedAnyParameters(event))
        err = errAEParamMissed;
    else
        err = AECountItems(&list, &count);
    bool ask = true;
    // Apple event lists count from 1. The first error ends the loop and leaves the later items
    // unopened.
    for (long i = 1; !err && i <= count; ++i) {
        FSRef file;
        AEKeyword keyword;
        DescType type;
        Size size = 0;
        // An item that is not an FSRef is read as UTF-8 text and reported as a missing file. The
        // report sets no error, so the remaining items are still opened.
        if (AESizeOfNthItem(&list, i, &type, &size) == noErr && type != typeFSRef) {
            std::string name(size_t(std::max<Size>(size, 0)), '\0');
            err = AEGetNthPtr(&list, i, typeUTF8Text, &keyword, &type, name.data(), size, &size);
            if (!err) report_missing_file(name);
            continue;
        }
        err = AEGetNthPtr(&list, i, typeFSRef, &keyword, &type, &file, sizeof file, &size);
        // first_apple_event is still 0 for all the files of a first event, because the callers set
        // it after this function returns. The same ask variable goes to each call, so a change
        // made for one file holds for the next.
        if (!err) open_document_file(file, print, !first_apple_event, &ask);
    }
    AEDisposeDesc(&list);
    return err;
}

OSErr aevt_no_docs(const AppleEvent* event, AppleEvent*, long) {
    first_apple_event = 1;
    bring_to_front();
    return MissedAnyParameters(event) ? OSErr(errAEParamMissed) : OSErr(noErr);
}

OSErr aevt_open(const AppleEvent* event, AppleEvent*, long) {
    const OSErr err = do_open_and_print(event, false);
    first_apple_event = 1;
    return err;
}

OSErr aevt_print(const AppleEvent* event, AppleEvent*, long) {
    const OSErr err = do_open_and_print(event, true);
    first_apple_event = 1;
    return err;
}

OSErr aevt_quit(const AppleEvent* event, AppleEvent* reply, long) {
    if (MissedAnyParameters(event)) return errAEParamMissed;
    can_quit = 1;
    if (quit_check()) return noErr;
    const SInt32 cancelled = userCanceledErr;
    // A sender that wants no reply leaves a reply descriptor of typeNull, which cannot take a
    // parameter.
    if (reply && reply->descriptorType != typeNull)
        AEPutParamPtr(reply, keyErrorNumber, typeSInt32, &cancelled, sizeof cancelled);
    return userCanceledErr;
}

OSErr aevt_display(const AppleEvent*, AppleEvent*, long) {
    // The framework's objects are laid out for the monitors: they are made again for the new ones.
    using Vexlo::Lumivar::Framework::ItemFactory;
    ItemFactory::shutdown();
    Monitors::instance().recalculate();
    ItemFactory::reinitialize();
    if (gServices.palettes_back_on_screen) gServices.palettes_back_on_screen();
    return noErr;
}

OSErr aevt_doScript(const AppleEvent* event, AppleEvent*, long) {
    AEDesc text;
    if (OSErr err = AEGetParamDesc(event, keyDirectObject, typeChar, &text)) return err;
    // Kept as a counted string of at most 255 bytes; scripts are not run from outside.
    unsigned char script[256];
    const Size size = AEGetDescDataSize(&text);
    script[0] = UInt8(size > 255 ? 255 : size);
    AEGetDescData(&text, script + 1, script[0]);
    return AEDisposeDesc(&text);
}

OSErr aevt_showWelcome(const AppleEvent*, AppleEvent*, long) {
    // After documents were opened by an event, the first request shows nothing and only sets the
    // flag again; a second request shows the screen.
    if (can_show_welcome_screen) {
        if (gServices.show_welcome_screen) gServices.show_welcome_screen();
    } else {
        can_show_welcome_screen = 1;
    }
    return noErr;
}

void close_welcome() {
    if (gServices.close_welcome_screen) gServices.close_welcome_screen();
}

// The optional Boolean direct parameter: 0 with *present false when there is none, -1700 when
// it is not one byte.
OSErr boolean_parameter(const AppleEvent* event, bool* present, bool* value) {
    *present = false;
    AEDesc desc;
    // A parameter that cannot be coerced to Boolean also counts as absent, since any error from
    // this call ends here with noErr.
    if (AEGetParamDesc(event, keyDirectObject, typeBoolean, &desc) != noErr) return noErr;
    OSErr err = noErr;
    if (AEGetDescDataSize(&desc) != 1) {
        err = errAECoercionFail;
    } else {
        UInt8 b = 0;
        AEGetDescData(&desc, &b, 1);
        *present = true;
        *value = b != 0;
    }
    AEDisposeDesc(&desc);
    return err;
}

OSErr aevt_hideWelcome(const AppleEvent* event, AppleEvent*, long) {
    bool present = false, value = false;
    if (OSErr err = boolean_parameter(event, &present, &value)) return err;
    // A value of true turns showing at start off; without the parameter the setting stays as it
    // is.
    if (present && gServices.set_show_welcome_at_start) gServices.set_show_welcome_at_start(!value);
    close_welcome();
    return noErr;
}

OSErr aevt_closeAllDocuments(const AppleEvent* event, AppleEvent*, long) {
    bool present = false, discard = false;
    if (OSErr err = boolean_parameter(event, &present, &discard)) return err;
    // Closing without the offer to save loses work: only the program itself may ask that.
    if (present && discard && !SentByThisProgram(event)) return errAEEventNotHandled;
    // No parameter, or false, closes with the offer to save; true from the program itself closes
    // without it.
    if (gServices.close_all_documents) gServices.close_all_documents(!(present && discard));
    return noErr;
}

OSErr aevt_queuedAction(const AppleEvent*, AppleEvent*, long) {
    if (gServices.run_queued_action) gServices.run_queued_action();
    return noErr;
}

struct Handler {
    AEEventClass eventClass;
    AEEventID id;
    AEEventHandlerProcPtr proc;
};
const Handler kHandlers[] = {
    {kCoreEventClass, kAEOpenApplication, aevt_no_docs},
    {kCoreEventClass, kAEOpenDocuments, aevt_open},
    {kCoreEventClass, kAEPrintDocuments, aevt_print},
    {kCoreEventClass, kAEQuitApplication, aevt_quit},
    {kCoreEventClass, kAEDisplayConfiguration, aevt_display},
    {kAEMiscStandards, kAEDoScript, aevt_doScript},
    {kLumivarEventClass, kAEShowWelcome, aevt_showWelcome},
    {kLumivarEventClass, kAEHideWelcome, aevt_hideWelcome},
    {kLumivarEventClass, kAECloseAllDocuments, aevt_closeAllDocuments},
    {kLumivarEventClass, kAEQueuedAction, aevt_queuedAction},
};
}  // namespace

void install_apple_event_services(const AppleEventServices& services) { gServices = services; }

OSErr InstallAppleEventHandlers() {
    for (const Handler& h : kHandlers)
        if (OSErr err = AEInstallEventHandler(h.eventClass, h.id, NewAEEventHandlerUPP(h.proc), 0,
                                              false))
            return err;
    return noErr;
}

void RemoveAppleEventHandlers() {
    for (const Handler& h : kHandlers) AERemoveEventHandler(h.eventClass, h.id, h.proc, false);
}

OSErr SendAppleEvent(AEEventClass eventClass, AEEventID eventID, const ProcessSerialNumber& psn,
                     DescType dataType, const void* data, Size size) {
    AEAddressDesc target;
    OSErr err = AECreateDesc(typeProcessSerialNumber, &psn, sizeof psn, &target);
    if (err) return err;
    AppleEvent event;
    // Made null first so that the disposal at the end has a valid descriptor even when the event
    // could not be created.
    AEInitializeDesc(&event);
    err = AECreateAppleEvent(eventClass, eventID, &target, kAutoGenerateReturnID,
                             kAnyTransactionID, &event);
    if (!err && dataType != typeNull) {
        AEDesc direct;
        err = AECreateDesc(dataType, data, size, &direct);
        if (!err) {
            err = AEPutParamDesc(&event, keyDirectObject, &direct);
            AEDisposeDesc(&direct);
        }
    }
    if (!err)
        err = AESend(&event, nullptr, kAENoReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr);
    AEDisposeDesc(&event);
    AEDisposeDesc(&target);
    return err;
}

bool MissedAnyParameters(const AppleEvent* event) {
    AEKeyword missed;
    DescType type;
    Size size;
    // errAEDescNotFound means that no required parameter is left unread; success and any other
    // error both give true.
    return AEGetAttributePtr(event, keyMissedKeywordAttr, typeKeyword, &type, &missed,
                             sizeof missed, &size) != errAEDescNotFound;
}

bool SentByThisProgram(const AppleEvent* event) {
    SInt32 pid = 0;
    DescType type;
    Size size = 0;
    // The sender's process ID has to arrive whole and equal this process's own; if it cannot be
    // read, the event counts as foreign.
    return AEGetAttributePtr(event, keyOriginalAddressAttr, typeKernelProcessID, &type, &pid,
                             sizeof pid, &size) == noErr &&
           size == Size(sizeof pid) && pid == SInt32(getpid());
}
