// The progress display of long operations: a start with a title, fractions (in 1/65536) and a
// finish. A small window with the title, a picture and a bar with a moving marker appears, for a
// deferred display only after a delay; the cursor becomes the turning busy cursor. Displays
// nest: an inner one restores the outer one when it finishes. The fraction call is where the
// operation learns that the user cancelled (command-period or Escape).
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"

// While set, every progress call does nothing at all (no window, cursor or cancel test).
extern bool wk_suppress_progress;
// While set, a progress call still updates the display but never takes the user's cancel: work
// that must not stop halfway (a file being written, a collapse) sets it around its reports.
extern bool block_abort;

// A deferred display.
void wk_start(const unsigned char* title);
void wk_start_heap(const unsigned char* title, bool deferred);
// A deferred display whose window appears once delay ticks have passed, however far the work has
// come: for work the user may want to stop early.
void wk_start_after(const unsigned char* title, UInt32 delay);
// True when the user cancelled (only with allowCancel, and not while block_abort is set).
bool wk_fraction(UInt16 fraction, bool allowCancel);
bool wk_fraction(float fraction, bool allowCancel);
void wk_done();

// What the display is doing, for tests: the nesting depth, the window (null while none shows,
// also while a deferred one waits), whether one waits, the marker's place and the last fraction.
int wk_depth();
DialogRef wk_window();
bool wk_pending();
short wk_marker();
UInt16 wk_last_fraction();

// The progress window and the busy cursor's first frame.
constexpr short kProgressDialog = 99;
constexpr int kBusyCursorFirst = 300;
