// The colour palette's hit and indicator geometry and the HSV square's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/output/Jitter.h"
#include "commands/legacy/LegacyOperations.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/panels/ColorPicker.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/Events.h"
#include "tests/support/palettes/PalettesTesting.h"

namespace {

const Rect kRing{0, 0, 101, 101};

TEST(ColorRing, HueZeroLiesBelowTheCentreAndGrowsClockwise) {
    EXPECT_EQ(ring_hue_at(kRing, 50, 100, false), 0);
    // Clockwise on the screen from below: left, then top, then right.
    EXPECT_EQ(ring_hue_at(kRing, 0, 50, false), 64);
    EXPECT_EQ(ring_hue_at(kRing, 50, 0, false), 128);
    EXPECT_EQ(ring_hue_at(kRing, 100, 50, false), 192);
    // The press's vector is one pixel toward the lower left.
    EXPECT_EQ(ring_hue_at(kRing, 49, 101, true), 0);
}

TEST(ColorRing, TheIndicatorSitsOnTheRingAtTheHue) {
    for (int hue = 0; hue < 256; hue += 32) {
        const PickerPoint at = ring_indicator(kRing, UInt8(hue), 6, 6);
        // The indicator's centre is picked back as the same hue, give or take a step.
        const int picked = ring_hue_at(kRing, short(at.h + 3 + 1), short(at.v + 3), false);
        const int d = std::abs(picked - hue);
        EXPECT_LE(std::min(d, 256 - d), 2) << hue;
    }
}

TEST(ColorTriangle, CornersAndBeyondGiveWhiteBlackAndThePureHue) {
    const Rect r{0, 0, 101, 101};
    struct Case {
        short h, v;
        UInt8 s, l;
    } cases[] = {
        {-20, -20, 0, 255},  // beyond the top-left vertex: white
        {-20, 130, 0, 0},    // beyond the bottom-left vertex: black
        {400, 51, 255, 128},  // far beyond the apex: the pure hue
        {101, 51, 255, 128},  // the apex itself
        {1, 51, 0, 128},      // on the vertical edge halfway down
    };
    for (const Case& c : cases) {
        const SatLight sl = triangle_hit_at(r, 100, 101, c.h, c.v);
        EXPECT_EQ(sl.s, c.s) << c.h << "," << c.v;
        EXPECT_NEAR(sl.l, c.l, 1) << c.h << "," << c.v;
    }
}

TEST(ColorTriangle, TheIndicatorIsPickedBackAsItsColour) {
    const Rect r{10, 20, 111, 121};
    for (int s : {0, 128, 255})
        for (int l : {64, 128, 200}) {
            const PickerPoint at = triangle_indicator(r, 100, 101, UInt8(s), UInt8(l), 0, 0);
            const SatLight back = triangle_hit_at(r, 100, 101, short(at.h + 1), short(at.v + 1));
            EXPECT_NEAR(back.l, l, 4) << s << "," << l;
            if (l == 128) {
                EXPECT_NEAR(back.s, s, 8) << s << "," << l;
            }
        }
}

TEST(ColorTriangle, ThePictureRunsFromWhiteAndBlackToThePureHue) {
    const short w = 21, h = 21;
    std::vector<UInt32> px(size_t(w * h), 0xFF000000u);
    triangle_picture(px.data(), w, h, 85);
    EXPECT_EQ(px[0], 0x00FFFFFFu);
    EXPECT_EQ(px[size_t((h - 1) * w)], 0x00000000u);
    EXPECT_EQ(px[size_t(10 * w + 20)], hsv2rgb(0x55FF7F00) & 0x00FFFFFF);
    // Outside the triangle the picture is left as it was.
    EXPECT_EQ(px[size_t(1)], 0xFF000000u);
}

TEST(ColorTriangle, PicturesOfOneOrTwoRowsAndAOnePixelStripDivideByNothing) {
    for (short rows : {1, 2}) {
        std::vector<UInt32> px(size_t(5 * rows), 0xFF000000u);
        triangle_picture(px.data(), 5, rows, 0);
        EXPECT_EQ(px[0] & 0xFF000000u, 0u);
        const SatLight sl = triangle_hit_at(Rect{0, 0, rows, 5}, 5, rows, 3, 1);
        EXPECT_LE(sl.s, 255);
        (void)triangle_indicator(Rect{0, 0, rows, 5}, 5, rows, 100, 100, 2, 2);
    }
    EXPECT_EQ(hue_strip_at(Rect{0, 0, 1, 1}, 0, 0), 0);
    EXPECT_EQ(hue_strip_at(Rect{0, 0, 10, 1}, 0, 9), 255);
}

TEST(HueStrip, TheLongSideChoosesTheDirectionAndPointsClamp) {
    const Rect across{0, 10, 12, 266};
    EXPECT_EQ(hue_strip_at(across, 10, 5), 0);
    EXPECT_EQ(hue_strip_at(across, 265, 5), 255);
    EXPECT_EQ(hue_strip_at(across, 900, 5), 255);
    EXPECT_EQ(hue_strip_at(across, -5, 5), 0);
    const Rect down{0, 0, 256, 12};
    EXPECT_EQ(hue_strip_at(down, 5, 255), 255);
    EXPECT_EQ(hue_strip_indicator(across, 128, 4, 4).h, 10 + 128 - 2);
    EXPECT_EQ(hue_strip_indicator(across, 128, 4, 4).v, 8);
    EXPECT_EQ(hue_strip_indicator(down, 128, 4, 4).v, 126);
}

TEST(HsvSquare, ValueTextsAndModes) {
    EXPECT_EQ(color_value_text(0, 18), "7%  ");
    EXPECT_EQ(color_value_text(0, 255), "100%");
    EXPECT_EQ(color_value_text(1, 7), "7  ");
    EXPECT_EQ(color_value_text(2, 10), " 0A");
    EXPECT_EQ(next_report_mode(1, true), 2);
    EXPECT_EQ(next_report_mode(2, true), 0);
    EXPECT_EQ(next_report_mode(2, false), 0);
    EXPECT_EQ(next_report_mode(0, false), 1);
    EXPECT_EQ(next_report_mode(1, false), 0);
}

// The readout reads hue from red and value as the largest channel, in per cent as it shows them.
TEST(HsvSquare, TheReadoutShowsHueSaturationAndValueOfTheColour) {
    struct Case {
        UInt32 rgb;
        const char *h, *s, *v;
    };
    const Case cases[] = {
        {0xFAF003, "15% ", "98% ", "98% "},  // a yellow
        {0x1414F2, "67% ", "91% ", "94% "},  // a blue
        {0xFF0000, "0%  ", "100%", "100%"},  // red
        {0x00FF00, "33% ", "100%", "100%"},  // green
        {0x808080, "0%  ", "0%  ", "50% "},  // a grey has no hue
    };
    for (const Case& c : cases) {
        const UInt32 w = readout_hsv(c.rgb);
        EXPECT_EQ(color_value_text(0, UInt8(w >> 24)), c.h) << std::hex << c.rgb;
        EXPECT_EQ(color_value_text(0, UInt8(w >> 16)), c.s) << std::hex << c.rgb;
        EXPECT_EQ(color_value_text(0, UInt8(w >> 8)), c.v) << std::hex << c.rgb;
    }
}

// The colour palette's procedures over a brush of its own, which varies its colour by the
// jitters the test sets, and the current colour 0xB04020; what it replaced is put back.
struct JitteringBrush {
    BrushDefinition bdef{};
    BrushColorModifyProc slot = jitter_hsvcolor;
    BrushDefinition* saved_def = glbLumivar.bdef;
    BrushColorModifyProc* saved_slot = glbLumivar.colormodifyproc;
    UInt32 saved_fore = fore_rgb_color;
    JitteringBrush() {
        install_current_color_operations();
        install_color_picker_procedures();
        glbLumivar.bdef = &bdef;
        glbLumivar.colormodifyproc = &slot;
        fore_rgb_color = 0x00B04020;
    }
    ~JitteringBrush() {
        fore_rgb_color = saved_fore;
        glbLumivar.bdef = saved_def;
        glbLumivar.colormodifyproc = saved_slot;
    }
    JitteringBrush(const JitteringBrush&) = delete;
};

// The variability preview and the current-colour square show the brush's colour variability,
// a colour of its own for every inside pixel, and leave the brush's random sequence as it was;
// without variability the preview is the flat colour.
TEST(ColorSquares, TheVariabilityPreviewShowsTheBrushsVariability) {
    JitteringBrush brush;
    BrushDefinition& bdef = brush.bdef;
    pic_handle pic = make_new_pic(12, 16);
    ASSERT_NE(pic, nullptr);
    auto colours = [&](const char* operation) {
        bool changed = true;
        Rect area{0, 0, 12, 16};
        EXPECT_TRUE(call_operation(operation, static_cast<char**>(pic), &area, short(2), &changed));
        std::vector<UInt32> inside;
        for (int y = 2; y < 10; ++y)
            for (int x = 2; x < 14; ++x) inside.push_back(pic_pixels(pic)[y * 16 + x]);
        return inside;
    };
    auto distinct = [](std::vector<UInt32> v) {
        std::sort(v.begin(), v.end());
        return std::unique(v.begin(), v.end()) - v.begin();
    };
    EXPECT_EQ(distinct(colours("compute_variable_color")), 1);  // no variability: flat
    bdef.h_jitter = 0.2f;
    bdef.v_jitter = 0.2f;
    set_rnd_seed(1234);
    const SInt32 before = seed;
    const std::vector<UInt32> varied = colours("compute_variable_color");
    EXPECT_GT(distinct(varied), 20);
    EXPECT_EQ(seed, before);  // the brush's next random value is the one it would have drawn
    EXPECT_EQ(colours("compute_variable_color"), varied);
    EXPECT_GT(distinct(colours("compute_cur_color")), 20);
    bdef.h_jitter = bdef.v_jitter = 0;
    EXPECT_EQ(distinct(colours("compute_cur_color")), 1);
    dispose_pic(pic);
}

// A press on a transparent pixel of the ring's or the triangle's picture is not theirs: nothing
// changes and the click goes on to what lies below; an opaque pixel takes it.
TEST(ColorRing, APressOnATransparentPixelIsNotTaken) {
    install_current_color_operations();
    install_color_picker_procedures();
    preinit_color_picker();
    make_primary_active(true);
    const Rect r{0, 0, 101, 101};
    for (const char* name : {"\x0e" "Color Hue Ring", "\x0e" "Color Triangle"}) {
        masked_24_bit_object o(1, 0, 0, nullptr, nullptr, &r, reinterpret_cast<const unsigned char*>(name));
        set_name_field(o.procedure_name, std::string(name + 1, size_t(UInt8(name[0]))));
        o.main_picture = make_new_pic(101, 101);
        ASSERT_NE(o.main_picture, nullptr);
        fill_pic_rect(o.main_picture, &r, 0xFF000000u);  // every pixel transparent
        set_color_hsv(0x55FF8000u, false);
        EventRecord e{};
        e.where = Point{50, 2};
        EXPECT_FALSE(o.hit(&e)) << name + 1;
        EXPECT_EQ(fore_hsv_color, 0x55FF8000u) << name + 1;
        fill_pic_rect(o.main_picture, &r, 0x00FFFFFFu);  // opaque
        EXPECT_TRUE(o.hit(&e)) << name + 1;
        EXPECT_NE(fore_hsv_color, 0x55FF8000u) << name + 1;
    }
}

// A slider's value set by its command is stored and the slider shows it.
TEST(ColorSliders, SettingAChannelRefreshesItsSlider) {
    install_color_picker_procedures();
    static std::vector<std::pair<short, long>> refreshed;
    refreshed.clear();
    color_road_hooks().update_fixed = [](short c, long v, bool now) {
        EXPECT_FALSE(now);
        refreshed.emplace_back(c, v);
    };
    const struct {
        const char* operation;
        SInt32* cell;
        short category;
    } cases[] = {{"set_red_fixed", &red_fixed, 107}, {"set_green_fixed", &green_fixed, 104}, {"set_blue_fixed", &blue_fixed, 103}};
    for (const auto& c : cases) {
        refreshed.clear();
        EXPECT_TRUE(call_operation(c.operation, long(77 << 16)));
        EXPECT_EQ(*c.cell, 77 << 16) << c.operation;
        EXPECT_EQ(refreshed, (std::vector<std::pair<short, long>>{{c.category, long(77 << 16)}})) << c.operation;
    }
    reset_color_road_hooks();
    red_fixed = green_fixed = blue_fixed = 0;
}

// While a channel or a layer mask is edited the colour is its grey (its blue byte on every
// channel): what the variable colour gives the effects that fill with it, and what the
// variability preview shows.
TEST(ColorSquares, WhileAChannelOrALayerMaskIsEditedTheColourIsGrey) {
    JitteringBrush brush;
    BrushDefinition& bdef = brush.bdef;
    canvas* saved = canvas::main_buffer;
    canvas* doc = make_picture(8, 8, "grey-mode.lmv", 0x00FFFFFF, false);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    pic_handle pic = make_new_pic(12, 16);
    ASSERT_NE(pic, nullptr);
    struct Case {
        mask_type kind;  // of the selected mask entry, 0 for none
        UInt32 colour;
    };
    for (const Case& k : {Case{mask_type(0), 0xB04020}, Case{kMaskFloaterTransparency, 0xB04020}, Case{kMaskCanvasChannel, 0x202020},
                          Case{kMaskLayerChannel, 0x202020}, Case{kMaskLayerMask, 0x202020}}) {
        SCOPED_TRACE("selected mask kind " + std::to_string(int(k.kind)));
        mask_entry entry;
        entry.kind = k.kind;
        doc->selected_mask = k.kind ? &entry : nullptr;
        EXPECT_EQ(compute_variable_pixel(), k.colour);
        // With the brush varying its colour, every varied colour is a grey too.
        bdef.h_jitter = bdef.v_jitter = 0.2f;
        bool changed = true;
        Rect area{0, 0, 12, 16};
        EXPECT_TRUE(call_operation("compute_variable_color", static_cast<char**>(pic), &area, short(2), &changed));
        const UInt32 shown = pic_pixels(pic)[5 * 16 + 7] & 0x00FFFFFF;
        EXPECT_EQ(shown == (shown & 0xFF) * 0x010101u, k.colour == 0x202020) << std::hex << shown;
        bdef.h_jitter = bdef.v_jitter = 0;
        doc->selected_mask = nullptr;
    }
    dispose_pic(pic);
    canvas::main_buffer = saved;
    dispose_picture(doc);
}

// The command handlers reach the colour operations by these names and argument types.
TEST(ColorCommands, TheHandlersFindTheColourOperations) {
    install_current_color_operations();
    install_color_picker_procedures();
    report_rgb = 1;
    EXPECT_TRUE(call_operation("hsv_square_hit", uint32_t(shiftKey)));
    EXPECT_EQ(query_operation("get_report_rgb", short(-1)), 2);
    EXPECT_TRUE(call_operation("hsv_square_hit", uint32_t(0)));
    EXPECT_EQ(report_rgb, 0);
    EXPECT_TRUE(call_operation("toggle_color_info_hsv", true));
    EXPECT_TRUE(query_operation("get_color_info_hsv", false));
    EXPECT_TRUE(call_operation("toggle_color_info_hsv", false));
    EXPECT_FALSE(query_operation("get_color_info_hsv", true));
    const UInt32 fore = fore_rgb_color, back = back_rgb_color;
    EXPECT_TRUE(call_operation("swap_colors", static_cast<void*>(nullptr), static_cast<void*>(nullptr)));
    EXPECT_EQ(fore_rgb_color, back);
    EXPECT_EQ(back_rgb_color, fore);
    swap_colors();
    EXPECT_TRUE(call_operation("rec_set_paper_color"));
}

}  // namespace
