// Express Texture on a document, a channel and a layer's transparency: hand-worked values, the
// texture sources, undo, a stop, and its script text and token.
#include "effects/generative/ExpressTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/colour/VariationSources.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "scripts/ScriptTestSupport.h"
#include "tests/effects/EffectLayers.h"

namespace {

// Only its address matters: SetUp casts it so that the document has a non-null edit area, and
// TearDown clears that pointer before the picture is disposed of.
char gEditArea;
std::vector<std::pair<short, short>> gAlerts;
// Counts the calls of the progress service since the last reset; gStopAt holds the count at which
// that service answers true. Counting starts at 0, so -1 matches no call and the run goes to its
// end.
int gRows = 0;
int gStopAt = -1;

// The grain the fixture serves, also used to work out expected results, so both sides must keep
// the same formula. It wraps at 256: x 49, y 29 gives 343 + 87 = 430, stored as 174.
UInt8 paper(int x, int y) { return UInt8((x * 7 + y * 3) & 0xFF); }

// Builds a 50 by 30 document with the document, undo, effect, variation and script services that
// do_grain_express needs. The settings and services are globals, so SetUp puts them in a known
// state for each test and TearDown takes the services down again.
class ExpressTexture : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        gAlerts.clear();
        gRows = 0;
        gStopAt = -1;
        DocumentServices s{};
        install_selection_document_services(s);
        // The count goes up on every call, even the one that stops. With gStopAt at 10 the
        // eleventh call answers true. Once aborted is set, later calls answer true as well.
        s.wk_fraction = [](float) { return gRows++ == gStopAt || aborted; };
        install_document_services(&s);
        install_channel_undo_services();
        EffectServices e;
        e.stop_alert = [](short list, short index) -> short {
            gAlerts.emplace_back(list, index);
            return 1;
        };
        install_effect_services(&e);
        VariationServices v;
        // The service gets the row before the column, while paper takes x first, so the arguments
        // change places here.
        v.grain = [](SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
            for (SInt16 i = 0; i < count; ++i) out[i] = paper(column + i, row);
        };
        v.clone_source_exists = [] { return false; };
        install_variation_services(&v);
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_express_texture();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        // The tests that leave these settings alone repeat 1.1, 0.8 and 3.0 in their own
        // express_curve call. A change here must be made there too.
        ge_using = kTexturePaper;
        ge_thresh1 = 1.1;
        ge_thresh2 = 0.8;
        ge_contrast = 3.0;
        // Colours across, mask bytes 0 (selected).
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, UInt32(x * 4) << 16 | UInt32(y * 6) << 8 | 0x5A);
    }
    void TearDown() override {
        TestResetAllocationFailures();
        aborted = false;
        // One test points this at a local mask_entry. If an assertion ends that test early, the
        // pointer would outlive the entry, so it is cleared before anything below uses the
        // document.
        doc->selected_mask = nullptr;
        // The queues are emptied while the undo services are still installed and the document
        // still exists.
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        install_variation_services(nullptr);
        install_effect_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        // The global reference goes before the picture it points to, and the tile manager is shut
        // down only after the picture has been disposed of.
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // Returns the whole 32-bit pixel: selection byte on top, then red, green and blue. The RIP
    // calls take the row before the column, the reverse of the order used here.
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    // Row by row, so the pixel at x, y is found at y * W + x, the index the tests use on their
    // saved copies.
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(Get(x, y));
        return out;
    }
    // Fills a new channel with x * 3 + y, at most 147 + 29 = 176, so the bytes do not wrap. The
    // mask list is reset afterwards, before a test looks the channel up by its entry number.
    user_mask* NewChannel() {
        user_mask* m = new_user_mask(doc, doc, nullptr);
        if (!m) return nullptr;
        for (short y = 0; y < H; ++y)
            for (short x = 0; x < W; ++x) {
                const UInt8 v = UInt8(x * 3 + y);
                RIP_pb_put_mask_packed(m->pixels, y, x, 1, &v);
            }
        mask_list_reset();
        return m;
    }
    // The fixture's patterns rely on this size: x * 4 reaches 196 and y * 6 reaches 174, so
    // neither spills into the next colour. A larger picture could break that.
    static constexpr int H = 30, W = 50;
    canvas* doc = nullptr;
};

