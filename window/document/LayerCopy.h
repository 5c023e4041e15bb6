// Copying layer objects from one document into another, as a drag of them ending over the other
// document's window does.
#pragma once

class canvas;
class cruiser_group;

// Copies the selected objects of source (open groups entered) to the top of destination, each at
// the same picture place, selected there and the last one current, with one undo step each in
// the destination; the destination's own objects are deselected first. Nothing when either is
// missing or they are the same document; stops at the first object that cannot be copied.
void copy_all_selected_floaters(cruiser_group* source, canvas* destination);
