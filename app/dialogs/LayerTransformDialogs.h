// The dialogs of Layers > Transform: Scale (two percentages, kept in proportion while the box
// is ticked), Rotate (an angle in degrees) and Distort (where each corner of the layer goes).
#pragma once

// False when cancelled; a number out of range is refused with an alert and the dialog stays.
bool scale_layers_dialog(float* x_percent, float* y_percent);
bool rotate_layers_dialog(double* degrees);
bool distort_layer_dialog(double corners[4][2]);
