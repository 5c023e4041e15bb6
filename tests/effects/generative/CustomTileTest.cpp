// Custom Tile: the vector shapes' grout lines, the bricks and the thickening on small
// hand-worked maps; the tiles' averages, the smoothing, a stop and a stage without memory on a
// document; its script text and token.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/MaskRestore.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/colour/VariationSources.h"
#include "effects/generative/CustomTile.h"
#include "effects/generative/TileShapes.h"
#include "effects/preview/DialogPreview.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/text/ScriptListElements.h"

namespace {

using Map = std::vector<UInt8>;

int row_bytes(int w) { return (w + 7) / 8; }
bool bit(const Map& m, int w, int x, int y) { return ct_is_bit_set(m.data() + size_t(y * row_bytes(w)), x); }

Map shape_map(TileShape shape, int w, int h, double scale, double angle) {
    Map m(size_t(row_bytes(w) * h), 0);
    VShape* s = build_vshape(shape);
    EXPECT_NE(s, nullptr);
    fill_bitset_with_vector_pattern(s, m.data(), row_bytes(w), w, h, scale, angle);
    destroy_vshape(s);
    return m;
}

// Every copy of a wide block of the lattice drawn, whether or not it touches the map: what the
// walk from the centre must reach.
Map every_copy(TileShape shape, int w, int h, double scale, double angle) {
    Map m(size_t(row_bytes(w) * h), 0);
    VShape* s = build_vshape(shape);
    // The same transforms as the drawing, so that the ends round alike.
    double t[6] = {1, 0, 0, 1, 0, 0}, turn[6], lattice[6];
    lxf_scale(t, scale + s->base_size, scale + s->base_size);
    lxf_build_rotate(turn, angle);
    lxf_lxf(t, turn, t);
    const double basis[6] = {s->a.x, s->a.y, s->b.x, s->b.y, 0, 0};
    lxf_lxf(basis, t, lattice);
    lattice[4] += w / 2;
    lattice[5] += h / 2;
    auto round = [](double v) { return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); };
    set_bit_drawing_area(m.data(), row_bytes(w), w, h);
    for (int i = -60; i <= 60; ++i)
        for (int j = -60; j <= 60; ++j) {
            DPoint cell{double(i), double(j)}, o, p, q;
            lxf_dpoint(lattice, &cell, &o);
            for (int n = 0; n < s->segment_count; ++n) {
                lxf_dpoint(t, &s->points[s->segments[n].from], &p);
                lxf_dpoint(t, &s->points[s->segments[n].to], &q);
                bit_line(round(p.x + o.x), round(p.y + o.y), round(q.x + o.x), round(q.y + o.y));
            }
        }
    destroy_vshape(s);
    return m;
}

int set_bits(const Map& m, int w, int h) {
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) n += bit(m, w, x, y);
    return n;
}

}  // namespace

