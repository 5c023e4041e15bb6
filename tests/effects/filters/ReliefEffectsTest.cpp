// The relief effects on a document: the shared value rows and soften, Glass Distortion's maps
// and its offsets held to the picture, Apply Surface Texture's shading and light sphere, undo,
// the entry without interface, and the three script tokens in text and binary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
#include "effects/filters/GlassDistortion.h"
#include "effects/filters/ReliefFields.h"
#include "effects/filters/SurfaceTexture.h"
#include "effects/frame/EffectFrame.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/effects/EffectsTesting.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/text/ScriptTextInput.h"

namespace {

char gEditArea;
std::vector<std::pair<short, short>> gAlerts;
UInt8 gPaper[64][64];
int gRows = 0, gStopAt = -1;

class Relief : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        gAlerts.clear();
        DocumentServices s{};
        install_selection_document_services(s);
        gRows = 0;
        gStopAt = -1;
        s.wk_fraction = [](float) { return ++gRows == gStopAt || aborted; };
        install_document_services(&s);
        install_channel_undo_services();
        EffectServices e;
        e.stop_alert = [](short list, short index) -> short {
            gAlerts.emplace_back(list, index);
            return 1;
        };
        install_effect_services(&e);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) gPaper[y][x] = UInt8((x * 37 + y * 11) % 7 == 0 ? 40 : 200);
        VariationServices v;
        v.grain = [](SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
            for (SInt16 i = 0; i < count; ++i) out[i] = gPaper[(row % 64 + 64) % 64][((column + i) % 64 + 64) % 64];
        };
        v.clone_source_exists = [] { return false; };
        install_variation_services(&v);
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_glass_distortion();
        install_surface_texture();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        gl_rscale = 1;
        gl_using = kReliefLuminance;
        gl_inverted = false;
        gl_n_samples = 1;
        gl_map = kGlassMapSlope;
        gl_quality = 1;
        gl_direc = 0;
        gl_soften = 0;
        gl_from_behind = false;
        gl_slope_normalizer = 0;
        surface_amount = 100;
        surface_using = kReliefPaper;
        surface_inverted = false;
        surface_soften = 0;
        as_slope_normalizer = 0;
        surface_lighting().init_lightvec();
        surface_lighting().compute_map();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, UInt32(x * 5) << 16 | UInt32(y * 7) << 8 | 0x40);
    }
    void TearDown() override {
        aborted = false;
        doc->selected_mask = nullptr;
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        install_variation_services(nullptr);
        install_effect_services(nullptr);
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
    void Fill(UInt32 v) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, v);
    }
    // A text of several lines: the first read by its handler, the rest as its continuation lines.
    static std::vector<UInt8> ToTokens(const std::string& text) {
        const size_t end = text.find('\n');
        std::string rest = end == std::string::npos ? std::string() : text.substr(end + 1) + "\n";
        std::FILE* stream = fmemopen(rest.data(), std::max<size_t>(rest.size(), 1), "r");
        init_scriptin_stream(stream);
        const std::vector<UInt8> t = ToToken(text.substr(0, end));
        term_scriptin_stream();
        std::fclose(stream);
        return t;
    }
    static constexpr int H = 24, W = 40;
    canvas* doc = nullptr;
};

std::vector<UInt8> Be16(std::vector<UInt8> t, int v) {
    t.push_back(UInt8(v >> 8));
    t.push_back(UInt8(v));
    return t;
}
std::vector<UInt8> BeFloat(std::vector<UInt8> t, float f) {
    UInt32 v;
    std::memcpy(&v, &f, 4);
    for (int s = 24; s >= 0; s -= 8) t.push_back(UInt8(v >> s));
    return t;
}

}  // namespace

