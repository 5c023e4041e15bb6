// Vector layers as pixels for a job: which shapes and text cannot be written as vectors (bit
// kCruiserNeedsRaster), temporary fill and stroke rasters for shapes that the compositor
// combines in their place until released, and a text's outlines as shapes without an undo step.
#pragma once

#include "document/layers/Cruiser.h"

// The undo label of turning a text into shapes.
constexpr short kTextToShapesUndoLabel = 309;

// Whether the item lets what lies below it show through: hidden, partly opaque, masked or
// combined by a method other than plain covering. A group never does by itself.
bool cruiser_has_transparency(cruiser* c);
// Recomputes kCruiserNeedsRaster over root's tree: an image layer is marked unless it is plain
// (opaque, method 0, no feather) and clipped by a path; a shown shape or text is marked when it
// lets anything through, is blurred or has a shadow over its text, or lies over raster pixels;
// every other kind is not marked. With release_rasters every shape met lets go of its temporary
// rasters. Returns the number of items left unmarked.
int mark_cruisers_needing_rasterization(picture* root, bool release_rasters);
// Gives shapes of root's tree their temporary rasters: only the marked ones with needed_only,
// hidden ones too with include_hidden; shapes neither filled nor stroked, and one-point shapes,
// are skipped. The first failure of a call shows the memory alert. Returns the shapes rasterised.
int rasterize_shape_list(picture* root, bool needed_only, bool include_hidden);
inline int rasterize_all_shapes_temporary(picture* root, bool include_hidden) {
    return rasterize_shape_list(root, false, include_hidden);
}
inline int rasterize_needed_shapes_temporary(picture* root) { return rasterize_shape_list(root, true, false); }
inline int release_all_shapes_temporary(picture* root) {
    return mark_cruisers_needing_rasterization(root, true);
}
// The text's characters as shape layers inside group, leaving no undo step behind.
void convert_text_to_shapes_temporary(text_cruiser* text, cruiser_group* group);
