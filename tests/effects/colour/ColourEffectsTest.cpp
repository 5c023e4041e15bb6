#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/colour/ColourEffects.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "effects/surface/Distress.h"
#include "effects/tonal/PixelEffects.h"
#include "platform/core/ComputeLimits.h"
#include "platform/events/EventTestSupport.h"
#include "scripts/ScriptTestSupport.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/MenuTesting.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

char gEditArea;
UInt8 gGrain = 0;         // every grain byte
bool gCloneSource = false;
UInt32 gMainColour = 0x00FF0000;
short* gAbsorption = nullptr;
unsigned char* gDensity = nullptr;

// A current 40 x 60 document of a colour ramp, with undo, the program's dialogs, the colour
// effects' scripts and a flat paper of grain gGrain.
class ColourEffects : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        s.wk_fraction = [](float) { return false; };
        install_document_services(&s);
        install_channel_undo_services();
        EffectServices e;
        e.centered_dialog = [](short id) { return GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
        install_effect_services(&e);
        VariationServices v;
        v.grain = [](SInt16, SInt16, SInt16 count, UInt8* out) {
            for (SInt16 i = 0; i < count; ++i) out[i] = gGrain;
        };
        v.clone_source_exists = [] { return gCloneSource; };
        v.clone_lum = [](SInt16, SInt16, SInt16 count, UInt32* out) {
            for (SInt16 i = 0; i < count; ++i) out[i] = 0x00FFFFFF;
        };
        v.main_colour = [] { return gMainColour; };
        install_variation_services(&v);
        // The pigment tables, as the program's start-up loads them.
        SetColormixTableFields(&gAbsorption, &gDensity);
        ASSERT_TRUE(load_colormix_tables());
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_pixel_effects();
        install_colour_effects();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        hue_shift_hue = hue_shift_saturation = hue_shift_value = 0;
        hue_shift_using = 1;
        dc_level = 1.0, dc_grain_min = 0.5, dc_using = 1;
        overlay_opacity = 1.0, overlay_using = 2, overlay_model = 0;
        undo_percentage = 50;
        gGrain = 0;
        gCloneSource = false;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, UInt32(x * 4) << 16 | UInt32(y * 6) << 8 | 0x5A);
    }
    void TearDown() override {
        kept_.Restore();
        aborted = false;
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        install_effect_services(nullptr);
        install_variation_services(nullptr);
        SetColormixTableFields(nullptr, nullptr);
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
    // The effects' settings as the test found them, put back after it: a later test's effect
    // (a played Adjust Colors) reads them.
    struct Settings {
        double hue = hue_shift_hue, saturation = hue_shift_saturation, value = hue_shift_value;
        short hue_using = hue_shift_using;
        double level = dc_level, grain_min = dc_grain_min;
        short dye_using = dc_using;
        double opacity = overlay_opacity;
        short overlay = overlay_using, model = overlay_model, fade = undo_percentage;
        void Restore() const {
            hue_shift_hue = hue, hue_shift_saturation = saturation, hue_shift_value = value;
            hue_shift_using = hue_using;
            dc_level = level, dc_grain_min = grain_min, dc_using = dye_using;
            overlay_opacity = opacity, overlay_using = overlay, overlay_model = model;
            undo_percentage = fade;
        }
    };
    Settings kept_;
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(Get(x, y));
        return out;
    }
    // The current document made kLargeH x kLargeW, of several tiles, words of every byte (the
    // top one below 128); its words.
    std::vector<UInt32> Large() {
        dispose_picture(doc);
        doc = make_picture(kLargeH, kLargeW, "", 0xFFFFFFFF, false);
        EXPECT_NE(doc, nullptr);
        if (!doc) return {};
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, kLargeH, kLargeW};
        canvas::main_buffer = doc;
        std::vector<UInt32> words(size_t(kLargeH) * kLargeW);
        for (size_t i = 0; i < words.size(); ++i) {
            const UInt32 x = UInt32(i % kLargeW), y = UInt32(i / kLargeW);
            words[i] = ((x * 7 + y * 3) * 2654435761u) & 0x7FFFFFFFu;
        }
        PutLarge(words);
        return words;
    }
    std::vector<UInt32> LargePixels() {
        std::vector<UInt32> out(size_t(kLargeH) * kLargeW);
        for (short y = 0; y < kLargeH; ++y) RIP_pb_get(doc->pd, y, 0, kLargeW, &out[size_t(y) * kLargeW]);
        return out;
    }
    void PutLarge(const std::vector<UInt32>& words) {
        for (short y = 0; y < kLargeH; ++y)
            RIP_pb_put(doc->pd, y, 0, kLargeW, const_cast<UInt32*>(&words[size_t(y) * kLargeW]));
    }
    static constexpr int H = 40, W = 60;
    static constexpr short kLargeH = 500, kLargeW = 700;
    canvas* doc = nullptr;
};

