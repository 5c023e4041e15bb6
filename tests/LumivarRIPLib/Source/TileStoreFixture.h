// A fresh tile pool of a few tiles for each test, so that paging happens at once.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "tests/support/rip/TileTesting.h"
#include "tests/support/platform/MemoryTesting.h"

class TileStoreTest : public ::testing::Test {
protected:
    // 256 MiB of physical memory: percent p gives 291 * p / 100 tiles (at least 8).
    void UsePool(int percent) {
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        pool = ITileManager::instance();
        ASSERT_TRUE(pool->init_tiles());
        pool->SetPhysicalMemoryUsage(percent);
    }
    void SetUp() override { UsePool(1); }  // 8 tiles
    void TearDown() override {
        for (IPictureDatabase* db : dbs) db->dispose_database();
        dbs.clear();
        pool->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        TestSetPagingFileLimit(-1);
        TestSetMemoryLimit(-1);
        HostInfoStorage::pfnAppFreeMemCallback = nullptr;
        HostInfoStorage::pfnAppStopAlertCallback = nullptr;
    }

    IPictureDatabase* Make(short w, short h, UInt32 constant = 0, tile_data_type type = 0) {
        auto* db = new IPictureDatabase();
        db->new_database(w, h, constant, type, 0, 0);
        dbs.push_back(db);
        return db;
    }
    void Dispose(IPictureDatabase* db) {
        std::erase(dbs, db);
        db->dispose_database();
    }

    // A value that differs at every pixel of every database it is used for.
    static UInt32 Pattern(int row, int x, UInt32 seed = 0) {
        return (UInt32(row) << 16) ^ UInt32(x) ^ (seed * 0x9E3779B9u) ^ 0x01000000u;
    }
    static void FillPattern(IPictureDatabase* db, int w, int h, UInt32 seed = 0) {
        std::vector<UInt32> line(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) line[size_t(x)] = Pattern(y, x, seed);
            db->pb_put(short(y), 0, short(w), line.data());
        }
    }
    // Number of pixels that differ from the pattern.
    static int CheckPattern(IPictureDatabase* db, int w, int h, UInt32 seed = 0) {
        std::vector<UInt32> line(static_cast<size_t>(w));
        int bad = 0;
        for (int y = 0; y < h; ++y) {
            db->pb_get(short(y), 0, short(w), line.data());
            for (int x = 0; x < w; ++x) bad += line[size_t(x)] != Pattern(y, x, seed);
        }
        return bad;
    }
    static void FillTile(ITile* t, UInt32 v) {
        for (int i = 0; i < kTileElements; ++i) t->RGetData()[i] = v;
    }

    ITileManager* pool = nullptr;
    std::vector<IPictureDatabase*> dbs;
};
