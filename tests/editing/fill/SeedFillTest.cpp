#include "editing/fill/SeedFill.h"

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Blend/BlendWide.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

using Bits = std::vector<std::vector<int>>;

class SeedFill : public TileStoreTest {
protected:
    void SetUp() override {
        UsePool(20);
        DocumentServices s{};
        s.test_abort = [] { return false; };
        install_document_services(&s);
        match_type = kMatchExact;
        fill_tolerance = 32;
        fill_feather = 0;
        fill_to_user_mask = fill_visible_layer = search_visibility_mask = false;
        TestResetAllocationFailures();
    }
    void TearDown() override {
        TestResetAllocationFailures();
        disposebitset();
        pb_picture = nullptr;
        pb_buffer = nullptr;
        if (l) dispose_picture_scrap(l);
        if (c) dispose_picture(c);
        install_document_services(nullptr);
        TileStoreTest::TearDown();
    }
    void Canvas(short h, short w) {
        c = make_picture(h, w, "", 0x00FFFFFF, false);
        pb_picture = c;
        pb_buffer = c;
    }
    void Put(picture* p, const std::vector<UInt32>& px) {
        for (short y = 0; y < p->height; ++y)
            RIP_pb_put(p->pd, y, 0, p->width, px.data() + size_t(y) * size_t(p->width));
    }
    // Runs one search from (x, y) within limit and gives the bits it set.
    Bits Search(bool flood, int x, int y, const Rect& limit) {
        rt_limit = limit;
        if (!zerobitset()) {
            ADD_FAILURE() << "no bit set";
            return {};
        }
        if (flood)
            flood_search(x, y);
        else
            seed_fill_search(x, y);
        Bits b(size_t(pb_picture->height), std::vector<int>(size_t(pb_picture->width), 0));
        for (int j = 0; j < pb_picture->height; ++j)
            for (int i = 0; i < pb_picture->width; ++i)
                b[size_t(j)][size_t(i)] =
                    tbit(fill_bitset + size_t(j) * size_t(fill_bitrowbytes), i) ? 1 : 0;
        return b;
    }
    // The breadth-first answer: pixels four-connected to the seed within limit for which
    // same(seed pixel, pixel) holds.
    template <class Same>
    Bits Bfs(const std::vector<UInt32>& px, int w, int h, int sx, int sy, Rect lim, Same same) {
        lim.top = std::max<SInt16>(lim.top, 0);
        lim.left = std::max<SInt16>(lim.left, 0);
        lim.bottom = std::min<SInt16>(lim.bottom, SInt16(h));
        lim.right = std::min<SInt16>(lim.right, SInt16(w));
        Bits seen(size_t(h), std::vector<int>(size_t(w), 0));
        if (sx < lim.left || sx >= lim.right || sy < lim.top || sy >= lim.bottom) return seen;
        const UInt32 seed = px[size_t(sy) * size_t(w) + size_t(sx)];
        std::deque<std::pair<int, int>> q{{sx, sy}};
        seen[size_t(sy)][size_t(sx)] = 1;
        while (!q.empty()) {
            auto [x, y] = q.front();
            q.pop_front();
            const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto& e : d) {
                const int nx = x + e[0], ny = y + e[1];
                if (nx < lim.left || nx >= lim.right || ny < lim.top || ny >= lim.bottom) continue;
                if (seen[size_t(ny)][size_t(nx)]) continue;
                if (!same(seed, px[size_t(ny) * size_t(w) + size_t(nx)])) continue;
                seen[size_t(ny)][size_t(nx)] = 1;
                q.push_back({nx, ny});
            }
        }
        return seen;
    }
    canvas* c = nullptr;
    picture* l = nullptr;
};

