// What the brush drawer's tabs, brush list and drags are given of the brush library and the
// favourites: the categories and variants as the selectors hold them, the variant files, and
// the two sources the tabs and the list follow, told whenever the shown brush changes. While no
// library is open the drawer shows the shipped one, which its first pick opens.
#pragma once

#include "platform/core/MacTypes.h"

// Once is enough; later calls change nothing. Section palettes placed for the first time keep
// clear of the drawer from then on, and document windows open beside its handle.
void install_brush_drawer_host();
// The brush drawer's window on the screen (global); empty while there is none.
Rect brush_drawer_bounds();
// The strip the closed drawer shows at the desktop's edge, open or closed (global); empty while
// the drawer is hidden.
Rect brush_drawer_handle_bounds();
