// The mixer pad's model: its pad, view and swatches, and the wells it shares with the brush.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "tests/brushes/mixer/ScriptedPen.h"
#include "brushes/wet/MixPixels.h"

namespace {

TEST(MixerPad, ViewAndClearing) {
    CColorMixCanvas pad;
    EXPECT_EQ(pad.GetSelectedTool(), -1);
    EXPECT_FLOAT_EQ(pad.Scale(), 1.0f);
    EXPECT_EQ(pad.CanvasColor(), 0xFFFFFFFBu);
    ASSERT_EQ(pad.SetupColorMixCanvas(), kMixerNoErr);
    EXPECT_EQ(pad.Width(), 1600);
    EXPECT_EQ(pad.CreateProject(0, 10), kMixerParamErr);
    for (float expected : {2.0f, 4.0f, 8.0f, 8.0f}) {
        pad.DoMixerPaletteZoomIn();
        EXPECT_FLOAT_EQ(pad.Scale(), expected);
    }
    pad.SetParams(1.0f, {0.2f, 0.7f}, 0xFFFFFFFB, false);
    for (float expected : {0.5f, 0.25f, 0.25f}) {
        pad.DoMixerPaletteZoomOut();
        EXPECT_FLOAT_EQ(pad.Scale(), expected);
    }
    reinterpret_cast<UInt32*>(pad.Canvas()->RowPointer(5))[7] = 0xFF112233;
    pad.DoMixerPaletteClear(false);
    EXPECT_FLOAT_EQ(pad.Scale(), 1.0f);
    EXPECT_FLOAT_EQ(pad.Pan().x, 0.2f);  // the pan stays
    EXPECT_EQ(reinterpret_cast<UInt32*>(pad.Canvas()->RowPointer(5))[7], 0u);
    EXPECT_EQ(pad.SelectTool(9), kMixerNoErr);
    EXPECT_EQ(pad.GetSelectedTool(), -1);
    pad.SelectTool(2);
    EXPECT_EQ(pad.GetSelectedTool(), 2);
    pad.SetStartEndRow(10, 12);
    pad.SetStartEndRow(5, 8);
    EXPECT_EQ(pad.InvStartRow(), 5);
    EXPECT_EQ(pad.InvEndRow(), 12);
    pad.ResetInvLut();
    EXPECT_EQ(pad.InvEndRow(), -1);
    EXPECT_TRUE(CColorMixCanvas::isValidPoint({0, 1599.5f, 0, 0, 0}));
    EXPECT_FALSE(CColorMixCanvas::isValidPoint({1600, 5, 0, 0, 0}));
}

TEST(MixerPad, RenderingAndTheDropper) {
    CColorMixCanvas pad;
    ASSERT_EQ(pad.SetupColorMixCanvas(), kMixerNoErr);
    UInt32* row = reinterpret_cast<UInt32*>(pad.Canvas()->RowPointer(800));
    row[800] = 0x80102030;  // half-covering paint in the middle of the pad
    const Rect area{0, 0, 100, 100};
    std::vector<UInt32> out(100 * 100);
    pad.Render(out.data(), area, area);
    EXPECT_FALSE(pad.IsDirty());
    EXPECT_EQ(out[0], 0x666666u);  // the frame
    // The window shows the middle of the pad: (50, 50) is pad pixel (800, 800).
    const UInt32 pad_colour = pad.CanvasColor();
    const auto mix = [](int a, int b) { return UInt32(b + (((a - b + 1) * 128) >> 8)); };
    const UInt32 expected = (0xFFu ^ (pad_colour >> 24)) << 24 | mix(0x10, 0xFF) << 16 |
                            mix(0x20, 0xFF) << 8 | mix(0x30, 0xFB);
    EXPECT_EQ(out[50 * 100 + 50], expected);
    CColorMixTabletPoint p{50, 50, 1, 0, 0};
    pad.ScalePanMousePoint(Point{0, 0}, area, p);
    EXPECT_FLOAT_EQ(p.x, 800);
    UInt32 colour = 0;
    ASSERT_TRUE(pad.SampleColour(p, colour));
    EXPECT_EQ(colour & 0x00FFFFFF, expected & 0x00FFFFFF);
    EXPECT_FALSE(pad.SampleColour({1700, 5, 0, 0, 0}, colour));
    // Zoomed right out in a wide area the whole pad shows with a margin.
    pad.DoMixerPaletteZoomOut();
    pad.DoMixerPaletteZoomOut();
    const Rect wide{0, 0, 450, 450};
    std::vector<UInt32> all(450 * 450);
    pad.Render(all.data(), wide, wide);
    EXPECT_EQ(all[2 * 450 + 2], 0x606060u);
    EXPECT_EQ(all[300 * 450 + 300] & 0x00FFFFFF, gPixelBlend(0, pad_colour) & 0x00FFFFFF);
    EXPECT_NE(all[225 * 450 + 225], all[300 * 450 + 300]);  // the paint shows in its block
}

TEST(MixerPad, Swatches) {
    CColorMixCanvas::SwatchColours s;
    EXPECT_EQ(CColorMixCanvas::SwatchColours::GetMaxNum(), 42);
    EXPECT_EQ(s.GetColour(0), 0xE01D2Du);
    EXPECT_EQ(s.GetColour(41), 0xFFFFFFu);
    EXPECT_EQ(s.GetColour(42), 0xFF000000u);
    s.SetColour(42, 0x123456);  // out of range: nothing
    s.SetColour(3, 0x00ABCDEF);
    EXPECT_EQ(s.GetColour(3), 0x00ABCDEFu);
    EXPECT_EQ(s.GetCurrent(), -1);
    s.SetCurrent(50);
    EXPECT_EQ(s.GetCurrent(), -1);
    s.SetCurrent(7);
    EXPECT_EQ(s.GetCurrent(), 7);
    s.Reset();
    EXPECT_EQ(s.GetColour(3), 0x8ECB2Eu);
}

TEST(MixerPad, TheWellsSharedWithTheBrush) {
    CColorMixCanvas pad;
    std::vector<UInt32> a(100), b(100), strip(100);
    bool reversed = false;
    EXPECT_FALSE(pad.GetMixerBrushWells(a.data(), b.data(), reversed));
    for (int i = 0; i < 100; ++i) strip[i] = 0xFF000000u | UInt32(i);
    // Handing paint back changes nothing while brush loading from the pad is off.
    EXPECT_FALSE(pad.CopyToMixerBrushWells(strip.data(), true));
    EXPECT_FALSE(pad.MixerBrushLoaded());
    EXPECT_TRUE(pad.ToggleUseMixerBrushLoading());
    EXPECT_TRUE(pad.CopyToMixerBrushWells(strip.data(), true));
    ASSERT_TRUE(pad.GetMixerBrushWells(a.data(), b.data(), reversed));
    EXPECT_TRUE(reversed);
    EXPECT_EQ(a[9], 0xFF000009u);
    EXPECT_EQ(b[9], 0xFF000009u);
    pad.InvalidateMixerWells();
    EXPECT_FALSE(pad.GetMixerBrushWells(a.data(), b.data(), reversed));
    EXPECT_FALSE(pad.ChargeWellFromMixer());
    // A strip spread over the patch: along the rows when the stroke runs mostly across.
    pad.Set2DWells(strip.data(), false, {1, 0.2f});
    EXPECT_TRUE(pad.ChargeWellFromMixer());
    EXPECT_EQ(pad.Well2D(3, 10), 0xFF00000Au);
    pad.Set2DWells(strip.data(), false, {-1, 0.2f});
    EXPECT_EQ(pad.Well2D(3, 10), 0xFF000059u);  // backwards
    pad.Set2DWells(strip.data(), false, {0.1f, 1});
    EXPECT_EQ(pad.Well2D(10, 3), 0xFF00000Au);
    // The patch read at a place of the unit disc; the centre of a uniform patch is its colour.
    std::vector<UInt32> patch(100 * 100, 0x00406080);
    pad.CopyTo2DMixerBrushWells(patch.data());
    EXPECT_EQ(pad.Well2D(50, 50), 0xFF406080u);  // forced opaque
    EXPECT_EQ(pad.MixerWellColor(0, 0) & 0x00FFFFFF, 0x00406080u);
    EXPECT_EQ(pad.MixerWellColor(-1, 1) & 0x00FFFFFF, 0x00406080u);
    // With loading from the pad on, the patch is flattened into the strip.
    EXPECT_TRUE(pad.MixerBrushLoaded());
    EXPECT_EQ(pad.FlatWell(20) & 0x00FFFFFF, 0x00406080u);
}

TEST(MixerPad, SamplingThePadIntoTheWells) {
    CColorMixCanvas pad;
    ASSERT_EQ(pad.SetupColorMixCanvas(), kMixerNoErr);
    for (short r = 0; r < 1600; ++r) {
        UInt32* row = reinterpret_cast<UInt32*>(pad.Canvas()->RowPointer(r));
        for (int c = 0; c < 800; ++c) row[c] = 0xFFFF0000;  // red on the left half
        for (int c = 800; c < 1600; ++c) row[c] = 0xFF0000FF;
    }
    CColorMixTabletPoint p{800, 800, 1, 0, 0};
    pad.MultiColourSampleAroundPoint(p, 100);
    // Well rows follow x: the first rows lie over the red, the last over the blue.
    EXPECT_EQ(pad.Well2D(0, 50), 0xFFFF0000u);
    EXPECT_EQ(pad.Well2D(99, 50), 0xFF0000FFu);
    EXPECT_TRUE(pad.ChargeWellFromMixer());
    EXPECT_TRUE(pad.MixerBrushLoaded());
    EXPECT_EQ(BilinearFilter(0, 0, 0, 0, 0.5f, 0.5f), 0u);
    EXPECT_EQ(BilinearFilter(0xFF000000, 0, 0, 0, 0, 0), 0xFF000000u);
    // The brush engine reaches the wells through its table of application callbacks.
    LumivarGlobalFunctions f{};
    install_mixer_brush_wells(f);
    EXPECT_TRUE(f.ChargeWellFromMixer != nullptr && f.MixerWellColor != nullptr);
    EXPECT_FALSE(f.ChargeWellFromMixer());  // the process's own pad holds no load
}

// What the pad told the palette and the colour pickers.
struct PaletteRecord {
    int redraws = 0, flushes = 0;
    std::vector<UInt16> buttons;
    std::vector<UInt32> colours;
};
PaletteRecord* gRecord = nullptr;

class MixerPalette : public ::testing::Test {
protected:
    void SetUp() override {
        gRecord = &record;
        static const MixerPaletteHooks hooks{
            [] { ++gRecord->redraws; }, [](UInt16 t) { gRecord->buttons.push_back(t); },
            [] { ++gRecord->flushes; }, [](UInt32 c) { gRecord->colours.push_back(c); }};
        install_mixer_palette_hooks(&hooks);
        ASSERT_EQ(pad.SetupColorMixCanvas(), kMixerNoErr);
        record = PaletteRecord{};
    }
    void TearDown() override {
        install_mixer_palette_hooks(nullptr);
        gRecord = nullptr;
    }
    static MixerPointerPoll Pen(std::vector<Point> points) { return ScriptedPen(points); }
    PaletteRecord record;
    CColorMixCanvas pad;
    const Rect area{0, 0, 100, 200};  // 200 wide, 100 high
};

TEST_F(MixerPalette, ToolButtonsAndRedrawsFollowTheView) {
    pad.SelectTool(2);
    pad.DoMixerPaletteSetTool(9);
    EXPECT_EQ(record.buttons, (std::vector<UInt16>{2, 0xFFFF}));
    EXPECT_EQ(pad.GetMixerPaletteTool(), 0xFFFF);
    pad.DoMixerPaletteZoomIn();
    pad.DoMixerPaletteZoomOut();
    pad.ResetScale();
    pad.SetCanvasColor(0xFFFFFFFB);
    EXPECT_EQ(record.redraws, 4);
    pad.SetParams(1.0f, {0.5f, 0.5f}, 0xFFFFFFFB, false);
    pad.DoMixerPaletteClear(false);
    EXPECT_EQ(record.redraws, 4);
    pad.SetParams(1.0f, {0.5f, 0.5f}, 0xFFFFFFFB, true);
    pad.DoMixerPaletteClear(true);
    EXPECT_EQ(record.redraws, 6);
}

TEST_F(MixerPalette, PadRectanglesMapIntoTheArea) {
    pad.SetParams(2.0f, {0.0f, 0.0f}, 0xFFFFFFFB, false);
    const Point origin{20, 10};  // v, h
    const Rect r = pad.MapRect(origin, area, gCRect{5, 6, 30, 400});
    EXPECT_EQ(r.top, 20 + 10);
    EXPECT_EQ(r.left, 10 + 12);
    EXPECT_EQ(r.bottom, 20 + 60);
    EXPECT_EQ(r.right, 10 + 200);  // clamped to the area's width
    // Panned to the far corner the rectangle lies left of and above the area.
    pad.SetParams(2.0f, {1.0f, 1.0f}, 0xFFFFFFFB, false);
    const Rect gone = pad.MapRect(origin, area, gCRect{5, 6, 30, 400});
    EXPECT_EQ(gone.top, 20);
    EXPECT_EQ(gone.right, 10);
}

TEST_F(MixerPalette, PanningDragsTheViewWithinItsRange) {
    EXPECT_EQ(pad.ColorMixCanvasPan(Point{0, 0}, nullptr, Pen({})), kMixerParamErr);
    // A drag 14 pixels to the left and 9 up at 100 %: the range is 1400 by 1500 pad pixels.
    ASSERT_EQ(pad.ColorMixCanvasPan(Point{0, 0}, &area, Pen({{50, 100}, {45, 93}, {41, 86}})),
              kMixerNoErr);
    EXPECT_FLOAT_EQ(pad.Pan().x, 0.5f + 14.0f / 1400.0f);
    EXPECT_FLOAT_EQ(pad.Pan().y, 0.5f + 9.0f / 1500.0f);
    EXPECT_EQ(record.redraws, 3);  // one a move, one after the release
    EXPECT_EQ(record.flushes, 2);
    EXPECT_FALSE(pad.IsPanning());
    pad.ColorMixCanvasPan(Point{0, 0}, &area, Pen({{50, 100}, {50, -30000}}));
    EXPECT_FLOAT_EQ(pad.Pan().x, 1.0f);  // held at the edge
}

TEST_F(MixerPalette, TheDropperAndTheSamplerTakeEachNewPadPoint) {
    reinterpret_cast<UInt32*>(pad.Canvas()->RowPointer(800))[800] = 0xFFFF00FF;
    // At 100 % in a 200 x 100 area window point (100, 50) is pad pixel (800, 800).
    pad.Sample(Point{0, 0}, area, Pen({{50, 100}, {50, 100}, {51, 101}, {-5000, 100}}));
    ASSERT_EQ(record.colours.size(), 2u);  // the repeat and the point off the pad are skipped
    EXPECT_EQ(record.colours[0] & 0x00FFFFFF, 0xFF00FFu);
    EXPECT_FALSE(pad.ChargeWellFromMixer());
    pad.MultiSample(Point{0, 0}, area, Pen({{50, 100}}));
    EXPECT_TRUE(pad.ChargeWellFromMixer());
    EXPECT_EQ(pad.Well2D(50, 50) & 0x00FFFFFF, 0xFF00FFu);
}

}  // namespace

