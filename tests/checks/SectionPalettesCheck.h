// The section palettes' check of the running program, in three runs on one home. "first": the
// default arrangement is seen and grabbed, then by injected input a palette is moved, the
// brush selector bar collapsed, a section shown and hidden from the Window menu, one opened by
// its triangle and one hidden by its close box, a header dragged to reorder and to tear off, a
// palette resized by its grow box and scrolled by its bar and by the hand; what is left is
// written down and the program quits. "again": every palette and section comes back as left.
// "damaged": a record damaged before start-up is refused and the default arrangement shows.
#pragma once

#include <string>

// Before start-up (the damaged run damages the record once the content folders are known).
void start_section_palettes_check(const std::string& folder, const std::string& run);
// At the main loop's first wait.
void run_section_palettes_check();
bool section_palettes_check_started();
bool section_palettes_check_passed();
