/*
 * Checks pixel copying between image layouts, and the row scalers and converters beside it,
 * against results worked out by hand. In the copy tests a layout becomes an sEntireImageInfo that
 * points into a byte vector, CopyPixelsRect runs on two of these, and the destination is compared
 * byte for byte. Destinations start with a marker value, so a byte that was left alone can be told
 * from one that was written, and a refused copy can be seen to have written nothing. Later tests
 * narrow the sections, bend one layout value at a time, ask which source layouts are taken, and
 * feed single rows to the scalers and converters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugins/host/PSPixelCopy.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One side of a copy, one row of four pixels: its layout and its bytes (for a destination,
// the bytes the copy must leave; it starts as 0xEE throughout).
struct Side {
    // The three steps place a sample: row * row_bytes + column * column_bytes + plane *
    // plane_bytes. Interleaved ARGB has steps 16, 4 and 1, so the channels of a pixel are
    // neighbours. Planar data of one row has 4, 1 and 4, so each channel fills four bytes of its
    // own.
    int32_t mode, bits_per_pixel, planes, depth, column_bytes, row_bytes, plane_bytes;
    // The entry at position p names the channel stored in plane p. In RGB, 0, 1 and 2 are red,
    // green and blue and 3 is transparency, so {3, 0, 1, 2} is ARGB and {2, 1, 0, 3} is BGRA. In
    // gray, 0 is the gray value and 1 its transparency.
    std::vector<int16_t> codes;
    Bytes bytes;
};

// Only the first four entries of each table are given; the language sets the other 252 to zero.
// The three tables differ by one at the same index, 10, 11 and 12 for entry 0, so a result shows
// both which entry and which table it came from.
struct Tables {
    uint8_t red[256] = {10, 200, 30, 40}, green[256] = {11, 201, 31, 41},
            blue[256] = {12, 202, 32, 42};
};

// Nothing is copied from the vector or the tables: the description holds their addresses. Both
// must outlive it, and the vector must not be resized while it is in use.
sEntireImageInfo describe(const Side& s, Bytes& bytes, const Tables* tables) {
    sEntireImageInfo i;
    i.mode = s.mode;
    i.bits_per_pixel = s.bits_per_pixel;
    i.planes = s.planes;
    i.depth = s.depth;
    i.column_bytes = s.column_bytes;
    i.row_bytes = s.row_bytes;
    i.plane_bytes = s.plane_bytes;
    for (size_t c = 0; c < s.codes.size(); ++c) i.codes[c] = s.codes[c];
    i.width = 4;
    i.height = 1;
    i.data = bytes.data();
    i.data_bytes = int64_t(bytes.size());
    // The fill differs from the 0xEE marker and from the sources' bytes. When RGB without
    // transparency is copied to RGBA with channel 3 in the list, each pixel ends in 0x7F, which
    // shows that the missing channel was filled and not skipped.
    i.fill = 0x7F;
    if (tables) {
        i.red = tables->red;
        i.green = tables->green;
        i.blue = tables->blue;
    }
    return i;
}

// The list names the channels to copy, by code and not by position. With {0, 1, 2} an ARGB
// destination keeps its old first byte; adding 3 makes the copy write transparency too.
sPlanesList plane_list(std::vector<int16_t> codes) {
    sPlanesList p;
    p.count = int16_t(codes.size());
    for (size_t c = 0; c < codes.size(); ++c) p.codes[c] = codes[c];
    return p;
}

// No case expects this value as copied data, so finding it in a destination means that the byte
// was not written.
constexpr uint8_t E = 0xEE;
// Both codes have their top bit set and do not fit a positive int32_t, so results are cast to
// uint32_t before they are compared with them.
constexpr uint32_t kGeneric = 0x80010001u, kNotSupported = 0x80010006u;

TEST(PSPixelCopy, EveryLayoutPairCopiesAsWorkedByHand) {
    struct Case {
        const char* what;
        Side source;
        bool tables;
        Side destination;
        // Left empty for bitmap, gray and indexed sources, which are copied all the same: their
        // channels follow from the two layouts. RGB and CMYK sources are given a list.
        std::vector<int16_t> planes;
        uint32_t result;
    };
    const Bytes rgb12{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Bytes bytes16{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Pairs of index and transparency: pixel 0 is entry 0 with transparency 9, pixel 3 is entry 3
    // with transparency 6. Split into planes, this gives 9, 8, 7, 6 and the table values of
    // entries 0 to 3.
    const Bytes index16{0, 9, 1, 8, 2, 7, 3, 6};
    // These two lend their mode or channel codes to the cases below; their byte vectors stay empty
    // because each case brings its own.
    const Side argb{3, 32, 4, 8, 4, 16, 1, {3, 0, 1, 2}, {}};
    const Side rgb{3, 24, 3, 8, 3, 12, 1, {0, 1, 2}, {}};
    // Packed samples are read from the high bits down. Gray is stretched to the full range: 0x1F
    // holds 1 and 15, which become 17 and 255, and 0x1B holds 0, 1, 2, 3, which become 0, 85, 170,
    // 255. In a bitmap without tables a set bit is black, so 0xA0 starts 0, 255, 0, 255; with
    // tables the bit is an index, giving 200, 10, 200, 10. Gray and indexed sources write 0 to the
    // first byte of interleaved ARGB, where an RGB source leaves it alone.
    const Case cases[] = {
        {"RGB into the host's ARGB",
         {3, 24, 3, 8, 3, 12, 1, {0, 1, 2}, rgb12},
         false,
         {3, 32, 4, 8, 4, 16, 1, {3, 0, 1, 2}, {E, 1, 2, 3, E, 4, 5, 6, E, 7, 8, 9, E, 10, 11, 12}},
         {0, 1, 2},
         0},
        {"planar RGB into RGBA, transparency filled",
         {3, 8, 3, 8, 1, 4, 4, {0, 1, 2}, rgb12},
         false,
         {3,
          32,
          4,
          8,
          4,
          16,
          1,
          {0, 1, 2, 3},
          {1, 5, 9, 0x7F, 2, 6, 10, 0x7F, 3, 7, 11, 0x7F, 4, 8, 12, 0x7F}},
         {0, 1, 2, 3},
         0},
        {"BGRA into planar blue, green, red",
         {3, 32, 4, 8, 4, 16, 1, {2, 1, 0, 3}, bytes16},
         false,
         {3, 8, 3, 8, 1, 4, 4, {2, 1, 0}, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}},
         {0, 1, 2},
         0},
        {"CMYK into planar CMYK in reverse",
         {4, 32, 4, 8, 4, 16, 1, {0, 1, 2, 3}, bytes16},
         false,
         {4,
          8,
          4,
          8,
          1,
          4,
          4,
          {3, 2, 1, 0},
          {4, 8, 12, 16, 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13}},
         {0, 1, 2, 3},
         0},
        {"gray 8 into ARGB",
         {1, 8, 1, 8, 1, 4, 1, {0}, {0, 50, 100, 255}},
         false,
         {argb.mode,
          32,
          4,
          8,
          4,
          16,
          1,
          argb.codes,
          {0, 0, 0, 0, 0, 50, 50, 50, 0, 100, 100, 100, 0, 255, 255, 255}},
         {},
         0},
        {"gray 4 into RGB",
         {1, 4, 1, 4, 1, 2, 1, {0}, {0x1F, 0x80}},
         false,
         {3, 24, 3, 8, 3, 12, 1, rgb.codes, {17, 17, 17, 255, 255, 255, 136, 136, 136, 0, 0, 0}},
         {},
         0},
        {"gray 2 into ARGB",
         {1, 2, 1, 2, 1, 1, 1, {0}, {0x1B}},
         false,
         {3,
          32,
          4,
          8,
          4,
          16,
          1,
          argb.codes,
          {0, 0, 0, 0, 0, 85, 85, 85, 0, 170, 170, 170, 0, 255, 255, 255}},
         {},
         0},
        {"bitmap without a table into RGB",
         {0, 1, 1, 1, 1, 1, 1, {0}, {0xA0}},
         false,
         {3, 24, 3, 8, 3, 12, 1, rgb.codes, {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}},
         {},
         0},
        {"indexed 1 bit into ARGB by the red table",
         {2, 1, 1, 1, 1, 1, 1, {0}, {0x60}},
         true,
         {3,
          32,
          4,
          8,
          4,
          16,
          1,
          argb.codes,
          {0, 10, 10, 10, 0, 200, 200, 200, 0, 200, 200, 200, 0, 10, 10, 10}},
         {},
         0},
        {"indexed 8 into ARGB",
         {2, 8, 1, 8, 1, 4, 1, {0}, {0, 1, 2, 3}},
         true,
         {3,
          32,
          4,
          8,
          4,
          16,
          1,
          argb.codes,
          {0, 10, 11, 12, 0, 200, 201, 202, 0, 30, 31, 32, 0, 40, 41, 42}},
         {},
         0},
        {"indexed 4 into RGB",
         {2, 4, 1, 4, 1, 2, 1, {0}, {0x12, 0x30}},
         true,
         {3, 24, 3, 8, 3, 12, 1, rgb.codes, {200, 201, 202, 30, 31, 32, 40, 41, 42, 10, 11, 12}},
         {},
         0},
        {"indexed 2 into RGB",
         {2, 2, 1, 2, 1, 1, 1, {0}, {0xE4}},
         true,
         {3, 24, 3, 8, 3, 12, 1, rgb.codes, {40, 41, 42, 30, 31, 32, 200, 201, 202, 10, 11, 12}},
         {},
         0},
        {"gray 4 into planar RGB",
         {1, 4, 1, 4, 1, 2, 1, {0}, {0x1F, 0x80}},
         false,
         {3, 8, 3, 8, 1, 4, 4, {2, 1, 0}, {17, 255, 136, 0, 17, 255, 136, 0, 17, 255, 136, 0}},
         {},
         0},
        {"indexed 16 into planar transparency, blue, green, red",
         {2, 16, 2, 8, 2, 8, 1, {0, 1}, index16},
         true,
         {3,
          8,
          4,
          8,
          1,
          4,
          4,
          {3, 2, 1, 0},
          {9, 8, 7, 6, 12, 202, 32, 42, 11, 201, 31, 41, 10, 200, 30, 40}},
         {},
         0},
        {"indexed 1 bit into planar RGB by table entries",
         {2, 1, 1, 1, 1, 1, 1, {0}, {0x60}},
         true,
         {3, 8, 3, 8, 1, 4, 4, {0, 1, 2}, {10, 200, 200, 10, 11, 201, 201, 11, 12, 202, 202, 12}},
         {},
         0},
        {"indexed 8 into planar RGB lacking blue",
         {2, 8, 1, 8, 1, 4, 1, {0}, {3, 2, 1, 0}},
         true,
         {3, 8, 3, 8, 1, 4, 4, {0, 1, 5}, {40, 30, 200, 10, 41, 31, 201, 11, E, E, E, E}},
         {},
         0},
        {"bitmap into planar RGB",
         {0, 1, 1, 1, 1, 1, 1, {0}, {0xA0}},
         false,
         {3, 8, 3, 8, 1, 4, 4, {0, 1, 2}, {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}},
         {},
         0},
        {"indexed 16 into planar gray with transparency",
         {2, 16, 2, 8, 2, 8, 1, {0, 1}, index16},
         true,
         {1, 8, 2, 8, 1, 4, 4, {1, 0}, {9, 8, 7, 6, 10, 200, 30, 40}},
         {},
         0},
        {"indexed 8 into planar gray",
         {2, 8, 1, 8, 1, 4, 1, {0}, {1, 0, 3, 2}},
         true,
         {1, 8, 1, 8, 1, 4, 4, {0}, {200, 10, 40, 30}},
         {},
         0},
        {"gray 16 into planar gray with transparency",
         {1, 16, 2, 8, 2, 8, 1, {0, 1}, {5, 6, 7, 8, 9, 10, 11, 12}},
         false,
         {1, 8, 2, 8, 1, 4, 4, {0, 1}, {5, 7, 9, 11, 6, 8, 10, 12}},
         {},
         0},
        {"gray 2 into planar gray",
         {1, 2, 1, 2, 1, 1, 1, {0}, {0x1B}},
         false,
         {1, 8, 1, 8, 1, 4, 4, {0}, {0, 85, 170, 255}},
         {},
         0},
        {"bitmap with a table into planar gray",
         {0, 1, 1, 1, 1, 1, 1, {0}, {0xA0}},
         true,
         {1, 8, 1, 8, 1, 4, 4, {0}, {200, 10, 200, 10}},
         {},
         0},
        {"gray 16 into interleaved",
         {1, 16, 2, 8, 2, 8, 1, {0, 1}, index16},
         false,
         {3, 32, 4, 8, 4, 16, 1, argb.codes, Bytes(16, E)},
         {},
         kNotSupported},
        {"indexed 16 into interleaved",
         {2, 16, 2, 8, 2, 8, 1, {0, 1}, index16},
         true,
         {3, 24, 3, 8, 3, 12, 1, rgb.codes, Bytes(12, E)},
         {},
         kNotSupported},
        {"indexed 4 into planar gray",
         {2, 4, 1, 4, 1, 2, 1, {0}, {0x12, 0x30}},
         true,
         {1, 8, 1, 8, 1, 4, 4, {0}, Bytes(4, E)},
         {},
         kGeneric},
        {"CMYK into RGB",
         {4, 32, 4, 8, 4, 16, 1, {0, 1, 2, 3}, bytes16},
         false,
         {3, 32, 4, 8, 4, 16, 1, argb.codes, Bytes(16, E)},
         {0, 1, 2},
         kGeneric},
        {"into indexed",
         {3, 24, 3, 8, 3, 12, 1, {0, 1, 2}, rgb12},
         false,
         {2, 8, 1, 8, 1, 4, 1, {0}, Bytes(4, E)},
         {0},
         kGeneric},
        {"16-bit RGB",
         {3, 48, 3, 16, 6, 24, 2, {0, 1, 2}, Bytes(24, 1)},
         false,
         {3, 32, 4, 8, 4, 16, 1, argb.codes, Bytes(16, E)},
         {0, 1, 2},
         kGeneric},
    };
    // Shared by the cases whose source asks for tables, and declared outside the loop because the
    // descriptions keep pointers into it.
    const Tables tables;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The destination takes its length from the expected bytes, so its data_bytes is exactly
        // what the layout needs.
        Bytes source = c.source.bytes, destination(c.destination.bytes.size(), E);
        const sEntireImageInfo from = describe(c.source, source, c.tables ? &tables : nullptr);
        sEntireImageInfo to = describe(c.destination, destination, nullptr);
        // Rectangles are given as top, left, bottom, right, so {0, 0, 1, 4} is the whole row of
        // four pixels.
        EXPECT_EQ(
            uint32_t(CopyPixelsRect(from, {0, 0, 1, 4}, to, {0, 0, 1, 4}, plane_list(c.planes))),
            c.result);
        // This also runs for refused cases. Their expected bytes are all 0xEE, so a copy that
        // fails halfway would be noticed.
        EXPECT_EQ(destination, c.destination.bytes);
        EXPECT_EQ(source, c.source.bytes);
    }
}

// Four by two: sections clipped to their images, the copy the smaller of the two.
TEST(PSPixelCopy, SectionsAreClippedToTheirImages) {
    Bytes source{1, 2, 3, 4, 5, 6, 7, 8}, destination(8, E);
    const Side gray{1, 8, 1, 8, 1, 4, 1, {0}, {}};
    sEntireImageInfo from = describe(gray, source, nullptr),
                     to = describe(gray, destination, nullptr);
    // describe() gives one row, so both heights are raised to match the eight bytes, two rows of
    // four.
    from.height = to.height = 2;
    // Two rows and three columns from (0, 0) into a section that starts at column 2 and runs
    // past the right edge: only two columns of it lie within the destination.
    EXPECT_EQ(CopyPixelsRect(from, {0, 0, 2, 3}, to, {0, 2, 9, 9}, plane_list({})), 0);
    // The width drops to the smaller of 3 and 4 - 2, and two rows remain. 1, 2 and 5, 6 land in
    // columns 2 and 3 of their rows, while 3 and 7, the third source column, are dropped.
    EXPECT_EQ(destination, (Bytes{E, E, 1, 2, E, E, 5, 6}));
    // A negative extent and a missing data address are refused; an empty one copies nothing.
    EXPECT_EQ(uint32_t(CopyPixelsRect(from, {0, 3, 2, 1}, to, {0, 0, 2, 4}, plane_list({}))),
              kGeneric);
    // Top and bottom are both 1, which leaves no rows and counts as success. The section before it
    // ran from column 3 back to column 1, a width of -2, and that is an error.
    EXPECT_EQ(CopyPixelsRect(from, {1, 0, 1, 4}, to, {0, 0, 2, 4}, plane_list({})), 0);
    from.data = nullptr;
    EXPECT_EQ(uint32_t(CopyPixelsRect(from, {0, 0, 2, 4}, to, {0, 0, 2, 4}, plane_list({}))),
              kGeneric);
    // The bytes are still those of the first copy, so none of the three calls after it wrote
    // anything.
    EXPECT_EQ(destination, (Bytes{E, E, 1, 2, E, E, 5, 6}));
}

// A description that reaches past the bytes its buffer holds, or whose rows overlap, is
// refused and nothing is copied; one that just fits is copied.
TEST(PSPixelCopy, DescriptionsMustFitTheirBuffers) {
    struct Case {
        const char* what;
        // Chooses the description that receives the values below; the other keeps its good layout,
        // so a refusal can only come from the changed side.
        bool on_source;
        int32_t row_bytes, column_bytes, plane_bytes, height;
        int64_t data_bytes;
        uint32_t result;
    };
    // The last source byte lies at 12 + 3 * 3 + 2 = 23, so 24 bytes fit and 23 do not. For the
    // destination it lies at 16 + 3 * 4 + 3 = 31, so 31 bytes are one too few. A row of four
    // 3-byte pixels takes 12 bytes and overlaps the next when rows are 8 apart. Four planes 2
    // apart put the last at offset 6, outside a 4-byte column.
    const Case cases[] = {
        {"just fits", true, 12, 3, 1, 2, 24, 0},
        {"source rows reach past the buffer", true, 12, 3, 1, 2, 23, kGeneric},
        {"destination rows reach past the buffer", false, 16, 4, 1, 2, 31, kGeneric},
        {"source rows overlap", true, 8, 3, 1, 2, 0, kGeneric},
        {"destination planes reach past a column", false, 16, 4, 2, 2, 32, kGeneric},
        {"negative row bytes", true, -12, 3, 1, 2, 0, kGeneric},
        {"no column bytes", false, 16, 0, 1, 2, 0, kGeneric},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The vectors are larger than the 24 and 32 bytes the good layouts use. In the cases of a
        // short buffer it is therefore the stated data_bytes that sets the limit, not the vector's
        // real size.
        Bytes source(64, 9), destination(64, E);
        sEntireImageInfo from = describe({3, 24, 3, 8, 3, 12, 1, {0, 1, 2}, {}}, source, nullptr);
        sEntireImageInfo to =
            describe({3, 32, 4, 8, 4, 16, 1, {3, 0, 1, 2}, {}}, destination, nullptr);
        sEntireImageInfo& side = c.on_source ? from : to;
        from.height = to.height = c.height;
        side.row_bytes = c.row_bytes;
        side.column_bytes = c.column_bytes;
        side.plane_bytes = c.plane_bytes;
        side.data_bytes = c.data_bytes;
        EXPECT_EQ(
            uint32_t(CopyPixelsRect(from, {0, 0, 2, 4}, to, {0, 0, 2, 4}, plane_list({0, 1, 2}))),
            c.result);
        if (c.result) {
            EXPECT_EQ(destination, Bytes(64, E));
        } else {
            // Byte 0 is transparency, which the list {0, 1, 2} does not name; byte 1, the red of
            // the first pixel, is the first one the copy writes.
            EXPECT_EQ(destination[1], 9);
        }
    }
    // Packed rows need their bits, not their pixels.
    Bytes packed{0xFF}, out(36, E);
    sEntireImageInfo bitmap = describe({0, 1, 1, 1, 1, 1, 1, {0}, {}}, packed, nullptr);
    // Nine one-bit pixels need two bytes, but the row and the buffer hold one. A check that
    // divided 9 by 8 and dropped the rest would let this through.
    bitmap.width = 9;
    // 36 bytes are nine pixels of four, so the destination fits and the refusal comes from the
    // bitmap.
    sEntireImageInfo to = describe({3, 32, 4, 8, 4, 36, 1, {3, 0, 1, 2}, {}}, out, nullptr);
    to.width = 9;
    EXPECT_EQ(uint32_t(CopyPixelsRect(bitmap, {0, 0, 1, 9}, to, {0, 0, 1, 9}, plane_list({}))),
              kGeneric);
}

TEST(PSPixelCopy, SourceLayoutsTheCopierTakes) {
    struct Case {
        int32_t mode, planes, bits_per_pixel, depth;
        bool taken;
    };
    // Mode, planes, bits per pixel and depth must agree: gray with 4 bits per pixel is taken at
    // depth 4 and not at depth 8. The answer is not the same as what CopyPixelsRect can do, since
    // one-bit indexed is turned down here although the table of copies above converts it.
    const Case cases[] = {
        {0, 1, 1, 1, true},   {0, 2, 1, 1, false},  {0, 1, 2, 2, false},   {1, 1, 2, 2, true},
        {1, 1, 4, 4, true},   {1, 1, 4, 8, false},  {1, 1, 8, 8, true},    {1, 1, 16, 16, true},
        {1, 2, 16, 8, true},  {1, 2, 4, 4, false},  {2, 1, 8, 8, true},    {2, 1, 2, 2, true},
        {2, 1, 1, 1, false},  {2, 2, 16, 8, true},  {2, 2, 8, 8, false},   {3, 3, 24, 8, true},
        {3, 4, 32, 8, true},  {3, 2, 24, 8, false}, {3, 3, 48, 16, false}, {4, 4, 32, 8, true},
        {4, 3, 32, 8, false}, {5, 3, 24, 8, false}, {-1, 3, 24, 8, false},
    };
    for (const Case& c : cases) {
        // Only the four layout values are set, with no size or data address, so the question can
        // be asked before there is a buffer.
        sEntireImageInfo i;
        i.mode = c.mode;
        i.planes = c.planes;
        i.bits_per_pixel = c.bits_per_pixel;
        i.depth = c.depth;
        EXPECT_EQ(CopyPixelsFromRectToRect_CanHandleThisSrcImage(i) == 0, c.taken)
            << c.mode << " " << c.planes << " " << c.bits_per_pixel << " " << c.depth;
    }
}

TEST(PSPixelCopy, PreviewRowsAreReducedByBoxes) {
    // Ten pixels to four at 3.5: windows 0-2, 3-5, 7-9 and, moved left to fit, 7-9 again.
    const Bytes gray{0, 3, 6, 9, 12, 15, 18, 21, 24, 27};
    Bytes out(4, E);
    // A window is 3 wide, the whole part of 3.5, and starts at the whole part of 3.5 times the
    // output position: 0, 3, 7, 10. The last would read pixels 10 to 12 of a row that ends at 9,
    // hence the move back to 7.
    ScaleDown_Gray_Row(10, 4, gray.data(), out.data(), 3.5f);
    EXPECT_EQ(out, (Bytes{3, 12, 24, 24}));
    // Per byte, the mean truncated.
    const Bytes rgb{0, 10, 1, 1, 11, 2, 9, 9, 9, 9, 9, 8};
    Bytes rgb_out(6, E);
    ScaleDown_RGB_Row(4, 2, rgb.data(), rgb_out.data(), 2);
    // The first two pixels have means 0.5, 10.5 and 1.5, which become 0, 10 and 1. In the second
    // pair the last channel has 9 and 8, mean 8.5, and gives 8.
    EXPECT_EQ(rgb_out, (Bytes{0, 10, 1, 9, 9, 8}));
    Bytes argb{4, 0, 0, 0, 5, 2, 2, 2}, argb_out(4, E);
    ScaleDown_ARGB_Row(2, 1, argb.data(), argb_out.data(), 2);
    // The first byte is averaged like the others: 4 and 5 give 4.
    EXPECT_EQ(argb_out, (Bytes{4, 1, 1, 1}));
    // An image of four by four halved in place: rows 0 and 2, each halved.
    Bytes image{0, 2, 4, 6, 1, 1, 1, 1, 8, 10, 12, 14, 1, 1, 1, 1};
    sEntireImageInfo i;
    i.data = image.data();
    i.width = i.height = 4;
    i.column_bytes = 1;
    i.row_bytes = 4;
    DownsampleImageInPlace(i, 2, 2, 2);
    // Rows are picked, not averaged. Row 0 alone gives 1 and 5; mixing in the ones of row 1 would
    // give 1 and 3.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 2), (Bytes{1, 5}));
    // The second output row starts at byte 4, so the row step stays that of the full image and
    // only the first two bytes of a row are meaningful.
    EXPECT_EQ(Bytes(image.begin() + 4, image.begin() + 6), (Bytes{9, 13}));
}

TEST(PSPixelCopy, RowConverters) {
    struct Case {
        const char* what;
        // All converters in the table share this form: a count of pixels, not bytes, then the
        // source and the destination.
        void (*convert)(int32_t, const uint8_t*, uint8_t*);
        int32_t count;
        Bytes from, to;
    };
    // This converter is tested on whole 32-bit words in the machine's own byte order. The second
    // word is the first rotated left by eight bits, and taking the bytes of both from memory keeps
    // the case right on either byte order.
    uint32_t word = 0xAA112233u, rotated = 0x112233AAu;
    Bytes argb_word(4), rgba_word(4);
    std::memcpy(argb_word.data(), &word, 4);
    std::memcpy(rgba_word.data(), &rotated, 4);
    // Five-bit channels widen to eight bits by repeating their high bits below: 31 becomes 255, 1
    // becomes 8, and 16 becomes 128 + 4 = 132. The spreading cases use counts that end inside a
    // byte: three pixels take only the high half of 0x80, and nine take only its top bit.
    const Case cases[] = {
        {"reverse",
         ConvertRow_32Bit_ReverseByteOrder,
         2,
         {1, 2, 3, 4, 5, 6, 7, 8},
         {4, 3, 2, 1, 8, 7, 6, 5}},
        {"BGRA to ARGB", ConvertRow_32BitBGRA_To_32Bit, 1, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {"ARGB word to RGBA word", ConvertRow_32BitARGB_To_32BitRGBA, 1, argb_word, rgba_word},
        {"ARGB to RGB",
         ConvertRow_32BitARGB_To_24BitRGB,
         2,
         {9, 1, 2, 3, 9, 4, 5, 6},
         {1, 2, 3, 4, 5, 6}},
        {"BGRA to BGR",
         ConvertRow_32BitBGRA_To_24BitBGR,
         2,
         {1, 2, 3, 9, 4, 5, 6, 9},
         {1, 2, 3, 4, 5, 6}},
        {"RGB to 0RGB",
         ConvertRow_24BitRGB_To_32Bit0RGB,
         2,
         {1, 2, 3, 4, 5, 6},
         {0, 1, 2, 3, 0, 4, 5, 6}},
        {"BGR to 0RGB",
         ConvertRow_24BitBGR_To_32Bit,
         2,
         {1, 2, 3, 4, 5, 6},
         {0, 3, 2, 1, 0, 6, 5, 4}},
        // 0x8000 | red 31 << 10 | green 1 << 5 | blue 16, and 0 with the alpha bit clear.
        {"1-5-5-5 little-endian to ARGB",
         ConvertRow_16BitPC_To_32Bit,
         2,
         {0x30, 0xFC, 0, 0},
         {255, 255, 8, 132, 0, 0, 0, 0}},
        {"1-5-5-5 big-endian to ARGB",
         ConvertRow_16Bit_To_32Bit,
         1,
         {0xFC, 0x30},
         {255, 255, 8, 132}},
        {"1-5-5-5 little-endian to BGR",
         ConvertRow_16BitPC_To_24BitBGR,
         1,
         {0x30, 0xFC},
         {132, 8, 255}},
        {"gray to 0GGG", ConvertRow_8BitGray_To_32Bit, 2, {7, 9}, {0, 7, 7, 7, 0, 9, 9, 9}},
        {"two pixels a byte",
         SpreadRow_2PixelsPerByte_To_1PixelPerByte,
         3,
         {0x1F, 0x80},
         {1, 15, 8}},
        {"eight pixels a byte",
         SpreadRow_8PixelsPerByte_To_1PixelPerByte,
         9,
         {0xA0, 0x80},
         {1, 0, 1, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(c.to.size(), E);
        c.convert(c.count, c.from.data(), out.data());
        EXPECT_EQ(out, c.to);
        // The expanding ones also work within one buffer.
        if (c.to.size() > c.from.size()) {
            // The buffer has the output's length with the input at its start. A plain pass from
            // the first pixel would destroy input: in RGB to 0RGB, pixel 0 writes bytes 0 to 3,
            // and byte 3 is the red of pixel 1.
            Bytes shared(c.to.size(), E);
            std::copy(c.from.begin(), c.from.end(), shared.begin());
            c.convert(c.count, shared.data(), shared.data());
            EXPECT_EQ(shared, c.to);
        }
    }
    // The same two colours, stored with three and with four bytes an entry. Index 1 must skip 3
    // bytes in one table and 4 in the other to reach 4, 5, 6, which comes out reversed behind a
    // zero.
    const uint8_t bgr[] = {1, 2, 3, 4, 5, 6}, bgrx[] = {1, 2, 3, 0, 4, 5, 6, 0};
    const uint8_t indexes[] = {1, 0};
    Bytes out(8, E);
    ConvertRow_8BitIndicesIntoBGRColorTable_To_32Bit(2, bgr, indexes, out.data());
    EXPECT_EQ(out, (Bytes{0, 6, 5, 4, 0, 3, 2, 1}));
    ConvertRow_8BitIndicesIntoBGRXColorTable_To_32Bit(2, bgrx, indexes, out.data());
    EXPECT_EQ(out, (Bytes{0, 6, 5, 4, 0, 3, 2, 1}));
}

}  // namespace
