/*
 * Checks the lighting effect from its arithmetic up to its dialog and style library, plus the pop
 * art and screen script commands. The lighting code works on globals (the light list, exposure,
 * ambient and current style name), so the fixtures reset these around their tests. The plain tests
 * light small buffers through compute_subsamples; the document tests build a picture with tiles,
 * undo and script handlers, then play tokens or run the dialog and compare pixels. Dialog answers
 * must be queued before the call that opens the dialog, because that call returns only when the
 * dialog has closed.
 */
#include "effects/filters/Lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "effects/colour/VariationSources.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "editing/fill/FeatherMask.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/colour/PopArtScreen.h"
#include "effects/filters/LightingDialog.h"
#include "effects/filters/LightingLibrary.h"
#include "tests/editing/resample/MipServices.h"
#include "tests/effects/EffectLayers.h"
#include "effects/frame/EffectFrame.h"
#include "platform/events/EventTestSupport.h"
#include "platform/resources/Resources.h"
#include "tests/support/effects/EffectsTesting.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// Lights a rows x columns buffer filled with one colour and returns the pixel at column x, row y.
// Since the input is uniform, differences between places come from the lights alone. x and y must
// lie inside the buffer; the defaults give a 1 x 1 buffer.
UInt32 lit_one(UInt32 pixel, int x = 0, int y = 0, short rows = 1, short columns = 1) {
    std::vector<UInt32> src(size_t(rows) * size_t(columns), pixel), dst(src.size(), 0);
    compute_subsamples(src.data(), dst.data(), rows, columns);
    return dst[size_t(y) * size_t(columns) + size_t(x)];
}

// The light list, exposure and ambient are globals, so they are put back both before and after a
// test; otherwise a test's lights would show up in the next one.
class LightingRule : public ::testing::Test {
protected:
    void SetUp() override { init_lights(); }
    void TearDown() override { init_lights(); }
};

TEST_F(LightingRule, StartUpAmbientExposureAndSaturation) {
    EXPECT_EQ(lit_one(0xAAC86432), 0xAA3C1E0Fu) << "(200, 100, 50) x 0.3 keeps its top byte";
    // At exposure 0 the three colour bytes become 0 while the top byte, 7F here, passes through.
    exposure = 0;
    EXPECT_EQ(lit_one(0x7FFFFFFF), 0x7F000000u);
    // Ambient 1 at exposure 2 doubles each channel: 200 becomes 400 and is held at 255 (FF), 100
    // becomes 200 (C8), 50 becomes 100 (64).
    exposure = 2, red_ambient = green_ambient = blue_ambient = 1;
    EXPECT_EQ(lit_one(0x00C86432), 0x00FFC864u) << "held at 255, never wrapping";
}

// A white light of brightness 1 straight above a 101 x 101 buffer's middle, no ambient.
class OneLight : public LightingRule {
protected:
    void SetUp() override {
        LightingRule::SetUp();
        // With no ambient, whatever is not black in a result was put there by the light.
        red_ambient = green_ambient = blue_ambient = 0;
        // The distance 0.5 is a fraction of the buffer's width, 0.5 x 101 = 50.5 pixels, and the
        // spread 0.3 is the cone's angle in radians.
        create_light(0.5f, 0.5f, 0.5f, 0, 0, 1, 0.3f, 1, 0x00FFFFFF);
    }
    // The odd size gives the buffer a true middle pixel, 50, with 50 pixels on each side.
    UInt32 At(int x, int y) { return lit_one(0xFF808080, x, y, 101, 101); }
};

TEST_F(OneLight, TheBasePointGetsTheFullPowerAndTheConeEndsAtItsEdge) {
    EXPECT_EQ(At(50, 50), 0xFF808080u) << "K = 1 at the base point";
    // The cone's edge lies tan(0.3) x 50.5 = 15.6 pixels from the base point.
    EXPECT_NE(At(50 + 14, 50) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(50 + 17, 50) & 0xFFFFFF, 0u) << "outside the cone";
    EXPECT_EQ(At(50 - 17, 50), At(50, 50 + 17)) << "round";
}

