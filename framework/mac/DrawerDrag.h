// Brushes dragged inside the brush drawer: the payload in its platform form, the drag that
// carries it in the drawer's own flavour, and the brush library's 30 x 30 pixel pictures as
// images.
#pragma once

#include <vector>

#include "framework/controls/DrawerBrushes.h"
#include "platform/cg/CGContext.h"
#include "platform/dnd/Drag.h"
#include "platform/events/Events.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Mac_DrawerDragData : public DrawerDragData {};

// Drags the data from point (local to the current port; null: the mouse now) with the image
// (null: none) centred on the mouse, until the release. True when the drag was made with its
// data and image; whether a receiver took it does not count.
bool DoDrawerDragDrop(const DrawerDragData& data, CGImageRef image, const ::Point* point,
                      const EventModifiers* modifiers, bool zoomBack);

// Whether the drag is one this program's drawer started and is still tracking: only those
// carry a payload a receiver may use.
bool is_drawer_drag(DragRef drag);

// An image of a square of side x side words 0xxxRRGGBB (null for a vector of another size);
// the caller releases it.
CGImageRef image_of_pixels(const std::vector<UInt32>& pixels, int side);

}  // namespace Vexlo::Lumivar::Framework::Mac
