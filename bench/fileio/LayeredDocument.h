// The document of the layered file benchmarks: the plane as its canvas and as many full-size
// opaque layers, each its own shift of the plane so that no two planes are the same.
#pragma once

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"

inline canvas* layered_bench_document(const std::vector<UInt32>& plane, short width, short rows,
                                      int layers, const std::string& path) {
    canvas* doc = make_picture(rows, width, path.c_str(), 0xFFFFFFFF, false);
    for (short y = 0; y < rows; ++y) RIP_pb_put(doc->pd, y, 0, width, &plane[size_t(y) * width]);
    for (int i = 0; i < layers; ++i) {
        layer* l = make_picture_scrap(rows, width, 0xFF000000);
        l->bounds = Rect{0, 0, rows, width};
        l->opacity = 0xFFFF;
        for (short y = 0; y < rows; ++y)
            RIP_pb_put(l->pd, y, 0, width, &plane[size_t((y + 97 * i) % rows) * width]);
        doc->AppendChild(l);
    }
    return doc;
}
