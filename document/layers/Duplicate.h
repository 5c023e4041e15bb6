// Deep copies of layer objects: a raster layer with every plane it has, its settings, paths and
// children; a group with copies of its members; shapes, text and plug-in layers through the
// subsystems that own their records. Each copy draws its own id and is in no list.
#pragma once

#include "document/layers/Cruiser.h"

// A copy of src, or null (nothing left over) when memory runs out or the user cancels. where
// places it: raster kinds get a floating picture sized for that rectangle and children move by
// the offset from src's bounds to where; it is ignored without a current document.
cruiser* duplicate_cruiser(cruiser* src, const Rect* where);
// The same into a freshly built layer (kinds 0 and 4 only, no where).
cruiser* duplicate_cruiser(layer* into, cruiser* src, const Rect* where);

// A raster copy whose chosen planes are laid mirrored across its bounds as they are copied, in
// the one pass over the rows: each row reversed (horizontal), or the rows in reverse order
// (vertical). The other planes are copied as they are; progress shows the string item given.
struct DuplicateMirror {
    bool horizontal = true;
    bool colour = false, water = false, depth = false, wet = false, digital_wet = false;
    short progress_item = 0;
};
// Null, as duplicate_cruiser, when memory runs out or the user cancels (then *cancelled is set);
// also for a kind that is not raster.
cruiser* duplicate_mirrored(layer* src, const Rect* where, const DuplicateMirror& mirror, bool* cancelled);

// What duplication asks of the subsystems that own shapes, text, plug-in layers, layer masks and
// paths; installed at start-up. Unset: those kinds cannot be copied, and masks and paths stay
// behind.
struct DuplicateServices {
    cruiser* (*copy_vector)(cruiser* src) = nullptr;
    // A dynamic layer's copy, made by the plug-in host.
    cruiser* (*copy_plugin)(cruiser_plugin* src) = nullptr;
    bool (*copy_layer_mask)(cruiser* from, cruiser* to, const Rect& within) = nullptr;
    // Replaces to's paths by copies of from's.
    bool (*copy_paths)(queue* to, queue* from) = nullptr;
};
void install_duplicate_services(const DuplicateServices* services);
const DuplicateServices& duplicate_services();
