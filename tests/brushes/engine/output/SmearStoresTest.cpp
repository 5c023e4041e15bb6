// The stores that move the picture's own pixels, against a small picture of the tests' own whose
// every read and write is recorded: where each comb and drop sample is taken, what the pixels
// become, the seeded random change, and that every read of a dab comes before its first write.
#include <map>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/output/SmearStores.h"
#include "core/CRandom.h"
#include "tests/support/platform/TickClock.h"
#include "tests/brushes/engine/EngineTestHost.h"
#include "tests/brushes/engine/output/TestPens.h"

namespace {

constexpr SInt16 kW = 20, kH = 10;
constexpr UInt32 kInterpolated = 0x00ABCDEF;

// Red rises by 10 a column, green by 10 a row.
UInt32 base_pixel(int x, int y) { return UInt32(10 * x) << 16 | UInt32(10 * y) << 8 | 0x40; }

struct FakePicture {
    std::vector<UInt32> colour, depth, selection;
    struct Event {
        char kind;  // 'r' row read, 'p' pixel, 'i' interpolated, 'w' row write, 't' touch
        SInt16 plane;
        SInt32 h, v;
        picture* from = nullptr;
    };
    std::vector<Event> events;
    bool pattern = false;  // its samples wrap: the stores fetch each one by itself
    bool samples_by_place = false;  // interpolated samples vary with their place
    Rect touched{0, 0, 0, 0};
    SInt16 touch_kind = -1;

    FakePicture() : colour(kW * kH), depth(kW * kH), selection(kW * kH, 0xFF000000u) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                colour[y * kW + x] = base_pixel(x, y);
                depth[y * kW + x] = UInt32(100 * x + y);
            }
    }
    std::vector<UInt32>& plane(SInt16 p) { return p == 4 ? depth : p == 5 ? selection : colour; }
    UInt32& at(int x, int y) { return colour[y * kW + x]; }
    int first(char kind) const {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].kind == kind) return int(i);
        return -1;
    }
    int last_read() const {
        int last = -1;
        for (size_t i = 0; i < events.size(); ++i)
            if (std::string("rpi").find(events[i].kind) != std::string::npos) last = int(i);
        return last;
    }
    std::vector<Event> fetches() const {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == 'p' || e.kind == 'i') out.push_back(e);
        return out;
    }
};
FakePicture* F = nullptr;

SInt16 get_row(picture*, PictureLayerType p, SInt16 row, SInt16 col, SInt16 n, UInt32* out) {
    F->events.push_back({'r', p, col, row});
    for (SInt16 i = 0; i < n; ++i)
        out[i] = col + i >= 0 && col + i < kW ? F->plane(p)[row * kW + col + i] : 0;
    return 0;
}
SInt16 put_row(picture*, PictureLayerType p, SInt16 row, SInt16 col, SInt16 n, UInt32* in) {
    F->events.push_back({'w', p, col, row});
    for (SInt16 i = 0; i < n; ++i) F->plane(p)[row * kW + col + i] = in[i];
    return 0;
}
SInt16 get_pixel(picture* from, PictureLayerType p, UInt32* out, SInt16 h, SInt16 v) {
    F->events.push_back({'p', p, h, v, from});
    *out = F->plane(p)[std::clamp<int>(v, 0, kH - 1) * kW + std::clamp<int>(h, 0, kW - 1)];
    return 0;
}
// An interpolated sample that tells every 16.16 place from every other.
UInt32 sample_at(SInt32 h, SInt32 v) { return UInt32(h) * 2654435761u ^ UInt32(v) * 40503u; }
SInt16 get_interp(picture*, PictureLayerType p, UInt32* out, SInt32 h, SInt32 v) {
    F->events.push_back({'i', p, h, v});
    *out = p == 4 ? 0x1234 : F->samples_by_place ? sample_at(h, v) : kInterpolated;
    return 0;
}
bool get_pattern(picture* p, SInt16*, SInt16*) { return reinterpret_cast<FakePicture*>(p)->pattern; }
SInt16 touch_rect(Rect* r, picture*, SInt16 kind) {
    F->events.push_back({'t', kind, r->left, r->top});
    F->touched = *r;
    F->touch_kind = kind;
    return 0;
}

