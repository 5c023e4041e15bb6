#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/Mip/Mip.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/DocumentPictureAccess.h"

namespace {

class DocumentPictures : public TileStoreTest {
protected:
    void SetUp() override {
        TileStoreTest::SetUp();
        InstallMipServices();
    }
    void TearDown() override {
        RIP_SetPictureAccess(nullptr);
        RIP_SetMipResampling(MipResampling{nullptr, nullptr, nullptr});
        picture::destroy_mip = nullptr;
        TileStoreTest::TearDown();
    }
};

// A pattern scrap with its pyramid: the level store is a scrap of the document model that
// wraps like the pattern, and the pattern takes its pyramid with it when it goes.
TEST_F(DocumentPictures, APatternKeepsAndDisposesItsPyramid) {
    layer* pattern = make_picture_scrap(8, 8, 0x00FF0000);
    ASSERT_NE(pattern, nullptr);
    pattern->pattern_flag = 1;
    pattern->pattern_type = 3;
    pattern->pattern_shift = 2;
    pattern->pattern_aux_2 = 7;
    auto* mip = new Mip;
    pattern->mip = mip;
    mip->Create(pattern, false, 1, 1);
    ASSERT_EQ(mip->LevelCount(), 4);
    auto* store = reinterpret_cast<layer*>(mip->LevelStore());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->width, 5);
    EXPECT_EQ(store->height, 10);
    EXPECT_EQ(store->pattern_flag, 1);
    EXPECT_EQ(store->pattern_type, 3);
    EXPECT_EQ(store->pattern_shift, 2);
    EXPECT_EQ(store->pattern_aux_2, 7);
    mip->UpdateAll(nullptr);
    for (long level : {0L, 0x10000L, 0x20000L, 0x30000L})
        EXPECT_EQ(mip->MipSample(0x30000, 0x50000, level, 0), 0x00FF0000u) << level;
    dispose_picture_scrap(pattern);  // the pyramid and its store go with it
}

}  // namespace
