/*
 * Delivers Apple events inside the program, either at once or through a queue drained by the main
 * loop. AESend checks that the address names this process, copies and stamps the event, then
 * either runs Dispatch directly or queues the copy and posts a high-level event record for it.
 * AEProcessAppleEvent later matches such a record to a queued event, dispatches it and, if a reply
 * was asked for, queues that as an answer event. Handlers, queue, return ids and the stack of
 * running events share one state object. The document functions at the end turn command lines and
 * paths into events that go through the same AESend.
 */
#include "platform/ae/AppleEvents.h"

#include <unistd.h>

#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/files/Files.h"

namespace {

struct Handler {
    AEEventHandlerUPP proc = nullptr;
    long refcon = 0;
};

// A sent event waiting for the main loop, and whether its sender asked for the reply as an
// event of its own.
struct Queued {
    // Plain descriptor whose handle this entry owns. Nothing frees it on erase, so whoever removes
    // an entry has to dispose the event.
    AppleEvent event;
    bool replyWanted = false;
};

// Shared by all the functions below and used without any locking.
struct State {
    std::map<std::pair<AEEventClass, AEEventID>, Handler> handlers;
    std::deque<Queued> queue;
    // Runs from 1 to 0x7FFF, so it never equals kAutoGenerateReturnID (-1), nor the 0 that a
    // missing attribute reads as.
    AEReturnID nextReturnID = 1;
    // The events being handled, innermost last.
    std::vector<const AppleEvent*> current;
};

State& S() {
    // Built on the first call, so a handler can be installed even while other static objects are
    // still being constructed.
    static State s;
    return s;
}

// Reads a four-byte attribute such as the class or id without coercing it. A missing attribute
// leaves the result 0.
UInt32 Attribute32(const AppleEvent& e, AEKeyword key) {
    UInt32 v = 0;
    AEGetAttributePtr(&e, key, typeWildCard, nullptr, &v, sizeof v, nullptr);
    return v;
}

// Tries the most specific key first: exact pair, then any id of the class, then the id in any
// class, then the catch-all. The pointer points into the map and is good only until that entry is
// removed.
const Handler* FindHandler(AEEventClass c, AEEventID id) {
    auto& h = S().handlers;
    for (auto key :
         {std::make_pair(c, id), std::make_pair(c, typeWildCard), std::make_pair(typeWildCard, id),
          std::make_pair(typeWildCard, typeWildCard)}) {
        auto found = h.find(key);
        if (found != h.end()) return &found->second;
    }
    return nullptr;
}

// Whether the event's address names the program itself.
OSErr CheckTarget(const AppleEvent& e) {
    AEDesc addr;
    if (AEGetAttributeDesc(&e, keyAddressAttr, typeWildCard, &addr) != noErr)
        return errAEUnknownAddressType;
    // The bytes are copied out so that the descriptor can be disposed here once, before the many
    // returns below.
    Size size = AEGetDescDataSize(&addr);
    std::vector<UInt8> data(size_t(size > 0 ? size : 0));
    AEGetDescData(&addr, data.data(), size);
    const DescType type = addr.descriptorType;
    AEDisposeDesc(&addr);
    if (type == typeProcessSerialNumber) {
        ProcessSerialNumber psn{}, self{};
        // Data of the wrong length counts as an unreadable address, while a well-formed address of
        // another process gives procNotFound. The other two address types follow the same rule.
        if (data.size() != sizeof psn) return errAEUnknownAddressType;
        std::memcpy(&psn, data.data(), sizeof psn);
        GetCurrentProcess(&self);
        Boolean same = false;
        SameProcess(&psn, &self, &same);
        return same ? noErr : OSErr(procNotFound);
    }
    if (type == typeKernelProcessID) {
        SInt32 pid = 0;
        if (data.size() != sizeof pid) return errAEUnknownAddressType;
        std::memcpy(&pid, data.data(), sizeof pid);
        return pid == SInt32(getpid()) ? noErr : OSErr(procNotFound);
    }
    if (type == typeApplSignature) {
        OSType sig = 0;
        if (data.size() != sizeof sig) return errAEUnknownAddressType;
        std::memcpy(&sig, data.data(), sizeof sig);
        return sig == kProgramSignature ? noErr : OSErr(procNotFound);
    }
    return errAEUnknownAddressType;
}

// Calls the handler with a fresh reply; a failure the handler did not explain goes into the
// reply as its error number.
OSErr Dispatch(const AppleEvent& event, AppleEvent* replyOut) {
    const Handler* handler =
        FindHandler(Attribute32(event, keyEventClassAttr), Attribute32(event, keyEventIDAttr));
    // Returns before any reply exists, so replyOut keeps what the caller put there.
    if (!handler) return errAEEventNotHandled;
    // Stays 0 when the event has no return id. The reply carries the same id so that a sender can
    // match it to its event.
    AEReturnID returnID = 0;
    AEGetAttributePtr(&event, keyReturnIDAttr, typeSInt16, nullptr, &returnID, sizeof returnID,
                      nullptr);
    AppleEvent reply;
    OSErr err = AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, returnID, 0, &reply);
    if (err) return err;
    const Handler h = *handler;  // the handler may install or remove handlers
    // Only the address is kept, so the event must outlive the handler call. A handler that sends
    // with kAEWaitReply comes back in here, and the pushes and pops nest.
    S().current.push_back(&event);
    AEBeginRecordingReads(&event);
    err = h.proc(&event, &reply, h.refcon);
    AEEndRecordingReads();
    S().current.pop_back();
    // An error number the handler put in the reply itself is kept; the returned code is added only
    // when there is none.
    if (err && AESizeOfParam(&reply, keyErrorNumber, nullptr, nullptr) != noErr) {
        SInt32 number = err;
        AEPutParamPtr(&reply, keyErrorNumber, typeSInt32, &number, sizeof number);
    }
    if (replyOut) {
        // Callers pass an initialized descriptor, since its old contents are disposed before the
        // reply's handle moves into it.
        AEDisposeDesc(replyOut);
        *replyOut = reply;
    } else {
        AEDisposeDesc(&reply);
    }
    return err;
}

