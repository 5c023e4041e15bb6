// A layer's transparency as the document's selection: the layers' opacity (merged when there
// are several, each laid over the ones before by its own mask and opacity) combined into the
// selection mask by a mask operation, with undo.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

class canvas;
class cruiser;

enum : short {
    kMaskReplace = 0,
    kMaskAdd = 1,
    kMaskSubtract = 2,
    kMaskIntersect = 3,
};

// The transparency of the layers with pixels among layers (groups stand for their members) into
// c's selection; false, nothing changed, without a document, with an operation above 3 or with
// no layer with pixels.
bool select_layers_transparency(canvas* c, const std::vector<cruiser*>& layers, short operation);
// The selection mask byte (0 selected, 255 not) after the operation with a layer's transparency
// byte (0 opaque, 255 clear).
UInt8 combine_transparency(UInt8 mask, UInt8 transparency, short operation);