// Weights of 30, 59 and 11 in a hundred, with 50 added to round to nearest. The pixel at x 10, y 5
// has colours 40, 30 and 90: the sum is 3960, which gives 40 here and 39 when simply cut off.
int rounded_luminance(UInt32 w) { return int(((w >> 16 & 0xFF) * 30 + (w >> 8 & 0xFF) * 59 + (w & 0xFF) * 11 + 50) / 100); }

}  // namespace

TEST(ExpressCurve, GivesTheHandWorkedValues) {
    // The cases agree with 128 + (texture x t2 + base - level) x contrast squared, held to 0..255,
    // where the level is 128 for a t1 of 0.5 and 255 for 1.0. With 1.1, 0.8 and 3, texture and
    // base of 128 fall some 50 below the level; times 9 that runs far under 0, so the result is 0.
    struct Case {
        double t1, t2, contrast;
        int texture, base, out;
    } cases[] = {
        {0.5, 0, 1, 200, 0, 0},     {0.5, 0, 1, 17, 77, 77},  // 128 + (base - 128): the base itself
        {0.5, 0, 1, 0, 255, 255},   {1.1, 0.8, 3, 255, 255, 255},
        {1.1, 0.8, 3, 128, 128, 0}, {2.0, 1.0, 0, 255, 0, 128},  // no contrast: 128 whatever the texture
        {0.5, 0.5, 1, 100, 90, 140},  // 100 x 0.5 + 90 - 128 = 12
        {1.0, 0, 1.5, 0, 200, 4},     // (200 - 255) x 2.25 = -123.75, taken down to -124
    };
    for (const Case& c : cases)
        EXPECT_EQ(express_value(express_curve(c.t1, c.t2, c.contrast), c.texture, c.base), c.out)
            << c.t1 << " " << c.t2 << " " << c.contrast << " " << c.texture << " " << c.base;
}

