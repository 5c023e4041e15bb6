#include <gtest/gtest.h>

#include <memory>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/undo/UndoStore.h"

namespace {

class OldestUndo : public TileStoreTest {
protected:
    void SetUp() override {
        TileStoreTest::SetUp();
        store = std::make_unique<undo_store>();
        initqueue(&store->head);
    }
    void TearDown() override {
        gUndoStore = nullptr;
        store.reset();
        TileStoreTest::TearDown();
    }
    undo_entry& Add(int i, UInt32 time, bool data, bool mayDispose) {
        undo_entry& e = store->entries[i];
        e.time_stamp = time;
        e.holds_data = data;
        e.may_dispose = mayDispose;
        e.in_queue = true;
        insqueue(store->head.previous, &e.link);
        if (data) picture_database::new_database(e.image, nullptr, 240, 240, 0, 0, false, 0, 0);
        return e;
    }
    std::unique_ptr<undo_store> store;
};

TEST_F(OldestUndo, NothingWithoutAStore) { EXPECT_FALSE(dispose_oldest_undo()); }

TEST_F(OldestUndo, GivesUpTheEarliestStepThatHoldsDataAndMayGo) {
    gUndoStore = store.get();
    undo_entry& later = Add(0, 50, true, true);
    Add(1, 10, false, true);                     // nothing saved
    undo_entry& kept = Add(2, 20, true, false);  // may not be disposed
    undo_entry& oldest = Add(3, 30, true, true);
    picture_database stillHeld = oldest.image;  // another sharer sees the database end

    EXPECT_TRUE(dispose_oldest_undo());
    EXPECT_FALSE(stillHeld.valid());
    EXPECT_FALSE(oldest.image.valid());
    EXPECT_EQ(countqueue(&store->head), 3);
    EXPECT_TRUE(later.image.valid());

    EXPECT_TRUE(dispose_oldest_undo());
    EXPECT_FALSE(later.image.valid());
    EXPECT_FALSE(dispose_oldest_undo());
    EXPECT_TRUE(kept.image.valid());
    EXPECT_EQ(countqueue(&store->head), 2);
}

TEST_F(OldestUndo, IsTheProcessorsFreeMemoryRequest) {
    RIP_SetFreeMemoryRequestCallback(dispose_oldest_undo);
    EXPECT_EQ(HostInfoStorage::pfnAppFreeMemCallback, &dispose_oldest_undo);
}

}  // namespace
