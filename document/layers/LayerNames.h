// Where a layer object sits in its document's tree, and the numbered default names of new
// layers ("Layer 3" after "Layer 2").
#pragma once

#include "core/KVStringUTF8.h"
#include "document/layers/Cruiser.h"

// The group or picture whose child list holds item: root for its own list, null when item is
// not in root's tree.
cruiser_group* find_tightest_enclosing_group(cruiser_group* root, cruiser* item);

// With base holding "%d", name becomes base with the number one above the highest that the
// names of every object under root carry in that place (1 when none does, and without root);
// without "%d" name is left as it is.
void set_cruiser_name_to_highest_number(cruiser_group* root, const TKVStringUTF8& base,
                                        TKVStringUTF8& name);
// A new image, watercolour or liquid-ink layer's default name in doc: its kind's base name from
// the string lists, with the next free number.
void name_this_layer(cruiser* item, canvas* doc);

// String list 1 items: the base names of image, watercolour and liquid-ink layers.
constexpr short kImageLayerNameItem = 239;
constexpr short kWatercolorLayerNameItem = 631;
constexpr short kLiquidInkLayerNameItem = 624;