TEST(ReliefFields, TheSoftenMarginAndTheRunningMeanAreTheHandWorkedOnes) {
    struct Case {
        double radius;
        short margin;
    } cases[] = {{0.5, 0}, {1, 2}, {2, 4}, {3, 7}, {10, 24}, {50, 120}};
    for (const Case& c : cases) EXPECT_EQ(soften_sidebearing(SInt32(c.radius * 65536)), c.margin) << c.radius;
    const SInt32 src[8] = {0, 3, 6, 9, 12, 15, 18, 21};
    SInt32 dst[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    soften_1d(src, dst, 8, 3);
    const SInt32 want[8] = {-1, 3, 6, 9, 12, 15, 18, -1};  // only the middle is written
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], want[i]) << i;
}

TEST_F(Relief, ValueRowsFollowTheSourceInversionAndEdges) {
    short row[W + 1];
    // The paper: 255 - g, and inverted g for the glass and g - 255 for the surface.
    relief_value_row(doc, 3, 0, 4, kReliefPaper, false, ReliefKind::Glass, row);
    EXPECT_EQ(row[0], 255 - gPaper[3][0]);
    relief_value_row(doc, 3, 0, 4, kReliefPaper, true, ReliefKind::Glass, row);
    EXPECT_EQ(row[1], gPaper[3][1]);
    relief_value_row(doc, 3, 0, 4, kReliefPaper, true, ReliefKind::Surface, row);
    EXPECT_EQ(row[2], gPaper[3][2] - 255);
    // Luminance, and the column past the right edge repeating the last one (or column 0 when
    // the picture wraps); row -1 is row 0, or the last row when it wraps.
    relief_value_row(doc, 2, short(W - 2), 3, kReliefLuminance, false, ReliefKind::Glass, row);
    const auto lum = [](UInt32 w) { return int(((w >> 16 & 0xFF) * 30 + (w >> 8 & 0xFF) * 59 + (w & 0xFF) * 11) / 100); };
    EXPECT_EQ(row[1], lum(Get(W - 1, 2)));
    EXPECT_EQ(row[2], row[1]);
    doc->pattern_flag = 1;
    relief_value_row(doc, 2, short(W - 2), 3, kReliefLuminance, false, ReliefKind::Glass, row);
    EXPECT_EQ(row[2], lum(Get(0, 2)));
    relief_value_row(doc, -1, 5, 1, kReliefLuminance, true, ReliefKind::Glass, row);
    EXPECT_EQ(row[0], 255 - lum(Get(5, H - 1)));
    doc->pattern_flag = 0;
    // No source, or a channel that does not exist: 0.
    row[0] = 99;
    relief_value_row(doc, 0, 0, 2, kReliefNone, false, ReliefKind::Glass, row);
    EXPECT_EQ(row[0], 0);
    relief_value_row(doc, 0, 0, 2, short(kReliefFirstChannel + 4), false, ReliefKind::Surface, row);
    EXPECT_EQ(row[1], 0);
}

TEST_F(Relief, ASoftenBelowOnePixelKeepsTheValuesTimes64AndALargerOneSmoothsThem) {
    const Rect r{2, 3, 20, 30};
    ReliefField plain, half, soft;
    ASSERT_TRUE(relief_field(doc, r, kReliefPaper, false, 0, ReliefKind::Glass, &plain));
    ASSERT_TRUE(relief_field(doc, r, kReliefPaper, false, 0x8000, ReliefKind::Glass, &half));
    ASSERT_TRUE(relief_field(doc, r, kReliefPaper, false, 3 * 65536, ReliefKind::Glass, &soft));
    for (short y = 1; y < 20; ++y)
        for (short x = 0; x < 27; ++x) ASSERT_EQ(half.row(y)[x], plain.row(y)[x] * 64) << x << "," << y;
    // The blur narrows the spread of the values and keeps their mean.
    double spread_plain = 0, spread_soft = 0, mean_plain = 0, mean_soft = 0;
    for (short y = 5; y < 17; ++y)
        for (short x = 4; x < 23; ++x) {
            mean_plain += plain.row(y)[x] * 64;
            mean_soft += soft.row(y)[x];
            spread_plain += std::abs(plain.row(y)[x] * 64 - plain.row(y)[x + 1] * 64);
            spread_soft += std::abs(soft.row(y)[x] - soft.row(y)[x + 1]);
        }
    EXPECT_LT(spread_soft, spread_plain / 4);
    EXPECT_NEAR(mean_soft, mean_plain, std::fabs(mean_plain) * 0.05);
}