TEST_F(SeedFill, BothSearchesFindTheConnectedAreaOfRandomPictures) {
    std::mt19937 rng(18);
    const short w = 53, h = 37;
    Canvas(h, w);
    std::vector<UInt32> px(size_t(w) * size_t(h));
    for (int round = 0; round < 24; ++round) {
        const bool tolerant = round % 2 == 1;
        // Two colours (exact) or two families of near colours (within tolerance); the
        // selection byte varies and is never compared.
        for (UInt32& p : px) {
            const bool a = rng() % 100 < 58;
            const UInt32 base = a ? 0x00406080u : 0x00C0A020u;
            const UInt32 jitter = tolerant ? UInt32(rng() % 20) * 0x010101u : 0;
            p = (UInt32(rng() % 256) << 24) | (base + jitter);
        }
        Put(c, px);
        match_type = tolerant ? kMatchTolerance : kMatchExact;
        const int sx = int(rng() % unsigned(w)), sy = int(rng() % unsigned(h));
        const Rect lim = round % 3 == 0 ? Rect{5, -10, 30, 40} : Rect{0, 0, h, w};
        auto same = [&](UInt32 s, UInt32 p) {
            return tolerant ? weighted_rgb_diff(s, p) <= 32 : (s & 0xFFFFFF) == (p & 0xFFFFFF);
        };
        const Bits want = Bfs(px, w, h, sx, sy, lim, same);
        EXPECT_EQ(Search(false, sx, sy, lim), want) << "segment search, round " << round;
        EXPECT_FALSE(fill_incomplete);
        EXPECT_EQ(Search(true, sx, sy, lim), want) << "flood search, round " << round;
        if (want[size_t(sy)][size_t(sx)]) {
            // The bounds are those of the set bits.
            int top = h, left = w, bottom = 0, right = 0;
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                    if (want[size_t(j)][size_t(i)]) {
                        top = std::min(top, j), left = std::min(left, i);
                        bottom = std::max(bottom, j + 1), right = std::max(right, i + 1);
                    }
            EXPECT_EQ(fill_totrect.top, top);
            EXPECT_EQ(fill_totrect.left, left);
            EXPECT_EQ(fill_totrect.bottom, bottom);
            EXPECT_EQ(fill_totrect.right, right);
        }
    }
}

TEST_F(SeedFill, ALimitBeyondThePictureIsClampedAndASeedOutsideItFillsNothing) {
    Canvas(6, 10);
    Put(c, std::vector<UInt32>(60, 0x00112233u));
    const Bits all = Search(false, 3, 3, Rect{-500, -500, 500, 500});
    for (const auto& row : all)
        for (int v : row) EXPECT_EQ(v, 1);
    EXPECT_EQ(fill_totrect.bottom, 6);
    EXPECT_EQ(fill_totrect.right, 10);
    const Bits none = Search(true, 1, 1, Rect{2, 2, 5, 5});
    for (const auto& row : none)
        for (int v : row) EXPECT_EQ(v, 0);
    const Bits part = Search(true, 2, 2, Rect{2, 2, 5, 5});
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(part[size_t(j)][size_t(i)], j >= 2 && j < 5 && i >= 2 && i < 5 ? 1 : 0);
}

TEST_F(SeedFill, ALayerIsSearchedThroughItsVisibilityMask) {
    c = make_picture(1, 6, "", 0x00FFFFFF, false);
    l = make_picture_scrap(1, 6, 0xFF000000);
    pb_buffer = c;
    pb_picture = l;
    // Transparent, nearly transparent, opaque black and opaque white, nearly transparent again.
    Put(l, {0xFF000000u, 0xF0FFFFFFu, 0x00000000u, 0x00FFFFFFu, 0xFF000000u, 0xF5000000u});
    search_visibility_mask = true;
    match_type = kMatchTolerance;
    fill_tolerance = 10;
    EXPECT_EQ(Search(false, 0, 0, Rect{0, 0, 1, 6})[0], (std::vector<int>{1, 1, 0, 0, 0, 0}));
    // Opaque pixels are one area whatever their colour.
    EXPECT_EQ(Search(true, 2, 0, Rect{0, 0, 1, 6})[0], (std::vector<int>{0, 0, 1, 1, 0, 0}));
    // Through the visible colour a transparent pixel is white whatever its stored colour.
    search_visibility_mask = false;
    fill_visible_layer = true;
    match_type = kMatchExact;
    EXPECT_EQ(Search(true, 1, 0, Rect{0, 0, 1, 6})[0], (std::vector<int>{1, 1, 0, 0, 0, 0}));
}