TEST_F(LightingRule, ALightThatCannotShineAddsNothing) {
    red_ambient = green_ambient = blue_ambient = 0;
    // In turn: a direction without a z part, a cone of no width, and a light at no distance. Each
    // would leave the cone without a usable lit area.
    struct Case {
        float vz, spread, dist;
    } cases[] = {{0, 0.5f, 1}, {1, 0, 1}, {1, 0.5f, 0}};
    for (const Case& c : cases) {
        // The lights of the case before must go, as the record is pushed straight into the list.
        // Going round create_light keeps the odd values exactly as the table gives them.
        term_lights();
        lighting_record l;
        l.x = l.y = 0.5f, l.vx = 0, l.vy = 0, l.vz = c.vz, l.spread = c.spread, l.dist = c.dist;
        lights.push_back(l);
        // With ambient 0 as well, the colour is black and the top byte is still FF.
        EXPECT_EQ(lit_one(0xFF808080, 2, 2, 5, 5), 0xFF000000u) << c.vz << " " << c.spread << " " << c.dist;
    }
}

TEST_F(LightingRule, CreateLightNormalisesAndGoesToTheHead) {
    // (3, 0, 4) has length 5, so it is stored as (0.6, 0, 0.8). The second light goes in front,
    // which moves this one to index 1.
    create_light(0, 0, 1, 3, 0, 4, 1, 1, 0);
    create_light(1, 1, 1, 0, 0, 0, 1, 1, 0x123456);
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].color, 0x123456u);
    // Dividing a zero vector by its length would give NaN, and that would spread into the pixels.
    EXPECT_EQ(lights[0].vz, 0.0f) << "a zero vector stays zero";
    EXPECT_FLOAT_EQ(lights[1].vx, 0.6f);
    EXPECT_FLOAT_EQ(lights[1].vz, 0.8f);
}

TEST_F(LightingRule, PositionsScaleWithTheBufferDistancesWithItsWidth) {
    red_ambient = green_ambient = blue_ambient = 0;
    // The light's base point is at a quarter of the width and three quarters of the height. In the
    // 41 buffer that is (10, 30) of 40 steps, in the 161 buffer (40, 120) of 160 steps.
    create_light(0.25f, 0.75f, 1.0f, 0.6f, 0, 0.8f, 0.9f, 1.5f, 0x00FF8040);
    // The same relative point of a small and a large buffer of one shape.
    const UInt32 small = lit_one(0xFF606060, 10, 30, 41, 41), large = lit_one(0xFF606060, 40, 120, 161, 161);
    // Compares blue, green and red in turn, allowing 3 levels for the different pixel grids.
    for (int s = 0; s <= 16; s += 8) EXPECT_NEAR(int(small >> s & 0xFF), int(large >> s & 0xFF), 3) << s;
}

TEST(LightingStyles, RecordsRoundTripAndTheCountIsHeldToTheRecord) {
    LightingStyle s;
    s.exposure = 1.25f, s.ambient[0] = 0.1f, s.ambient[1] = 0.2f, s.ambient[2] = 0.3f;
    s.lights.push_back({0.1f, 0.2f, 2, 0.6f, 0, 0.8f, 1.5f, 1, 0x00FF0000});
    s.lights.push_back({0.7f, 0.4f, 3, 0, 0.6f, 0.8f, 0.5f, 2, 0x0000FF00});
    std::vector<UInt8> b = encode_lighting_style(s);
    // A record is a 60-byte head followed by 80 bytes for each light, so two lights take 220
    // bytes.
    ASSERT_EQ(b.size(), 60u + 160u);
    EXPECT_EQ(b[3], 2) << "big-endian count";
    LightingStyle back;
    ASSERT_TRUE(decode_lighting_style(b.data(), b.size(), &back));
    ASSERT_EQ(back.lights.size(), 2u);
    EXPECT_EQ(back.lights[1].color, 0x0000FF00u);
    EXPECT_FLOAT_EQ(back.exposure, 1.25f);
    EXPECT_FLOAT_EQ(back.lights[0].spread, 1.5f);
    // A count past the lights the record holds, and a negative one.
    b[2] = 0x7F, b[3] = 0xFF;
    // The count now reads 0x7FFF, but one byte is held back: (219 - 60) / 80 leaves one whole
    // light, and the cut second light is dropped rather than read past the end.
    ASSERT_TRUE(decode_lighting_style(b.data(), b.size() - 1, &back));
    EXPECT_EQ(back.lights.size(), 1u);
    // With b[3] still FF the count is FFFF, which is -1 as a signed 16-bit number. It decodes as
    // no lights, not as a failure.
    b[2] = 0xFF;
    ASSERT_TRUE(decode_lighting_style(b.data(), b.size(), &back));
    EXPECT_TRUE(back.lights.empty());
    // One byte short of the head is refused outright, unlike a record that is short of lights.
    EXPECT_FALSE(decode_lighting_style(b.data(), 59, &back));
}

