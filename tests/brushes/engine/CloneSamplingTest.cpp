#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/CloneSampling.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "tests/brushes/engine/DocumentHost.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

// A source whose pixel tells its own place: row in bits 8-15, column in bits 0-7.
UInt32 place(int row, int col) { return UInt32(row) << 8 | UInt32(col); }

class CloneSampling : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        saved_rip = rip;
        rip = RIP_instance();
        use_document_pictures(nullptr);
    }
    void TearDown() override {
        for (layer* l : made) dispose_picture_scrap(l);
        rip = saved_rip;
        EngineTest::TearDown();
    }
    layer* source(short rows, short cols) {
        layer* l = make_picture_scrap(rows, cols, 0);
        for (short r = 0; r < rows; ++r) {
            std::vector<UInt32> row(cols);
            for (int c = 0; c < cols; ++c) row[c] = place(r, c);
            RIP_pb_put(l->pd, r, 0, cols, row.data());
        }
        made.push_back(l);
        host.clone_source = l;
        return l;
    }
    std::vector<UInt32> run(void (*get)(SInt16, SInt16, SInt16, UInt32*), SInt16 v, SInt16 h,
                            SInt16 count, UInt32 fill = 0x12345678) {
        std::vector<UInt32> out(count, fill);
        get(v, h, count, out.data());
        return out;
    }
    std::vector<layer*> made;
    IRIP* saved_rip = nullptr;
};

TEST_F(CloneSampling, APlainSourceReadsInsideAndGivesEachRoutineItsOutsideValue) {
    source(20, 100);
    auto a = run(clone_get, 5, -3, 8);
    EXPECT_EQ(a, (std::vector<UInt32>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, place(5, 0), place(5, 1),
                                     place(5, 2), place(5, 3), place(5, 4)}));
    auto lum = run(clone_get_lum, 5, 97, 5);
    EXPECT_EQ(lum, (std::vector<UInt32>{place(5, 97), place(5, 98), place(5, 99), 0, 0}));
    EXPECT_EQ(run(clone_get, 20, 0, 2), (std::vector<UInt32>(2, 0xFFFFFFFF)));  // below the rows
    // The composited fetch leaves what lies outside alone.
    auto kept = run(clone_get_composited, 5, 98, 4);
    EXPECT_EQ(kept, (std::vector<UInt32>{place(5, 98), place(5, 99), 0x12345678, 0x12345678}));
    // Through the one-point map (the composited fetch is given source positions).
    host.shorts[16] = 1;
    host.shorts[7] = 10;  // source = destination + (10, 2)
    host.shorts[8] = 2;
    EXPECT_EQ(run(clone_get, 0, 0, 1)[0], place(2, 10));
    EXPECT_EQ(run(clone_get_composited, 0, 0, 1)[0], place(0, 0));
    // Without a source nothing is written.
    host.clone_source = nullptr;
    EXPECT_EQ(run(clone_get, 0, 0, 1)[0], 0x12345678u);
}

// A mosaic tile's colour is the source's own pixel at its centre: the clone map is not applied
// and a point beyond the source takes its nearest edge.
TEST_F(CloneSampling, TheSourcePixelIgnoresTheCloneMapAndClampsToTheEdges) {
    source(20, 100);
    host.shorts[16] = 1;
    host.shorts[7] = 10;  // a one-point map: source = destination + (10, 2)
    host.shorts[8] = 2;
    const struct {
        SInt16 h, v;
        UInt32 want;
    } cases[] = {{0, 0, place(0, 0)},   {37, 11, place(11, 37)}, {-3, 5, place(5, 0)},
                 {150, 25, place(19, 99)}, {99, -40, place(0, 99)}};
    for (const auto& c : cases) {
        UInt32 got = 0x12345678;
        EXPECT_TRUE(clone_source_pixel(c.h, c.v, &got));
        EXPECT_EQ(got, c.want) << c.h << "," << c.v;
    }
    host.clone_source = nullptr;
    UInt32 untouched = 0x12345678;
    EXPECT_FALSE(clone_source_pixel(0, 0, &untouched));
    EXPECT_EQ(untouched, 0x12345678u);
}

TEST_F(CloneSampling, RepeatingSourcesWrapByTheirMode) {
    layer* s = source(20, 10);
    s->pattern_flag = 1;
    s->pattern_type = 1;
    std::vector<UInt32> want;
    for (int c : {7, 8, 9}) want.push_back(place(3, c));
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 10; ++c) want.push_back(place(3, c));
    for (int c : {0, 1}) want.push_back(place(3, c));
    EXPECT_EQ(run(clone_get, 23, 7, 35), want);
    EXPECT_EQ(run(clone_get, -1, -1, 1)[0], place(19, 9));
    // Rows shifted: the row above the picture moves by +shift, the row below it by -shift.
    s->pattern_type = 2;
    s->pattern_shift = 3;
    EXPECT_EQ(run(clone_get, -1, 0, 1)[0], place(19, 3));
    EXPECT_EQ(run(clone_get, 20, 0, 1)[0], place(0, 7));
    // Columns shifted: each time a run crosses the right edge its row moves by -shift.
    s->pattern_type = 3;
    auto cols = run(clone_get, 5, 8, 4);
    EXPECT_EQ(cols, (std::vector<UInt32>{place(5, 8), place(5, 9), place(2, 0), place(2, 1)}));
    s->pattern_type = 7;  // an unknown mode writes nothing
    EXPECT_EQ(run(clone_get, 0, 0, 1)[0], 0x12345678u);
}

TEST_F(CloneSampling, MultiPointClonesFillThePaperThenTheirSpan) {
    source(20, 100);
    host.main_buffer = reinterpret_cast<canvas*>(made[0]);  // any picture: its paper is asked
    host.paper_color = 0x00F0E0D0;
    glbFunc.get_paper_color = [](picture*) -> UInt32 { return 0x00F0E0D0; };
    glbFunc.pb_get_tmap_neighborhood = [](picture*, PictureLayerType, SInt32 x, SInt32 y,
                                          UInt32* upper, UInt32*, UInt16*, UInt16*, FixRect*,
                                          SInt32) { upper[0] = place(y >> 16, x >> 16); };
    glbFunc.interpolate_neighborhood = [](UInt32* upper, UInt32*, UInt16, UInt16) { return upper[0]; };
    const double square[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    for (int i = 0; i < 8; ++i) {
        host.clone_dest[i] = square[i];
        host.clone_src[i] = square[i] + 5;
    }
    host.bdef.clone_type = 8;
    host.shorts[15] = host.shorts[16] = 4;
    refigure_clone_mapping();
    EXPECT_EQ(run(clone_get, 2, 3, 1)[0], place(7, 8));
    host.shorts[16] = 5;
    EXPECT_EQ(run(clone_get, 2, 3, 1)[0], 0x00F0E0D0u);
}

}  // namespace
