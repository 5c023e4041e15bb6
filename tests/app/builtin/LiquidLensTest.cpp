// The Liquid Lens's field: the bilinear read and its edges, every dab kind against fields worked
// by hand, the dab reading the field as it was before it, the stroke's spacing and its limit, the
// create and raindrop dabs, and the layer pixels sampled from the displacements.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "plugins/builtin/LiquidLens/LensField.h"

namespace {

using namespace liquid_lens;

// Two planes of floats in 32-bit words, row after row.
struct planes {
    struct one {
        std::vector<uint32_t> words;
        int columns;
    };
    int rows, columns;
    one hp, vp;
    std::vector<uint32_t>& h = hp.words;
    std::vector<uint32_t>& v = vp.words;
    planes(int r, int c) : rows(r), columns(c), hp{std::vector<uint32_t>(size_t(r * c), 0), c}, vp{hp.words, c} {}

    liquid_metaballs::field_plane plane_of(one* o) {
        return {o, rows, columns,
                [](void* x, int r, int col, int n, uint32_t* out) {
                    auto* p = static_cast<one*>(x);
                    std::memcpy(out, p->words.data() + size_t(r * p->columns + col), size_t(n) * 4);
                },
                [](void* x, int r, int col, int n, const uint32_t* in) {
                    auto* p = static_cast<one*>(x);
                    std::memcpy(p->words.data() + size_t(r * p->columns + col), in, size_t(n) * 4);
                }};
    }
    lens_field field() { return {plane_of(&hp), plane_of(&vp)}; }

    void set(int r, int c, float u, float w) {
        std::memcpy(&h[size_t(r * columns + c)], &u, 4);
        std::memcpy(&v[size_t(r * columns + c)], &w, 4);
    }
    float u(int r, int c) const {
        float f;
        std::memcpy(&f, &h[size_t(r * columns + c)], 4);
        return f;
    }
    float w(int r, int c) const {
        float f;
        std::memcpy(&f, &v[size_t(r * columns + c)], 4);
        return f;
    }
    void fill(float u0, float w0) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) set(r, c, u0, w0);
    }
};

TEST(LiquidLens, TheFieldIsReadBilinearlyAndItsLastColumnAndRowExactly) {
    planes p(3, 4);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) p.set(r, c, float(10 * c + r), -float(c));
    const lens_field f = p.field();
    const struct {
        float x, y, u, v;
    } cases[] = {
        {0, 0, 0, 0},        {0.5f, 0.5f, 5.5f, -0.5f}, {3, 2, 32, -3},  // the far corner, exactly
        {3, 0.5f, 30.5f, -3}, {2.25f, 2, 24.5f, -2.25f},                  // along the last column and row
        {-5, -5, 0, 0},      {99, 99, 32, -3},                            // clamped to the layer
    };
    for (const auto& k : cases) {
        float u, v;
        vector_field_value(f, k.x, k.y, u, v);
        EXPECT_FLOAT_EQ(u, k.u) << k.x << "," << k.y;
        EXPECT_FLOAT_EQ(v, k.v) << k.x << "," << k.y;
    }
    // One pixel wide: its one column, between its rows.
    planes thin(2, 1);
    thin.set(0, 0, 2, 0);
    thin.set(1, 0, 4, 0);
    float u, v;
    vector_field_value(thin.field(), 0.7f, 0.5f, u, v);
    EXPECT_FLOAT_EQ(u, 3);
}

// A dab at (10, 10) of radius 4 and smoothness 0.5: inner radius 2, outer 6.
TEST(LiquidLens, EachDabKindAgainstAFieldWorkedByHand) {
    const struct {
        uint8_t kind;
        bool invert;
        float scale, start_u, start_v;
        int column;  // on row 10
        float u, v;
    } cases[] = {
        // Erase halves the field at the core, a quarter at halfway through the rim, and with the
        // option key strengthens it by as much.
        {kEraseDab, false, 1, 2, -4, 10, 1, -2},
        {kEraseDab, false, 1, 2, -4, 14, 1.5f, -3},
        {kEraseDab, true, 1, 2, -4, 10, 3, -6},
        {kEraseDab, false, 1, 2, -4, 17, 2, -4},  // beyond the outer radius
        // On an empty field: the sample point's offset from the pixel, one pixel right of centre.
        {kTwirlClockwise, false, 0.5f, 0, 0, 11, 0, -0.5f},
        {kTwirlAnticlockwise, false, 0.5f, 0, 0, 11, 0, 0.5f},
        {kTwirlClockwise, true, 0.5f, 0, 0, 11, 0, 0.5f},
        {kBulge, false, 0.5f, 0, 0, 11, -0.5f, 0},
        {kPinch, false, 0.5f, 0, 0, 11, 0.5f, 0},
        {kBulge, true, 0.5f, 0, 0, 11, 0.5f, 0},
        {kBrushDab, false, 1, 0, 0, 11, 2, 1},  // the dab's whole push inside the inner radius
        {kBrushDab, false, 1, 0, 0, 14, 1, 0.5f},  // the linear weight halfway through the rim
        {kBrushDab, true, 1, 0, 0, 11, -2, -1},
    };
    for (const auto& k : cases) {
        planes p(21, 21);
        p.fill(k.start_u, k.start_v);
        lens_dab d;
        ASSERT_TRUE(make_dab(d, 10, 10, 4, 0.5f, k.kind, k.invert, 2, 1));
        dab_buffer buffer;
        EXPECT_TRUE(apply_dab(p.field(), d, k.scale, buffer));
        EXPECT_FLOAT_EQ(p.u(10, k.column), k.u) << int(k.kind) << " at " << k.column;
        EXPECT_FLOAT_EQ(p.w(10, k.column), k.v) << int(k.kind) << " at " << k.column;
    }
}