TEST(TileShapes, SquaresOfScaleTenDrawLinesEveryElevenPixelsThroughTheCentre) {
    const int w = 40, h = 30;
    const Map m = shape_map(TileShape::Square, w, h, 10, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(bit(m, w, x, y), (x - 20) % 11 == 0 || (y - 15) % 11 == 0) << x << "," << y;
}

TEST(TileShapes, TheWalkFromTheCentreReachesEveryCopyThatTouchesTheMap) {
    struct Case {
        TileShape shape;
        int w, h;
        double scale, angle;
    } cases[] = {
        {TileShape::Square, 64, 48, 10, 0},      {TileShape::Square, 64, 48, 7, 33},
        {TileShape::Hexagon, 70, 50, 10, 0},     {TileShape::Hexagon, 70, 50, 10, 30},
        {TileShape::Triangle, 60, 40, 6, 180},   {TileShape::Cross, 80, 60, 5, 17},
        {TileShape::Twelve, 90, 70, 4, 0},       {TileShape::TwelveSplit, 90, 70, 4, 45},
        {TileShape::Hexagon, 5, 60, 10, 0},  // narrower than one cell
        {TileShape::Cross, 3, 3, 20, 90},
    };
    for (const Case& c : cases) {
        const Map walked = shape_map(c.shape, c.w, c.h, c.scale, c.angle);
        EXPECT_EQ(walked, every_copy(c.shape, c.w, c.h, c.scale, c.angle))
            << int(c.shape) << " " << c.w << "x" << c.h << " angle " << c.angle;
        EXPECT_GT(set_bits(walked, c.w, c.h), 0) << int(c.shape);
    }
}

TEST(TileShapes, HexagonsOfScaleTenHaveTwelvePixelSidesPointedOnTopUnlessTurnedThirtyDegrees) {
    const int w = 80, h = 80;
    const Map upright = shape_map(TileShape::Hexagon, w, h, 10, 0);
    // The copy at the centre: (0, 0), (6 root 3, 6), (6 root 3, 18), (0, 24) from (40, 40).
    for (auto [x, y] : {std::pair{40, 40}, {50, 46}, {50, 58}, {40, 64}, {50, 52}})
        EXPECT_TRUE(bit(upright, w, x, y)) << x << "," << y;
    // A vertical side runs from 46 to 58 at x 50; the top is a point, no flat row.
    int top_run = 0;
    for (int x = 30; x < 50; ++x) top_run += bit(upright, w, x, 40);
    EXPECT_LE(top_run, 3);
    EXPECT_FALSE(bit(upright, w, 45, 52)) << "inside a tile";
    // Turned by 30 degrees the sides that were vertical lie flat: a row of about 12 pixels.
    const Map turned = shape_map(TileShape::Hexagon, w, h, 10, 30);
    int longest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0, run = 0; x < w; ++x) {
            run = bit(turned, w, x, y) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    EXPECT_GE(longest, 11);
    EXPECT_LE(longest, 14);
}

TEST(TileShapes, TheSplitTwelveSidedTilingAddsLinesOnlyInsideTheOther) {
    const int w = 90, h = 90;
    const Map plain = shape_map(TileShape::Twelve, w, h, 6, 0);
    const Map split = shape_map(TileShape::TwelveSplit, w, h, 6, 0);
    int more = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (bit(plain, w, x, y)) {
                ASSERT_TRUE(bit(split, w, x, y)) << x << "," << y;
            }
            more += bit(split, w, x, y) && !bit(plain, w, x, y);
        }
    EXPECT_GT(more, 20);
}

TEST(TileShapes, ThickeningGrowsEachBitIntoASquareOnWholeBytes) {
    struct Case {
        int thickness, lo, hi;  // a line at x widens to x - lo .. x + hi
    } cases[] = {{1, 0, 0}, {2, 0, 1}, {3, 1, 1}, {4, 1, 2}, {9, 4, 4}};
    const int w = 30, h = 20;
    for (const Case& c : cases) {
        Map m(size_t(row_bytes(w) * h), 0);
        for (int y = 0; y < h; ++y) ct_set_bit(m.data() + size_t(y * row_bytes(w)), 15);  // a line at x 15
        ct_set_bit(m.data() + size_t(10 * row_bytes(w)), 3);                            // a dot at (3, 10)
        ASSERT_TRUE(grow_bit_image_square(m.data(), h, row_bytes(w), c.thickness));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool line = x >= 15 - c.lo && x <= 15 + c.hi;
                const bool dot = x >= 3 - c.lo && x <= 3 + c.hi && y >= 10 - c.lo && y <= 10 + c.hi;
                ASSERT_EQ(bit(m, w, x, y), line || dot) << "thickness " << c.thickness << " at " << x << "," << y;
            }
    }
}

