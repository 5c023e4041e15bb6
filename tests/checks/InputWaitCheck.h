// The input-wait check: from the first wait that finds the program idle on, for two seconds, a
// click on the desktop (where it does nothing) is queued at every wait that finds the program
// idle with none untaken; how long the longest waited for the main loop to take it is said, with
// how many were taken, and the program quits. It fails when a click was never taken or
// start-up's work for after the first frame was not all done by then.
#pragma once

void start_input_wait_check();
bool input_wait_check_passed();