// Queued, and announced in the event queue: the message holds the class, the point the id.
void Enqueue(const AppleEvent& event, bool replyWanted) {
    const AEEventClass c = Attribute32(event, keyEventClassAttr);
    const AEEventID id = Attribute32(event, keyEventIDAttr);
    // The queue takes over the event's handle, so the caller must not dispose it afterwards.
    S().queue.push_back(Queued{event, replyWanted});
    EventRecord announce{};
    announce.what = kHighLevelEvent;
    announce.message = c;
    // The id is split into two 16-bit halves: 'odoc' is 0x6F646F63, giving v = 0x6F64 and h =
    // 0x6F63. AEProcessAppleEvent joins them again.
    announce.where.v = SInt16(id >> 16);
    announce.where.h = SInt16(id & 0xFFFF);
    announce.when = TickCount();
    PostEventRecord(announce);
}

}  // namespace

OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                            AEEventHandlerUPP handler, long handlerRefcon, Boolean) {
    // Refusing null here lets Dispatch call the stored proc without a check. The unnamed last
    // argument is ignored, as there is one table for all handlers.
    if (!handler) return paramErr;
    S().handlers[{theAEEventClass, theAEEventID}] = Handler{handler, handlerRefcon};
    return noErr;
}

OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                           AEEventHandlerUPP handler, Boolean) {
    auto found = S().handlers.find({theAEEventClass, theAEEventID});
    // A null handler removes whatever is installed for the pair; any other must be the one
    // installed.
    if (found == S().handlers.end() || (handler && found->second.proc != handler))
        return errAEHandlerNotFound;
    S().handlers.erase(found);
    return noErr;
}

OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                        AEEventHandlerUPP* handler, long* handlerRefcon, Boolean) {
    // Looks up the exact pair only, without the wildcard fallback that dispatching uses. Either
    // output pointer may be null.
    auto found = S().handlers.find({theAEEventClass, theAEEventID});
    if (found == S().handlers.end()) return errAEHandlerNotFound;
    if (handler) *handler = found->second.proc;
    if (handlerRefcon) *handlerRefcon = found->second.refcon;
    return noErr;
}

OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode,
             AESendPriority, long, AEIdleUPP, AEFilterUPP) {
    if (!theAppleEvent) return paramErr;
    if (theAppleEvent->descriptorType != typeAppleEvent) return errAENotAppleEvent;
    // Done before the checks that follow, so that after their errors the caller holds a null
    // descriptor rather than stray bytes.
    if (reply) AEInitializeDesc(reply);
    if (OSErr err = CheckTarget(*theAppleEvent)) return err;
    // A return id the caller left to us is made now, so that the reply can carry it.
    AppleEvent sent;
    // The stamps below go on this copy; the caller's event stays unchanged and remains the
    // caller's to dispose.
    if (OSErr err = AEDuplicateDesc(theAppleEvent, &sent)) return err;
    AEReturnID returnID = 0;
    AEGetAttributePtr(&sent, keyReturnIDAttr, typeSInt16, nullptr, &returnID, sizeof returnID,
                      nullptr);
    // Who sent it, as the receiving handler may ask: the program itself unless the event says.
    AEDesc from;
    if (AEGetAttributeDesc(&sent, keyOriginalAddressAttr, typeWildCard, &from) == noErr) {
        // Fetched only to learn whether the attribute exists, so the copy is dropped at once.
        AEDisposeDesc(&from);
    } else {
        const SInt32 self = SInt32(getpid());
        AEPutAttributePtr(&sent, keyOriginalAddressAttr, typeKernelProcessID, &self, sizeof self);
    }
    if (returnID == kAutoGenerateReturnID) {
        returnID = S().nextReturnID;
        // After 32767 has been given out the next id is 1, so ids can repeat in a long run.
        S().nextReturnID = AEReturnID(S().nextReturnID == 0x7FFF ? 1 : S().nextReturnID + 1);
        AEPutAttributePtr(&sent, keyReturnIDAttr, typeSInt16, &returnID, sizeof returnID);
    }
    // The low two bits hold the reply mode and the rest is interaction flags: kAEWaitReply with
    // kAECanInteract is 0x23, and 0x23 & 3 is 3. Flags without a mode give 0 and end in the
    // default case.
    switch (sendMode & 3) {
        case kAEWaitReply: {
            OSErr err = Dispatch(sent, reply);
            AEDisposeDesc(&sent);
            // Only a handler result of errAEEventNotHandled is passed on. Other handler errors
            // reach the sender as the error number in the reply.
            return err == errAEEventNotHandled ? err : OSErr(noErr);
        }
        case kAENoReply:
        case kAEQueueReply: {
            // No dispose here: the queue now owns the copy.
            Enqueue(sent, (sendMode & 3) == kAEQueueReply);
            return noErr;
        }
        default:
            AEDisposeDesc(&sent);
            return errAEUnknownSendMode;
    }
}

OSErr AEProcessAppleEvent(const EventRecord* theEventRecord) {
    if (!theEventRecord || theEventRecord->what != kHighLevelEvent) return errAENotAppleEvent;
    const AEEventClass c = AEEventClass(theEventRecord->message);
    // The halves go through UInt16 because a negative SInt16 would sign-extend: h = 0x8001 would
    // become 0xFFFF8001 and overwrite the upper half in the OR.
    const AEEventID id = (AEEventID(UInt16(theEventRecord->where.v)) << 16) |
                         AEEventID(UInt16(theEventRecord->where.h));
    auto& queue = S().queue;
    // Searches from the oldest entry, so events with the same class and id are handled in the
    // order they were sent.
    for (auto e = queue.begin(); e != queue.end(); ++e) {
        if (Attribute32(e->event, keyEventClassAttr) != c ||
            Attribute32(e->event, keyEventIDAttr) != id)
            continue;
        // Taken out before the handler runs, because the handler may send, process or flush events
        // and so change the queue. The handle now belongs to this copy.
        Queued taken = *e;
        queue.erase(e);
        AEReturnID returnID = 0;
        AEGetAttributePtr(&taken.event, keyReturnIDAttr, typeSInt16, nullptr, &returnID,
                          sizeof returnID, nullptr);
        AppleEvent reply;
        AEInitializeDesc(&reply);
        OSErr err = Dispatch(taken.event, taken.replyWanted ? &reply : nullptr);
        AEDisposeDesc(&taken.event);
        // The reply comes back to the sender, the program itself, as an answer event of its
        // own with the return id of the event it answers; an event nobody handled is answered
        // with that error.
        if (taken.replyWanted) {
            if (err == errAEEventNotHandled) {
                // The reply is still null when no handler was found, but a handler may also have
                // returned this error itself and left a filled reply, which is discarded for a new
                // one.
                AEDisposeDesc(&reply);
                AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, returnID, 0, &reply);
                SInt32 number = err;
                AEPutParamPtr(&reply, keyErrorNumber, typeSInt32, &number, sizeof number);
            }
            // Queued with no reply wanted, so an answer is never answered in turn. The queue takes
            // the handle; a reply that could not be created is not queued.
            if (reply.descriptorType == typeAppleEvent) Enqueue(reply, false);
        }
        return err;
    }
    return errAENotAppleEvent;
}

OSErr AEGetTheCurrentEvent(AppleEvent* theAppleEvent) {
    if (!theAppleEvent) return paramErr;
    AEInitializeDesc(theAppleEvent);
    if (S().current.empty()) return noErr;
    // The innermost event, as a copy the caller has to dispose.
    return AEDuplicateDesc(S().current.back(), theAppleEvent);
}

long AECountQueuedEvents() { return long(S().queue.size()); }

void AEFlushQueuedEvents() {
    // Records already posted for these events are not withdrawn; AEProcessAppleEvent finds no
    // match for them and returns errAENotAppleEvent.
    for (Queued& e : S().queue) AEDisposeDesc(&e.event);
    S().queue.clear();
}

namespace {
OSErr SendDocuments(AEDescList* files, bool launch);
// How many values follow the option: those the table gives, none when the value is inside it
// after "=", and one for an option the table does not know.
int ValuesOf(const char* option, const LaunchOption* options) {
    if (std::strchr(option, '=')) return 0;
    for (; options && options->name; ++options)
        if (std::strcmp(option, options->name) == 0) return options->values;
    return 1;
}
}  // namespace

