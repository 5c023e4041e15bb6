// The Layers > Transform commands: the selected layers scaled or turned by the numbers a dialog
// asks, or the current layer distorted onto four corners typed in it. Each is one undo step and
// is recorded as the script command that plays it ("scale_selection", "rotate", "distort").
#pragma once

#include "platform/core/MacTypes.h"

class cruiser;

// Installed by the program; each fills in its values (shown first as they stand) and answers
// false when cancelled. The corners are the images of the layer's top-left, top-right,
// bottom-right and bottom-left, in document pixels.
extern bool (*scale_layers_parameters)(float* x_percent, float* y_percent);
extern bool (*rotate_layers_parameters)(double* degrees);
extern bool (*distort_layer_parameters)(double corners[4][2]);
// Installed by the program: a layer of a kind the commands leave alone made an image layer,
// asked first; false when refused or when it could not be made.
extern bool (*commit_layer_for_transform)(cruiser* layer);

// The dialog, then the change; false when cancelled or nothing changed.
bool scale_layers();
bool rotate_layers();
bool distort_layer();
// The current layer mapped onto the corners, recorded; false with nothing changed when there is
// no current layer or the map cannot be made.
bool distort_layer_onto(const double corners[4][2]);
