// Canvas > Resize: the dialog that gives the document a new size in pixels (its proportions
// kept) and a new resolution, then resizes it in one undo step.
#pragma once

// Runs the dialog on the current document and applies its outcome; nothing without a document
// or while a frame stack is attached.
void do_resize();
