// Deformable strokes through the engine into a document layer: the bristles of camel hair, flat
// and knife heads paint where their simulated tips go (late, trailing the pen round a curve),
// compared with the rigid stroke of the same variant; the dab adapter moves the dab to the tip;
// the ghost window follows the head. Each stroke is written as a picture.
#include <cmath>
#include <vector>

#include "brushes/computed/CBristleBrush.h"
#include "brushes/deformable/CDeformableMedia.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/deformable/CMacGhostWindow.h"
#include "brushes/library/ComputedBrushControls.h"
#include "platform/cg/CGContext.h"
#include "tests/brushes/computed/ComputedFixture.h"

namespace {

constexpr UInt32 kInk = 0x00203070;
constexpr UInt32 kDeformable = 0x400000;

class DeformableStrokes : public ComputedDocument {
protected:
    void SetUp() override {
        ComputedDocument::SetUp();
        host.use_application_resources();
        BrushDefinition& b = host.bdef;
        b.radius = 8.0f;
        b.min_radius_fraction = 1.0f;
        b.feature_size = 1.0f;
        b.opacity = 1.0f;
        b.resat = 1.0f;
        b.bleed = b.damping = b.jitter = 0;
        b.boost = 1.0f;  // a ten-point ramp and a solve every few points
        b.bristle_random_size = b.bristle_random_volume = 0;
        b.radius_animator = b.angle_animator = b.opacity_animator = kAnimatorNone;
        b.jitter_animator = b.bleed_animator = b.resat_animator = b.depth_animator = kAnimatorNone;
        b.dm_fanness = 0.1f;
        b.dm_roundness = 1.0f;
        b.dm_profile = 0;
        b.dm_length = 3.0f;
        b.dm_rigidity = 0.5f;
        b.dm_friction = 0.5f;
        b.dm_height_min = 0.5f;
        host.fore_rgb_color = kInk;
        CBrushInit();
    }
    CBristleBrush* choose(SInt32 dab_type, bool deformable) {
        host.bdef.dab_type = dab_type;
        host.bdef.behavior_flags = deformable ? (host.bdef.behavior_flags | kDeformable)
                                              : (host.bdef.behavior_flags & ~kDeformable);
        rendered_brush_update();
        return dynamic_cast<CBristleBrush*>(host.fBrushGlobals->current);
    }
    // A quarter circle of radius 100 about (250, 250) from (150, 250) up to (250, 150).
    static std::vector<BrushSavePnt> arc(int points) {
        std::vector<BrushSavePnt> path;
        for (int i = 0; i < points; ++i) {
            const double t = M_PI / 2 * i / (points - 1);
            path.push_back({SInt32((250 - 100 * std::cos(t)) * 65536),
                            SInt32((250 - 100 * std::sin(t)) * 65536), 0, 0x10000, 0, 0, 0, 0});
        }
        return path;
    }
    void stroke(const std::vector<BrushSavePnt>& path) {
        StrokeParams params{};
        StructuredCloneParams clone{};
        run_stroke(path, params, clone);
    }
    int painted_near(double x, double y, double r) {
        int n = 0;
        for (int row = int(y - r); row <= int(y + r); ++row)
            for (int col = int(x - r); col <= int(x + r); ++col)
                if (row >= 0 && col >= 0 && row < kHeight && col < kWidth &&
                    std::hypot(col - x, row - y) <= r)
                    n += rgb(short(row), short(col)) != kWhite;
        return n;
    }
    int painted() { return painted_near(250, 150, 1000); }
    void clear() {
        std::vector<UInt32> row(kWidth, kWhite);
        for (short r = 0; r < kHeight; ++r) RIP_pb_put(lay->pd, r, 0, kWidth, row.data());
    }
};

TEST_F(DeformableStrokes, EachHeadPaintsWhereItsTipsTrailThePen) {
    struct Head {
        SInt32 dab_type;
        const char* name;
    };
    for (const Head& h : {Head{5, "camel-hair"}, Head{6, "flat"}, Head{7, "knife"}}) {
        SCOPED_TRACE(h.name);
        clear();
        ASSERT_NE(choose(h.dab_type, false), nullptr);
        stroke(arc(60));
        const int rigid = painted(), rigidEnd = painted_near(250, 150, 6);
        keep_png(lay->pd, (std::string("deformable-rigid-") + h.name).c_str());
        clear();
        CBristleBrush* brush = choose(h.dab_type, true);
        ASSERT_NE(brush, nullptr);
        ASSERT_NE(brush->media(), nullptr);
        EXPECT_EQ(brush->media()->TipCount(), brush->Speckles().bristle_count);
        stroke(arc(60));
        keep_png(lay->pd, (std::string("deformable-") + h.name).c_str());
        const int bent = painted();
        EXPECT_GT(bent, rigid / 4);
        // The start is painted late and faintly as the pressure ramps in; the tips trail behind
        // the pen, so the last pen point is reached later than by the rigid stroke.
        if (h.dab_type != 7) {
            EXPECT_LE(painted_near(250, 150, 6), rigidEnd);
        }
        EXPECT_NE(bent, rigid);
    }
}

TEST_F(DeformableStrokes, TheFirstPointPaintsNothingAndAClickPaintsAFullDab) {
    CBristleBrush* brush = choose(5, true);
    ASSERT_NE(brush, nullptr);
    brush->SetUpStroke(reinterpret_cast<picture*>(lay), doc, nullptr);
    BrushSavePnt p{SInt32(100 << 16), SInt32(100 << 16), 0, 0x10000, 0, 0, 0, 0};
    BrushTrackingState s{&p, 0, 0, 0};
    brush->PaintVector(nullptr, &s, true, false, false);
    EXPECT_EQ(p.pressure, 0);  // the head starts unpressed
    EXPECT_EQ(painted(), 0);
    BrushSavePnt q = p;
    q.pressure = 0x10000;
    BrushTrackingState t{&q, 0, 0, 0};
    brush->PaintVector(&s, &t, false, false, false);  // point count 0
    brush->PaintVector(&s, &t, false, false, false);  // point count 1: the bristles load
    EXPECT_EQ(painted(), 0);
    EXPECT_EQ(brush->points(), 2);
    CRect changed;
    brush->EndStroke(changed);
    // A click is finished at the full ramp where the pen was, and paints nowhere else.
    clear();
    stroke({BrushSavePnt{SInt32(300 << 16), SInt32(150 << 16), 0, 0x10000, 0, 0, 0, 0}});
    EXPECT_EQ(brush->points(), brush->delayPoints());
    EXPECT_EQ(painted_near(300, 150, 1000), painted_near(300, 150, 30));
}

TEST_F(DeformableStrokes, AClickWithABristleBrushPaintsWithAndWithoutAHead) {
    for (bool deformable : {false, true}) {
        SCOPED_TRACE(deformable ? "with a head" : "rigid");
        clear();
        ASSERT_NE(choose(5, deformable), nullptr);
        stroke({BrushSavePnt{SInt32(300 << 16), SInt32(150 << 16), 0, 0x10000, 0, 0, 0, 0}});
        const int near = painted_near(300, 150, 30);
        EXPECT_GT(near, 20) << "the click left no paint";
        EXPECT_EQ(painted_near(300, 150, 1000), near);
    }
}

TEST_F(DeformableStrokes, TheSplayStaysWithinItsCapAndTheSetUpKeepsASettledHead) {
    CBristleBrush* brush = choose(5, true);
    ASSERT_NE(brush, nullptr);
    const CDeformableMedia* head = brush->media();
    brush->SetUp();  // unchanged values keep the head
    EXPECT_EQ(brush->media(), head);
    host.bdef.dm_rigidity = 0.25f;
    brush->SetUp();
    EXPECT_NE(brush->media(), nullptr);
    EXPECT_EQ(brush->media()->Rigidity(), 0.25);
    stroke(arc(40));
    const double cap = (1 - 0.25) * 0.5;
    EXPECT_GE(brush->splay(), 0);
    EXPECT_LE(brush->splay(), cap);
}

TEST(DeformableDab, TheDabMovesToTheSpineTipAndLeansWithTheTilt) {
    EngineTestHost host;
    host.bind();
    host.bdef.radius = 10;
    host.bdef.boost = 0;
    host.bdef.dab_type = 5;
    CDeformableBitmapBrush dab;
    dab.InitializeDeformableMedia(5, 1, 0.1, 1, 0, 3, 0.5, 0.5, 0.5);
    ASSERT_NE(dab.media(), nullptr);
    EXPECT_EQ(dab.media()->SpineCount(), 1);
    // Unpressed, the head hangs above the paper and its single spine straight under the pen:
    // the dab stays where the pen is.
    BrushSavePnt p{SInt32(100 << 16), SInt32(80 << 16), 0, 0, 0, 0, 0, 0};
    BrushTrackingState s{&p, 0, 0, 0};
    dab.UpdateDeformableMedia(&s, true);
    EXPECT_NEAR(p.h / 65536.0, 100, 0.5);
    EXPECT_NEAR(p.v / 65536.0, 80, 0.5);
    // Tilted, the pose eases toward the tilt point by point and the tip leans away.
    double last = 0;
    for (int i = 0; i < 30; ++i) {
        BrushSavePnt q{SInt32(100 << 16), SInt32(80 << 16), 0, 0, 0x8000, 0, 0, 0};
        BrushTrackingState t{&q, 0, 0, 0};
        dab.UpdateDeformableMedia(&t, false);
        const double off = std::hypot(q.h / 65536.0 - 100, q.v / 65536.0 - 80);
        EXPECT_GE(off + 1e-6, last) << i;
        last = off;
    }
    EXPECT_GT(last, 1);
    // Pressed into the paper the spine bends aside, so the dab lands off the pen.
    BrushSavePnt r{SInt32(100 << 16), SInt32(80 << 16), 0, 0x10000, 0, 0, 0, 0};
    BrushTrackingState u{&r, 0, 0, 0};
    for (int i = 0; i < 40; ++i) {
        r = BrushSavePnt{SInt32(100 << 16), SInt32(80 << 16), 0, 0x10000, 0, 0, 0, 0};
        dab.UpdateDeformableMedia(&u, false);
    }
    EXPECT_GT(std::hypot(r.h / 65536.0 - 100, r.v / 65536.0 - 80), 1);
    // Without a state the head relaxes and the caller's point is left alone.
    dab.UpdateDeformableMedia(nullptr, false);
    EXPECT_NEAR(dab.media()->Position()[2], 1.1 * dab.media()->BristleLength(), 1e-9);
    // A knife head has no height; a one-strip knife sits at the blade's end.
    CDeformableBitmapBrush knife;
    knife.InitializeDeformableMedia(7, 1, 0.1, 1, 0, 3, 0.5, 0.5, 0.5);
    ASSERT_NE(knife.media(), nullptr);
    const double* root = knife.media()->Spine(0).fPosition;
    EXPECT_NEAR(std::sqrt(root[0] * root[0] + root[1] * root[1] + root[2] * root[2]),
                knife.media()->Diagonal(), 1e-3);
}

TEST(DeformableProjection, RotatesAboutItsPointAndTheHullWrapsThePoints) {
    double m[4][4];
    CDeformableBrush::GetProjection(m, 5, 5, 0, 0, 0, M_PI / 2);
    // (6, 5) about (5, 5) by a quarter turn about z lands on (5, 6) or (5, 4).
    const double x = 6 * m[0][0] + 5 * m[1][0] + m[3][0], y = 6 * m[0][1] + 5 * m[1][1] + m[3][1];
    EXPECT_NEAR(x, 5, 1e-3);
    EXPECT_NEAR(std::fabs(y - 5), 1, 1e-3);
    const Point square[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 5}, {3, 4}};
    Point hull[8];
    const int n = nearHull_2D(square, 6, 4, hull);
    EXPECT_EQ(n, 4);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(hull[i].h % 10 == 0 && hull[i].v % 10 == 0);
    const Point column[] = {{3, 1}, {3, 9}, {3, 4}};
    EXPECT_EQ(nearHull_2D(column, 3, 4, hull), 2);
    const auto pt = [](short h, short v) {
        Point p;
        p.h = h;
        p.v = v;
        return p;
    };
    EXPECT_GT(isLeft(pt(0, 0), pt(10, 0), pt(5, 5)), 0);
}

