// Shipped variants of the eraser, build-up, watercolour, marker and masking methods, read from
// their files, stroked through the stroke entries into a real document: the pixels, dye, water
// and mask bytes they leave and the undo copies of every plane they change.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/RandomData.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/ColorRamp.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/SingleDabs.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/StrokeCap.h"
#include "tests/support/brushes/BrushesTesting.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "brushes/wet/DigitalWet.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "platform/frameworks/ZoziruvaPigments.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/SourceTree.h"
#include "tests/brushes/engine/DocumentHost.h"
#include "tests/brushes/engine/EngineTestHost.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

constexpr UInt32 kWhite = 0x00FFFFFF, kInk = 0x00204080;
constexpr short kHeight = 300, kWidth = 500;

IPictureDatabase* gChannel = nullptr;

class PlaneStroke : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(load_colormix_tables());
        IRIP::GetTileManager()->SetPhysicalMemoryUsage(50);
        saved_rip = rip;
        rip = RIP_instance();
        doc = make_picture(kHeight, kWidth, "", kWhite, false);
        ASSERT_NE(doc, nullptr);
        lay = make_picture_scrap(kHeight, kWidth, 0x00C0C0C0);
        ASSERT_NE(lay, nullptr);
        for (int p = 0; p < 5; ++p)
            copies.planes[p] = RIP_instance()->CreatePictureDatabase(kWidth, kHeight, 0, 0, 0, 0);
        use_document_pictures(&copies);
        host.main_drawing_picture = lay;
        host.main_drawing_buffer = doc;
        host.main_drawing_undo = &undo_on;
        host.paper_color = kWhite;
        host.fore_rgb_color = kInk;
    }
    void TearDown() override {
        dispose_brush();
        use_document_pictures(nullptr);
        for (IPictureDatabase* c : copies.planes) c->dispose_database();
        if (channel) channel->dispose_database();
        gChannel = nullptr;
        if (wet_layer) dispose_picture_scrap(wet_layer);
        dispose_picture_scrap(lay);
        dispose_picture(doc);
        rip = saved_rip;
        EngineTest::TearDown();
    }
    // The shipped variant, as the brush selector reads it, with one size and full pressure.
    void variant(const std::string& category, const std::string& name) {
        std::ifstream in(SourceTreePath("resources/brushes/Lumivar Brushes/" + category + "/" +
                                        name + ".xml"));
        ASSERT_TRUE(host.bdef.open_from_XML(in, name.c_str())) << name;
        host.bdef.min_radius_fraction = 1.0f;
        host.bdef.radius = 8.0f;
        set_pen_type();
        ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone) << name;
        set_brush_state_cur_color(kInk);
    }
    // One dab at (h, v), pressure full.
    void dab(double h, double v) {
        std::vector<BrushSavePnt> path{{SInt32(h * 65536), SInt32(v * 65536), 0, 0x10000, 0, 0, 0, 0}};
        run_stroke(path, params, clone);
    }
    void stroke(double v) {
        std::vector<BrushSavePnt> path;
        for (double h = 100; h <= 300; h += 20)
            path.push_back({SInt32(h * 65536), SInt32(v * 65536), 0, 0x10000, 0, 0, 0, 0});
        run_stroke(path, params, clone);
    }
    static UInt32 at(IPictureDatabase* db, short row, short col) {
        UInt32 p = 0;
        RIP_pb_get(db, row, col, 1, &p);
        return p;
    }
    // A channel of the document selected for painting: 8-bit values in 960-byte tile rows.
    void select_channel(UInt8 fill) {
        channel = RIP_instance()->CreatePictureDatabase((kWidth + 3) / 4, kHeight,
                                                        0x01010101u * fill, 0, 0, 0);
        gChannel = channel;
        host.selected_mask = reinterpret_cast<mask_entry*>(&channel);
        host.main_drawing_mask = host.selected_mask;
        host.mask_kind = 2;
        host.main_buffer = doc;
        glbFunc.get_mask_database = [](mask_entry*) { return gChannel; };
        host.main_drawing_picture = doc;
    }
    UInt8 channel_byte(short row, short col) {
        const UInt32 w = at(channel, row, short(col / 4));
        return UInt8(w >> (8 * (col % 4)));
    }

    canvas* doc = nullptr;
    layer* lay = nullptr;
    water_color_layer* wet_layer = nullptr;
    IPictureDatabase* channel = nullptr;
    DocumentUndoCopies copies;
    int undo_on = 1;
    IRIP* saved_rip = nullptr;
    StrokeParams params{};
    StructuredCloneParams clone{};
};