int channel_distance(UInt32 a, UInt32 b) {
    int d = 0;
    for (int s = 0; s <= 16; s += 8) d = std::max(d, std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)));
    return d;
}

UInt32 hue_turned(UInt32 w, int turn) {
    short hsv[3];
    rgb2hsv2(w, hsv);
    hsv[0] = short((hsv[0] + turn) % 4096);
    return hsv2rgb2(hsv) & 0xFFFFFF;
}

TEST(ColourTables, SaturationAndValueTablesFollowTheirRulesAndNeverGoNegative) {
    std::vector<short> t(4096);
    build_saturation_table(t.data(), 0);
    for (int i = 0; i < 4096; i += 511) EXPECT_EQ(t[size_t(i)], i) << "identity at 0";
    build_saturation_table(t.data(), -90832);
    for (short v : t) ASSERT_EQ(v, 0) << "the dialog's left end greys every pixel";
    // Script text reaches -1.4 (-91750 in 16.16): the factor stays at 0 instead of turning
    // the saturations negative.
    build_saturation_table(t.data(), -91750);
    for (short v : t) ASSERT_EQ(v, 0);
    build_saturation_table(t.data(), -45416);
    EXPECT_NEAR(t[4095], 2048, 1) << "half way toward grey";
    for (SInt32 k : {45416, -45416, 91750}) {
        build_value_table(t.data(), k);
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[4095], 4095);
        for (size_t i = 1; i < 4096; ++i) ASSERT_GE(t[i], t[i - 1]) << k << " stays monotonic";
        if (k > 0) EXPECT_GT(t[2048], 2048) << "a positive exponent lightens";
        else EXPECT_LT(t[2048], 2048) << "a negative one darkens";
    }
}

// The uniform change's row against the colour model's own round trip, over every colour (the
// alpha byte varied too) and tables from the builders and from noise.
TEST(ColourTables, TheUniformRowMatchesTheColourModelsRoundTripForEveryColour) {
    std::vector<short> sat(4096), val(4096), noise_sat(4096), noise_val(4096);
    UInt32 seed = 12345;
    for (size_t i = 0; i < 4096; ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise_sat[i] = short(seed >> 20);
        noise_val[i] = short((seed >> 8) & 4095);
    }
    struct Case {
        SInt32 h16, sat_k, val_k;
        bool noise;
    };
    const Case cases[] = {{16384, 19661, -13107, false},
                          {-40000, -91750, 91750, false},
                          {65535, 0, 0, false},
                          {7, 0, 0, true}};
    std::vector<UInt32> row(size_t(1) << 24), expected(row.size());
    for (const Case& c : cases) {
        build_saturation_table(sat.data(), c.sat_k);
        build_value_table(val.data(), c.val_k);
        const short* s_table = c.noise ? noise_sat.data() : sat.data();
        const short* v_table = c.noise ? noise_val.data() : val.data();
        const SInt32 shift = ((((c.h16 % 65536) + 65536) % 65536) & ~15) / 16;
        for (UInt32 i = 0; i < row.size(); ++i) {
            row[i] = i | (i * 37u) << 24;
            short hsv[3];
            rgb2hsv2(row[i], hsv);
            hsv[0] = short((hsv[0] + shift) % 4096);
            hsv[1] = s_table[std::clamp<int>(hsv[1], 0, 4095)];
            hsv[2] = v_table[std::clamp<int>(hsv[2], 0, 4095)];
            expected[i] = (row[i] & 0xFF000000u) | (hsv2rgb2(hsv) & 0x00FFFFFFu);
        }
        hue_sat_val_row(row.data(), long(row.size()), c.h16, s_table, v_table, nullptr);
        for (size_t i = 0; i < row.size(); ++i)
            ASSERT_EQ(row[i], expected[i])
                << "colour " << std::hex << i << " turn " << std::dec << c.h16;
    }
}