UInt8 red(UInt32 p) { return UInt8(p >> 16); }
UInt8 green(UInt32 p) { return UInt8(p >> 8); }
UInt8 blue(UInt32 p) { return UInt8(p); }

class SmearStores : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        F = &fake;
        host.picture_width = kW;
        host.picture_height = kH;
        host.clone_buf_height() = 8;
        host.clone_buf_width() = 8;
        allocate_brush_buffers();
        glbFunc.zvtGetPictureRow = get_row;
        glbFunc.zvtPutPictureRow = put_row;
        glbFunc.zvtGetPicturePixel = get_pixel;
        glbFunc.zvtGetPicturePixelInterp = get_interp;
        glbFunc.zvtTouchRect = touch_rect;
        glbFunc.get_pattern = get_pattern;
        host.stroke_direc = 0;       // along the rows, to the right
        host.cur_radius = 0x40000;   // 4 pixels
        host.BSR.grain = 0x10000;
        host.BSR.mask_mode = 1;
        set_brush_state_opacity(0x10000);
        set_brush_state_cur_color(0x00102030);
    }
    void TearDown() override {
        F = nullptr;
        EngineTest::TearDown();
    }
    // One row of three pixels at columns 8, 9 and 10 of row 5.
    void dab(BrushStoreProc store, std::vector<UInt8> coverage = {255, 128, 0}) {
        TestPen pen(1, SInt16(coverage.size()), 0, 1);
        for (size_t i = 0; i < coverage.size(); ++i) pen_coverage(pen.header())[i] = coverage[i];
        store(pen.header(), Point{5, 9}, nullptr, pic(), &host.BSR);
    }
    picture* pic() { return reinterpret_cast<picture*>(&fake); }
    void reads_come_before_writes() {
        ASSERT_GE(fake.first('w'), 0);
        EXPECT_LT(fake.first('t'), fake.first('w'));
        EXPECT_LT(fake.last_read(), fake.first('w'));
    }
    FakePicture fake;
};

TEST_F(SmearStores, CombMixesEachPixelWithTheTwoSamplesAlongTheStroke) {
    fake.pattern = true;           // each sample fetched by itself, so that its place is seen
    fake.at(8, 5) |= 0x7F000000u;  // a mask byte, kept
    dab(comb_store);
    reads_come_before_writes();
    EXPECT_EQ(fake.touch_kind, 0);
    EXPECT_EQ(fake.touched.left, 8);
    EXPECT_EQ(fake.touched.right, 11);
    // Full coverage reaches grain x radius (4 pixels) each way, half coverage half as far; a
    // pixel without coverage would mix nothing in, so it samples nothing.
    const std::vector<std::pair<int, int>> want{{4, 12}, {7, 11}};
    const auto fetched = fake.fetches();
    ASSERT_EQ(fetched.size(), 4u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fetched[2 * i].h, want[i].first) << i;
        EXPECT_EQ(fetched[2 * i + 1].h, want[i].second) << i;
        EXPECT_EQ(fetched[2 * i].v, 5);
    }
    // Worked by hand: red (40 + 120 + 80 + 2) / 3 = 80, doubled about 128 gives 32; green and
    // blue fall to 0; full coverage and opacity take the combed colour.
    EXPECT_NEAR(red(fake.at(8, 5)), 32, 1);
    EXPECT_EQ(green(fake.at(8, 5)), 0);
    EXPECT_EQ(blue(fake.at(8, 5)), 0);
    EXPECT_EQ(fake.at(8, 5) >> 24, 0x7Fu);
    // Half coverage goes half way: red 90 toward 52, green 50 toward 0, blue 64 toward 0.
    EXPECT_NEAR(red(fake.at(9, 5)), 71, 1);
    EXPECT_NEAR(green(fake.at(9, 5)), 25, 1);
    EXPECT_NEAR(blue(fake.at(9, 5)), 32, 1);
    EXPECT_EQ(fake.at(10, 5), base_pixel(10, 5));
}

TEST_F(SmearStores, CombStoresWaitForTheStrokeToHaveADirection) {
    host.stroke_direc = 0x640000;
    for (BrushStoreProc store : {comb_store, clone_comb_store, drop_store, drop_depth_store}) {
        dab(store);
        EXPECT_TRUE(fake.events.empty());
    }
}

