#include <gtest/gtest.h>

#include <memory>

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "TileStoreFixture.h"

namespace {

class PictureDatabaseHandle : public TileStoreTest {
protected:
    // A picture database whose memory shows on the test heap while it lives.
    static void Make(picture_database& h, short w = 500, short hgt = 300, UInt32 constant = 7) {
        ASSERT_TRUE(picture_database::new_database(h, nullptr, w, hgt, constant, 0, true, 0, 0));
    }
};

TEST_F(PictureDatabaseHandle, LastOfThreeCopiesDisposesOnce) {
    for (int order = 0; order < 3; ++order) {
        const Size before = TestAllocatedBytes();
        auto a = std::make_unique<picture_database>();
        Make(*a);
        ASSERT_TRUE(a->valid());
        auto b = std::make_unique<picture_database>(*a);
        auto c = std::make_unique<picture_database>();
        *c = *b;
        EXPECT_EQ(a->holder, c->holder);
        EXPECT_EQ(a->holder->count, 3);
        EXPECT_TRUE(c->flag);

        std::unique_ptr<picture_database>* all[3] = {&a, &b, &c};
        std::swap(all[0], all[order]);  // a different handle goes first each time
        all[0]->reset();
        all[1]->reset();
        ASSERT_TRUE((*all[2])->valid());
        EXPECT_EQ((*all[2])->holder->count, 1);
        EXPECT_EQ((**all[2])->GetConstValue(), 7u);
        all[2]->reset();
        EXPECT_EQ(TestAllocatedBytes(), before) << order;
    }
}

TEST_F(PictureDatabaseHandle, DisposeEndsTheDatabaseForEverySharer) {
    picture_database a;
    Make(a);
    {
        picture_database b = a;
        b.dispose();
        EXPECT_FALSE(a.valid());
        EXPECT_EQ(a.get(), nullptr);
        EXPECT_EQ(a.operator->(), nullptr);
        EXPECT_EQ(b.holder, nullptr);
        EXPECT_EQ(a.holder->count, 1);  // the emptied holder waits for its last sharer
    }
    picture_database empty;
    empty.dispose();  // nothing to do
    EXPECT_EQ(empty.holder, nullptr);
}

TEST_F(PictureDatabaseHandle, NewDatabaseReplacesTheOnlyReference) {
    picture_database h;
    Make(h, 2000, 2000);
    const Size held = TestAllocatedBytes();
    // The new database may well live where the old one did, so it is told by its pixels.
    Make(h, 10, 10, 0x00ABCDEF);
    UInt32 pixel = 0;
    h.get()->pb_get(9, 9, 1, &pixel);
    EXPECT_EQ(pixel, 0x00ABCDEFu);
    EXPECT_LT(TestAllocatedBytes(), held);  // the big database's entries went with it
    EXPECT_EQ(h.holder->count, 1);
}

TEST_F(PictureDatabaseHandle, LikeCopiesConstantTypeRangeAndFlag) {
    picture_database like, h;
    ASSERT_TRUE(
        picture_database::new_database(like, nullptr, 300, 300, 0x11223344, 2, true, -5.0, 9.0));
    ASSERT_TRUE(picture_database::new_database(h, nullptr, 600, 100, like));
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(h->GetConstValue(), 0x11223344u);
    EXPECT_EQ(h->GetType(), 2);
    EXPECT_EQ(h->GetMinVal(), -5.0);
    EXPECT_EQ(h->GetMaxVal(), 9.0);
    EXPECT_EQ(h->GetXTiles(), 3);
    EXPECT_EQ(h.flag, like.flag);

    // The model may be the handle itself.
    ASSERT_TRUE(picture_database::new_database(h, nullptr, 50, 50, h));
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(h->GetConstValue(), 0x11223344u);
    EXPECT_EQ(h->GetXTiles(), 1);
}

TEST_F(PictureDatabaseHandle, FailedCreationStillGivesAHolderAndIsFreed) {
    const Size before = TestAllocatedBytes();
    {
        picture_database h;
        EXPECT_TRUE(picture_database::new_database(h, nullptr, -1, 10, 0, 0, false, 0, 0));
        EXPECT_FALSE(h.valid());
        ASSERT_NE(h.holder, nullptr);
        EXPECT_NE(h.get(), nullptr);
        h.dispose();  // not valid: the handle keeps its holder
        EXPECT_NE(h.holder, nullptr);
    }  // the last release frees the invalid database too (leak check)
    EXPECT_EQ(TestAllocatedBytes(), before);
}

TEST_F(PictureDatabaseHandle, SelfAssignmentKeepsTheDatabase) {
    picture_database h;
    Make(h);
    picture_database& same = h;
    h = same;
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(h.holder->count, 1);
}

}  // namespace