namespace {

char gEditArea;
std::vector<std::pair<short, short>> gAlerts;
int gRows = 0;
int gStopAt = -1;
constexpr UInt8 kPaper = 200;
bool gCloneSource = false;

constexpr UInt32 kLeft = 0x00204060, kRight = 0x00C0A080;

class CustomTile : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        gAlerts.clear();
        gRows = 0;
        gStopAt = -1;
        DocumentServices s{};
        install_selection_document_services(s);
        s.wk_fraction = [](float) { return gRows++ == gStopAt || aborted; };
        install_document_services(&s);
        install_channel_undo_services();
        EffectServices e;
        e.stop_alert = [](short list, short index) -> short {
            gAlerts.emplace_back(list, index);
            return 1;
        };
        install_effect_services(&e);
        VariationServices v;
        // Paper below the threshold along the column 30 alone.
        v.grain = [](SInt16, SInt16 column, SInt16 count, UInt8* out) {
            for (SInt16 i = 0; i < count; ++i) out[i] = column + i == 30 ? 10 : kPaper;
        };
        v.clone_source_exists = [] { return gCloneSource; };
        // A clone source black along the column 30 and white elsewhere.
        v.clone_lum = [](SInt16, SInt16 column, SInt16 count, UInt32* out) {
            for (SInt16 i = 0; i < count; ++i) out[i] = column + i == 30 ? 0 : 0xFFFFFF;
        };
        install_variation_services(&v);
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_custom_tile();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        ct_settings = CustomTileSettings{};
        // Two halves of different colours, each with a small ripple the averages even out.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, (x < 30 ? kLeft : kRight) + UInt32((x + y) % 3));
    }
    void TearDown() override {
        TestResetAllocationFailures();
        aborted = false;
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        install_variation_services(nullptr);
        install_effect_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v & 0xFFFFFF;
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(Get(x, y));
        return out;
    }
    // The mean of the colours of the columns [from, to) of the fixture.
    static UInt32 Mean(int from, int to) {
        UInt32 r = 0, g = 0, b = 0, n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = from; x < to; ++x) {
                const UInt32 c = (x < 30 ? kLeft : kRight) + UInt32((x + y) % 3);
                r += c >> 16 & 0xFF;
                g += c >> 8 & 0xFF;
                b += c & 0xFF;
                ++n;
            }
        return (r / n) << 16 | (g / n) << 8 | (b / n);
    }
    void PaperOneLine(bool grout, int passes) {
        ct_settings.using_source = kTilePaper;
        ct_settings.use_grout = grout;
        ct_settings.grout_color = 0x00FF0000;
        ct_settings.passes = passes << 16;
    }
    static constexpr int H = 24, W = 60;
    canvas* doc = nullptr;
};

}  // namespace

TEST_F(CustomTile, BricksAreAnchoredToTheOriginWithJointsOfAlternateCoursesHalfABrickApart) {
    const int w = 40, h = 20;
    const Rect area{3, 5, short(3 + h), short(5 + w)};
    Map m(size_t(row_bytes(w) * h), 0);
    ASSERT_TRUE(ct_draw_bitset(doc, area, m.data(), kTileBricks));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int ay = y + 3, ax = x + 5;
            const bool joint = ay % 12 < 6 ? ax % 12 == 0 : (ax + 6) % 12 == 0;
            ASSERT_EQ(bit(m, w, x, y), ay % 6 == 0 || joint) << ax << "," << ay;
        }
}

TEST_F(CustomTile, EachTileTakesTheAverageOfItsPixelsAndTheGroutItsColour) {
    // Each source below its threshold along the column 30 alone.
    user_mask* m = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(m, nullptr);
    for (short y = 0; y < H; ++y)
        for (short x = 0; x < W; ++x) {
            const UInt8 v = x == 30 ? 0 : 255;
            RIP_pb_put_mask_packed(m->pixels, y, x, 1, &v);
        }
    mask_list_reset();
    struct Case {
        short source;
        bool grout;
    } cases[] = {{kTilePaper, true}, {kTilePaper, false}, {kTileClone, true}, {short(kTileFirstChannel + 1), true}};
    for (const Case& c : cases) {
        PaperOneLine(c.grout, 0);
        ct_settings.using_source = c.source;
        gCloneSource = c.source == kTileClone;
        const std::vector<UInt32> before = Pixels();
        EXPECT_EQ(RecordedTokens([] { do_custom_tile(true); }), std::vector<short>{kCustomTileToken}) << c.source;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const UInt32 worked = x == 30 ? (c.grout ? 0x00FF0000u : before[size_t(y * W + x)])
                                              : x < 30 ? Mean(0, 30) : Mean(31, W);
                ASSERT_EQ(Get(x, y), worked) << x << "," << y << " source " << c.source << " grout " << c.grout;
            }
        EXPECT_TRUE(doc->changed);
        EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kCustomTileToken);
        undo(false);
        EXPECT_EQ(Pixels(), before) << "one undo step takes it all back";
    }
    gCloneSource = false;
}

