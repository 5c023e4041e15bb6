// The start-up check of cloning: clone points placed by Option and Shift + Option clicks in two
// documents, a cloning stroke through the three-point map, the markers, the straight-line
// style with its last segment undone and redone, Quick Clone with tracing paper, Delete over a selection with its undo, and the
// recording of it replayed.
#pragma once

#include <string>

void start_clone_check(const std::string& folder);
bool clone_check_passed();