TEST(LightingStyles, LoadingReversesTheOrderSoTheLastStoredLightIsCurrent) {
    // This test has no fixture, so it resets the global lights itself at both ends.
    init_lights();
    LightingStyle s;
    s.lights.push_back({0.1f, 0, 1, 1, 0, 0, 1, 1, 1});
    s.lights.push_back({0.2f, 0, 1, 1, 0, 0, 1, 1, 2});
    load_lighting_style(s);
    ASSERT_EQ(lights.size(), 2u);
    // Index 0 is the current light. The stored order 1, 2 has become 2, 1 in the list.
    EXPECT_EQ(lights[0].color, 2u);
    // Saved again and loaded, the first order comes back.
    load_lighting_style(current_lighting_style());
    // The style taken from the list holds 2, 1, and loading turns it round once more to 1, 2. A
    // save and load pair therefore flips the list instead of keeping it.
    EXPECT_EQ(lights[0].color, 1u);
    init_lights();
}

// A current document with undo, and the lighting token's script handler.
class LightingEffect : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        // The memory size is set before the tile manager is made anew, so the tiles start from 256
        // MB whatever machine runs the test. TearDown puts back -1.
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        DocumentServices s{};
        install_selection_document_services(s);
        // Answering false to a progress report lets the run go on; true would stop it.
        s.wk_fraction = [](float) { return false; };
        install_document_services(&s);
        install_channel_undo_services();
        EffectServices e;
        // A window reference of -1 asks the Dialog Manager to open the dialog in front of all
        // windows.
        e.centered_dialog = [](short id) { return GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
        install_effect_services(&e);
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        // Handlers left by another test are dropped first, then the two effects under test
        // register theirs.
        clear_script_handlers();
        install_lighting();
        install_pop_art_and_screen();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        // GetNewDialog finds its templates in the open resource files, so the dialog tests depend
        // on this.
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        init_lights();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Red grows by column up to 156 and green by row up to 174. No channel overflows
                // and no two pixels are alike, so a shifted or swapped picture cannot pass as the
                // right one.
                const UInt32 v = UInt32(x * 4) << 16 | UInt32(y * 6) << 8 | 0x5A;
                RIP_pb_put(doc->pd, short(y), short(x), 1, &v);
            }
    }
    void TearDown() override {
        init_lights();
        // The undo records belong to the document, so they are disposed while it and its services
        // still exist.
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        install_effect_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        // Cleared before the picture is disposed, so that the global never points at a freed
        // document.
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        // The tiles go after the picture whose pixels they hold.
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out(size_t(W) * H);
        // Rows are packed W pixels apart, the same layout compute_subsamples takes, so the result
        // can be lit directly.
        for (short y = 0; y < H; ++y) RIP_pb_get(doc->pd, y, 0, W, out.data() + size_t(y) * W);
        return out;
    }
    // A lighting token as stored: big-endian fields.
    static std::vector<UInt8> Token(float ex, const std::vector<std::vector<float>>& list) {
        session_channel* c = token_start(0, 1);
        const token_writer w{c};
        // The length is 26 bytes (8 of header, four fractions of 4, a count of 2) plus 36 for each
        // light (eight fractions and a colour). Each inner list must therefore hold exactly eight
        // values, or the length written would not match the bytes.
        w.header(kLightingToken, SInt32(26 + 36 * list.size()));
        const float g[4] = {ex, 0.2f, 0.2f, 0.2f};
        for (float v : g) w.put(&v, 4, kElementFraction);
        w.s16(SInt16(list.size()));
        for (const std::vector<float>& l : list) {
            for (float v : l) w.put(&v, 4, kElementFraction);
            const UInt32 colour = 0x00FFE0C0;
            w.put(&colour, 4, kElementFixed);
        }
        // The bytes are taken out before the session that holds them is freed.
        std::vector<UInt8> out = written_bytes(c);
        token_end(c);
        session_free(c);
        return out;
    }
    // Height and width differ so that swapped rows and columns show.
    static constexpr short H = 30, W = 40;
    canvas* doc = nullptr;
};

