#include "tools/fill/BucketScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/FillState.h"
#include "editing/fill/PaintBucket.h"
#include "editing/fill/SeedFill.h"
#include "editing/selection/SelectionRecords.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "tools/fill/FillTool.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

SInt32 gAngle = -1;
int gAngleCalls = 0;
int gFreshGradients = 0;

// A current white document of 20 x 12 and the bucket's script commands registered.
class BucketScripts : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        install_document_services(&s);
        doc = make_picture(12, 20, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        reset_bucket_settings();
        rt_limit_yet = false;
        gAngle = -1;
        gAngleCalls = 0;
        gFreshGradients = 0;
        BucketGradientServices g;
        g.fresh_gradient = [] { ++gFreshGradients; };
        g.set_angle = [](const SInt32* a) {
            ++gAngleCalls;
            if (a) gAngle = *a;
        };
        install_bucket_gradient_services(&g);
        clear_script_handlers();
        install_bucket_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        install_bucket_gradient_services(nullptr);
        install_bucket_control_services(nullptr);
        reset_bucket_settings();
        canvas::main_buffer = nullptr;
        pb_picture = nullptr;
        pb_buffer = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // Hands every token of a stored script to its handler in mode; false when one is refused.
    static bool PlayAll(const std::vector<UInt8>& tokens, short mode = kScriptPlay) {
        session_channel* w = token_start(0, 1);
        token_put_inner(w, reinterpret_cast<const char*>(tokens.data()), short(tokens.size()),
                        kElementBytes);
        token_end(w);
        const short id = w->first_id;
        session_free(w);
        session_channel* r = session_init(0, id, 1, nullptr);
        if (!r) return false;
        bool ok = true;
        token_header h{};
        while (ok && !session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader)) {
            script_handler handler = script_handler_for(&h);
            ok = handler && handler(mode, r, &h, nullptr, false);
        }
        session_term(r);
        session_free(r);
        return ok;
    }
    // A colour-range token first, then the line's: see Played.
    static std::vector<UInt8> AfterSeedData(const std::string& line) {
        std::vector<UInt8> t =
            ToToken("seed_fill_data hue min 0 max 0 saturation min 0 max 0 value min 0 max 0");
        const std::vector<UInt8> command = ToToken(line);
        EXPECT_FALSE(command.empty()) << line;
        t.insert(t.end(), command.begin(), command.end());
        return t;
    }
    // The line played; the numbers of the tokens that playing it recorded. A script's first
    // token is one whose number is below 256 (the stream's form is told by its first byte), so
    // a colour-range token, which plays as nothing, goes first.
    std::vector<short> Played(const std::string& line) {
        const std::vector<UInt8> t = AfterSeedData(line);
        session_channel* c = Recording();
        EXPECT_TRUE(PlayAll(t)) << line;
        std::vector<short> out;
        const std::vector<UInt8> bytes = written_bytes(c);
        for (size_t at = 0; at + 8 <= bytes.size();) {
            const UInt8* b = bytes.data() + at;
            const SInt32 length = SInt32(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7];
            out.push_back(short(b[0] << 8 | b[1]));
            if (length < 8) break;
            at += size_t(length);
        }
        token_end(c);
        session_free(c);
        return out;
    }
    UInt32 At(short x, short y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, y, x, 1, &v);
        return v & 0xFFFFFF;
    }
    void Put(short x, short y, UInt32 v) { RIP_pb_put(doc->pd, y, x, 1, &v); }
    canvas* doc = nullptr;
};

