// Test hooks of the program's start-up: what one test's start leaves, the next starts without.
#pragma once

// Tests that reset the Event Manager, which drops the handlers, let the application's handler
// be installed again.
void ForgetApplicationEventHandlerForTests();
// Closes the brush resources, so that the next open reads them afresh (from another
// installation folder).
void close_brush_resources_for_tests();
// Empties the web controls' class-wide table of link associations.
void ForgetWebAssociationsForTests();
// The main loop as a fresh process finds it: no wait counted, the work for the first input not
// yet run and none given.
void ResetMainLoopForTests();