TEST_F(PlaneStroke, TheEraserClearsALayerAndFlattensItsDepthWithEveryPlaneSaved) {
    // A layer with raised depth: the eraser takes the colour to transparency and the depth to
    // the flat level, saving both planes into their own copies.
    ASSERT_TRUE(picture_database::new_database(lay->dd, lay, kWidth, kHeight, lay->pd));
    for (short r = 0; r < kHeight; ++r) {
        std::vector<UInt32> row(kWidth, 0x0009F000u);
        RIP_pb_put(lay->dd, r, 0, kWidth, row.data());
    }
    variant("Erasers", "Eraser");
    EXPECT_EQ(*glbLumivar.storeproc, eraser_store);
    stroke(150);
    const UInt32 p = at(lay->pd, 150, 200);
    EXPECT_GT(p >> 24, 200u) << std::hex << p;             // nearly transparent
    EXPECT_EQ(p & 0x00FFFFFF, 0x00C0C0C0u);                // its colour untouched
    EXPECT_LT(at(lay->dd, 150, 200) & 0xFFFFFF, 0x0009F000u);  // lowered toward the flat level
    EXPECT_GE(at(lay->dd, 150, 200) & 0xFFFFFF, 0x00080000u);
    EXPECT_EQ(at(lay->pd, 50, 200), 0x00C0C0C0u);          // away from the stroke
    // The copies hold the planes as they were before the stroke.
    EXPECT_EQ(at(copies.planes[0], 150, 200), 0x00C0C0C0u);
    EXPECT_EQ(at(copies.planes[2], 150, 200), 0x0009F000u);
}

TEST_F(PlaneStroke, TheEraserOnTheCanvasPaintsThePaper) {
    host.main_drawing_picture = doc;
    for (short r = 140; r < 160; ++r) {
        std::vector<UInt32> row(kWidth, kInk);
        RIP_pb_put(doc->pd, r, 0, kWidth, row.data());
    }
    variant("Erasers", "Eraser");
    stroke(150);
    EXPECT_EQ(at(doc->pd, 150, 200) & 0x00FFFFFF, kWhite);
    EXPECT_EQ(at(copies.planes[0], 150, 200) & 0x00FFFFFF, kInk);
}

TEST_F(PlaneStroke, TheErasersOwnMethodPaintsThePaperWithEveryTip) {
    // The eraser tool's brushes keep the wet density removal as their method and take any tip
    // from the tip pop-ups, the soft round one too.
    host.main_drawing_picture = doc;
    struct Case {
        SInt32 pen_type, profile;
    };
    const Case cases[] = {{15, 4}, {23, 4}, {23, 7}, {23, 8}, {23, 1}, {15, 8}};
    for (const Case& c : cases) {
        for (short r = 140; r < 160; ++r) {
            std::vector<UInt32> row(kWidth, kInk);
            RIP_pb_put(doc->pd, r, 0, kWidth, row.data());
        }
        variant("Erasers", "Eraser");
        host.bdef.pen_type = c.pen_type;
        host.bdef.profile = host.bdef.oil_profile = c.profile;
        set_pen_type();
        ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
        stroke(150);
        EXPECT_EQ(at(doc->pd, 150, 200) & 0x00FFFFFF, kWhite) << c.pen_type << " tip " << c.profile;
    }
}

// The brush the program ships for a substitute id, its text as the eraser and the rubber stamp
// read it from the program's resource file; empty when none ships.
std::string shipped_substitute(short id) {
    const ResFileRefNum previous = CurResFile();
    const ResFileRefNum file = OpenProgramResourcesForTest(ProgramResourcesPath());
    if (file == kResFileNotOpened) return {};
    UseResFile(file);
    std::string text;
    if (Handle h = Get1Resource('SBBD', id); h && *h) {
        text.assign(*h, size_t(GetHandleSize(h)));
        ReleaseResource(h);
    }
    CloseResFile(file);
    UseResFile(previous);
    return text;
}

