// Converting every colour a document holds from its profile to another: the pixels of its
// background and raster layers tile by tile, a shape's fill and stroke, a text's fill and shadow.
// One undo step brings back the pixels and colours (and the layers a flatten merged).
#pragma once

#include <cstdint>

class canvas;
class ICMProfile;
class ICMTransform;
class cruiser;

// Converts doc from its current profile to target with the module and ICC intent given, merging
// every layer into the background first when flatten is set. The document takes the target as
// its profile only when the target has a file path. False, with the document untouched and
// unmarked, when no transform can be built from its profile to the target.
bool convert_document_to_profile(canvas* doc, const ICMProfile& target, uint32_t cmm, int intent,
                                 bool flatten);
// One layer object converted with the transform: a group has no colours of its own, a shape
// and a text convert their two colours, anything else its pixels (a layer without a colour plane
// is passed over). Undo records go into the records the caller opened.
void convert_layer_colours(canvas* doc, cruiser* item, const ICMTransform& transform);
