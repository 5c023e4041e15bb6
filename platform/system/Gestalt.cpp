/*
 * Answers selector queries through one switch; two process-wide atomics, written by the setters
 * and read on each query, can replace the memory and version answers. The interface check asks
 * Gestalt for the version, so a forced version also changes which "os" values match.
 */
#include "platform/system/Gestalt.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/core/MacErrors.h"

namespace {
std::atomic<long> gPhysicalMemoryAnswer{-1};
std::atomic<long> gSystemVersionAnswer{-1};
}

void SetGestaltPhysicalMemorySize(long bytes) { gPhysicalMemoryAnswer.store(bytes); }
void SetGestaltSystemVersion(long version) { gSystemVersionAnswer.store(version); }

OSErr Gestalt(OSType selector, long* response) {
    if (!response) return paramErr;
    switch (selector) {
        case gestaltPhysicalRAMSize:
        case gestaltLogicalRAMSize: {
            // Zero counts as forced; both RAM selectors share this answer.
            if (long forced = gPhysicalMemoryAnswer.load(); forced >= 0) {
                *response = forced;
                return noErr;
            }
            long pages = sysconf(_SC_PHYS_PAGES);
            long pageSize = sysconf(_SC_PAGESIZE);
            // sysconf gives -1 when it cannot tell; the caller's response is then left unwritten.
            if (pages <= 0 || pageSize <= 0) return gestaltUnknownErr;
            *response = pages * pageSize;
            return noErr;
        }
        case gestaltFSAttr:
            *response = 1L << gestaltFSSupportsHFSPlusVols;
            return noErr;
        case gestaltSystemVersion:
            *response = gSystemVersionAnswer.load() >= 0 ? gSystemVersionAnswer.load()
                                                         : kGestaltSystemVersionValue;
            return noErr;
        default:
            return gestaltUndefSelectorErr;
    }
}

bool InterfaceOSMatches(const char* os) {
    if (!os) return false;
    if (std::strcmp(os, "mac") == 0) return true;
    long version = 0;
    // BCD versions order like plain numbers: the default 0x1058 passes, a forced 0x1049 fails.
    return std::strcmp(os, "mac-leopard") == 0 && Gestalt(gestaltSystemVersion, &version) == noErr &&
           version >= 0x1050;
}
