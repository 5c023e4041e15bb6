// A current 40 x 60 document with undo, the tile store and the cubic tables, the stop alerts
// collected, layer masks and paths freed with their layers, and the script handlers a test
// installs; for the commands that resample a document's layers.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/transform/TransformServices.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"

// Gives each test a fresh document that is also the current one, and undoes the global state
// afterwards. SetUp builds the tile store and services before the picture, then lets the derived
// fixture add its handlers before the script tables are initialised. TearDown empties the
// document's undo queue first and shuts the tile store down after the picture is disposed.
inline std::vector<short> gAlerts;

class CurrentDocument : public ScriptLibraryFile {
protected:
    static constexpr short H = 40, W = 60;
    // Runs after the handlers are cleared, with doc already current, so an override may use doc
    // but not the script tables, which are initialised next.
    virtual void InstallHandlers() = 0;
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        ASSERT_TRUE(init_cubic_tables());
        InstallMipServices();
        // The list outlives each fixture, so alerts from an earlier test would otherwise be
        // counted here.
        gAlerts.clear();
        DocumentServices s{};
        // The lambda needs no capture because gAlerts has static storage; whoever raises an alert
        // gets 1 back.
        s.stop_alert = [](short n) {
            gAlerts.push_back(n);
            return short(1);
        };
        install_document_services(&s);
        InstallTransformDocumentServices();
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        clear_script_handlers();
        InstallHandlers();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        // The queue is a member of doc, so it must go before dispose_picture.
        dispose_undo_queue(&doc->undo_queue);
        clear_script_handlers();
        terminate_script_tables();
        // Cleared before the disposal so the global never points at a disposed picture.
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        RIP_SetPictureAccess(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    canvas* doc = nullptr;
};
