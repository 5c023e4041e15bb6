/*
 * Hands the reset and the raw input count straight to the Event Manager, and counts pumps through
 * a replacement pump, whose plain function pointer needs the file-wide counter.
 */
#include "tests/support/platform/EventTesting.h"

#include "platform/events/EventInput.h"
#include "platform/events/EventsInternal.h"

void TestResetEvents() { EventsResetAll(); }

namespace {
int gPumps = 0;
}  // namespace

TestCountingPump::TestCountingPump() : saved_(EventsWindowSystemPump()) {
    gPumps = 0;
    SetWindowSystemPump([](double) { ++gPumps; });
}

TestCountingPump::~TestCountingPump() { SetWindowSystemPump(saved_); }

int TestCountingPump::pumps() { return gPumps; }

size_t TestPendingRawEvents() { return EventsPendingRaw(); }