// The shipped soft eraser's stroke (the rounded tip, 50 pixels across, 30 %) over dark paint on
// the Canvas fades across its edge as one of its dabs does: from its opacity's share toward the
// white paper at the middle down to nothing at its radius, not building up to the opacity there
// and dropping within a pixel or two.
TEST_F(PlaneStroke, TheShippedSoftEraserFadesAcrossItsEdge) {
    host.main_drawing_picture = doc;
    constexpr UInt32 kDark = 0x00505050;
    constexpr short kRow = 150, kColumn = 250;
    for (short r = 0; r < kHeight; ++r) {
        std::vector<UInt32> row(kWidth, kDark);
        RIP_pb_put(doc->pd, r, 0, kWidth, row.data());
    }
    const std::string text = shipped_substitute(4);
    ASSERT_FALSE(text.empty()) << "no shipped soft eraser";
    std::istringstream in(text);
    ASSERT_TRUE(host.bdef.open_from_XML(in, ""));
    ASSERT_EQ(host.bdef.profile, kProfileRounded);
    set_pen_type();
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    std::vector<BrushSavePnt> path;
    for (double h = 100; h <= 400; h += 2)
        path.push_back({SInt32(h * 65536), SInt32((kRow + 0.5) * 65536), 0, 0x10000, 0, 0, 0, 0});
    run_stroke(path, params, clone);
    // How far each row's pixel went from the dark paint toward the paper, of the whole way.
    const int way = int(kWhite & 0xFF) - int(kDark & 0xFF);
    const auto gone = [&](int dy) {
        return (int(at(doc->pd, short(kRow + dy), kColumn) & 0xFF) - int(kDark & 0xFF)) / double(way);
    };
    EXPECT_NEAR(gone(0), 0.3, 0.02);
    EXPECT_LT(std::fabs(gone(26)), 0.005);
    EXPECT_LT(std::fabs(gone(-26)), 0.005);
    // Outward from the middle it never goes further, and it sinks from nine tenths of the
    // middle's to a tenth over about as many pixels as the tip's own fall (some 16 for a rounded
    // tip of radius 25), not over two.
    for (const int side : {1, -1}) {
        int from = -1, to = -1;
        for (int d = 1; d <= 26; ++d) {
            EXPECT_LE(gone(side * d), gone(side * (d - 1)) + 1.5 / way) << side * d;
            if (from < 0 && gone(side * d) < 0.9 * gone(0)) from = d;
            if (to < 0 && gone(side * d) < 0.1 * gone(0)) to = d;
        }
        EXPECT_GE(to - from, 10) << "the edge falls from " << side * from << " to " << side * to;
    }
}

TEST_F(PlaneStroke, BuildUpVariantsDarkenWithTheTables) {
    variant("Basics", "Felt Subtractive");
    dab(200, 150);
    // The dab's middle pixel: the ink's absorption added by its amount from the coverage.
    const short* A = Zoziruva::getAbsorptionTable();
    const unsigned char* D = Zoziruva::getDensityTable();
    const UInt32 p = at(lay->pd, 150, 200);
    for (int k = 0; k < 3; ++k) {
        const int c = int((p >> (16 - 8 * k)) & 0xFF), ink = int((kInk >> (16 - 8 * k)) & 0xFF);
        EXPECT_LT(c, 0xC0) << k;
        EXPECT_GE(c, D[A[0xC0] + A[ink]]) << k;  // never darker than the full amount
    }
    EXPECT_EQ(at(copies.planes[0], 150, 200), 0x00C0C0C0u);
    variant("Erasers", "Bleach");
    const UInt32 before = at(lay->pd, 150, 300);
    stroke(150);
    EXPECT_GT(at(lay->pd, 150, 300) & 0xFF, before & 0xFF);  // lighter: its absorption scaled down
}

TEST_F(PlaneStroke, WatercolourVariantsLayDyeAndWaterIntoAWatercolourLayer) {
    wet_layer = water_color_layer::Create(doc, nullptr);
    ASSERT_NE(wet_layer, nullptr);
    host.main_drawing_picture = wet_layer;
    variant("Wet", "Wet Diffuse");
    EXPECT_EQ(*glbLumivar.storeproc, wet_store);
    stroke(150);
    const UInt32 dye = at(wet_layer->fd, 150, 200);
    EXPECT_GT((dye >> 20) & 0x3FF, 0u);  // the ink's red drives cyan
    EXPECT_GT(dye & 0x3FF, 0u);
    UInt32 bits = at(wet_layer->wd, 150, 200);
    float water;
    std::memcpy(&water, &bits, sizeof water);
    EXPECT_GT(water, 0.0f);
    EXPECT_EQ(at(wet_layer->fd, 50, 200), 0u);
    // Saved into the record's own copies of the dye and water planes.
    EXPECT_EQ(at(copies.planes[3], 150, 200), 0u);
    EXPECT_EQ(at(copies.planes[1], 150, 200), 0u);
    // A wet dab over an image layer does nothing.
    host.main_drawing_picture = lay;
    const int touches = host.canvas_touches;
    dab(200, 250);
    EXPECT_EQ(at(lay->pd, 250, 200), 0x00C0C0C0u);
    EXPECT_EQ(host.canvas_touches, touches);
}