// Opacity 0 keeps mode 1 as it was; inside (2) and outside (3) the selection pixels are pulled
// from behind by their mask weight, whatever the opacity, and never where the mask shuts them.
TEST_F(SmearStores, CombInsideAndOutsideTheSelectionMovesByTheMaskNotTheOpacity) {
    set_brush_state_opacity(0);
    dab(comb_store, {255, 255});
    EXPECT_EQ(fake.at(8, 5), base_pixel(8, 5));
    EXPECT_EQ(fake.at(9, 5), base_pixel(9, 5));

    struct Case {
        SInt8 mode;
        UInt32 mask8, mask9;  // mask bytes of columns 8 and 9
        bool moves8, moves9;
    } cases[] = {{2, 255, 0, true, false}, {3, 255, 0, false, true}};
    for (const Case& c : cases) {
        fake = FakePicture();
        host.BSR.mask_mode = c.mode;
        fake.at(8, 5) |= c.mask8 << 24;
        fake.at(9, 5) |= c.mask9 << 24;
        dab(comb_store, {255, 255});
        const auto fetched = fake.fetches();
        ASSERT_EQ(fetched.size(), 1u) << int(c.mode);
        EXPECT_EQ(fetched[0].kind, 'i');
        // The full weight 255 x 255 reaches 4 pixels less 1/65536 behind the pixel's centre.
        EXPECT_EQ(fetched[0].h, (c.moves8 ? 8 : 9) * 65536 + 32768 - 262143);
        EXPECT_EQ(fetched[0].v, 5 * 65536 + 32768);
        EXPECT_EQ(fake.at(8, 5), c.moves8 ? (kInterpolated | c.mask8 << 24) : (base_pixel(8, 5) | c.mask8 << 24));
        EXPECT_EQ(fake.at(9, 5), c.moves9 ? (kInterpolated | c.mask9 << 24) : (base_pixel(9, 5) | c.mask9 << 24));
    }
}

// The clone comb takes its two samples from the clone source at the same places, and nothing
// without a source.
TEST_F(SmearStores, TheCloneCombSamplesTheCloneSource) {
    dab(clone_comb_store);
    EXPECT_TRUE(fake.events.empty());
    FakePicture source;
    source.pattern = true;  // each sample fetched by itself, so that its source is seen
    host.clone_source = reinterpret_cast<picture*>(&source);
    dab(clone_comb_store);
    const auto fetched = fake.fetches();
    ASSERT_EQ(fetched.size(), 4u);  // the two covered pixels' pairs
    for (const auto& e : fetched) EXPECT_EQ(e.from, host.clone_source);
    EXPECT_EQ(fetched[0].h, 4);
    EXPECT_EQ(fetched[1].h, 12);
    reads_come_before_writes();
    host.clone_source = nullptr;
}

TEST_F(SmearStores, RandomChangesWorkedByHand) {
    struct Case {
        UInt8 c, g;
        SInt32 s, G, want;
    } cases[] = {
        {255, 255, 0x12345, 0x10000, 125},  // t = 32454 >> 8 = 126; (126 x 65536 + 18 - 32768) >> 16
        {255, 0, 0, 0x10000, -130},         // t = -32896 >> 8 = -129
        {0, 0, 0x12345, 0, -1},             // no grain amount: the dither alone, 18 - 32768
        {0, 0, 0x08000000, 0, 0},           // ... 32768 - 32768
    };
    for (const Case& c : cases) EXPECT_EQ(random_store_delta(c.c, c.g, c.s, c.G), c.want) << c.s;
}

