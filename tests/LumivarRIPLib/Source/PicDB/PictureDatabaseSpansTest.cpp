#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>

#include "../TileStoreFixture.h"
#include "LumivarRIPLib/Source/PicDB/ScanLineIter.h"
#include "LumivarRIPLib/Source/Tiles/TileLocks.h"

using Spans = TileStoreTest;

TEST_F(Spans, RowReadsCrossTilesAndSkipLoadingConstants) {
    IPictureDatabase* db = Make(480, 240, 0);
    std::vector<UInt32> in(240);
    std::iota(in.begin(), in.end(), 1000u);
    db->pb_put(0, 0, 240, in.data());
    db->GetTileControl(1)->SetConstantValue(7);
    UInt32 out[20];
    db->pb_get(0, 230, 20, out);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], 1230u + UInt32(i));
    for (int i = 10; i < 20; ++i) EXPECT_EQ(out[i], 7u);
    EXPECT_EQ(db->GetTileControl(1)->GetTile(), nullptr);
}

// A block read gives each of its rows as a row read does, across tile edges, over a constant
// tile and past the grid (left as it was).
TEST_F(Spans, BlockReadsGiveWhatEachRowReadGives) {
    IPictureDatabase* db = Make(480, 480, 0);
    FillPattern(db, 480, 480);
    db->GetTileControl(3)->SetConstantValue(7);
    struct Case {
        short row, rows, col, cols;
    } cases[] = {{230, 20, 225, 30}, {-3, 6, -4, 9}, {470, 15, 470, 15}, {0, 480, 0, 480}, {300, 1, 239, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        std::vector<UInt32> block(size_t(c.rows) * size_t(c.cols), 9u), row(size_t(c.cols));
        db->pb_get_block(c.row, c.col, c.rows, c.cols, block.data());
        for (int r = 0; r < c.rows; ++r) {
            std::fill(row.begin(), row.end(), 9u);
            db->pb_get(short(c.row + r), c.col, c.cols, row.data());
            EXPECT_TRUE(std::equal(row.begin(), row.end(), block.begin() + size_t(r) * size_t(c.cols))) << "row " << r;
        }
    }
}

// A block write puts each of its rows as a row write does, across tile edges, into a constant
// tile and past the grid (not written).
TEST_F(Spans, BlockWritesPutWhatEachRowWritePuts) {
    struct Case {
        short row, rows, col, cols;
    } cases[] = {
        {230, 20, 225, 30}, {-3, 6, -4, 9}, {470, 15, 470, 15}, {0, 480, 0, 480}, {300, 1, 239, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        IPictureDatabase* by_block = Make(480, 480, 0);
        IPictureDatabase* by_rows = Make(480, 480, 0);
        for (IPictureDatabase* db : {by_block, by_rows}) {
            FillPattern(db, 480, 480);
            db->GetTileControl(3)->SetConstantValue(7);
        }
        std::vector<UInt32> in(size_t(c.rows) * size_t(c.cols));
        std::iota(in.begin(), in.end(), 0x5000u);
        by_block->pb_put_block(c.row, c.col, c.rows, c.cols, in.data());
        // A row write takes only rows wholly inside the grid, so the rows are clipped as the
        // block write clips them.
        const int c0 = std::max<int>(c.col, 0), c1 = std::min<int>(c.col + c.cols, 480);
        for (int r = std::max<int>(c.row, 0); r < std::min<int>(c.row + c.rows, 480); ++r)
            by_rows->pb_put(short(r), short(c0), short(c1 - c0),
                            in.data() + size_t(r - c.row) * size_t(c.cols) + (c0 - c.col));
        std::vector<UInt32> a(480), b(480);
        for (short r = 0; r < 480; ++r) {
            by_block->pb_get(r, 0, 480, a.data());
            by_rows->pb_get(r, 0, 480, b.data());
            ASSERT_EQ(a, b) << "row " << r;
        }
    }
}

// A block of mask bytes puts each of its rows as a row write does: across tile rows and the
// 960-byte tile columns, before the grid and past it (not written), and over a rectangle written
// whole, whose tiles wholly inside are taken unfilled while those it only meets keep their
// constant around it.
TEST_F(Spans, MaskBlockWritesPutWhatEachRowWritePuts) {
    struct Case {
        short row, rows, x, count;
        bool whole;
    } cases[] = {{230, 20, 950, 30, false}, {-3, 6, -4, 9, false},   {470, 15, 1910, 15, false},
                 {0, 480, 0, 1920, false},  {300, 1, 959, 2, false}, {0, 480, 0, 1920, true},
                 {10, 300, 5, 1900, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.x << (c.whole ? " whole" : ""));
        IPictureDatabase* by_block = Make(480, 480, 0x07070707);
        IPictureDatabase* by_rows = Make(480, 480, 0x07070707);
        // A tile already written, which a block over it must keep around its rows.
        for (IPictureDatabase* db : {by_block, by_rows}) {
            std::vector<UInt8> seen(1920);
            std::iota(seen.begin(), seen.end(), UInt8(40));
            for (short r = 240; r < 480; ++r) db->pb_put_mask_packed(r, 0, 1920, seen.data());
        }
        std::vector<UInt8> in(size_t(c.rows) * size_t(c.count));
        for (size_t i = 0; i < in.size(); ++i) in[i] = UInt8(i * 13 + 1);
        const Rect whole{c.row, c.x, short(c.row + c.rows), short(c.x + c.count)};
        const Rect* w = c.whole ? &whole : nullptr;
        by_block->pb_put_mask_packed_block(c.row, c.x, c.rows, c.count, in.data(), w);
        for (int r = std::max<int>(c.row, 0); r < std::min<int>(c.row + c.rows, 480); ++r)
            by_rows->pb_put_mask_packed(short(r), c.x, c.count,
                                        in.data() + size_t(r - c.row) * size_t(c.count), w);
        std::vector<UInt8> a(1920), b(1920);
        for (short r = 0; r < 480; ++r) {
            by_block->pb_get_mask_packed(r, 0, 1920, a.data(), false);
            by_rows->pb_get_mask_packed(r, 0, 1920, b.data(), false);
            ASSERT_EQ(a, b) << "row " << r;
        }
        // Read back as a block, each row as a row read gives it, a constant tile's bytes
        // included; what lies outside the grid stays as it was.
        std::vector<UInt8> block(in.size(), 9), row(size_t(c.count));
        by_block->pb_get_mask_packed_block(c.row, c.x, c.rows, c.count, block.data());
        for (int r = 0; r < c.rows; ++r) {
            std::fill(row.begin(), row.end(), UInt8(9));
            by_block->pb_get_mask_packed(short(c.row + r), c.x, c.count, row.data(), false);
            ASSERT_TRUE(
                std::equal(row.begin(), row.end(), block.begin() + size_t(r) * size_t(c.count)))
                << "read row " << r;
        }
    }
}

// A tile written whole in two blocks, as words or as mask bytes, keeps the first block's rows
// when it is pushed out to the paging file between them: taken unfilled again, its written rows
// are read back.
TEST_F(Spans, BlocksOfAWholeTilePagedOutBetweenThemKeepTheirRows) {
    for (const bool mask : {false, true}) {
        SCOPED_TRACE(mask ? "mask" : "words");
        IPictureDatabase* db = Make(240, 240, 7);
        IPictureDatabase* other = Make(240 * 4, 240 * 4);
        const int across = mask ? kMaskTileWidth : 240;
        const Rect whole{0, 0, 240, short(across)};
        std::vector<UInt32> in(size_t(240) * size_t(across));
        std::iota(in.begin(), in.end(), 0x10000u);
        std::vector<UInt8> bytes(in.size());
        std::transform(in.begin(), in.end(), bytes.begin(), [](UInt32 v) { return UInt8(v * 7); });
        auto put = [&](int from, int to) {
            if (!mask)
                return db->pb_put_block(short(from), 0, short(to - from), 240,
                                        in.data() + from * 240, &whole);
            for (int r = from; r < to; ++r)
                db->pb_put_mask_packed(short(r), 0, short(across), bytes.data() + r * across,
                                       &whole);
        };
        put(0, 120);
        FillPattern(other, 240 * 4, 240 * 4);  // pushes the tile out
        ASSERT_EQ(db->GetTileControl(0)->GetTile(), nullptr);
        put(120, 240);
        std::vector<UInt32> row(240);
        std::vector<UInt8> row_bytes(static_cast<size_t>(across));
        for (int r = 0; r < 240; ++r) {
            if (mask) {
                db->pb_get_mask_packed(short(r), 0, short(across), row_bytes.data(), false);
                ASSERT_TRUE(
                    std::equal(row_bytes.begin(), row_bytes.end(), bytes.begin() + r * across))
                    << "row " << r;
            } else {
                db->pb_get(short(r), 0, 240, row.data());
                ASSERT_TRUE(std::equal(row.begin(), row.end(), in.begin() + r * 240))
                    << "row " << r;
            }
        }
    }
}

// A rectangle written whole in blocks of rows from several threads, its tiles wholly inside
// taken unfilled, reads back as written, and the tiles it only partly covers keep their constant
// everywhere else.
TEST_F(Spans, BlocksOfAWholeRectangleFromSeveralThreadsKeepWhatLiesOutside) {
    IPictureDatabase* db = Make(720, 720, 7);
    const Rect whole{100, 5, 600, 700};
    const int w = whole.right - whole.left, h = whole.bottom - whole.top;
    std::vector<UInt32> in(size_t(w) * size_t(h));
    std::iota(in.begin(), in.end(), 0x10000u);
    constexpr int kBand = 32, kThreads = 4;
    std::vector<std::thread> workers;
    for (int k = 0; k < kThreads; ++k)
        workers.emplace_back([&, k] {
            for (int y = k * kBand; y < h; y += kThreads * kBand)
                db->pb_put_block(short(whole.top + y), whole.left, short(std::min(kBand, h - y)),
                                 short(w), in.data() + size_t(y) * size_t(w), &whole);
        });
    for (std::thread& t : workers) t.join();
    std::vector<UInt32> row(720);
    for (int r = 0; r < 720; ++r) {
        db->pb_get(short(r), 0, 720, row.data());
        for (int c = 0; c < 720; ++c) {
            const bool inside =
                r >= whole.top && r < whole.bottom && c >= whole.left && c < whole.right;
            const UInt32 want =
                inside ? in[size_t(r - whole.top) * size_t(w) + size_t(c - whole.left)] : 7u;
            ASSERT_EQ(row[size_t(c)], want) << c << ", " << r;
        }
    }
}

TEST_F(Spans, RowWritesOutsideTheGridAreIgnoredWhole) {
    IPictureDatabase* db = Make(480, 240, 0);
    std::vector<UInt32> in(20, 5);
    db->pb_put(0, 470, 20, in.data());
    db->pb_put(-1, 0, 20, in.data());
    db->pb_put(240, 0, 20, in.data());
    db->pb_put(0, -1, 20, in.data());
    db->pb_put(0, 0, -1, in.data());
    db->pb_put(0, 0, 20, nullptr);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(db->GetTileControl(i)->IsConstant());
    db->pb_put(0, 460, 20, in.data());
    EXPECT_EQ(db->GetPixel(0, 479), 5u);
    EXPECT_EQ(db->GetPixel(0, 459), 0u);
}

TEST_F(Spans, ExtendedReadsGiveTheConstantOutsideTheGrid) {
    IPictureDatabase* db = Make(240, 240, 0xC0);
    FillPattern(db, 240, 240);
    UInt32 out[10];
    db->pb_get_extended(5, -3, 10, out);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], 0xC0u);
    for (int i = 3; i < 10; ++i) EXPECT_EQ(out[i], Pattern(5, i - 3));
    db->pb_get_extended(-1, 0, 4, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], 0xC0u);
    db->pb_get_extended(7, 236, 8, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], Pattern(7, 236 + i));
    for (int i = 4; i < 8; ++i) EXPECT_EQ(out[i], 0xC0u);
    db->pb_get_column_extended(-2, 3, 5, out);
    EXPECT_EQ(out[0], 0xC0u);
    EXPECT_EQ(out[2], Pattern(0, 3));
    db->pb_get_column_extended(238, 3, 4, out);
    EXPECT_EQ(out[1], Pattern(239, 3));
    EXPECT_EQ(out[2], 0xC0u);
}

