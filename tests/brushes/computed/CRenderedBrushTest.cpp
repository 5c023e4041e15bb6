// The rendered brush and its texture-mapped ribbon: the bilinear warp hands every covered pixel
// its texture coordinates once; a ribbon has square ends, its mitred and rounded joins leave no
// gap and paint no pixel twice, at a right angle and at a hairpin; strokes through the engine
// into a document layer with undo, seamless copies, both passes, a missing pattern and a
// deformable head that trails the pen; the writers' profiles, the pattern's mask and the depth
// pen's limits.
#include <cmath>
#include <map>
#include <vector>

#include "brushes/computed/CBilinearWarp.h"
#include "brushes/computed/CMappedStroke.h"
#include "brushes/computed/CRenderedBrush.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/library/ComputedBrushControls.h"
#include "tests/brushes/computed/ComputedFixture.h"

namespace {

constexpr UInt32 kInk = 0x00203070;
constexpr UInt32 kBlack = 0;
constexpr UInt32 kHalfBlack = 0x00808080;  // one coat of black at half opacity over white
constexpr UInt32 kDeformable = 0x400000;

class RenderedBrush : public ComputedDocument {
protected:
    void SetUp() override {
        ComputedDocument::SetUp();
        BrushDefinition& b = host.bdef;
        b.dab_type = 13;
        b.radius = 10.0f;
        b.min_radius_fraction = 1.0f;
        b.opacity = 1.0f;
        b.resat = 1.0f;
        b.bleed = 0;
        b.profile = 3;  // linear from the edge to the centre line
        b.brush_source = 0;
        b.radius_animator = b.opacity_animator = b.resat_animator = b.bleed_animator =
            kAnimatorNone;
        host.fore_rgb_color = kInk;
        CBrushInit();
        rendered_brush_update();
    }
    CRenderedBrush* brush() { return dynamic_cast<CRenderedBrush*>(host.fBrushGlobals->current); }
    void stroke(const std::vector<CPoint2D>& points) {
        std::vector<BrushSavePnt> path;
        for (const CPoint2D& p : points)
            path.push_back({SInt32(p.x * 65536), SInt32(p.y * 65536), 0, 0x10000, 0, 0, 0, 0});
        StrokeParams params{};
        StructuredCloneParams clone{};
        run_stroke(path, params, clone);
    }
    int blue(short row, short col) { return int(rgb(row, col) & 0xFF); }
    int painted_near(double x, double y, double r) {
        int n = 0;
        for (int row = int(y - r); row <= int(y + r); ++row)
            for (int col = int(x - r); col <= int(x + r); ++col)
                if (row >= 0 && col >= 0 && row < kHeight && col < kWidth &&
                    std::hypot(col - x, row - y) <= r)
                    n += rgb(short(row), short(col)) != kWhite;
        return n;
    }
    void clear() {
        std::vector<UInt32> row(kWidth, kWhite);
        for (short r = 0; r < kHeight; ++r) RIP_pb_put(lay->pd, r, 0, kWidth, row.data());
    }
};

// Distance from q to the segment ab.
double to_segment(CPoint2D q, CPoint2D a, CPoint2D b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((q.x - a.x) * dx + (q.y - a.y) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy));
}

// Counts every pixel the warp hands over, with its texture coordinates.
struct Visits {
    std::map<std::pair<int, int>, int> count;
    std::map<std::pair<int, int>, std::pair<float, float>> uv;
    static void proc(void* owner, UInt32*, float u, float v, SInt16 x, SInt16 y, SInt16, SInt16,
                     picture*) {
        auto& self = *static_cast<Visits*>(owner);
        ++self.count[{x, y}];
        self.uv[{x, y}] = {u, v};
    }
};

