// A stroke's screen updates and the cached renderings of the groups around what it paints: the
// renderings are brought up to date only where the stroke painted.
#pragma once

#include "platform/core/MacTypes.h"

class cruiser;
class cruiser_group;

// What SetCacheDirty(true) does, for a change of item's pixels inside area (document pixels)
// alone: item reads as dirty, and each clean rendering of a group around it keeps a note of the
// area, where the next drawing lays its members again (masked_rendering); a group without a
// clean rendering is made dirty.
void set_cache_dirty_in(cruiser* item, const Rect& area);

// A clean rendering of item keeps the area (joined to any it keeps) to be laid again; false,
// keeping nothing, when item has no clean rendering.
bool note_stale_area(cruiser* item, const Rect& area);

// Marks each group around item (inside g) dirty, or, with area, keeps the area on a clean
// rendering; true when item lies inside g.
bool dirty_groups_around(cruiser_group* g, const cruiser* item, int depth,
                         const Rect* area = nullptr);
