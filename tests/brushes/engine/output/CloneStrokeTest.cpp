// Cloning variants read from their files, stroked through the stroke entries into a real
// document from a real source picture, through the offset, affine and perspective maps; and
// impasto strokes raising the depth plane.
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/PixelWells.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/DepthHeights.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/PictureSampling.h"
#include "tests/SourceTree.h"
#include "tests/brushes/engine/DocumentHost.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

constexpr UInt32 kWhite = 0x00FFFFFF;
constexpr short kHeight = 300, kWidth = 500, kSource = 120;

// The source's pixels rise steadily to the right (red) and downward (green), so that a sampled
// position can be read back from the colour.
UInt32 source_pixel(int row, int col) { return UInt32(col * 2) << 16 | UInt32(row * 2) << 8 | 0x40; }

class CloneStroke : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        IRIP::GetTileManager()->SetPhysicalMemoryUsage(50);
        saved_rip = rip;
        rip = RIP_instance();
        doc = make_picture(kHeight, kWidth, "", kWhite, false);
        ASSERT_NE(doc, nullptr);
        lay = make_picture_scrap(kHeight, kWidth, kWhite);
        src = make_picture_scrap(kSource, kSource, 0);
        ASSERT_NE(lay, nullptr);
        ASSERT_NE(src, nullptr);
        for (short r = 0; r < kSource; ++r) {
            std::vector<UInt32> row(kSource);
            for (int c = 0; c < kSource; ++c) row[c] = source_pixel(r, c);
            RIP_pb_put(src->pd, r, 0, kSource, row.data());
        }
        for (int p = 0; p < 5; ++p)
            copies.planes[p] = RIP_instance()->CreatePictureDatabase(kWidth, kHeight, 0, 0, 0, 0);
        use_document_pictures(&copies);
        InstallMipServices();
        glbFunc.pb_get_tmap_neighborhood = [](picture* p, PictureLayerType plane, SInt32 x,
                                              SInt32 y, UInt32* upper, UInt32* lower, UInt16* fx,
                                              UInt16* fy, FixRect* r, SInt32 shift) {
            pb_get_tmap_neighborhood(p, plane, x, y, upper, lower, fx, fy, r, shift);
        };
        glbFunc.interpolate_neighborhood = [](UInt32* upper, UInt32* lower, UInt16 fx, UInt16 fy) {
            return interpolate_neighborhood(upper, lower, fx, fy);
        };
        host.main_drawing_picture = lay;
        host.main_drawing_buffer = doc;
        host.main_drawing_undo = &undo_on;
        host.clone_source = src;
    }
    void TearDown() override {
        dispose_brush();
        use_document_pictures(nullptr);
        RIP_SetPictureAccess(nullptr);
        RIP_SetMipResampling(MipResampling{nullptr, nullptr, nullptr});
        picture::destroy_mip = nullptr;
        for (IPictureDatabase* c : copies.planes) c->dispose_database();
        dispose_picture_scrap(src);
        dispose_picture_scrap(lay);
        dispose_picture(doc);
        rip = saved_rip;
        EngineTest::TearDown();
    }
    void variant(const std::string& category, const std::string& name, UInt8 clone_type) {
        std::ifstream in(SourceTreePath("resources/brushes/Lumivar Brushes/" + category + "/" +
                                        name + ".xml"));
        ASSERT_TRUE(host.bdef.open_from_XML(in, name.c_str())) << name;
        host.bdef.min_radius_fraction = 1.0f;
        host.bdef.radius = 6.0f;
        host.bdef.opacity = 1.0f;
        host.bdef.opacity_animator = kAnimatorNone;
        host.bdef.clone_type = clone_type;
        set_pen_type();
        ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone) << name;
    }
    // Control points as the clone tool sets them: destination and source pairs.
    void points(std::initializer_list<std::pair<Point, Point>> pairs) {
        SInt16 k = 0;
        for (const auto& [d, s] : pairs) {
            host.clone_points[2][k] = d.h;
            host.clone_points[3][k] = d.v;
            host.clone_points[0][k] = s.h;
            host.clone_points[1][k] = s.v;
            ++k;
        }
        host.shorts[15] = host.shorts[16] = k;
        refigure_clone_mapping();
    }
    // A stroke as the tools start it: the wells loaded under its first point.
    void stroke(double v, double from = 100, double to = 300) {
        std::vector<BrushSavePnt> path;
        for (double h = from; h <= to; h += 4)
            path.push_back({SInt32(h * 65536), SInt32(v * 65536), 0, 0x10000, 0, 0, 0, 0});
        *glbLumivar.last_dab_color = stroke_wells_init(&path[0], pBSR->cur_color, false, false);
        run_stroke(path, params, clone);
    }
    void fill(IPictureDatabase* db, short left, short right, UInt32 value) {
        for (short r = 0; r < kHeight; ++r) {
            std::vector<UInt32> row(right - left, value);
            RIP_pb_put(db, r, left, short(right - left), row.data());
        }
    }
    static UInt32 at(IPictureDatabase* db, short row, short col) {
        UInt32 p = 0;
        RIP_pb_get(db, row, col, 1, &p);
        return p;
    }
    static Point P(SInt16 h, SInt16 v) { return Point{v, h}; }
    void expect_near_pixel(UInt32 got, UInt32 want, int tolerance) {
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), tolerance)
                << std::hex << got << " " << want;
    }

    canvas* doc = nullptr;
    layer* lay = nullptr;
    layer* src = nullptr;
    DocumentUndoCopies copies;
    int undo_on = 1;
    IRIP* saved_rip = nullptr;
    StrokeParams params{};
    StructuredCloneParams clone{};
};

