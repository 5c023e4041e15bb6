#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "platform/core/Ticks.h"
#include "tests/brushes/wet/WaterColorFixture.h"
#include "window/dispatch/MainDispatcher.h"

namespace {

std::vector<short> gAlerts;
short recordAlert(short id) {
    gAlerts.push_back(id);
    return 1;
}

class IdleDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        gAlerts.clear();
        MainDispatcher::SetStopAlertProc(recordAlert);
        tiles = ITileManager::instance();
        ASSERT_TRUE(tiles->init_tiles());
        db = new IPictureDatabase();
        ASSERT_TRUE(db->new_database(480, 240, 0, 0, 0, 0));
        for (int c = 0; c < 2; ++c) db->load_tile(short(c), 0, true, false)->RGetData()[c] = 1;
        ASSERT_TRUE(tiles->open_temp_file(false));
    }
    void TearDown() override {
        db->dispose_database();
        tiles->SetDiskError(false);
        tiles->SetTempFileOverflow(false);
        ITileManager::finalize();
        MainDispatcher::SetStopAlertProc(nullptr);
    }
    void Idle(UInt32 when, UInt32 lastUser, UInt32 flags = 0) {
        IdleStateParams idle;
        idle.lastUserEventTicks = lastUser;
        idle.mainPrefsFlags = flags;
        MainDispatcher::instance().Dispatch(EventRecord{nullEvent, 0, when, {0, 0}, 0}, &idle,
                                            false);
    }
    int DirtyTiles() {
        int n = 0;
        for (int c = 0; c < 2; ++c) n += db->GetTileControl(c)->GetTile()->GetFlag(ITile::kDirty);
        return n;
    }

    ITileManager* tiles = nullptr;
    IPictureDatabase* db = nullptr;
};

}  // namespace

TEST_F(IdleDispatch, WritesOneTileAheadOnlyAfterTheUserPaused) {
    Idle(1000, 900);  // 100 ticks: too soon
    EXPECT_EQ(DirtyTiles(), 2);
    Idle(1000, 850, kPrefsNoWriteAhead);
    EXPECT_EQ(DirtyTiles(), 2);
    Idle(1000, 850);
    EXPECT_EQ(DirtyTiles(), 1);
    Idle(1001, 850);
    EXPECT_EQ(DirtyTiles(), 0);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(IdleDispatch, ReportsDiskErrorsAndOverflowOnceEach) {
    tiles->SetDiskError(true);
    tiles->SetTempFileOverflow(true);
    Idle(10, 0);
    EXPECT_EQ(gAlerts, (std::vector<short>{75, 74}));
    EXPECT_FALSE(tiles->GetDiskError());
    EXPECT_FALSE(tiles->GetTempFileOverflow());
    Idle(20, 0);
    EXPECT_EQ(gAlerts.size(), 2u);
    // Other events leave the flags for the next idle event.
    tiles->SetDiskError(true);
    MainDispatcher::instance().Dispatch(EventRecord{mouseDown, 0, 30, {0, 0}, 0}, nullptr, false);
    EXPECT_TRUE(tiles->GetDiskError());
}

namespace {
using IdleWaterColor = WaterColorTest;
}  // namespace

TEST_F(IdleWaterColor, ANullEventStepsTheCurrentWatercolourLayer) {
    water_color_layer* l = DocWithLayer(100, 100);
    SetWater(l, 60, 60, 1.0f);
    l->wake(Rect{60, 60, 61, 61});
    ASSERT_TRUE(init_floating_undo(canvas::main_buffer, l, false, 1, nullptr));
    IdleStateParams idle;
    MainDispatcher::instance().Dispatch(EventRecord{nullEvent, 0, TickCount(), {0, 0}, 0}, &idle,
                                        false);
    EXPECT_LT(Water(l, 60, 60), 1.0f);
}