// The clone source's rows go out as they are measured, their grout in the grout colour, before
// the grout pass paints the (thickened) grout again: without a selection, or through a
// selection that takes every pixel whole, the grout simply has its colour; through a soft
// selection (every mask byte 128) the grout pixels are blended towards it twice.
TEST_F(CustomTile, TheCloneSourcesRowsGoOutAsTheyAreMeasuredBeforeTheGroutPass) {
    constexpr UInt32 kGrout = 0x00FF0000u;
    for (UInt32 mask : {0u, 128u}) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                Put(x, y, mask << 24 | ((x < 30 ? kLeft : kRight) + UInt32((x + y) % 3)));
        const bool soft = mask != 0;
        doc->selection_flags[kSelSelectionActive] = soft;
        doc->selection_flags[kSelMaskWithoutPaths] = soft;
        doc->selection_state = 0;
        doc->mask_rect = doc->selection_rect = {0, 0, H, W};
        std::vector<UInt32> before(size_t(H) * W);
        for (int y = 0; y < H; ++y)
            RIP_pb_get(doc->pd, short(y), 0, W, before.data() + size_t(y) * W);
        PaperOneLine(true, 0);
        ct_settings.using_source = kTileClone;
        ct_settings.grout_color = kGrout;
        gCloneSource = true;
        do_custom_tile(true);
        gCloneSource = false;
        for (int y = 0; y < H; ++y) {
            // The grout colour blended over the pixel through its selection byte, once per pass.
            const UInt32 old = before[size_t(y) * W + 30];
            UInt32 once = kGrout, twice = kGrout;
            mask_restore(&once, &old, 1);
            mask_restore(&twice, &once, 1);
            const UInt32 worked = soft ? twice & 0x00FFFFFFu : kGrout;
            ASSERT_EQ(Get(30, y), worked) << "row " << y << " mask " << mask;
            if (soft) {
                ASSERT_NE(twice & 0x00FFFFFFu, once & 0x00FFFFFFu);
            }
        }
        undo(false);
    }
    doc->selection_flags[kSelSelectionActive] = 0;
    doc->selection_flags[kSelMaskWithoutPaths] = 0;
}

// Channel entry 0 is the document itself: its pixels' own fourth bytes are the values.
TEST_F(CustomTile, ChannelEntryZeroTakesTheDocumentsOwnFourthBytes) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            UInt32 v = 0;
            RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
            Put(x, y, (v & 0xFFFFFF) | (x == 30 ? 0u : 0xFF000000u));
        }
    mask_list_reset();
    ASSERT_TRUE(ct_source_exists(kTileFirstChannel));
    PaperOneLine(true, 0);
    ct_settings.using_source = kTileFirstChannel;
    EXPECT_EQ(RecordedTokens([] { do_custom_tile(true); }), std::vector<short>{kCustomTileToken});
    EXPECT_EQ(ct_settings.using_source, kTileFirstChannel) << "the source stays";
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(Get(x, y), x == 30  ? 0x00FF0000u
                                 : x < 30 ? Mean(0, 30)
                                          : Mean(31, W))
                << x << "," << y;
    undo(false);
}

