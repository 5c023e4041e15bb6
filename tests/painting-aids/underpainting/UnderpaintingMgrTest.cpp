/*
 * Tests the underpainting preview from slider to undo. A slider, scheme or edge change makes the
 * manager adjust the current document from a backup of its pixels; the preview then ends by being
 * applied, which leaves one undo record, by being reset, which gives the pixels back, or by being
 * forgotten with its document. A fake brightness effect with a run counter shows when the manager
 * really reruns. The manager is a single shared instance, so the fixture resets it around each
 * test.
 */
#include "painting-aids/underpainting/UnderpaintingMgr.h"

#include "UnderpaintingFixture.h"
#include "document/undo/UndoPerform.h"

using namespace underpainting;

namespace {

// Tells a skipped rerun from one that happens to give the same pixels.
int gBrightnessRuns = 0;

// A stand-in for the tone effect: brightness above 50 adds that much to every red channel.
void fake_brightness(short brightness, short) {
    ++gBrightnessRuns;
    canvas* doc = canvas::main_buffer;
    for (short y = 0; y < doc->height; ++y)
        for (short x = 0; x < doc->width; ++x) {
            UInt32 p = 0;
            RIP_pb_get(doc->pd, y, x, 1, &p);
            // A brightness of 75 adds 25. The cap at 255 keeps the sum from running into the top
            // byte when it is shifted back.
            const UInt32 r = std::min<UInt32>(255, ((p >> 16) & 0xFF) + UInt32(brightness - 50));
            p = (p & 0xFF00FFFFu) | r << 16;
            RIP_pb_put(doc->pd, y, x, 1, &p);
        }
}

class Underpainting : public UnderpaintingDocument {
protected:
    // The document has to exist and the fake effect be installed before the manager is reset. The
    // run counter is cleared as well, so tests count from 0.
    void SetUp() override {
        UnderpaintingDocument::SetUp();
        UnderpaintingServices s;
        s.brightness_contrast = fake_brightness;
        install_underpainting_services(s);
        gBrightnessRuns = 0;
        mgr().ResetEffect();
        mgr().ResetUI();
    }
    // The manager lets go of the document before the base class disposes it; otherwise the shared
    // instance would carry a dead pointer into the next test.
    void TearDown() override {
        mgr().Forget(doc);
        mgr().ResetUI();
        install_underpainting_services(UnderpaintingServices{});
        UnderpaintingDocument::TearDown();
    }
    static CUnderpaintingMgr& mgr() { return CUnderpaintingMgr::Instance(); }
    // The undo queue is a ring whose head is no record: the walk ends on coming back to the head,
    // and the null test covers links that were never set.
    static int UndoRecords(canvas* c) {
        int n = 0;
        for (queue* e = c->undo_queue.next; e && e != &c->undo_queue; e = e->next) ++n;
        return n;
    }
};

}  // namespace

TEST(UnderpaintStyles, EqualInHundredths) {
    const UnderpaintStyle a{50, 50, 0.1, 0, 0, 0.25};
    UnderpaintStyle b = a;
    // 0.104 and 0.1 both round to 10 hundredths and count as equal; 0.106 rounds to 11 and does
    // not.
    b.hue_shift = 0.104;
    EXPECT_TRUE(styles_equal(a, b));
    b.hue_shift = 0.106;
    EXPECT_FALSE(styles_equal(a, b));
    b = a;
    b.smart_blur = 0.255;  // 25.5 rounds to even: 26
    EXPECT_FALSE(styles_equal(a, b));
    // A hostile preset's values are held to the sliders' reach.
    const UnderpaintStyle wild{1e300, -5, std::nan(""), 3, -3, 1e9};
    // Values too large or too small stop at the end of their range, and the NaN hue shift becomes
    // 0.
    const UnderpaintStyle held = sanitized_style(wild);
    EXPECT_EQ(held.brightness, 100);
    EXPECT_EQ(held.contrast, 0);
    EXPECT_EQ(held.hue_shift, 0);
    EXPECT_EQ(held.saturation, 1);
    EXPECT_EQ(held.value, -1);
    EXPECT_EQ(held.smart_blur, 1);
}