TEST_F(BucketScripts, EveryCommandReadsAndWritesItsTextForm) {
    struct Case {
        script_handler handler;
        short token;
        const char* line;
        const char* text;
    } cases[] = {
        {proc_paintbucket_down, 52, "paint_bucket_click x -32768 y 7",
         "paint_bucket_click x -32768 y 7\n"},
        {proc_lumivar3_paintbucket_down, 117, "paint_bucket_click_3 x -32768 y -3",
         "paint_bucket_click_3 x -32767 y -3\n"},
        {proc_paintbucket_option, 51, "paint_bucket_options what 30 with 2 direction 9",
         "paint_bucket_options what 20 with 2 direction 8\n"},
        {proc_lumivar3_paintbucket_options, 116, "paint_bucket_options_3 layer 1 with 3",
         "paint_bucket_options_3 layer 1 with 3\n"},
        {proc_limit_rect, 88, "paint_bucket_limit_rect top 1 left -2 bottom 30 right 40",
         "paint_bucket_limit_rect top 1 left -2 bottom 30 right 40\n"},
        {proc_limit_rect, 88, "paint_bucket_limit_rect top 1 left 2 bottom 30", "(refused)"},
        {proc_paintbucket_option, 51, "paint_bucket_options what 1 with 2 direction 3 more",
         "(refused)"},
        {proc_seed_fill_data, 75,
         "seed_fill_data hue min 10 max 20 wraps saturation min 0 max 255 value min 5 max 6",
         "seed_fill_data hue min 10 max 20 wraps saturation min 0 max 255 value min 5 max 6\n"},
        {proc_seed_fill_data, 75,
         "seed_fill_data hue min 1 max 2 saturation min 3 max 4 value min 5 max 6",
         "seed_fill_data hue min 1 max 2 saturation min 3 max 4 value min 5 max 6\n"},
        {proc_seed_fill_data, 75, "seed_fill_data hue min 1 max 2 value min 5 max 6",
         "(refused)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(round_trip_script_line(c.handler, c.token, c.line), c.text) << c.line;
    // The newest options, which no script starts with.
    char out[512] = {};
    ochan = fmemopen(out, sizeof out, "w");
    EXPECT_TRUE(PlayAll(
        AfterSeedData("paint_bucket_options_5 layer 0 with 1 tolerance 300 feather 4 antialias 1"),
        kScriptTokenToText));
    std::fclose(ochan);
    ochan = nullptr;
    EXPECT_NE(std::string(out).find("\npaint_bucket_options_5 layer 0 with 1 tolerance 255 feather "
                                    "4 antialias 1\n"),
              std::string::npos)
        << out;
}

TEST_F(BucketScripts, SeedDataBuildsItsHueTableAndPlaysAsNothing) {
    auto table = [](const std::vector<UInt8>& t) {
        std::string bits;
        for (size_t i = 8 + 12 + 1; i + 1 < t.size(); ++i) bits += t[i] ? '1' : '0';
        return bits;
    };
    const std::vector<UInt8> plain =
        ToToken("seed_fill_data hue min 2 max 4 saturation min 0 max 9 value min 0 max 9");
    ASSERT_EQ(plain.size(), 278u);
    EXPECT_EQ(table(plain), "00111" + std::string(251, '0'));
    const std::vector<UInt8> wraps =
        ToToken("seed_fill_data hue min 2 max 4 wraps saturation min 0 max 9 value min 0 max 9");
    ASSERT_EQ(wraps.size(), 278u);
    EXPECT_EQ(wraps[20], 1);
    EXPECT_EQ(table(wraps), "1100" + std::string(252, '1'));
    const SInt16 tolerance = fill_tolerance;
    EXPECT_TRUE(Played("seed_fill_data hue min 2 max 4 saturation min 0 max 9 value min 0 max 9")
                    .empty());
    EXPECT_EQ(fill_tolerance, tolerance);
    // A token cut short is refused.
    std::vector<UInt8> cut(plain.begin(), plain.begin() + 100);
    cut[7] = 100;
    EXPECT_FALSE(Run(cut, kScriptPlay));
}

TEST_F(BucketScripts, OptionCommandsSetTheBucketAndRecordThemselvesAgain) {
    static std::vector<std::pair<short, short>> shown_now;
    shown_now.clear();
    BucketControlServices controls;
    controls.push_short_now = [](short category, short v) { shown_now.emplace_back(category, v); };
    install_bucket_control_services(&controls);
    // The oldest options: what 4 is the cel fill, with 2 the gradient; direction 8 keeps the
    // gradient's angle. The palette's "What To Fill" shows the change at once.
    EXPECT_EQ(Played("paint_bucket_options what 4 with 2 direction 8"), std::vector<short>{51});
    EXPECT_EQ(shown_now, (std::vector<std::pair<short, short>>{{kWhatToFillCategory, kFillCel},
                                                               {kWhatToFillCategory, 1}}));
    EXPECT_EQ(what_to_fill, kFillCel);
    EXPECT_EQ(layer_to_fill, 1);
    EXPECT_EQ(fill_with, kFillWithGradient);
    EXPECT_EQ(gFreshGradients, 1);
    EXPECT_EQ(gAngle, -1);
    EXPECT_EQ(gAngleCalls, 1) << "the current gradient takes the kept angle and is made again";
    Played("paint_bucket_options what 3 with 1 direction 2");
    EXPECT_EQ(what_to_fill, kFillWholePicture);
    EXPECT_EQ(layer_to_fill, 0);
    EXPECT_EQ(fill_with, 0);
    EXPECT_EQ(gAngle, 205888);  // half a turn
    EXPECT_EQ(gAngleCalls, 2);

    // The limit holds for the next scripted click, until an option command.
    EXPECT_EQ(Played("paint_bucket_limit_rect top 1 left 2 bottom 5 right 9"),
              std::vector<short>{88});
    EXPECT_TRUE(rt_limit_yet);
    EXPECT_EQ(rt_limit.top, 1);
    EXPECT_EQ(rt_limit.left, 2);
    EXPECT_EQ(rt_limit.bottom, 5);
    EXPECT_EQ(rt_limit.right, 9);

    // The middle options: the gradient reads as the colour, and the fill is exact.
    EXPECT_EQ(Played("paint_bucket_options_3 layer 0 with 1"), std::vector<short>{116});
    EXPECT_FALSE(rt_limit_yet);
    EXPECT_EQ(fill_with, 0);
    EXPECT_EQ(fill_tolerance + fill_feather + fill_antialias, 0);

    EXPECT_EQ(Played("paint_bucket_options_5 layer 1 with 2 tolerance 40 feather 3 antialias 1"),
              std::vector<short>{266});
    EXPECT_EQ(layer_to_fill, 1);
    EXPECT_EQ(fill_with, kFillWithClone);
    EXPECT_EQ(fill_tolerance, 40);
    EXPECT_EQ(fill_feather, 3);
    EXPECT_EQ(fill_total_tolerance, 43);
    EXPECT_EQ(fill_antialias, 1);
    EXPECT_EQ(slider_fill_tolerance, 40 << 16);

    // The threshold parameter sets the cel fill's threshold.
    session_channel* w = token_start(0, 1);
    rec_long_parameter_change_direct(w, kThresholdParameter, 0x8000);
    const std::vector<UInt8> t = written_bytes(w);
    token_end(w);
    session_free(w);
    EXPECT_TRUE(Run(t, kScriptPlay));
    EXPECT_EQ(mask_threshold, 0x8000);
    EXPECT_EQ(match_luminance_min, 127);
}

TEST_F(BucketScripts, APlayedClickFillsByExactColourWithinAScriptedLimit) {
    // A pale grey square that a tolerant fill would take in.
    for (short y = 2; y < 6; ++y)
        for (short x = 2; x < 6; ++x) Put(x, y, 0x00F0F0F0);
    fill_tolerance = fill_total_tolerance = 32;
    fill_pix = 0x0000FF00;
    Played("paint_bucket_limit_rect top 0 left 0 bottom 12 right 15");
    EXPECT_EQ(Played("paint_bucket_click x 10 y 8"), std::vector<short>{52});
    EXPECT_EQ(fill_tolerance + fill_feather + fill_antialias, 0);
    EXPECT_EQ(At(10, 8), 0x00FF00u);
    EXPECT_EQ(At(0, 0), 0x00FF00u);
    EXPECT_EQ(At(3, 3), 0xF0F0F0u);  // another colour
    EXPECT_EQ(At(16, 8), 0xFFFFFFu);  // beyond the limit
}

}  // namespace

namespace {

// Played tokens keep the bucket's guards: a limit far past the picture is held to it, a source
// number the fills do not know paints the current colour, and a mask mode with no mask selected
// fills the colour region under the click.
TEST_F(BucketScripts, PlayedTokensKeepTheBucketsGuards) {
    fill_pix = 0x000000FF;
    Played("paint_bucket_limit_rect top -32767 left -32767 bottom 32767 right 32767");
    Played("paint_bucket_options_3 layer 0 with 200");
    EXPECT_EQ(fill_with, 200);
    Played("paint_bucket_click x 30000 y -30000");  // clamped to the nearest corner
    EXPECT_EQ(At(19, 0), 0x0000FFu);
    EXPECT_EQ(At(0, 11), 0x0000FFu);
    // The whole white picture was the region: a red dot stays out of the next fill.
    Put(5, 5, 0x00FF0000);
    what_to_fill = kFillMaskInRect;
    fill_pix = 0x0000FF00;
    fill_with = 0;
    EXPECT_EQ(Played("paint_bucket_click x 1 y 1"), std::vector<short>{52});
    EXPECT_EQ(At(1, 1), 0x00FF00u);
    EXPECT_EQ(At(5, 5), 0xFF0000u);
}

}  // namespace