// With heads shown, a bristle stroke's own pen points bend the head in the ghost: the picture
// of a tilted pen, or of a lighter one, differs from that of an upright pen pressed fully.
TEST_F(DeformableStrokes, TheShownHeadFollowsThePenPointsOfTheStroke) {
    struct Pen {
        const char* name;
        double pressure, tilt, bearing;
    };
    const auto ghost_picture = [&](const Pen& pen) {
        std::vector<BrushSavePnt> path;
        for (int i = 0; i < 20; ++i)
            path.push_back({SInt32((150 + 5 * i) << 16), SInt32(200 << 16), 0,
                            SInt32(pen.pressure * 0x10000), SInt32(pen.tilt * 0x10000),
                            SInt32(pen.bearing * 0x10000), 0, 0});
        CBristleBrush* brush = choose(5, true);
        EXPECT_TRUE(brush && brush->media() && brush->media()->ShowsGhost());
        if (!brush) return std::vector<UInt32>();
        // The ghost is read while the pen is still down: the head is made again for the next
        // stroke once this one ends.
        brush->SetUpStroke(reinterpret_cast<picture*>(lay), doc, nullptr);
        std::vector<BrushTrackingState> states;
        for (BrushSavePnt& p : path) states.push_back({&p, 0, 0, 0});
        for (size_t i = 0; i < states.size(); ++i)
            brush->PaintVector(i ? &states[i - 1] : nullptr, &states[i], i == 0, false, false);
        std::vector<UInt32> pixels;
        if (!g_pGhostWindow || !g_pGhostWindow->window()) return pixels;
        CGImageRef image = CreateWindowContentImage(g_pGhostWindow->window());
        if (!image) return pixels;
        for (size_t y = 0; y < CGImageGetHeight(image); ++y)
            for (size_t x = 0; x < CGImageGetWidth(image); ++x)
                pixels.push_back(CGImageGetPixelARGB(image, x, y));
        CGImageRelease(image);
        CRect changed;
        brush->EndStroke(changed);
        return pixels;
    };
    CDeformableBrush::SetHeadShown(true);
    const std::vector<UInt32> upright = ghost_picture({"upright", 1, 0, 0});
    ASSERT_FALSE(upright.empty()) << "no ghost shown";
    int drawn = 0;
    for (UInt32 p : upright) drawn += (p >> 24) != 0;
    EXPECT_GT(drawn, 20);
    for (const Pen& pen : {Pen{"tilted", 1, 0.6, 0.25}, Pen{"turned", 1, 0.6, 0.75},
                           Pen{"light", 0.1, 0, 0}}) {
        SCOPED_TRACE(pen.name);
        const std::vector<UInt32> other = ghost_picture(pen);
        ASSERT_EQ(other.size(), upright.size());
        int differ = 0;
        for (size_t i = 0; i < other.size(); ++i) differ += other[i] != upright[i];
        EXPECT_GT(differ, 20);
    }
    CDeformableBrush::SetHeadShown(false);
    // A head made with heads no longer shown has no ghost.
    host.bdef.dm_rigidity = 0.3f;
    CBristleBrush* brush = choose(5, true);
    ASSERT_TRUE(brush && brush->media());
    EXPECT_FALSE(brush->media()->ShowsGhost());
}