TEST_F(Relief, GlassOnAFlatSourceLeavesThePictureAndRecordsNoNormaliser) {
    const std::vector<UInt32> before = Pixels();
    gl_using = kReliefNone;
    EXPECT_EQ(RecordedTokens([] { do_glass_distortion(1); }), std::vector<short>{kGlassDistortionToken});
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(gl_slope_normalizer, 0.0f);
}

// Without a record to take it back (undo switched off for the document) nothing is distorted.
TEST_F(Relief, GlassWithoutAnUndoRecordSaysSoAndChangesNothing) {
    const std::vector<UInt32> before = Pixels();
    gl_rscale = 4;
    doc->undo_off = 1;
    EXPECT_TRUE(RecordedTokens([] { do_glass_distortion(1); }).empty());
    doc->undo_off = 0;
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(gAlerts, (std::vector<std::pair<short, short>>{{1, 249}}));
}

// The light's colour is asked for with the light's own prompt.
TEST_F(Relief, TheSurfaceLightsColourIsAskedForWithItsPrompt) {
    EffectServices e = effect_services();
    e.centered_dialog = [](short id) { return GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
    install_effect_services(&e);
    install_colour_prompt_recorder();
    DialogAnswerer answers;
    answers.Then(TypedAnswer({}, 2, {17}));
    do_surface_texture(0);
    for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    EXPECT_EQ(colour_prompts_asked(), std::vector<short>{384});
}

// The soften reads out in tenths of a pixel, the light's colour is offered to the picker with each
// channel truncated, and a dialog that cannot be made says so and changes nothing.
TEST_F(Relief, TheSurfaceDialogsSoftenReadoutLightColourAndMissingDialog) {
    static std::vector<std::pair<short, int>> decimals;
    static std::vector<UInt32> offered;
    static short items[32];
    EffectServices e = effect_services();
    e.centered_dialog = [](short id) { return GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
    e.slider_make = [](DialogRef, short item, short, short, const short*, int, long, long, SInt32*, long, bool,
                       void (*)()) -> void* {
        items[item] = item;
        return &items[item];
    };
    e.slider_decimals = [](void* slider, int n) { decimals.emplace_back(*static_cast<short*>(slider), n); };
    e.choose_colour = [](UInt32 rgb, UInt32*, short) {
        offered.push_back(rgb);
        return false;
    };
    install_effect_services(&e);
    emap_impasto& em = surface_lighting();
    em.lights[0].color[0] = 0.5f;
    em.lights[0].color[1] = 0.2f;
    em.lights[0].color[2] = 0.999f;
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 2, {17}));
        do_surface_texture(0);
        for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    }
    EXPECT_EQ(decimals, (std::vector<std::pair<short, int>>{{6, 1}}));
    EXPECT_EQ(offered, std::vector<UInt32>{0x7F33FEu});

    e.centered_dialog = nullptr;
    install_effect_services(&e);
    const std::vector<UInt32> before = Pixels();
    EXPECT_TRUE(RecordedTokens([] { do_surface_texture(0); }).empty());
    EXPECT_EQ(gAlerts, (std::vector<std::pair<short, short>>{{1, 217}}));
    EXPECT_EQ(Pixels(), before);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