TEST(UnderpaintJagged, FortyFivePointsFromTheSeed) {
    CUnderpaintingMgr& m = CUnderpaintingMgr::Instance();
    const Rect r{10, 20, 110, 220};
    JagPoint a[kJagPointCount], b[kJagPointCount];
    // Seeding again before the second call is what makes the outlines equal, since each call draws
    // from the shared generator.
    m.random.Seed(16384);
    m.make_jagged_points(r, 25, a);
    m.random.Seed(16384);
    m.make_jagged_points(r, 25, b);
    for (int i = 0; i < kJagPointCount; ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
    }
    // The corners stay on the rectangle's corners and the outline closes.
    const int corners[5] = {0, 11, 22, 33, 44};
    const double cx[5] = {20, 20, 220, 220, 20}, cy[5] = {10, 110, 110, 10, 10};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a[corners[i]].x, cx[i]);
        EXPECT_EQ(a[corners[i]].y, cy[i]);
    }
    // The left side's points move across only, by at most half the inset, and in order down it.
    for (int k = 1; k <= 10; ++k) {
        EXPECT_NEAR(a[k].y, 10 + 100.0 * k / 11, 1e-9);
        // Half of the inset 25 is 12.5.
        EXPECT_LE(std::abs(a[k].x - 20), 12.5);
    }
    m.random.Seed(16385);
    m.make_jagged_points(r, 25, b);
    bool differs = false;
    for (int i = 0; i < kJagPointCount; ++i) differs |= a[i].x != b[i].x || a[i].y != b[i].y;
    EXPECT_TRUE(differs);
}

TEST_F(Underpainting, SliderChangesRerunFromTheBackupAndResetGivesItBack) {
    const std::vector<UInt32> original = Pixels();
    // Brightness 62.5, then 75 (passed on truncated): each run starts from the unadjusted pixels.
    mgr().SliderChanged(&mgr().brightness_slider, 16384, kCatBrightness);
    EXPECT_TRUE(mgr().active());
    const UInt32 first = Get(doc, 0, 0);
    mgr().SliderChanged(&mgr().brightness_slider, 32768, kCatBrightness);
    EXPECT_EQ(gBrightnessRuns, 2);
    // Red at (0, 0) is 0 in the ramp, so 75 gives 25 when run from the backup. Run on top of the
    // first preview, which left 12, it would give 37.
    EXPECT_EQ((Get(doc, 0, 0) >> 16) & 0xFF, 25u);
    EXPECT_EQ((first >> 16) & 0xFF, 12u);
    // The same style in hundredths does not run again.
    mgr().SliderChanged(&mgr().brightness_slider, 32768 + 1, kCatBrightness);
    EXPECT_EQ(gBrightnessRuns, 2);
    ResetUnderpainting();
    EXPECT_FALSE(mgr().active());
    EXPECT_EQ(Pixels(), original);
    EXPECT_EQ(UndoRecords(doc), 0);
    EXPECT_EQ(mgr().style.brightness, 50);
    EXPECT_EQ(mgr().edge_slider, 0x4000);
}

TEST_F(Underpainting, ApplyCommitsOneUndoRecordAndUndoGivesThePixelsBack) {
    const std::vector<UInt32> original = Pixels();
    // Nothing previewed: nothing committed.
    ApplyUnderpainting();
    EXPECT_EQ(UndoRecords(doc), 0);
    mgr().SliderChanged(&mgr().brightness_slider, SInt32(0.5 * 65536), kCatBrightness);
    const std::vector<UInt32> adjusted = Pixels();
    ASSERT_NE(adjusted, original);
    ApplyUnderpainting();
    EXPECT_FALSE(mgr().active());
    // Applying keeps the previewed pixels as they are; only the undo record is added.
    EXPECT_EQ(Pixels(), adjusted);
    EXPECT_EQ(UndoRecords(doc), 1);
    undo(false);
    EXPECT_EQ(Pixels(), original);
}

