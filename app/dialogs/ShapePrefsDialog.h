// The shape page of the preferences: the pen tools' fill and stroke switches, the colours of
// shape outlines, selected points and handles, large control-point markers, and the distance
// within which a click picks a shape.
#pragma once

#include "app/dialogs/PrefsDialogs.h"
#include "app/workspace/PreferenceRecords.h"

constexpr short kShapePrefsDialog = 309;
// The preferences dialog's results.
constexpr short kPrefsPageOK = 8, kPrefsPageCancel = 9;
// The page number of the shape page among the preferences pages.
constexpr short kShapePrefsPage = 5;

// A working copy of the process record, and back: writing also saves it and updates the menus.
void read_shapes_settings(shapes_prefs* record);
void write_shapes_settings(const shapes_prefs* record);
// The page over a working copy: 8 OK, 9 cancel or failure.
short shape_prefs_dialog(shapes_prefs* record);
