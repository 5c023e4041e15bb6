// The Canvas Size dialog: the document's size and the pixels to add on each side.
#pragma once

class picture;
struct CanvasMargins;

// The margins typed for the target; false when cancelled. A number outside -10,000 to 32,767
// is refused with an alert and the dialog stays.
bool canvas_size_dialog(picture* target, CanvasMargins* margins);
