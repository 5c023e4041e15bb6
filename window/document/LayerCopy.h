// Copying layer objects from one document into another, as a drag of them ending over the other
// document's window does.
#pragma once

class canvas;
class cruiser;
class cruiser_group;

// Before layers come in from elsewhere: the document's own layers deselected, its layer-mask
// modes cleared.
void prepare_to_take_in_layers(canvas* destination);
// A layer from elsewhere (already at its picture place) goes on top of the destination, selected
// and current, with its own undo step.
void take_in_layer(canvas* destination, cruiser* object);

// Copies the selected objects of source (open groups entered) to the top of destination, each at
// the same picture place, selected there and the last one current, with one undo step each in
// the destination; the destination's own objects are deselected first. Nothing when either is
// missing or they are the same document; stops at the first object that cannot be copied.
void copy_all_selected_floaters(cruiser_group* source, canvas* destination);

#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"

// Frames, in XOR, a rectangle of the dragged layers' size (pictureRect, in picture pixels of
// the document it is dragged from, shown at the other window's zoom) centred on the global
// point in the other document window under it; drawn again, it is gone. Nothing when no other
// document window is there. The window drawn in, or null.
WindowRef xor_other_edit_win_rect(canvas* from, Point* globalPoint, const Rect* pictureRect);
// The union of the selected objects' bounds (open groups entered); false when none.
bool selected_floaters_bounds(cruiser_group* group, Rect* out);

// The last outline drawn in another window (window-local) and how many were drawn, for checks.
struct OtherWindowOutline {
    WindowRef window = nullptr;
    Rect frame{0, 0, 0, 0};
    int drawn = 0;
};
const OtherWindowOutline& last_other_window_outline();
