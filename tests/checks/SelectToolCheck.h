// The rectangle selection and layer picking check of the running program: from the main loop's
// waits it makes a document through File > New, paints two blocks, drags a selection with the
// rectangle selection tool (the dashed rectangle grabbed during the drag, the ants after it),
// makes a square with Shift, subtracts with Option, picks Select > Invert, floats both blocks,
// picks one layer with the layer adjuster by a click and both by a rubber band, nudges them with
// the arrow key, composites them with Layers > Drop All and brings them back with Edit > Undo,
// checking the pixels at each step. The grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_select_tool_check(const std::string& folder);
bool select_tool_check_started();
bool select_tool_check_passed();
