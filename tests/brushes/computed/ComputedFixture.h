// A document of the tests' own for the computed brushes: a white canvas with one white layer
// painted through the engine's host table, and undo copies of its planes.
#pragma once

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/StrokeEntries.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "tests/brushes/engine/DocumentHost.h"
#include "tests/brushes/engine/EngineTestHost.h"
#include "tests/brushes/engine/output/LayerPng.h"

// Gives each computed brush test its own white 300 by 500 picture and layer, and points the
// engine's host table at them so that a stroke paints there. SetUp replaces the global rip, builds
// the pictures and undo planes and registers them; stroke then runs a path through the engine, and
// pixel or rgb read back what it left. TearDown undoes this, so a derived SetUp must call this one
// first.
class ComputedDocument : public EngineTest {
protected:
    static constexpr UInt32 kWhite = 0x00FFFFFF;
    static constexpr short kHeight = 300, kWidth = 500;

    void SetUp() override {
        EngineTest::SetUp();
        IRIP::GetTileManager()->SetPhysicalMemoryUsage(50);
        saved_rip = rip;
        rip = RIP_instance();
        doc = make_picture(kHeight, kWidth, "", kWhite, false);
        ASSERT_NE(doc, nullptr);
        lay = make_picture_scrap(kHeight, kWidth, kWhite);
        ASSERT_NE(lay, nullptr);
        // Width comes first here, while the picture makers above take height first.
        for (int i = 0; i < 4; ++i)
            copies.planes[i] = RIP_instance()->CreatePictureDatabase(kWidth, kHeight, 0, 0, 0, 0);
        use_document_pictures(&copies);
        host.main_drawing_picture = lay;
        host.main_drawing_buffer = doc;
        host.main_buffer = doc;
        host.main_drawing_undo = &undo_on;
        host.bdef.z_drawing_mask = 1;
        set_brush_state_cur_color(0);
    }
    // The pictures go while rip is still the instance they were made under; the saved pointer
    // returns just before the base teardown.
    void TearDown() override {
        for (IPictureDatabase* db : copies.planes)
            if (db) db->dispose_database();
        use_document_pictures(nullptr);
        dispose_picture_scrap(lay);
        dispose_picture(doc);
        rip = saved_rip;
        EngineTest::TearDown();
    }
    // Runs a stroke through the engine's entries.
    void stroke(std::initializer_list<std::pair<double, double>> points, SInt32 pressure = 0x10000,
                SInt32 tilt = 0) {
        std::vector<BrushSavePnt> path;
        // Points are column then row, in 16.16 fixed point: {100, 150} becomes 6553600, 9830400.
        for (auto [h, v] : points)
            path.push_back({SInt32(h * 65536), SInt32(v * 65536), 0, pressure, tilt, 0, 0, 0});
        StrokeParams params{};
        StructuredCloneParams clone{};
        run_stroke(path, params, clone);
    }
    static UInt32 pixel(IPictureDatabase* db, short row, short col) {
        UInt32 p = 0;
        RIP_pb_get(db, row, col, 1, &p);
        return p;
    }
    // Drops the top byte so that results compare directly with kWhite.
    UInt32 rgb(short row, short col) { return pixel(lay->pd, row, col) & 0x00FFFFFF; }
    void keep_png(IPictureDatabase* db, const char* name) {
        keep_plane_png(db, kHeight, kWidth, name);
    }

    canvas* doc = nullptr;
    layer* lay = nullptr;
    DocumentUndoCopies copies;
    // The host holds this field's address, not its value.
    int undo_on = 1;
    IRIP* saved_rip = nullptr;
};
