#include "tests/support/platform/EventTesting.h"

#include "platform/events/EventsInternal.h"

void TestResetEvents() { EventsResetAll(); }

size_t TestPendingRawEvents() { return EventsPendingRaw(); }