// A document whose own layer kind reads as a group is left alone.
TEST_F(CustomTile, ADocumentWhoseKindReadsAsAGroupIsLeftAlone) {
    const std::vector<UInt32> before = Pixels();
    const short kind = doc->kind;
    doc->kind = kCruiserGroup;
    EXPECT_TRUE(RecordedTokens([] { do_custom_tile(true); }).empty());
    doc->kind = kind;
    EXPECT_EQ(Pixels(), before);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

namespace {
constexpr int kSnakeH = 120, kSnakeW = 240;
}  // namespace

// One tile that winds up and down through the picture in a strip a column wide has more runs
// than the span list holds: it is filled a second time, whole and in its one colour, and the
// list never grows past its 5,000.
TEST_F(CustomTile, ATileOfMoreThan5000RunsIsFilledAgainInItsOneColour) {
    dispose_undo_queue(&doc->undo_queue);
    canvas::main_buffer = nullptr;
    doc->edit_area = nullptr;
    dispose_picture(doc);
    doc = make_picture(kSnakeH, kSnakeW, "", 0xFFFFFFFF, false);
    ASSERT_NE(doc, nullptr);
    doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
    doc->view_rect = {0, 0, kSnakeH, kSnakeW};
    canvas::main_buffer = doc;
    VariationServices v = variation_services();
    // Grout on the odd columns, open at the top into the next strip for columns 1, 5, 9 and
    // so on and at the bottom for 3, 7, 11: the even columns join into one winding strip.
    v.grain = [](SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
        for (SInt16 i = 0; i < count; ++i) {
            const int x = column + i;
            const bool open = (row == 0 && x % 4 == 1) || (row == kSnakeH - 1 && x % 4 == 3);
            out[i] = x % 2 == 1 && !open && x < kSnakeW - 1 ? 10 : 200;
        }
    };
    install_variation_services(&v);
    UInt64 red = 0, count = 0;
    for (int y = 0; y < kSnakeH; ++y)
        for (int x = 0; x < kSnakeW; ++x) {
            const UInt32 c = UInt32((x * 7 + y) & 0xFF) << 16 | 0x2040;
            RIP_pb_put(doc->pd, short(y), short(x), 1, &c);
            const bool open = (y == 0 && x % 4 == 1) || (y == kSnakeH - 1 && x % 4 == 3);
            if (!(x % 2 == 1 && !open && x < kSnakeW - 1)) red += c >> 16, ++count;
        }
    PaperOneLine(true, 0);
    ct_settings.grout_color = 0x000000FF;
    perform_custom_tile(doc, Rect{0, 0, short(kSnakeH), short(kSnakeW)}, false);
    const UInt32 tile = UInt32(red / count) << 16 | 0x2040;
    for (int y = 0; y < kSnakeH; ++y)
        for (int x = 0; x < kSnakeW; ++x) {
            const bool open = (y == 0 && x % 4 == 1) || (y == kSnakeH - 1 && x % 4 == 3);
            const bool grout = x % 2 == 1 && !open && x < kSnakeW - 1;
            UInt32 got = 0;
            RIP_pb_get(doc->pd, short(y), short(x), 1, &got);
            ASSERT_EQ(got & 0xFFFFFF, grout ? 0x0000FFu : tile) << x << "," << y;
        }
    EXPECT_EQ(custom_tile_longest_span_list(), 5000u);
}

TEST_F(CustomTile, AnAreaWithoutGroutIsOneTileAndNoCloneSourceMeansNoGrout) {
    for (short source : {short(kTilePaper), short(kTileClone)}) {
        ct_settings.using_source = source;
        ct_settings.threshold = 5 << 16;  // even the paper's line lies above it
        ct_settings.passes = 0;
        do_custom_tile(true);
        for (int y = 0; y < H; y += 5)
            for (int x = 0; x < W; x += 7) ASSERT_EQ(Get(x, y), Mean(0, W)) << source << " " << x << "," << y;
        undo(false);
    }
}

TEST_F(CustomTile, SmoothingClosesTheGroutWithoutItAndSoftensItWithIt) {
    for (bool grout : {false, true}) {
        PaperOneLine(grout, 2);
        ct_settings.radius = 2 << 16;
        do_custom_tile(true);
        const UInt32 left = Mean(0, 30), right = Mean(31, W);
        for (int y = 0; y < H; ++y) {
            const UInt32 v = Get(30, y);
            for (int shift : {16, 8, 0}) {
                const UInt32 a = left >> shift & 0xFF, b = right >> shift & 0xFF, m = v >> shift & 0xFF;
                if (!grout) {
                    // Only the tiles' colours, weighted alike from both sides.
                    ASSERT_GE(m, std::min(a, b)) << y;
                    ASSERT_LE(m, std::max(a, b)) << y;
                }
            }
            const UInt32 red = v >> 16 & 0xFF, mid = ((left >> 16 & 0xFF) + (right >> 16 & 0xFF)) / 2;
            if (grout) {
                // The red line shows through, softened: redder than the tiles' mean, no longer bare.
                ASSERT_NE(v, 0x00FF0000u) << y;
                ASSERT_GT(red, mid + 8) << y;
            } else {
                ASSERT_NEAR(int(red), int(mid), 16) << "both sides weigh alike at row " << y;
            }
            ASSERT_EQ(Get(29, y), left) << "tiles stay " << y;
            ASSERT_EQ(Get(31, y), right) << "tiles stay " << y;
        }
        undo(false);
    }
}

TEST_F(CustomTile, AStopOrAStageWithoutMemoryLeavesThePictureAndRecordsNothing) {
    PaperOneLine(true, 2);
    const std::vector<UInt32> before = Pixels();
    struct Case {
        int stop_at;
        const char* fail_stage;  // the allocations refused, or none
    } cases[] = {{3, nullptr},
                 {H + 4, nullptr},
                 {-1, "custom tile map"},
                 {-1, "custom tile drawing"},
                 {-1, "custom tile fill"},
                 {-1, "custom tile smoothing"}};
    for (const Case& c : cases) {
        gRows = 0;
        gStopAt = c.stop_at;
        gAlerts.clear();
        doc->changed = false;
        if (c.fail_stage) TestSetAllocationFailure(c.fail_stage);
        EXPECT_TRUE(RecordedTokens([] { do_custom_tile(true); }).empty()) << c.stop_at << " " << c.fail_stage;
        TestResetAllocationFailures();
        EXPECT_EQ(Pixels(), before) << c.stop_at << " " << c.fail_stage;
        EXPECT_TRUE(emptyqueue(&doc->undo_queue)) << c.stop_at << " " << c.fail_stage;
        EXPECT_FALSE(doc->changed);
        EXPECT_FALSE(aborted);
        using Alerts = std::vector<std::pair<short, short>>;
        EXPECT_EQ(gAlerts, (c.fail_stage ? Alerts{{1, 11}} : Alerts{})) << c.stop_at << " " << c.fail_stage;
    }
}

// The run's two stages show their progress under their own titles: the tile fill once, the
// smoothing once a pass.
TEST_F(CustomTile, TheFillAndEachSmoothingPassShowTheirProgressTitles) {
    static std::vector<std::string> titles;
    titles.clear();
    DocumentServices s = document_services();
    s.get_index_string = [](unsigned char* out, short list, short index) { GetIndString(out, list, index); };
    s.wk_start = [](const unsigned char* title) { titles.emplace_back(reinterpret_cast<const char*>(title + 1), title[0]); };
    install_document_services(&s);
    do_custom_tile(true);
    EXPECT_EQ(titles, (std::vector<std::string>{"Custom Tile", "Smoothing the grout", "Smoothing the grout"}));
}

TEST_F(CustomTile, ItsScriptTextReadsBackAndItsTokenPlaysToTheSamePixels) {
    struct Case {
        const char* line;
        const char* text;  // the token printed, or null when the line is refused
    } cases[] = {
        {"custom_tile using 2 red1 10 green1 20 blue1 30 use_grout 1 blur_radius 3 blur_passes 1 thickness 2 "
         "brick_width 12 brick_height 6 angle 30 scale 12.5 threshold 200",
         "custom_tile using 2 red1 10 green1 20 blue1 30 use_grout 1 blur_radius 3 blur_passes 1 thickness 2 "
         "brick_width 12 brick_height 6 angle 30.0 scale 12.5 threshold 200\n"},
        // Values beyond the bounds are held to them.
        {"custom_tile using 50 red1 300 green1 0 blue1 0 use_grout 3 blur_radius 0 blur_passes 9 thickness 30 "
         "brick_width 1 brick_height 500 angle 200 scale 0 threshold 0",
         "custom_tile using 42 red1 255 green1 0 blue1 0 use_grout 1 blur_radius 1 blur_passes 5 thickness 20 "
         "brick_width 2 brick_height 100 angle 180.0 scale  1.0 threshold 1\n"},
        {"custom_tile using 2 red1 10 green1 20 blue1 30", nullptr},
        {"custom_tile using 2 red1 10 green1 20 blue1 30 use_grout 1 blur_radius 3 blur_passes 1 thickness 2 "
         "brick_width 12 brick_height 6 angle 30 scale 12.5 threshold 200 more",
         nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<UInt8> t = ToToken(c.line);
        if (!c.text) {
            EXPECT_TRUE(t.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(t.size(), 36u) << c.line;
        EXPECT_EQ(ToText(t), c.text) << c.line;
    }
    // Recorded from the settings (whole numbers rounded), printed, read back and played.
    ct_settings.using_source = kTileSquare;
    ct_settings.scale = 5 << 16;
    ct_settings.radius = 0x26666;  // 2.4
    ct_settings.passes = 0x8000;   // 0.5
    ct_settings.grout_color = 0x00112233;
    ct_settings.threshold = 200 << 16;
    const std::vector<UInt32> before = Pixels();
    session_channel* rec = Recording();
    do_custom_tile(true);
    const std::vector<UInt8> recorded = written_bytes(rec);
    token_end(rec);
    session_free(rec);
    // 2.4 is written as 2 and 0.5 as 1.
    EXPECT_EQ(recorded, ToToken("custom_tile using 3 red1 17 green1 34 blue1 51 use_grout 1 blur_radius 2 blur_passes 1 "
                                "thickness 1 brick_width 12 brick_height 6 angle 0 scale 5 threshold 200"));
    const std::vector<UInt32> direct = Pixels();
    EXPECT_NE(direct, before);
    undo(false);
    ct_settings = CustomTileSettings{};
    ASSERT_TRUE(Run(recorded, kScriptPlay));
    EXPECT_EQ(ct_settings.using_source, kTileSquare);
    EXPECT_EQ(ct_settings.threshold, 200 << 16);
    EXPECT_EQ(Pixels(), direct);
    // A token cut short is refused unplayed.
    std::vector<UInt8> cut(recorded.begin(), recorded.end() - 2);
    cut[7] = 34;
    ct_settings.using_source = kTileBricks;
    EXPECT_FALSE(Run(cut, kScriptPlay));
    EXPECT_EQ(ct_settings.using_source, kTileBricks);
}

TEST_F(CustomTile, ASelectionKeepsWhatLiesOutsideItThoughTheWorkReachesPastItsEdge) {
    // Selection byte 0 (selected) left of column 20, 255 from it on.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            UInt32 v = 0;
            RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
            Put(x, y, (v & 0x00FFFFFF) | (x < 20 ? 0u : 0xFF000000u));
        }
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    doc->selection_state = 0;
    doc->mask_rect = {0, 0, H, 20};
    doc->selection_rect = {0, 0, H, 20};
    const std::vector<UInt32> before = Pixels();
    ct_settings.passes = 2 << 16;
    do_custom_tile(true);
    int changed = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (x >= 20) ASSERT_EQ(Get(x, y), before[size_t(y * W + x)]) << x << "," << y;
            else changed += Get(x, y) != before[size_t(y * W + x)];
        }
    EXPECT_GT(changed, 20 * H / 2);
    undo(false);
    EXPECT_EQ(Pixels(), before);
}

namespace {
std::vector<script_list_element> gElements;
}  // namespace

// In the script list each of the token's eleven values is an entry at its place in the token.
TEST_F(CustomTile, ItsListEntriesFollowTheTokensValues) {
    const std::vector<UInt8> t = ToToken(
        "custom_tile using 2 red1 10 green1 20 blue1 30 use_grout 1 blur_radius 3 blur_passes 1 thickness 2 "
        "brick_width 12 brick_height 6 angle 30 scale 12.5 threshold 200");
    ASSERT_EQ(t.size(), 36u);
    gElements.clear();
    sl_elt_proc = [](script_list_element* e, short) { gElements.push_back(*e); };
    sl_index = 0;
    display_element[0] = 1;
    const bool listed = Run(t, kScriptListElements);
    const size_t whole = gElements.size();
    std::vector<UInt8> cut(t.begin(), t.end() - 2);
    cut[7] = 34;
    const bool cut_listed = Run(cut, kScriptListElements);
    sl_elt_proc = nullptr;
    ASSERT_TRUE(listed);
    EXPECT_FALSE(cut_listed) << "a token cut short is refused";
    // By their byte offsets in the token, which begins the stored script.
    const long offsets[] = {8, 10, 14, 16, 18, 20, 22, 24, 26, 30, 34};
    ASSERT_EQ(whole, std::size(offsets));
    for (size_t i = 0; i < whole; ++i) EXPECT_EQ(gElements[i].offset & 0xFFFF, offsets[i]) << i;
}

// A view at the picture's top-left corner shows the rows and columns of that view, drawn over
// the view grown by the margin: there the tiles are those of the whole picture.
TEST_F(CustomTile, ThePreviewOfAViewAtTheCornerShowsThatViewsPixels) {
    PaperOneLine(true, 0);
    const Rect area{0, 0, H, W};
    const Rect box{10, 20, 10 + 16, 20 + 40};
    ASSERT_TRUE(preview_init(nullptr, doc, &area, &box, false, false, false));
    preview_pan(1000, 1000);  // held at the top-left corner
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    ASSERT_EQ(p, doc);
    ASSERT_EQ(visible.top, 0);
    ASSERT_EQ(visible.left, 0);
    const std::vector<UInt32> before = Pixels();
    EXPECT_EQ(perform_custom_tile(doc, visible, true), RowsEnd::Done);
    EXPECT_EQ(Pixels(), before) << "the preview leaves the picture";
    const PreviewState s = preview_state();
    std::vector<UInt32> shown(s.work, s.work + size_t(s.rows) * size_t(s.columns));
    preview_term();
    do_custom_tile(true);
    for (int y = 0; y < visible.bottom; ++y)
        for (int x = 0; x < visible.right; ++x)
            ASSERT_EQ(shown[size_t(y) * size_t(s.columns) + size_t(x)] & 0xFFFFFF, Get(x, y)) << x << "," << y;
}