TEST(LiquidLens, ADabReadsTheFieldAsItWasAndTwirlsOfNoStrengthChangeNothing) {
    // u = column: a push of one pixel left reads the unworked neighbour, c - 1, and adds -1.
    planes p(21, 21);
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 21; ++c) p.set(r, c, float(c), 0);
    lens_dab d;
    ASSERT_TRUE(make_dab(d, 10, 10, 4, 0.5f, kBrushDab, false, -1, 0));
    dab_buffer buffer;
    apply_dab(p.field(), d, 1, buffer);
    EXPECT_FLOAT_EQ(p.u(10, 10), 8);
    EXPECT_FLOAT_EQ(p.u(10, 11), 9);
    EXPECT_FLOAT_EQ(p.u(10, 3), 3) << "outside the dab";

    planes q(21, 21);
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 21; ++c) q.set(r, c, 0.25f * float(c), -0.125f * float(r));
    const std::vector<uint32_t> h = q.h, v = q.v;
    for (uint8_t kind : {kTwirlClockwise, kTwirlAnticlockwise, kBulge, kPinch}) {
        ASSERT_TRUE(make_dab(d, 10, 10, 4, 0.5f, kind, false));
        apply_dab(q.field(), d, 0, buffer);
        EXPECT_EQ(q.h, h) << int(kind);
        EXPECT_EQ(q.v, v) << int(kind);
    }
    // Wholly outside the layer: refused, nothing changed.
    ASSERT_TRUE(make_dab(d, -50, 10, 4, 0.5f, kEraseDab, false));
    EXPECT_FALSE(apply_dab(q.field(), d, 1, buffer));
    EXPECT_EQ(q.h, h);
}

// Dabs of every kind, in and over the layer's sides and strong enough to read past their own
// boxes, leave the field they left before the dab read its box from a copy: hashes of the field
// taken before that change.
TEST(LiquidLens, DabsLeaveTheFieldTheyLeftBeforeTheirReadsCameFromACopy) {
    planes p(40, 53);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 53; ++c)
            p.set(r, c, 0.37f * float((r * 7 + c * 3) % 11) - 1.6f,
                  0.21f * float((r * 5 + c) % 13) - 1.2f);
    struct {
        float x, y, radius, smoothness;
        uint8_t kind;
        bool invert;
        float scale;
    } dabs[] = {
        {20, 18, 9, 0.5f, kTwirlClockwise, false, 0.9f},
        {3, 4, 7, 0.2f, kTwirlAnticlockwise, true, 1.4f},
        {50, 37, 8, 0.8f, kBulge, false, 0.7f},
        {26, 1, 6, 0.5f, kPinch, false, 1.2f},
        {30, 22, 10, 0.3f, kBrushDab, false, 1},
        {0, 39, 5, 0.6f, kBrushDab, true, 1},
        {24, 20, 12, 0.5f, kEraseDab, false, 1},
        {40, 10, 9, 0.4f, kTwirlClockwise, false, 2.5f},
    };
    dab_buffer buffer;
    for (const auto& k : dabs) {
        lens_dab d;
        ASSERT_TRUE(make_dab(d, k.x, k.y, k.radius, k.smoothness, k.kind, k.invert, 3.5f, -2.5f));
        apply_dab(p.field(), d, k.scale, buffer);
    }
    uint64_t hash = 14695981039346656037ull;
    for (const std::vector<uint32_t>* plane : {&p.h, &p.v})
        for (uint32_t w : *plane) hash = (hash ^ w) * 1099511628211ull;
    EXPECT_EQ(hash, 18251839207930948155ull);
}

