// The program's threads answer the window system at once on a busy machine: each asks the
// scheduler for short turns on the processor. A thread woken with a shorter turn than the one
// running (a pen event read, the display's reply to a request) takes the processor then instead
// of waiting on its queue for the running program's whole turn (milliseconds); its share of the
// processor stays what it was. Threads started afterwards inherit the request.
#pragma once

// The calling thread's turn, in microseconds (0: the system's default). False where the system
// has no such request.
bool AskForShortSlices(unsigned microseconds);
// The calling thread's turn as the system reports it, in microseconds (0 where it reports none).
unsigned ShortSliceOfThisThread();

// The turn the program's threads ask for.
constexpr unsigned kProgramSliceMicroseconds = 500;