TEST(GhostWindow, DrawsTheHeadAboutItsCentreAndFollowsThePen) {
    CDeformableMedia media(true);
    ASSERT_NE(g_pGhostWindow, nullptr);
    media.Initialize(nullptr, nullptr, 0, nullptr, 10, 0.1, 1, 0, 3, 0.5, 0.5, 1, 3, 5, 1);
    CMacGhostWindow& g = *g_pGhostWindow;
    ASSERT_NE(g.window(), nullptr);
    const int size = int(30 * 2 + 10 * std::sqrt(2.0));
    EXPECT_EQ(g.centreX(), size / 2);
    WindowClass cls = 0;
    WindowAttributes attrs = 0;
    GetWindowClass(g.window(), &cls);
    GetWindowAttributes(g.window(), &attrs);
    EXPECT_EQ(cls, kOverlayWindowClass);
    EXPECT_TRUE(attrs & kWindowIgnoreClicksAttribute);
    // Not shown at the screen's corner before the pen's first point.
    EXPECT_FALSE(IsWindowVisible(g.window()));
    RgnHandle flushed = GetWindowPort(g.window())->flushed;
    SetEmptyRgn(flushed);
    double screen[2] = {400, -300}, at[4] = {100, -100, 20, 1};
    media.Update(screen, at, 0, 0, 0, 1, 1, true, true);
    EXPECT_TRUE(IsWindowVisible(g.window()));
    // The frame is flushed, whole, for the screen to show: a port's drawing reaches the screen
    // only as far as it is flushed.
    Rect whole;
    GetRegionBounds(flushed, &whole);
    EXPECT_EQ(whole.right - whole.left, size);
    EXPECT_EQ(whole.bottom - whole.top, size);
    EXPECT_EQ(g.x(), 400 - 30);
    EXPECT_EQ(g.y(), 300 - 30);
    Rect bounds;
    GetWindowBounds(g.window(), kWindowContentRgn, &bounds);
    EXPECT_EQ(bounds.left, 370);
    EXPECT_EQ(bounds.top, 270);
    // The head is drawn: the window holds painted pixels.
    CGImageRef image = CreateWindowContentImage(g.window());
    ASSERT_NE(image, nullptr);
    int drawn = 0;
    for (size_t y = 0; y < CGImageGetHeight(image); ++y)
        for (size_t x = 0; x < CGImageGetWidth(image); ++x)
            drawn += (CGImageGetPixelARGB(image, x, y) >> 24) != 0;
    CGImageRelease(image);
    EXPECT_GT(drawn, 20);
    // An odd size rounds the centre down.
    CMacGhostWindow odd;
    odd.Initialize(15);
    EXPECT_EQ(odd.centreX(), 7);
    odd.Terminate();
    EXPECT_EQ(odd.window(), nullptr);
}

}  // namespace