// Seeded from the tick count for every dab: the same tick gives the same noise, and each pixel
// moves every channel by the change its own step of the generator gives.
TEST_F(SmearStores, RandomStoreSeedsItsNoiseFromTheTickCount) {
    host.BSR.grain = 0x8000;
    TestSetTickCount(4321);
    dab(random_store, {255, 200, 0});
    SInt32 s = 4321;
    for (int x = 8; x <= 10; ++x) {
        s = MinStdStep(s);
        const UInt8 c = x == 8 ? 255 : x == 9 ? 200 : 0;
        const SInt32 d = random_store_delta(c, 255, s, 0x8000);
        const UInt32 was = base_pixel(x, 5);
        EXPECT_EQ(int(red(fake.at(x, 5))), std::clamp(int(red(was)) + d, 0, 255)) << x;
        EXPECT_EQ(int(blue(fake.at(x, 5))), std::clamp(int(blue(was)) + d, 0, 255)) << x;
    }
    reads_come_before_writes();
    const std::vector<UInt32> first = fake.colour;
    fake = FakePicture();
    dab(random_store, {255, 200, 0});
    EXPECT_EQ(fake.colour, first);
    TestUseRealClock();
}

// Each drop pulls a pixel from behind it along the stroke: the hard drops from the nearest whole
// pixel, the others interpolated from the pixel's centre; the grain drops weigh by the grain.
TEST_F(SmearStores, DropsSampleBehindEachPixelByMethod) {
    struct Case {
        SInt16 pen_type;
        bool interpolated;
        SInt32 full, half;  // the sample's h for coverage 255 and 128 at column 9
    } cases[] = {{17, true, 360449, 491006},
                 {25, true, 360449, 491007},
                 {26, false, 5, 7},
                 {27, false, 5, 7}};
    set_brush_state_opacity(0);
    for (const Case& c : cases) {
        host.bdef.pen_type = c.pen_type;
        for (UInt8 cov : {UInt8(255), UInt8(128)}) {
            fake = FakePicture();
            fake.pattern = true;  // each sample fetched by itself, so that its place is seen
            TestPen pen(1, 1, 0, 0);
            pen_coverage(pen.header())[0] = cov;
            drop_store(pen.header(), Point{5, 9}, nullptr, pic(), &host.BSR);
            const auto fetched = fake.fetches();
            ASSERT_EQ(fetched.size(), 1u) << c.pen_type;
            EXPECT_EQ(fetched[0].kind, c.interpolated ? 'i' : 'p') << c.pen_type;
            EXPECT_EQ(fetched[0].h, cov == 255 ? c.full : c.half) << c.pen_type << " " << int(cov);
            EXPECT_EQ(fetched[0].v, c.interpolated ? 5 * 65536 + 32768 : 5) << c.pen_type;
            // Without opacity the sample moves in untinted.
            const UInt32 want = c.interpolated ? kInterpolated : base_pixel(cov == 255 ? 5 : 7, 5);
            EXPECT_EQ(fake.at(9, 5), want) << c.pen_type;
            reads_come_before_writes();
        }
    }
}

// The nearest-pixel samples come from the rows a dab reads once; they are the pixels each
// sample fetched by itself gives, on both planes, on a slant, and past the picture's edges
// (where the samples are fetched by themselves again).
TEST_F(SmearStores, NearestSamplesFromTheDabsRowsAreThoseFetchedOneByOne) {
    struct Case {
        const char* name;
        BrushStoreProc store;
        SInt16 pen_type;
    } cases[] = {{"comb", comb_store, 2},         {"clone comb", clone_comb_store, 2},
                 {"hard drop", drop_store, 26},   {"hard grain drop", drop_store, 27},
                 {"hard depth drop", drop_depth_store, 26}};
    host.stroke_direc = 0x8000;  // half a radian: the samples move across rows too
    set_brush_state_opacity(0x8000);
    FakePicture source;
    host.clone_source = reinterpret_cast<picture*>(&source);
    for (const Case& c : cases) {
        host.bdef.pen_type = c.pen_type;
        for (const Point at : {Point{4, 9}, Point{1, 1}, Point{8, 18}}) {
            std::vector<UInt32> planes[2][2];
            size_t one_by_one[2] = {0, 0};
            for (int by_itself = 0; by_itself < 2; ++by_itself) {
                fake = FakePicture();
                fake.pattern = source.pattern = by_itself != 0;
                TestPen pen(5, 5, 2, 2);
                for (int i = 0; i < 25; ++i) pen_coverage(pen.header())[i] = UInt8(40 + 9 * i);
                c.store(pen.header(), at, nullptr, pic(), &host.BSR);
                planes[by_itself][0] = fake.colour;
                planes[by_itself][1] = fake.depth;
                for (const auto& e : fake.events) one_by_one[by_itself] += e.kind == 'p';
            }
            EXPECT_EQ(planes[0][0], planes[1][0]) << c.name << " at " << at.h << "," << at.v;
            EXPECT_EQ(planes[0][1], planes[1][1]) << c.name << " at " << at.h << "," << at.v;
            EXPECT_GT(one_by_one[1], 0u) << c.name;
            EXPECT_LT(one_by_one[0], one_by_one[1]) << c.name << " at " << at.h << "," << at.v;
        }
    }
    host.clone_source = nullptr;
}

