/*
 * Checks how wet paint layers are created, filled and freed on top of a tile store. The fixture
 * installs the document services once the tile store is up and removes them before it goes, so the
 * test bodies run with both in place. The tests create layers from a rectangle, look at their
 * planes and dispose of the layers themselves.
 */
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "brushes/wet/WetLayers.h"
#include "document/pictures/PictureMaker.h"

namespace {

class WetLayers : public TileStoreTest {
protected:
    void SetUp() override {
        TileStoreTest::SetUp();
        DocumentServices s{};
        install_wet_media_document_services(s);
        install_document_services(&s);
    }
    void TearDown() override {
        install_document_services(nullptr);
        TileStoreTest::TearDown();
    }
    static UInt32 Get(picture_database& db, int row, int x) {
        // Starts at zero, so a read that stores nothing yields 0 rather than a stray value.
        UInt32 v = 0;
        RIP_pb_get(db, short(row), short(x), 1, &v);
        return v;
    }
};

TEST_F(WetLayers, MadeOverTheirRectangleWithTheirPlanes) {
    const Rect r{10, 20, 110, 220};
    water_color_layer* w = water_color_layer::Create(nullptr, &r);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, kCruiserWatercolor);
    EXPECT_EQ(w->origin_h, 20);
    EXPECT_EQ(w->height, 240);  // whole tiles
    EXPECT_TRUE(w->wd.valid() && w->fd.valid() && w->dd.valid());
    liquid_ink_layer* ink = liquid_ink_layer::Create(nullptr, &r);
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(ink->kind, kCruiserLiquidInk);
    EXPECT_EQ(Get(ink->dd, 5, 5), 0xBF000000u);
    w->digital_wet = new DigitalWet(nullptr, 153, true);
    EXPECT_TRUE(w->digital_wet->AllDry());
    dispose_picture_scrap(w);  // the wet state goes with it (leak-checked)
    dispose_picture_scrap(ink);
}

TEST_F(WetLayers, RectangleOutsidePictureSizesIsRefused) {
    // Rect lists top, left, bottom, right: the first has no height, the second a width of -3, the
    // third a height of 20000.
    const Rect bad[] = {{0, 0, 0, 10}, {0, 0, 10, -3}, {-10000, 0, 10000, 10}};
    for (const Rect& r : bad) EXPECT_EQ(water_color_layer::Create(nullptr, &r), nullptr);
    EXPECT_EQ(liquid_ink_layer::Create(nullptr, nullptr), nullptr);
}

TEST_F(WetLayers, ImpastoPlaneIsAddedOnce) {
    layer* l = make_picture_scrap(30, 30, 0);
    ASSERT_TRUE(create_impasto_db(l));
    // The second call must report success yet leave the existing plane in place, so the pointers
    // are compared.
    IPictureDatabase* first = l->dd.get();
    ASSERT_TRUE(create_impasto_db(l));
    EXPECT_EQ(l->dd.get(), first);
    dispose_picture_scrap(l);
}

}  // namespace