// Fade's mix of whole rows, vector lanes and their tails, against each channel mixed on its own.
TEST(ColourTables, FadesRowsMixEveryChannelAsTheRuleAndKeepTheTopByte) {
    UInt32 seed = 99;
    std::vector<UInt32> present(1031), saved(present.size());
    for (size_t i = 0; i < present.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        present[i] = seed;
        seed = seed * 1664525u + 1013904223u;
        saved[i] = seed;
    }
    // Channels at the ends of their range, where a rounding slip shows first.
    present[0] = 0xFF000000u, saved[0] = 0x00FFFFFFu;
    present[1] = 0x12FFFFFFu, saved[1] = 0xFF000000u;
    for (const UInt16 t : {0, 1, 2, 3, 16383, 32768, 32769, 49151, 65534, 65535}) {
        for (const long count : {1L, 7L, 8L, 33L, 1031L}) {
            std::vector<UInt32> row(present.begin(), present.begin() + count);
            fade_words(row.data(), saved.data(), count, t);
            for (long i = 0; i < count; ++i) {
                UInt32 want = present[size_t(i)] & 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int p = int(present[size_t(i)] >> shift & 0xFF), q = int(saved[size_t(i)] >> shift & 0xFF);
                    want |= UInt32(p + (((q - p) * (t >> 1) + 16383) >> 15)) << shift;
                }
                ASSERT_EQ(row[size_t(i)], want) << "word " << i << " of " << count << " at weight " << t;
            }
        }
    }
}

TEST_F(ColourEffects, AdjustColorsTurnsHuesWeightsThemByASourceAndUndoes) {
    const std::vector<UInt32> before = Pixels();
    // Half a turn either way is the same turn.
    for (double hue : {0.5, -0.5}) {
        hue_shift_hue = hue;
        EXPECT_EQ(RecordedTokens([] { do_hue_shift(1, true, true); }), std::vector<short>{kAdjustColorsToken});
        EXPECT_EQ(Get(30, 20) & 0xFFFFFF, hue_turned(before[20 * W + 30], 2048)) << hue;
        EXPECT_EQ(Get(30, 20) >> 24, before[20 * W + 30] >> 24);
        undo(false);
        EXPECT_EQ(Pixels(), before);
    }
    // Weighted by a paper of grain 0: nothing turns; the clone source's luminance without a
    // clone source falls back to the uniform rule for good.
    hue_shift_hue = 0.25;
    hue_shift_using = kVaryGrain;
    do_hue_shift(1, true, true);
    for (int i = 0; i < H * W; i += 97) ASSERT_EQ(Pixels()[size_t(i)] & 0xFFFFFF, hue_turned(before[size_t(i)], 0));
    undo(false);
    hue_shift_using = kVaryCloneLuminance;
    do_hue_shift(1, true, true);
    EXPECT_EQ(hue_shift_using, kVaryUniform);
    EXPECT_EQ(Get(30, 20) & 0xFFFFFF, hue_turned(before[20 * W + 30], 1024));
    undo(false);
}

TEST_F(ColourEffects, TheSilentFormLeavesNoUndoAndRecordsNothing) {
    const std::vector<UInt32> before = Pixels();
    EXPECT_TRUE(RecordedTokens([] { do_hue_sat_val(0, -90832 / 65536.0, 0, false, false); }).empty());
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    const UInt32 p = Get(30, 20);
    EXPECT_EQ(p >> 16 & 0xFF, p & 0xFF) << "grey";
    EXPECT_EQ(p >> 8 & 0xFF, p & 0xFF);
    EXPECT_NE(Pixels(), before);
}

TEST_F(ColourEffects, DyeScalesTheDensityBetweenItsMinimumAndMaximumBySource) {
    const std::vector<UInt32> before = Pixels();
    // Maximum 1 uniformly keeps each channel's absorbance.
    do_adjust_dye(1);
    for (int i = 0; i < H * W; i += 53)
        ASSERT_EQ(Pixels()[size_t(i)], (before[size_t(i)] & 0xFF000000) | (colormix3(0xFFFFFF, before[size_t(i)], 8192) & 0xFFFFFF));
    undo(false);
    // By paper grain, a minimum above the maximum: grain 0 takes the minimum, 255 the maximum.
    dc_level = 0.0, dc_grain_min = 2.0, dc_using = kVaryGrain;
    const UInt32 w = before[20 * W + 30];
    for (UInt8 g : {UInt8(0), UInt8(255)}) {
        gGrain = g;
        EXPECT_EQ(RecordedTokens([] { do_adjust_dye(1); }), std::vector<short>{kDyeToken});
        const UInt16 t = g == 0 ? 16384 : 0;
        EXPECT_LE(channel_distance(Get(30, 20), colormix3(0xFFFFFF, w, t)), 1) << int(g);
        undo(false);
    }
    EXPECT_EQ(Pixels(), before);
}

