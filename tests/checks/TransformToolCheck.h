// The running program's transform tool check: strokes painted into a layer of a new document,
// the transform tool made current and a corner handle dragged by injected input, the preview
// seen on the screen under the handles, Enter committing and Edit > Undo taking it back pixel
// for pixel; a second drag cancelled with Escape; a 50 % scale through the numeric dialog
// recorded and played on a fresh copy to the same pixels; and the question when the tool is
// switched while a transform is pending.
#pragma once

#include <string>

void start_transform_tool_check(const std::string& folder);
bool transform_tool_check_started();
bool transform_tool_check_passed();