TEST_F(RenderedBrush, TheWarpHandsEachPixelOfAQuadOverOnceWithItsTextureCoordinates) {
    CBilinearWarpZoziruva warp;
    warp.SetContext(reinterpret_cast<picture*>(lay), doc, nullptr, 0.1f);
    Visits visits;
    warp.SetPixelProc(&visits, Visits::proc, nullptr);
    // A parallelogram, sheared, across a tile edge (tiles are 240 wide), mapped onto the unit
    // square; then a twisted quad, which is cut into pieces.
    CPoint2D d[4] = {{200.5f, 20.25f}, {280.5f, 20.25f}, {300.5f, 60.25f}, {220.5f, 60.25f}};
    CPoint2D t[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    CRect changed;
    warp.Render(d, t, changed);
    EXPECT_EQ(warp.Depth(), 0);
    EXPECT_EQ(changed.left, 200);
    EXPECT_EQ(changed.right, 301);
    EXPECT_EQ(changed.top, 20);
    EXPECT_EQ(changed.bottom, 61);
    // Rows 21..60; each row's columns from ceiling(200.5 + (y - 20.25) / 2), 80 of them.
    EXPECT_EQ(visits.count.size(), 40u * 80u);
    for (const auto& [at, n] : visits.count) ASSERT_EQ(n, 1) << at.first << "," << at.second;
    // (250, 40): v = 19.75 / 40, u = (250 - 210.375) / 80.
    const auto [u, v] = visits.uv.at({250, 40});
    EXPECT_NEAR(u, 39.625 / 80, 1e-4);
    EXPECT_NEAR(v, 19.75 / 40, 1e-4);

    visits = Visits{};
    CPoint2D twisted[4] = {{50.3f, 100.1f}, {150.2f, 120.7f}, {60.9f, 200.4f}, {40.6f, 190.2f}};
    warp.Render(twisted, t, changed);
    EXPECT_EQ(warp.Depth(), 0);
    for (const auto& [at, n] : visits.count) ASSERT_EQ(n, 1) << at.first << "," << at.second;
    EXPECT_GT(visits.count.size(), 3000u);

    // Triangles off the picture, or with all vertices in one row after rounding up, draw
    // nothing.
    visits = Visits{};
    warp.RenderTriangle({-30, 10}, {-5, 10}, {-20, 40}, t[0], t[1], t[2], changed);
    EXPECT_TRUE(changed.Null());
    warp.RenderTriangle({10, 320}, {50, 330}, {20, 350}, t[0], t[1], t[2], changed);
    EXPECT_TRUE(changed.Null());
    warp.RenderTriangle({10, 50.2f}, {50, 50.9f}, {20, 50.5f}, t[0], t[1], t[2], changed);
    EXPECT_TRUE(visits.count.empty());
}

TEST_F(RenderedBrush, AStrokeIsDrawnOneStepLateWithSquareEndsAndTheProfileAcross) {
    ASSERT_NE(brush(), nullptr);
    // A click adds no segment.
    stroke({{100.3f, 150.4f}});
    EXPECT_EQ(painted_near(100, 150, 40), 0);
    // The first stroke's segment starts at half a pixel wide: one stroke before the measured
    // one sets the radius.
    stroke({{20.3f, 30.4f}, {60.3f, 30.4f}});
    stroke({{100.3f, 150.4f}, {300.3f, 150.4f}});
    // Columns 101..300, rows 141..160.
    EXPECT_EQ(rgb(150, 100), kWhite);
    EXPECT_NE(rgb(150, 101), kWhite);
    EXPECT_NE(rgb(150, 300), kWhite);
    EXPECT_EQ(rgb(150, 301), kWhite);
    EXPECT_EQ(rgb(140, 200), kWhite);
    EXPECT_NE(rgb(141, 200), kWhite);
    EXPECT_NE(rgb(160, 200), kWhite);
    EXPECT_EQ(rgb(161, 200), kWhite);
    // Linear across: 5.4 pixels from the centre of a radius of 10 the cover is 0.46.
    EXPECT_NEAR(blue(145, 200), 255 + (0x70 - 255) * 0.46, 1.5);
    EXPECT_NEAR(blue(150, 200), 255 + (0x70 - 255) * 0.96, 1.5);
    // The stroke's tiles were saved for undo before they were painted.
    ASSERT_FALSE(host.touches.empty());
    for (const auto& t : host.touches) EXPECT_TRUE(t.save);
    EXPECT_EQ(pixel(copies.planes[0], 150, 200) & 0x00FFFFFF, kWhite);
    EXPECT_TRUE(brush()->Stroke() == nullptr);
    keep_png(lay->pd, "rendered-straight");
}

TEST_F(RenderedBrush, JoinsAtARightAngleAndAHairpinLeaveNoGapAndNoOverlap) {
    // A flat profile at half opacity: a pixel painted twice is darker than one coat.
    host.bdef.profile = 6;
    const float r = 12.5f;  // 12 and the flat profile's half pixel
    struct Turn {
        const char* name;
        CPoint2D a, b;
        double angle;  // degrees, clockwise on the screen
    };
    for (const Turn& turn : {Turn{"right-angle", {60.3f, 80.6f}, {260.3f, 80.6f}, 90},
                             Turn{"hairpin", {200.3f, 120.6f}, {400.3f, 120.6f}, 170}}) {
        SCOPED_TRACE(turn.name);
        clear();
        const double a = turn.angle * M_PI / 180;
        const CPoint2D c(turn.b.x + float(150 * std::cos(a)), turn.b.y + float(150 * std::sin(a)));
        std::unique_ptr<CMappedStroke> s(
            CMappedStroke::Create(reinterpret_cast<picture*>(lay), doc, nullptr));
        CPixel black;
        black.Put(kBlack);
        CRect changed;
        s->RenderLine(turn.a, turn.b, 12, 12, 0.5f, 0.5f, black, black, changed);
        EXPECT_TRUE(changed.Null());
        s->RenderLine(turn.b, c, 12, 12, 0.5f, 0.5f, black, black, changed);
        EXPECT_FALSE(changed.Null());
        s->RenderLineEnd(changed);
        int inside = 0;
        for (int y = int(turn.b.y) - 45; y <= int(turn.b.y) + 45; ++y)
            for (int x = int(turn.b.x) - 45; x <= int(turn.b.x) + 45; ++x) {
                const CPoint2D q{float(x), float(y)};
                const double d = std::min(to_segment(q, turn.a, turn.b), to_segment(q, turn.b, c));
                const UInt32 p = rgb(short(y), short(x));
                if (d < r - 1.5) {
                    ASSERT_EQ(p, kHalfBlack) << x << "," << y;
                    ++inside;
                } else if (d > r + 1) {
                    ASSERT_EQ(p, kWhite) << x << "," << y;
                }
            }
        EXPECT_GT(inside, 1000);
        keep_png(lay->pd, (std::string("rendered-join-") + turn.name).c_str());
    }
}

TEST_F(RenderedBrush, ColourAndDepthPassesPaintTheSamePixelsAndEdgesRepeatOnTheOtherSide) {
    ASSERT_TRUE(picture_database::new_database(lay->dd, lay, kWidth, kHeight, 0x8000, 0, false,
                                               0, 0));
    host.depth_valid = true;
    host.bdef.z_drawing_mask = 3;
    host.bdef.depth = 0.5f;
    stroke({{20.3f, 30.4f}, {60.3f, 30.4f}});
    stroke({{100.3f, 150.4f}, {180.3f, 170.4f}, {260.3f, 150.4f}});
    for (short row = 130; row < 190; ++row)
        for (short col = 90; col < 280; ++col) {
            UInt32 d = 0;
            RIP_pb_get(lay->dd, row, col, 1, &d);
            // The faintest edge pixels take colour but too little depth to show.
            if (d != 0x8000u) {
                ASSERT_NE(rgb(row, col), kWhite) << row << "," << col;
            }
            if (blue(row, col) < 240) {
                ASSERT_NE(d, 0x8000u) << row << "," << col;
            }
        }
    host.bdef.z_drawing_mask = 1;

    // On a seamless picture a ribbon down the left edge is drawn again at the right.
    doc->pattern_flag = 1;
    doc->pattern_type = 1;
    stroke({{3.3f, 200.4f}, {3.3f, 240.4f}, {3.3f, 280.4f}});
    EXPECT_NE(rgb(240, 10), kWhite);
    EXPECT_NE(rgb(240, 0), kWhite);
    EXPECT_NE(rgb(240, 495), kWhite);
    EXPECT_EQ(rgb(240, 490), kWhite);
    EXPECT_EQ(rgb(240, 20), kWhite);
    doc->pattern_flag = 0;
    keep_png(lay->pd, "rendered-depth-and-wrap");
}

TEST_F(RenderedBrush, APatternSourceWithoutAPatternPaintsTheBrushColour) {
    host.bdef.brush_source = 3;
    host.bdef.profile = 6;
    stroke({{20.3f, 30.4f}, {60.3f, 30.4f}});
    stroke({{100.3f, 150.4f}, {200.3f, 150.4f}});
    EXPECT_EQ(rgb(150, 150), kInk);
    // A source the variant reader never writes paints the brush colour too.
    host.bdef.brush_source = 9;
    stroke({{100.3f, 250.4f}, {200.3f, 250.4f}});
    EXPECT_EQ(rgb(250, 150), kInk);
}

TEST_F(RenderedBrush, ADeformableHeadTrailsThePen) {
    // A quarter circle of radius 100 about (250, 250) from (150, 250) up to (250, 150).
    std::vector<CPoint2D> arc;
    for (int i = 0; i < 60; ++i) {
        const double t = M_PI / 2 * i / 59;
        arc.push_back({float(250 - 100 * std::cos(t)), float(250 - 100 * std::sin(t))});
    }
    host.use_application_resources();
    BrushDefinition& b = host.bdef;
    b.radius = 6.0f;
    b.dm_fanness = 0.1f;
    b.dm_roundness = 1.0f;
    b.dm_profile = 0;
    b.dm_length = 3.0f;
    b.dm_rigidity = 0.5f;
    b.dm_friction = 0.5f;
    b.dm_height_min = 0.5f;
    stroke(arc);
    const int rigidEnd = painted_near(250, 150, 6), rigid = painted_near(250, 200, 200);
    keep_png(lay->pd, "rendered-rigid");
    clear();
    b.behavior_flags |= kDeformable;
    rendered_brush_update();
    ASSERT_NE(brush(), nullptr);
    stroke(arc);
    keep_png(lay->pd, "rendered-deformable");
    const int bent = painted_near(250, 200, 200);
    EXPECT_GT(bent, rigid / 4);
    EXPECT_LT(painted_near(250, 150, 6), rigidEnd);
    EXPECT_NE(bent, rigid);
}

}  // namespace

