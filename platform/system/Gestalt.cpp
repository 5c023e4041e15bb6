#include "platform/system/Gestalt.h"

#include <unistd.h>

#include <atomic>

#include "platform/core/MacErrors.h"
#include "platform/testing/MemoryTesting.h"

namespace {
std::atomic<long> gTestPhysicalMemory{-1};
}

void TestSetPhysicalMemorySize(long bytes) { gTestPhysicalMemory.store(bytes); }

OSErr Gestalt(OSType selector, long* response) {
    if (!response) return paramErr;
    switch (selector) {
        case gestaltPhysicalRAMSize:
        case gestaltLogicalRAMSize: {
            if (long forced = gTestPhysicalMemory.load(); forced >= 0) {
                *response = forced;
                return noErr;
            }
            long pages = sysconf(_SC_PHYS_PAGES);
            long pageSize = sysconf(_SC_PAGESIZE);
            if (pages <= 0 || pageSize <= 0) return gestaltUnknownErr;
            *response = pages * pageSize;
            return noErr;
        }
        case gestaltFSAttr:
            *response = 1L << gestaltFSSupportsHFSPlusVols;
            return noErr;
        case gestaltSystemVersion:
            *response = kGestaltSystemVersionValue;
            return noErr;
        default:
            return gestaltUndefSelectorErr;
    }
}