TEST_F(SeedFill, ASegmentStackThatRunsOutOfMemoryReportsTheFillIncomplete) {
    // A comb: a top bar with 1,200 teeth, each of which leaves segments on the stack.
    const short w = 2400, h = 4;
    Canvas(h, w);
    std::vector<UInt32> px(size_t(w) * size_t(h), 0x000000FFu);
    for (int i = 0; i < w; ++i)
        for (int j = 1; j < h; ++j)
            if (i % 2) px[size_t(j) * size_t(w) + size_t(i)] = 0;
    Put(c, px);
    auto same = [](UInt32 s, UInt32 p) { return s == p; };
    const Bits want = Bfs(px, w, h, 0, 0, Rect{0, 0, h, w}, same);
    EXPECT_EQ(Search(false, 0, 0, Rect{0, 0, h, w}), want);
    EXPECT_FALSE(fill_incomplete);
    TestSetAllocationFailure("fill stack block");  // no block beyond the first
    const Bits got = Search(false, 0, 0, Rect{0, 0, h, w});
    EXPECT_TRUE(fill_incomplete);
    bool fewer = false;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            EXPECT_LE(got[size_t(j)][size_t(i)], want[size_t(j)][size_t(i)]);
            fewer = fewer || got[size_t(j)][size_t(i)] < want[size_t(j)][size_t(i)];
        }
    EXPECT_TRUE(fewer);
    // Either search from a seed outside its limit finds nothing and runs out of nothing.
    for (bool flood : {false, true}) {
        Search(false, 0, 0, Rect{0, 0, h, w});
        ASSERT_TRUE(fill_incomplete);
        Search(flood, 0, 0, Rect{1, 0, h, w});
        EXPECT_FALSE(fill_incomplete) << (flood ? "flood search" : "segment search");
    }
}

TEST_F(SeedFill, GrowingTheBitSetDilatesByOnePixelWithinTheLimit) {
    Canvas(8, 8);
    rt_limit = Rect{0, 0, 8, 6};
    ASSERT_TRUE(zerobitset());
    fill_totrect = Rect{4, 5, 5, 6};
    set(5, 4);
    grow_bitset_area();
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const bool want = (i == 5 && j >= 3 && j <= 5) || (j == 4 && i == 4);  // 6 is outside
            EXPECT_EQ(tbit(fill_bitset + size_t(j) * size_t(fill_bitrowbytes), i), want)
                << i << "," << j;
        }
    EXPECT_EQ(fill_totrect.top, 2);
    EXPECT_EQ(fill_totrect.left, 3);
    EXPECT_EQ(fill_totrect.bottom, 7);
    EXPECT_EQ(fill_totrect.right, 8);
}

// The flood search's runs along a row against the breadth-first answer where the tolerance
// decides: channel differences whose mean lies just inside or just outside it, for tolerances
// from none to all, long runs crossing the bit set's bytes, limits off the byte bounds, and
// diagonal steps that must not leak (four-connected only).
TEST_F(SeedFill, TheFloodSearchKeepsTheToleranceBoundsAlongLongRuns) {
    std::mt19937 rng(7);
    const short w = 75, h = 21;
    Canvas(h, w);
    std::vector<UInt32> px(size_t(w) * size_t(h));
    const UInt32 seed = 0x00808080u;
    for (const int t : {0, 1, 2, 31, 32, 127, 255}) {
        fill_tolerance = SInt16(t);
        for (int round = 0; round < 6; ++round) {
            for (size_t i = 0; i < px.size(); ++i) {
                const int y = int(i) / w, x = int(i) % w;
                // The summed difference lands on 3t + 2 (in) or 3t + 3 (out), spread over the
                // channels, or the pixel is the seed; diagonal rows alternate in a checkerboard.
                int sum = 3 * t + 2 + int(rng() % 2);
                if (rng() % 4 == 0) sum = 0;
                if (round % 3 == 2 && y % 4 == 1) sum = (x + y) % 2 ? 3 * t + 3 : 0;
                int d[3] = {0, 0, 0};
                for (int k = 0; sum > 0; k = (k + 1) % 3) {
                    const int step = std::min(sum, 1 + int(rng() % 40));
                    const int room = 127 - d[k];
                    const int take = std::min(step, room);
                    d[k] += take;
                    sum -= take;
                    if (d[0] == 127 && d[1] == 127 && d[2] == 127) break;
                }
                UInt32 v = 0;
                for (int k = 0; k < 3; ++k) {
                    const int c = 0x80 + (rng() % 2 ? d[k] : -d[k]);
                    v |= UInt32(std::clamp(c, 0, 255)) << (8 * k);
                }
                px[i] = (UInt32(rng() % 256) << 24) | v;
            }
            Put(c, px);
            match_type = kMatchTolerance;
            const int sx = 1 + int(rng() % unsigned(w - 2)), sy = int(rng() % unsigned(h));
            px[size_t(sy) * size_t(w) + size_t(sx)] = seed;
            Put(c, px);
            const Rect lim = round % 2 ? Rect{2, 3, 19, 70} : Rect{0, 0, h, w};
            auto same = [&](UInt32 a, UInt32 b) { return weighted_rgb_diff(a, b) <= t; };
            const Bits want = Bfs(px, w, h, sx, sy, lim, same);
            // The common loop and the processor's widest path alike.
            const int taken = rip_blend::wide::gLevel;
            for (const int level : {0, taken}) {
                rip_blend::wide::gLevel = level;
                EXPECT_EQ(Search(true, sx, sy, lim), want)
                    << "tolerance " << t << ", round " << round << ", level " << level;
            }
            rip_blend::wide::gLevel = taken;
        }
    }
}