TEST_F(Relief, GlassAlongADirectionMovesByValueTimesScaleSquaredOverTheMean) {
    // A value of 64 everywhere (grey 64) and map 2: every pixel samples 64 x 4 / 64 = 4 to the right.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, 0x404040u | UInt32(x) << 24);
    gl_using = kReliefLuminance;
    gl_map = kGlassMapDirection;
    gl_rscale = 2;
    gl_quality = 1;
    gl_from_behind = false;
    gl_direc = 0;
    do_glass_distortion(1);
    EXPECT_FLOAT_EQ(gl_slope_normalizer, 64.0f * (H - 1) / H) << "the first row has no row above in the mean";
    // A document's mask bytes stay; its colours here are equal, so look at what the factor is.
    EXPECT_EQ(glass_factor(2, 64), SInt64(4.0 / 64 * 65536 + 0.5));
    undo(false);
    // The same through a channel-free gradient: the colour comes from 4 pixels right.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, UInt32(x * 6) << 16 | 0x4040u);
    const std::vector<UInt32> before = Pixels();
    gl_using = kReliefNone;
    gl_slope_normalizer = 0;
    gl_map = kGlassMapDirection;
    ReliefField f;
    const Rect r{0, 0, H, W};
    ASSERT_TRUE(relief_field(doc, r, kReliefNone, false, 0, ReliefKind::Glass, &f));
    std::vector<short> cur(W + 1, 64), above(W + 1, 64);
    GlassLine g;
    g.source = before.data();
    g.source_width = W;
    g.source_height = H;
    g.factor = glass_factor(2, 64);
    g.map = kGlassMapDirection;
    g.quality = 1;
    g.cosang = 65536;
    std::vector<UInt32> out(W, 0);
    gl_line(g, 0, SInt64(5) << 16, cur.data(), above.data(), out.data(), short(W));
    for (int x = 0; x < W; ++x) EXPECT_EQ(out[size_t(x)] & 0xFFFFFF, before[size_t(5 * W + std::min(x + 4, W - 1))] & 0xFFFFFF) << x;
}

TEST_F(Relief, ASteepScaleOnAFlatSoftenedSourceSamplesThePicturesEdgeNotWrongPlaces) {
    // The normaliser of a flat softened field is 1e-10: the factor is enormous, and the offsets
    // must still land inside the picture (the edge pixel), never wrapped round through 32 bits.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, UInt32(x * 6) << 16 | UInt32(y * 9) << 8);
    Put(10, 10, 0x00FFFFFFu);  // one step in an otherwise smooth field
    const std::vector<UInt32> before = Pixels();
    gl_using = kReliefLuminance;
    gl_soften = 0x8000;
    gl_rscale = 100;
    gl_map = kGlassMapSlope;
    gl_quality = 2;
    gl_slope_normalizer = 1e-10f;
    do_glass_distortion(1);
    std::vector<UInt32> corners = {before[0], before[W - 1], before[size_t((H - 1) * W)], before[size_t(H * W - 1)]};
    int from_edges = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const UInt32 now = Get(x, y) & 0xFFFFFF;
            const int r = int(now >> 16), gch = int(now >> 8 & 0xFF);
            // Every pixel comes from the picture: a red of a column and a green of a row.
            EXPECT_EQ(r % 6, 0) << x << "," << y;
            EXPECT_TRUE(gch % 9 == 0 || now == 0xFFFFFF) << x << "," << y;
            if (now != (before[size_t(y * W + x)] & 0xFFFFFF)) ++from_edges;
        }
    EXPECT_GT(from_edges, 0) << "the step moved some pixels";
    undo(false);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(Relief, AStopMidRunLeavesPictureUndoAndRecordingAsBefore) {
    const std::vector<UInt32> before = Pixels();
    for (int effect = 0; effect < 2; ++effect) {
        gRows = 0;
        gStopAt = 5;
        doc->changed = false;
        gl_using = surface_using = kReliefPaper;
        gl_soften = surface_soften = 2 * 65536;
        const std::vector<short> recorded =
            RecordedTokens([effect] { effect == 0 ? do_glass_distortion(1) : do_surface_texture(1); });
        EXPECT_TRUE(recorded.empty()) << effect;
        EXPECT_EQ(Pixels(), before) << effect;
        EXPECT_TRUE(emptyqueue(&doc->undo_queue)) << effect;
        EXPECT_FALSE(doc->changed) << effect;
        EXPECT_FALSE(aborted) << effect;
    }
}