TEST_F(Spans, ColumnsCrossTileRows) {
    IPictureDatabase* db = Make(240, 480 + 240, 0);
    std::vector<UInt32> in(500), out(500, 0);
    std::iota(in.begin(), in.end(), 1u);
    db->pb_put_column(100, 17, 500, in.data());
    db->pb_get_column(100, 17, 500, out.data());
    EXPECT_EQ(in, out);
    EXPECT_EQ(db->GetPixel(339, 17), 240u);
    EXPECT_EQ(db->GetPixel(340, 17), 241u);
    EXPECT_EQ(db->GetPixel(340, 18), 0u);
}

TEST_F(Spans, PartialWordWriters) {
    IPictureDatabase* db = Make(480, 240, 0xAABBCCDD);
    std::vector<UInt32> in(300, 0x11223344);
    db->pb_put_alpha(3, 100, 300, in.data());
    EXPECT_EQ(db->GetPixel(3, 399), 0x11BBCCDDu);
    db->pb_put_nomask(3, 100, 300, in.data());
    EXPECT_EQ(db->GetPixel(3, 250), 0x11223344u);
    std::vector<UInt32> more(10, 0x55667788);
    db->pb_put_nomask(4, 0, 10, more.data());
    EXPECT_EQ(db->GetPixel(4, 9), 0xAA667788u);
}

