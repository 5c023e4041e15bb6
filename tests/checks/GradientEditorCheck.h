// The gradient editor, Express in Image and the paper mover in the running program: from the
// main loop's waits it makes a document, makes "Ocean" the current gradient and opens the
// editor from the Gradients menu; injected clicks insert a point and drag it while the
// Gradients section's square follows, a click on the Colors section's hue ring recolours the
// selected point and OK keeps the point gradient; opened again, an inserted point is undone by
// Cancel. Express in Image, its dialog answered, recolours the document inside a rectangle
// selection and Undo restores it. The Paper Mover, driven by injected input, makes a new right
// library, copies a paper into it by a drag, renames it there, drags it back into the current
// library (the paper selector lists it) and removes it from the right. Each step's screen grab
// goes to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_gradient_editor_check(const std::string& folder);
bool gradient_editor_check_passed();
