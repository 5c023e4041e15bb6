// Make Fractal Pattern from its settings: the new document, its seamless edges, one seed's
// pixels from the settings and from the script, the older token lengths, a failed pattern, and
// the script text held to the dialog's ranges.
#include "effects/patterns/FractalPattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "core/CRandom.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "effects/patterns/FractalSynthesis.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

std::vector<canvas*> gOpened;
std::vector<short> gAlerts;

class FractalPattern : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        gOpened.clear();
        gAlerts.clear();
        DocumentServices s{};
        s.stop_alert = [](short n) -> short {
            gAlerts.push_back(n);
            return 1;
        };
        install_document_services(&s);
        set_fractal_document_opener([](canvas* doc) {
            gOpened.push_back(doc);
            return true;
        });
        clear_script_handlers();
        install_make_fractal_texture();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        fractal_settings = FractalSettings{};
        fractal_settings.edge = 64;
    }
    void TearDown() override {
        TestResetAllocationFailures();
        for (canvas* c : gOpened) dispose_picture(c);
        gOpened.clear();
        set_fractal_document_opener(nullptr);
        set_fractal_paper_colour(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    static std::vector<UInt32> Pixels(canvas* c) {
        const int n = c->width;
        std::vector<UInt32> out(size_t(n) * size_t(n));
        for (int y = 0; y < n; ++y) RIP_pb_get(c->pd, short(y), 0, short(n), out.data() + size_t(y) * size_t(n));
        return out;
    }
    // The token recorded while f runs, whole.
    template <class F>
    static std::vector<UInt8> Recorded(F f) {
        session_channel* c = Recording();
        f();
        std::vector<UInt8> bytes = written_bytes(c);
        token_end(c);
        session_free(c);
        return bytes;
    }
};

}  // namespace

TEST_F(FractalPattern, MakesANewDocumentWhoseOppositeEdgesJoinAndRecordsItsSeed) {
    fractal_settings.seed = 4242;
    fractal_settings.kind = 3;
    fractal_settings.thinness = 0.5;
    fractal_settings.angle = 0.5;
    set_fractal_paper_colour([] { return UInt32(0xFFE0D0C0); });
    const std::vector<UInt8> token = Recorded([] { do_fractal(1); });
    ASSERT_EQ(gOpened.size(), 1u);
    canvas* doc = gOpened[0];
    EXPECT_TRUE(doc->changed);
    EXPECT_EQ(doc->paper_color, 0x00E0D0C0u);  // the paper a new document gets
    const std::vector<UInt32> pixels = Pixels(doc);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    // The pattern is the synthesis of the seed, its neighbours wrapping over the edges.
    std::vector<UInt32> direct(64 * 64);
    set_rnd_seed(4242);
    ASSERT_TRUE(make_fractal(-1.5f, 1, 0.5f, 0.5f, 0, 64, nullptr, true, direct.data(), 3));
    EXPECT_EQ(pixels, direct);
    EXPECT_EQ(ToText(token),
              "make_fractal_texture edge 64 power -1.50000 feature_size  1.00000 softness  0.00000 angle  0.50000 "
              "thinness  0.50000 seed 4242 output 3\n");
    // The token played makes the same pixels in another new document.
    fractal_settings = FractalSettings{};
    ASSERT_TRUE(Run(token, kScriptPlay));
    ASSERT_EQ(gOpened.size(), 2u);
    EXPECT_EQ(Pixels(gOpened[1]), pixels);
    EXPECT_EQ(fractal_settings.seed, 4242);
}

TEST_F(FractalPattern, OlderTokensPlayWithAFreshSeedAndTheShortestKeepsAngleAndThinness) {
    fractal_settings.seed = 5;
    fractal_settings.kind = 1;
    // The token without the seed, and the one without angle and thinness.
    const std::vector<UInt8> without_seed =
        ToToken("make_fractal_texture edge 64 power -1 feature_size 1 softness 0 angle 0.25 thinness 0.5");
    ASSERT_FALSE(without_seed.empty());
    EXPECT_EQ(without_seed[7], 62);
    ASSERT_TRUE(Run(without_seed, kScriptPlay));
    ASSERT_TRUE(Run(without_seed, kScriptPlay));
    ASSERT_EQ(gOpened.size(), 2u);
    EXPECT_NE(fractal_settings.seed, 5);
    EXPECT_NE(Pixels(gOpened[0]), Pixels(gOpened[1]));
    EXPECT_DOUBLE_EQ(fractal_settings.thinness, 0.5);

    session_channel* c = token_start(0, 1);
    const token_writer w{c};
    w.header(kFractalToken, 46);
    w.s16(64);
    for (double v : {-2.0, 0.5, 0.25}) w.real(v);
    const std::vector<UInt8> shortest = written_bytes(c);
    token_end(c);
    session_free(c);
    EXPECT_EQ(ToText(shortest),
              "make_fractal_texture edge 64 power -2.00000 feature_size  0.50000 softness  0.25000 angle  0.00000 "
              "thinness  0.00000\n");
    fractal_settings.angle = 1.25;
    fractal_settings.thinness = 0.75;
    ASSERT_TRUE(Run(shortest, kScriptPlay));
    EXPECT_DOUBLE_EQ(fractal_settings.power, -2.0);
    EXPECT_DOUBLE_EQ(fractal_settings.angle, 1.25);
    EXPECT_DOUBLE_EQ(fractal_settings.thinness, 0.75);
    EXPECT_EQ(gOpened.size(), 3u);
}