// Pictures several tiles wide and tall, runs crossing the tiles' seams both ways, limits that
// start and end inside tiles and on their seams: both searches find what the breadth-first
// search finds, on the common loop and the widest path.
TEST_F(SeedFill, SearchesAcrossTileSeamsFindTheConnectedArea) {
    std::mt19937 rng(31);
    const short w = 731, h = 250;
    Canvas(h, w);
    std::vector<UInt32> px(size_t(w) * size_t(h));
    struct Case {
        unsigned walls;             // one pixel in walls is far from the seed's family
        int wall_left, wall_right;  // and so are these columns,
        unsigned broken;            // but for one pixel in broken
        Rect limit;
        int sx, sy;
    };
    const Case cases[] = {
        {40, 238, 481, 5, {0, 0, h, w}, 600, 120},
        {15, 237, 482, 5, {0, 0, h, w}, 5, 245},
        {80, 239, 480, 5, {3, 237, 247, 483}, 300, 10},
        {25, 236, 484, 5, {0, 240, 240, 480}, 479, 239},
        {60, 238, 481, 5, {1, 2, 249, 729}, 241, 100},
        {9, 235, 485, 5, {100, 100, 200, 700}, 650, 150},
        // Runs across whole tiles: a picture all of the seed's family, then walls on the
        // seams' sides, where a run that read past the pixels it holds would run through.
        {1u << 30, 0, 0, 1, {0, 0, h, w}, 720, 20},
        {1u << 30, 239, 480, 50, {0, 0, h, w}, 470, 200},
        {7, 238, 481, 5, {0, 0, h, w}, 20, 30},
    };
    const int taken = rip_blend::wide::gLevel;
    for (const Case& c : cases) {
        for (size_t i = 0; i < px.size(); ++i) {
            const int x = int(i) % w;
            const bool wall = rng() % c.walls == 0 ||
                              ((x == c.wall_left || x == c.wall_right) && rng() % c.broken != 0);
            const UInt32 base = wall ? 0x00E0E0E0u : 0x00406080u;
            px[i] = (UInt32(rng() % 256) << 24) | (base + UInt32(rng() % 20) * 0x010101u);
        }
        Put(this->c, px);
        match_type = kMatchTolerance;
        auto same = [&](UInt32 a, UInt32 b) { return weighted_rgb_diff(a, b) <= 32; };
        const Bits want = Bfs(px, w, h, c.sx, c.sy, c.limit, same);
        for (const int level : {0, taken}) {
            rip_blend::wide::gLevel = level;
            EXPECT_EQ(Search(true, c.sx, c.sy, c.limit), want)
                << "flood search from " << c.sx << "," << c.sy << ", level " << level;
            EXPECT_EQ(Search(false, c.sx, c.sy, c.limit), want)
                << "segment search from " << c.sx << "," << c.sy << ", level " << level;
        }
        rip_blend::wide::gLevel = taken;
    }
}

