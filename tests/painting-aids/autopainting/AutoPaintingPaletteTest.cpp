/*
 * Checks how AutoPainting drives the palette, using the real singleton with stubbed services. The
 * fixture installs lambdas that write whatever they are sent into file-level maps, so a test calls
 * a setter or updateUI and then compares those maps with settings(). Singleton, services and maps
 * outlive a single test, so SetUp clears the maps, installs the services and resets the singleton,
 * and TearDown resets it again before putting empty services in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "painting-aids/autopainting/AutoPainting.h"
#include "painting-aids/underpainting/UnderpaintingMgr.h"

using namespace autopainting;

namespace {

// What the palette was told: each category's last enable, Boolean and 16.16 value.
std::map<short, bool> gEnabled, gBools;
std::map<short, SInt32> gFixed;
std::vector<short> gChecked;
std::string gSelectedCategory;
bool gDocument = false;
int gSends = 0;

struct Palette : ::testing::Test {
    void SetUp() override {
        gEnabled.clear(), gBools.clear(), gFixed.clear(), gChecked.clear(), gSelectedCategory.clear();
        gDocument = false;
        gSends = 0;
        AutoPaintingServices s;
        s.enable = [](short c, bool on) { gEnabled[c] = on, ++gSends; };
        s.send_bool = [](short c, bool on, bool) { gBools[c] = on, ++gSends; };
        s.send_fixed = [](short c, SInt32 v) { gFixed[c] = v, ++gSends; };
        // The address of the flag is just a non-null token for an open document. It does not point
        // at a canvas, so nothing may read through it.
        s.current_document = [] { return gDocument ? reinterpret_cast<canvas*>(&gDocument) : nullptr; };
        s.select_brush_category = [](const char* key) { gSelectedCategory = key; };
        // Texts exist for items 0 to 20 and are written as Pascal strings: the length goes in
        // out[0] and the characters follow without a terminator. Item 0 has a text here, so its
        // refusal in the colour test has to come from SetAutoPaintingColor itself.
        s.color_item_text = [](short item, Str255 out) {
            if (item > 20) return false;
            const std::string t = "Item " + std::to_string(item);
            out[0] = UInt8(t.size());
            std::memcpy(out + 1, t.data(), t.size());
            return true;
        };
        s.check_color_item = [](short item) { gChecked.push_back(item); };
        install_auto_painting_services(s);
        AutoPainting::instance().Reset();
    }
    void TearDown() override {
        AutoPainting::instance().Reset();
        install_auto_painting_services(AutoPaintingServices{});
    }
    AutoPainting& ap() { return AutoPainting::instance(); }
    // True when every control of the random-stroke group was last sent this state. The count()
    // test comes first because operator[] would insert false for a control that was never sent,
    // which would then pass for a disabled one.
    static bool group_enabled(bool on) {
        for (short c : kRandomStrokeGroup)
            if (gEnabled.count(c) == 0 || gEnabled[c] != on) return false;
        return true;
    }
};

}  // namespace

TEST_F(Palette, SmartStrokesSwitchTheRandomStrokeControlsAndTheirSettings) {
    ap().SetEnableSmartStroke(true);
    EXPECT_TRUE(ap().settings().smart_strokes_on);
    EXPECT_FALSE(ap().settings().random_strokes_on);
    EXPECT_TRUE(gBools[kCatSmartStroke]);
    EXPECT_TRUE(gEnabled[kCatSmartSettings]);
    EXPECT_TRUE(group_enabled(false));

    ap().SetEnableSmartStroke(false);
    EXPECT_TRUE(ap().settings().random_strokes_on);
    EXPECT_FALSE(gEnabled[kCatSmartSettings]);
    EXPECT_TRUE(group_enabled(true));

    // Turning the smart settings off must leave the brush category alone; turning them on selects
    // one.
    ap().SetEnableSmartSettings(false);
    EXPECT_TRUE(gSelectedCategory.empty());
    ap().SetEnableSmartSettings(true);
    EXPECT_TRUE(ap().settings().smart_settings_on);
    EXPECT_EQ(gSelectedCategory, "Smart Stroke Brushes");
}

TEST_F(Palette, RandomSwitchesAndSlidersKeepTheirFields) {
    ap().PressureRnd_change_proc(true);
    ap().LengthRnd_change_proc(true);
    ap().DirectionRnd_change_proc(false);
    EXPECT_TRUE(ap().settings().random_pressure && ap().settings().random_length);
    EXPECT_FALSE(ap().settings().random_rotation);
    EXPECT_TRUE(gBools[kCatPressureRnd] && gBools[kCatLengthRnd]);

    // Pairs each slider category with the settings member it should write, so one loop covers both
    // directions: slider_respond stores the value, slider_changeproc sends the stored value back.
    const struct {
        short category;
        SInt32 AutoPaintingSettings::*field;
    } sliders[] = {{kCatRandomness, &AutoPaintingSettings::randomness}, {kCatPressure, &AutoPaintingSettings::pressure},
                   {kCatLength, &AutoPaintingSettings::length},         {kCatDirection, &AutoPaintingSettings::rotation},
                   {kCatSize, &AutoPaintingSettings::brush_size},       {kCatSpeed, &AutoPaintingSettings::speed}};
    // Grows by 0x1000 per slider, from 0x1000 to 0x6000, so a slider wired to another one's field
    // shows up as a wrong number.
    SInt32 v = 0x1000;
    for (const auto& s : sliders) {
        ap().slider_respond(s.category, v);
        EXPECT_EQ(ap().settings().*(s.field), v) << s.category;
        ap().slider_changeproc(s.category);
        EXPECT_EQ(gFixed[s.category], v) << s.category;
        v += 0x1000;
    }
    EXPECT_EQ(ap().slider_field(kCatStyle), nullptr);
    ap().slider_respond(kCatStyle, 5);  // no field: nothing written
}

TEST_F(Palette, UpdateUIEnablesByDocumentAndModeAndSendsTheValues) {
    // The fields are set directly instead of through the setters, so whatever reaches the maps was
    // sent by updateUI.
    ap().settings().smart_strokes_on = true;
    ap().settings().randomness = 0x4000;
    ap().settings().speed = 0x8000;
    ap().updateUI(false);
    EXPECT_FALSE(gEnabled[kCatScriptPlaying]);
    EXPECT_FALSE(gEnabled[kCatSmartSettings]);
    EXPECT_TRUE(group_enabled(false));
    EXPECT_TRUE(gBools[kCatScriptPlaying]);
    EXPECT_FALSE(gBools[kCatScriptStopping]);
    // With false as its argument updateUI sends switches and enables but no slider values; the
    // call with true below sends them.
    EXPECT_TRUE(gFixed.empty());

    gDocument = true;
    ap().updateUI(true);
    for (short c : {kCatSmartStroke, kCatScriptPlaying, kCatStyle, kCatColor, kCatCustomStrokes}) EXPECT_TRUE(gEnabled[c]);
    EXPECT_TRUE(gEnabled[kCatSmartSettings]);
    EXPECT_TRUE(group_enabled(false));
    EXPECT_EQ(gFixed[kCatRandomness], 0x4000);
    EXPECT_EQ(gFixed[kCatSpeed], 0x8000);

    // With a document open, the mode alone decides which side is enabled: smart settings or the
    // random group.
    ap().settings().smart_strokes_on = false;
    ap().updateUI(false);
    EXPECT_FALSE(gEnabled[kCatSmartSettings]);
    EXPECT_TRUE(group_enabled(true));
}

TEST_F(Palette, ColourItemsAboveTheStylesChooseAColourScheme) {
    underpainting::CUnderpaintingMgr& mgr = underpainting::CUnderpaintingMgr::Instance();
    mgr.colour_scheme = 0;
    ap().SetAutoPaintingColor(0);
    ap().SetAutoPaintingColor(21);  // no such item
    EXPECT_TRUE(gChecked.empty());

    // The scheme is the item number less 14: item 15 gives 1 and item 17 gives 3.
    ap().SetAutoPaintingColor(15);
    EXPECT_EQ(gChecked, std::vector<short>{15});
    EXPECT_EQ(mgr.colour_scheme, 1);
    ap().SetAutoPaintingColor(17);
    EXPECT_EQ(mgr.colour_scheme, 3);
    // The manager is a singleton that the fixture does not reset, so the test puts the scheme back
    // itself.
    mgr.colour_scheme = 0;
}
