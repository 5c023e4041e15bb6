/*
 * Checks impasto lighting on small canvases: making it, clearing relief, storing and reading its
 * record, switching it on and sampling a reflection source. A canvas keeps its lighting in
 * impasto_map and its heights in the plane dd, while a layer has a dd of its own. The tests write
 * heights with Put, then composite, clear or undo, and read back either the plane or the finished
 * pixels. The fixture starts the compositor before each test, and the flag impasto_on tells
 * whether the lighting is shown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "WaterColorFixture.h"
#include "brushes/wet/ImpastoLighting.h"
#include "document/compositing/Composite.h"
#include "document/undo/UndoPerform.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

class Impasto : public WaterColorTest {
protected:
    void SetUp() override {
        WaterColorTest::SetUp();
        ASSERT_TRUE(composite_init());
        composite_start();
    }
    void TearDown() override {
        // The maps are deleted while the docs list can still be walked, so this loop has to come
        // before the base teardown.
        for (canvas* c : docs) {
            delete c->impasto_map;
            c->impasto_map = nullptr;
        }
        WaterColorTest::TearDown();
    }
    static std::vector<UInt32> Row(canvas* c, short row, short n) {
        std::vector<UInt32> v(static_cast<size_t>(n));
        // Compositing starts afresh on each call, so reads made before and after a change to
        // heights or layers do not share one run.
        composite_start();
        pb_get_composited(c, row, 0, n, v.data(), false, false, false);
        return v;
    }
};

TEST_F(Impasto, TheLightingAndAFlatPlaneAreMadeOnceAndAFreshLayerPlaneChangesNothing) {
    canvas* c = Doc(20, 20, 0x00808080);
    ASSERT_TRUE(create_impasto(c));
    ASSERT_NE(c->impasto_map, nullptr);
    emap_impasto* first = c->impasto_map;
    EXPECT_EQ(first->map_size, CEmap::kMapSize);
    EXPECT_EQ(Get(c->dd, 3, 3), Zoziruva::kFlatHeight);
    ASSERT_TRUE(create_impasto(c));
    // The second call succeeds but keeps the existing map, so a pointer taken earlier, like first,
    // still points to the canvas's lighting.
    EXPECT_EQ(c->impasto_map, first);
    // Relief painted on the canvas, lit.
    c->impasto_on = 1;
    // Only row 5 is raised. Row 4 is the control: it lies next to the relief and must keep the
    // plain 0x808080.
    for (short x = 0; x < 20; ++x) Put(c->dd, 5, x, Zoziruva::kNoDepth + 2048);
    const std::vector<UInt32> lit = Row(c, 5, 20), above = Row(c, 4, 20);
    EXPECT_NE(lit[10] & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(above[10] & 0xFFFFFF, 0x808080u);
    // A layer over it with a fresh depth plane that adds its heights: lit and shaded the same.
    layer* l = Layer(c, 20, 20, 0xFF000000);
    l->opacity = 0xFFFF;
    l->composite_depth = Zoziruva::kDepthAdd;
    ASSERT_TRUE(create_impasto_db(l));
    EXPECT_EQ(Row(c, 5, 20), lit);
    EXPECT_EQ(Row(c, 4, 20), above);
}

TEST_F(Impasto, ClearingFlattensTheCurrentImageLayerOrCanvasUndoablyAndOnlyThose) {
    canvas* c = Doc(20, 20, 0x00808080);
    ASSERT_TRUE(create_impasto(c));
    Put(c->dd, 2, 2, Zoziruva::kNoDepth + 999);
    clear_impasto();
    EXPECT_EQ(Get(c->dd, 2, 2), Zoziruva::kFlatHeight);
    EXPECT_TRUE(c->changed);
    undo(false);
    EXPECT_EQ(Get(c->dd, 2, 2), Zoziruva::kNoDepth + 999);
    // A current layer of another kind: nothing, and no record.
    layer* text = Layer(c, 10, 10, 0xFF000000);
    text->kind = kCruiserText;
    // The text layer gets a depth plane too, so it is its kind, not a missing plane, that makes
    // the clear do nothing.
    ASSERT_TRUE(create_impasto_db(text));
    c->floating_picture = text;
    const int records = Count(&c->undo_queue);
    clear_impasto();
    EXPECT_EQ(Count(&c->undo_queue), records);
    EXPECT_EQ(Get(c->dd, 2, 2), Zoziruva::kNoDepth + 999);
    // The current image layer's own plane is the one cleared.
    layer* image = Layer(c, 10, 10, 0xFF000000);
    ASSERT_TRUE(create_impasto_db(image));
    Put(image->dd, 1, 1, Zoziruva::kFlatHeight + 50);
    c->floating_picture = image;
    clear_impasto();
    EXPECT_EQ(Get(image->dd, 1, 1), Zoziruva::kFlatHeight);
    // The canvas relief survives, so a current image layer takes the clear in place of the canvas,
    // not along with it.
    EXPECT_EQ(Get(c->dd, 2, 2), Zoziruva::kNoDepth + 999);
    c->floating_picture = nullptr;
}

TEST_F(Impasto, TheStoredRecordReadsBackOnlyWhenWhole) {
    canvas* c = Doc(10, 10);
    ASSERT_TRUE(create_impasto(c));
    emap_impasto& m = *c->impasto_map;
    m.light_count = 3;
    m.lights[2] = illuminant{0, 5, 1.5f, {-0.3f, 0.2f, 0.1f}, {0.5f, 0.25f, 1.0f}};
    m.amount = 180;
    m.shine = 4096;
    UInt8 record[kPackedEmapImpastoLength];
    write_emap_impasto_record(m, record);
    EXPECT_EQ(record[5], 3);  // big-endian light count
    canvas* d = Doc(10, 10);
    ASSERT_TRUE(read_emap_impasto_record(d, record, sizeof record));
    EXPECT_EQ(d->impasto_on, 1);
    EXPECT_EQ(d->impasto_map->light_count, 3);
    // The whole array is compared byte by byte, so even a value such as -0.3f, which has no exact
    // binary form, must come back with the same bits.
    EXPECT_EQ(std::memcmp(d->impasto_map->lights, m.lights, sizeof m.lights), 0);
    EXPECT_EQ(d->impasto_map->amount, 180);
    EXPECT_EQ(d->impasto_map->shine, 4096);
    EXPECT_TRUE(d->dd.valid());
    // Short, long, or with a light count outside 1..20: refused, default lighting kept.
    std::vector<UInt8> longer(record, record + sizeof record);
    longer.push_back(0);
    UInt8 none[kPackedEmapImpastoLength], many[kPackedEmapImpastoLength];
    std::memcpy(none, record, sizeof none);
    // The rest of the count is already zero, so this byte alone makes it 0, just below the range;
    // 21 is just above it.
    none[5] = 0;
    std::memcpy(many, record, sizeof many);
    many[5] = 21;
    struct Case {
        const UInt8* bytes;
        size_t length;
    } bad[] = {{record, 701}, {longer.data(), longer.size()}, {none, sizeof none},
               {many, sizeof many}, {nullptr, 702}};
    for (const Case& b : bad) {
        canvas* e = Doc(10, 10);
        EXPECT_FALSE(read_emap_impasto_record(e, b.bytes, b.length)) << b.length;
        ASSERT_NE(e->impasto_map, nullptr);
        EXPECT_EQ(e->impasto_map->light_count, 1);
        EXPECT_EQ(e->impasto_on, 0);
    }
}

TEST_F(Impasto, ShowingMakesTheLightingAndRecordsOnlyChanges) {
    canvas* c = Doc(10, 10);
    session_channel* rec = token_start(0, 1);
    // set_impasto_shown is given no channel, so its tokens reach this one only as broadcasts.
    rec->flags |= kChannelReceivesBroadcast;
    set_impasto_shown(c, true);
    // Asking for the state already set adds no token: of the three calls, only off to on and on to
    // off are recorded.
    set_impasto_shown(c, true);
    EXPECT_EQ(c->impasto_on, 1);
    ASSERT_NE(c->impasto_map, nullptr);
    set_impasto_shown(c, false);
    EXPECT_EQ(c->impasto_on, 0);
    EXPECT_EQ(rec->capacity - rec->room, 20);  // two toggle tokens of 10 bytes
    token_end(rec);
    session_free(rec);
}

}  // namespace

namespace {

// The reflection samples the source between its pixels and holds to its edges; no source, no colour.
TEST_F(Impasto, TheReflectionSamplesItsSourceBilinearlyHeldToItsEdges) {
    canvas* c = Doc(2, 4, 0x00000000);
    // Both rows hold the same colours, so blending between rows changes nothing, and the outer
    // columns stay black, which shows where a sample was held to a side edge.
    Put(c->pd, 0, 1, 0x00FF8000);
    Put(c->pd, 0, 2, 0x00000080);
    Put(c->pd, 1, 1, 0x00FF8000);
    Put(c->pd, 1, 2, 0x00000080);
    struct Case {
        // Colours come back in sixteenths of a step. For x 3072, 3072 * 4 / 8192 = 1.5, so red is
        // half of 255 * 16, or 2040, and green and blue are half of 128 * 16, or 1024. An x of
        // 9000 gives 4.39 and is held to column 3.
        long x, y;
        short r, g, b;
    };
    // x and y in 1/8192 of the width (4) and height (2): 2048 is pixel 1, 3072 halfway to 2.
    const Case cases[] = {
        {2048, 0, 255 * 16, 128 * 16, 0},
        {3072, 0, 2040, 1024, 1024},
        {4096, 4096, 0, 0, 128 * 16},
        {-500, 0, 0, 0, 0},
        {9000, 9000, 0, 0, 0},
        {1024, 2048, 2040, 1024, 0},
    };
    for (const Case& k : cases) {
        // Starting from -1 proves that the black results were written and not just left over.
        short rgb[3] = {-1, -1, -1};
        ASSERT_TRUE(reflection_clone_color(c, k.x, k.y, rgb)) << k.x;
        EXPECT_EQ(rgb[0], k.r) << k.x << "," << k.y;
        EXPECT_EQ(rgb[1], k.g) << k.x << "," << k.y;
        EXPECT_EQ(rgb[2], k.b) << k.x << "," << k.y;
    }
    short rgb[3];
    EXPECT_FALSE(reflection_clone_color(nullptr, 0, 0, rgb));
}

}  // namespace
