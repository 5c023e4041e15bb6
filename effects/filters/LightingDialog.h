// The Apply Lighting dialog's state, for the program's own checks: the dialog while it is open,
// where its preview lies and where a light's handles are drawn.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"

// The dialog open now, or null.
DialogRef lighting_dialog();
// The fitted preview (item 3 less its 18-pixel margin), in the dialog's coordinates.
Rect lighting_preview_rect();
// The lit preview: rows x columns pixels, row by row; null while closed.
const UInt32* lighting_preview_pixels(short* rows, short* columns);
// The base point of light i (0 the head) in the dialog's coordinates.
Point lighting_handle_point(size_t i);
// The current light's place in the list, -1 for none.
int lighting_current();
// The style list's cell of entry i, in the dialog's coordinates (empty when not shown).
Rect lighting_cell_rect(size_t i);
// The style list's scroll bar while the dialog is open, else null.
ControlRef lighting_style_bar();