TEST_F(ColourEffects, OverlayHidesWithPositiveAndPushesAwayWithNegativeOpacity) {
    const std::vector<UInt32> before = Pixels();
    gMainColour = 0x00FF0000;
    overlay_model = 1;
    overlay_using = kVaryUniform;
    overlay_opacity = 1.0;
    do_color_overlay(1);
    EXPECT_LE(channel_distance(Get(7, 9), gMainColour), 1) << "full hiding power paints the colour";
    EXPECT_EQ(Get(7, 9) >> 24, before[9 * W + 7] >> 24);
    undo(false);
    overlay_opacity = -0.5;
    do_color_overlay(1);
    EXPECT_EQ(Get(7, 9) & 0xFFFFFF, remove_color(before[9 * W + 7], gMainColour, 32768) & 0xFFFFFF);
    EXPECT_LT(Get(7, 9) >> 16 & 0xFF, before[9 * W + 7] >> 16 & 0xFF) << "red pushed away from red";
    undo(false);
    overlay_model = 0;
    do_color_overlay(1);
    EXPECT_EQ(Get(7, 9) & 0xFFFFFF, colormix1(before[9 * W + 7], gMainColour, 32768) & 0xFFFFFF)
        << "the dye model takes the magnitude";
    undo(false);
    // Without a clone source its luminance becomes paper grain, also when played.
    overlay_using = kVaryCloneLuminance;
    gGrain = 0;
    do_color_overlay(1);
    EXPECT_EQ(overlay_using, kVaryGrain);
    EXPECT_EQ(Pixels(), before) << "grain 0 gives opacity 0";
    undo(false);
}

