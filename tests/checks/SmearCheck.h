// The smearing and bristle check of the running program: from the main loop's waits it makes a
// document through File > New, lays colour stripes over its upper part and, with shipped
// variants chosen from the brush library, paints injected pen strokes: Blenders > Just Add
// Water dragged across the stripes (undone through Edit > Undo), Blenders > Hard Blender across
// them, and Basics > Bristle Rake on the paper below, which lays separate bristle lines
// (undone), then a single click with a bristle brush and a stroke with a computed watercolour
// brush. Each step's screen grab goes to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_smear_check(const std::string& folder);
bool smear_check_passed();