TEST_F(LightingEffect, APlayedTokenLightsTheDocumentUndoesAndPrints) {
    const std::vector<UInt32> before = Pixels();
    const std::vector<UInt8> token = Token(1.5f, {{0.5f, 0.5f, 1, 0.6f, 0, 0.8f, 1.2f, 1}});
    ASSERT_TRUE(Run(token, kScriptPlay));
    const std::vector<UInt32> after = Pixels();
    EXPECT_NE(after, before);
    EXPECT_TRUE(lights.empty()) << "emptied at the run's end";
    // The same list through the buffer road gives the same pixels.
    create_light(0.5f, 0.5f, 1, 0.6f, 0, 0.8f, 1.2f, 1, 0x00FFE0C0);
    // The run emptied the light list, so the light is made again with the token's values and
    // colour. The ambient is not set here: equal pixels also need it to stand at the token's 0.2
    // after the run.
    exposure = 1.5f;
    std::vector<UInt32> buffer(before), lit(before.size());
    compute_subsamples(buffer.data(), lit.data(), H, W);
    EXPECT_EQ(lit, after);
    undo(true);
    EXPECT_EQ(Pixels(), before);
    // The comparison stops after 40 characters, inside the word that follows "ambient", so the
    // rest of the text is not checked here.
    EXPECT_EQ(ToText(token).substr(0, 40), "apply_lighting exposure  1.50 ambient re");
}

// The dialog's colour swatches ask the picker with their own prompts.
TEST_F(LightingEffect, TheSwatchesAskForColoursWithTheirPrompts) {
    install_colour_prompt_recorder();
    DialogAnswerer answers;
    // The ambient colour's swatch; without a library style there is no light whose swatch asks.
    answers.Then(TypedAnswer({}, 2, {11, 8}));
    do_lighting(false);
    for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    // Two items are pressed but one prompt is recorded, because the light's swatch asks nothing
    // while the list is empty.
    EXPECT_EQ(colour_prompts_asked(), std::vector<short>{383});
}

// Return and Enter choose the dialog's OK (the document lit and the effect recorded), Enter with
// the control key held does not: the dialog stays open until Escape cancels it.
TEST_F(LightingEffect, EnterWithTheControlKeyHeldIsNoOK) {
    install_colour_prompt_recorder();  // sliders for the dialog
    const std::vector<UInt32> before = Pixels();
    EachOKKey([&](const char* what, bool ok) {
        // A recorded token shows that the effect ran; an empty list shows that the dialog was left
        // by cancelling.
        const std::vector<short> tokens = RecordedTokens([] { do_lighting(false); });
        EXPECT_EQ(tokens, ok ? std::vector<short>{kLightingToken} : std::vector<short>{}) << what;
        // Only an accepted dialog has changed the picture. Undoing it gives the next key the same
        // starting pixels, and lets the check below hold for both outcomes.
        if (ok) undo(false);
        EXPECT_EQ(Pixels(), before) << what;
    });
}

