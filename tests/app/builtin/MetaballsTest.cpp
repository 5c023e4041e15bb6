// The liquid layers' metaballs: the falloff at its radii and the balls refused, the record pool's
// reuse order and its free codes, both packed formats byte for byte and back, and the float
// field kept bit for bit in a plane's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "plugins/builtin/Metaballs/Metaballs.h"

namespace {

using namespace liquid_metaballs;

// The first member is the pool's memory check. It is null here, and pools are still made from this
// table; the refusing table further down fills it in.
const pool_memory kHeap{nullptr, [](int32_t n) { return std::malloc(size_t(n)); }, [](void* b) { std::free(b); }};

// Makes a ball with its derived values already worked out. It expects calc_dependents to succeed,
// so it serves only sound balls; the refused ones below are filled in by hand.
metaball ball(float x, float y, float radius, float smoothness, float amount = 1) {
    metaball b;
    b.x = x;
    b.y = y;
    b.radius = radius;
    b.smoothness = smoothness;
    b.amount = amount;
    EXPECT_TRUE(calc_dependents(b));
    return b;
}

TEST(Metaballs, FalloffAtItsRadiiAndUnsoundBallsRefused) {
    const metaball b = ball(0, 0, 8, 0.5f);  // inner 4, outer 12
    EXPECT_EQ(b.inner_radius, 4.0f);
    EXPECT_EQ(b.outer_radius, 12.0f);
    // The second argument is the square of the distance: 144 is 12 * 12, 16 is 4 * 4.
    EXPECT_EQ(falloff(b, 144.0), 0.0f) << "on the outer radius";
    EXPECT_EQ(falloff(b, 16.0), 1.0f) << "on the inner radius";
    EXPECT_EQ(falloff(b, 9.0), 1.0f);
    EXPECT_FLOAT_EQ(falloff(b, 64.0), 0.5f) << "halfway: 1 - (3 - 1) / 4";
    EXPECT_FLOAT_EQ(falloff(b, 64.0, true), 0.5f);
    // A distance of 6 lies a quarter of the way from the inner radius to the outer, t = (6 - 4) /
    // (12 - 4) = 0.25. The curve is 1 - (3 - 2t) * t * t, which gives 1 - 2.5 * 0.0625 = 0.84375.
    EXPECT_FLOAT_EQ(falloff(b, 36.0), 1 - (3 - 0.5f) * 0.0625f);
    EXPECT_EQ(falloff(b, 1e9), 0.0f);
    EXPECT_EQ(b.handle_rect.top, -2);
    EXPECT_EQ(b.handle_rect.right, 3);
    // A radius or smoothness of 0 (or no number) would make the falloff infinite.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each row is x, y, radius, smoothness. An infinite centre is refused as well, though its
    // radii are sound.
    const float unsound[][4] = {{0, 0, 0, 0.5f}, {0, 0, 8, 0}, {0, 0, -3, 0.5f}, {0, 0, 8, -1},
                                {0, 0, nan, 0.5f}, {0, 0, 8, nan}, {inf, 0, 8, 0.5f}, {0, 0, inf, 0.5f}};
    for (const auto& u : unsound) {
        metaball m;
        m.x = u[0];
        m.y = u[1];
        m.radius = u[2];
        m.smoothness = u[3];
        EXPECT_FALSE(calc_dependents(m)) << u[2] << " " << u[3];
    }
    // Rounding goes down rather than towards zero. A value too large stops at the 16-bit maximum
    // and a NaN gives 0, since a plain conversion of either to an integer is undefined in C++.
    EXPECT_EQ(myfloor(-0.5f), -1);
    EXPECT_EQ(myceiling(0.25f), 1);
    EXPECT_EQ(myfloor(1e20f), 32767);
    EXPECT_EQ(myceiling(nan), 0);
}

TEST(Metaballs, ThePoolGrowsAChunkAndReusesAFreedSlotOnlyOnceTheSearchComesBack) {
    rec_tb* pool = init_rectab(sizeof(metaball), 200, kHeap);
    ASSERT_NE(pool, nullptr);
    std::vector<void*> first;
    for (int i = 0; i < 200; ++i) first.push_back(allocrec(pool));
    // The first 200 records lie end to end in one chunk, in the order they were handed out.
    for (int i = 1; i < 200; ++i) ASSERT_EQ(static_cast<char*>(first[size_t(i)]) - static_cast<char*>(first[0]), i * pool->slot_size);
    void* grown = allocrec(pool);  // the 201st: a second chunk
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(pool->current, pool->first);
    EXPECT_EQ(freerec(pool, first[5]), 0);
    EXPECT_EQ(freerec(pool, first[5]), 3) << "already free";
    std::vector<void*> second{grown};
    // Starts at 1 because the grown record already took a slot of the second chunk; 199 more fill
    // it.
    for (int i = 1; i < 200; ++i) {
        void* r = allocrec(pool);
        ASSERT_NE(r, first[5]) << "reused before the second chunk was full, at " << i;
        second.push_back(r);
    }
    // With the second chunk full, the one free slot left is the one released in the first chunk,
    // so it is handed out before the pool grows again.
    EXPECT_EQ(allocrec(pool), first[5]) << "the search comes back to the first chunk";
    // Another table's record, and a record not at a slot's start.
    rec_tb* other = init_rectab(16, 4, kHeap);
    ASSERT_NE(other, nullptr);
    void* foreign = allocrec(other);
    // A record from another table gets code 1 and stays allocated, so its own table can still free
    // it with code 0.
    EXPECT_EQ(freerec(pool, foreign), 1);
    EXPECT_EQ(freerec(other, foreign), 0);
    // Must follow the freerec above: that was the table's only record, so its bit is clear again
    // and the search from 0 stops there.
    EXPECT_EQ(ffclr(other->first->bitmap, 4, 0), 0);
    EXPECT_EQ(ffclr(other->first->bitmap, 4, 6), 6);
    term_rectab(other);
    term_rectab(pool);
    // A memory check that refuses fails the pool.
    const pool_memory refusing{[](int32_t) { return false; }, kHeap.allocate, kHeap.release};
    // Allocation itself would work here, so the null result comes from the check alone.
    EXPECT_EQ(init_rectab(16, 4, refusing), nullptr);
}

TEST(Metaballs, PackedLensBytes) {
    lens_settings s;
    s.tool = -2;
    s.global_scale = 0x00018000;
    s.global_smoothness = 0x10;
    s.global_size = 0x00200000;
    s.global_spacing = 0x7FFFFFFF;
    s.dialog_x = 300;
    s.dialog_y = -4;
    uint8_t bytes[kLensPackedSize];
    pack_lens(s, bytes);
    // Numbers are stored high byte first. The tool is one signed byte, -2 as 0xFE, followed by
    // three zero bytes; then come four 32-bit values and the dialog position as two 16-bit ones,
    // 300 as 01 2C and -4 as FF FC.
    const uint8_t expected[kLensPackedSize] = {0xFE, 0,    0,    0,    0,    1,    0x80, 0, 0, 0, 0, 0x10,
                                               0,    0x20, 0,    0,    0x7F, 0xFF, 0xFF, 0xFF, 1, 0x2C, 0xFF, 0xFC};
    EXPECT_EQ(std::memcmp(bytes, expected, kLensPackedSize), 0);
    lens_settings back;
    ASSERT_TRUE(unpack_lens(bytes, sizeof bytes, back));
    EXPECT_EQ(back.tool, -2);
    EXPECT_EQ(back.global_spacing, 0x7FFFFFFF);
    EXPECT_EQ(back.dialog_y, -4);
    EXPECT_FALSE(unpack_lens(bytes, 23, back));
}

TEST(Metaballs, PackedMetalBytesAndBackInListOrder) {
    rec_tb* pool = init_rectab(sizeof(metaball), 200, kHeap);
    ASSERT_NE(pool, nullptr);
    ball_list balls;
    const float centres[3][2] = {{10, 20}, {-5.5f, 3}, {100, 0.25f}};
    for (int i = 0; i < 3; ++i) {
        // allocrec gives raw memory, so the ball is constructed in place there; the list then
        // links the pool's own record.
        auto* b = new (allocrec(pool)) metaball(ball(centres[i][0], centres[i][1], 4.0f + float(i), 0.25f, 0.5f));
        // Only the middle ball is negative and only it is unselected, so flags swapped or shifted
        // by a ball would show.
        b->negative = i == 1;
        b->selected = i != 1;
        append_ball(balls, b);
    }
    metal_settings s;
    s.show_handles = 1;
    s.tool = 3;
    s.surface_tension = 1;
    s.metal_type = 7;
    s.global_refraction = 0x12345678;
    s.dialog_x = 40;
    s.dialog_y = 50;
    std::vector<uint8_t> bytes(metal_packed_size(lcountqueue(balls)));
    // 36 bytes come before the balls, 28 hold each ball and 4 hold the dialog position after them:
    // 124 for three balls.
    ASSERT_EQ(bytes.size(), 40u + 28u * 3u);
    pack_metal(s, balls, bytes.data());
    // Bytes 4 to 7 are the ball count, 3, and bytes 8 and 9 the metal type.
    const uint8_t head[12] = {1, 3, 1, 0, 0, 0, 0, 3, 0, 7, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, 12), 0);
    EXPECT_EQ(bytes[32], 0x12);
    EXPECT_EQ(bytes[35], 0x78);
    const uint8_t first_ball[8] = {0x41, 0x20, 0, 0, 0x41, 0xA0, 0, 0};  // 10.0f and 20.0f
    EXPECT_EQ(std::memcmp(bytes.data() + 36, first_ball, 8), 0);
    EXPECT_EQ(bytes[36 + 28 + 24], 1) << "the second ball's negative flag";
    EXPECT_EQ(bytes[36 + 28 + 25], 0);
    EXPECT_EQ(bytes[bytes.size() - 3], 40);
    EXPECT_EQ(bytes[bytes.size() - 1], 50);