TEST_F(FractalPattern, ScriptTextIsHeldToTheDialogsRanges) {
    struct Case {
        const char* line;
        const char* text;  // null: refused
    } cases[] = {
        // Powers the dialog makes replay; a missing thinness is the dialog's least.
        {"make_fractal_texture edge 128 power -2.75 feature_size 0.5 softness 0.5",
         "make_fractal_texture edge 128 power -2.75000 feature_size  0.50000 softness  0.50000 angle  0.00000 "
         "thinness  0.02000\n"},
        {"make_fractal_texture edge 9000 power 5 feature_size 2 softness -1 angle 9 thinness 0 seed 12 output 2",
         "make_fractal_texture edge 2048 power  1.00000 feature_size  1.00000 softness  0.00000 angle  6.28319 "
         "thinness  0.02000 seed 12 output 2\n"},
        {"make_fractal_texture edge 128 power -1 feature_size 0.5", nullptr},
        {"make_fractal_texture edge 128 power -1 feature_size 0.5 softness 0 extra", nullptr},
        {"make_fractal_texture edge 128 power -1 feature_size 0.5 softness 0 seed 4", nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<UInt8> t = ToToken(c.line);
        if (!c.text) {
            EXPECT_TRUE(t.empty()) << c.line;
            continue;
        }
        ASSERT_FALSE(t.empty()) << c.line;
        EXPECT_EQ(ToText(t), c.text) << c.line;
    }
}

// The progress display shows each stage (the spectrum, the transform, the pixels) and a stop asked
// in the spectrum's rows or the pixels' leaves no document and records nothing; unstopped, the
// same settings make their document.
namespace {
int gFractionsAsked = 0, gStopAtFraction = -1, gDisplaysShown = 0, gDisplaysDone = 0;
}  // namespace

TEST_F(FractalPattern, AStopInAnyStageLeavesNoDocumentAndRecordsNothing) {
    DocumentServices s = document_services();
    s.wk_start = [](const unsigned char*) { ++gDisplaysShown; };
    s.wk_fraction = [](float) { return gFractionsAsked++ == gStopAtFraction; };
    s.wk_done = [] { ++gDisplaysDone; };
    install_document_services(&s);
    fractal_settings.edge = 256;
    fractal_settings.kind = kFractalSlopes;
    // Fractions asked: 256 spectrum rows, 512 transform strips' rows and columns (no stop taken
    // there), 256 normalised rows, 256 pixel rows.
    for (int stop_at : {0, 100, 255, 800, 1024, 1279}) {
        gFractionsAsked = 0, gStopAtFraction = stop_at, gDisplaysShown = 0, gDisplaysDone = 0;
        EXPECT_TRUE(RecordedTokens([] { do_fractal(1); }).empty()) << "stopped at " << stop_at;
        EXPECT_TRUE(gOpened.empty()) << "stopped at " << stop_at;
        EXPECT_EQ(gDisplaysShown, gDisplaysDone) << "stopped at " << stop_at;
        EXPECT_GE(gDisplaysShown, 1) << "stopped at " << stop_at;
    }
    gFractionsAsked = 0, gStopAtFraction = -1, gDisplaysShown = 0, gDisplaysDone = 0;
    EXPECT_FALSE(RecordedTokens([] { do_fractal(1); }).empty());
    EXPECT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gDisplaysShown, 4);  // the spectrum, the transform, the normalising, the pixels
    EXPECT_EQ(gDisplaysDone, 4);
    EXPECT_EQ(gFractionsAsked, 256 + 512 + 256 + 256);
}

TEST_F(FractalPattern, APatternThatCannotBeMadeLeavesNoDocumentAndRecordsNothing) {
    TestSetAllocationFailure("fractal working storage");
    EXPECT_TRUE(RecordedTokens([] { do_fractal(1); }).empty());
    EXPECT_TRUE(gOpened.empty());
    EXPECT_EQ(gAlerts, std::vector<short>{11});
    // An edge that is no power of two is refused the same way.
    TestResetAllocationFailures();
    fractal_settings.edge = 100;
    EXPECT_TRUE(RecordedTokens([] { do_fractal(1); }).empty());
    EXPECT_TRUE(gOpened.empty());
}
