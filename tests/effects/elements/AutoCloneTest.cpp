// Auto Clone: the tile estimate and the cut into fitting pieces by hand-worked cases, the dabs'
// places and counts (until a click, exactly the count played back, in the cut way too), the
// clone and watercolour rules, and the token that repeats a run's dabs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRandom.h"
#include "document/DocumentFixture.h"
#include "effects/elements/AutoClone.h"
#include "effects/elements/ElementStrings.h"
#include "effects/frame/EffectFrame.h"
#include "scripts/ScriptTestSupport.h"

namespace {

TEST(RainTiles, CountOneMoreTileEachWay) {
    struct Case {
        Rect r;
        short tiles;
    } cases[] = {
        {{0, 0, 240, 240}, 4},      // one tile spanned, two counted each way
        {{0, 0, 241, 241}, 9},      // a pixel into the next tiles
        {{230, 230, 250, 250}, 9},  // astride the corner
        {{-50, -50, 2000, 100}, 12},  // clipped to the picture, 1000 high: 6 × 2
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.r.top << "," << k.r.left << "," << k.r.bottom << "," << k.r.right);
        EXPECT_EQ(n_tiles_touched(1000, 600, &k.r), k.tiles);
    }
    EXPECT_EQ(n_tiles_touched(1000, 600, nullptr), 6 * 4);
}

TEST(RainCut, CutsUntilEveryPieceFits) {
    const Rect area{0, 0, 600, 1000};
    struct Case {
        int most;  // a piece fits when neither side is larger
        short nx, ny;
    } cases[] = {
        {2000, 2, 1},  // the first cut already fits (the whole area was tested by the caller)
        {300, 4, 2},   // 1000 wide: columns first, then a row, then columns again
        {10, 5, 3},    // nothing fits: the finest cut, one piece a tile column and row
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.most);
        short nx = 0, ny = 0;
        rain_cut(area, 5, 3,
                 [&](const Rect& p) { return p.right - p.left <= k.most && p.bottom - p.top <= k.most; }, &nx, &ny);
        EXPECT_EQ(nx, k.nx);
        EXPECT_EQ(ny, k.ny);
    }
    // The last column and row end at the area's edge.
    const Rect last = rain_piece(area, 3, 7, 2, 6);
    EXPECT_EQ(last.left, 666);
    EXPECT_EQ(last.right, 1000);
    EXPECT_EQ(last.top, 510);
    EXPECT_EQ(last.bottom, 600);
}

struct Dab {
    SInt32 x, y, pressure;
};
std::vector<Dab> gDabs;
std::vector<short> gAlerts;
int gClickAfter = 0;
int gBeeps = 0;
bool gZeroed = false, gAwaiting = false;
AutoCloneBrush gBrush;
picture* gSource = nullptr;
picture* gDrawing = nullptr;
UInt64 gMemory = UInt64(1) << 32;

class AutoClone : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        doc = Current(300, 500, 0xFFFFFFFF);
        gDrawing = doc;
        gDabs.clear(), gAlerts.clear();
        gClickAfter = 3, gBeeps = 0, gZeroed = false, gAwaiting = false;
        gBrush = {};
        gSource = nullptr;
        gMemory = UInt64(1) << 32;
        EffectServices e;
        e.stop_alert = [](short, short index) -> short {
            gAlerts.push_back(index);
            return 1;
        };
        install_effect_services(&e);
        AutoCloneServices s;
        s.brush = [] { return gBrush; };
        s.set_drawing_buffer = [] { return true; };
        s.drawing_picture = [] { return gDrawing; };
        s.clone_source = [] { return gSource; };
        s.clone_awaiting = [] { return gAwaiting; };
        s.zero_clone_offsets = [] { gZeroed = true; };
        s.mouse_down = [] { return int(gDabs.size()) >= gClickAfter; };
        s.beep = [] { ++gBeeps; };
        s.tile_memory = [] { return gMemory; };
        s.dab_max_rect = [](Rect* r) { *r = {-4, -4, 5, 5}; };
        s.dab = [](SInt32* loc, Rect* changed, SInt32 pressure, SInt32, SInt32, SInt32, SInt32) {
            gDabs.push_back({loc[0], loc[1], pressure});
            *changed = {short(loc[1] >> 16), short(loc[0] >> 16), short((loc[1] >> 16) + 1), short((loc[0] >> 16) + 1)};
        };
        install_auto_clone_services(&s);
    }
    void TearDown() override {
        install_auto_clone_services(nullptr);
        install_effect_services(nullptr);
        dispose_picture(doc);
        DocumentTest::TearDown();
    }
    static bool Within(const Rect& r) {
        for (const Dab& d : gDabs)
            if (d.x < SInt32(r.left) << 16 || d.x >= SInt32(r.right) << 16 || d.y < SInt32(r.top) << 16 ||
                d.y >= SInt32(r.bottom) << 16)
                return false;
        return true;
    }
    canvas* doc = nullptr;
};

