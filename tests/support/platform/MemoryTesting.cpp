/*
 * Passes limits and machine answers on to the memory layer and Gestalt, and keeps a countdown per
 * allocation name that refuses, installed as the failure hook, uses up under a lock.
 */
#include "tests/support/platform/MemoryTesting.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/core/MacMemory.h"
#include "platform/system/Gestalt.h"

namespace {

std::mutex gFailuresLock;
// Per name: how many more allocations succeed before every later one fails.
std::map<std::string, int>& failures() {
    static std::map<std::string, int> m;
    return m;
}

bool refuses(const char* what) {
    std::lock_guard<std::mutex> lock(gFailuresLock);
    auto it = failures().find(what ? what : "");
    if (it == failures().end()) return false;
    // With a count of 2, two calls pass and leave 0, and every later one is refused because 0 is
    // not lowered further.
    if (it->second == 0) return true;
    --it->second;
    return false;
}

}  // namespace

void TestSetMemoryLimit(Size bytes) { SetHeapLimit(bytes); }

void TestSetAllocationFailure(const char* what, int after) {
    std::lock_guard<std::mutex> lock(gFailuresLock);
    if (after < 0)
        failures().erase(what);
    else
        failures()[what] = after;
    // The hook stays installed only while some name has a count.
    SetAllocationFailureHook(failures().empty() ? nullptr : refuses);
}

void TestResetAllocationFailures() {
    std::lock_guard<std::mutex> lock(gFailuresLock);
    failures().clear();
    SetAllocationFailureHook(nullptr);
}

Size TestAllocatedBytes() { return HeapBytesHeld(); }

void TestSetPhysicalMemorySize(long bytes) { SetGestaltPhysicalMemorySize(bytes); }

void TestSetSystemVersion(long version) { SetGestaltSystemVersion(version); }
