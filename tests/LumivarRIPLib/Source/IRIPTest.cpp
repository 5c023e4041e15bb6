/*
 * Drives the processor object and its free-function layer as a host would, and checks that both
 * reach the same tile pool, picture databases and process-wide settings. Calls go in through
 * RIP_instance() or the RIP_ functions, and results are read back from the pool, HostInfoStorage
 * or CombineSelection. Because callbacks, pigment tables and the combine procedure are static
 * state shared between tests, the fixture resets several of them after each one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/RIPColor.h"
#include "TileStoreFixture.h"
#include "core/SMMemory.h"
#include "platform/frameworks/ZoziruvaPigments.h"

namespace {

class Processor : public TileStoreTest {
protected:
    // Clears the static hooks and tables first, while the base fixture's state still exists, so
    // that a later test does not inherit them.
    void TearDown() override {
        IRIP::SetFloatCombineProc(nullptr);
        RIP_SetAbsorbtionDensityTables(nullptr, nullptr);
        SetMemoryPrepProc(nullptr);
        RIP::RRandomData::finalize();
        TileStoreTest::TearDown();
    }
};

int gFreeRequests = 0;
// Returns false for each request, since the counter climbs from zero; the tests use it mainly for
// its address.
bool FreeOne() { return ++gFreeRequests < 0; }
void Report(short, unsigned char*) {}

TEST_F(Processor, HostStartsAndConfiguresTheProcessor) {
    // The host's order: callbacks, init, preferences, then the pigment tables.
    RIP_SetFreeMemoryRequestCallback(FreeOne);
    RIP_SetReportRipErrorCallback(Report);
    EXPECT_EQ(HostInfoStorage::pfnAppFreeMemCallback, &FreeOne);
    EXPECT_EQ(HostInfoStorage::pfnAppStopAlertCallback, &Report);

    ASSERT_TRUE(RIP_init());
    EXPECT_NE(transfer_table_alpha, nullptr);
    EXPECT_EQ(GetMemoryPrepProc(), &RIP_memory_prep);  // large allocations now ask the pool
    const SInt32 token = IRIP::GetRandomData()->get_airrand_token();
    EXPECT_GE(token, 5461);
    EXPECT_LE(token, 27306);
    EXPECT_EQ(IRIP::GetTileManager(), ITileManager::instance());

    IRIP* rip = RIP_instance();
    EXPECT_EQ(rip, RIP_instance());
    rip->SetPhysicalMemoryUsage(80);
    EXPECT_EQ(pool->GetMaxTiles(), ITileManager::ComputeMaximumTiles(256L << 20, 80));
    // The leading byte 0x0B is the length of the 11 characters after it; the escape ends at R,
    // which is not a hex digit.
    rip->SetTempFileName(reinterpret_cast<const unsigned char*>("\x0BRIPHostTest"));
    ASSERT_TRUE(pool->open_temp_file(false));
    EXPECT_NE(pool->GetTempFilePath().find("RIPHostTest"), std::string::npos);
    EXPECT_TRUE(RIP_GetTempFileOpen());
    RIP_cleanupTiles();
    EXPECT_FALSE(RIP_GetTempFileOpen());

    RIP_SetAbsorbtionDensityTables(Zoziruva::getAbsorptionTable(), Zoziruva::getDensityTable());
    EXPECT_EQ(HostInfoStorage::absorption_table, Zoziruva::getAbsorptionTable());
    // Mixing this grey with itself takes each channel from 0x80 to 0x40, so the mix is no plain
    // average, which would leave it unchanged.
    EXPECT_EQ(RIP_colormix1(0x00808080, 0x00808080, 65535), 0x00404040u);
}

TEST_F(Processor, InfoCountsThePoolsTiles) {
    IPictureDatabase* db = Make(480, 240);
    ITile* t = db->load_tile(0, 0, true, false);
    ASSERT_NE(t, nullptr);
    // Holding a lock guarantees a nonzero locked count for the comparison below.
    t->Lock();
    const RIPInfo info = RIP_instance()->GetRIPInfo();
    EXPECT_EQ(info.tiles, pool->get_n_tiles());
    EXPECT_EQ(info.lockedTiles, pool->locked_tiles());
    EXPECT_GE(info.lockedTiles, 1);
    EXPECT_EQ(info.freeTiles, pool->free_tiles());
    t->Unlock();
    EXPECT_EQ(RIP_instance()->GetTotalMemForApp(), pool->GetTotalMemForApp());
}

TEST_F(Processor, CreatesDatabasesEvenWhenTheyFail) {
    IPictureDatabase* db = RIP_instance()->CreatePictureDatabase(300, 200, 0xAB, 0, 0, 0);
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->IsValid());
    IPictureDatabase* like = RIP_instance()->CreatePictureDatabase(10, 10, db);
    EXPECT_EQ(like->GetConstValue(), 0xABu);
    // A negative width still yields an object, so callers must test IsValid() rather than the
    // pointer, and must dispose of the failed one too.
    IPictureDatabase* bad = RIP_instance()->CreatePictureDatabase(-4, 200, 0, 0, 0, 0);
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->IsValid());
    for (IPictureDatabase* d : {db, like, bad}) d->dispose_database();
}

TEST_F(Processor, VolumeNameIsCutTo255Bytes) {
    // The 299 characters exceed the limit: indices 0 to 254 are kept and the terminator lands at
    // 255.
    char longName[300];
    std::memset(longName, 'v', sizeof longName - 1);
    longName[299] = 0;
    RIP_instance()->SetSystemPreferences(longName);
    const unsigned char* f = HostInfoStorage::tempFileLocation;
    EXPECT_EQ(f[0], 'v');
    EXPECT_EQ(f[254], 'v');
    EXPECT_EQ(f[255], 0);
    RIP_instance()->SetSystemPreferences("\x04Work");
    // Six bytes cover the length byte, four letters and the terminator, which must cut off what
    // remains of the longer name.
    EXPECT_EQ(std::memcmp(f, "\x04Work\0", 6), 0);
    RIP_instance()->SetSystemPreferences("");
    EXPECT_EQ(f[0], 0);
}

// Only 2 to 5 tiles have a routine; the counts tested on either side, 1 and 6, give null.
TEST_F(Processor, ViewTracingByNumberOfTiles) {
    IRIP* rip = RIP_instance();
    EXPECT_EQ(rip->get_view_tracing(1), nullptr);
    EXPECT_EQ(rip->get_view_tracing(6), nullptr);
    EXPECT_EQ(rip->get_view_tracing(2), &tile_to_view_tracing);
    EXPECT_EQ(rip->get_view_tracing(3), &tile_to_view_tracing3);
    EXPECT_EQ(rip->get_view_tracing(4), &tile_to_view_tracing4);
    EXPECT_EQ(RIP_get_view_tracing(5), &tile_to_view_tracing5);
}

void Nothing(UInt32*, UInt32*, short) {}

TEST_F(Processor, CombineStateIsTheProcessWideSelection) {
    IRIP::SetFloatCombineProc(Nothing);
    EXPECT_EQ(IRIP::GetFloatCombineProc(), &Nothing);
    EXPECT_EQ(CombineSelection::GetProc(), &Nothing);
    IRIP::SetFloatCombineOpacity(1234);
    EXPECT_EQ(IRIP::GetFloatCombineOpacity(), 1234);
    IRIP::float_combine_setup_shapes(65535, 0);
    EXPECT_EQ(CombineSelection::GetCoordsHook(), nullptr);
    IRIP::SetCombineCoordinates(3, 4);  // no hook: nothing happens
}

TEST_F(Processor, CallLayerReachesDatabaseAndPool) {
    picture_database h;
    picture_database::new_database(h, nullptr, 300, 10, 0, 0, false, 0, 0);
    ASSERT_TRUE(h.valid());
    UInt32 in[5] = {1, 2, 3, 4, 5}, out[5] = {};
    // Tiles are 240 wide, so columns 238 and 239 land in the first tile and 240 to 242 in the
    // second.
    RIP_pb_put(h, 2, 238, 5, in);  // across a tile edge
    RIP_pb_get(h, 2, 238, 5, out);
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);
    ITile* t = RIP_load_tile(h, 1, 0, false, false);
    ASSERT_NE(t, nullptr);
    // The third value written is column 0 of the second tile, at index 2 * 240 = 480.
    EXPECT_EQ(t->RGetData()[2 * 240 + 0], 3u);
    LockTile(t);
    UnlockTile(t);
    EXPECT_EQ(RIP_GetDesiredFreeMem(), pool->GetDesiredFreeMem());
    RIP_SetDiskError(true);
    EXPECT_TRUE(RIP_GetDiskError());
    RIP_SetDiskError(false);
    RIP_dispose_database(h);
    EXPECT_FALSE(h.valid());
}

}  // namespace
