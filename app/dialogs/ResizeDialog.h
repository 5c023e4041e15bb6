// Canvas > Resize: the dialog that gives the document a new width and height in one of seven
// units (its proportions kept) and a new resolution per inch or per centimetre, then resizes it
// in one undo step. Constrain File Size, on until turned off, holds the pixels and trades the
// physical size against the resolution.
#pragma once

#include <string>

// The memory a picture of width x height pixels takes (4 bytes a pixel), rounded up: in
// megabytes above 1,048,576 bytes, else in kilobytes, each followed by its unit's word.
std::string resize_memory_text(double width, double height);

// Runs the dialog on the current document and applies its outcome; nothing without a document
// or while a frame stack is attached.
void do_resize();