TEST_F(CloneStroke, AnOffsetCloneCopiesTheSourceAndShowsTheDestinationWhereTheSourceEnds) {
    variant("Cloners", "Clone Opacity", 1);
    EXPECT_EQ(*glbLumivar.storeproc, clone_store);
    // Destination row 150 reads source row 116: the dab's rows from 154 down leave the source.
    points({{P(100, 150), P(20, 116)}});
    stroke(150);
    expect_near_pixel(at(lay->pd, 150, 150), source_pixel(116, 70), 2);
    expect_near_pixel(at(lay->pd, 147, 180), source_pixel(113, 100), 2);
    // Columns whose source lies right of the source's edge show the destination too.
    EXPECT_EQ(at(lay->pd, 150, 230) & 0x00FFFFFF, kWhite);
    EXPECT_EQ(at(lay->pd, 155, 200) & 0x00FFFFFF, kWhite);
    EXPECT_EQ(at(lay->pd, 150, 60), kWhite);  // before the stroke
    // Every touched tile was saved before it changed.
    EXPECT_EQ(at(copies.planes[0], 150, 200), kWhite);
    EXPECT_FALSE(host.touches.empty());
}

TEST_F(CloneStroke, AStrokeAtLowOpacityTakesThePixelsNoFartherThanItsOpacity) {
    // Heavily overlapping dabs at 20 %: each pixel of the path moves 20 % of the way from white
    // toward its source pixel, however many dabs cover it.
    variant("Cloners", "Clone Opacity", 1);
    host.bdef.opacity = 0.2f;
    host.bdef.advance = 0.05f;
    set_pen_type();
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    points({{P(100, 150), P(20, 116)}});
    stroke(150, 100, 200);
    for (short col : {short(130), short(150), short(170)}) {
        const UInt32 got = at(lay->pd, 150, col), source = source_pixel(116, col - 80);
        for (int shift : {16, 8, 0}) {
            const int s = int((source >> shift) & 0xFF), g = int((got >> shift) & 0xFF);
            EXPECT_NEAR(g, 255 + (s - 255) * 0.2, 2)
                << col << std::hex << " " << got << " " << source;
        }
    }
}

