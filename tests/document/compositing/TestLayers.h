// Layers for compositing and drawing tests: an opaque layer of one colour over bounds,
// combined through its own mask, made alone or appended at the top of the document's stack;
// random pixels to fill their planes with.
#pragma once

#include <vector>

#include "document/DocumentFixture.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/pictures/PictureMaker.h"
#include "platform/frameworks/ZoziruvaLighting.h"

inline layer* make_test_layer(UInt32 colour, short method, UInt16 opacity, Rect bounds) {
    layer* l = make_picture_scrap(short(bounds.bottom - bounds.top),
                                  short(bounds.right - bounds.left), colour);
    l->bounds = bounds;
    l->origin_h = bounds.left;
    l->origin_v = bounds.top;
    l->composite_method = method;
    l->opacity = opacity;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    return l;
}

inline layer* add_test_layer(cruiser_group* doc, UInt32 colour, short method, UInt16 opacity,
                             Rect bounds) {
    layer* l = make_test_layer(colour, method, opacity, bounds);
    doc->AppendChild(l);
    return l;
}

// Random pixels, transparency bytes included, over the rectangle of a plane.
inline void scatter(picture_database& db, Rect r, UInt32& seed) {
    std::vector<UInt32> row(size_t(r.right - r.left));
    for (short y = r.top; y < r.bottom; ++y) {
        for (UInt32& p : row) p = seed = seed * 1664525u + 1013904223u;
        RIP_pb_put(db, y, r.left, short(row.size()), row.data());
    }
}

// A document test with the compositing buffers ready and no services installed afterwards;
// doc, when set, is disposed with its lighting map.
class CompositeDocumentTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(composite_init());
        composite_start();
    }
    void TearDown() override {
        install_composite_services(nullptr);
        if (doc) {
            delete doc->impasto_map;
            doc->impasto_map = nullptr;
            dispose_picture(doc);
        }
        DocumentTest::TearDown();
    }
    canvas* doc = nullptr;
};
