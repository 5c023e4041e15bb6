// The built-in Posterize, Kaleidoscope and Glass Distortion modules driven through their entry
// points by the host of fakes: posterize tables from big-endian records (stored counts out of the
// dialog's range included), the kaleidoscope's fold and interest rectangle, and the glass
// displacement against hand-worked samples, its clamped scale and its softening boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/ToneTables.h"
#include "plugins/builtin/GlassDistortion/GlassRender.h"
#include "plugins/builtin/Kaleidoscope/KaleidoFold.h"
#include "tests/app/builtin/FakeLayerHost.h"

namespace {

using namespace fake_layer_host;

struct LayerModules : ::testing::Test {
    Host h;
    PFloaterMessage m{};
    void SetUp() override {
        host = &h;
        m.d.basic = &kBasic;
        m.layer = &h.layer;
    }
    void TearDown() override {
        if (h.pack) DisposeHandle(h.pack);
        free_held_blocks();
        host = nullptr;
    }
    AIPluginMain start(const char* name) {
        AIPluginMain entry = open_module(name);
        EXPECT_NE(entry, nullptr);
        if (!entry) return nullptr;
        EXPECT_EQ(entry(ai_selector::kStartup, &m), kNoErr);
        entry(ai_selector::kUnload, &m);
        return entry;
    }
    void set_record(const std::vector<UInt8>& bytes) {
        if (h.pack) DisposeHandle(h.pack);
        h.pack = NewHandle(Size(bytes.size()));
        std::memcpy(*h.pack, bytes.data(), bytes.size());
    }
    void render(AIPluginMain entry) {
        entry(ai_selector::kReload, &m);
        EXPECT_EQ(entry(ai_selector::kFloaterRender, &m), kNoErr);
        entry(ai_selector::kUnload, &m);
    }
    uint32_t out(int r, int c) const { return h.out[size_t(r) * size_t(h.columns) + size_t(c)]; }
};

TEST_F(LayerModules, PosterizeTablesAndStoredCountsOutOfRange) {
    AIPluginMain entry = start("Posterize");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(h.items.size(), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.items[0].identifier + 1), h.items[0].identifier[0]),
              "ZVT WNL Posterize Floater");
    auto table = [&](int16_t levels) {
        set_record({UInt8(uint16_t(levels) >> 8), UInt8(levels)});
        render(entry);
        std::vector<int> t;
        for (int c = 0; c < 256; ++c) {
            EXPECT_EQ(out(0, c) >> 24, 0u);
            t.push_back(int(out(0, c) & 0xFF));
        }
        return t;
    };
    const std::vector<int> eight = table(8);
    const int steps[8] = {0, 36, 72, 109, 145, 182, 218, 255};
    for (int i = 0; i < 256; ++i) ASSERT_EQ(eight[size_t(i)], steps[i / 32]) << i;
    const std::vector<int> two = table(2);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(two[size_t(i)], i < 128 ? 0 : 255) << i;
    const std::vector<int> most = table(128);
    for (int k = 0; k < 128; ++k) {
        ASSERT_EQ(most[size_t(2 * k)], k * 255 / 127);
        ASSERT_EQ(most[size_t(2 * k + 1)], k * 255 / 127);
    }
    // Counts the dialog never stores are taken at its range's ends: no division by zero.
    for (int16_t low : {int16_t(1), int16_t(0), int16_t(-7), int16_t(-32768)}) EXPECT_EQ(table(low), two) << low;
    for (int16_t high : {int16_t(129), int16_t(300), int16_t(32767)}) EXPECT_EQ(table(high), most) << high;
    // The effect's table and the layer's are one.
    UInt8 shared[256];
    posterize_fill_table(shared, 8);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(int(shared[i]), eight[size_t(i)]);
}

// src(r, c) of the fold's tests: a pixel that names its place.
void place_row(void*, int r, int c, int n, uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = 0xFF000000u | uint32_t(r << 12) | uint32_t(c + i);
}
void place_column(void*, int r, int c, int n, uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = 0xFF000000u | uint32_t((r + i) << 12) | uint32_t(c);
}
uint32_t place(int r, int c) { return uint32_t(r << 12) | uint32_t(c); }