// A real run shows what it is doing: the value rows (under the mean slope's title for a plain
// field, the soften's for a softened one), their blur, then the rows it changes. The field of a
// plain run whose mean slope is known is read with the rows. A stop while the field is read or
// blurred puts the picture back and leaves no undo step and no recording.
TEST_F(Relief, TheProgressNamesEachStageAndAStopWhileTheFieldIsMadePutsAllBack) {
    static std::vector<short> titles;
    DocumentServices s = document_services();
    s.get_index_string = [](unsigned char* out, short, short index) {
        out[0] = 2;
        out[1] = UInt8(index >> 8);
        out[2] = UInt8(index);
    };
    s.wk_start = [](const unsigned char* title) { titles.push_back(short(title[1] << 8 | title[2])); };
    install_document_services(&s);
    const std::vector<UInt32> before = Pixels();
    // The softened field's value rows: every row of the picture, the run covering it whole; then
    // its blur of radius 2, one pass along every row and every column.
    constexpr int kFieldRows = H, kBlurRuns = H + W;
    const struct Case {
        const char* what;
        bool glass;
        SInt32 soften;
        float normaliser;
        int stop_at;  // the progress report that stops, 0 for none
        std::vector<short> titles;
    } cases[] = {
        {"glass, plain", true, 0, 0, 0, {178, 177}},
        {"glass, plain, its mean known", true, 0, 0.5f, 0, {177}},
        {"glass, softened", true, 2 << 16, 0, 0, {94, 101, 177}},
        {"surface, plain", false, 0, 0, 0, {94, 95}},
        {"surface, plain, its mean known", false, 0, 0.5f, 0, {95}},
        {"surface, softened", false, 2 << 16, 0, 0, {94, 101, 95}},
        {"glass, stopped in the value rows", true, 2 << 16, 0, 3, {94}},
        {"glass, stopped in the blur", true, 2 << 16, 0, kFieldRows + 2, {94, 101}},
        {"surface, stopped in the mean slope's rows", false, 0, 0, 3, {94}},
        {"surface, stopped in the blur", false, 2 << 16, 0, kFieldRows + 2, {94, 101}},
        {"glass, stopped in its rows", true, 2 << 16, 0, kFieldRows + kBlurRuns + 3, {94, 101, 177}},
        {"surface, stopped in its rows", false, 2 << 16, 0, kFieldRows + kBlurRuns + 3, {94, 101, 95}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        titles.clear();
        gRows = 0;
        gStopAt = c.stop_at ? c.stop_at : -1;
        doc->changed = false;
        gl_using = surface_using = kReliefPaper;
        gl_soften = surface_soften = c.soften;
        gl_slope_normalizer = as_slope_normalizer = c.normaliser;
        const std::vector<short> recorded =
            RecordedTokens([&c] { c.glass ? do_glass_distortion(1) : do_surface_texture(1); });
        EXPECT_EQ(titles, c.titles);
        EXPECT_FALSE(aborted);
        if (c.stop_at) {
            EXPECT_TRUE(recorded.empty());
            EXPECT_EQ(Pixels(), before);
            EXPECT_TRUE(emptyqueue(&doc->undo_queue));
            EXPECT_FALSE(doc->changed);
        } else {
            EXPECT_EQ(recorded.size(), 1u);
            undo(false);
            EXPECT_EQ(Pixels(), before);
        }
    }
}

// Without room for the soften's runs the memory alert is shown and the effect goes on with the
// values unblurred: the relief of a soften below one pixel, which blurs nothing.
TEST_F(Relief, ASoftenWithoutRoomForItsRunsSaysSoAndGoesOnUnblurred) {
    for (bool glass : {true, false}) {
        SCOPED_TRACE(glass ? "glass" : "surface");
        const std::vector<UInt32> before = Pixels();
        auto run = [&](SInt32 soften) {
            gl_using = surface_using = kReliefPaper;
            gl_soften = surface_soften = soften;
            gl_slope_normalizer = as_slope_normalizer = 0;
            const std::vector<short> recorded =
                RecordedTokens([glass] { glass ? do_glass_distortion(1) : do_surface_texture(1); });
            EXPECT_EQ(recorded.size(), 1u);
            const std::vector<UInt32> after = Pixels();
            undo(false);
            EXPECT_EQ(Pixels(), before);
            return after;
        };
        const std::vector<UInt32> unblurred = run(0x8000), blurred = run(3 << 16);
        ASSERT_NE(blurred, unblurred);
        gAlerts.clear();
        TestSetAllocationFailure("relief blur runs");
        EXPECT_EQ(run(3 << 16), unblurred);
        TestResetAllocationFailures();
        EXPECT_EQ(gAlerts, (std::vector<std::pair<short, short>>{{1, 11}}));
    }
}

TEST_F(Relief, GlassScriptTextReadsBackOldTokensPlayWithTheirDefaults) {
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"glass_distortion scale 0.05 using 3 normalize 2.5 nsamples 4",
         "glass_distortion scale    0.09990 using 3 normalize    2.50000 nsamples 4\t\t\t\t\t\t\t\t\t\t inv 0 direc  0.0000 "
         "quality 1 soften     0.00 map 1 behind 0\n"},
        {"glass_distortion scale 2 using 1 normalize 0 nsamples 30 inv 1 direc 1.5 quality 2 soften 3 map 3 behind 1",
         "glass_distortion scale    2.00000 using 1 normalize    0.00000 nsamples 20\t\t\t\t\t\t\t\t\t\t inv 1 direc  1.5000 "
         "quality 2 soften     3.00 map 3 behind 1\n"},
        {"glass_distortion scale 2 using 1 normalize 0 nsamples 1 inv 1", nullptr},
        {"glass_distortion scale 2 using 1 normalize 0", nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<UInt8> t = ToToken(c.line);
        if (!c.text) {
            EXPECT_TRUE(t.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(t.size(), 36u) << c.line;
        EXPECT_EQ(ToText(t), c.text) << c.line;
    }
    // A 20-byte token of the first form: samples 20 plays map 2, soften 0, quality 1.
    std::vector<UInt8> old = {0, 63, 0, 0, 0, 0, 0, 20};
    old = BeFloat(old, 1.5f);
    old = Be16(old, kReliefNone);
    old = BeFloat(old, 1.0f);
    old = Be16(old, 20);
    gl_map = kGlassMapAngle;
    gl_soften = 5 * 65536;
    ASSERT_TRUE(Run(old, kScriptPlay));
    EXPECT_EQ(gl_map, kGlassMapDirection);
    EXPECT_EQ(gl_soften, 0);
    EXPECT_EQ(gl_quality, 1);
    EXPECT_FLOAT_EQ(gl_rscale, 1.5f);
    // The same token cut short is refused unplayed.
    std::vector<UInt8> cut(old.begin(), old.end() - 4);
    EXPECT_FALSE(Run(cut, kScriptPlay));
}

TEST_F(Relief, SurfaceOnAFlatFieldOrAtAmountZeroShadesEveryPixelAsFlat) {
    Fill(0x00806040u);
    const short flat[2] = {0, 0};
    const short rgb[3] = {0x80 * 16, 0x60 * 16, 0x40 * 16};
    const UInt32 shade = surface_lighting().xrender_shade(flat, nullptr, rgb);
    for (short amount : {short(100), short(0)}) {
        surface_using = amount == 0 ? kReliefPaper : kReliefLuminance;
        surface_amount = amount;
        as_slope_normalizer = 0;
        do_surface_texture(1);
        for (int y = 0; y < H; y += 3)
            for (int x = 0; x < W; x += 4) ASSERT_EQ(Get(x, y), shade) << amount << " " << x << "," << y;
        undo(false);
    }
    EXPECT_EQ(Get(3, 3), 0x00806040u);
}

TEST_F(Relief, SurfaceReliefsThePaperIsUndoneWholeAndTheEntryWithoutInterfaceRecordsNothing) {
    Fill(0x00C0C0C0u);
    const std::vector<UInt32> before = Pixels();
    EXPECT_EQ(RecordedTokens([] { do_surface_texture(1); }), std::vector<short>{kSurfaceTextureToken});
    std::vector<UInt32> shaded = Pixels();
    int differ = 0;
    for (size_t i = 1; i < shaded.size(); ++i) differ += shaded[i] != shaded[0];
    EXPECT_GT(differ, int(shaded.size()) / 10) << "the paper's relief shows";
    EXPECT_GT(as_slope_normalizer, 0.0f);
    ASSERT_FALSE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kSurfaceTextureOldToken);
    undo(false);
    EXPECT_EQ(Pixels(), before);
    dispose_undo_queue(&doc->undo_queue);
    doc->changed = false;
    EXPECT_TRUE(RecordedTokens([this] { do_surface_texture_UI_free(doc); }).empty());
    EXPECT_EQ(Pixels(), shaded) << "the same normaliser gives the same relief";
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
    EXPECT_TRUE(doc->changed);
    // Softened, the values and the mean slope are both 64 times larger: a like strength (the mean
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, before[size_t(y * W + x)]);
    surface_soften = 0x8000;
    as_slope_normalizer = 0;
    do_surface_texture(1);
    const std::vector<UInt32> soft = Pixels();
    // rounds a hair differently, which a sharp highlight shows on the odd pixel).
    int unlike = 0;
    for (size_t i = 0; i < soft.size(); ++i)
        for (int k = 0; k < 24; k += 8) unlike += std::abs(int(soft[i] >> k & 0xFF) - int(shaded[i] >> k & 0xFF)) > 2;
    EXPECT_LE(unlike, int(soft.size()) * 3 / 100);
}

