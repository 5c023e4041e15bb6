// The Canvas Size dialog: the size of the document or layer and the pixels to add on each side;
// and the Rotate Canvas dialog: the angle in degrees.
#pragma once

class cruiser;
struct CanvasMargins;

// The margins typed for the target (the document, a layer or a group); false when cancelled. A
// number outside -10,000 to 32,767 is refused with an alert and the dialog stays; a layer keeps
// at least one row and one column.
bool canvas_size_dialog(cruiser* target, CanvasMargins* margins);

// The angle typed, from -360 to 360, brought into -180..180 (350 is -10); the field first shows
// the view's rotation. False when cancelled; another entry is refused and the dialog stays.
bool rotate_canvas_dialog(double* degrees);