// On a layer the dialog's preview shows the layer over the paper: its colour where it is opaque,
// the paper's where it is clear, lit as the run would light them.
TEST_F(LightingEffect, TheDialogPreviewsALayerOverThePaper) {
    constexpr UInt32 kPaper = 0x00C02010;
    // The layer is read and laid over the paper as the program does it.
    InstallMipServices();
    ASSERT_TRUE(composite_init());
    // A failed ASSERT returns from the test at once, so the removal sits in a destructor, which
    // runs on that path too and before TearDown.
    struct Removed {
        ~Removed() {
            install_composite_services(nullptr);
            RemoveMipServices();
        }
    } removed;
    doc->paper_color = kPaper;
    // Colour over the left half, the right half as clear as the plane around the layer.
    layer* l = add_coloured_clear_layer(doc, Rect{0, 0, H, W});
    ASSERT_NE(l, nullptr);
    UInt32 clear = 0;
    // The clear value is read from the layer's plane instead of being assumed. Coordinates here
    // are the plane's own; the loop below subtracts the layer's origin to get from document places
    // to plane places.
    RIP_pb_get(l->pd, 0, 0, 1, &clear);
    for (short y = 0; y < H; ++y)
        for (short x = W / 2; x < W; ++x) RIP_pb_put(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &clear);
    // Static because the slider callback captures nothing and still has to reach them. They
    // outlive the test, hence the clear before the dialog runs.
    static std::vector<UInt32> shown;
    static short rows, columns;
    // Starts from the services already installed, so the dialog maker of SetUp stays in force.
    EffectServices e = effect_services();
    e.slider_make = [](DialogRef, short, short, short, const short*, int, long, long, SInt32*, long, bool,
                       void (*)()) -> void* {
        static char slider;
        // The callback runs for each slider the dialog makes. The first one that finds preview
        // pixels copies them, since they can be read only while the dialog is up; later ones leave
        // the copy alone.
        if (shown.empty()) {
            const UInt32* lit = lighting_preview_pixels(&rows, &columns);
            if (lit) shown.assign(lit, lit + size_t(rows) * size_t(columns));
        }
        // The dialog gets a real address as its slider, though nothing is drawn.
        return &slider;
    };
    install_effect_services(&e);
    shown.clear();
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 2));
        do_lighting(false);
        for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    }
    // The sampling below divides by the number of columns less one.
    ASSERT_GT(columns, 1);
    ASSERT_EQ(shown.size(), size_t(rows) * size_t(columns));
    // Preview place i of n samples the picture's (i (extent - 1) + (n - 1) / 2) / (n - 1).
    auto sampled = [](int i, int n, int extent) { return (i * (extent - 1) + (n - 1) / 2) / (n - 1); };
    std::vector<UInt32> source(shown.size()), lit(shown.size());
    for (short i = 0; i < rows; ++i)
        for (short j = 0; j < columns; ++j) {
            // Adding half the divisor rounds to the nearest place. With 5 preview columns over 40,
            // column 1 gives (39 + 2) / 4 = 10 and column 4 gives (156 + 2) / 4 = 39, the last
            // one.
            const int x = sampled(j, columns, W), y = sampled(i, rows, H);
            // The left half repeats the colour formula of the layer helper, so the two must be
            // changed together; the right half is plain paper.
            source[size_t(i) * size_t(columns) + size_t(j)] =
                x < W / 2 ? UInt32(x * 977 + y * 131) & 0x00FFFFFFu : kPaper;
        }
    // The expected pixels use the exposure and ambient as they stand after the dialog, so the
    // match also needs a cancelled dialog to leave them as the preview had them.
    compute_subsamples(source.data(), lit.data(), rows, columns);
    EXPECT_EQ(shown, lit);
}

TEST_F(LightingEffect, ATokenWhoseCountPassesItsLengthIsRefused) {
    std::vector<UInt8> token = Token(1, {{0.5f, 0.5f, 1, 0, 0, 1, 1, 1}});
    const std::vector<UInt32> before = Pixels();
    token[25] = 9;  // the count (big-endian), above the one light the token holds
    // Nine lights would need 26 + 9 x 36 = 350 bytes and the token has 62. The refusal has to come
    // before any pixel or light is changed.
    EXPECT_FALSE(Run(token, kScriptPlay));
    EXPECT_EQ(Pixels(), before);
    EXPECT_TRUE(lights.empty());
}

