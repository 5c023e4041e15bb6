// Test hooks for the Memory Manager layer and Gestalt: a heap limit makes out-of-memory paths
// reachable; the machine's answers can be set.
#pragma once

#include "platform/core/MacTypes.h"

// Limits the bytes that NewPtr/NewHandle may hold at once; a negative limit removes it.
void TestSetMemoryLimit(Size bytes);
// Bytes currently held by pointers and handles made through the layer.
Size TestAllocatedBytes();
// The program's working allocations named `what` (see AllocationRefused) fail once `after` more
// of them have succeeded (0: from the next on), until that name is set again with a negative
// count or TestResetAllocationFailures clears every name.
void TestSetAllocationFailure(const char* what, int after = 0);
void TestResetAllocationFailures();
// Makes Gestalt report that much physical memory; a negative size reports the machine's own.
void TestSetPhysicalMemorySize(long bytes);
// Makes Gestalt report that system version (BCD, 0x1049 for 10.4.9); a negative one reports
// the usual.
void TestSetSystemVersion(long version);