// A single dab placed by an effect wakes the watercolour layer it wets, as a stroke's dabs do,
// so its water flows; a dry brush there and a wet one on an image layer wake nothing.
TEST_F(PlaneStroke, ASingleWetDabWakesTheWatercolourLayer) {
    wet_layer = water_color_layer::Create(doc, nullptr);
    ASSERT_NE(wet_layer, nullptr);
    host.main_drawing_picture = wet_layer;
    variant("Wet", "Wet Diffuse");
    const auto put = [&](SInt32 h, SInt32 v) {
        SInt32 loc[2] = {h << 16, v << 16};
        Rect changed;
        dab_of_paint(loc, &changed, 0x10000, 0, 0x10000, 0x10000, 0, 0, 0, false, clone);
        return changed;
    };
    wet_layer->idle = 1;
    const Rect first = put(200, 150);
    EXPECT_EQ(wet_layer->idle, 0);
    EXPECT_EQ(wet_layer->active_rect.top, first.top);
    EXPECT_EQ(wet_layer->active_rect.left, first.left);
    EXPECT_EQ(wet_layer->active_rect.bottom, first.bottom);
    EXPECT_EQ(wet_layer->active_rect.right, first.right);
    const Rect second = put(260, 120);
    EXPECT_EQ(wet_layer->active_rect.top, second.top);
    EXPECT_EQ(wet_layer->active_rect.right, second.right);
    EXPECT_EQ(wet_layer->active_rect.bottom, first.bottom);
    EXPECT_EQ(wet_layer->active_rect.left, first.left);
    // Not a wet brush: the layer stays idle.
    host.bdef.wet = false;
    host.bdef.dab_type = 0;
    wet_layer->idle = 1;
    put(200, 150);
    EXPECT_EQ(wet_layer->idle, 1);
}

// A watercolour layer's wet plane holds its suspended dye: a digital wet stroke there leaves it
// and the layer as they were, and takes no digital wet paint state for it.
TEST_F(PlaneStroke, DigitalWetPaintLeavesAWatercolourLayersDyeAlone) {
    wet_layer = water_color_layer::Create(doc, nullptr);
    ASSERT_NE(wet_layer, nullptr);
    host.main_drawing_picture = wet_layer;
    const UInt32 dye = 200u << 20 | 200u << 10 | 200u;
    for (short r = 140; r < 160; ++r) {
        std::vector<UInt32> d(kWidth, dye);
        RIP_pb_put(wet_layer->fd, r, 0, kWidth, d.data());
    }
    for (const char* name : {"Digital Wet Diffuse", "Digital Wet Grainy"}) {
        SCOPED_TRACE(name);
        variant("Wet", name);
        stroke(150);
        EXPECT_EQ(at(wet_layer->fd, 150, 200), dye);
        EXPECT_EQ(at(wet_layer->pd, 150, 200), at(wet_layer->pd, 50, 200));
        EXPECT_EQ(wet_layer->digital_wet, nullptr);
    }
}

TEST_F(PlaneStroke, TheEraserOnAWatercolourLayerLiftsBothDyePlanesAndLeavesTheWater) {
    wet_layer = water_color_layer::Create(doc, nullptr);
    ASSERT_NE(wet_layer, nullptr);
    host.main_drawing_picture = wet_layer;
    const UInt32 dye = 500u << 20 | 300u << 10 | 100u;
    float one = 1.0f;
    UInt32 water;
    std::memcpy(&water, &one, sizeof water);
    for (short r = 140; r < 160; ++r) {
        std::vector<UInt32> d(kWidth, dye), w(kWidth, water);
        RIP_pb_put(wet_layer->fd, r, 0, kWidth, d.data());
        RIP_pb_put(wet_layer->dd, r, 0, kWidth, d.data());
        RIP_pb_put(wet_layer->wd, r, 0, kWidth, w.data());
    }
    variant("Erasers", "Eraser");
    stroke(150);
    // Both the suspended and the settled dye are lifted; the water stays what it was.
    EXPECT_LT((at(wet_layer->fd, 150, 200) >> 20) & 0x3FF, 500u);
    EXPECT_LT((at(wet_layer->dd, 150, 200) >> 20) & 0x3FF, 500u);
    EXPECT_EQ(at(wet_layer->wd, 150, 200), water);
    EXPECT_EQ(at(wet_layer->fd, 145, 50), dye);
    // Each plane was saved into the record's copy of that plane.
    EXPECT_EQ(at(copies.planes[3], 150, 200), dye);
    EXPECT_EQ(at(copies.planes[2], 150, 200), dye);
}