// Top-byte runs read the top bytes of what a row read gives and write as pb_put_alpha writes:
// across tile edges, over a constant tile, and past the grid's sides (skipped, left as they were).
TEST_F(Spans, TopByteRunsMatchTheWordRuns) {
    IPictureDatabase* bytes = Make(480, 480, 0);
    IPictureDatabase* words = Make(480, 480, 0);
    FillPattern(bytes, 480, 480);
    FillPattern(words, 480, 480);
    bytes->GetTileControl(1)->SetConstantValue(0x7F123456);
    words->GetTileControl(1)->SetConstantValue(0x7F123456);
    struct Case {
        short row, col, count;
    } cases[] = {{5, 230, 30}, {7, -6, 20}, {300, 470, 25}, {0, 0, 480}, {479, 239, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        std::vector<UInt8> top(size_t(c.count), 9);
        std::vector<UInt32> word(size_t(c.count), 9u << 24);
        bytes->pb_get_top_bytes(c.row, c.col, c.count, top.data());
        words->pb_get(c.row, c.col, c.count, word.data());
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(top[size_t(i)], word[size_t(i)] >> 24) << i;
        for (int i = 0; i < c.count; ++i) {
            top[size_t(i)] = UInt8(i * 7 + 1);
            word[size_t(i)] = UInt32(i * 7 + 1) << 24 | 0xABCDEF;
        }
        bytes->pb_put_top_bytes(c.row, c.col, c.count, top.data());
        words->pb_put_alpha(c.row, c.col, c.count, word.data());
        std::vector<UInt32> a(480), b(480);
        bytes->pb_get(c.row, 0, 480, a.data());
        words->pb_get(c.row, 0, 480, b.data());
        EXPECT_EQ(a, b);
    }
}

// Areas of top bytes give and take what one top-byte run a row does: across tile rows and
// columns, over a constant tile, partly above, left of and past the grid, with a stride wider
// than the area; bytes of rows and columns outside the grid are left as they were.
TEST_F(Spans, TopByteAreasMatchARunARow) {
    IPictureDatabase* area = Make(480, 480, 0);
    IPictureDatabase* runs = Make(480, 480, 0);
    FillPattern(area, 480, 480);
    FillPattern(runs, 480, 480);
    area->GetTileControl(1)->SetConstantValue(0x7F123456);
    runs->GetTileControl(1)->SetConstantValue(0x7F123456);
    struct Case {
        short row, col, rows, columns;
        long stride;
    } cases[] = {{5, 230, 3, 31, 31},    {230, 7, 21, 250, 251}, {-4, -6, 9, 17, 20},
                 {470, 475, 13, 11, 11}, {0, 0, 480, 480, 480},  {239, 239, 2, 2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.row << "," << c.col << " " << c.rows << "x" << c.columns);
        const size_t size = size_t(c.rows) * size_t(c.stride);
        std::vector<UInt8> got(size, 9), want(size, 9);
        area->pb_get_top_bytes_area(c.row, c.col, c.rows, c.columns, got.data(), c.stride);
        for (short y = 0; y < c.rows; ++y)
            runs->pb_get_top_bytes(short(c.row + y), c.col, c.columns, want.data() + y * c.stride);
        EXPECT_EQ(got, want);
        for (size_t i = 0; i < size; ++i) got[i] = want[i] = UInt8(i * 7 + 1);
        area->pb_put_top_bytes_area(c.row, c.col, c.rows, c.columns, got.data(), c.stride);
        for (short y = 0; y < c.rows; ++y)
            runs->pb_put_top_bytes(short(c.row + y), c.col, c.columns, want.data() + y * c.stride);
        std::vector<UInt32> a(480), b(480);
        for (short y = 0; y < 480; ++y) {
            area->pb_get(y, 0, 480, a.data());
            runs->pb_get(y, 0, 480, b.data());
            ASSERT_EQ(a, b) << "row " << y;
        }
    }
}

TEST_F(Spans, MaskRunsReadAndWriteBytesIntoTheChosenByte) {
    IPictureDatabase* mask = Make(600, 480, 0xFFFFFFFF);  // 2880 mask pixels across
    const UInt8 bytes[4] = {0, 1, 254, 255};
    mask->pb_put_mask_packed(10, 958, 4, bytes);  // across the tile boundary at 960
    UInt32 out[4] = {0x00000011, 0x00000022, 0x00000033, 0x00000044};
    mask->pb_get_mask(10, 958, 4, out, 3, true);
    EXPECT_EQ(out[0], 0xFF000011u);
    EXPECT_EQ(out[1], 0xFE000022u);
    EXPECT_EQ(out[2], 0x01000033u);
    EXPECT_EQ(out[3], 0x00000044u);
    UInt32 words[3] = {0x00AB0000, 0x00CD0000, 0x00EF0000};
    mask->pb_put_mask(11, 2000, 3, words, 2, false);
    EXPECT_EQ(mask->GetMaskPixel(11, 2001), 0xCD000000u);
    mask->pb_put_mask(11, 2000, 3, words, 2, true);
    EXPECT_EQ(mask->GetMaskPixel(11, 2001), 0x32000000u);
    UInt32 col[4] = {0x100, 0x200, 0x300, 0x400};
    mask->pb_put_mask_column(238, 1000, 4, col, 1);
    UInt32 back[4] = {0, 0, 0, 0};
    mask->pb_get_mask_column(238, 1000, 4, back, 0);
    EXPECT_EQ(back[0], 1u);
    EXPECT_EQ(back[3], 4u);  // from the second row of tiles
    EXPECT_EQ(mask->GetMaskPixel(241, 1000), 0x04000000u);
}

// A mask tile whose words are all equal is paged out as a constant; reading it must give the
// same bytes after that as before.
TEST_F(Spans, AMaskTileReadsTheSameAfterPaging) {
    IPictureDatabase* mask = Make(240, 240, 0xFFFFFFFF);
    IPictureDatabase* other = Make(240 * 4, 240 * 4);
    std::vector<UInt8> row(960);
    for (int x = 0; x < 960; ++x) row[size_t(x)] = x % 4 == 0 ? 0xFF : 0x00;  // words 0x000000FF
    for (int y = 0; y < 240; ++y) mask->pb_put_mask_packed(short(y), 0, 960, row.data());
    std::vector<UInt8> before(960), after(960), inverted(960);
    mask->pb_get_mask_packed(17, 0, 960, before.data(), false);
    EXPECT_EQ(before, row);
    FillPattern(other, 240 * 4, 240 * 4);  // pushes the mask tile out
    ASSERT_EQ(mask->GetTileControl(0)->GetTile(), nullptr);
    ASSERT_TRUE(mask->GetTileControl(0)->IsConstant());
    EXPECT_EQ(mask->GetTileControl(0)->GetConstValue(), 0x000000FFu);
    mask->pb_get_mask_packed(17, 0, 960, after.data(), false);
    EXPECT_EQ(after, before);
    mask->pb_get_mask_packed(17, 0, 4, inverted.data(), true);
    EXPECT_EQ(inverted[0], 0x00);
    EXPECT_EQ(inverted[1], 0xFF);
    UInt32 words[4] = {0, 0, 0, 0};
    mask->pb_get_mask(17, 4, 4, words, 0, false);
    EXPECT_EQ(words[0], 0xFFu);
    EXPECT_EQ(words[1], 0u);
    mask->pb_get_mask_column(0, 8, 2, words, 0);
    EXPECT_EQ(words[0], 0xFFu);
    mask->pb_get_mask_column(0, 9, 2, words, 0);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(mask->GetMaskPixel(17, 8), 0xFF000000u);
}

TEST_F(Spans, RectanglesAreClippedToTheGrid) {
    IPictureDatabase* db = Make(480, 480, 1);
    Rect r = {-10, 200, 300, 520};  // 310 rows of 320, partly outside
    std::vector<UInt32> in(310 * 320);
    for (size_t i = 0; i < in.size(); ++i) in[i] = UInt32(i) | 0x80000000u;
    db->pb_put_rect(&r, in.data());
    EXPECT_EQ(db->GetPixel(0, 200), in[10 * 320]);
    EXPECT_EQ(db->GetPixel(299, 479), in[309 * 320 + 279]);
    EXPECT_EQ(db->GetPixel(300, 479), 1u);
    std::vector<UInt32> out(310 * 320, 0xEEEEEEEE);
    db->pb_get_rect(&r, out.data());
    EXPECT_EQ(out[0], 0xEEEEEEEEu);  // above the grid: left as it was
    EXPECT_EQ(out[10 * 320 + 5], in[10 * 320 + 5]);
    EXPECT_EQ(out[309 * 320 + 279], in[309 * 320 + 279]);
    EXPECT_EQ(out[309 * 320 + 280], 0xEEEEEEEEu);  // right of the grid
}

TEST_F(Spans, InvertingAMask) {
    IPictureDatabase* mask = Make(300, 300, 0x00000000);  // 1200 x 300 mask pixels
    const UInt8 b[2] = {10, 20};
    mask->pb_put_mask_packed(5, 999, 2, b);
    mask->invert_mask_database(10, 1000);
    EXPECT_EQ(mask->GetMaskPixel(5, 999), UInt32(245) << 24);
    EXPECT_EQ(mask->GetMaskPixel(5, 1000), UInt32(20) << 24);
    EXPECT_EQ(mask->GetMaskPixel(9, 0), 0xFF000000u);
    EXPECT_EQ(mask->GetMaskPixel(10, 0), 0u);
}

TEST_F(Spans, ScanLineSegmentsAroundTheGrid) {
    IPictureDatabase* db = Make(240, 240, 0xC);
    FillPattern(db, 240, 240);
    std::vector<UInt32> scratch(250);
    ScanLineIter it;
    db->pb_get_scanline(3, -5, 250, scratch.data(), it);
    EXPECT_EQ(it.GetCount(), 3);
    EXPECT_EQ(pool->locked_tiles(), 1);
    std::vector<UInt32> seen;
    for (int i = 0; i < 250; ++i, it++) seen.push_back(*static_cast<UInt32*>(it));
    EXPECT_EQ(*static_cast<UInt32*>(it), 0xDEADBEEFu);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seen[size_t(i)], 0xCu);
    for (int i = 0; i < 240; ++i) ASSERT_EQ(seen[size_t(5 + i)], Pattern(3, i));
    for (int i = 245; i < 250; ++i) EXPECT_EQ(seen[size_t(i)], 0xCu);
    it.Reset();
    EXPECT_EQ(it[4], 0xCu);
    EXPECT_EQ(it[5], Pattern(3, 0));
    EXPECT_EQ(it[249], 0xCu);
    EXPECT_EQ(it[250], 0xDEADBEEFu);
    it += 245;
    EXPECT_EQ(*static_cast<UInt32*>(it), 0xCu);
    db->pb_get_scanline(300, 0, 10, scratch.data(), it);  // below the grid: one segment
    EXPECT_EQ(it.GetCount(), 1);
    EXPECT_EQ(pool->locked_tiles(), 0);
    EXPECT_EQ(it[9], 0xCu);
}

