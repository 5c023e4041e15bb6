#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/DocumentServices.h"
#include "editing/resample/ResampleKernels.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TempFolder.h"

namespace {

// A picture held as rows of elements, fed to and filled by the kernels' callbacks.
struct Rows {
    long width = 0;
    std::vector<std::vector<UInt32>> rows;
    size_t next = 0;
    int stop_after = -1;  // the sink asks to stop after this many rows
};

short take_row(void* context, UInt32* row) {
    auto* r = static_cast<Rows*>(context);
    EXPECT_LT(r->next, r->rows.size()) << "a row beyond the source";
    if (r->next < r->rows.size()) std::memcpy(row, r->rows[r->next].data(), r->width * 4);
    ++r->next;
    return 0;
}

short give_row(void* context, UInt32* row) {
    auto* r = static_cast<Rows*>(context);
    r->rows.emplace_back(row, row + r->width);
    return r->stop_after >= 0 && int(r->rows.size()) >= r->stop_after ? 1 : 0;
}

Rows Picture(long w, long h, UInt32 (*at)(long x, long y)) {
    Rows r;
    r.width = w;
    for (long y = 0; y < h; ++y) {
        r.rows.emplace_back();
        for (long x = 0; x < w; ++x) r.rows.back().push_back(at(x, y));
    }
    return r;
}

UInt32 Bits(float f) {
    UInt32 b;
    std::memcpy(&b, &f, 4);
    return b;
}
float Float(UInt32 b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

struct Resized {
    short result;
    Rows out;
    size_t rows_read;
};

Resized Resize(Rows in, long dw, long dh, tile_data_type kind, bool bicubic, double min = 0,
               double max = 0) {
    Resized r;
    r.out.width = dw;
    r.result = resizepic(bicubic, long(in.rows.size()), in.width, dh, dw, take_row, &in, give_row,
                         &r.out, false, kind, min, max);
    r.rows_read = in.next;
    return r;
}

class ResampleKernels : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(init_cubic_tables()); }
};

TEST_F(ResampleKernels, TheWeightTablesSumToOneAndPassThroughTheSamples) {
    for (int k = 0; k < 256; ++k) {
        const SInt16* w = cubic_table[k];
        EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 8192) << k;
    }
    EXPECT_EQ(std::vector<int>(cubic_table[0], cubic_table[0] + 4),
              (std::vector<int>{0, 8192, 0, 0}));
    EXPECT_EQ(std::vector<int>(cubic_table[128], cubic_table[128] + 4),
              (std::vector<int>{-512, 4608, 4608, -512}));
    EXPECT_FLOAT_EQ(cubic_4x4_table[0][1], 1.0f);
    EXPECT_FLOAT_EQ(cubic_4x4_table[2048][0], -0.0625f);
    EXPECT_TRUE(init_cubic_tables());  // a second call keeps the tables
}

// Equal sizes copy the rows whatever the kind, also kinds no kernel handles.
TEST_F(ResampleKernels, EqualSizesCopyEveryRow) {
    const Rows in = Picture(3, 2, [](long x, long y) { return UInt32(0xA1B2C3D4 + x + 16 * y); });
    for (tile_data_type kind : {0, 1, 2, 3, 4, 5, 6, 9}) {
        const Resized r = Resize(in, 3, 2, kind, true);
        EXPECT_EQ(r.result, kResizeDone) << int(kind);
        EXPECT_EQ(r.out.rows, in.rows) << int(kind);
    }
    for (tile_data_type kind : {1, 6, -1}) {
        const Resized r = Resize(in, 5, 2, kind, false);
        EXPECT_EQ(r.result, kResizeFailed) << int(kind);
        EXPECT_EQ(r.rows_read, 0u);
        EXPECT_TRUE(r.out.rows.empty());
    }
    EXPECT_EQ(Resize(in, 0, 2, 0, false).result, kResizeFailed);
    EXPECT_EQ(Resize(in, 40000, 2, 0, false).result, kResizeFailed);
}

