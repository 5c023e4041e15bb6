// The Liquid Metal's rendering: the covered area of a cell against hand-worked values, the map's
// bilinear read and its clamping, the reflection at a flat surface, the render's transparency,
// colour sources and edge taken from the balls, no render without a map, the field summed anew
// matching the field kept through edits, the stored field packed bit for bit, the handles under the metal, and the environment map
// reader's checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "plugins/builtin/LiquidMetal/MetalRender.h"

namespace {

using namespace liquid_metal;
namespace mb = liquid_metaballs;

uint32_t word_of(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}
float float_of(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// A plane of 32-bit words, row after row.
struct plane {
    int rows, columns;
    std::vector<uint32_t> words;
    plane(int r, int c, uint32_t fill) : rows(r), columns(c), words(size_t(r * c), fill) {}
    static void get(void* x, int r, int c, int n, uint32_t* out) {
        auto* p = static_cast<plane*>(x);
        std::memcpy(out, p->words.data() + size_t(r * p->columns + c), size_t(n) * 4);
    }
    static void put(void* x, int r, int c, int n, const uint32_t* in) {
        auto* p = static_cast<plane*>(x);
        std::memcpy(p->words.data() + size_t(r * p->columns + c), in, size_t(n) * 4);
    }
    mb::field_plane field() { return {this, rows, columns, get, put}; }
    result_plane result() { return {this, get, put}; }
    uint32_t& at(int r, int c) { return words[size_t(r * columns + c)]; }
};

mb::metaball ball(float x, float y, float radius, float smoothness = 1, float amount = 1) {
    mb::metaball b;
    b.x = x, b.y = y, b.radius = radius, b.smoothness = smoothness, b.amount = amount;
    EXPECT_TRUE(mb::calc_dependents(b));
    return b;
}

// A 2 x 2 map whose red channels are 0, 100 (top right), 200 (bottom left) and 50.
const uint32_t kPixels[4] = {0x00000000u, 0x00640000u, 0x00C80000u, 0x00320000u};
const env_map kMap{2, 2, kPixels};

struct sampler {
    int calls = 0;
    static uint32_t sample(void* c, int32_t, int32_t) {
        ++static_cast<sampler*>(c)->calls;
        return 0xAB123456u;
    }
};

TEST(LiquidMetal, TheCoveredAreaOfACellFromItsCorners) {
    struct row {
        float a, b, c, d, area;
    };
    const row rows[] = {
        {-1, -1, -1, -1, 0},       // nothing inside
        {0, 0, 0, 0, 0},           // a corner at exactly 0 is outside
        {1, 0, 0, 0, 0.5f},        // one corner, its edges crossing at the far corners
        {1, -1, -1, -1, 0.125f},   // one corner, halfway along both edges
        {3, -1, -1, -1, 0.28125f}, // three quarters along both
        {-1, 1, -1, -1, 0.125f},   // top right alone
        {-1, -1, -1, 1, 0.125f},   // bottom right alone
        {1, 1, -1, -1, 0.5f},      // the top half
        {1, -1, 1, -1, 0.5f},      // the left half
        {-1, 1, 1, -1, 0.25f},     // the two opposite corners of a saddle
        {1, -1, -1, 1, 0.25f},
        {1, 1, 1, -1, 0.875f},     // all but the bottom right corner
        {-1, 1, 1, 1, 0.875f},
        {1, 1, 1, 1, 1},
    };
    for (const row& r : rows) EXPECT_FLOAT_EQ(covered_area(r.a, r.b, r.c, r.d), r.area) << r.a << r.b << r.c << r.d;
}

TEST(LiquidMetal, TheMapIsReadBetweenPixelsAndClampedInside) {
    // At the map's middle the four pixels blend evenly, each step rounding down (even below 0):
    // left 0 + 200/2 = 100, right 100 + (50 - 100)/2 = 75, then 100 + (75 - 100)/2 = 87.
    EXPECT_EQ(get_tmap(kMap, 65536, 65536), 87u << 16);
    // A pixel's centre reads it alone.
    EXPECT_EQ(get_tmap(kMap, 0x8000, 0x8000), kPixels[0]);
    // Beyond the map the read stays on its last pixels.
    EXPECT_EQ(get_tmap(kMap, -5'000'000, -5'000'000), kPixels[0]);
    EXPECT_EQ(get_tmap(kMap, int64_t(1) << 40, 0x8000), get_tmap(kMap, 65535 + 0x8000, 0x8000));
    EXPECT_EQ(get_tmap(env_map{}, 65536, 65536), 0u);
}

TEST(LiquidMetal, AFlatSurfaceReflectsTheMapsMiddleAndNothingWithoutAMap) {
    metal_look look;
    look.map = &kMap;
    EXPECT_EQ(reflect_point(look, 0.3f, 0.3f, 0.3f), get_tmap(kMap, 65536, 65536));
    // A steep slope to the right reads the map's right edge.
    EXPECT_EQ(reflect_point(look, 0, 100, 0), get_tmap(kMap, 2 * 65536, 65536));
    look.map = nullptr;
    EXPECT_EQ(reflect_point(look, 0.3f, 0.3f, 0.3f), 0u);
    EXPECT_EQ(refract_point(look, 0, 0, 1, 1, 1), 0u);
    EXPECT_EQ(total_point(look, 0, 0, 1, 1, 1), 0u);
}

TEST(LiquidMetal, TheRenderDrawsMetalWhereTheFieldIsPositive) {
    // Positive in the top left 2 x 2 corner of a 4 x 4 layer, negative elsewhere.
    plane field(4, 4, word_of(-0.5f)), out(4, 4, 0x12345678u);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) field.at(r, c) = word_of(0.25f);
    mb::ball_list none;
    sampler s;
    metal_look look;
    look.map = &kMap;
    look.sample = sampler::sample;
    look.context = &s;
    mb::irect interest{0, 0, 4, 4};
    look.interest = &interest;
    render_rows rows;
    ASSERT_TRUE(render_rect(field.field(), out.result(), none, look, metal_options{}, 0, 0, 4, 4, rows));
    // A cell with every corner inside is opaque, coloured by the flat reflection.
    EXPECT_EQ(out.at(0, 0), reflect_point(look, 0.5f, 0.5f, 0.5f));
    // A cell on the edge is partly covered: two corners at sqrt(0.25) = 0.5, two at -sqrt(0.5).
    const float in = 0.5f, outside = -std::sqrt(0.5f);
    const float a = covered_area(in, outside, in, outside);
    EXPECT_EQ(out.at(0, 2) >> 24, uint32_t(mb::myround((1 - a) * 255)));
    // Cells wholly outside are transparent black.
    EXPECT_EQ(out.at(3, 3), 0xFF000000u);
    // Reflection alone never reads the picture beneath nor widens what the layer reads.
    EXPECT_EQ(s.calls, 0);
    EXPECT_EQ(interest.right, 4);

    // Refraction alone takes the picture beneath, its top byte dropped.
    look.refraction = 0x10000;
    interest = mb::irect{1, 1, 2, 2};
    ASSERT_TRUE(render_rect(field.field(), out.result(), none, look, metal_options{}, 0, 0, 4, 4, rows));
    EXPECT_EQ(out.at(0, 0), 0x00123456u);
    EXPECT_GT(s.calls, 0);
    EXPECT_EQ(interest.left, 0);
    EXPECT_EQ(interest.top, 0);

    // No map: nothing drawn.
    const std::vector<uint32_t> before = out.words;
    look.map = nullptr;
    EXPECT_FALSE(render_rect(field.field(), out.result(), none, look, metal_options{}, 0, 0, 4, 4, rows));
    EXPECT_EQ(out.words, before);
}

TEST(LiquidMetal, TheLastColumnTakesItsNeighbourFromTheBalls) {
    // A ball just beyond the layer's right edge that the stored field does not hold: only the
    // list knows it, and the last column's cells reach it.
    plane field(4, 4, word_of(-0.5f)), out(4, 4, 0);
    mb::metaball b = ball(4.5f, 1.5f, 2);
    metal_look look;
    look.map = &kMap;
    render_rows rows;
    mb::ball_list list;
    metal_options options;
    options.surface_tension = false;
    ASSERT_TRUE(render_rect(field.field(), out.result(), list, look, options, 0, 0, 4, 4, rows));
    EXPECT_EQ(out.at(1, 3), 0xFF000000u);
    mb::append_ball(list, &b);
    ASSERT_TRUE(render_rect(field.field(), out.result(), list, look, options, 0, 0, 4, 4, rows));
    EXPECT_LT(out.at(1, 3) >> 24, 0xFFu);
    EXPECT_EQ(out.at(1, 2), 0xFF000000u) << "the column before it reads only the stored field";
    mb::unlink_ball(&b);
}

TEST(LiquidMetal, TheFieldSummedAnewMatchesTheFieldKeptThroughEdits) {
    plane kept(20, 24, word_of(-0.5f)), fresh(20, 24, 0);
    mb::metaball a = ball(6, 6, 3), b = ball(12, 10, 4, 0.5f, 0.8f);
    mb::add_in_metaball(kept.field(), a);
    mb::add_in_metaball(kept.field(), b);
    // Moved: out, changed, back in.
    mb::rem_out_metaball(kept.field(), b);
    b.x += 5;
    b.radius *= 1.5f;
    ASSERT_TRUE(mb::calc_dependents(b));
    mb::add_in_metaball(kept.field(), b);
    // Deleted.
    mb::rem_out_metaball(kept.field(), a);
    mb::ball_list list;
    mb::append_ball(list, &b);
    rebuild_field(fresh.field(), list);
    for (size_t i = 0; i < kept.words.size(); ++i)
        ASSERT_NEAR(float_of(kept.words[i]), float_of(fresh.words[i]), 1e-5f) << i;
    EXPECT_GT(float_of(fresh.at(10, 17)), 0.0f);
    EXPECT_EQ(float_of(fresh.at(0, 0)), -0.5f);
    mb::unlink_ball(&b);
}

// The field made through edits travels after the balls and comes back bit for bit (summing anew
// would round differently); older data without it, or with one of another size or a NaN, sums the
// balls.
TEST(LiquidMetal, TheStoredFieldPacksAndUnpacksBitForBit) {
    plane kept(20, 24, word_of(-0.5f));
    mb::metaball a = ball(6, 6, 3), b = ball(12, 10, 4, 0.5f, 0.8f);
    mb::add_in_metaball(kept.field(), a);
    mb::add_in_metaball(kept.field(), b);
    mb::rem_out_metaball(kept.field(), a);
    mb::add_in_metaball(kept.field(), a);
    mb::ball_list list;
    mb::append_ball(list, &a);
    mb::append_ball(list, &b);
    mb::metal_settings s;
    s.dialog_x = 321, s.dialog_y = 123;
    std::vector<uint8_t> record(mb::metal_packed_size(2));
    mb::pack_metal(s, list, record.data());
    const std::vector<uint8_t> field = pack_field(kept.field());
    std::vector<uint8_t> whole = record;
    whole.insert(whole.end(), field.begin(), field.end());

    plane back(20, 24, 0x12345678u);
    ASSERT_TRUE(restore_field(back.field(), whole.data(), whole.size(), list));
    EXPECT_EQ(back.words, kept.words);

    // The dialog position is still read with the field after the trailer.
    const mb::pool_memory heap{nullptr, [](int32_t n) { return std::malloc(size_t(n)); }, [](void* p) { std::free(p); }};
    mb::rec_tb* pool = mb::init_rectab(sizeof(mb::metaball), 10, heap);
    ASSERT_NE(pool, nullptr);
    mb::metal_settings r;
    mb::ball_list read;
    ASSERT_EQ(mb::unpack_metal(whole.data(), whole.size(), r, read, pool), mb::unpack_result::ok);
    EXPECT_EQ(mb::lcountqueue(read), 2);
    EXPECT_EQ(r.dialog_x, 321);
    EXPECT_EQ(r.dialog_y, 123);
    mb::dispose_balls(read, pool);
    mb::term_rectab(pool);

    plane summed(20, 24, 0);
    rebuild_field(summed.field(), list);
    std::vector<uint8_t> cut = whole;
    cut.pop_back();
    plane other(19, 24, 0);
    const std::vector<uint8_t> wrong_size = [&] {
        std::vector<uint8_t> w = record;
        const std::vector<uint8_t> f = pack_field(other.field());
        w.insert(w.end(), f.begin(), f.end());
        return w;
    }();
    std::vector<uint8_t> nan = whole;
    ASSERT_GT(field.size(), mb::kFieldHead + 4);
    nan[record.size() + mb::kFieldHead] = 0x7F, nan[record.size() + mb::kFieldHead + 1] = 0xC0;
    for (const std::vector<uint8_t>* data : {&std::as_const(record), &std::as_const(cut), &wrong_size, &std::as_const(nan)}) {
        plane again(20, 24, 0x12345678u);
        EXPECT_FALSE(restore_field(again.field(), data->data(), data->size(), list));
        EXPECT_EQ(again.words, summed.words);
    }
    mb::unlink_ball(&a);
    mb::unlink_ball(&b);
}

TEST(LiquidMetal, EnvironmentMapsAreReadOnlyWhenTheirSizeHoldsTheirPixels) {
    auto bytes = [](int16_t h, int16_t w, size_t pixels) {
        std::vector<uint8_t> out(4 + pixels * 4, 0x7F);
        std::memcpy(out.data(), &h, 2);
        std::memcpy(out.data() + 2, &w, 2);
        return out;
    };
    struct row {
        std::vector<uint8_t> data;
        bool ok;
    };
    const row rows[] = {
        {bytes(2, 3, 6), true},
        {bytes(2, 3, 5), false},        // truncated
        {bytes(2, 3, 7), false},        // more than it counts
        {bytes(1, 3, 3), false},        // too thin for the bilinear read
        {bytes(-2, -3, 6), false},      // negative counts whose product fits
        {std::vector<uint8_t>(3), false},
    };
    for (const row& r : rows) {
        int h = 0, w = 0;
        std::vector<uint32_t> px;
        EXPECT_EQ(read_envm(r.data.data(), r.data.size(), h, w, px), r.ok) << r.data.size();
        if (r.ok) {
            EXPECT_EQ(h, 2);
            EXPECT_EQ(w, 3);
            ASSERT_EQ(px.size(), 6u);
            EXPECT_EQ(px[0], 0x007F7F7Fu) << "the top byte is dropped";
        }
    }
}

TEST(LiquidMetal, HandlesAreDrawnUnderMetalMixedEvenly) {
    // One selected ball at the middle of a 20 x 20 layer, of an amount that keeps its metal
    // within the outline of its radius.
    plane field(20, 20, word_of(-0.5f)), out(20, 20, 0);
    mb::metaball b = ball(10, 10, 4, 1, 0.6f);
    b.selected = 1;
    mb::ball_list list;
    mb::append_ball(list, &b);
    rebuild_field(field.field(), list);
    metal_look look;
    look.map = &kMap;
    render_rows rows;
    metal_options options;
    options.show_handles = false;
    ASSERT_TRUE(render_rect(field.field(), out.result(), list, look, options, 0, 0, 20, 20, rows));
    const uint32_t metal = out.at(10, 10);
    ASSERT_EQ(metal >> 24, 0u) << "the ball's middle is metal";
    EXPECT_EQ(out.at(10, b.core_rect.left), 0xFF000000u);
    options.show_handles = true;
    ASSERT_TRUE(render_rect(field.field(), out.result(), list, look, options, 0, 0, 20, 20, rows));
    // The selected ball's handle is filled, the metal over it an even mix of both colours.
    const uint32_t handle = 0x008080FFu;
    EXPECT_EQ(out.at(10, 10), ((metal & 0xFEFEFE) >> 1) + ((handle & 0xFEFEFE) >> 1));
    // Beyond the metal the outline of the ball's radius shows alone, in the positive balls' grey,
    // though each of the circle's hundred steps is shorter than half a pixel.
    EXPECT_EQ(out.at(10, b.core_rect.left), 0x00C0C0C0u);
    EXPECT_EQ(out.at(0, 0), 0xFF000000u);
    mb::unlink_ball(&b);
}

}  // namespace
