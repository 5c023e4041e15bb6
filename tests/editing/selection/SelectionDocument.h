// A current document of the given size with undo and the selection's services, for tests of
// the commands that change its selection and layers; the tile store sized for it. Base is the
// fixture it extends (set up first, torn down last).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/PackedFrisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/MemoryTesting.h"

// A path of the rectangle's outline (pixels), and the same packed as a block in its stored form.
inline frisket* rectangle_path(double l, double t, double r, double b) {
    constexpr double px = 65536;
    const BPoint p[4] = {{SInt32(l * px), SInt32(t * px)}, {SInt32(r * px), SInt32(t * px)},
                         {SInt32(r * px), SInt32(b * px)}, {SInt32(l * px), SInt32(b * px)}};
    return make_polygon_frisket(p, 4);
}
inline std::vector<UInt8> packed_rectangle(double l, double t, double r, double b) {
    frisket* f = rectangle_path(l, t, r, b);
    Handle h = pack_a_frisket(f, false);
    freefrisket(f);
    std::vector<UInt8> d(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
    DisposeHandle(h);
    return d;
}

template <class Base = ::testing::Test>
class SelectionDocumentOn : public Base {
protected:
    void MakeDocument(short height, short width) {
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices d{};
        install_selection_document_services(d);
        install_document_services(&d);
        max_undo_vector = kUndoPoolSize;
        init_undo_vector();
        install_selection_undo_services();
        doc = make_picture(height, width, "", 0xFF000000, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        if (doc) {
            delete_all_friskets(doc);
            dispose_picture(doc);
        }
        dispose_undo_vector();
        max_undo_vector = 5;
        install_undo_services(nullptr);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        Base::TearDown();
    }
    long Paths() const { return doc->friskets.next ? countqueue(&doc->friskets) : 0; }
    frisket* Path(int i) const {
        queue* q = doc->friskets.next;
        while (i-- > 0) q = q->next;
        return frisket_of(q);
    }
    canvas* doc = nullptr;
};

using SelectionDocument = SelectionDocumentOn<>;