TEST_F(Spans, ScanLineStorage) {
    ScanLineIter it;
    it.Init(20);
    EXPECT_TRUE(it.UsesInlineStorage());
    it.Init(21);
    EXPECT_FALSE(it.UsesInlineStorage());
    it.Init(5);  // keeps the room it has
    EXPECT_EQ(it.GetCapacity(), 21u);
}

// A span that starts one element before a tile boundary touches one tile more than its
// length suggests; the iterator must have room for it and for the end of its tile list.
TEST_F(Spans, ScanLineHasRoomForEveryTileItTouches) {
    UsePool(14);  // 40 tiles: the scan line locks 21
    const int w = 240 * 22;
    IPictureDatabase* db = Make(short(w), 240, 0);
    FillPattern(db, w, 240);
    const short count = 240 * 19 + 2;
    std::vector<UInt32> scratch(size_t(count) + 240);
    ScanLineIter it;
    db->pb_get_scanline(1, 239, count, scratch.data(), it);
    EXPECT_EQ(it.GetCount(), 21);
    for (int i = 0; i < count; ++i, it++)
        ASSERT_EQ(*static_cast<UInt32*>(it), Pattern(1, 239 + i)) << i;
    db->pb_get_scanline(2, 239 + 240 * 2, count + 300, scratch.data(), it);  // runs off the right
    int i = 0;
    for (; i < count + 300 && 239 + 480 + i < w; ++i, it++)
        ASSERT_EQ(*static_cast<UInt32*>(it), Pattern(2, 719 + i));
    for (; i < count + 300; ++i, it++) ASSERT_EQ(*static_cast<UInt32*>(it), 0u);
    EXPECT_EQ(*static_cast<UInt32*>(it), 0xDEADBEEFu);
}

