// The shape attributes dialog: the selected shapes' attributes edited live, everything changed
// while it is open one undo step, or in its second form the attributes new shapes take. Also the
// colour swatch items the shape dialogs share.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"

constexpr short kShapeAttributesDialog = 305, kShapeDefaultsDialog = 316;

// 1 when confirmed, 0 otherwise; defaults false edits the selected shapes, true the defaults.
short shape_name_dialog(bool defaults);
void dispose_shape_name_sliders();

// Item helpers the shape dialogs share: a user item drawn by proc, a check box or radio button
// set, and whether one is on.
void set_dialog_user_item(DialogRef d, short item, UserItemProcPtr proc);
void set_dialog_box(DialogRef d, short item, bool on);
bool dialog_box_on(DialogRef d, short item);

// A swatch item: its box inset by 2 pixels painted in the colour, framed when it has the focus.
void draw_shape_swatch(DialogRef d, short item, UInt32 rgb, bool focused);
// A press on a swatch: true (the colour changed) when it is the second within the double-click
// time and 4 pixels of the first and the colour picker, prompted with STR# 1 entry prompt, was
// confirmed.
bool click_shape_swatch(DialogRef d, short item, short prompt, UInt32* rgb);