TEST_F(CloneStroke, AffineAndPerspectiveClonesPaintTheWarpedSource) {
    // A quarter turn: the destination's rightward run reads the source downward.
    variant("Cloners", "Flat Clone", 2);
    EXPECT_EQ(warpproc, &affine_warpproc);
    points({{P(100, 150), P(50, 20)}, {P(110, 150), P(50, 30)}});
    stroke(150, 100, 180);
    // Destination (h, 150) samples the source at (49.5 .. , 20 + h - 100 + 0.5).
    expect_near_pixel(at(lay->pd, 150, 140), source_pixel(60, 49), 3);
    expect_near_pixel(at(lay->pd, 150, 170), source_pixel(90, 49), 3);

    // A perspective from the destination square onto a smaller source square.
    variant("Cloners", "Flat Clone", 8);
    EXPECT_EQ(warpproc, &perspective_warpproc);
    const double dest[8] = {200, 100, 300, 100, 300, 200, 200, 200};
    const double source[8] = {10, 10, 60, 10, 60, 60, 10, 60};
    for (int i = 0; i < 8; ++i) {
        host.clone_dest[i] = dest[i];
        host.clone_src[i] = source[i];
    }
    host.shorts[15] = host.shorts[16] = 4;
    refigure_clone_mapping();
    stroke(150, 220, 280);
    // (250.5, 150.5) maps to (35.25, 35.25): between source pixels 34 and 35.
    expect_near_pixel(at(lay->pd, 150, 250), source_pixel(34, 34), 3);
}

// The runs read the source's tiles themselves where a neighbourhood lies inside one tile;
// every pixel must equal the host's neighbourhood of the same position, across tile seams, the
// source's edges, a constant tile, a pattern source and the quad maps.
TEST_F(CloneStroke, ClonedRunsEqualTheHostsSamplesAcrossTilesEdgesAndPatterns) {
    constexpr short kH = 530, kW = 610;
    layer* big = make_picture_scrap(kH, kW, 0x00336699);
    ASSERT_NE(big, nullptr);
    std::vector<UInt32> row(kW);
    for (short r = 0; r < kH; ++r) {
        // Tile (1, 1) keeps its constant value.
        const bool middle = r >= 240 && r < 480;
        for (int c = 0; c < kW; ++c) row[size_t(c)] = UInt32(c * 7 + r * 13) * 2654435761u;
        if (!middle) {
            RIP_pb_put(big->pd, r, 0, kW, row.data());
        } else {
            RIP_pb_put(big->pd, r, 0, 240, row.data());
            RIP_pb_put(big->pd, r, 480, kW - 480, row.data() + 480);
        }
    }
    host.clone_source = big;
    // The host alone: what every pixel was before the runs read tiles.
    auto by_host = [](void (*span)(SInt16, SInt16, SInt16, UInt32*), SInt16 h, SInt16 v, SInt16 n) {
        auto* saved = glbFunc.get_picture_database;
        glbFunc.get_picture_database = nullptr;
        std::vector<UInt32> out(size_t(n), 0x00ABCDEFu);
        span(h, v, n, out.data());
        glbFunc.get_picture_database = saved;
        return out;
    };
    // Rows far apart, and every row about the first row of seams, where neighbourhoods reach
    // across into the tiles below.
    std::vector<SInt16> rows;
    for (SInt16 v = -20; v < 720; v += 37) rows.push_back(v);
    for (SInt16 v = 225; v < 256; ++v) rows.push_back(v);
    auto compare = [&](void (*span)(SInt16, SInt16, SInt16, UInt32*)) {
        for (SInt16 v : rows) {
            std::vector<UInt32> ours(700, 0x00ABCDEFu);
            span(-40, v, 700, ours.data());
            const std::vector<UInt32> want = by_host(span, -40, v, 700);
            for (size_t k = 0; k < ours.size(); ++k)
                if (ours[k] != want[k]) {
                    ADD_FAILURE() << "row " << v << " pixel " << k << std::hex << ": " << ours[k] << " not " << want[k];
                    return;
                }
        }
    };
    auto affine = [&](const char* name, std::initializer_list<std::pair<Point, Point>> pairs) {
        SCOPED_TRACE(name);
        host.bdef.clone_type = pairs.size() == 2 ? 2 : 6;
        points(pairs);
        compare(get_affine_clone_span);
    };
    // Turned, scaled and mirrored maps whose runs cross seams and leave the source both ways.
    affine("turn and scale", {{P(0, 0), P(30, -10)}, {P(100, 0), P(160, 60)}});
    affine("shear", {{P(0, 0), P(5, 5)}, {P(100, 0), P(95, -12)}, {P(0, 100), P(20, 90)}});
    affine("whole pixels", {{P(0, 0), P(3, 2)}, {P(100, 0), P(103, 2)}, {P(0, 100), P(3, 102)}});
    affine("mirror", {{P(0, 0), P(600, 10)}, {P(100, 0), P(500, 10)}, {P(0, 100), P(600, 110)}});
    const double dest[8] = {0, 0, 600, 0, 600, 500, 0, 500};
    const double source[8] = {-30, 20, 640, -10, 580, 560, 10, 470};
    for (int i = 0; i < 8; ++i) {
        host.clone_dest[i] = dest[i];
        host.clone_src[i] = source[i];
    }
    host.shorts[15] = host.shorts[16] = 4;
    for (UInt8 type : {UInt8(7), UInt8(8)}) {
        SCOPED_TRACE(int(type));
        host.bdef.clone_type = type;
        refigure_clone_mapping();
        compare(type == 7 ? get_bilinear_clone_span : get_perspective_clone_span);
    }
    // A pattern source wraps: the host reads all of it.
    big->pattern_flag = 1;
    big->pattern_type = 1;
    affine("pattern", {{P(0, 0), P(5, 5)}, {P(100, 0), P(95, -12)}, {P(0, 100), P(20, 90)}});
    big->pattern_flag = 0;
    host.clone_source = src;
    dispose_picture_scrap(big);
}