struct laid {
    std::vector<lens_dab> dabs;
    static void lay(void* c, const lens_dab& d) { static_cast<laid*>(c)->dabs.push_back(d); }
};

TEST(LiquidLens, AStrokeLaysItsDabsAtTheSpacingCarriedAcrossSegmentsAndAtMost101ASegment) {
    laid got;
    lens_stroke s(10, 1, 0.5f, 0.5f, kTwirlClockwise, true, laid::lay, &got);
    s.first_point(0, 0);
    EXPECT_TRUE(got.dabs.empty()) << "no dab at the first point";
    s.next_point(23, 0, 1);
    s.next_point(23, 0, 1);  // no move
    s.next_point(30, 0, 1);
    const float at[] = {5, 10, 15, 20, 25};
    ASSERT_EQ(got.dabs.size(), std::size(at));
    for (size_t i = 0; i < std::size(at); ++i) {
        EXPECT_FLOAT_EQ(got.dabs[i].ball.x, at[i]);
        EXPECT_EQ(got.dabs[i].kind, kTwirlClockwise);
        EXPECT_EQ(got.dabs[i].invert, 1);
        EXPECT_FLOAT_EQ(got.dabs[i].dx, -5) << "pushed back along the stroke by radius x strength";
    }
    EXPECT_FLOAT_EQ(s.left_to_go(), 0);
    // A light pressure lays the smallest dab the stroke allows.
    s.next_point(30, 40, 0.01f);
    EXPECT_FLOAT_EQ(got.dabs.back().ball.radius, 1.4142135f);

    laid fast;
    lens_stroke t(10, 1, 0.01f, 1, kBrushDab, false, laid::lay, &fast);
    t.first_point(0, 0);
    t.next_point(1000, 0, 1);
    EXPECT_EQ(fast.dabs.size(), size_t(lens_stroke::kMostDabsPerSegment));
    EXPECT_LT(t.left_to_go(), 0) << "the rest of the segment is owed to the next";
}

float sequence() {
    static const float values[] = {0.5f, 0.25f, 1.0f};
    static int i = 0;
    return values[i++ % 3];
}

TEST(LiquidLens, CreateRaindropAndTheLayerPixels) {
    lens_dab d;
    EXPECT_FALSE(create_dab(d, 10, 10, 10, 10, 1, false)) << "released at the click";
    ASSERT_TRUE(create_dab(d, 10, 10, 13, 14, 0.5f, true));
    EXPECT_FLOAT_EQ(d.ball.radius, 5);
    EXPECT_FLOAT_EQ(d.dx, -3);
    EXPECT_FLOAT_EQ(d.dy, -4);
    EXPECT_EQ(d.kind, kBrushDab);
    EXPECT_EQ(d.invert, 1);

    ASSERT_TRUE(raindrop(d, 200, 100, 10, 1, 2, sequence));
    EXPECT_FLOAT_EQ(d.ball.x, 100);
    EXPECT_FLOAT_EQ(d.ball.y, 25);
    EXPECT_FLOAT_EQ(d.ball.radius, 16);
    EXPECT_FLOAT_EQ(d.dx, 0);
    EXPECT_FLOAT_EQ(d.dy, -20);

    EXPECT_EQ(sample_fixed(3.0), 3 * 65536 + 0x8000);
    EXPECT_EQ(sample_fixed(-0.25), -16383 + 0x8000) << "rounded toward zero after the half";
    struct seen {
        int32_t h = 0, v = 0;
    } last;
    const sample_proc sample = [](void* c, int32_t h, int32_t v) -> uint32_t {
        auto* s = static_cast<seen*>(c);
        s->h = h;
        s->v = v;
        return 0x7F123456u;
    };
    EXPECT_EQ(displace_point(100, 50, 2, 3, 0, 0, sample, &last), 0x00123456u) << "no displacement: the pixel beneath";
    EXPECT_EQ(last.h, sample_fixed(103)) << "at its own centre";
    EXPECT_EQ(last.v, sample_fixed(52));
    EXPECT_EQ(displace_point(100, 50, 2, 3, 1.5f, -0.5f, sample, &last), 0x00123456u) << "opaque";
    EXPECT_EQ(last.h, sample_fixed(104.5));
    EXPECT_EQ(last.v, sample_fixed(51.5));

    // A span samples each pixel at its own displacement.
    planes p(2, 4);
    p.set(1, 3, 1.5f, -1);
    std::vector<uint32_t> rh, rv, out(3);
    render_span(p.field(), 10, 20, 1, 1, 3, sample, &last, rh, rv, out.data());
    EXPECT_EQ(out, (std::vector<uint32_t>(3, 0x00123456u)));
    EXPECT_EQ(last.h, sample_fixed(14.5)) << "the last pixel's, column 3 moved by 1.5";
    EXPECT_EQ(last.v, sample_fixed(20));
}