TEST(KaleidoscopeFold, EightFoldMirrorOfEvenAndOddSides) {
    for (int side : {100, 101}) {
        SCOPED_TRACE(side);
        std::vector<uint32_t> pattern(size_t(side) * size_t(side), 0);
        const kaleido_source src{place_row, place_column, nullptr};
        const int w = side / 2, half = side / 2;
        for (int i = 0; i <= half; ++i) {
            kaleido_fold_row(src, i, side, &pattern[size_t(i) * size_t(side)]);
            if (i > 0)
                std::memcpy(&pattern[size_t(side - i) * size_t(side)], &pattern[size_t(i) * size_t(side)],
                            size_t(side) * 4);
        }
        auto at = [&](int r, int c) { return pattern[size_t(r) * size_t(side) + size_t(c)]; };
        for (int r = 0; r <= half; ++r)
            for (int c = 0; c < w; ++c) ASSERT_EQ(at(r, c), c >= r ? place(r, c) : place(c, r)) << r << "," << c;
        for (int r = 0; r < w; ++r)
            for (int c = 0; c < w; ++c) ASSERT_EQ(at(r, c), at(c, r));
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c) ASSERT_EQ(at(r, c), at(r, side - 1 - c));
        for (int r = 1; r <= half; ++r)
            for (int c = 0; c < side; ++c) ASSERT_EQ(at(r, c), at(side - r, c));
        if (side & 1) {
            for (int r = 0; r < side; ++r) ASSERT_EQ(at(r, w), at(r, w - 1)) << "the odd middle column repeats";
        }
    }
    const PFloaterRect interest = kaleido_interest(100);
    EXPECT_EQ(interest.top, 0);
    EXPECT_EQ(interest.left, 0);
    EXPECT_EQ(interest.bottom, 51);
    EXPECT_EQ(interest.right, 51);
}

TEST_F(LayerModules, KaleidoscopeRendersTheFoldAndAsksForTheWholeLayer) {
    AIPluginMain entry = start("Kaleidoscope");
    ASSERT_NE(entry, nullptr);
    h.size(10, 10);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) h.beneath[size_t(r * 10 + c)] = 0xFF000000u | place(r, c);
    render(entry);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const int rr = r <= 5 ? r : 10 - r, cc = c < 5 ? c : 9 - c;
            ASSERT_EQ(out(r, c), cc >= rr ? place(rr, cc) : place(cc, rr)) << r << "," << c;
        }
    const PFloaterRect changed{8, 8, 9, 9};
    PFloaterRect update{};
    PFloaterUpdateMessage u{};
    u.d = m.d;
    u.layer = &h.layer;
    u.changed = &changed;
    u.update = &update;
    entry(ai_selector::kReload, &m);
    EXPECT_EQ(entry(ai_selector::kFloaterUpdateRect, &u), kNoErr);
    EXPECT_EQ(update.bottom, 10);
    EXPECT_EQ(update.right, 10);
    entry(ai_selector::kUnload, &m);
}

// A glass record, stored order.
std::vector<UInt8> glass_record(float scale, int16_t samples, float normalisation, uint8_t invert, int32_t soften,
                                int16_t map) {
    std::vector<UInt8> r(32, 0);
    auto be32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) r[size_t(at + i)] = UInt8(v >> (24 - 8 * i));
    };
    auto be16 = [&](int at, uint16_t v) {
        r[size_t(at)] = UInt8(v >> 8);
        r[size_t(at + 1)] = UInt8(v);
    };
    uint32_t bits;
    std::memcpy(&bits, &scale, 4);
    be32(4, bits);
    be16(8, uint16_t(samples));
    std::memcpy(&bits, &normalisation, 4);
    be32(12, bits);
    r[16] = invert;
    r[17] = 1;
    be32(20, uint32_t(soften));
    be16(24, uint16_t(map));
    be16(26, 100);
    be16(28, 100);
    return r;
}

struct GlassLayer : LayerModules {
    AIPluginMain entry = nullptr;
    // One row of 16 columns, red ten times the column; the selection's left three columns full,
    // so the height falls by 255 between columns 2 and 3 only.
    void SetUp() override {
        LayerModules::SetUp();
        entry = start("GlassDistortion");
        h.size(1, 16);
        for (int c = 0; c < 16; ++c) h.beneath[size_t(c)] = 0xFF000000u | uint32_t(c * 10) << 16;
        for (int c = 0; c < 3; ++c) h.canvas[size_t(c)] = 0xFF000000u;
    }
    int red(int c) const { return int((out(0, c) >> 16) & 0xFF); }
};

