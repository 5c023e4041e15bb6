// A current document of a colour ramp on the tile pool, with undo, for the underpainting's tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/SelectionRecords.h"
#include "tests/support/platform/MemoryTesting.h"

// Sets up the tile pool, the document and undo services and a 60 by 40 picture as the current
// document, and takes them down in an order that keeps each service in place while it is needed.
// Derived fixtures that override SetUp or TearDown must call these, SetUp first and TearDown last.
class UnderpaintingDocument : public ::testing::Test {
protected:
    void SetUp() override {
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        // Set after install_selection_document_services, which fills the same record, and before
        // the record is installed.
        s.wk_fraction = [](float) { return false; };
        install_document_services(&s);
        install_channel_undo_services();
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->paper_color = 0x00FFFFFF;
        canvas::main_buffer = doc;
        Ramp(doc);
    }
    void TearDown() override {
        // The undo queues are emptied while the undo services and the tile pool still exist.
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        // Cleared before the picture is disposed, so the global never points at a freed document.
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
    }
    static void Ramp(picture* p) {
        // At 60 by 40 the largest red is 59 * 4 = 236 and the largest green 39 * 5 = 195, so both
        // stay within their bytes.
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) Put(p, x, y, UInt32(x * 4) << 16 | UInt32(y * 5) << 8 | 0x5A);
    }
    static UInt32 Get(picture* p, int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(p->pd, short(y), short(x), 1, &v);
        return v;
    }
    static void Put(picture* p, int x, int y, UInt32 v) { RIP_pb_put(p->pd, short(y), short(x), 1, &v); }
    // Row by row, so pixel (x, y) is at y * width + x. The top byte is masked off and never
    // compared.
    std::vector<UInt32> Pixels(picture* p = nullptr) {
        if (!p) p = doc;
        std::vector<UInt32> out;
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) out.push_back(Get(p, x, y) & 0x00FFFFFFu);
        return out;
    }
    static constexpr short H = 40, W = 60;
    canvas* doc = nullptr;
};
