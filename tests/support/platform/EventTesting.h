// Test hooks of the Event Manager: a clean queue, handlers and timers between tests.
#pragma once

#include <cstddef>

// Empties the raw input and the queue, removes the application's handlers, every timer and
// every object class, and forgets the mouse and keyboard state.
void TestResetEvents();
// Raw input the program has not taken yet.
size_t TestPendingRawEvents();

// Counts the window system's pumps while it lives, in place of the pump installed before it,
// which comes back after it.
class TestCountingPump {
public:
    TestCountingPump();
    ~TestCountingPump();
    TestCountingPump(const TestCountingPump&) = delete;
    TestCountingPump& operator=(const TestCountingPump&) = delete;
    static int pumps();

private:
    void (*saved_)(double);
};