// Interactive, dabs fall until the click (tested after each, so a click at once still paints
// one); played back, exactly the count, also when the area is painted in pieces.
TEST_F(AutoClone, PaintsUntilTheClickOrExactlyTheCount) {
    const Rect area{20, 30, 120, 230};
    struct Case {
        bool played;
        long count;
        int click_after;
        UInt64 memory;
        long painted;
    } cases[] = {
        {false, 0, 5, UInt64(1) << 32, 5},
        {false, 0, 0, UInt64(1) << 32, 1},
        {true, 7, 0, UInt64(1) << 32, 7},
        {true, 1, 0, UInt64(1) << 32, 1},
        {true, 0, 0, UInt64(1) << 32, 0},   // a count of 0 paints nothing
        {true, 10, 0, 5 * kTileBytes, 10},  // in pieces: still the count
        {true, 3, 0, 5 * kTileBytes, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.played << " " << k.count << " " << k.click_after << " " << k.memory);
        gDabs.clear();
        gClickAfter = k.click_after, gMemory = k.memory;
        Rect changed{0, 0, 0, 0};
        EXPECT_EQ(virtual_raindrops(doc, area, &changed, k.played, k.count), k.painted);
        EXPECT_EQ(long(gDabs.size()), k.painted);
        EXPECT_TRUE(Within(area));
        if (k.painted) {
            EXPECT_EQ(changed.top, 20 - 5);
            EXPECT_EQ(changed.right, 230 + 6);
        } else {
            EXPECT_TRUE(changed.bottom <= changed.top);
        }
    }
}

// In the cut way every piece gets dabs, and a layer's area is painted in its own coordinates.
TEST_F(AutoClone, PiecesAndLayersGetTheirDabs) {
    gMemory = 5 * kTileBytes;
    Rect changed;
    const Rect area{0, 0, 300, 500};
    ASSERT_EQ(virtual_raindrops(doc, area, &changed, true, 60), 60);
    int left = 0, right = 0;
    for (const Dab& d : gDabs) (d.x < (250 << 16) ? left : right)++;
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    // A layer drawn into at (40, 10) of the document.
    layer* l = make_picture_scrap(100, 100, 0xFF000000);
    l->origin_h = 40, l->origin_v = 10;
    doc->AppendChild(l);
    set_floating_picture(doc, l);
    gDrawing = l, gMemory = UInt64(1) << 32;
    gDabs.clear();
    ASSERT_EQ(virtual_raindrops(doc, Rect{10, 40, 60, 90}, &changed, true, 20), 20);
    EXPECT_TRUE(Within(Rect{0, 0, 50, 50}));
    EXPECT_EQ(changed.top, 10 - 5);
    set_floating_picture(doc, nullptr);
    gDrawing = doc;
}

// Clone type 0 paints each place from the same place of the source; another type whose
// destination is still awaited beeps and paints nothing; the watercolour rules stop a brush on
// the wrong layer.
TEST_F(AutoClone, FollowsTheCloneAndWatercolourRules) {
    layer* source = make_picture_scrap(10, 10, 0);
    gSource = source;
    gBrush.clone_sample = true;
    Rect changed;
    EXPECT_EQ(virtual_raindrops(doc, Rect{0, 0, 50, 50}, &changed, true, 2), 2);
    EXPECT_TRUE(gZeroed);
    gBrush.clone_type = 2, gAwaiting = true;
    EXPECT_EQ(virtual_raindrops(doc, Rect{0, 0, 50, 50}, &changed, true, 2), 0);
    EXPECT_EQ(gBeeps, 1);
    gSource = nullptr;
    dispose_picture_scrap(source);
    gBrush = {};
    gBrush.wet = true;
    EXPECT_EQ(virtual_raindrops(doc, Rect{0, 0, 50, 50}, &changed, true, 2), 0);
    EXPECT_EQ(gAlerts, std::vector<short>{kCloneNeedsWatercolour});
}