// The growth against the straightforward rule, bit by bit: a pixel inside the limit is set when
// it or one of its four neighbours inside the limit was; bits outside the limit keep their value.
TEST_F(SeedFill, GrowingTheBitSetMatchesThePixelRuleOnRandomSets) {
    std::mt19937 rng(11);
    const short w = 45, h = 13;
    Canvas(h, w);
    for (const Rect lim : {Rect{0, 0, h, w}, Rect{1, 3, 12, 42}, Rect{2, 9, 3, 17}, Rect{0, 8, h, 16}}) {
        for (int round = 0; round < 5; ++round) {
            rt_limit = lim;
            ASSERT_TRUE(zerobitset());
            const int n = fill_bitrowbytes;
            for (int i = 0; i < n * h; ++i) fill_bitset[i] = UInt8(rng() % 7 ? 0 : rng());
            std::vector<UInt8> before(fill_bitset, fill_bitset + size_t(n) * size_t(h));
            auto was = [&](int x, int y) {
                return y >= lim.top && y < lim.bottom && tbit(before.data() + size_t(y) * size_t(n), x);
            };
            fill_totrect = Rect{5, 5, 6, 6};
            grow_bitset_area();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool in = x >= lim.left && x < lim.right && y >= lim.top && y < lim.bottom;
                    const bool want =
                        in ? was(x, y) || was(x, y - 1) || was(x, y + 1) ||
                                 (x > lim.left && was(x - 1, y)) || (x + 1 < lim.right && was(x + 1, y))
                           : tbit(before.data() + size_t(y) * size_t(n), x);
                    EXPECT_EQ(tbit(fill_bitset + size_t(y) * size_t(n), x), want)
                        << x << "," << y << " in " << lim.top << " " << lim.left << " "
                        << lim.bottom << " " << lim.right;
                }
        }
    }
}

// The wand's colour set for the tests: a blue channel from 0x30 to 0x50, both ends included.
bool blue_in_band(UInt32 colour) {
    const UInt32 b = colour & 0xFF;
    return b >= 0x30 && b <= 0x50;
}

// blue_in_band's answers as a table of cells over all three bytes (only the low one counting),
// so that the searches test whole bytes of pixels at once, as with the wand's colour cube.
WandCellTable blue_band_cells(bool (*in_set)(UInt32)) {
    static const std::vector<UInt8> cells = [] {
        std::vector<UInt8> t(size_t(1) << 14);
        for (size_t n = 0; n < t.size(); ++n) t[n] = blue_in_band(UInt32(n & 0xFF)) ? 7 : 0;
        return t;
    }();
    WandCellTable t;
    if (in_set != blue_in_band) return t;
    t.cells = cells.data();
    t.count = UInt32(cells.size());
    t.shift[0] = 0, t.place[0] = 0;
    t.shift[1] = 5, t.place[1] = 8;
    t.shift[2] = 5, t.place[2] = 11;
    return t;
}

