// Layers for compositing and drawing tests: an opaque layer of one colour over bounds,
// combined through its own mask, appended at the top of the document's stack.
#pragma once

#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"

inline layer* add_test_layer(canvas* doc, UInt32 colour, short method, UInt16 opacity,
                             Rect bounds) {
    layer* l = make_picture_scrap(short(bounds.bottom - bounds.top),
                                  short(bounds.right - bounds.left), colour);
    l->bounds = bounds;
    l->origin_h = bounds.left;
    l->origin_v = bounds.top;
    l->composite_method = method;
    l->opacity = opacity;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    doc->AppendChild(l);
    return l;
}
