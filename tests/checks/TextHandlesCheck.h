// A check of a text layer reshaped by the mouse in the running program: drags of its rectangle's
// handles with the text tool scale it, a Ctrl-drag of a corner turns it and of an edge skews it,
// a drag through the opposite corner leaves it whole, a point of its curve path dragged bends the
// path, a drag of its shadow with the layer adjuster moves the shadow; each one undo step, undone
// and redone from the Edit menu, and the recording plays into a new document to the same text.
#pragma once

#include <string>

void start_text_handles_check(const std::string& folder);
bool text_handles_check_passed();