TEST_F(Relief, TheSphereMapsPointsToLightsAndBack) {
    const Rect sphere{20, 30, 181, 191};  // 161 square: its centre on a pixel
    float d[3];
    surface_point_direction(Point{100, 110}, sphere, d);
    EXPECT_NEAR(d[2], 1.0f, 1e-5);
    const Point c = surface_icon_centre(d, sphere);
    EXPECT_EQ(c.v, 100);
    EXPECT_EQ(c.h, 110);
    // The rim of the circle is a light from straight behind; a corner lies far behind too.
    surface_point_direction(Point{100, 190}, sphere, d);
    EXPECT_NEAR(d[2], -1.0f, 1e-3);
    surface_point_direction(Point{20, 30}, sphere, d);
    EXPECT_LT(d[2], -0.9f);
    EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-4);
    // A light at 90 degrees from the viewing axis sits at 0.707 of the radius.
    const float side[3] = {1, 0, 0};
    EXPECT_NEAR(surface_icon_centre(side, sphere).h, 110 + 80 * 0.7071, 1);
    // Twenty lights fill the table.
    CEmap map;
    map.light_count = 0;
    const float white[3] = {1, 1, 1}, preset[3] = {4, 0, 4};
    for (int i = 0; i < CEmap::kMaxLights; ++i) EXPECT_TRUE(surface_add_light(map, 1.15f, preset, white, 4));
    EXPECT_FALSE(surface_add_light(map, 1.15f, preset, white, 4));
    EXPECT_NEAR(map.lights[0].direction[0], 0.7071f, 1e-4);
}

