/*
 * Exercises the mip pyramid and the picture sampling under it on small pictures with known pixels.
 * Pictures travel as opaque pointers to TestPicture objects, which the installed TestAccess turns
 * back into sizes, rasters and patterns. Create lays out the levels and asks TestAccess for one
 * store, Update or UpdateAll fills it from the source, and MipSample reads the source for level 0
 * and the store above that. The access has to stay installed from Create until the store is given
 * back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/Mip/Mip.h"
#include "LumivarRIPLib/Source/Mip/PictureAccess.h"
#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "editing/resample/PictureSampling.h"

namespace {

// A stand-in for the document model's pictures: what the processor reads of one.
struct TestPicture {
    short width = 0, height = 0;
    picture_database raster;
    PicturePattern pattern;
    bool coverage = false;
};

TestPicture* Of(picture* p) { return reinterpret_cast<TestPicture*>(p); }
picture* AsPicture(TestPicture* t) { return reinterpret_cast<picture*>(t); }

class TestAccess : public IPictureAccess {
public:
    SInt16 Width(picture* p) override { return Of(p)->width; }
    SInt16 Height(picture* p) override { return Of(p)->height; }
    IPictureDatabase* MainRaster(picture* p) override {
        return Of(p)->raster.valid() ? Of(p)->raster.get() : nullptr;
    }
    PicturePattern Pattern(picture* p) override { return Of(p)->pattern; }
    void SetPattern(picture* p, const PicturePattern& pattern) override {
        Of(p)->pattern = pattern;
    }
    bool MaskIsCoverage(picture* p) override { return Of(p)->coverage; }
    // Height comes before width here, while new_database takes width first. The caller owns the
    // result until DisposeScrap, and scraps counts those still out.
    picture* MakeScrap(short height, short width, unsigned long colour) override {
        if (refuseScraps || height < 1 || width < 1) return nullptr;
        auto* t = new TestPicture;
        t->width = width;
        t->height = height;
        picture_database::new_database(t->raster, nullptr, width, height, UInt32(colour), 0, false,
                                       0, 0);
        ++scraps;
        return AsPicture(t);
    }
    // Only for pictures from MakeScrap: those from Source belong to a unique_ptr and would be
    // deleted twice.
    void DisposeScrap(picture* p) override {
        delete Of(p);
        --scraps;
    }
    bool refuseScraps = false;
    int scraps = 0;
};

class MipPyramid : public TileStoreTest {
protected:
    void SetUp() override {
        TileStoreTest::SetUp();
        RIP_SetPictureAccess(&access);
        InstallPictureSampling();
    }
    // The pyramid goes first, as its store is returned through the access. Destroy must accept a
    // pyramid that was never created or is already destroyed, since some tests leave it so.
    void TearDown() override {
        mip.Destroy();
        sources.clear();
        EXPECT_EQ(access.scraps, 0);
        RIP_SetPictureAccess(nullptr);
        RIP_SetMipResampling(MipResampling{nullptr, nullptr, nullptr});
        TileStoreTest::TearDown();
    }
    // A source picture whose pixel (x, y) is pixels[y * width + x], or all 0.
    picture* Source(short w, short h, const std::vector<UInt32>& pixels = {}) {
        auto t = std::make_unique<TestPicture>();
        t->width = w;
        t->height = h;
        picture_database::new_database(t->raster, nullptr, w, h, 0, 0, false, 0, 0);
        if (!pixels.empty())
            for (short y = 0; y < h; ++y)
                RIP_pb_put(t->raster, y, 0, w, pixels.data() + size_t(y) * size_t(w));
        // The returned pointer stays good while the vector grows, because only the unique_ptr
        // moves; it ends at TearDown.
        sources.push_back(std::move(t));
        return AsPicture(sources.back().get());
    }
    // Takes coordinates of the whole store, not of a level, and needs a store to exist. RIP_pb_get
    // wants the row before the column.
    UInt32 StorePixel(long x, long y) {
        UInt32 v = 0;
        RIP_pb_get(Of(mip.LevelStore())->raster, short(y), short(x), 1, &v);
        return v;
    }

    TestAccess access;
    std::vector<std::unique_ptr<TestPicture>> sources;
    Mip mip;
};

TEST_F(MipPyramid, LevelsOfOneCell) {
    mip.Create(Source(100, 60), false, 1, 1);
    ASSERT_EQ(mip.LevelCount(), 8);
    // Each level halves the one below, rounding up: 25 gives 13, 13 gives 7. Levels from 1 up are
    // stacked in the store in slots one pixel wider and higher than the level, so a top is the sum
    // of the slot heights before it: 31, then 31 + 16 = 47, and at last 66 + 2 = 68, the store's
    // height.
    const long widths[8] = {100, 50, 25, 13, 7, 4, 2, 1}, heights[8] = {60, 30, 15, 8, 4, 2, 1, 1};
    const long tops[8] = {0, 0, 31, 47, 56, 61, 64, 66};
    EXPECT_EQ(mip.SlotWidth(0), 100);
    EXPECT_EQ(mip.SlotHeight(0), 60);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(mip.SlotWidth(i), widths[i] + 1) << i;
        EXPECT_EQ(mip.SlotHeight(i), heights[i] + 1) << i;
        EXPECT_EQ(mip.LevelTop(i), tops[i]) << i;
    }
    EXPECT_EQ(mip.CellSize(3).x, 0xC8000);  // 12.5 pixels: the exact halving of 100
    ASSERT_NE(mip.LevelStore(), nullptr);
    EXPECT_EQ(Of(mip.LevelStore())->width, 51);
    EXPECT_EQ(Of(mip.LevelStore())->height, 68);
    EXPECT_EQ(StorePixel(50, 67), 0xFFFFFFFFu);  // white, fully transparent until updated
}

TEST_F(MipPyramid, LevelsOfANozzleGrid) {
    picture* nozzle = Source(256, 128);
    Of(nozzle)->pattern.wrap = 1;
    Of(nozzle)->pattern.wrapMode = 2;
    Of(nozzle)->pattern.brickOffset = 5;
    Of(nozzle)->pattern.further[1] = 9;
    mip.Create(nozzle, true, 4, 4);
    EXPECT_EQ(mip.SlotWidth(0), 64);
    EXPECT_EQ(mip.SlotHeight(0), 32);
    long top = 0, left = 0;
    // Cells count along the rows: 5 = 1 x 4 + 1 is the second cell of the second row.
    mip.CellOrigin(5, top, left);
    EXPECT_EQ(top, 32);
    EXPECT_EQ(left, 64);
    EXPECT_EQ(mip.LevelCount(), 7);
    // All 16 cells lie side by side in slots of 32 + 1, so 16 x 33 = 528; the slot heights 17 + 9
    // + 5 + 3 + 2 + 2 make 38.
    EXPECT_EQ(Of(mip.LevelStore())->width, 528);
    EXPECT_EQ(Of(mip.LevelStore())->height, 38);
    const PicturePattern& copied = Of(mip.LevelStore())->pattern;  // the store wraps alike
    EXPECT_EQ(copied.wrap, 1);
    EXPECT_EQ(copied.wrapMode, 2);
    EXPECT_EQ(copied.brickOffset, 5);
    EXPECT_EQ(copied.further[1], 9);
    EXPECT_EQ(Mip::BinaryRoundUp(13, 1), 14);
    EXPECT_EQ(Mip::BinaryRoundUp(12, 1), 12);
}

// Red 255 at the corner of an 8 × 8 black picture: each level's corner holds a quarter of the
// one below, and the level of detail picks the nearest level.
TEST_F(MipPyramid, SamplesReadTheNearestLevel) {
    std::vector<UInt32> pixels(64, 0);
    pixels[0] = 0x00FF0000;
    mip.Create(Source(8, 8, pixels), false, 1, 1);
    ASSERT_EQ(mip.LevelCount(), 4);
    mip.Update(nullptr, 0);
    EXPECT_EQ(StorePixel(0, 0), 0x003F0000u);
    // The level is 16.16 fixed point, rounded to the nearest and held within 0 to 3: 0x17FFF is
    // just under 1.5 and reads level 1, 0x18000 reads level 2. The reds are floored quarters, 255
    // to 63 to 15 to 3.
    const struct {
        long level;
        UInt32 expected;
    } cases[] = {{-5, 0x00FF0000},      {0, 0x00FF0000},       {0x8000, 0x003F0000},
                 {0x17FFF, 0x003F0000}, {0x18000, 0x000F0000}, {0x30000, 0x00030000},
                 {0x100000, 0x00030000}};
    for (const auto& c : cases) EXPECT_EQ(mip.MipSample(0, 0, c.level, 0), c.expected) << c.level;
    // Halfway between two level-1 pixels: the bilinear mix of 63 and 0.
    EXPECT_EQ(mip.MipSample(0x10000, 0, 0x10000, 0), 0x001F0000u);
    EXPECT_EQ(mip.MipSample(0, 0, 0, 1), 0u);  // no such cell
}

TEST_F(MipPyramid, ReductionsAverageEachByte) {
    // (3 x 255 + 254) / 4 = 254.75 is floored to 254, in the top byte as in the colours.
    mip.Create(Source(2, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFEFEFEFE}), false, 1, 1);
    mip.UpdateAll(nullptr);
    EXPECT_EQ(mip.MipSample(0, 0, 0x10000, 0), 0xFEFEFEFEu);
    EXPECT_EQ(StorePixel(1, 1), 0xFEFEFEFEu);  // the extra slot column and row repeat the edge

    // A local pyramid: TearDown finds no scrap left only if its destructor returns the store.
    Mip weighted;
    picture* mixed = Source(2, 2, {0x00FF0000, 0xFF0000FF, 0xFF0000FF, 0x00FF0000});
    // With true, colours are weighted by coverage. The taps cover 255, 0, 0 and 255, a floored
    // mean of 127, kept as transparency 255 - 127 = 0x80 here and as 0x7F once the mask means
    // coverage.
    weighted.Create(mixed, true, 1, 1);
    weighted.Update(nullptr, 0);
    EXPECT_EQ(weighted.MipSample(0, 0, 0x10000, 0), 0x80FF0000u);  // transparent taps weigh 0
    Of(mixed)->coverage = true;  // now the mask bytes are coverage: blue covers, red does not
    weighted.Update(nullptr, 0);
    EXPECT_EQ(weighted.MipSample(0, 0, 0x10000, 0), 0x7F0000FFu);
    weighted.Create(Source(2, 2, std::vector<UInt32>(4, 0xFF123456)), true, 1, 1);
    weighted.Update(nullptr, 0);
    EXPECT_EQ(weighted.MipSample(0, 0, 0x10000, 0), 0xFF000000u);  // nothing covers
}

TEST_F(MipPyramid, UpdatesOnlyTheCellsTheAreaMeets) {
    mip.Create(Source(4, 2,
                      {0x00000010, 0x00000010, 0x00000020, 0x00000020,  //
                       0x00000010, 0x00000010, 0x00000020, 0x00000020}),
               false, 2, 1);
    ASSERT_EQ(mip.LevelCount(), 2);
    // Rect runs top, left, bottom, right with the far edges excluded. The first is exactly cell 1;
    // the second starts at row 2, just below the picture, so its update leaves the white fill.
    Rect right{0, 2, 2, 4}, outside{2, 0, 5, 4};
    mip.UpdateAll(&outside);
    EXPECT_EQ(mip.MipSample(0, 0, 0x10000, 1), 0xFFFFFFFFu);
    mip.UpdateAll(&right);
    EXPECT_EQ(mip.MipSample(0, 0, 0x10000, 0), 0xFFFFFFFFu);  // cell 0 untouched
    EXPECT_EQ(mip.MipSample(0, 0, 0x10000, 1), 0x00000020u);
    EXPECT_EQ(mip.MipSample(0, 0, 0, 1), 0x00000020u);  // level 0 reads cell 1 of the source
}

// Without a level store the pyramid keeps level 0 and every sample reads the source itself.
TEST_F(MipPyramid, WithoutAStoreSamplesReadThePicture) {
    std::vector<UInt32> pixels(64, 0);
    pixels[0] = 0x00FF0000;
    picture* source = Source(8, 8, pixels);
    access.refuseScraps = true;
    mip.Create(source, false, 1, 1);
    EXPECT_EQ(mip.LevelCount(), 1);
    EXPECT_EQ(mip.LevelStore(), nullptr);
    mip.UpdateAll(nullptr);
    for (long level : {0L, 0x10000L, 0x30000L})
        EXPECT_EQ(mip.MipSample(0, 0, level, 0), 0x00FF0000u) << level;

    mip.Create(Source(1, 1, {0x00123456}), false, 1, 1);  // 1 × 1 cells need no store
    EXPECT_EQ(mip.LevelCount(), 1);
    EXPECT_EQ(mip.MipSample(0x4000, 0x4000, 0x50000, 0), 0x00123456u);

    Mip empty;
    EXPECT_EQ(empty.MipSample(0, 0, 0, 0), 0u);  // never created
    empty.Create(source, false, 0, 1);           // no grid
    EXPECT_EQ(empty.LevelCount(), 0);
    EXPECT_EQ(empty.MipSample(0, 0, 0, 0), 0u);
}

TEST_F(MipPyramid, DestroyGivesTheStoreBack) {
    mip.Create(Source(16, 16), false, 1, 1);
    EXPECT_EQ(access.scraps, 1);
    mip.Create(Source(16, 16), false, 1, 1);  // again: the first store goes
    EXPECT_EQ(access.scraps, 1);
    EXPECT_EQ(mip.Destroy(), 0);
    EXPECT_EQ(access.scraps, 0);
    EXPECT_EQ(mip.LevelCount(), 0);
}

TEST_F(MipPyramid, ClipWrapsPatternsAndClampsTheRest) {
    picture* p = Source(4, 2);
    // The picture is 4 x 2 and the bricks shift by 1. Clamping stops at the last 16.16 step below
    // 4. In mode 3, x = 4.25 lies one width on, so x becomes 0.25 and y goes from 0 to -1, which
    // wraps to 2 - 1 = 1.
    struct Case {
        UInt8 wrap;
        SInt16 mode;
        long x, y, wantX, wantY;
    } cases[] = {
        {0, 0, 10 << 16, -3 << 16, (4 << 16) - 1, 0},
        {1, 1, -1 << 16, 5 << 16, 3 << 16, 1 << 16},
        {1, 2, 1 << 16, (2 << 16) + 0x8000, 0, 0x8000},  // one height down: one brick back
        {1, 3, (4 << 16) + 0x4000, 0, 0x4000, (2 << 16) - (1 << 16)},
    };
    for (const Case& c : cases) {
        Of(p)->pattern.wrap = c.wrap;
        Of(p)->pattern.wrapMode = c.mode;
        Of(p)->pattern.brickOffset = 1;
        long x = c.x, y = c.y;
        clip_pixel_coords(p, x, y, nullptr, 0);
        EXPECT_EQ(x, c.wantX) << int(c.mode);
        EXPECT_EQ(y, c.wantY) << int(c.mode);
    }
}

TEST_F(MipPyramid, NeighbourhoodsStayInsideOrWrap) {
    // The rows are 1 2 3 and 4 5 6. Half a pixel is taken off first, so x = 3.0 is 2.5 and the
    // block would cover columns 2 and 3, one past the edge.
    picture* p = Source(3, 2, {1, 2, 3, 4, 5, 6});
    UInt32 top[2], bottom[2];
    unsigned short fx, fy;
    // At the last column the block is moved back inside; a pattern wraps to column 0.
    pb_get_tmap_neighborhood(p, 0, (3 << 16), (1 << 16), top, bottom, &fx, &fy, nullptr, 0);
    EXPECT_EQ(std::vector<UInt32>({top[0], top[1], bottom[0], bottom[1]}),
              (std::vector<UInt32>{2, 3, 5, 6}));
    Of(p)->pattern.wrap = 1;
    Of(p)->pattern.wrapMode = 1;
    pb_get_tmap_neighborhood(p, 0, (3 << 16), (1 << 16) + 0x4000, top, bottom, &fx, &fy, nullptr,
                             0);
    EXPECT_EQ(std::vector<UInt32>({top[0], top[1], bottom[0], bottom[1]}),
              (std::vector<UInt32>{3, 1, 6, 4}));
    EXPECT_EQ(fx, 0x4000);  // the fraction 0.5 halved
    EXPECT_EQ(fy, 0x6000);  // 1.25 less half a pixel: 0.75, halved
    // For layer 1 the block is overwritten with zeros instead of keeping the values of the last
    // call.
    pb_get_tmap_neighborhood(p, 1, 0, 0, top, bottom, &fx, &fy, nullptr, 0);
    EXPECT_EQ(top[0] | top[1] | bottom[0] | bottom[1], 0u);  // only the main raster
}

}  // namespace
