// The documents of the file benchmarks. The layered one: the plane as its canvas and as many full-size
// opaque layers, each its own shift of the plane so that no two planes are the same.
#pragma once

#include <cmath>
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

// The one-plane document of the flat file benchmarks: soft shade with a little grain, opaque.
inline canvas* shaded_bench_document(const std::string& path, short width, short rows) {
    canvas* doc = make_picture(rows, width, TKVStringUTF8(path.c_str()), 0xFFFFFFFF, false);
    std::vector<UInt32> row(static_cast<size_t>(width));
    UInt32 seed = 12345;
    for (short y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const double shade = 0.5 + 0.5 * std::sin(x / 300.0 + y / 170.0);
            const auto v = UInt32(200 * shade) + (seed >> 29);
            row[size_t(x)] = 0xFF000000u | v << 16 | (255 - v) << 8 | (v / 2);
        }
        RIP_pb_put(doc->pd, y, 0, width, row.data());
    }
    return doc;
}