TEST_F(Underpainting, AnotherDocumentMadeCurrentCommitsThePreview) {
    mgr().SliderChanged(&mgr().brightness_slider, SInt32(0.5 * 65536), kCatBrightness);
    const std::vector<UInt32> adjusted = Pixels();
    canvas* second = make_picture(10, 10, "", 0xFFFFFFFF, false);
    canvas::main_buffer = second;
    // The preview belongs to doc while another picture is current, and that mismatch is what makes
    // the manager commit. The record must land in doc's queue, not in the second picture's.
    mgr().ApplyIfNeeded(false);
    canvas::main_buffer = doc;
    EXPECT_FALSE(mgr().active());
    EXPECT_EQ(Pixels(), adjusted);
    EXPECT_EQ(UndoRecords(doc), 1);
    dispose_picture(second);
    // A document destroyed with a preview pending is forgotten, never written.
    mgr().SliderChanged(&mgr().brightness_slider, SInt32(0.1 * 65536), kCatBrightness);
    EXPECT_TRUE(mgr().active());
    mgr().Forget(doc);
    EXPECT_FALSE(mgr().active());
}

TEST_F(Underpainting, OvalEdgeFadesTheBorderToThePaper) {
    const std::vector<UInt32> original = Pixels();
    mgr().edge_amount = 0.5;
    // Setting edge_amount alone runs nothing; choosing the type starts the run that uses it.
    mgr().SetEdgeEffectType(2);
    // Corners are paper, the middle is as it was.
    EXPECT_EQ(Get(doc, 0, 0) & 0x00FFFFFFu, 0x00FFFFFFu);
    EXPECT_EQ(Get(doc, W - 1, H - 1) & 0x00FFFFFFu, 0x00FFFFFFu);
    EXPECT_EQ(Get(doc, W / 2, H / 2) & 0x00FFFFFFu, original[size_t(H / 2) * W + W / 2]);
    // The edge amount rounding to 0 % switches the edge off.
    mgr().edge_amount = 0.004;
    // 0.004 is 0.4 percent and rounds to 0. The rerun starts from the backup, so the faded border
    // disappears although the edge type is still chosen.
    mgr().DoUnderpainting();
    EXPECT_EQ(Pixels(), original);
    ResetUnderpainting();
    EXPECT_EQ(Pixels(), original);
}

TEST_F(Underpainting, ColourSchemeMovesTheMeansAndResetsWithTheRest) {
    const std::vector<UInt32> original = Pixels();
    mgr().SelectColorScheme(5);
    EXPECT_TRUE(mgr().active());
    EXPECT_NE(Pixels(), original);
    // Choosing it again does not run again; no scheme gives the picture back.
    mgr().SelectColorScheme(0);
    // Going back to scheme 0 restores the pixels without a reset, and the reset that follows must
    // not disturb them.
    EXPECT_EQ(Pixels(), original);
    ResetUnderpainting();
    EXPECT_EQ(Pixels(), original);
}

namespace {
int gEdgeTitle = 0, gEdgeStarts = 0, gEdgeDone = 0;
float gEdgeFraction = 0;
}

// The edge effect shows its own progress display from start to end.
TEST_F(Underpainting, EdgeEffectShowsItsProgress) {
    gEdgeTitle = gEdgeStarts = gEdgeDone = 0;
    gEdgeFraction = 0;
    // Starts from a copy of the installed services, so only the progress callbacks and the string
    // lookup are replaced.
    DocumentServices s = document_services();
    s.get_index_string = [](unsigned char* out, short list, short index) {
        // Packs both numbers into one: list 400 and index 235 give 400235.
        gEdgeTitle = list * 1000 + index;
        out[0] = 0;
    };
    s.wk_start = [](const unsigned char*) { ++gEdgeStarts; };
    // Keeps the latest fraction and returns false, so the final check sees the last value
    // reported, which must be the full 1.0.
    s.wk_fraction = [](float f) { return gEdgeFraction = f, false; };
    s.wk_done = [] { ++gEdgeDone; };
    install_document_services(&s);
    mgr().edge_amount = 0.5;
    mgr().SetEdgeEffectType(3);
    EXPECT_EQ(gEdgeTitle, 400235);
    EXPECT_EQ(gEdgeStarts, 1);
    EXPECT_EQ(gEdgeDone, 1);
    EXPECT_FLOAT_EQ(gEdgeFraction, 1.0f);
    ResetUnderpainting();
}