TEST_F(ExpressTexture, ThePaperShowsThroughAGreyRenderingRecordedOnceAndUndoneWhole) {
    const std::vector<UInt32> before = Pixels();
    EXPECT_EQ(RecordedTokens([] { do_grain_express(1); }), std::vector<short>{kExpressTextureToken});
    const ExpressCurve curve = express_curve(1.1, 0.8, 3.0);
    int grey_levels = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The base is the luminance before the run, so it must come from the saved copy; the
            // live pixel already holds the result.
            const UInt32 v = express_value(curve, paper(x, y), rounded_luminance(before[size_t(y * W + x)]));
            // Multiplying by 0x010101 copies the value into red, green and blue, so 0x80 becomes
            // 0x808080. The top byte must come through unchanged.
            ASSERT_EQ(Get(x, y), (before[size_t(y * W + x)] & 0xFF000000u) | v * 0x010101u) << x << "," << y;
            // At contrast 3 the slope is 9 per level, so only sums within about 14 of the level
            // give a grey between black and white. Without some of those the comparison would test
            // little but the clamping.
            grey_levels += v != 0 && v != 255;
        }
    EXPECT_GT(grey_levels, 0) << "the fixture reaches the curve's slope";
    EXPECT_TRUE(doc->changed);
    ASSERT_FALSE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kExpressTextureToken);
    undo(false);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(ExpressTexture, TheImageAndAChannelServeAsTextureAndAVanishedOneLeavesThePicture) {
    // With these settings the result is the base plus half the texture, so a wrong texture source
    // shows up in the pixels instead of vanishing in the clamping.
    ge_thresh1 = 0.5;
    ge_thresh2 = 0.5;
    ge_contrast = 1.0;
    const ExpressCurve curve = express_curve(0.5, 0.5, 1.0);
    const std::vector<UInt32> before = Pixels();
    ge_using = kTextureImage;
    do_grain_express(1);
    for (int y = 0; y < H; y += 3)
        for (int x = 0; x < W; x += 4) {
            const UInt32 w = before[size_t(y * W + x)];
            // The texture's luminance is cut off, while the base's is rounded. The two can differ
            // by one for the same pixel, so rounded_luminance cannot serve for both.
            const int texture = int(((w >> 16 & 0xFF) * 30 + (w >> 8 & 0xFF) * 59 + (w & 0xFF) * 11) / 100);
            ASSERT_EQ(Get(x, y) & 0xFF, express_value(curve, texture, rounded_luminance(w))) << x << "," << y;
        }
    // Each source must start from the original colours, since the expected values are worked out
    // from the saved copy.
    undo(false);
    ASSERT_NE(NewChannel(), nullptr);
    ge_using = short(kTextureFirstEntry);  // the first entry after the document: the channel
    ASSERT_TRUE(effect_source_exists(ge_using, 3));
    do_grain_express(1);
    // At x 4, y 0 the channel byte is 12 and the pixel's luminance is 15, so the result is 12 x
    // 0.5 + 15 = 21.
    for (int y = 0; y < H; y += 3)
        for (int x = 0; x < W; x += 4)
            ASSERT_EQ(Get(x, y) & 0xFF, express_value(curve, UInt8(x * 3 + y), rounded_luminance(before[size_t(y * W + x)])))
                << x << "," << y;
    undo(false);
    // An entry the list no longer holds changes nothing, and the dialog would open on the paper.
    ge_using = short(kTextureFirstEntry + 3);
    EXPECT_FALSE(effect_source_exists(ge_using, 3));
    do_grain_express(1);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(ExpressTexture, OnASelectedChannelOnlyTheChannelChangesAndUndoPutsItBack) {
    user_mask* channel = NewChannel();
    ASSERT_NE(channel, nullptr);
    select_mask(doc, get_scripted_mask(kMaskCanvasChannel, 1));
    ASSERT_NE(doc->selected_mask, nullptr);
    const std::vector<UInt32> before = Pixels();
    EXPECT_EQ(RecordedTokens([] { do_grain_express(1); }), std::vector<short>{kExpressTextureToken});
    EXPECT_EQ(Pixels(), before) << "the colours stay";
    const ExpressCurve curve = express_curve(1.1, 0.8, 3.0);
    for (short y = 0; y < H; y += 5)
        for (short x = 0; x < W; x += 3) {
            UInt8 v = 0;
            get_mask_span_packed(channel, y, x, 1, &v);
            // The channel's own byte is the base here, with no luminance step, and the result goes
            // back as a single byte.
            ASSERT_EQ(v, express_value(curve, paper(x, y), UInt8(x * 3 + y))) << x << "," << y;
        }
    undo(false);
    UInt8 v = 0;
    // The run takes this byte from 25 to 0, because paper gives 61 there and the sum lies far
    // below the level. Reading 25 again therefore shows that undo worked.
    get_mask_span_packed(channel, 4, 7, 1, &v);
    EXPECT_EQ(v, UInt8(7 * 3 + 4));
}

TEST_F(ExpressTexture, AStopMidRunOrMissingBuffersLeaveEverythingAsBefore) {
    const std::vector<UInt32> before = Pixels();
    for (bool no_buffers : {false, true}) {
        // Both passes share one document and one set of counters, so the counters and the changed
        // flag are reset each time round.
        gRows = 0;
        // The first pass stops at the eleventh progress call, with rows already worked on; the
        // second runs unstopped and fails on its buffers instead.
        gStopAt = no_buffers ? -1 : 10;
        gAlerts.clear();
        doc->changed = false;
        // The failure is armed just before the run and lifted straight after it, so the checks
        // below work with normal allocation.
        if (no_buffers) TestSetAllocationFailure("effect rows");
        EXPECT_TRUE(RecordedTokens([] { do_grain_express(1); }).empty()) << no_buffers;
        TestResetAllocationFailures();
        EXPECT_EQ(Pixels(), before) << no_buffers;
        EXPECT_TRUE(emptyqueue(&doc->undo_queue)) << no_buffers;
        EXPECT_FALSE(doc->changed) << no_buffers;
        // The run must clear the flag itself; left set, it would make the progress service stop
        // the next run at once.
        EXPECT_FALSE(aborted) << no_buffers;
        using Alerts = std::vector<std::pair<short, short>>;
        // A stop by the user is silent, while missing buffers raise exactly one alert.
        EXPECT_EQ(gAlerts, (no_buffers ? Alerts{{1, 11}} : Alerts{})) << no_buffers;
    }
}

TEST_F(ExpressTexture, ItsScriptTextReadsBackAndItsTokenPlaysToTheSamePixels) {
    // The third line shows the limits: source 0 is raised to 1, a threshold of 9 comes down to 4,
    // and one of -1 goes up to 0. The refused lines lack a value, have a word in place of a
    // number, or carry an extra word.
    struct Case {
        const char* line;
        const char* text;  // the token printed, or null when the line is refused
    } cases[] = {
        {"express_texture using 2 thresh1 1.25 thresh2 0.5 contrast 2",
         "express_texture using 2 thresh1  1.25000 thresh2  0.50000 contrast  2.00000\n"},
        // Any channel-list entry, not only the first three.
        {"express_texture using 12 thresh1 1 thresh2 1 contrast 1",
         "express_texture using 12 thresh1  1.00000 thresh2  1.00000 contrast  1.00000\n"},
        {"express_texture using 0 thresh1 9 thresh2 -1 contrast 4",
         "express_texture using 1 thresh1  4.00000 thresh2  0.00000 contrast  4.00000\n"},
        {"express_texture using 1 thresh1 1 thresh2 1", nullptr},
        {"express_texture using 1 thresh1 1 thresh2 x contrast 1", nullptr},
        {"express_texture using 1 thresh1 1 thresh2 1 contrast 1 more", nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<UInt8> t = ToToken(c.line);
        if (!c.text) {
            EXPECT_TRUE(t.empty()) << c.line;
            continue;
        }
        // Every accepted line makes a token of 46 bytes, and byte 7 holds that same length.
        ASSERT_EQ(t.size(), 46u) << c.line;
        EXPECT_EQ(t[7], 46) << c.line;
        EXPECT_EQ(ToText(t), c.text) << c.line;
    }
    // Recorded from the settings, printed, read back and played: the same pixels.
    const std::vector<UInt32> before = Pixels();
    ge_using = kTextureImage;
    ge_thresh1 = 0.75;
    ge_thresh2 = 0.3;
    ge_contrast = 1.5;
    do_grain_express(1);
    const std::vector<UInt32> direct = Pixels();
    undo(false);
    ASSERT_EQ(Pixels(), before);
    const std::vector<UInt8> again = ToToken("express_texture using 2 thresh1 0.75 thresh2 0.3 contrast 1.5");
    ge_using = kTexturePaper;
    // The settings are wiped so that the replay can match the direct run only by taking its values
    // from the token.
    ge_thresh1 = ge_thresh2 = ge_contrast = 0;
    ASSERT_TRUE(Run(again, kScriptPlay));
    EXPECT_EQ(ge_using, kTextureImage);
    EXPECT_DOUBLE_EQ(ge_contrast, 1.5);
    EXPECT_EQ(Pixels(), direct);
    // A token cut short is refused unplayed.
    std::vector<UInt8> cut(again.begin(), again.end() - 12);
    // Byte 7 is set to the shortened size, 46 - 12 = 34, so the token's length agrees with its
    // bytes and the refusal has to come from its being too short for this command.
    cut[7] = 34;
    // Zero differs from the 1.5 in the token, so a refused token that still altered the setting
    // would be noticed.
    ge_contrast = 0;
    EXPECT_FALSE(Run(cut, kScriptPlay));
    EXPECT_EQ(ge_contrast, 0);
}

TEST_F(ExpressTexture, ASoftSelectionBlendsTheGreyIntoTheColours) {
    // Selection byte 0 (selected) in the left half, 255 in the right, rising between.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The ramp runs from 0 at x 15 through 127 at x 25 to 242 at x 34. Column 15 is thus
            // still fully selected, although it is checked with the soft columns.
            const UInt32 m = x < 15 ? 0 : x >= 35 ? 255 : UInt32((x - 15) * 255 / 20);
            Put(x, y, (Get(x, y) & 0x00FFFFFF) | m << 24);
        }
    // The selection is declared by hand: the bytes above hold its shape, and these fields mark it
    // active, without paths, over the whole picture.
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    doc->selection_state = 0;
    doc->mask_rect = {0, 0, H, W};
    const std::vector<UInt32> before = Pixels();
    do_grain_express(1);
    EXPECT_TRUE(ge_use_mask);
    const ExpressCurve curve = express_curve(1.1, 0.8, 3.0);
    int mixed = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const UInt32 old = before[size_t(y * W + x)], now = Get(x, y);
            const UInt32 grey = UInt32(express_value(curve, paper(x, y), rounded_luminance(old))) * 0x010101u;
            // The selection byte steers the blend but must not be changed by it.
            ASSERT_EQ(now >> 24, old >> 24) << x << "," << y;
            if (x < 15) ASSERT_EQ(now & 0xFFFFFF, grey) << x << "," << y;
            else if (x >= 35) ASSERT_EQ(now & 0xFFFFFF, old & 0xFFFFFF) << x << "," << y;
            else mixed += (now & 0xFFFFFF) != grey && (now & 0xFFFFFF) != (old & 0xFFFFFF);
        }
    EXPECT_GT(mixed, 50) << "the soft edge mixes";
    undo(false);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(ExpressTexture, OnALayersTransparencyOnlyTheOpacityChangesReadInTheLayersSense) {
    layer* l = add_plain_layer(doc, H, W);
    ASSERT_NE(l, nullptr);
    // Reads in the document's x and y by adding the layer's data offsets; the writes below use the
    // same shift.
    auto at = [&](int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(l->pd, short(l->data_top + y), short(l->data_left + x), 1, &v);
        return v;
    };
    for (bool opacity_byte : {false, true}) {
        // With the flag set the top byte is the opacity itself; with it clear the byte is 255
        // minus the opacity. Both readings run over the same bytes.
        l->layer_flags[kLayerOwnMaskInverted] = opacity_byte ? 1 : 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The mask is needed here because x * 5 + y reaches 274 and would otherwise spill
                // past the byte.
                const UInt32 v = UInt32((x * 5 + y) & 0xFF) << 24 | UInt32(x * 4) << 16 | 0x3070;
                RIP_pb_put(l->pd, short(l->data_top + y), short(l->data_left + x), 1, &v);
            }
        // Lives only for this pass of the loop, so selected_mask is set back to null before the
        // pass ends.
        mask_entry transparency;
        transparency.kind = kMaskFloaterTransparency;
        transparency.layer = l;
        doc->selected_mask = &transparency;
        const std::vector<UInt32> canvas_before = Pixels();
        ge_thresh1 = 0.5;
        ge_thresh2 = 0.25;
        ge_contrast = 1.5;
        do_grain_express(1);
        const ExpressCurve curve = express_curve(0.5, 0.25, 1.5);
        for (int y = 0; y < H; y += 2)
            for (int x = 0; x < W; x += 3) {
                const UInt32 was = UInt32((x * 5 + y) & 0xFF) << 24 | UInt32(x * 4) << 16 | 0x3070;
                // A byte of 120 means opacity 120 with the flag set and 135 with it clear. The
                // curve works on the opacity, and the result is turned back before it is stored:
                // 200 becomes 55 when the flag is clear.
                const int a = int(was >> 24), opacity = opacity_byte ? a : 255 - a;
                const int out = express_value(curve, paper(x, y), opacity);
                const UInt32 now = at(x, y);
                ASSERT_EQ(now & 0xFFFFFF, was & 0xFFFFFF) << "the colour stays at " << x << "," << y;
                ASSERT_EQ(int(now >> 24), opacity_byte ? out : 255 - out) << x << "," << y << " " << opacity_byte;
            }
        EXPECT_EQ(Pixels(), canvas_before) << "the document's own picture stays";
        ASSERT_FALSE(emptyqueue(&doc->undo_queue));
        EXPECT_EQ(newest_entry(&doc->undo_queue)->mask_only, 1) << "marked a transparency change";
        undo(false);
        // Undo must bring back the raw byte, 38, whichever way the flag reads it.
        EXPECT_EQ(at(7, 3) >> 24, UInt32((7 * 5 + 3) & 0xFF));
        doc->selected_mask = nullptr;
    }
}