TEST_F(LightingEffect, PopArtAndScreenTextHoldsValuesToTheirRanges) {
    struct Case {
        const char* line;
        const char* back;
    } cases[] = {
        {"pop_art using 9 scale 5 red1 300 green1 2 blue1 3 red2 4 green2 5 blue2 6 inverted 1 contrast 9\n",
         "pop_art using 7 scale  2.0 red1 255 green1 2 blue1 3 red2 4 green2 5 blue2 6 inverted 1 contrast  4.00000\n"},
        {"apply_screen using 2 threshold1 3.5 threshold2 -1 red1 1 green1 2 blue1 3 red2 4 green2 5 blue2 6 red3 7 "
         "green3 8 blue3 900\n",
         "apply_screen using 2 threshold1  3.50000 threshold2 -1.00000 red1 1 green1 2 blue1 3 red2 4 green2 5 blue2 "
         "6 red3 7 green3 8 blue3 255\n"},
    };
    // Each line goes from text to token and back, so the result shows the held values: 9 becomes
    // 7, 300 becomes 255 and contrast 9 becomes 4. The screen's thresholds of 3.5 and -1 pass
    // unchanged.
    for (const Case& c : cases) EXPECT_EQ(ToText(ToToken(c.line)), c.back) << c.line;
    EXPECT_TRUE(ToToken("pop_art using 1 scale 1\n").empty()) << "a missing keyword fails the line";
}

TEST_F(LightingEffect, PlayedScreenAndPopArtKeepTopBytesAndUndo) {
    const std::vector<UInt32> before = Pixels();
    ASSERT_TRUE(Run(ToToken("apply_screen using 2 threshold1 1.1 threshold2 0.8 red1 255 green1 255 blue1 255 red2 0 "
                            "green2 128 blue2 0 red3 0 green3 0 blue3 0\n"),
                    kScriptPlay));
    const std::vector<UInt32> after = Pixels();
    for (size_t i = 0; i < after.size(); ++i) {
        const UInt32 w = before[i];
        // J adds two brightness values of 0 to 255 each, so it runs to 510. Adding 50 before
        // dividing by 100 rounds the weighted sum.
        const int J = luminance_of(w) + int((30 * (w >> 16 & 0xFF) + 59 * (w >> 8 & 0xFF) + 11 * (w & 0xFF) + 50) / 100);
        // The thresholds are in units of 255: 1.1 gives 280.5, rounded to 281, and 0.8 gives 204.
        // Above the first comes colour 1 (white), above the second colour 2 (green 128, hex 80),
        // and otherwise colour 3 (black).
        const UInt32 want = (w & 0xFF000000u) | (J > 281 ? 0xFFFFFFu : J > 204 ? 0x008000u : 0u);
        ASSERT_EQ(after[i], want) << i;
    }
    undo(true);
    EXPECT_EQ(Pixels(), before);
    // A channel that does not exist: the image's brightness, as source 1 gives it.
    ASSERT_TRUE(Run(ToToken("pop_art using 6 scale 1 red1 0 green1 0 blue1 0 red2 255 green2 255 blue2 255 inverted 0 "
                            "contrast 0\n"),
                    kScriptPlay));
    // Source 6 was asked for; the setting itself falls back to 1, not just the pixels of this run.
    EXPECT_EQ(pop_art_using, 1);
    // At contrast 0 all brightnesses fall on the middle value 128, so one colour fills the
    // picture. The factor 257 widens a byte to 16 bits: 255 x 257 = 65535.
    for (UInt32 w : Pixels()) ASSERT_EQ(w & 0xFFFFFF, mix_colors(0, 0xFFFFFF, 128 * 257) & 0xFFFFFF);
}

// Queues the press of one alert button, for questions that come up while a dialog is being
// answered.
Answer AlertAnswer(short button) {
    Answer a;
    a.kind = AskKind::Alert;
    a.button = button;
    return a;
}