TEST_F(GlassLayer, DisplacementMatchesHandWorkedSamples) {
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(h.acquired.back(), "ZVT Art Material Suite");
    // N 127.5 and scale 1: K = 65536 / 127.5 + 0.5, truncated, 514; 255 x 514 is 1.99997 pixels.
    struct Case {
        float scale;
        int16_t samples;
        int expected_red;  // at column 2
    } const cases[] = {
        {1.0f, 1, 40},  // two columns right
        {1.0f, 5, 80},  // the mean of columns 4, 6, 8, 10 and 12
        // Scales beyond the dialog's are taken at its ends; none reaches the conversions.
        {0.0f, 1, 30},
        {std::numeric_limits<float>::quiet_NaN(), 1, 30},
        {std::numeric_limits<float>::infinity(), 1, 150},  // far right: the edge pixel
        {-1.0f, 1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        set_record(glass_record(c.scale, c.samples, 127.5f, 0, 0, 2));
        render(entry);
        EXPECT_EQ(red(2), c.expected_red);
        for (int x = 0; x < 16; ++x)
            if (x != 2) {
                ASSERT_EQ(out(0, x), uint32_t(x * 10) << 16)
                    << "column " << x << " is not displaced";
            }
    }
    // Computed over one row, the normalisation is 0 (row 0 has no term): K is scale² alone and
    // the 255-pixel displacement reads the edge.
    set_record(glass_record(1.0f, 1, 0.0f, 0, 0, 2));
    render(entry);
    EXPECT_EQ(red(2), 150);
    // Inverted, the selection rises instead: the displacement points left, to the edge.
    set_record(glass_record(1.0f, 1, 127.5f, 1, 0, 2));
    render(entry);
    EXPECT_EQ(red(2), 0);
}

TEST_F(GlassLayer, FlatMapsLeaveThePictureBeneath) {
    ASSERT_NE(entry, nullptr);
    h.paper.assign(size_t(h.columns + 1), 77);
    // Uniform paper, an unknown map, a missing clone source, softened or not.
    for (int16_t map : {int16_t(1), int16_t(4), int16_t(9)})
        for (int32_t soften : {0, 3 << 16}) {
            SCOPED_TRACE(map);
            set_record(glass_record(4.0f, 3, 0.0f, 0, soften, map));
            render(entry);
            for (int x = 0; x < 16; ++x) ASSERT_EQ(out(0, x), uint32_t(x * 10) << 16) << x;
            EXPECT_TRUE(h.working.empty()) << "the working plane is disposed";
        }
    // Paper: height 255 - grain, raw grain inverted. A grain step from 0 to 255 after column 2
    // makes the height fall there (plain), rise there (inverted).
    for (int c = 3; c <= 16; ++c) h.paper[size_t(c)] = 255;
    for (int c = 0; c < 3; ++c) h.paper[size_t(c)] = 0;
    set_record(glass_record(1.0f, 1, 127.5f, 0, 0, 1));
    render(entry);
    EXPECT_EQ(red(2), 40);
    set_record(glass_record(1.0f, 1, 127.5f, 1, 0, 1));
    render(entry);
    EXPECT_EQ(red(2), 0);
}

TEST(GlassSoftening, BoxPassesWithRepeatedEdges) {
    using namespace GlassDistortion;
    int32_t scratch[64];
    std::vector<int32_t> v{0, 0, 9, 0, 0};
    soften_1d(v.data(), 5, 1, scratch);
    EXPECT_EQ(v, (std::vector<int32_t>{0, 3, 3, 3, 0}));
    v = {9, 0, 0};
    soften_1d(v.data(), 3, 1, scratch);
    EXPECT_EQ(v, (std::vector<int32_t>{6, 3, 0}));
    // 2.5 pixels: one row and one column pass of 5; 3 pixels: passes of 7, then of 5.
    auto field = [] {
        std::vector<int32_t> f(8 * 9, 0);
        f[size_t(4 * 9 + 4)] = 64 * 255;
        f[size_t(1 * 9 + 7)] = 64 * 100;
        return f;
    };
    auto by_hand = [&](std::vector<int32_t> f, std::vector<int> windows) {
        int32_t s[64];
        for (int e : windows) {
            for (int r = 0; r < 8; ++r) soften_1d(&f[size_t(r * 9)], 9, e, s);
            for (int c = 0; c < 9; ++c) {
                int32_t col[8];
                for (int r = 0; r < 8; ++r) col[r] = f[size_t(r * 9 + c)];
                soften_1d(col, 8, e, s);
                for (int r = 0; r < 8; ++r) f[size_t(r * 9 + c)] = col[r];
            }
        }
        return f;
    };
    int32_t big[256];
    for (auto [soften, windows] : {std::pair<int32_t, std::vector<int>>{(5 << 16) / 2, {2}},
                                   {3 << 16, {3, 2}}, {65535, {}}}) {
        std::vector<int32_t> f = field();
        soften_field(f.data(), 8, 9, soften, big);
        EXPECT_EQ(f, by_hand(field(), windows)) << soften;
    }
    // Factors stay within 32 bits however small the normalisation.
    EXPECT_EQ(gl_factor(16.0f, 1.0e-10), INT32_MAX);
    EXPECT_EQ(gl_factor(1.5f, 0), int32_t(2.25 * 65536 + 0.5));
}

}  // namespace