TEST_F(PlaneStroke, DirectionalGrainPaintsAWholeDabFromItsOwnGrain) {
    host.directional_grain = true;
    host.main_drawing_picture = doc;
    variant("Grain", "Grainy Flat");
    EXPECT_EQ(*glbLumivar.storeproc, dirgrain_store);
    stroke(150);
    // The dabs went through the method's runs: the canvas is painted along the stroke, and the
    // kernel follows the stroke's direction (along the rows here).
    EXPECT_NE(at(doc->pd, 150, 200) & 0x00FFFFFF, kWhite);
    EXPECT_EQ(at(doc->pd, 50, 200) & 0x00FFFFFF, kWhite);
    EXPECT_NEAR(installed_grain_direction, 0.0f, 0.01f);
}

TEST_F(PlaneStroke, TheMarkerPaintsItsPlaneWhichIsNeverSaved) {
    variant("Markers", "Marker Opacity");
    stroke(150);
    ASSERT_NE(host.digital_wet, nullptr);
    ASSERT_TRUE(lay->td.valid());
    // The colour tile was saved for undo, the marker plane only marked changed.
    bool colour_saved = false, marker_touched = false;
    for (const auto& t : host.touches) {
        if (t.db == lay->td) {
            marker_touched = true;
            EXPECT_FALSE(t.save);
        }
        if (t.db == lay->pd && t.save) colour_saved = true;
    }
    EXPECT_TRUE(marker_touched);
    EXPECT_TRUE(colour_saved);
    // Touched as the program touches tiles, the marker dries into the colour pixels at the
    // stroke's end and its plane is left empty.
    host.program_touch = true;
    stroke(250);
    const UInt32 p = at(lay->pd, 250, 200);
    EXPECT_LT(p & 0xFF, 0xC0u) << std::hex << p;
    EXPECT_EQ(at(lay->td, 250, 200), 0u);
    EXPECT_EQ(at(lay->pd, 50, 200), 0x00C0C0C0u);
}

TEST_F(PlaneStroke, MaskingVariantsPaintAChannel) {
    select_channel(0);
    variant("Masking", "Frisket");
    EXPECT_EQ(*glbLumivar.storeproc, pen_mask_store);
    set_brush_state_cur_color(0x000000FF);
    host.fore_rgb_color = 0x000000FF;
    stroke(150);
    EXPECT_GT(channel_byte(150, 200), 200);
    EXPECT_EQ(at(copies.planes[0], 150, 50), 0u);  // the channel's tile saved first
    EXPECT_EQ(channel_byte(50, 200), 0);
    EXPECT_EQ(at(doc->pd, 150, 200) & 0x00FFFFFF, kWhite);  // no colour painted
    // A painting method paints the channel too while it is selected.
    variant("Basics", "Soft Opacity");
    EXPECT_EQ(vectorproc, pen_mask);
    set_brush_state_cur_color(0x00000000);
    host.fore_rgb_color = 0;
    const int before = channel_byte(150, 200);
    stroke(150);
    // Its 60 % opacity takes the value 60 % of the way to 0 in the stroke's path.
    EXPECT_NEAR(channel_byte(150, 200), before * 0.4, 2);
}

TEST_F(PlaneStroke, ALayersMaskStartingAboveAndLeftOfItIsPaintedWhereItLies) {
    // The mask's first value lies 60 rows above and 40 columns left of the layer's first pixel
    // (a mask grown past the document's corner): the stroke lands at its own place in the mask.
    channel = RIP_instance()->CreatePictureDatabase((kWidth + 40 + 3) / 4, kHeight + 60, 0, 0, 0, 0);
    gChannel = channel;
    host.selected_mask = reinterpret_cast<mask_entry*>(&channel);
    host.main_drawing_mask = host.selected_mask;
    host.mask_kind = 4;
    glbFunc.get_mask_database = [](mask_entry*) { return gChannel; };
    glbFunc.get_mask_offset = [](mask_entry*, picture*, SInt16* dh, SInt16* dv) {
        *dh = -40;
        *dv = -60;
    };
    variant("Masking", "Frisket");
    set_brush_state_cur_color(0x000000FF);
    host.fore_rgb_color = 0x000000FF;
    stroke(150);
    glbFunc.get_mask_offset = nullptr;
    EXPECT_GT(channel_byte(150 + 60, 200 + 40), 200);
    EXPECT_EQ(channel_byte(150, 200), 0);
    EXPECT_EQ(at(lay->pd, 150, 200), 0x00C0C0C0u);  // the layer's colour untouched
}