// A dynamic layer is locked for the run while the switch for that is on, and let go however the
// run ends; with the switch off it is committed, asked about unless played back.
TEST_F(AutoClone, ADynamicLayerIsLockedForTheRunOrCommitted) {
    static bool switch_on, drawing_ready;
    static std::vector<std::string> calls;
    struct Case {
        bool switch_on, drawing_ready, played;
        long painted;
        std::vector<std::string> calls;
    } cases[] = {
        {true, true, true, 3, {"lock", "release"}},
        {true, false, true, 0, {"lock", "release"}},  // stopped after the lock: still let go
        {false, true, true, 3, {"commit unasked", "release"}},
        {false, true, false, 3, {"commit asked", "release"}},
    };
    auto* plugin = new cruiser_plugin;
    plugin->kind = kCruiserPlugin;
    doc->AppendChild(plugin);
    set_floating_picture(doc, plugin);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.switch_on << k.drawing_ready << k.played);
        switch_on = k.switch_on, drawing_ready = k.drawing_ready;
        calls.clear();
        gDabs.clear();
        gClickAfter = 3;
        EffectServices e;
        e.stop_alert = [](short, short) -> short { return 1; };
        e.commit_layer = [](cruiser*, bool ask) { return calls.push_back(ask ? "commit asked" : "commit unasked"), true; };
        install_effect_services(&e);
        AutoCloneServices s = auto_clone_services();
        s.lock_dynamic_layer = [](cruiser* c) {
            EXPECT_EQ(c->kind, kCruiserPlugin);
            if (switch_on) calls.push_back("lock");
            return switch_on;
        };
        s.release_dynamic_layer = [](cruiser*) { calls.push_back("release"); };
        s.set_drawing_buffer = [] { return drawing_ready; };
        install_auto_clone_services(&s);
        Rect changed;
        EXPECT_EQ(virtual_raindrops(doc, Rect{0, 0, 50, 50}, &changed, k.played, 3), k.painted);
        EXPECT_EQ(calls, k.calls);
    }
    set_floating_picture(doc, nullptr);
    remqueue(&plugin->link);
    plugin->link = {nullptr, nullptr};
    dispose_cruiser(plugin);
}

class AutoCloneToken : public ScriptHandlersFile {
protected:
    AutoCloneToken() : ScriptHandlersFile(install_auto_clone) {}
};

TEST_F(AutoCloneToken, ReadsAndPrintsTheCountAndSeeds) {
    struct Case {
        const char* text;
        size_t size;
        const char* back;
    } cases[] = {
        {"auto_clone 25", 12, "auto_clone 25\n"},
        {"auto_clone 25 seeds 7 9", 20, "auto_clone 25 seeds 7 9\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const std::vector<UInt8> token = ToToken(k.text);
        ASSERT_EQ(token.size(), k.size);
        EXPECT_EQ(ToText(token), k.back);
    }
    EXPECT_TRUE(Run(ToToken("auto_clone 25 seeds 7 9"), kScriptListElements)) << "the script list's editor";
    EXPECT_TRUE(ToToken("auto_clone 25 seeds 7").empty());
    EXPECT_TRUE(ToToken("auto_clone").empty());
}

// The script tables of AutoCloneToken beside a document test.
struct Scripts : AutoCloneToken {
    void TestBody() override {}
    void Up() { SetUp(); }
    void Down() { TearDown(); }
    static bool Play(const char* line) { return Run(ToToken(line), kScriptPlay); }
    template <class F>
    static std::vector<short> Recorded(F f) {
        return RecordedTokens(f);
    }
};

// A run that paints nothing records nothing and leaves the document unchanged; a played count
// of 0 paints nothing.
TEST_F(AutoClone, NothingPaintedRecordsNothing) {
    Scripts scripts;
    scripts.Up();
    gBrush.wet = true;  // and no watercolour layer
    doc->changed = false;
    EXPECT_TRUE(Scripts::Recorded([] { do_auto_clone(); }).empty());
    EXPECT_FALSE(doc->changed);
    gBrush = {};
    EXPECT_TRUE(Scripts::Recorded([] { EXPECT_TRUE(Scripts::Play("auto_clone 0")); }).empty());
    EXPECT_TRUE(gDabs.empty());
    EXPECT_EQ(Scripts::Recorded([] { EXPECT_TRUE(Scripts::Play("auto_clone 2")); }),
              std::vector<short>{kAutoCloneToken});
    EXPECT_EQ(gDabs.size(), 2u);
    scripts.Down();
}

// The same seeds give the same dabs: a played token repeats its run's places; one without seeds
// still plays its count, from the generators as they are.
TEST_F(AutoClone, ItsTokenRepeatsTheRunsDabs) {
    Scripts scripts;
    scripts.Up();
    set_rnd_seed(4242), set_eng_seed(17);
    Rect changed;
    ASSERT_EQ(virtual_raindrops(doc, Rect{0, 0, 300, 500}, &changed, true, 12), 12);
    const std::vector<Dab> first = gDabs;
    gDabs.clear();
    EXPECT_TRUE(Scripts::Play("auto_clone 12 seeds 4242 17"));
    ASSERT_EQ(gDabs.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(gDabs[i].x, first[i].x);
        EXPECT_EQ(gDabs[i].y, first[i].y);
        EXPECT_EQ(gDabs[i].pressure, first[i].pressure);
    }
    gDabs.clear();
    EXPECT_TRUE(Scripts::Play("auto_clone 5"));
    EXPECT_EQ(gDabs.size(), 5u);
    scripts.Down();
}

}  // namespace
