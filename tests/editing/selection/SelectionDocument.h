// A current document of the given size with undo and the selection's services, for tests of
// the commands that change its selection and layers; the tile store sized for it.
#pragma once

#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "platform/testing/MemoryTesting.h"

class SelectionDocument : public ::testing::Test {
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
    }
    long Paths() const { return doc->friskets.next ? countqueue(&doc->friskets) : 0; }
    frisket* Path(int i) const {
        queue* q = doc->friskets.next;
        while (i-- > 0) q = q->next;
        return frisket_of(q);
    }
    canvas* doc = nullptr;
};