// A stroke of heavily overlapping dabs at 20 % opacity: the methods under the cap take a pixel
// in its path no more than 20 % of the way to the paint (and at least as far as one dab there),
// the build-up, wet and marker methods paint it as they did before there was a cap; one
// click-dab paints as it did before with every method.
TEST_F(PlaneStroke, OpacityCapsAStrokeExceptWhereTheMethodBuildsUp) {
    enum Plane { kColour, kTransparency, kDye };
    struct Case {
        const char* category;
        const char* name;
        Plane plane;
        bool capped;
        SInt16 method = 0;  // 0: the variant's own
        // Its one dab takes a pixel the whole way at any opacity: the cap holds that dab too.
        bool whole_way = false;
    };
    // The eraser tool's own brushes keep the wet density removal as their method: they erase
    // under the cap all the same.
    constexpr SInt16 kWetRemoveDensity = 23;
    const Case cases[] = {
        {"Basics", "Flat Overwrite", kColour, true},
        {"Erasers", "Eraser", kTransparency, true, kWetRemoveDensity},
        {"Basics", "Soft Opacity", kColour, true},
        {"Grain", "Grainy Flat", kColour, true},
        {"Grain", "Grainy Pen", kColour, false},
        {"Grain", "Bandpass Opacity", kColour, true},
        {"Grain", "Threshold Overwrite", kColour, true, 0, true},
        {"Erasers", "Eraser", kTransparency, true},
        {"Basics", "Felt Subtractive", kColour, false},
        {"Markers", "Marker Opacity", kColour, false},
        {"Wet", "Wet Diffuse", kDye, false},
    };
    wet_layer = water_color_layer::Create(doc, nullptr);
    ASSERT_NE(wet_layer, nullptr);
    constexpr UInt32 kGrey = 0x00C0C0C0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.main_drawing_picture = c.plane == kDye ? static_cast<picture*>(wet_layer) : lay;
        // How far the pixel in the stroke's path lies from where it started, and from where the
        // paint would take it at full opacity.
        const auto reach = [&] {
            const UInt32 p = at(c.plane == kDye ? wet_layer->fd : lay->pd, 150, 200);
            if (c.plane == kDye) return int((p >> 20) & 0x3FF);
            if (c.plane == kTransparency) return int(p >> 24);
            int d = 0;
            for (int k = 0; k < 24; k += 8)
                d = std::max(d, std::abs(int((p >> k) & 0xFF) - int((kGrey >> k) & 0xFF)));
            return d;
        };
        int full = c.plane == kTransparency ? 255 : 0;
        for (int k = 0; k < 24; k += 8)
            full = std::max(full, std::abs(int((kInk >> k) & 0xFF) - int((kGrey >> k) & 0xFF)));
        const auto paint = [&](bool whole_stroke) {
            for (short r = 0; r < kHeight; ++r) {
                std::vector<UInt32> grey(kWidth, kGrey), none(kWidth, 0);
                RIP_pb_put(lay->pd, r, 0, kWidth, grey.data());
                RIP_pb_put(wet_layer->fd, r, 0, kWidth, none.data());
                RIP_pb_put(wet_layer->dd, r, 0, kWidth, none.data());
                RIP_pb_put(wet_layer->wd, r, 0, kWidth, none.data());
            }
            variant(c.category, c.name);
            if (c.method) host.bdef.pen_type = c.method;
            host.bdef.opacity = 0.2f;
            host.bdef.opacity_animator = kAnimatorNone;
            host.bdef.advance = 0.05f;
            host.bdef.min_advance = 0.0f;
            set_pen_type();
            ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
            set_brush_state_cur_color(kInk);
            // Each painting draws the same dither offsets.
            RIP::RRandomData* random = RIP::RRandomData::instance();
            random->next = random->table;
            if (whole_stroke) {
                std::vector<BrushSavePnt> path;
                for (double h = 150; h <= 250; h += 5)
                    path.push_back({SInt32(h * 65536), 150 << 16, 0, 0x10000, 0, 0, 0, 0});
                run_stroke(path, params, clone);
            } else {
                dab(200, 150);
            }
        };
        const auto row = [&] {
            std::vector<UInt32> r(kWidth);
            RIP_pb_get(c.plane == kDye ? wet_layer->fd : lay->pd, 150, 0, kWidth, r.data());
            return r;
        };
        // One click-dab paints as it did before there was a cap.
        switch_stroke_cap(false);
        paint(false);
        const std::vector<UInt32> uncapped_dab = row();
        switch_stroke_cap(true);
        paint(false);
        if (c.whole_way)
            EXPECT_LE(reach(), full / 5 + 1);
        else
            EXPECT_TRUE(row() == uncapped_dab);
        const int one_dab = reach();
        paint(true);
        const int stroke = reach();
        EXPECT_GT(one_dab, 0);
        if (c.capped) {
            EXPECT_LE(stroke, full / 5 + 1) << "of " << full;
            EXPECT_GE(stroke, one_dab - 1);
            continue;
        }
        // The others paint the stroke as they did before there was a cap.
        const std::vector<UInt32> capped = row();
        switch_stroke_cap(false);
        paint(true);
        switch_stroke_cap(true);
        EXPECT_TRUE(row() == capped);
    }
}