// A library file of its own as the current library.
class LightingLibraryFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        path = tmp / "Lights.rsrc";
        FSSpec spec{};
        std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
        // The name is a Pascal string: a length byte, 11 here, followed by the characters without
        // a closing zero.
        spec.name[0] = UInt8(std::strlen("Lights.rsrc"));
        std::memcpy(spec.name + 1, "Lights.rsrc", spec.name[0]);
        ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', kLightingLibraryType, 0), noErr);
        LightingServices s;
        // Both ways of failing, a path that cannot be resolved and a file that will not open, come
        // back as -1.
        s.open_file = [](const std::string& p) -> short {
            FSRef ref;
            if (FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), &ref, nullptr) != noErr) return -1;
            const short f = FSOpenResFile(&ref, fsRdWrPerm);
            return f == kResFileNotOpened ? short(-1) : f;
        };
        s.alert = [](short id, bool caution) { return caution ? CautionAlert(id, nullptr) : StopAlert(id, nullptr); };
        install_lighting_services(&s);
        EffectServices e;
        e.centered_dialog = [](short id) { return GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
        install_effect_services(&e);
        ASSERT_TRUE(open_lighting_file(path));
        // The lights, the style name and the list index are globals, so they are cleared once the
        // file is open and each test starts with nothing chosen.
        init_lights();
        cur_lighting_style_name.clear();
        cl_index = 0;
    }
    void TearDown() override {
        // The library is closed while its services are still installed; the remaining resource
        // files follow at the end.
        close_lighting_file();
        install_lighting_services(nullptr);
        install_effect_services(nullptr);
        init_lights();
        CloseAllResFiles();
    }
    // Members are destroyed after TearDown, so the folder object outlives the open library file
    // inside it.
    TestTempFolder tmp;
    std::string path;
};

TEST_F(LightingLibraryFile, SavedStylesAreListedByIdWithThumbnailsAndLoadAgain) {
    create_light(0.3f, 0.4f, 2, 0.6f, 0, 0.8f, 1, 1, 0x00FF0000);
    DialogAnswerer answers;
    // Types the name into item 3 and presses item 1, which accepts. Item 2 cancels.
    answers.Then(TypedAnswer({{3, "Red"}}, 1));
    std::string name;
    ASSERT_TRUE(lighting_save(name));
    EXPECT_EQ(name, "Red");
    // create_light adds to the list, so without emptying it first Blue would be saved with the red
    // light as well.
    term_lights();
    create_light(0.5f, 0.5f, 2, 0, 0.6f, 0.8f, 1, 1, 0x000000FF);
    answers.Then(TypedAnswer({{3, "Blue"}}, 1));
    ASSERT_TRUE(lighting_save(name));
    // Read from the disk again.
    close_lighting_file();
    ASSERT_TRUE(open_lighting_file(path));
    init_cl_list(nullptr, 1);
    ASSERT_EQ(lighting_entries().size(), 2u);
    EXPECT_EQ(lighting_entries()[0].shown, "Red");
    EXPECT_EQ(cur_lighting_style_name, "Blue");
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].color, 0x000000FFu);
    std::vector<UInt32> thumb;
    int rows = 0, columns = 0;
    ASSERT_TRUE(lighting_thumbnail("Red", thumb, &rows, &columns));
    EXPECT_EQ(rows, kLightingThumbRows);
    EXPECT_EQ(columns, kLightingThumbColumns);
    // Reddened by the red light: the sphere's top has more red than blue.
    const UInt32 w = thumb[size_t(rows / 2) * size_t(columns) + size_t(columns / 2)];
    EXPECT_GT(int(w >> 16 & 0xFF), int(w & 0xFF));
    // Choosing an entry replaces the lights with its stored ones: the blue light in the list gives
    // way to Red's.
    choose_lighting_entry(0);
    EXPECT_EQ(lights[0].color, 0x00FF0000u);
    EXPECT_TRUE(answers.failures().empty());
}

