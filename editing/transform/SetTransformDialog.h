// The set-transform dialog: a reference layer's scales, angle and slant by numbers, its retain
// mask switch and its render quality. The source's centre stays where it is.
#pragma once

#include "editing/transform/ReferenceLayers.h"
#include "platform/ui/Dialogs.h"

constexpr short kSetTransformDialog = 66;
enum : short {
    kSetTransformOK = 1,
    kSetTransformCancel = 2,
    kSetTransformHScale = 3,
    kSetTransformVScale = 4,
    kSetTransformConstrain = 5,
    kSetTransformAngle = 6,
    kSetTransformSlant = 7,
    kSetTransformRetainMask = 8,
    kSetTransformNearest = 9,
    kSetTransformInterpolated = 10,
    kSetTransformFirstBox = 20,
    kSetTransformLastBoxTitle = 25,
};

// The transform of the values the dialog takes (scales in percent, angles in degrees), with the
// source's centre kept where t has it; false (t unchanged) for a slant the matrix cannot have.
bool transform_from_dialog_values(ref_trans& t, const Rect& source, double h_percent, double v_percent,
                                  double angle_degrees, double slant_degrees);
// Runs the dialog over the current reference layer; true when OK gave it the new transform (one
// undo step, recorded as set_transform). False, with no dialog, when the current layer is no
// reference layer.
bool set_transform_dialog();
// The dialog's user items: the framed, titled boxes.
void set_transform_update(DialogRef d, DialogItemIndex item);