// Weighed by coverage alone, every comb and drop pixel is the one worked from the rule for
// that pixel by itself (displacement from its own weight, each sample from the unchanged
// picture, the nearest edge pixel past it, or interpolated from the pixel's centre), with or
// without the dab's rows and tint, for dabs inside the picture, over its edges and corners, and
// coverage from 0 up, a gap in a row's coverage, and a displacement too large to work out in 32
// bits.
TEST_F(SmearStores, CombAndDropPixelsAreThoseOfTheRuleForEachPixel) {
    struct Case {
        const char* name;
        BrushStoreProc store;
        SInt16 pen_type;
        SInt32 direction, opacity;
        bool gap = false;
        SInt32 radius = 0x40000;
    } cases[] = {{"comb", comb_store, 2, 0x8000, 0x8000},
                 {"comb backward", comb_store, 2, 0x30000, 0x10000},
                 {"hard drop", drop_store, 26, 0x8000, 0x8000},
                 {"untinted hard drop", drop_store, 26, 0x30000, 0},
                 {"drop", drop_store, 17, 0x8000, 0x8000},
                 {"untinted drop", drop_store, 17, 0x30000, 0},
                 {"drop with a gap", drop_store, 17, 0x8000, 0x8000, true},
                 {"far drop", drop_store, 17, 0x20000, 0x8000, false, 0xC80000}};
    for (const Case& c : cases) {
        host.bdef.pen_type = c.pen_type;
        host.stroke_direc = c.direction;
        host.cur_radius = c.radius;
        set_brush_state_opacity(c.opacity);
        SInt32 dx = 0, dy = 0;
        smear_offsets(host.BSR.grain, host.cur_radius, c.direction, 65280.0, &dx, &dy);
        const UInt32 opacity = UInt32(host.BSR.opacity_257), colour = host.BSR.cur_color;
        const bool comb = c.pen_type == 2;
        for (const Point at : {Point{4, 9}, Point{1, 1}, Point{8, 18}, Point{0, 10}})
            for (bool rows : {true, false}) {
                fake = FakePicture();
                fake.pattern = !rows;
                fake.samples_by_place = true;
                const FakePicture before = fake;
                auto pixel = [&](SInt32 h, SInt32 v) { return before.colour[std::clamp(v, 0, kH - 1) * kW + std::clamp(h, 0, kW - 1)]; };
                TestPen pen(5, 5, 2, 2);
                for (int i = 0; i < 25; ++i)
                    pen_coverage(pen.header())[i] = UInt8(i == 12           ? 255
                                                          : c.gap && i == 7 ? 0
                                                                            : 11 * i);
                c.store(pen.header(), at, nullptr, pic(), &host.BSR);
                std::vector<UInt32> want = before.colour;
                for (int r = 0; r < 5; ++r)
                    for (int k = 0; k < 5; ++k) {
                        const SInt32 x = at.h - 2 + k, y = at.v - 2 + r;
                        if (x < 0 || x >= kW || y < 0 || y >= kH) continue;
                        const UInt32 cov = pen_coverage(pen.header())[r * 5 + k], P = pixel(x, y);
                        const SInt32 a = SInt32(SInt64(dx) * SInt32(cov * 256) / 65536);
                        const SInt32 b = SInt32(SInt64(dy) * SInt32(cov * 256) / 65536);
                        UInt32& out = want[y * kW + x];
                        if (comb) {
                            const UInt32 f = std::min<UInt32>(opacity * cov, 0xFFFF);
                            const SInt32 x16 = x * 65536 + 32768, y16 = y * 65536 + 32768;
                            const UInt32 A = pixel((x16 - a) >> 16, (y16 - b) >> 16), B = pixel((x16 + a) >> 16, (y16 + b) >> 16);
                            UInt32 combed = 0;
                            for (int shift = 0; shift < 24; shift += 8) {
                                const int q = (int((A >> shift) & 0xFF) + int((B >> shift) & 0xFF) + int((P >> shift) & 0xFF) + 2) / 3;
                                combed |= UInt32(std::clamp(2 * q - 128, 0, 255)) << shift;
                            }
                            out = (P & 0xFF000000u) | mix_colors(P, combed, UInt16(f));
                        } else if (cov != 0) {
                            const UInt32 s = c.pen_type == 17
                                                 ? sample_at(x * 65536 + 32768 - a, y * 65536 + 32768 - b)
                                                 : pixel((x * 65536 - a + 32768) >> 16, (y * 65536 - b + 32768) >> 16);
                            const UInt32 result = opacity ? (s & 0xFF000000u) | mix_colors(s, colour, UInt16(std::min<UInt32>(opacity * cov, 0xFFFF))) : s;
                            out = (P & 0xFF000000u) | (result & 0x00FFFFFFu);
                        }
                    }
                EXPECT_EQ(fake.colour, want) << c.name << " at " << at.h << "," << at.v << (rows ? " from the rows" : "");
            }
    }
    host.cur_radius = 0x40000;
}

