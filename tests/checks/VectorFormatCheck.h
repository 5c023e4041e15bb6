// The check of the vector file format in the running program, with the program's own plug-in
// folder: File > Acquire > EPS Shapes reads a hand-written EPS file (LF line ends, a gradient
// fill answered with steps) into a document sized by its bounding box, holding shapes, a group,
// a compound path and a blend group (grabbed); File > Export > EPS Shapes writes the shapes as
// EPS, which Ghostscript renders without error and which Acquire reads back as shapes of equal
// sizes; an export whose file beside the target cannot be made shows its alert and leaves the
// old file as it was. It says what it saw and quits.
#pragma once

#include <string>

void start_vector_format_check(const std::string& folder);
bool vector_format_check_passed();