// Color Overlay's dialog that cannot be made says so, and nothing changes or is recorded.
TEST_F(ColourEffects, OverlaysDialogThatCannotBeMadeSaysSo) {
    static std::vector<std::pair<short, short>> alerts;
    alerts.clear();
    EffectServices e = effect_services();
    e.centered_dialog = [](short) -> DialogRef { return nullptr; };
    e.stop_alert = [](short list, short index) -> short {
        alerts.emplace_back(list, index);
        return 1;
    };
    install_effect_services(&e);
    const std::vector<UInt32> before = Pixels();
    EXPECT_TRUE(RecordedTokens([] { do_color_overlay(0); }).empty());
    EXPECT_EQ(alerts, (std::vector<std::pair<short, short>>{{1, 217}}));
    EXPECT_EQ(Pixels(), before);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

TEST_F(ColourEffects, APlayedSourceThatNamesNoMaskChangesAndRecordsNothing) {
    const std::vector<UInt32> before = Pixels();
    dc_using = 5 + 7;
    overlay_using = 5 + 7;
    EXPECT_TRUE(RecordedTokens([] { do_adjust_dye(1); }).empty());
    EXPECT_TRUE(RecordedTokens([] { do_color_overlay(1); }).empty());
    EXPECT_EQ(Pixels(), before);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

TEST_F(ColourEffects, AHueShiftFromTheSelectionWithNoneShiftsEveryPixelAlike) {
    const std::vector<UInt32> before = Pixels();
    hue_shift_hue = 0.25;
    // With a pixel selection the source stays the selection, which names no plane to read.
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    hue_shift_using = 5;
    EXPECT_TRUE(RecordedTokens([] { do_hue_shift(1, true, true); }).empty());
    EXPECT_EQ(hue_shift_using, 5);
    EXPECT_EQ(Pixels(), before);
    doc->selection_flags[kSelMaskWithoutPaths] = 0;
    EXPECT_FALSE(RecordedTokens([] { do_hue_shift(1, true, true); }).empty());
    EXPECT_EQ(hue_shift_using, 1);
    hue_shift_using = 1;
    const std::vector<UInt32> uniform = Pixels();
    EXPECT_NE(uniform, before);
    undo(false);
    EXPECT_EQ(Pixels(), before);
    do_hue_shift(1, true, true);
    EXPECT_EQ(Pixels(), uniform) << "the same as a uniform shift";
}

TEST_F(ColourEffects, FadeMixesTheLastChangeBackAndOneUndoTakesBothBack) {
    const std::vector<UInt32> before = Pixels();
    do_negative();
    undo_percentage = 50;
    EXPECT_TRUE(can_fade());
    EXPECT_EQ(RecordedTokens([] { partial_undo(0.5); }), std::vector<short>{});
    for (int i = 0; i < H * W; i += 41) {
        const UInt32 b = before[size_t(i)], now = Pixels()[size_t(i)];
        EXPECT_EQ(now, (b & 0xFF000000) | (mix_colors(~b, b, 32768) & 0xFFFFFF)) << i;
        ASSERT_LE(channel_distance(now, 0x7F7F7F), 1) << "v and 255 - v meet half way";
    }
    undo(false);
    EXPECT_EQ(Pixels(), before) << "the faded Negative went back whole";
    do_negative();
    partial_undo(1.0);
    for (int i = 0; i < H * W; i += 41) ASSERT_LE(channel_distance(Pixels()[size_t(i)], before[size_t(i)]), 1);
    undo(false);
    do_negative();
    const std::vector<UInt32> negated = Pixels();
    partial_undo(0.0);
    EXPECT_EQ(Pixels(), negated);
    undo(false);
}

// Over a document of several tiles every word changes by the one rule, whichever thread changes
// its tile, and Undo takes the change back whole.
TEST_F(ColourEffects, AdjustColorsAndFadeChangeEveryTileOfALargeDocumentByTheOneRule) {
    const std::vector<UInt32> before = Large();
    auto all = [&] { return LargePixels(); };
    // Adjust Colors by a uniform amount goes tile by tile on a team: the same words as the quiet
    // form's plain row loop.
    hue_shift_hue = 0.3, hue_shift_saturation = 0.4, hue_shift_value = -0.2;
    do_hue_shift(1, false, false);
    const std::vector<UInt32> plain = all();
    PutLarge(before);
    do_hue_shift(1, true, true);
    ASSERT_EQ(all(), plain);
    ASSERT_NE(plain, before);
    undo(false);
    ASSERT_EQ(all(), before);
    dispose_undo_queue(&doc->undo_queue);
    for (double fraction : {0.25, 0.5}) {
        do_negative();
        const std::vector<UInt32> negated = all();
        partial_undo(fraction);
        const std::vector<UInt32> now = all();
        const UInt16 t = UInt16(int(65535 * fraction + 0.5));
        for (size_t i = 0; i < now.size(); ++i)
            ASSERT_EQ(now[i], (negated[i] & 0xFF000000u) |
                                  (mix_colors(negated[i], before[i], t) & 0xFFFFFFu))
                << "at " << i % kLargeW << ", " << i / kLargeW << ", fraction " << fraction;
        undo(false);
        ASSERT_EQ(all(), before) << fraction;
    }
}

// Each tile is saved for undo by the thread that changes it, just before: on any team the words
// are those of the plain row loop, Undo and Redo exchange them exactly, a stop part way leaves
// the document and the next change's record whole, and a feathered selection (changed row by
// row, not tile by tile) is saved before its first row changes.
TEST_F(ColourEffects, AdjustColorsSavesEachTileBeforeItsThreadChangesIt) {
    const std::vector<UInt32> before = Large();
    hue_shift_hue = -0.2, hue_shift_saturation = 0.5, hue_shift_value = 0.3;
    do_hue_shift(1, false, false);
    const std::vector<UInt32> plain = LargePixels();
    ASSERT_NE(plain, before);
    struct TeamReset {
        ~TeamReset() { SetTeamSize(0); }
    } team_reset;
    for (int team : {1, 3, 6}) {
        SetTeamSize(team);
        PutLarge(before);
        do_hue_shift(1, true, true);
        ASSERT_EQ(LargePixels(), plain) << "on " << team;
        EXPECT_FALSE(colour_unsaved_for_undo(doc, doc)) << team;
        undo(false);
        ASSERT_EQ(LargePixels(), before) << "undone on " << team;
        redo();
        ASSERT_EQ(LargePixels(), plain) << "redone on " << team;
        undo(false);
        ASSERT_EQ(LargePixels(), before) << "undone again on " << team;
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
    }
    // Stopped after a few rows on a team: every tile back, and a later run's record exact.
    static int reports = 0;
    reports = 0;
    DocumentServices stopping{};
    install_selection_document_services(stopping);
    stopping.wk_fraction = [](float) { return ++reports > 5; };
    install_document_services(&stopping);
    SetTeamSize(3);
    do_hue_shift(1, true, true);
    EXPECT_GT(reports, 5);
    EXPECT_EQ(LargePixels(), before) << "stopped";
    EXPECT_FALSE(colour_unsaved_for_undo(doc, doc));
    aborted = false;
    stopping.wk_fraction = [](float) { return false; };
    install_document_services(&stopping);
    do_hue_shift(1, true, true);
    ASSERT_EQ(LargePixels(), plain) << "after a stop";
    undo(false);
    ASSERT_EQ(LargePixels(), before) << "undone after a stop";
    dispose_undo_queue(&doc->undo_queue);
    dispose_undo_queue(&doc->redo_queue);
    // Feathered by the top byte: all of the left third changes, none of the right third.
    std::vector<UInt32> feathered = before;
    for (size_t i = 0; i < feathered.size(); ++i) {
        const int x = int(i % kLargeW);
        const UInt32 m = x < kLargeW / 3 ? 0 : x >= 2 * kLargeW / 3 ? 255 : UInt32((x - kLargeW / 3) * 255 / (kLargeW / 3));
        feathered[i] = (feathered[i] & 0x00FFFFFF) | m << 24;
    }
    PutLarge(feathered);
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    doc->selection_state = 0;
    doc->mask_rect = {0, 0, kLargeH, kLargeW};
    do_hue_shift(1, true, true);
    const std::vector<UInt32> selected = LargePixels();
    EXPECT_EQ(selected[10], plain[10] & 0x00FFFFFF);
    EXPECT_EQ(selected[kLargeW - 10], feathered[kLargeW - 10]);
    undo(false);
    EXPECT_EQ(LargePixels(), feathered) << "undone through a selection";
    doc->selection_flags[kSelSelectionActive] = 0;
}

// The last change to a watercolour or liquid-ink layer fades too: a watercolour layer's bare
// paper stays bare and its pigment keeps its coverage; a liquid-ink layer mixes all four bytes.
TEST_F(ColourEffects, FadeMixesTheLastChangeOfAWetLayer) {
    for (short kind : {kCruiserWatercolor, kCruiserLiquidInk}) {
        layer* l = make_picture_scrap(8, 8, 0x80102030u);
        ASSERT_NE(l, nullptr);
        l->bounds = {0, 0, 8, 8};
        l->kind = kind;
        doc->AppendChild(l);
        doc->floating_picture = l;
        Rect r{0, 0, 8, 8};
        save_floating_for_undo(doc, &r, 0);
        const UInt32 bare = 0x00FFFFFFu, painted = 0xF0F0E0D0u;
        for (short y = 0; y < 8; ++y)
            for (short x = 0; x < 8; ++x) {
                const UInt32 v = x < 4 ? bare : painted;
                RIP_pb_put(l->pd, y, x, 1, &v);
            }
        ASSERT_TRUE(can_fade()) << kind;
        partial_undo(0.5);
        const UInt16 half = 32768;
        UInt32 left = 0, right = 0;
        RIP_pb_get(l->pd, 3, 1, 1, &left);
        RIP_pb_get(l->pd, 3, 6, 1, &right);
        if (kind == kCruiserWatercolor) {
            EXPECT_EQ(left, bare);
            EXPECT_EQ(right, (painted & 0xFF000000u) |
                                 (mix_colors(painted, 0x80102030u, half) & 0x00FFFFFFu));
        } else {
            EXPECT_EQ(left, mix_colors_mask(bare, 0x80102030u, half));
            EXPECT_EQ(right, mix_colors_mask(painted, 0x80102030u, half));
        }
        undo(false);
        doc->floating_picture = nullptr;
    }
}

TEST_F(ColourEffects, FadeRefusesMaskOnlyAndChannelRecords) {
    EXPECT_FALSE(can_fade()) << "nothing to fade";
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(channel, nullptr);
    mask_entry entry;
    entry.kind = kMaskCanvasChannel;
    entry.mask = channel;
    doc->selected_mask = &entry;
    do_negative();
    EXPECT_FALSE(can_fade()) << "a channel's record";
    doc->selected_mask = nullptr;
    const std::vector<UInt32> before = Pixels();
    partial_undo(0.5);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(ColourEffects, ScriptTextHoldsValuesToTheirRanges) {
    struct Case {
        const char* line;
        const char* back;
    } cases[] = {
        {"fade 150\n", "fade 100\n"},
        {"adjust_dye_concentration maximum 99999 minimum -3 using 9\n",
         "adjust_dye_concentration maximum  8.00000 minimum  0.00000 using 8\n"},
        {"color_overlay opacity -1 using 7 model 3\n", "color_overlay opacity  0.00000 using 5 model 1\n"},
        {"adjust_colors using 2 h 0.75 s -2 v 0.5\n", "adjust_colors using 2 h    0.50000 s   -1.39998 v    0.50000\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToText(ToToken(c.line)), c.back) << c.line;
}

// The four dialogs run headless with a slider stand-in: a press on a slider moves it to the
// case's value as a drag would, calling its change; the field beside it follows, and a number
// typed into the field moves the slider. Either way OK runs the effect with the value.
class ColourEffectDialogs : public ColourEffects {
protected:
    struct Stand {
        SInt32* value;
        void (*change)();
    };
    void SetUp() override {
        ColourEffects::SetUp();
        EffectServices e = effect_services();
        e.slider_make_bare = [](DialogRef, short, short, short, const short*, int, long, long,
                                SInt32* value, long, void (*change)()) {
            stands().push_back({value, change});
            return static_cast<void*>(&stands().back());
        };
        e.slider_click = [](void* slider, Point) {
            Stand* s = static_cast<Stand*>(slider);
            *s->value = moved_to();
            if (s->change) s->change();
            return true;
        };
        e.slider_set = [](void* slider, long value) {
            set_to() = {static_cast<Stand*>(slider)->value, value};
        };
        e.slider_dispose = [](void*) {};
        install_effect_services(&e);
        stands().clear();
        set_to() = {nullptr, 0};
    }
    static std::deque<Stand>& stands() {
        static std::deque<Stand> s;
        return s;
    }
    static SInt32& moved_to() {
        static SInt32 v = 0;
        return v;
    }
    static std::pair<SInt32*, long>& set_to() {
        static std::pair<SInt32*, long> v;
        return v;
    }
    // The text an item showed when the dialog asked a question.
    static std::string Shown(const Asked& a, short item) {
        const std::string head = std::to_string(item) + " ";
        for (const std::string& line : a.lines)
            if (line.compare(0, head.size(), head) == 0) {
                const size_t q = line.find('"');
                return q == std::string::npos ? std::string()
                                              : line.substr(q + 1, line.rfind('"') - q - 1);
            }
        return "(no item)";
    }
};

TEST_F(ColourEffectDialogs, SlidersAndTheirFieldsFollowEachOtherAndSetTheEffect) {
    struct Case {
        const char* what;
        void (*prepare)();
        void (*run)();
        short slider, field;  // the row's slider and field items
        int row;              // its place among the dialog's sliders
        const char* typed;
        double (*value)();  // the parameter the row sets
        double typed_value;
        SInt32 moved;  // where the stand-in slider goes
        const char* moved_text;
        double moved_value;
        short token;
    } cases[] = {
        {"Adjust Colors' hue", [] {}, [] { do_hue_shift(0, true, true); }, 4, 10, 0, "25",
         [] { return hue_shift_hue; }, 0.25, -16384, "-25", -0.25, kAdjustColorsToken},
        {"Adjust Colors' value", [] {}, [] { do_hue_shift(0, true, true); }, 8, 12, 2, "-40",
         [] { return hue_shift_value; }, -26214 / 65536.0, 32768, "50", 0.5, kAdjustColorsToken},
        {"Dye Concentration's maximum", [] { dc_using = 1; }, [] { do_adjust_dye(0); }, 4, 8, 0,
         "250", [] { return dc_level; }, 2.5, 3 << 16, "300", 3.0, kDyeToken},
        // By the paper grain, all 0 here: every pixel takes the minimum.
        {"Dye Concentration's minimum", [] { dc_using = 2; }, [] { do_adjust_dye(0); }, 5, 9, 1,
         "12.5", [] { return dc_grain_min; }, 0.125, 1 << 15, "50", 0.5, kDyeToken},
        {"Color Overlay's opacity", [] { overlay_using = 1, overlay_model = 1; },
         [] { do_color_overlay(0); }, 4, 9, 0, "-50", [] { return overlay_opacity; }, -0.5, 16384,
         "25", 0.25, kOverlayToken},
        // One undo takes back the faded change with its fade.
        {"Fade's amount", [] { do_negative(); }, [] { do_fade(); }, 4, 5, 0, "30",
         [] { return double(undo_percentage); }, 30, 49152, "75", 75, kFadeToken},
    };
    for (const Case& c : cases) {
        for (bool by_slider : {false, true}) {
            const std::string what =
                std::string(c.what) + (by_slider ? " by its slider" : " typed");
            c.prepare();
            const std::vector<UInt32> before = Pixels();
            stands().clear();
            moved_to() = c.moved;
            DialogAnswerer answers;
            if (by_slider)
                answers.Then(TypedAnswer({}, c.slider)).Then(TypedAnswer({}, 1));
            else
                answers.Then(TypedAnswer({{c.field, c.typed}}, 1));
            const std::vector<short> tokens = RecordedTokens(c.run);
            for (const std::string& f : answers.failures()) ADD_FAILURE() << what << ": " << f;
            ASSERT_GT(stands().size(), size_t(c.row)) << what << ": no slider made";
            if (by_slider) {
                ASSERT_EQ(answers.asked().size(), 2u) << what;
                EXPECT_EQ(Shown(answers.asked()[1], c.field), c.moved_text)
                    << what << ": the field follows";
                EXPECT_DOUBLE_EQ(c.value(), c.moved_value) << what;
            } else {
                EXPECT_EQ(set_to().first, stands()[size_t(c.row)].value)
                    << what << ": the slider follows";
                EXPECT_EQ(set_to().second, *stands()[size_t(c.row)].value) << what;
                EXPECT_DOUBLE_EQ(c.value(), c.typed_value) << what;
            }
            EXPECT_EQ(tokens, std::vector<short>{c.token}) << what;
            EXPECT_NE(Pixels(), before) << what << ": OK ran the effect";
            undo(false);
        }
    }
}

// A press on an effect's slider is tracked from where it was pressed, though the mouse has moved
// on by the time the dialog hands the press to the slider.
TEST_F(ColourEffectDialogs, ASliderTakesThePressWhereItWasMade) {
    static Point pressed{0, 0}, given{-1, -1};
    TestResetEvents();
    EffectServices e = effect_services();
    e.slider_make_bare = [](DialogRef d, short item, short, short, const short*, int, long, long,
                            SInt32* value, long, void (*change)()) {
        stands().push_back({value, change});
        if (stands().size() == 1) {
            // The press on this slider, let go well below it, then OK.
            SetPortDialogPort(d);
            const Rect box = effect_item_box(d, item);
            pressed = Point{short((box.top + box.bottom) / 2), short(box.left + 20)};
            Point at = pressed;
            LocalToGlobal(&at);
            FeedMouse(kEventMouseDown, at.h, at.v);
            FeedMouse(kEventMouseDragged, short(at.h + 30), short(at.v + 120));
            FeedMouse(kEventMouseUp, short(at.h + 30), short(at.v + 120));
            const Rect ok = effect_item_box(d, 1);
            Point o{short((ok.top + ok.bottom) / 2), short((ok.left + ok.right) / 2)};
            LocalToGlobal(&o);
            FeedMouse(kEventMouseDown, o.h, o.v);
            FeedMouse(kEventMouseUp, o.h, o.v);
        }
        return static_cast<void*>(&stands().back());
    };
    e.slider_click = [](void*, Point where) {
        given = where;
        return true;
    };
    install_effect_services(&e);
    do_hue_shift(0, true, true);
    EXPECT_EQ(given.h, pressed.h);
    EXPECT_EQ(given.v, pressed.v);
    undo(false);
    TestResetEvents();
}

// The source pop-ups of the colour effects and of Distress list the document's masks after their
// own sources and a separator, each under its own name, marks and all.
TEST_F(ColourEffectDialogs, TheSourcePopUpsListTheDocumentsMasks) {
    static std::vector<std::string> listed;
    EffectServices e = effect_services();
    e.popup_install_menu = [](DialogRef, short, short, short, MenuRef menu, short*) -> void* {
        listed = menu_item_texts(menu);
        return nullptr;  // not installed: the caller disposes of the menu
    };
    install_effect_services(&e);
    const short channels = num_masks(doc);
    for (const char* text : {"\x05"
                             "Edges",
                             "\x07"
                             "(-/x;!y"}) {
        const auto* name = reinterpret_cast<const unsigned char*>(text);
        user_mask* m = new_user_mask(doc, doc, name);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(new_mask(doc, doc, kMaskCanvasChannel, name, m), nullptr);
    }
    ASSERT_EQ(num_masks(doc), channels + 2);
    const struct Case {
        const char* what;
        void (*run)();
    } cases[] = {
        {"Adjust Colors", [] { do_hue_shift(0, true, true); }},
        {"Adjust Dye Concentration", [] { do_adjust_dye(0); }},
        {"Color Overlay", [] { do_color_overlay(0); }},
        {"Distress", [] { do_distress(0); }},
    };
    for (const Case& c : cases) {
        listed.clear();
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 2));
        c.run();
        ASSERT_GE(listed.size(), 4u) << c.what;
        EXPECT_EQ(std::vector<std::string>(listed.end() - 3, listed.end()),
                  (std::vector<std::string>{"-", "Edges", "(-/x;!y"}))
            << c.what;
    }
}

// A stored source the dialog cannot offer opens as the effect's own fallback: without a clone
// source Dye Concentration opens on the paper grain, Adjust Colors on the uniform rule; a mask
// that is gone gives Dye Concentration and Adjust Colors the uniform rule, Color Overlay the grain.
TEST_F(ColourEffectDialogs, AStoredSourceTheDialogCannotOfferOpensAsItsFallback) {
    const struct Case {
        const char* what;
        short* source;
        short stored, opened;
        void (*run)();
    } cases[] = {
        {"Adjust Dye Concentration, no clone source", &dc_using, kVaryCloneLuminance, kVaryGrain,
         [] { do_adjust_dye(0); }},
        {"Adjust Dye Concentration, no such mask", &dc_using, 5 + 7, kVaryUniform, [] { do_adjust_dye(0); }},
        {"Color Overlay, no such mask", &overlay_using, 5 + 7, kVaryGrain, [] { do_color_overlay(0); }},
        {"Adjust Colors, no clone source", &hue_shift_using, kVaryCloneLuminance, kVaryUniform,
         [] { do_hue_shift(0, true, true); }},
    };
    for (const Case& c : cases) {
        *c.source = c.stored;
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 2));
        c.run();
        for (const std::string& f : answers.failures()) ADD_FAILURE() << c.what << ": " << f;
        EXPECT_EQ(answers.asked().size(), 1u) << c.what << ": the dialog opened";
        EXPECT_EQ(*c.source, c.opened) << c.what;
    }
}

}  // namespace
