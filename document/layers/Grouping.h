// Grouping layers, taking groups apart, keeping a group's bounds around its members, and
// collapsing a group into one image layer; each records itself for undo.
#pragma once

#include <vector>

#include "document/layers/Cruiser.h"

// String list 1 item: the base name of new groups ("Group %d").
constexpr short kGroupNameItem = 248;
// The undo label (and script token) of grouping and ungrouping, and of collapsing.
constexpr short kGroupUndoLabel = 93;
constexpr short kCollapseUndoLabel = 136;
// String list 1 item: the title of a collapse's progress.
constexpr short kCollapseProgressItem = 479;

// Brings the bounds of g and of every group inside it up to date: the union of the members'
// bounds, a group's origin its top-left corner. A document, and an empty group, are left as
// they are.
void compute_group_rect(cruiser* g);
// compute_group_rect, then the number of objects a collapse of g lays (a shape's fill and
// stroke, a text's body and shadow, every other shown layer one), what its progress counts to.
SInt32 collapsed_group_rect(cruiser* g);

// Moves the selected layers of the current document (open groups entered, a selected item
// moved whole) into a new closed, selected group, in their stacking order, the group standing
// where the topmost of them stood; it becomes the current layer. Opens its own undo record
// unless no_undo (the caller's record then receives the moves). False, nothing changed,
// without a document or a selected layer.
bool group_items(bool no_undo);
// Dissolves every selected top-level group of the current document into its parent's list,
// members in their order at the group's place; the last member becomes the current layer.
void ungroup_items();
// One group dissolved with its own undo record; anything else is left alone.
void ungroup_one_item(cruiser* item);

// Whether the group (none: the current document's current layer) can be collapsed into one
// layer: it is a group, something floats in the current document, and no watercolour layer lies
// in it at any depth, as its paint has to dry on its own layer.
bool collapsable_group(cruiser* group);
// True for a layer that has to be turned into plain pixels before it is collapsed: anything
// but an image layer, a reference image layer, and a group holding such a layer.
bool group_needs_commit(cruiser* item);
// n pixels of owner's along document row from column left, covered by its enabled layer mask:
// each pixel's coverage scaled by the mask's value there. False (pixels as they were) without
// an enabled mask.
bool apply_layer_mask_row(cruiser* owner, short row, short left, short n, UInt32* pixels);
// Replaces a group of the current document by one image layer holding its members' look and
// depth, with progress; the new layer takes the group's name, selection and place, and becomes
// the current layer when the group was. The image-like members are laid in their stacking
// order with their own combine settings; null (nothing changed) for anything else than a
// collapsible group of the current document, and when memory runs out (after the memory alert).
layer* collapse_group(cruiser* group);
// The members' look and depth laid into a new image layer over the group's rectangle, neither
// linked nor recorded; the group is left as it was. Null, without an alert (the caller says
// what failed), when the group is empty or memory runs out.
layer* flatten_group(cruiser_group* group);

// Objects laid so far and objects expected by the collapse running; progress is shown only
// when the expected count is at least 1.
extern SInt32 collapse_object;
extern SInt32 collapse_n_objects;
// Lays count source pixels over the destination row. The coverage is the source's own mask
// (when used) times opacity; with use_method the combine procedure set up beforehand gives the
// result, except that onto fully clear pixels the source is copied when copy_onto_clear; without
// it the source is alpha-blended.
void collapse_scan(const UInt32* src, UInt32* dst, short count, bool own_mask_used,
                   bool own_mask_inverted, UInt16 opacity, bool use_method, bool copy_onto_clear);
// Draws item (any kind: a group's shown members bottom first, shapes and text through
// temporary rasters, image-like layers by their combine settings and depth) into dest's planes
// at item's document position. With apply_masks each object's enabled layer mask covers its
// pixels (a group's members'; the group's own is not); a raster that cannot be made shows the
// memory alert and leaves that object out. With within (document pixels), only the pixels
// inside it are drawn, each as the whole draw would have drawn it.
void collapse_proc(cruiser* item, picture* dest, bool apply_masks, bool show_progress,
                   const Rect* within = nullptr);

// The transparency of several layers merged into one new unlinked image layer over all their
// rectangles (for a selection made from them): the first layer's pixels, each further layer laid
// over them by its own mask and opacity. Null for an empty list or when memory runs out.
layer* merge_alpha_channels(canvas* doc, const std::vector<picture*>& layers);

// True when target is item or lies anywhere inside it: a move onto such a target would link a
// group into its own member list.
bool lies_within(cruiser* target, cruiser* item);