TEST_F(Relief, SurfaceTokensConvertTheOldFormAndKeepEveryLight) {
    // Token 16 with light direction 9: one light from the right, 45 degrees up, normaliser 1.
    std::vector<UInt8> old = ToToken("apply_surface_texture amount 80 light_direction 9 using 3 shiny");
    ASSERT_EQ(old.size(), 16u);
    EXPECT_EQ(ToText(old), "apply_surface_texture amount 80 light_direction 9 using 3 shiny\n");
    EXPECT_TRUE(ToToken("apply_surface_texture amount 80 light_direction 9 using 3 glossy").empty());
    surface_diffuse = 2000;
    ASSERT_TRUE(Run(old, kScriptPlay));
    const emap_impasto& em = surface_lighting();
    EXPECT_EQ(em.light_count, 1);
    EXPECT_NEAR(em.lights[0].direction[0], 0.7071f, 1e-4);
    EXPECT_NEAR(em.lights[0].direction[1], 0.0f, 1e-6);
    EXPECT_EQ(surface_specular, 0);
    EXPECT_EQ(surface_diffuse, 0);
    EXPECT_FLOAT_EQ(as_slope_normalizer, 1.0f);
    EXPECT_EQ(surface_amount, 80);
    ASSERT_FALSE(emptyqueue(&doc->undo_queue)) << "the old token played the effect";
    // Token 156: three lights make 124 bytes; the text reads back as written.
    const std::string text =
        "new_apply_surface_texture using 1 amount 120 picture 1000 shine 3000 zscale 7.5 exposure 3 nlights 3 refl 100 "
        "soften 2 inv 1\n"
        "light brightness 1.1 conc 4 dir_x 0.5 dir_y 0.5 dir_z 0.7 red 1 green 0.5 blue 0\n"
        "light brightness 0.9 conc 9 dir_x -0.5 dir_y 0 dir_z 0.8 red 0 green 1 blue 0\n"
        "light brightness 1.5 conc 2 dir_x 0 dir_y -0.5 dir_z 0.8 red 0 green 0 blue 1\n"
        "end_apply_surface_texture";
    const std::vector<UInt8> t = ToTokens(text);
    ASSERT_EQ(t.size(), 124u);
    EXPECT_EQ(t[7], 124);
    const std::string printed = ToText(t);
    EXPECT_EQ(printed.substr(0, printed.find('\n') + 1),
              "new_apply_surface_texture using 1 amount 120 picture 1000 shine 3000 zscale  7.50000 exposure  2.000 "
              "nlights 3 refl 100 soften  2.0 inv 1\n");
    EXPECT_NE(printed.find("light brightness  0.900 conc 9 dir_x -0.500 dir_y  0.000 dir_z  0.800 red  0.000 green  1.000 "
                           "blue  0.000\n"),
              std::string::npos);
    EXPECT_EQ(printed.substr(printed.size() - 26), "end_apply_surface_texture\n");
    ASSERT_TRUE(Run(t, kScriptPlay));
    EXPECT_EQ(surface_lighting().light_count, 3);
    EXPECT_FLOAT_EQ(surface_lighting().exposure, 2.0f);
    EXPECT_TRUE(surface_inverted);
    EXPECT_EQ(surface_soften, 2 * 65536);
    // A missing end line, and a light line too few, are refused.
    EXPECT_TRUE(ToTokens(text.substr(0, text.rfind('\n'))).empty());
    // A played token with more lights than the table: the first twenty are kept.
    std::vector<UInt8> many = {0, 156, 0, 0, 0, 0};
    many = Be16(many, 34 + 30 * 25);
    for (int v : {3, 100, 1638, 4096}) many = Be16(many, v);
    many = BeFloat(many, 1.0f);
    many = BeFloat(many, 1.0f);
    many = Be16(many, 25);
    for (int v : {0, 0, 0, 0, 0}) many = Be16(many, v);  // reflection, soften (two words), inverted
    many.pop_back();
    many.pop_back();
    for (int i = 0; i < 25; ++i) {
        many = BeFloat(many, 1.0f + i * 0.01f);
        many = Be16(many, 4);
        for (float v : {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f}) many = BeFloat(many, v);
    }
    ASSERT_EQ(many.size(), size_t(34 + 30 * 25));
    ASSERT_TRUE(Run(many, kScriptPlay));
    EXPECT_EQ(surface_lighting().light_count, CEmap::kMaxLights);
    EXPECT_FLOAT_EQ(surface_lighting().lights[19].brightness, 1.19f);
}