TEST_F(SeedFill, TheWandFindsTheConnectedPixelsOfItsColourSetOrAllOfThemInTheLimit) {
    struct Case {
        short w, h;
        int share;  // percent of pixels in the set
        bool limited;
        const char* what;
    } cases[] = {
        {1, 9, 70, false, "one column"},
        {7, 5, 60, false, "an odd width under a byte"},
        {53, 37, 58, false, "an odd width over several bytes"},
        {53, 37, 45, true, "a limit that cuts the picture"},
        {17, 16, 100, false, "every pixel in the set"},
        {9, 9, 0, false, "no pixel in the set"},
    };
    match_type = kMatchWand;
    wand_color_in_set = blue_in_band;
    // Asking the set a colour at a time, then through its table of cells, on the same pictures.
    for (auto table :
         {static_cast<WandCellTable (*)(bool (*)(UInt32))>(nullptr), blue_band_cells}) {
        std::mt19937 rng(266);
        wand_cell_table = table;
        for (const Case& k : cases) {
            Canvas(k.h, k.w);
            std::vector<UInt32> px(size_t(k.w) * size_t(k.h));
            for (int round = 0; round < 8; ++round) {
                // Blues on and either side of the band's ends, with other channels and the
                // selection byte varying, which never count.
                static const UInt32 kIn[] = {0x30, 0x31, 0x40, 0x4F, 0x50},
                                    kOut[] = {0x2F, 0x51, 0x00, 0xFF};
                for (UInt32& p : px) {
                    const UInt32 blue =
                        int(rng() % 100) < k.share ? kIn[rng() % 5] : kOut[rng() % 4];
                    p = (UInt32(rng() % 256) << 24) | (UInt32(rng() % 256) << 16) |
                        (UInt32(rng() % 256) << 8) | blue;
                }
                Put(c, px);
                const Rect lim = k.limited ? Rect{3, -4, 30, 41} : Rect{0, 0, k.h, k.w};
                const int sx = int(rng() % unsigned(k.w)), sy = int(rng() % unsigned(k.h));
                auto in = [&](int x, int y) {
                    return blue_in_band(px[size_t(y) * size_t(k.w) + size_t(x)]);
                };
                auto either = [&](UInt32, UInt32 p) { return blue_in_band(p); };
                // A seed outside the set takes the area just left of it, or failing that those just
                // above and below it.
                std::vector<std::pair<int, int>> starts{{sx, sy}};
                if (!in(sx, sy)) starts = {{sx - 1, sy}};
                if (!in(sx, sy) && (sx - 1 < std::max<int>(lim.left, 0) || !in(sx - 1, sy)))
                    starts = {{sx, sy + 1}, {sx, sy - 1}};
                Bits want(size_t(k.h), std::vector<int>(size_t(k.w), 0));
                for (auto [x, y] : starts) {
                    if (y < std::max<int>(lim.top, 0) || y >= std::min<int>(lim.bottom, k.h))
                        continue;
                    if (x < std::max<int>(lim.left, 0) || !in(x, y)) continue;
                    const Bits part = Bfs(px, k.w, k.h, x, y, lim, either);
                    for (int j = 0; j < k.h; ++j)
                        for (int i = 0; i < k.w; ++i)
                            want[size_t(j)][size_t(i)] |= part[size_t(j)][size_t(i)];
                }
                const std::string where = std::string(k.what) + ", round " + std::to_string(round) +
                                          (table ? ", by cells" : "");
                EXPECT_EQ(Search(false, sx, sy, lim), want) << where;
                // The bounds hold the seed and the set bits.
                int top = sy, left = sx, bottom = sy + 1, right = sx + 1;
                for (int j = 0; j < k.h; ++j)
                    for (int i = 0; i < k.w; ++i)
                        if (want[size_t(j)][size_t(i)]) {
                            top = std::min(top, j), left = std::min(left, i);
                            bottom = std::max(bottom, j + 1), right = std::max(right, i + 1);
                        }
                EXPECT_EQ(fill_totrect.top, top) << where;
                EXPECT_EQ(fill_totrect.left, left) << where;
                EXPECT_EQ(fill_totrect.bottom, bottom) << where;
                EXPECT_EQ(fill_totrect.right, right) << where;
                // Not keeping to the connected pixels: every pixel of the set inside the limit.
                rt_limit = lim;
                ASSERT_TRUE(zerobitset());
                fill_totrect = lim;
                find_colors_in_rt();
                for (int j = 0; j < k.h; ++j)
                    for (int i = 0; i < k.w; ++i) {
                        const bool inside_limit =
                            j >= lim.top && j < lim.bottom && i >= lim.left && i < lim.right;
                        EXPECT_EQ(tbit(fill_bitset + size_t(j) * size_t(fill_bitrowbytes), i),
                                  inside_limit && in(i, j))
                            << where << " at " << i << "," << j;
                    }
                EXPECT_EQ(fill_totrect.top, lim.top) << where;
                EXPECT_EQ(fill_totrect.right, lim.right) << where;
            }
            disposebitset();
            dispose_picture(c);
            c = nullptr;
        }
    }
    wand_color_in_set = nullptr;
    wand_cell_table = nullptr;
}

TEST_F(SeedFill, TheWandDoesNotLeakAcrossDiagonalsAndSeesALayerAsItsVisibleColour) {
    match_type = kMatchWand;
    wand_color_in_set = blue_in_band;
    // A staircase of set pixels touching only at their corners: each is an area of its own.
    Canvas(4, 4);
    std::vector<UInt32> px(16, 0x00000000u);
    for (int i = 0; i < 4; ++i) px[size_t(i) * 4 + size_t(i)] = 0x00000040u;
    Put(c, px);
    const Bits one = Search(false, 1, 1, Rect{0, 0, 4, 4});
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(one[size_t(j)][size_t(i)], i == 1 && j == 1 ? 1 : 0);
    disposebitset();
    dispose_picture(c);
    // A layer's transparent pixels are searched as white, its opaque ones as their colour.
    c = make_picture(1, 6, "", 0x00FFFFFF, false);
    l = make_picture_scrap(1, 6, 0xFF000000);
    pb_buffer = c;
    pb_picture = l;
    Put(l, {0x00000040u, 0x00000045u, 0xFF000040u, 0x00000040u, 0x000000FFu, 0x00000030u});
    fill_visible_layer = true;
    EXPECT_EQ(Search(false, 0, 0, Rect{0, 0, 1, 6})[0], (std::vector<int>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Search(false, 3, 0, Rect{0, 0, 1, 6})[0], (std::vector<int>{0, 0, 0, 1, 0, 0}));
    wand_color_in_set = nullptr;
}

}  // namespace