// A wave across the layer about its middle row, from left: points + 1 points step apart, its
// height amplitude times the product of two sines; the pressure (when pressured) swings from
// low up to 1 and back.
struct Wave {
    int points;
    double left, step, amplitude, fast, slow, low, swing;
};
std::vector<BrushSavePnt> wave(const Wave& w, bool pressured) {
    std::vector<BrushSavePnt> path;
    for (int i = 0; i <= w.points; ++i) {
        const double h = w.left + i * w.step,
                     v = 150 + w.amplitude * std::sin(i * w.fast) * std::cos(i * w.slow);
        const SInt32 pressure =
            pressured ? SInt32((w.low + (1 - w.low) * std::sin(i * w.swing)) * 65536) : 0x10000;
        path.push_back({SInt32(h * 65536), SInt32(v * 65536), 0, pressure, 0, 0, 0, 0});
    }
    return path;
}

// The pixels capped strokes leave, as the cap's plain per-pixel passes left them (the hashes were
// taken from that code): the variants of every road through the cap (the plain dab, the flat,
// grain, bandpass and threshold methods, the eraser), each at opacities low and high, a wave that
// crosses itself and its own dabs many times, with tiles' seams inside it.
TEST_F(PlaneStroke, CappedStrokesLeaveThePixelsThePlainCapLeft) {
    struct Case {
        const char* category;
        const char* name;
        float opacity;
        UInt64 hash;
        // The opacity follows the pen's pressure, which changes from dab to dab: each dab's caps
        // are found afresh and the farthest kept.
        bool pressured = false;
    };
    const Case cases[] = {
#include "tests/brushes/engine/output/capped-stroke-hashes.txt"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.opacity));
        for (short r = 0; r < kHeight; ++r) {
            std::vector<UInt32> grey(kWidth, 0x00B0C0D0u + UInt32(r & 7));
            RIP_pb_put(lay->pd, r, 0, kWidth, grey.data());
        }
        variant(c.category, c.name);
        host.bdef.opacity = c.opacity;
        host.bdef.opacity_animator = c.pressured ? kAnimatorPressure : kAnimatorNone;
        host.bdef.radius = 11.0f;
        set_pen_type();
        ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
        set_brush_state_cur_color(kInk);
        // The same dither tokens whatever ran before.
        RIP::RRandomData* random = RIP::RRandomData::instance();
        random->Reset(1);
        random->next = random->table;
        run_stroke(wave({160, 20, 2.8, 110, 0.09, 0.031, 0.65, 0.21}, c.pressured), params, clone);
        UInt64 hash = 1469598103934665603ull;
        std::vector<UInt32> r(kWidth);
        for (short y = 0; y < kHeight; ++y) {
            RIP_pb_get(lay->pd, y, 0, kWidth, r.data());
            for (UInt32 p : r) hash = (hash ^ p) * 1099511628211ull;
        }
        EXPECT_EQ(hash, c.hash);
    }
}

