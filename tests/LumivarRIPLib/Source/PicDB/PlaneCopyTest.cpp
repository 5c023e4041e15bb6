#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <vector>

#include "../TileStoreFixture.h"
#include "LumivarRIPLib/Source/PicDB/PlaneCopy.h"

namespace {

class PlaneCopy : public TileStoreTest {
protected:
    void SetUp() override { UsePool(100); }  // room for every tile the cases hold at once

    static std::vector<UInt32> Rows(IPictureDatabase* db, int w, int h) {
        std::vector<UInt32> out(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            db->pb_get(short(y), 0, short(w), out.data() + size_t(y) * size_t(w));
        return out;
    }
};

struct Area {
    int top, left, rows, columns;
};

// Each copy lays the same elements as a copy row by row through the element calls, mirrored or
// upturned as the old loop did (the kept bits from the unmirrored place): across tile edges, from a
// constant tile (whose pixels are not made), into tiles met only in part and into tiles wholly
// covered, on one thread and several.
TEST_F(PlaneCopy, LaysWhatARowByRowCopyLays) {
    constexpr int kW = 517, kH = 493;
    struct Case {
        Area from, to;
    } cases[] = {
        {{0, 0, kH, kW}, {0, 0, kH, kW}},         // whole planes, odd sizes
        {{3, 239, 250, 243}, {17, 1, 250, 243}},  // spans crossing tile edges, shifted
        {{241, 5, 1, 481}, {479, 240, 1, 277}},   // one row
        {{0, 0, 481, 1}, {12, 516, 481, 1}},      // one column
    };
    const PlaneLay lays[] = {PlaneLay::AsIs, PlaneLay::Reversed, PlaneLay::Upturned};
    for (int threads : {1, 4})
        for (const Case& c : cases)
            for (PlaneLay lay : lays)
                for (UInt32 keep : {0u, 0xFF000000u}) {
                    SCOPED_TRACE(testing::Message()
                                 << "threads " << threads << ", lay " << int(lay) << ", keep "
                                 << keep << ", from " << c.from.top << "," << c.from.left);
                    const int columns = std::min(c.from.columns, c.to.columns),
                              rows = std::min(c.from.rows, c.to.rows);
                    // The second tile of the first row is left constant.
                    IPictureDatabase* from = Make(kW, kH, 0xAB0000CDu);
                    std::vector<UInt32> line(static_cast<size_t>(kW));
                    for (int y = 0; y < kH; ++y) {
                        for (int x = 0; x < kW; ++x) line[size_t(x)] = Pattern(y, x, 3);
                        if (y < kTileSize) {
                            from->pb_put(short(y), 0, kTileSize, line.data());
                            from->pb_put(short(y), 2 * kTileSize, short(kW - 2 * kTileSize),
                                         line.data() + 2 * kTileSize);
                        } else {
                            from->pb_put(short(y), 0, short(kW), line.data());
                        }
                    }
                    ASSERT_EQ(from->GetTileControl(1)->GetTile(), nullptr);
                    IPictureDatabase* ours = Make(kW, kH, 0x11223344u);
                    IPictureDatabase* theirs = Make(kW, kH, 0x11223344u);
                    std::vector<UInt32> row(static_cast<size_t>(columns));
                    for (int y = 0; y < rows; ++y) {
                        const int sy = c.from.top + (lay == PlaneLay::Upturned ? rows - 1 - y : y);
                        from->pb_get(short(sy), short(c.from.left), short(columns), row.data());
                        if (lay == PlaneLay::Reversed) std::reverse(row.begin(), row.end());
                        if (keep && lay != PlaneLay::AsIs) {
                            std::vector<UInt32> same(static_cast<size_t>(columns));
                            from->pb_get(short(c.from.top + y), short(c.from.left), short(columns),
                                         same.data());
                            for (int x = 0; x < columns; ++x)
                                row[size_t(x)] =
                                    (same[size_t(x)] & keep) | (row[size_t(x)] & ~keep);
                        }
                        theirs->pb_put(short(c.to.top + y), short(c.to.left), short(columns),
                                       row.data());
                    }
                    omp_set_num_threads(threads);
                    int told = 0;
                    EXPECT_TRUE(RIP_copy_plane_laid(
                        from, ours, c.from.top, c.from.left, c.to.top, c.to.left, rows, columns,
                        lay, [&](int n) { return (told += n) > 0; }, keep));
                    EXPECT_EQ(told, rows);
                    EXPECT_EQ(Rows(ours, kW, kH), Rows(theirs, kW, kH));
                    EXPECT_EQ(from->GetTileControl(1)->GetTile(), nullptr);
                    Dispose(from);
                    Dispose(ours);
                    Dispose(theirs);
                }
    omp_set_num_threads(omp_get_num_procs());
}

// A mirror in place exchanges the positions from both ends inwards, the kept bits staying
// where they are, as the old exchange loop did; odd and even lengths, whole and in part.
TEST_F(PlaneCopy, MirrorsInPlaceAsTheExchangeLoop) {
    constexpr int kW = 501, kH = 487;
    const Area areas[] = {{0, 0, kH, kW}, {5, 238, 244, 4}, {100, 3, 1, 498}, {239, 239, 3, 2}};
    for (int threads : {1, 4})
        for (const Area& a : areas)
            for (bool horizontal : {true, false})
                for (UInt32 keep : {0u, 0xFF000000u}) {
                    SCOPED_TRACE(testing::Message()
                                 << "threads " << threads << ", at " << a.top << "," << a.left
                                 << (horizontal ? " across" : " down") << ", keep " << keep);
                    IPictureDatabase* ours = Make(kW, kH, 0);
                    FillPattern(ours, kW, kH, 5);
                    std::vector<UInt32> want = Rows(ours, kW, kH);
                    auto at = [&](int y, int x) -> UInt32& {
                        return want[size_t(y) * kW + size_t(x)];
                    };
                    auto exchange = [keep](UInt32& p, UInt32& q) {
                        const UInt32 cp = p, cq = q;
                        p = (cp & keep) | (cq & ~keep);
                        q = (cq & keep) | (cp & ~keep);
                    };
                    if (horizontal) {
                        for (int y = a.top; y < a.top + a.rows; ++y)
                            for (int i = a.left, j = a.left + a.columns - 1; i < j; ++i, --j)
                                exchange(at(y, i), at(y, j));
                    } else {
                        for (int t = a.top, b = a.top + a.rows - 1; t < b; ++t, --b)
                            for (int x = a.left; x < a.left + a.columns; ++x)
                                exchange(at(t, x), at(b, x));
                    }
                    omp_set_num_threads(threads);
                    EXPECT_TRUE(
                        RIP_mirror_plane(ours, a.top, a.left, a.rows, a.columns, horizontal, keep));
                    EXPECT_EQ(Rows(ours, kW, kH), want);
                    Dispose(ours);
                }
    omp_set_num_threads(omp_get_num_procs());
}

// A stop asked after the first band leaves the rest and is answered.
TEST_F(PlaneCopy, StopsWhenTheBandCallAsks) {
    IPictureDatabase* from = Make(300, 700, 0);
    FillPattern(from, 300, 700);
    IPictureDatabase* to = Make(300, 700, 0);
    omp_set_num_threads(1);
    int calls = 0;
    EXPECT_FALSE(RIP_copy_plane_laid(from, to, 0, 0, 0, 0, 700, 300, PlaneLay::AsIs,
                                     [&](int) { return ++calls < 1; }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(RIP_mirror_plane(from, 0, 0, 700, 300, true, 0, [](int) { return false; }));
    omp_set_num_threads(omp_get_num_procs());
}

}  // namespace
