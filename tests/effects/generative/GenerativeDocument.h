// A small document with the services an effect runs on headless: tiles, the
// picture access, progress (stopping at row gStopAt), alerts, the current colour, undo and the
// program's resources, and the script tables with the handler the test installs.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/Mip/PictureAccess.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/selection/Clipboard.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/ui/Dialogs.h"
#include "scripts/ScriptTestSupport.h"
#include "tests/effects/EffectLayers.h"

// Builds a 60 by 40 gradient document and replaces the services an effect calls with small
// lambdas, so that a derived test can run the effect and compare pixels afterwards. SetUp starts
// the tile manager, then installs the services, makes the picture, fills the script tables and
// paints the gradient last; TearDown takes these down in roughly the opposite order. The lambdas
// capture nothing and report through gRows and gAlerts, which SetUp resets along with gStopAt. A
// derived class supplies InstallScripts, which runs after the old handlers are cleared and before
// the tables are initialised.
inline int gRows = 0, gStopAt = -1;
inline std::vector<short> gAlerts;
// Only the address is used: it makes the document's edit_area non-null. It is static storage, so
// TearDown clears that pointer before disposing of the document.
inline char gEditArea;
constexpr UInt32 kCurrentColour = 0x00C01020;

class GenerativeDocument : public ScriptLibraryFile {
protected:
    // The script handler of the effect under test.
    virtual void InstallScripts() = 0;
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        // Drops a manager left by an earlier test, so that the next instance starts under the
        // memory size just set.
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        InstallMipServices();
        gAlerts.clear();
        gRows = 0;
        gStopAt = -1;
        DocumentServices s{};
        install_selection_document_services(s);
        // The count goes up on each call, even once aborted is set. With gStopAt 3 the fourth call
        // returns true; at -1 the count, which starts from 0, does not meet it. Set after the
        // selection services have filled the struct, so they cannot replace it.
        s.wk_fraction = [](float) { return gRows++ == gStopAt || aborted; };
        install_document_services(&s);
        install_channel_undo_services();
        EffectServices e;
        e.centered_dialog = [](short id) {
            // A window reference of -1 asks for the dialog in front of all other windows.
            return GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
        };
        e.stop_alert = [](short, short index) -> short {
            gAlerts.push_back(index);
            return 1;
        };
        install_effect_services(&e);
        VariationServices v;
        v.main_colour = [] { return kCurrentColour; };
        install_variation_services(&v);
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        InstallScripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        // A gradient, so that moved pixels show.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, UInt32(x * 5) << 16 | UInt32(y * 6) << 8 | 0x5A);
    }
    void TearDown() override {
        // Forced allocation failures and the abort flag are cleared first, so that neither reaches
        // the disposals below.
        TestResetAllocationFailures();
        aborted = false;
        if (scrap_cruiser) dispose_picture_scrap(static_cast<layer*>(scrap_cruiser));
        scrap_cruiser = nullptr;
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        install_variation_services(nullptr);
        install_effect_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        RIP_SetPictureAccess(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // The picture calls take the row before the column, the reverse of this signature.
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    // Goes row by row, so column x of row y is at y * W + x: column 10 of row 30 is entry 1810.
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(Get(x, y));
        return out;
    }
    layer* AddLayer() { return add_plain_layer(doc, H, W); }
    static constexpr int H = 40, W = 60;
    canvas* doc = nullptr;
};