std::vector<std::string> AELaunchDocuments(int argc, const char* const* argv,
                                           const LaunchOption* table) {
    std::vector<std::string> documents;
    bool options = true;
    // Starts after the program name. With a table giving --size one value, "--size 3 a.txt -- -b"
    // yields a.txt and -b.
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        // A lone "-" is not an option and is kept as a document.
        if (options && argv[i][0] == '-' && argv[i][1] != 0) {
            if (std::strcmp(argv[i], "--") == 0) {
                options = false;
            } else {
                // Values are skipped unseen, so even "--" is swallowed when it stands where a
                // value is due. An option at the end may move i past argc, which just ends the
                // loop.
                i += ValuesOf(argv[i], table);
            }
            continue;
        }
        documents.push_back(argv[i]);
    }
    return documents;
}

namespace {
OSErr SendDocumentNames(const std::vector<std::string>& documents, bool launch) {
    AEDescList files;
    OSErr err = AECreateList(nullptr, 0, false, &files);
    if (err) return err;
    for (const std::string& document : documents) {
        FSRef ref;
        Boolean folder = false;
        const OSErr found =
            FSPathMakeRef(reinterpret_cast<const UInt8*>(document.c_str()), &ref, &folder);
        // Folders are dropped without an error. If nothing else was named, the list stays empty
        // and SendDocuments picks the open-application event.
        if (found == noErr && folder) continue;
        // A name that leads to no file stays in the list as its text, for the program to say so.
        if (found != noErr)
            err = AEPutPtr(&files, 0, typeUTF8Text, document.data(), Size(document.size()));
        else
            err = AEPutPtr(&files, 0, typeFSRef, &ref, sizeof ref);
        if (err) break;
    }
    if (!err) err = SendDocuments(&files, launch);
    AEDisposeDesc(&files);
    return err;
}
}  // namespace

OSErr AESendLaunchDocuments(const std::vector<std::string>& documents) {
    return SendDocumentNames(documents, true);
}

OSErr AESendHandedDocuments(const std::vector<std::string>& documents) {
    // An empty list would otherwise be sent as an open-application event.
    if (documents.empty()) return noErr;
    return SendDocumentNames(documents, false);
}

OSErr AESendLaunchEvent(int argc, const char* const* argv, const LaunchOption* table) {
    return AESendLaunchDocuments(AELaunchDocuments(argc, argv, table));
}

OSErr AESendOpenDocuments(const std::vector<std::string>& paths) {
    AEDescList files;
    OSErr err = AECreateList(nullptr, 0, false, &files);
    if (err) return err;
    for (const std::string& path : paths) {
        FSRef ref;
        Boolean folder = false;
        // Unlike SendDocumentNames, this drops names that lead to no file instead of keeping their
        // text.
        if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, &folder) || folder)
            continue;
        if ((err = AEPutPtr(&files, 0, typeFSRef, &ref, sizeof ref))) break;
    }
    long count = 0;
    AECountItems(&files, &count);
    // Stops here with an error, so an empty list never reaches SendDocuments and its
    // open-application event.
    if (!err && !count) err = fnfErr;
    if (!err) err = SendDocuments(&files, false);
    AEDisposeDesc(&files);
    return err;
}

namespace {
// The list stays the caller's to dispose, whatever the result.
OSErr SendDocuments(AEDescList* filesList, bool launch) {
    AEDescList& files = *filesList;
    OSErr err = noErr;
    long count = 0;
    AECountItems(&files, &count);
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    AEAddressDesc target;
    AppleEvent event;
    // Lets the dispose at the end run even when creating the target or the event fails.
    AEInitializeDesc(&event);
    if (!err) err = AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target);
    if (!err) {
        err = AECreateAppleEvent(kCoreEventClass, count ? kAEOpenDocuments : kAEOpenApplication,
                                 &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
        AEDisposeDesc(&target);
        // The launch comes from the process that started the program, not from the program.
        const SInt32 launcher = SInt32(getppid());
        // Has to be set before AESend, which stamps the program's own process id only on events
        // that lack this attribute.
        if (!err && launch)
            err = AEPutAttributePtr(&event, keyOriginalAddressAttr, typeKernelProcessID, &launcher,
                                    sizeof launcher);
    }
    if (!err && count) err = AEPutParamDesc(&event, keyDirectObject, &files);
    // Without waiting for a reply the event is only queued, so its handler need not be installed
    // until the main loop processes it. AESend queues its own copy, which is why this one is
    // disposed below.
    if (!err)
        err = AESend(&event, nullptr, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr,
                     nullptr);
    AEDisposeDesc(&event);
    return err;
}
}  // namespace
