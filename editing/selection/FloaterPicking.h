// Finding and selecting layer objects: which object lies under a point (visibility, locks,
// opacity, transparency, the draw mode and shape geometry honoured), making one the current
// selected object, deselecting them, and picking every object a dragged rectangle touches.
#pragma once

#include "core/KVUtils.h"
#include "core/geometry/RectFields.h"

#include "platform/core/MacTypes.h"

class canvas;
class cruiser;
class cruiser_group;

// The object under the picture point (16.16 in fixed, whole pixels in p) of the document, or
// null; group receives the closed group around it (null when none). on_text is set when a text
// layer was hit beside its glyphs. With the auto-select-layer preference off and a current
// layer, the current layer is the answer where no layer shows; a press on another layer's
// pixels picks that layer all the same.
cruiser* floater_hit_test(canvas* c, Point p, const long fixed[2], bool& on_text,
                          cruiser_group*& group);

// Whether o shows something at the point that a click there means (its bounds, opacity,
// transparency, draw mode, a shape's fill or stroke); and whether it can be picked at all
// (visible, unlocked itself or through its closed group, not a group).
bool floater_shows_at(canvas* c, cruiser* o, Point p, const long fixed[2]);
bool floater_pickable(cruiser* o, cruiser_group* closed);

// Makes f the current selected object (null: only the palettes follow); toggle flips a selected
// one off again; record records the layer selection.
void select_floater(canvas* c, cruiser* f, bool update_palettes, bool toggle, bool record);
// The picked layer's masking switches (protect and inverted) become the document's when it is an
// image, watercolour or liquid-ink layer; false, and nothing changed, for any other kind.
bool take_layer_masking(canvas* c, cruiser* f);
// No object selected or current afterwards; record records "deselect".
void deselect_floater(canvas* c, bool record);
// Some object of the group, at any depth, is selected.
bool are_floating_selections(cruiser_group* group);
void deselect_all_floaters(cruiser_group* group);
// Every visible unlocked object whose rectangle touches or overlaps r (16.16 left, top, right,
// bottom) is selected, or with toggle flips its selection; for the document itself the first
// selected becomes current.
void pick_floaters_within(canvas* c, cruiser_group* group, const long r[4], bool toggle);

// The info palette's rectangle of a rectangle selection (1), of the selection mask (2), or none
// (0).
short rt_corner_display_kind();
void update_rt_corner_info(bool flag);
// The rectangle the corner information shows, as the selection tools' property-bar fields hold
// it (16.16 pixels), kept in step with it and told under categories 296 (left), 299 (top), 300
// (width) and 295 (height).
Fixed* selection_rect_field(RectField field);
// A typed value made the left, top, width or height of the rectangle shown (the whole document
// when none is), which becomes the selection as one step that undoes, feathered as new paths
// are; false, changing nothing, without a document, for a field out of range or when the
// selection cannot be made.
bool set_selection_rect_field(canvas* c, RectField field, long value);
// The combined bounds of the current document's selected paths (16.16); false when none is
// selected.
bool selected_paths_bounds(Bounds* out);
// Where the selected paths start (the left or top of their combined bounds, 16.16 pixels) as the
// selection adjuster's property-bar fields hold them, told under categories 259 (left) and 264
// (top) with the corner information and while a drag moves the paths.
Fixed* path_place_field(bool top);
void update_path_place_fields();
