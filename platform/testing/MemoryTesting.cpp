/*
 * Passes test settings and queries straight on to the heap and Gestalt functions, keeping no state
 * of its own.
 */
#include "platform/testing/MemoryTesting.h"

#include "platform/core/MacMemory.h"
#include "platform/system/Gestalt.h"

void TestSetMemoryLimit(Size bytes) { SetHeapLimit(bytes); }

Size TestAllocatedBytes() { return HeapBytesHeld(); }

void TestSetPhysicalMemorySize(long bytes) { SetGestaltPhysicalMemorySize(bytes); }

void TestSetSystemVersion(long version) { SetGestaltSystemVersion(version); }