    const std::vector<uint8_t> kept = bytes;
    metal_settings r;
    ball_list back;
    ASSERT_EQ(unpack_metal(bytes.data(), bytes.size(), r, back, pool), unpack_result::ok);
    EXPECT_EQ(bytes, kept) << "the data is left as it was";
    EXPECT_EQ(r.metal_type, 7);
    EXPECT_EQ(r.dialog_x, 40);
    ASSERT_EQ(lcountqueue(back), 3);
    int i = 0;
    // The list is a ring through its own head, so the walk ends on coming back to the head, not on
    // a null.
    for (metaball* b = back.head.next; b != &back.head; b = b->next, ++i) {
        EXPECT_EQ(b->x, centres[i][0]);
        EXPECT_EQ(b->radius, 4.0f + float(i));
        EXPECT_EQ(b->negative, i == 1);
        EXPECT_EQ(b->selected, i != 1);
        EXPECT_EQ(b->outer_radius, b->radius * 1.25f) << "derived again";
    }
    dispose_balls(back, pool);
    // Without the trailer the data is taken and the dialog opens at (100, 100).
    ASSERT_EQ(unpack_metal(bytes.data(), bytes.size() - 4, r, back, pool), unpack_result::ok);
    EXPECT_EQ(r.dialog_x, 100);
    EXPECT_EQ(lcountqueue(back), 3);
    dispose_balls(back, pool);
    // A count the size cannot hold is refused whole.
    for (size_t cut : {size_t(5), size_t(28 + 4), bytes.size() - 1})
        EXPECT_EQ(unpack_metal(bytes.data(), bytes.size() - cut, r, back, pool), unpack_result::too_short) << cut;
    // The count becomes 0xFF000003, which is -16777213 if read as signed; a size worked out from
    // that would be negative and seem to fit.
    bytes[4] = 0xFF;  // a count near 4 thousand million
    EXPECT_EQ(unpack_metal(bytes.data(), bytes.size(), r, back, pool), unpack_result::too_short);
    EXPECT_EQ(lcountqueue(back), 0);
    // A stored ball of radius 0 is left out.
    bytes = kept;
    // The radius lies 12 bytes into a ball, here at 36 + 28 + 12 = 76, and four zero bytes are
    // 0.0f.
    std::memset(bytes.data() + 36 + 28 + 12, 0, 4);
    ASSERT_EQ(unpack_metal(bytes.data(), bytes.size(), r, back, pool), unpack_result::ok);
    // The stored count still says 3, yet the result is ok: an unsound ball is dropped without
    // refusing the others.
    EXPECT_EQ(lcountqueue(back), 2);
    dispose_balls(back, pool);
    dispose_balls(balls, pool);
    term_rectab(pool);
}

