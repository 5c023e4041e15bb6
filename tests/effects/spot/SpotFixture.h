// A current 30 x 40 document with a view, undo, the program's strings and one effect's script,
// for the spot colour and sketch tests; a progress report numbered stop_at stops the run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/frame/EffectFrame.h"
#include "platform/resources/Resources.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"

// Drives effect tests against one live document: SetUp builds the services, the picture and the
// script tables, and TearDown takes them down. Progress passes through a captureless hook, so its
// counters live in static functions, and a test sets stop_at after SetUp to cut a run short.
// Pixels are read and written in document coordinates, with the mask in the top byte. A derived
// fixture supplies InstallScripts, and one that overrides SetUp or TearDown must call these.
class SpotDocument : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        // These statics outlive a test, so both are reset here. Counting starts at 0, so -1
        // matches no report.
        reports() = 0;
        stop_at() = -1;
        DocumentServices s{};
        install_selection_document_services(s);
        // The count is taken before it is incremented: stop_at 2 stops the third report. Once
        // aborted is set, each later report asks to stop too.
        s.wk_fraction = [](float) { return reports()++ == stop_at() || aborted; };
        s.get_index_string = [](unsigned char* out, short list, short index) { GetIndString(out, list, index); };
        install_document_services(&s);
        install_channel_undo_services();
        install_effect_services(nullptr);
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        // Only the address matters here: it makes edit_area non-null, and TearDown clears it
        // before disposing of the picture.
        static char edit_area;
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&edit_area);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        // Runs after old handlers are cleared and before the tables are initialized, with doc
        // already current.
        InstallScripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    }
    void TearDown() override {
        aborted = false;
        doc->selection_flags[kSelSelectionActive] = 0;
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    virtual void InstallScripts() = 0;
    static int& reports() {
        static int n = 0;
        return n;
    }
    static int& stop_at() {
        static int n = -1;
        return n;
    }
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    // Expects the progress reports of `run` never to step back and to reach the last row.
    void ExpectProgressReachesTheEndWithoutSteppingBack(const std::function<void()>& run) {
        // Static because the captureless hook below cannot reach a local; cleared so that an
        // earlier call leaves nothing behind.
        static std::vector<float> seen;
        seen.clear();
        DocumentServices s = document_services();
        s.wk_fraction = [](float f) {
            seen.push_back(f);
            return false;
        };
        // The recorder stays installed after the call, so reports() and stop_at() no longer take
        // part in that test.
        install_document_services(&s);
        run();
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        // With 30 rows the bound is 29/30, about 0.9667, less a small allowance for float
        // rounding. Equal neighbouring reports pass the sort check.
        EXPECT_GE(seen.back(), float(H - 1) / float(H) - 1e-4f);
    }
    // Row by row, so pixel (x, y) is at y * W + x: (3, 2) is entry 83.
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(Get(x, y));
        return out;
    }
    // Takes document coordinates: with origin_h 5, x 7 reads the layer's column 2.
    static UInt32 LayerAt(picture* l, int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &v);
        return v;
    }
    std::vector<cruiser*> Layers() {
        std::vector<cruiser*> out;
        // The list is circular through its head, which is no layer and ends the walk.
        for (queue* q = doc->children.next; q && q != &doc->children; q = q->next) out.push_back(cruiser::FromLink(q));
        return out;
    }
    static std::string Name(cruiser* c) { return std::string(c->name.StrGet()); }
    Rect Whole() const { return Rect{0, 0, H, W}; }
    // Selection byte 0 (selected) left of x0, rising to 255 (left out) at x1 and beyond.
    void ShapedSelection(int x0, int x1) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // From 10 to 20, x 15 gives 5 * 255 / 10 = 127, truncated. Equal x0 and x1 give a
                // hard edge, since the division is then never reached.
                const UInt32 m = x < x0 ? 0 : x >= x1 ? 255 : UInt32((x - x0) * 255 / (x1 - x0));
                Put(x, y, (Get(x, y) & 0x00FFFFFFu) | m << 24);
            }
        doc->selection_flags[kSelSelectionActive] = 1;
        doc->selection_flags[kSelMaskWithoutPaths] = 1;
        doc->selection_state = 0;
        doc->mask_rect = {0, 0, H, W};
    }
    static constexpr short H = 30, W = 40;
    canvas* doc = nullptr;
};