TEST_F(CloneStroke, AWellVariantCarriesTheColoursItPicksUpAcrossTheCanvas) {
    fill(lay->pd, 0, 200, 0x00E00000);  // red, then blue
    fill(lay->pd, 200, kWidth, 0x000000E0);
    variant("Blenders", "Smeary Well", 0);
    ASSERT_TRUE(use_pixel_well());
    EXPECT_EQ(tileproc, &regular_clone_tile);
    EXPECT_EQ(vectorproc, &clone_pen_opacity);
    set_brush_state_cur_color(0x0000E000);  // the brush's own colour, barely resaturated
    stroke(150, 150, 320);
    // The red loaded at the start is dragged into the blue, fading as blue is picked up.
    const UInt32 near = at(lay->pd, 150, 215), far = at(lay->pd, 150, 310);
    EXPECT_GT((near >> 16) & 0xFF, 0x40u) << std::hex << near;
    EXPECT_GT(near & 0xFF, 0x10u) << std::hex << near;
    EXPECT_LT((far >> 16) & 0xFF, (near >> 16) & 0xFF) << std::hex << far;
    EXPECT_LT((far >> 8) & 0xFF, 0x40u) << std::hex << far;  // the brush colour hardly shows
    EXPECT_EQ(at(lay->pd, 100, 215), 0x000000E0u);            // away from the stroke
    EXPECT_EQ(at(copies.planes[0], 150, 215), 0x000000E0u);
}

TEST_F(CloneStroke, AnImpastoVariantRaisesTheDepthAndPaintsItsColour) {
    ASSERT_TRUE(picture_database::new_database(lay->dd, lay, kWidth, kHeight, lay->pd));
    const UInt32 flat = with_depth_height(0, 0x8000);
    fill(lay->dd, 0, kWidth, flat);
    host.depth_valid = true;
    variant("Basics", "Thick Impasto", 0);
    EXPECT_EQ(host.bdef.z_drawing_mask, 3);
    EXPECT_EQ(impastostoreproc, &pen_depth_store);
    EXPECT_EQ(impastovectorproc, &vp_pen);
    set_brush_state_cur_color(0x00306090);
    stroke(150);
    EXPECT_GT(depth_height(at(lay->dd, 150, 200)), 0x8000 + 2000);
    EXPECT_EQ(at(lay->dd, 100, 200), flat);
    EXPECT_NE(at(lay->pd, 150, 200), kWhite);
    EXPECT_EQ(at(copies.planes[2], 150, 200), flat);  // saved for undo before it rose
}

}  // namespace
