// Layers for compositing and drawing tests: an opaque layer of one colour over bounds,
// combined through its own mask, appended at the top of the document's stack.
#pragma once

#include "document/DocumentFixture.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/pictures/PictureMaker.h"
#include "platform/frameworks/ZoziruvaLighting.h"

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