namespace {

std::vector<UInt32>* gSetColours = nullptr;

TEST(MixerPad, ItsColoursMakeAColourSet) {
    std::vector<UInt32> added;
    gSetColours = &added;
    static const MixerPaletteHooks hooks{nullptr, nullptr, nullptr, nullptr,
                                         [](const UInt32* c, long n) {
                                             gSetColours->insert(gSetColours->end(), c, c + n);
                                         }};
    install_mixer_palette_hooks(&hooks);
    CColorMixCanvas pad;
    EXPECT_FALSE(pad.DoMixerColorSet());  // no pad yet, and it makes none
    EXPECT_TRUE(added.empty());
    ASSERT_EQ(pad.SetupColorMixCanvas(), kMixerNoErr);
    pad.SetCanvasColor(0xFFFFFFFF);
    // A red square and a half-covered blue one on the white pad.
    for (int y = 100; y < 200; ++y)
        for (int x = 100; x < 300; ++x)
            reinterpret_cast<UInt32*>(pad.Canvas()->RowPointer(short(y)))[x] =
                x < 200 ? 0xFFFF0000 : 0x800000FF;
    ASSERT_TRUE(pad.DoMixerColorSet());
    std::sort(added.begin(), added.end());
    // Blue at half cover over white is 0x8080FF, cell (16, 16, 31) on the 5-bit lattice. Each
    // colour fills its box's one cell, so it comes back as that cell's centre (index * 8 + 4),
    // but the box that reaches the cube's white corner comes back pure white.
    EXPECT_EQ(added, (std::vector<UInt32>{0x8484FC, 0xFC0404, 0xFFFFFF}));
    install_mixer_palette_hooks(nullptr);
    gSetColours = nullptr;
}

}  // namespace
