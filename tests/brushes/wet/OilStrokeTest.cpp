// Oil strokes from end to end through the engine's entries: paint, grain and impasto depth laid
// by quads between the brush edges, clicks, straight lines, reversals, undo, and pictures of the
// colour and of the lit depth for a person to look at.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brushes/library/ComputedBrushControls.h"
#include "brushes/wet/CDigitalOilTool.h"
#include "tests/brushes/computed/ComputedFixture.h"

namespace {

// At full cover ink() gives 765 - 160 - 48 - 16 = 541 for this colour, so the bounds of 50, 100
// and 200 in the tests ask for partial cover only.
constexpr UInt32 kInk = 0x00A03010;

// A paper of the tests' own: pits every few pixels.
void test_grain(SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
    // The low three bits of row and column choose the value: the first two rows and columns of
    // each 8 by 8 cell give 60, the rest 250. Using column + i keeps the pattern in phase wherever
    // a run starts: row 2 from column 7 gives 250, 60, 60.
    for (SInt16 i = 0; i < count; ++i)
        out[i] = UInt8((((row & 7) < 2) || (((column + i) & 7) < 2)) ? 60 : 250);
}

// Adds a depth plane and an oil variant to ComputedDocument. Points go in as (h, v), but ink() and
// depth() take the row first, so a stroke through (250, 150) is checked at ink(150, 250).
class OilStroke : public ComputedDocument {
protected:
    void SetUp() override {
        ComputedDocument::SetUp();
        // The plane is filled with 0x8000, the level the depth checks take as flat canvas. A fatal
        // failure in SetUp keeps the test body from running, so no test uses a null tool.
        ASSERT_TRUE(picture_database::new_database(lay->dd, lay, kWidth, kHeight, 0x8000, 0, false,
                                                   0, 0));
        host.depth_valid = true;
        glbFunc.grain_get = test_grain;
        glbFunc.pb_get_tmap_dd = [](picture*, SInt32, SInt32) { return 0x8000u; };
        BrushDefinition& b = host.bdef;
        b.dab_type = 26;
        b.radius = 10;
        b.min_radius_fraction = 1;
        b.boost = 1;
        b.opacity = 1;
        b.grain = 0.8f;
        b.depth = 1;
        b.z_drawing_mask = 3;
        b.oil_load = 1;
        b.oil_wetness = 0.5f;
        b.oil_viscosity = 0.5f;
        b.oil_blend = 0.5f;
        b.oil_bristling = 0.5f;
        b.oil_clumpiness = 0.25f;
        b.oil_trailoff = 1;
        b.oil_profile = 2;
        b.radius_animator = b.angle_animator = b.opacity_animator = b.grain_animator = 1;
        b.depth_animator = 1;
        host.fore_rgb_color = kInk;
        // The variant and the colour are filled in before the brush is initialised and updated. A
        // test that changes them later has to call rendered_brush_update() again, as the channel
        // mask test does.
        CBrushInit();
        rendered_brush_update();
        // The static_cast is not checked at run time, so it holds only while the variant above
        // makes an oil tool current; the assertion catches null alone.
        tool = static_cast<CDigitalOilTool*>(host.fBrushGlobals->current);
        ASSERT_NE(tool, nullptr);
    }
    void TearDown() override {
        // Cleared here as well as in the test that sets it, so the straight-line style cannot
        // outlive a test that stops early.
        glbFunc.get_draw_style_brush_value = nullptr;
        ComputedDocument::TearDown();
    }
    // Coordinates become 16.16 fixed point: 1.5 is stored as 98304. They must stay below 32768 in
    // size to fit SInt32.
    void stroke(const std::vector<std::pair<double, double>>& points) {
        std::vector<BrushSavePnt> path;
        for (auto [h, v] : points)
            path.push_back({SInt32(h * 65536), SInt32(v * 65536), 0, 0x10000, 0, 0, 0, 0});
        StrokeParams params{};
        StructuredCloneParams clone{};
        run_stroke(path, params, clone);
    }
    // Gives a point each step pixels from the start, and the end itself only if a step falls on
    // it: 60 to 440 by 3 ends at 438. The two ends must differ, since a length of 0 would divide 0
    // by 0.
    static std::vector<std::pair<double, double>> line(double x0, double y0, double x1, double y1,
                                                        double step = 3) {
        std::vector<std::pair<double, double>> out;
        const double l = std::hypot(x1 - x0, y1 - y0);
        for (double d = 0; d <= l; d += step) out.push_back({x0 + (x1 - x0) * d / l, y0 + (y1 - y0) * d / l});
        return out;
    }
    UInt32 depth(short row, short col) { return pixel(lay->dd, row, col); }
    // How far a pixel is from white, summed over the channels.
    int ink(short row, short col) {
        const UInt32 p = rgb(row, col);
        return 765 - int((p >> 16) & 0xFF) - int((p >> 8) & 0xFF) - int(p & 0xFF);
    }
    // The depth plane lit from the upper left, as grey.
    void keep_lit_depth(const char* name) {
        IPictureDatabase* lit = RIP_instance()->CreatePictureDatabase(kWidth, kHeight, 0, 0, 0, 0);
        std::vector<UInt32> above(kWidth), here(kWidth), out(kWidth);
        // Row 0 and column 0 have no neighbour above or to the left to take a slope from, so both
        // loops start at 1 and out[0] stays 0.
        for (short r = 1; r < kHeight; ++r) {
            RIP_pb_get(lay->dd, short(r - 1), 0, kWidth, above.data());
            RIP_pb_get(lay->dd, r, 0, kWidth, here.data());
            for (short c = 1; c < kWidth; ++c) {
                // Flat depth gives grey 160. A pixel 20 above both its left and upper neighbours
                // has slope 40 and gives 200; the clamp keeps steep edges within a byte.
                const int slope = (int(here[c]) - int(here[c - 1])) + (int(here[c]) - int(above[c]));
                out[c] = UInt32(std::clamp(160 + slope, 0, 255)) * 0x010101u;
            }
            RIP_pb_put(lit, r, 0, kWidth, out.data());
        }
        keep_png(lit, name);
        lit->dispose_database();
    }
    // Borrowed from the host's brush globals in SetUp; the fixture does not delete it.
    CDigitalOilTool* tool = nullptr;
};

TEST_F(OilStroke, AStrokeLaysPaintAndDepthAlongItsPathAndCanBeUndone) {
    stroke(line(60, 150, 440, 150));
    EXPECT_GT(tool->fDabCount, 20);
    // Across the stroke: paint where the brush went, none beyond its radius.
    EXPECT_GT(ink(150, 250), 200);
    // Row 145 is 5 pixels off the path, inside the radius of 10. Rows 130 and 170 are 20 off, and
    // columns 20 and 480 lie 40 beyond the ends.
    EXPECT_GT(ink(145, 300), 100);
    EXPECT_EQ(ink(130, 250), 0);
    EXPECT_EQ(ink(170, 250), 0);
    EXPECT_EQ(ink(150, 20), 0);
    EXPECT_EQ(ink(150, 480), 0);
    // The colour is the brush's: red leads, blue trails.
    const UInt32 mid = rgb(150, 250);
    EXPECT_GT((mid >> 16) & 0xFF, mid & 0xFF);
    // Impasto: the paint stands above the flat canvas on the path and nowhere else.
    EXPECT_GT(depth(150, 250), 0x8000u);
    EXPECT_EQ(depth(120, 250), 0x8000u);
    // Every touched tile was saved for undo, colour and depth.
    bool colour_saved = false, depth_saved = false;
    // The loop would pass with no touches at all, so the two flags also require at least one touch
    // of each plane.
    for (const auto& t : host.touches) {
        EXPECT_TRUE(t.save);
        colour_saved |= t.db == lay->pd;
        depth_saved |= t.db == lay->dd;
    }
    EXPECT_TRUE(colour_saved && depth_saved);
    keep_png(lay->pd, "oil-stroke");
    keep_lit_depth("oil-stroke-depth");
    // Writes the saved copies back row by row, plane 0 to colour and plane 2 to depth. It comes
    // after the pictures are kept, because it wipes the stroke; white and flat afterwards show
    // that the copies were taken before any paint.
    std::vector<UInt32> row(kWidth);
    for (short r = 0; r < kHeight; ++r) {
        RIP_pb_get(copies.planes[0], r, 0, kWidth, row.data());
        RIP_pb_put(lay->pd, r, 0, kWidth, row.data());
        RIP_pb_get(copies.planes[2], r, 0, kWidth, row.data());
        RIP_pb_put(lay->dd, r, 0, kWidth, row.data());
    }
    EXPECT_EQ(ink(150, 250), 0);
    EXPECT_EQ(depth(150, 250), 0x8000u);
}

TEST_F(OilStroke, AClickPaintsOneSoftDabAheadOfThePoint) {
    // A lone point has no path to follow, so the dab count stays 0 although paint is laid.
    stroke({{200, 100}});
    EXPECT_EQ(tool->fDabCount, 0);
    // The distance is measured from the click at row 100, column 200. The window's far corner is
    // about 35 away, so paint there would break the limit of 25.
    int painted = 0, far = 0;
    for (short r = 80; r < 120; ++r)
        for (short c = 180; c < 230; ++c) {
            if (ink(r, c) == 0) continue;
            ++painted;
            far = std::max(far, int(std::hypot(r - 100.0, c - 200.0)));
        }
    EXPECT_GT(painted, 30);
    EXPECT_LT(far, 25);
}

TEST_F(OilStroke, AReversalClosesTheChainFlipsTheRowAndPaintsBack) {
    std::vector<std::pair<double, double>> there = line(100, 200, 300, 200);
    // The way back runs one row lower and ends left of the start, so the path turns round at
    // column 300.
    std::vector<std::pair<double, double>> back = line(300, 201, 150, 201);
    there.insert(there.end(), back.begin(), back.end());
    // Read before the stroke, since only a change counts: the stroke must flip the side an odd
    // number of times.
    const bool flip = tool->fSideFlip;
    stroke(there);
    EXPECT_NE(tool->fSideFlip, flip);
    EXPECT_GT(ink(200, 200), 100);
    EXPECT_GT(ink(200, 285), 50);
    EXPECT_EQ(ink(200, 320), 0);
    keep_png(lay->pd, "oil-reversal");
}

TEST_F(OilStroke, StraightLinesAndTightTurns) {
    // With the hook answering 1, two points alone must give a whole line. It falls 10 rows over
    // 200 columns, so column 150 lies on row 55 and column 240 on row 59.5.
    glbFunc.get_draw_style_brush_value = [] { return SInt16(1); };
    stroke({{50, 50}, {250, 60}});
    EXPECT_GT(ink(55, 150), 100);
    EXPECT_GT(ink(59, 240), 100);
    EXPECT_FALSE(tool->fFirstDabPending);
    glbFunc.get_draw_style_brush_value = nullptr;
    // A V whose turn is tighter than the brush: the inside of the turn is filled, nothing folds.
    std::vector<std::pair<double, double>> v = line(300, 60, 360, 230, 2);
    // At row 120 this leg is near column 399, so the check at column 395 lies within the brush.
    std::vector<std::pair<double, double>> up = line(362, 230, 420, 60, 2);
    v.insert(v.end(), up.begin(), up.end());
    stroke(v);
    EXPECT_GT(ink(225, 360), 100);
    EXPECT_GT(ink(120, 395), 50);
    keep_png(lay->pd, "oil-lines-and-turns");
}

TEST_F(OilStroke, QuadsAtAndBeyondThePicturesEdgesStayInside) {
    // The path crosses column 500 at row 150, which is why the check at column 499 expects paint
    // from a brush centred beyond it.
    stroke(line(480, 20, 520, 280));  // across the right edge
    stroke(line(-60, 100, -20, 200));  // wholly left of the picture
    for (const auto& t : host.touches) {
        EXPECT_GE(t.col, 0);
        EXPECT_LE(t.col, 2);
    }
    EXPECT_GT(ink(150, 499), 0);
    // Emptied so that the last check sees only the quad drawn directly below, whose corners all
    // lie left of column 0.
    host.touches.clear();
    tool->SetUpStroke(lay, doc, nullptr);
    tool->P3 = {-50, 10, 0, 0, 0};
    tool->P4 = {-50, 30, 0, 0, 0};
    tool->DrawQuad(tool->P3, tool->P4, {-30, 10, 0, 0, 0}, {-30, 30, 0, 0, 0});
    EXPECT_TRUE(host.touches.empty());
}

TEST_F(OilStroke, AChannelMaskTakesThePaintInsteadOfTheLayer) {
    static IPictureDatabase* gMask;
    // A static can be named in the lambda without a capture. The database is 125 wide, yet mask
    // column 200 is read from it: RIP_pb_get_mask counts mask columns, not the database's own.
    gMask = RIP_instance()->CreatePictureDatabase(125, kHeight, 0, 0, 0, 0);
    glbFunc.get_mask_database = [](mask_entry*) { return gMask; };
    int entry = 0;
    // The hook above ignores the entry it is given and answers gMask.
    host.main_drawing_mask = reinterpret_cast<mask_entry*>(&entry);
    host.mask_kind = 2;
    host.fore_rgb_color = 0x00FFFFFF;  // a white brush raises the mask
    rendered_brush_update();
    stroke(line(100, 100, 300, 100));
    const auto mask = [&](short r, short c) {
        UInt32 w = 0;
        RIP_pb_get_mask(gMask, r, c, 1, &w, 2, false);
        return (w >> 16) & 0xFF;
    };
    EXPECT_GT(mask(100, 200), 100u);
    EXPECT_EQ(mask(140, 200), 0u);
    EXPECT_EQ(ink(100, 200), 0);  // the layer is not painted
    // The host and the hook let go of the mask before it is disposed, and before the local entry
    // goes out of scope.
    host.main_drawing_mask = nullptr;
    glbFunc.get_mask_database = nullptr;
    gMask->dispose_database();
}

TEST(OilQuads, RowsHistoryAndIntersections) {
    CRenderedQuad q;
    // Extents are left, right, top, bottom. Row 1 of the line info is y = 6 and spans x 12 to 15,
    // both ends included.
    q.SetExtents(10, 20, 5, 8);
    q.SetLineInfo(0, 5, 10, 19);  // row 0 never counts
    q.SetLineInfo(1, 6, 12, 15);
    EXPECT_FALSE(q.IsRendered(12, 5));
    EXPECT_TRUE(q.IsRendered(12, 6));
    EXPECT_TRUE(q.IsRendered(15, 6));
    EXPECT_FALSE(q.IsRendered(16, 6));
    EXPECT_FALSE(q.IsRendered(12, 8));
    q.SetPoints({0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {0, 1, 0, 0, 0});
    CColorMixTabletPoint x;
    EXPECT_TRUE(q.SelfIntersect({5, -5, 0, 0, 0}, {5, 5, 0, 0, 0}, x));
    EXPECT_FLOAT_EQ(x.x, 5);
    EXPECT_FALSE(q.SelfIntersect({15, -5, 0, 0, 0}, {15, 5, 0, 0, 0}, x));
    EXPECT_EQ(x.x, kNoIntersection);

    CQuadArray history;
    // Index 0 is the newest, so after the reversal is pushed the quads before it are at 1 to 6;
    // filtering keeps up to 3 and drops 4.
    for (int i = 0; i < 6; ++i) {
        CRenderedQuad d;
        d.SetPoints({}, {}, {1, 0, 0, 0, 0});  // going right
        history.Push(d);
    }
    CRenderedQuad back;
    back.SetPoints({}, {}, {-1, 0, 0, 0, 0});
    history.Push(back);
    history.FilterQuads();
    EXPECT_NE(history[3], nullptr);  // the three newest before it are kept
    EXPECT_EQ(history[4], nullptr);  // older than the reversal: dropped

    // A scan line at 5 meets the diagonal at 5, one at 11 passes beyond its end, and a level edge
    // has no single crossing. The extrapolating form goes on past the end, to 20.
    EXPECT_FLOAT_EQ(RasterIntersect({0, 0, 0, 0, 0}, {10, 10, 0, 0, 0}, 5), 5);
    EXPECT_EQ(RasterIntersect({0, 0, 0, 0, 0}, {10, 10, 0, 0, 0}, 11), kNoIntersection);
    EXPECT_EQ(RasterIntersect({0, 3, 0, 0, 0}, {10, 3, 0, 0, 0}, 3), kNoIntersection);
    EXPECT_FLOAT_EQ(RasterIntersectExtrapolate({0, 0, 0, 0, 0}, {10, 10, 0, 0, 0}, 20), 20);
    EXPECT_FLOAT_EQ(CDigitalOilTool::GetSquishScale({0, 0}, {0, 10}, {0, 0}, {0, 20}), 0.55f);
}

}  // namespace