// A span's sample points, worked a row at a time, are displace_point's for each pixel: halves
// that round, a negative zero, displacements far beyond any picture, infinities and a NaN.
TEST(LiquidLens, ASpanSamplesWhereEachPointWouldAlone) {
    const float inf = std::numeric_limits<float>::infinity(),
                nan = std::numeric_limits<float>::quiet_NaN();
    const float h[] = {0,     0.5f,  -0.5f, 1.25f,    -0.0f, 3e9f,  -3e9f, inf,     -inf,  nan,
                       7.75f, -2.5f, 1e-7f, 65535.5f, -1.5f, 0.25f, 2.5f,  -7.125f, 40000, 0.5f};
    const float v[] = {-0.5f,  0,   nan,   2.5f,      -inf, 0.5f,  1e-7f, -3e9f,  3e9f,   0,
                       -1.25f, inf, 0.75f, -65535.5f, 1.5f, -0.0f, 9.5f,  0.125f, -40000, 3};
    constexpr int n = int(sizeof h / sizeof h[0]);
    planes p(3, n + 2);
    for (int i = 0; i < n; ++i) p.set(2, i + 1, h[i], v[i]);
    std::vector<std::pair<int32_t, int32_t>> seen;
    const sample_proc record = [](void* c, int32_t x, int32_t y) -> uint32_t {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(c)->push_back({x, y});
        return 0xAB000000u | uint32_t(x ^ y);
    };
    std::vector<uint32_t> rh, rv, out(static_cast<size_t>(n));
    render_span(p.field(), -7, 30, 2, 1, n, record, &seen, rh, rv, out.data());
    const std::vector<std::pair<int32_t, int32_t>> span = seen;
    ASSERT_EQ(span.size(), size_t(n));
    for (int i = 0; i < n; ++i) {
        seen.clear();
        EXPECT_EQ(out[size_t(i)], displace_point(-7, 30, 2, 1 + i, h[i], v[i], record, &seen)) << i;
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(span[size_t(i)], seen[0]) << i;
    }
}

TEST(LiquidLens, TheFieldPacksBitForBitAndBadBytesLeaveItUntouched) {
    planes p(5, 6);
    p.set(1, 2, 1.5f, -2.25f);
    p.set(3, 4, -0.0f, 7.0f);
    p.h[size_t(2 * 6 + 3)] = 0x7FC01234u;  // a NaN's payload is kept too
    const std::vector<uint8_t> bytes = pack_field(p.field());
    // The box of what is not zero, rows 1 to 3 and columns 2 to 4, both planes.
    ASSERT_EQ(bytes.size(), kFieldHead + 3 * 3 * 8);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "LFLD");

    planes q(5, 6);
    q.fill(9, 9);  // whatever was there goes
    ASSERT_TRUE(unpack_field(bytes.data(), bytes.size(), q.field()));
    EXPECT_EQ(q.h, p.h);
    EXPECT_EQ(q.v, p.v);

    // An empty field is its head alone and clears the planes.
    planes empty(5, 6);
    const std::vector<uint8_t> none = pack_field(empty.field());
    ASSERT_EQ(none.size(), kFieldHead);
    ASSERT_TRUE(unpack_field(none.data(), none.size(), q.field()));
    EXPECT_EQ(q.h, empty.h);

    struct row {
        const char* what;
        std::vector<uint8_t> data;
        int rows, columns;
    };
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = bytes;
        b[at] = value;
        return b;
    };
    const row bad[] = {
        {"truncated", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), 5, 6},
        {"a byte more", [&] { auto b = bytes; b.push_back(0); return b; }(), 5, 6},
        {"no tag", with(0, 'X'), 5, 6},
        {"another layer size", bytes, 5, 7},
        {"a box beyond the layer", with(9, 9), 5, 6},       // bottom 9 of 5 rows
        {"an upside-down box", with(5, 4), 5, 6},           // top 4 below bottom 4
        {"a head cut short", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10), 5, 6},
    };
    for (const row& r : bad) {
        planes t(r.rows, r.columns);
        t.fill(3, 4);
        const std::vector<uint32_t> before = t.h;
        EXPECT_FALSE(unpack_field(r.data.data(), r.data.size(), t.field())) << r.what;
        EXPECT_EQ(t.h, before) << r.what;
    }
}

}  // namespace