TEST_F(SmearStores, DropTintsTowardTheColourAndKeepsOrCopiesTheMaskByte) {
    host.bdef.pen_type = 26;
    fake.at(5, 5) |= 0x40000000u;  // the sample's mask byte
    fake.at(9, 5) |= 0x10000000u;  // the pixel's own
    fake.at(10, 5) = 0x00112233u;
    dab(drop_store, {0, 255, 0});
    // Full coverage and opacity: almost exactly the current colour; the pixel keeps its mask byte.
    EXPECT_NEAR(red(fake.at(9, 5)), 0x10, 1);
    EXPECT_NEAR(green(fake.at(9, 5)), 0x20, 1);
    EXPECT_NEAR(blue(fake.at(9, 5)), 0x30, 1);
    EXPECT_EQ(fake.at(9, 5) >> 24, 0x10u);
    EXPECT_EQ(fake.at(10, 5), 0x00112233u);  // no coverage, never changed
    // On a transparency layer the sample's mask byte comes too.
    fake = FakePicture();
    fake.at(5, 5) |= 0x40000000u;
    host.BSR.write_transparency = 1;
    set_brush_state_opacity(0);
    dab(drop_store, {0, 255});
    EXPECT_EQ(fake.at(9, 5), fake.at(5, 5));
}

// A dab past the picture's left edge inside a selection takes the selection of the columns it
// changes; the depth drop reads and writes the depth plane untinted, touching colour and depth.
TEST_F(SmearStores, DropReadsTheSelectionOfTheColumnsItChanges) {
    host.bdef.pen_type = 26;
    host.BSR.mask_mode = 2;
    host.BSR.masked_target = 1;
    fake.selection[5 * kW + 0] = 0;            // column 0 shut
    fake.selection[5 * kW + 1] = 0xFF000000u;  // column 1 open
    TestPen pen(1, 4, 0, 2);                   // columns -1 .. 2
    drop_store(pen.header(), Point{5, 1}, nullptr, pic(), &host.BSR);
    bool read_selection = false;
    for (const auto& e : fake.events)
        if (e.kind == 'r' && e.plane == 5) {
            read_selection = true;
            EXPECT_EQ(e.h, 0);
        }
    EXPECT_TRUE(read_selection);
    EXPECT_EQ(fake.at(0, 5), base_pixel(0, 5));
    EXPECT_NE(fake.at(1, 5), base_pixel(1, 5));

    fake = FakePicture();
    host.BSR.mask_mode = 1;
    host.bdef.pen_type = 17;
    dab(drop_depth_store, {0, 255});
    EXPECT_EQ(fake.touch_kind, 4);
    EXPECT_EQ(fake.depth[5 * kW + 9], 0x1234u);
    EXPECT_EQ(fake.at(9, 5), base_pixel(9, 5));
    for (const auto& e : fake.events) EXPECT_EQ(e.kind == 't' ? 4 : e.plane, 4);
}

}  // namespace