// The cap's passes painted in one pass (the overwrite, opacity, flat grain and threshold
// methods' runs, and their dabs' rows in place, row by row or a tile's rows in one call, sixteen
// pixels at a time on the 512-bit unit where the build and machine have one, and eight at a time)
// leave the pixels and the dither table's position that the separate passes leave: dabs small
// enough for runs shorter than eight pixels, and large, over the squares' and tiles' seams, at
// opacities low and high, with and without the pen's pressure changing the opacity from dab to
// dab, over a layer whose pixels differ from row to row and column to column.
TEST_F(PlaneStroke, TheCapInOnePassLeavesWhatItsSeparatePassesLeave) {
    struct Case {
        const char* category;
        const char* name;
        float opacity, radius;
        bool pressured;
        UInt32 ink;
    };
    const Case cases[] = {
        {"Basics", "Soft Opacity", 0.20f, 11.0f, false, kInk},
        {"Basics", "Soft Opacity", 0.07f, 2.5f, false, kInk},
        {"Basics", "Soft Opacity", 0.55f, 30.0f, true, 0x00F0E010},
        {"Basics", "Soft Opacity", 0.90f, 6.0f, true, kInk},
        {"Basics", "Flat Overwrite", 0.20f, 11.0f, false, kInk},
        {"Basics", "Flat Overwrite", 0.07f, 2.5f, true, kInk},
        {"Basics", "Flat Overwrite", 0.55f, 30.0f, false, 0x00F0E010},
        {"Basics", "Flat Overwrite", 0.90f, 6.0f, true, kInk},
        // An ink amid the layer's colours: pixels near it move a step or two, so that a pixel
        // held under one opacity may be taken a little under the next.
        {"Basics", "Flat Overwrite", 0.30f, 6.0f, true, 0x00A07850},
        {"Basics", "Flat Overwrite", 0.60f, 11.0f, true, 0x00A07850},
        {"Grain", "Grainy Flat", 0.20f, 11.0f, false, kInk},
        {"Grain", "Grainy Flat", 0.07f, 2.5f, true, kInk},
        {"Grain", "Grainy Flat", 0.55f, 30.0f, false, 0x00F0E010},
        {"Grain", "Grainy Flat", 0.90f, 6.0f, true, kInk},
        {"Grain", "Threshold Overwrite", 0.20f, 11.0f, false, kInk},
        {"Grain", "Threshold Overwrite", 0.07f, 2.5f, true, kInk},
        {"Grain", "Threshold Overwrite", 0.55f, 30.0f, false, 0x00F0E010},
        {"Grain", "Threshold Overwrite", 0.90f, 6.0f, true, kInk},
    };
    // How the cap's passes are painted: each on its own, in one row by row, or in one for a
    // dab's rows in a square of the start plane; the one pass on the widest unit, or eight
    // pixels at a time.
    enum Road { kSeparate, kRows, kBlocks, kRowsByEight, kBlocksByEight };
    const auto paint = [&](const Case& c, Road road) {
        for (short r = 0; r < kHeight; ++r) {
            std::vector<UInt32> row(kWidth);
            for (short x = 0; x < kWidth; ++x)
                row[size_t(x)] = 0x00906030u + UInt32((r * 7 + x * 3) & 0x3F) * 0x010101u;
            RIP_pb_put(lay->pd, r, 0, kWidth, row.data());
        }
        switch_cap_in_one_pass(road != kSeparate);
        switch_cap_in_blocks(road == kBlocks || road == kBlocksByEight);
        switch_cap_on_widest_unit(road == kRows || road == kBlocks);
        variant(c.category, c.name);
        host.bdef.opacity = c.opacity;
        host.bdef.opacity_animator = c.pressured ? kAnimatorPressure : kAnimatorNone;
        host.bdef.radius = c.radius;
        set_pen_type();
        EXPECT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
        set_brush_state_cur_color(c.ink);
        RIP::RRandomData* random = RIP::RRandomData::instance();
        random->Reset(1);
        random->next = random->table;
        run_stroke(wave({170, 10, 2.85, 120, 0.08, 0.027, 0.6, 0.37}, c.pressured), params, clone);
        switch_cap_in_one_pass(true);
        switch_cap_in_blocks(true);
        switch_cap_on_widest_unit(true);
        std::vector<UInt32> out(size_t(kWidth) * kHeight);
        for (short y = 0; y < kHeight; ++y)
            RIP_pb_get(lay->pd, y, 0, kWidth, out.data() + size_t(y) * kWidth);
        return std::make_pair(out, random->next - random->table);
    };
    for (const Case& c : cases) {
        const auto separate = paint(c, kSeparate);
        for (const Road road : {kRows, kBlocks, kRowsByEight, kBlocksByEight}) {
            const bool blocks = road == kBlocks || road == kBlocksByEight;
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.opacity) + ", radius " +
                         std::to_string(c.radius) + (c.pressured ? ", pressured" : "") +
                         (blocks ? ", in blocks" : ", row by row") +
                         (road >= kRowsByEight ? ", eight at a time" : ", on the widest unit"));
            const auto one_pass = paint(c, road);
            EXPECT_EQ(one_pass.second, separate.second) << "the dither table's position";
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < separate.first.size(); ++i)
                if (one_pass.first[i] != separate.first[i] && differ++ == 0) first = i;
            EXPECT_EQ(differ, 0u) << "first at " << first % kWidth << ", " << first / kWidth;
        }
    }
}

}  // namespace