// One column of each kind grown or shrunk in height: the values down the column.
TEST_F(ResampleKernels, EveryKindFollowsItsOwnFixedPointRules) {
    struct Case {
        const char* what;
        tile_data_type kind;
        bool bicubic;
        std::vector<UInt32> column;
        long dh;
        std::vector<UInt32> want;
        double min = 0, max = 0;
    } cases[] = {
        // The last destination row is the last source row exactly; every byte, transparency too.
        {"colour bilinear", 0, false, {0x00000000, 0xFF6432C8, 0x10101010}, 5,
         {0x00000000, 0x7F321964, 0xFF6432C8, 0x873A216C, 0x10101010}},
        // An exact step lands on every source pixel with the weights 0, 1, 0, 0; the overshoot
        // of a sharp edge is clamped.
        {"colour bicubic", 0, true, {0, 0, 0xFFFFFFFF, 0xFFFFFFFF}, 7,
         {0, 0, 0, 0x80808080, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {"colour box", 0, false, {0x000000C8, 0x000000C8, 0xFF000064, 0xFF0000C8}, 2,
         {0x000000C8, 0xFF000096}},
        // Masks carry their value in the top byte only.
        {"mask bilinear", 4, false, {0x00FFFFFF, 0xFF000000}, 3, {0, 0x7F000000, 0xFF000000}},
        {"mask bicubic", 4, true, {0x10000000, 0x20000000, 0x30000000, 0x40000000}, 7,
         {0x10000000, 0x17000000, 0x20000000, 0x28000000, 0x30000000, 0x39000000, 0x40000000}},
        {"mask box", 4, false, {0xFF123456, 0x01000000, 0x00000000}, 1, {0x55000000}},
        // Dyes: three 10-bit fields, bits 30 and 31 never set, overshoot clamped to 1023.
        {"dyes bilinear", 5, false, {0x3FF003FF, 0x000FFC00}, 3,
         {0x3FF003FF, 0x1FF7FDFF, 0x000FFC00}},
        {"dyes bicubic", 5, true, {0, 0, 0x3FFFFFFF, 0x3FFFFFFF}, 7,
         {0, 0, 0, 0x20080200, 0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF}},
        {"dyes box", 5, false, {0x3FFFFFFF, 0x00000000}, 1, {0x20080200}},
        // Integers: the bilinear blend is not clamped, the bicubic and box ones are.
        {"integer bilinear", 2, false, {UInt32(-100), 300}, 3, {UInt32(-100), 100, 300}, 0, 50},
        {"integer bicubic", 2, true, {0, 0, 1000, 1000}, 7, {0, 0, 0, 500, 900, 900, 900}, 0, 900},
        {"integer box", 2, false, {10, 20, 30, 40}, 2, {15, 35}, 0, 1000},
        {"integer box clamped", 2, false, {10, 20, 30, 40}, 2, {15, 20}, 0, 20},
        {"float bilinear", 3, false, {Bits(1.0f), Bits(2.0f)}, 3,
         {Bits(1.0f), Bits(1.5f), Bits(2.0f)}, 0, 1},
        {"float bicubic", 3, true, {Bits(0), Bits(0), Bits(1), Bits(1)}, 7,
         {Bits(0), Bits(-0.0625f), Bits(0), Bits(0.5f), Bits(0.9f), Bits(0.9f), Bits(0.9f)}, -1, 0.9},
        {"float box", 3, false, {Bits(1), Bits(2), Bits(3), Bits(6)}, 2,
         {Bits(1.5f), Bits(4.5f)}, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rows in;
        in.width = 1;
        for (UInt32 v : c.column) in.rows.push_back({v});
        const Resized r = Resize(in, 1, c.dh, c.kind, c.bicubic, c.min, c.max);
        ASSERT_EQ(r.result, kResizeDone);
        ASSERT_EQ(r.out.rows.size(), size_t(c.dh));
        for (long j = 0; j < c.dh; ++j) {
            const UInt32 got = r.out.rows[size_t(j)][0];
            if (c.kind == 3)
                EXPECT_NEAR(Float(got), Float(c.want[size_t(j)]), 1e-5) << j;
            else
                EXPECT_EQ(got, c.want[size_t(j)]) << j << std::hex << " got 0x" << got;
        }
    }
}

// Columns follow the same rules as rows; a reduction of height with growth of width, and of
// width alone, interpolate; an extent of 1 takes the first sample.
TEST_F(ResampleKernels, TheKernelIsChosenBySizeAndEdgesHoldTheirSamples) {
    const Rows row = Picture(4, 1, [](long x, long) { return UInt32(200 + x * 0); });
    Resized r = Resize(row, 2, 1, 0, false);  // narrower only: interpolation
    ASSERT_EQ(r.result, kResizeDone);
    EXPECT_EQ(r.out.rows[0], (std::vector<UInt32>{200, 200}));
    // A constant 200 over four columns reduced to two stays 200 in the box filter.
    const Rows square = Picture(4, 4, [](long, long) { return UInt32(200); });
    r = Resize(square, 2, 2, 0, false);
    EXPECT_EQ(r.out.rows, (std::vector<std::vector<UInt32>>(2, {200, 200})));

    // Lower and wider: interpolated, so column 1 of 3 blends columns 0 and 1 of 2 halfway.
    const Rows ramp = Picture(2, 4, [](long x, long) { return UInt32(x * 100); });
    r = Resize(ramp, 3, 2, 0, false);
    EXPECT_EQ(r.out.rows[0], (std::vector<UInt32>{0, 50, 100}));

    // A source one row high repeats it; a destination one wide or high takes column or row 0.
    const Rows one = Picture(2, 1, [](long x, long) { return UInt32(10 + x); });
    r = Resize(one, 2, 3, 0, false);
    EXPECT_EQ(r.out.rows, (std::vector<std::vector<UInt32>>(3, {10, 11})));
    const Rows grid = Picture(3, 3, [](long x, long y) { return UInt32(10 * y + x); });
    for (bool bicubic : {false, true}) {
        r = Resize(grid, 1, 5, 0, bicubic);
        EXPECT_EQ(r.out.rows.front()[0], 0u) << bicubic;
        EXPECT_EQ(r.out.rows.back()[0], 20u) << bicubic;
        r = Resize(grid, 5, 1, 0, bicubic);
        EXPECT_EQ(r.out.rows[0].front(), 0u) << bicubic;
        EXPECT_EQ(r.out.rows[0].back(), 2u) << bicubic;
    }
    // The horizontal bicubic pass on an exact step keeps the source columns.
    const Rows wide = Picture(4, 2, [](long x, long) { return UInt32(x * 0x101010); });
    r = Resize(wide, 7, 3, 0, true);
    for (const auto& out : r.out.rows)
        for (long x = 0; x < 4; ++x) EXPECT_EQ(out[size_t(2 * x)], UInt32(x * 0x101010));
}

// The bicubic growth of the packed kinds, one destination pixel at a time: each row's
// horizontal pass of the four source columns around the 16.16 position (edges repeated), its
// sum less 8 bits, then the vertical pass of four such rows, rounded by 18 bits and clamped.
Rows ReferenceBicubic(const Rows& in, long dw, long dh, int channels, const int* shifts) {
    const long sw = in.width, sh = long(in.rows.size());
    const Fixed xstep = dw <= 1 ? 0 : FixRatio(short(sw - 1), short(dw - 1));
    const Fixed ystep = dh <= 1 ? 0 : FixRatio(short(sh - 1), short(dh - 1));
    auto at = [&](long y, long x) {
        return in.rows[size_t(std::clamp(y, 0L, sh - 1))][size_t(std::clamp(x, 0L, sw - 1))];
    };
    Rows out;
    out.width = dw;
    for (long row = 0; row < dh; ++row) {
        const Fixed y = Fixed(row * ystep);
        const SInt16* wy = cubic_table[(y >> 8) & 255];
        out.rows.emplace_back();
        for (long k = 0; k < dw; ++k) {
            const Fixed x = Fixed(k * xstep);
            const SInt16* wx = cubic_table[(x >> 8) & 255];
            UInt32 packed = 0;
            for (int c = 0; c < channels; ++c) {
                SInt32 sum = 0;
                for (int t = 0; t < 4; ++t) {
                    SInt32 h = 0;
                    for (int u = 0; u < 4; ++u)
                        h += wx[u] *
                             SInt32((at((y >> 16) - 1 + t, (x >> 16) - 1 + u) >> shifts[c]) & 255);
                    sum += wy[t] * (h >> 8);
                }
                packed |= UInt32(std::clamp((sum + 131072) >> 18, 0, 255)) << shifts[c];
            }
            out.rows.back().push_back(packed);
        }
    }
    return out;
}

// Colour and mask pictures of odd sizes, noise with runs of extremes that overshoot, grown by
// uneven factors in one direction or both, give the reference's pixels.
TEST_F(ResampleKernels, BicubicGrowthOfColourAndMaskMatchesThePixelByPixelSums) {
    const int colour[4] = {0, 8, 16, 24}, mask[1] = {24};
    struct Case {
        long sw, sh, dw, dh;
    } cases[] = {{7, 5, 23, 13}, {13, 9, 40, 31}, {3, 3, 17, 4},
                 {31, 2, 97, 2}, {5, 11, 5, 37},  {2, 2, 9, 9}};
    for (const Case& c : cases) {
        UInt32 seed = UInt32(c.sw * 131 + c.sh);
        Rows in;
        in.width = c.sw;
        for (long y = 0; y < c.sh; ++y) {
            in.rows.emplace_back();
            for (long x = 0; x < c.sw; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Every third pixel all 0 or all 255, so that the cubic overshoots both ways.
                in.rows.back().push_back(x % 3 ? seed : (seed >> 31) ? 0xFFFFFFFFu : 0u);
            }
        }
        for (const bool isMask : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                                            << " mask " << isMask);
            const Resized r = Resize(in, c.dw, c.dh, isMask ? kResizeMask : kResizeColour, true);
            ASSERT_EQ(r.result, kResizeDone);
            const Rows want =
                ReferenceBicubic(in, c.dw, c.dh, isMask ? 1 : 4, isMask ? mask : colour);
            ASSERT_EQ(r.out.rows.size(), want.rows.size());
            for (size_t y = 0; y < want.rows.size(); ++y)
                for (size_t x = 0; x < want.rows[y].size(); ++x)
                    ASSERT_EQ(r.out.rows[y][x], want.rows[y][x]) << x << "," << y;
        }
    }
}

// The box reduction of colour, one destination column at a time: each source row's columns
// are summed whole inside a box and by their 16.16 weights at its two ends, scaled back to a
// mean; rows are gathered the same way, the partly covered row split by its fraction.
Rows ReferenceBox(const Rows& in, long dw, long dh) {
    const long sw = in.width, sh = long(in.rows.size());
    const SInt64 hstep = FixRatio(short(sw), short(dw)),
                 hscale = FixRatio(short(dw), short(sw)) & 0xFFFF;
    const SInt64 vstep = FixRatio(short(sh), short(dh)),
                 vscale = FixRatio(short(dh), short(sh)) & 0xFFFF;
    auto reduce = [&](long r) {
        const std::vector<UInt32>& row = in.rows[size_t(std::min(r, sh - 1))];
        auto px = [&](long i, int c) {
            return SInt64((row[size_t(std::min(i, sw - 1))] >> (8 * c)) & 255);
        };
        std::vector<SInt64> out;
        SInt64 pos = 0;
        for (long k = 0; k < dw; ++k, pos += hstep) {
            const long first = std::min(long(pos >> 16), sw),
                       last = std::min(long((pos + hstep) >> 16), sw);
            for (int c = 0; c < 4; ++c) {
                // An unreduced width keeps its columns.
                if (sw == dw) {
                    out.push_back(px(k, c));
                    continue;
                }
                if (first >= last) {
                    out.push_back(px(first, c));
                    continue;
                }
                SInt64 whole = 0;
                for (long i = first + 1; i < last; ++i) whole += px(i, c);
                const SInt64 total = (whole << 16) + (65535 - (pos & 0xFFFF)) * px(first, c) +
                                     ((pos + hstep) & 0xFFFF) * px(last, c);
                out.push_back((((total + 32768) >> 16) * hscale + 32768) >> 16);
            }
        }
        return out;
    };
    Rows out;
    out.width = dw;
    std::vector<SInt64> current = reduce(0), sums;
    SInt64 pos = 0;
    for (long row = 0; row < dh; ++row, pos += vstep) {
        const SInt64 next = pos + vstep;
        sums = current;
        for (long r = (pos >> 16) + 1; r <= (next >> 16); ++r) {
            current = reduce(r);
            if (r < (next >> 16))
                for (size_t i = 0; i < sums.size(); ++i) sums[i] += current[i];
        }
        for (size_t i = 0; i < sums.size(); ++i) {
            const SInt64 part = (current[i] * (next & 0xFFFF)) >> 16;
            sums[i] += part;
            current[i] -= part;
        }
        out.rows.emplace_back();
        for (long k = 0; k < dw; ++k) {
            UInt32 packed = 0;
            for (int c = 0; c < 4; ++c)
                packed |=
                    UInt32(std::min<SInt64>(255, (sums[size_t(4 * k + c)] * vscale + 32768) >> 16))
                    << (8 * c);
            out.rows.back().push_back(packed);
        }
    }
    return out;
}

// Noise of odd sizes reduced by whole and uneven factors, to one column and a row, gives the
// reference's pixels; so does noise of nearly full channels, whose sums round up to the top.
TEST_F(ResampleKernels, BoxReductionOfColourMatchesTheColumnByColumnSums) {
    struct Case {
        long sw, sh, dw, dh;
        UInt32 set;  // bits set in every pixel
    } cases[] = {{17, 13, 5, 4, 0},          {40, 12, 10, 3, 0},  {9, 7, 9, 2, 0},
                 {23, 29, 1, 5, 0},          {31, 5, 7, 1, 0},    {301, 3, 13, 2, 0},
                 {40, 36, 10, 9, 0},         {242, 7, 241, 3, 0}, {29, 17, 6, 5, 0xFEFEFEFE},
                 {40, 36, 10, 9, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " set " << c.set);
        UInt32 seed = UInt32(c.sw * 7 + c.sh);
        Rows in;
        in.width = c.sw;
        for (long y = 0; y < c.sh; ++y) {
            in.rows.emplace_back();
            for (long x = 0; x < c.sw; ++x)
                in.rows.back().push_back((seed = seed * 1664525u + 1013904223u) | c.set);
        }
        const Resized r = Resize(in, c.dw, c.dh, kResizeColour, false);
        ASSERT_EQ(r.result, kResizeDone);
        const Rows want = ReferenceBox(in, c.dw, c.dh);
        ASSERT_EQ(r.out.rows.size(), want.rows.size());
        for (size_t y = 0; y < want.rows.size(); ++y)
            for (size_t x = 0; x < want.rows[y].size(); ++x)
                ASSERT_EQ(r.out.rows[y][x], want.rows[y][x]) << x << "," << y;
    }
}

// Planes in memory shared among workers in blocks of rows: every count gives the values the
// streamed rows give, whichever kernel the sizes choose, rows lying wider apart than they are
// (a box reduction read in place takes nothing past a row's last pixel).
TEST_F(ResampleKernels, EveryWorkerCountResizesAPlaneToTheStreamedValues) {
    struct Case {
        long sw, sh, dw, dh;
        bool bicubic;
    } cases[] = {{37, 29, 80, 211, true},  {37, 29, 80, 211, false},  {301, 203, 61, 37, false},
                 {301, 203, 61, 37, true}, {45, 300, 45, 97, true},   {19, 23, 19, 23, true},
                 {5, 1, 9, 140, true},     {5, 1, 9, 140, false},     {64, 500, 60, 333, false},
                 {40, 36, 10, 9, false},   {242, 61, 241, 13, false}, {97, 33, 1, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                                        << (c.bicubic ? " bicubic" : " bilinear"));
        UInt32 seed = UInt32(c.sw * 31 + c.sh);
        Rows in;
        in.width = c.sw;
        const long stride = c.sw + 3, outStride = c.dw + 5;
        std::vector<UInt32> plane(size_t(stride * c.sh), 0xDEADBEEFu);
        for (long y = 0; y < c.sh; ++y) {
            in.rows.emplace_back();
            for (long x = 0; x < c.sw; ++x)
                in.rows.back().push_back(plane[size_t(y * stride + x)] = seed =
                                             seed * 1664525u + 1013904223u);
        }
        const Resized want = Resize(in, c.dw, c.dh, kResizeColour, c.bicubic);
        ASSERT_EQ(want.result, kResizeDone);
        for (int workers : {1, 2, 3, 8}) {
            std::vector<UInt32> out(size_t(outStride * c.dh), 0x5A5A5A5Au);
            ASSERT_EQ(resize_colour_plane(c.bicubic, c.sh, c.sw, c.dh, c.dw, plane.data(), stride,
                                          out.data(), outStride, workers),
                      kResizeDone)
                << workers;
            for (long y = 0; y < c.dh; ++y) {
                for (long x = 0; x < c.dw; ++x)
                    ASSERT_EQ(out[size_t(y * outStride + x)], want.out.rows[size_t(y)][size_t(x)])
                        << workers << " workers at " << x << "," << y;
                for (long x = c.dw; x < outStride; ++x)
                    ASSERT_EQ(out[size_t(y * outStride + x)], 0x5A5A5A5Au) << "beyond the row";
            }
        }
    }
    std::vector<UInt32> one(4, 1), out(4);
    EXPECT_EQ(resize_colour_plane(true, 2, 2, 2, 2, one.data(), 1, out.data(), 2, 2),
              kResizeFailed);
    EXPECT_EQ(resize_colour_plane(true, 2, 2, 0, 2, one.data(), 2, out.data(), 2, 2),
              kResizeFailed);
}

// Reductions far beyond 128 rows or columns a destination pixel keep the right average.
TEST_F(ResampleKernels, LongBoxesAverageWithoutOverflow) {
    const Rows tall = Picture(300, 300, [](long, long) { return 0xFFFFFFFFu; });
    const Resized r = Resize(tall, 1, 1, 0, false);
    ASSERT_EQ(r.result, kResizeDone);
    for (int b = 0; b < 32; b += 8) EXPECT_NEAR(int((r.out.rows[0][0] >> b) & 0xFF), 255, 2) << b;
    EXPECT_LE(r.rows_read, 300u);
}

bool gAbort = false;

TEST_F(ResampleKernels, TheSinkStopsAndTheUserAbortsAfterARow) {
    DocumentServices services{};
    services.test_abort = [] { return gAbort; };
    install_document_services(&services);
    const Rows in = Picture(2, 2, [](long x, long y) { return UInt32(x + y); });
    for (bool bicubic : {false, true}) {
        Rows a = in, out;
        out.width = 4;
        out.stop_after = 1;
        EXPECT_EQ(resizepic(bicubic, 2, 2, 4, 4, take_row, &a, give_row, &out, false, 0, 0, 0),
                  kResizeStopped);
        EXPECT_EQ(out.rows.size(), 1u);
        gAbort = true;
        Rows b = in, aborted;
        aborted.width = 4;
        EXPECT_EQ(resizepic(bicubic, 2, 2, 4, 4, take_row, &b, give_row, &aborted, true, 0, 0, 0),
                  kResizeAborted);
        EXPECT_EQ(aborted.rows.size(), 1u);
        Rows c = in, whole;
        whole.width = 4;
        EXPECT_EQ(resizepic(bicubic, 2, 2, 4, 4, take_row, &c, give_row, &whole, false, 0, 0, 0),
                  kResizeDone);  // not abortable: never asked
        EXPECT_EQ(whole.rows.size(), 4u);
        gAbort = false;
    }
    install_document_services(nullptr);
}

class PictureRows : public TileStoreTest {};

// Rows moved through the database callbacks: a region read (its last row repeated when read
// past) and written elsewhere, and mask values through their byte.
TEST_F(PictureRows, TheCallbacksReadAndWriteARegion) {
    picture_database db;
    picture_database::new_database(db, nullptr, 300, 260, 0, 0, false, 0, 0);
    for (short y = 0; y < 4; ++y) {
        const UInt32 row[3] = {UInt32(y * 10 + 1), UInt32(y * 10 + 2), UInt32(y * 10 + 3)};
        RIP_pb_put(db, short(238 + y), 237, 3, row);
    }
    resize_vars from;
    from.database = db;
    from.height = 4;
    from.width = 3;
    from.left = 237;
    from.top = 238;
    resize_vars to = from;
    to.top = 10;
    to.left = 5;
    to.width = 5;
    to.height = 8;
    to.progress_step = 0.25f;
    ASSERT_EQ(resizepic(false, 4, 3, 8, 5, getscan, &from, putscan, &to, false, 0, 0, 0),
              kResizeDone);
    EXPECT_EQ(to.row_counter, 8);
    UInt32 got[5];
    RIP_pb_get(db, 10, 5, 5, got);
    EXPECT_EQ(std::vector<UInt32>(got, got + 5), (std::vector<UInt32>{1, 1, 2, 2, 3}));
    RIP_pb_get(db, 17, 5, 5, got);
    EXPECT_EQ(std::vector<UInt32>(got, got + 5), (std::vector<UInt32>{31, 31, 32, 32, 33}));

    picture_database mask;
    picture_database::new_database(mask, nullptr, 8, 8, 0, 4, false, 0, 0);
    const UInt32 values[2] = {0x40000000, 0xC0000000};
    RIP_pb_put_mask(mask, 0, 0, 2, values, 3, false);
    RIP_pb_put_mask(mask, 1, 0, 2, values, 3, false);
    resize_vars m;
    m.database = mask;
    m.height = m.width = 2;
    resize_vars mo = m;
    mo.top = 4;
    mo.width = 3;
    ASSERT_EQ(resizepic(false, 2, 2, 2, 3, getmaskscan, &m, putmaskscan, &mo, false, 4, 0, 0),
              kResizeDone);
    UInt32 mrow[3] = {0, 0, 0};
    RIP_pb_get_mask(mask, 5, 0, 3, mrow, 3, false);
    EXPECT_EQ(std::vector<UInt32>(mrow, mrow + 3),
              (std::vector<UInt32>{0x40000000, 0x80000000, 0xC0000000}));
}

// A picture enlarged bicubically from one database region into another and written as a PNG
// file reads back with the source's corners and a smooth ramp between them.
TEST_F(PictureRows, AResizedPictureIsWrittenToPng) {
    picture_database from, to;
    picture_database::new_database(from, nullptr, 40, 30, 0, 0, false, 0, 0);
    picture_database::new_database(to, nullptr, 117, 88, 0, 0, false, 0, 0);
    for (short y = 0; y < 30; ++y) {
        UInt32 row[40];
        for (int x = 0; x < 40; ++x) row[x] = x < 20 ? 0x00FF2000u : 0x000020FFu;
        RIP_pb_put(from, y, 0, 40, row);
    }
    resize_vars in, out;
    in.database = from;
    in.width = 40;
    in.height = 30;
    out.database = to;
    out.width = 117;
    out.height = 88;
    ASSERT_EQ(resizepic(true, 30, 40, 88, 117, getscan, &in, putscan, &out, false, 0, 0, 0),
              kResizeDone);
    ScreenPixels shot;
    shot.width = 117;
    shot.height = 88;
    shot.pixels.resize(117 * 88);
    for (short y = 0; y < 88; ++y) RIP_pb_get(to, y, 0, 117, shot.pixels.data() + y * 117);
    TestTempFolder folder;
    ASSERT_TRUE(WritePixelsPNG(shot, folder / "resized.png"));
    ScreenPixels back;
    ASSERT_TRUE(ReadPixelsPNG(folder / "resized.png", &back));
    ASSERT_EQ(back.width, 117);
    ASSERT_EQ(back.height, 88);
    EXPECT_EQ(back.at(0, 0), 0xFF2000u);
    EXPECT_EQ(back.at(116, 87), 0x0020FFu);
    // Red falls and blue rises across the edge, column by column.
    for (int x = 50; x < 66; ++x) {
        EXPECT_GE((back.at(x, 40) >> 16) & 0xFF, (back.at(x + 1, 40) >> 16) & 0xFF) << x;
        EXPECT_LE(back.at(x, 40) & 0xFF, back.at(x + 1, 40) & 0xFF) << x;
    }
}

Handle Paper(short w, short h, UInt8 (*at)(int x, int y)) {
    Handle p = NewHandleClear(Size(22 + w * h));
    auto* b = reinterpret_cast<UInt8*>(*p);
    const SInt32 offset = 22;
    std::memcpy(b + 2, &w, 2);
    std::memcpy(b + 4, &h, 2);
    std::memcpy(b + 18, &offset, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b[22 + y * w + x] = at(x, y);
    return p;
}

// A paper repeats: resized, its right edge blends toward its left edge.
TEST_F(PictureRows, APaperResizesAsARepeatingTile) {
    Handle paper = Paper(10, 4, [](int x, int) { return UInt8(x == 0 ? 250 : 10); });
    EXPECT_EQ(resize_paper_texture(paper, 0x10000), nullptr);
    EXPECT_EQ(resize_paper_texture(paper, 0x10100), nullptr);  // rounds back to 10 × 4
    Handle big = resize_paper_texture(paper, 0x20000);
    ASSERT_NE(big, nullptr);
    const auto* b = reinterpret_cast<const UInt8*>(*big);
    SInt16 w, h;
    SInt32 offset;
    std::memcpy(&w, b + 2, 2);
    std::memcpy(&h, b + 4, 2);
    std::memcpy(&offset, b + 18, 4);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(offset, 22);
    ASSERT_EQ(GetHandleSize(big), 22 + 20 * 8);
    for (int y = 0; y < 8; ++y) {
        const UInt8* row = b + 22 + y * 20;
        EXPECT_EQ(row[0], 250) << y;
        EXPECT_EQ(row[1], 145) << y;  // halfway to column 1, overshooting a little
        EXPECT_GT(row[19], 100) << y;  // halfway back to column 0, across the seam
        EXPECT_LT(row[10], 20) << y;
    }
    DisposeHandle(big);
    // A record whose sizes reach past its data is not read.
    std::memset(*paper + 2, 0x7F, 2);
    EXPECT_EQ(resize_paper_texture(paper, 0x20000), nullptr);
    DisposeHandle(paper);
}

}  // namespace
