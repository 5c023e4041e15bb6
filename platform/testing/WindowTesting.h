// Test hook for the Window Manager: every test starts without the windows an earlier one left.
#pragma once

// Disposes of every window and window group the program made and forgets the help tags, as at
// start-up.
void WMResetForTests();