TEST_F(LightingLibraryFile, ReplacingAsksFirstAndLongNamesAreRefused) {
    create_light(0.3f, 0.4f, 2, 0.6f, 0, 0.8f, 1, 1, 0x00FF0000);
    DialogAnswerer answers;
    // 31 characters is the longest name taken, so the two strings test both sides of the limit.
    const std::string longest(31, 'a'), too_long(32, 'b');
    answers.Then(TypedAnswer({{3, too_long}}, 1));  // refused: alert 335, the dialog stays
    answers.Then(AlertAnswer(1));
    answers.Then(TypedAnswer({{3, longest}}, 1));
    std::string name;
    // One call uses up all three answers: the long name, the alert about it, then the good name in
    // the dialog that stayed open.
    ASSERT_TRUE(lighting_save(name));
    EXPECT_EQ(name, longest);
    // Again under that name: kept at the question's second button, replaced at its first.
    answers.Then(TypedAnswer({{3, longest}}, 1));
    answers.Then(AlertAnswer(2));
    // Declining the replacement makes the save return false.
    EXPECT_FALSE(lighting_save(name));
    answers.Then(TypedAnswer({{3, longest}}, 1));
    answers.Then(AlertAnswer(1));
    EXPECT_TRUE(lighting_save(name));
    init_cl_list(nullptr, 0);
    // Three accepted or declined saves under one name leave a single entry, so replacing does not
    // add a second record.
    EXPECT_EQ(lighting_entries().size(), 1u);
    EXPECT_TRUE(answers.failures().empty()) << answers.failures().front();
}

TEST_F(LightingLibraryFile, AStyleWithoutARecordChangesNothing) {
    create_light(0.3f, 0.4f, 2, 0.6f, 0, 0.8f, 1, 1, 0x00123456);
    cur_lighting_style_name = "Missing";
    // The failure is reported before the lights are touched; the light made above is still there
    // afterwards.
    EXPECT_FALSE(restore_lighting());
    ASSERT_EQ(lights.size(), 1u);
    init_cl_list(nullptr, 0);
    EXPECT_TRUE(lighting_entries().empty());
    // Listing an empty library does not clear a current name that matches no entry.
    EXPECT_EQ(cur_lighting_style_name, "Missing");
}

// After the library mover changed the library, the list is read again without loading a style:
// the lights being edited stay and the current style keeps its place.
TEST_F(LightingLibraryFile, RelistingAfterTheLibraryChangedKeepsTheLightsBeingEdited) {
    DialogAnswerer answers;
    std::string name;
    for (const char* style : {"Red", "Blue"}) {
        // The list is not emptied between passes, so Red is saved with one light and Blue with
        // two.
        create_light(0.3f, 0.4f, 2, 0.6f, 0, 0.8f, 1, 1, 0x00FF0000);
        answers.Then(TypedAnswer({{3, style}}, 1));
        ASSERT_TRUE(lighting_save(name));
    }
    init_cl_list(nullptr, 1);
    ASSERT_EQ(cur_lighting_style_name, "Blue");
    create_light(0.5f, 0.5f, 2, 0, 0.6f, 0.8f, 1, 1, 0x0000FF00);  // an edit not saved
    // Three lights at this point. Had relisting loaded Blue again, the unsaved one would be lost
    // and the count would be two.
    const size_t edited = lights.size();
    // The mover removes Red's thumbnail, which lists the style.
    const short was = CurResFile();
    // Get1NamedResource searches only the current resource file, so the library is made current
    // for the lookup and the earlier file is restored afterwards.
    UseResFile(GetLightingRsrcid());
    Handle h = Get1NamedResource(kLightingThumbType, reinterpret_cast<const unsigned char*>("\x03Red"));
    ASSERT_NE(h, nullptr);
    RemoveResource(h);
    UseResFile(was);
    relist_lighting_styles();
    ASSERT_EQ(lighting_entries().size(), 1u);
    EXPECT_EQ(lighting_entries()[0].shown, "Blue");
    // Blue was second and is now first. The index has to follow the style's name, as the old index
    // 1 would point past the end of the list.
    EXPECT_EQ(cl_index, 0);
    EXPECT_EQ(cur_lighting_style_name, "Blue");
    EXPECT_EQ(lights.size(), edited);
    EXPECT_TRUE(answers.failures().empty());
}

}  // namespace