// A plane of 32-bit pixels holding floats bit for bit.
struct plane {
    // The pixel vector below repeats these sizes as numbers, so they must change together.
    int rows = 12, columns = 16;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(12 * 16), 0);
    // The result points at this plane and must not outlive it. Its callbacks copy runs without
    // checking bounds, so callers must keep within rows and columns.
    field_plane field() {
        return field_plane{this, rows, columns,
                           [](void* c, int r, int col, int n, uint32_t* out) {
                               auto* p = static_cast<plane*>(c);
                               std::memcpy(out, &p->pixels[size_t(r * p->columns + col)], size_t(n) * 4);
                           },
                           [](void* c, int r, int col, int n, const uint32_t* in) {
                               auto* p = static_cast<plane*>(c);
                               std::memcpy(&p->pixels[size_t(r * p->columns + col)], in, size_t(n) * 4);
                           }};
    }
};

TEST(Metaballs, TheStoredFieldIsTheSumOfTheBallsBitForBit) {
    // Every pixel starts at -0.5, the level metaball_vector also gives where no ball reaches; from
    // another start the comparison of row 6 would fail.
    plane p;
    const float minus_half = -0.5f;
    uint32_t start;
    std::memcpy(&start, &minus_half, 4);
    std::fill(p.pixels.begin(), p.pixels.end(), start);
    // Pixels the balls never reach keep every bit, a NaN's payload among them.
    p.pixels[0] = 0x7FC01234u;
    metaball a = ball(8, 6, 3, 0.5f, 1), b = ball(10, 7, 2, 0.5f, 0.75f);
    add_in_metaball(p.field(), a);
    add_in_metaball(p.field(), b);
    // The plane's row is what the list's vector gives.
    ball_list list;
    append_ball(list, &a);
    append_ball(list, &b);
    float row[16];
    metaball_vector(list, 0, 6, 16, row);
    for (int c = 1; c < 16; ++c) {
        float stored;
        std::memcpy(&stored, &p.pixels[size_t(6 * 16 + c)], 4);
        EXPECT_FLOAT_EQ(stored, row[c]) << c;
    }
    // Column 8 is the first ball's centre. This shows the balls really raised the field, as two
    // untouched rows would also match.
    EXPECT_GT(row[8], 0.0f);
    unlink_ball(&a);
    unlink_ball(&b);
    const std::vector<uint32_t> summed = p.pixels;
    // Out and back in leaves the field as it was, to float rounding.
    rem_out_metaball(p.field(), b);
    // Subtracting and adding again rounds each sum further, hence the tolerance below instead of
    // equal bits.
    add_in_metaball(p.field(), b);
    for (size_t i = 0; i < summed.size(); ++i) {
        float x, y;
        std::memcpy(&x, &summed[i], 4);
        std::memcpy(&y, &p.pixels[i], 4);
        // The NaN pixel is compared by its bits, because a NaN is never near anything, even
        // itself.
        if (i == 0) EXPECT_EQ(p.pixels[0], 0x7FC01234u);
        else EXPECT_NEAR(x, y, 1e-6f) << i;
    }
    EXPECT_EQ(b.negative, 0) << "the sign is put back";
    // A ball wholly outside the layer changes nothing.
    const std::vector<uint32_t> before = p.pixels;
    // The first ball ends at x = -40 + 4.5 = -35.5, left of column 0; the second lies far below
    // the 12 rows. The comparison is exact, so even a rounding change would fail.
    add_in_metaball(p.field(), ball(-40, 6, 3, 0.5f));
    add_in_metaball(p.field(), ball(8, 400, 3, 0.5f));
    EXPECT_EQ(p.pixels, before);
}

}  // namespace