namespace {

UInt32 gPatternPixel = 0;
UInt32 flat_pattern(picture*, SInt32, SInt32) { return gPatternPixel; }

// One straight ribbon of radius 10 along row 150.4 from column 100.3 to 300.3.
class RibbonWriters : public RenderedBrush {
protected:
    void ribbon(float opacity = 1) {
        std::unique_ptr<CMappedStroke> s(
            CMappedStroke::Create(reinterpret_cast<picture*>(lay), doc, nullptr));
        CPixel black;
        black.Put(kBlack);
        CRect changed;
        s->RenderLine({100.3f, 150.4f}, {300.3f, 150.4f}, 10, 10, opacity, opacity, black, black,
                      changed);
        s->RenderLineEnd(changed);
    }
};

TEST_F(RibbonWriters, ProfilesShapeTheCoverAcrossTheRibbon) {
    // Water colour: a dark rim and nothing on the centre line.
    host.bdef.profile = 5;
    ribbon();
    EXPECT_LT(blue(141, 200), 128);
    EXPECT_EQ(rgb(150, 200), kWhite);
    EXPECT_GT(blue(149, 200), 200);
    clear();
    // Trapezoid (10.5 wide each side): whole cover but for the outermost pixel rows.
    host.bdef.profile = 6;
    ribbon();
    for (short row = 141; row <= 159; ++row) EXPECT_EQ(rgb(row, 200), kBlack) << row;
    for (short row : {140, 160}) {
        EXPECT_NE(rgb(row, 200), kBlack) << row;
        EXPECT_NE(rgb(row, 200), kWhite) << row;
    }
}

TEST_F(RibbonWriters, APatternWithMaskPaintsWhereThePatternIsClear) {
    host.bdef.profile = 6;
    host.bdef.brush_source = 4;
    host.clone_source = reinterpret_cast<picture*>(lay);
    glbFunc.pb_get_tmap_alpha = flat_pattern;
    gPatternPixel = 0xFF0000FF;  // opaque: masked off
    ribbon();
    EXPECT_EQ(rgb(150, 200), kWhite);
    gPatternPixel = 0x000000FF;  // clear: painted whole
    ribbon();
    EXPECT_EQ(rgb(150, 200), 0x0000FFu);
    host.clone_source = nullptr;
}

TEST_F(RibbonWriters, TheDepthPenRaisesOrLowersHeightsAndSaturates) {
    BrushStateRec state;
    state.depth_8_8 = 0x4000;  // a quarter
    UInt32 depth[3] = {0xABCD0000u | 65530u, 0x12340000u | 100u, 5u};
    UInt32 under[3] = {0xFF000000u, 0x80000000u, 0};
    UInt8 cover[3] = {255, 255, 0};
    VectorBrushMessage m{};
    m.flags = 1;
    m.count = 3;
    m.coverage = cover;
    m.depth = depth;
    m.mask = under;
    local_vp_pen(&m, &state);
    EXPECT_EQ(depth[0], 0xABCD0000u | 65535u);  // held at the top, high half kept
    EXPECT_EQ(depth[1] & 0xFFFF, 100u + ((0x4000u * 257 * 255) >> 15));
    EXPECT_EQ(depth[1] >> 16, 0x1234u);
    EXPECT_EQ(depth[2], 5u);  // no cover, no change
    // Lowering, scaled by the inverse of the underlying alpha: never below 0.
    host.bdef.z_drawing_mask |= 8;
    m.flags = 3;
    cover[2] = 255;
    local_vp_pen(&m, &state);
    EXPECT_EQ(depth[0], 0xABCD0000u | 65535u);  // alpha 255: nothing taken
    EXPECT_EQ(depth[2], 0u);
}

}  // namespace