// The distortion transform's workers read and write rows side by side while the pool pages.
TEST_F(Spans, WorkerThreadsPagingTogetherKeepEveryPixel) {
    const int w = 240 * 4, h = 240 * 4;
    IPictureDatabase* src = Make(short(w), short(h));
    IPictureDatabase* dst = Make(short(w), short(h));
    FillPattern(src, w, h, 5);
    const UInt32 violationsBefore = TileLocks::OrderViolations();
    auto work = [&](int first) {
        std::vector<UInt32> line(static_cast<size_t>(w));
        for (int y = first; y < h; y += 4) {
            src->pb_get(short(y), 0, short(w), line.data());
            for (UInt32& v : line) v ^= 0xFFFF;
            dst->pb_put(short(y), 0, short(w), line.data());
        }
    };
    std::vector<std::thread> team;
    for (int t = 0; t < 4; ++t) team.emplace_back(work, t);
    for (auto& t : team) t.join();
    EXPECT_EQ(TileLocks::OrderViolations(), violationsBefore);
    std::vector<UInt32> line(static_cast<size_t>(w));
    int bad = 0;
    for (int y = 0; y < h; ++y) {
        dst->pb_get(short(y), 0, short(w), line.data());
        for (int x = 0; x < w; ++x) bad += line[size_t(x)] != (Pattern(y, x, 5) ^ 0xFFFF);
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(CheckPattern(src, w, h, 5), 0);
}
