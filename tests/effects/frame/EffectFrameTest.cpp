#include "effects/frame/EffectFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/tonal/ColorRules.h"
#include "effects/tonal/PixelEffects.h"
#include "effects/tonal/TransferTables.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "scripts/ScriptTestSupport.h"

namespace {

char gEditArea;
std::vector<std::pair<short, short>> gAlerts;  // (list, index)
int gRows = 0;           // progress reports
int gStopAt = -1;        // the report that answers "stop"
float gLastFraction = -1;

// A current 40 x 60 document with a view, undo, the program's dialogs and the effects' scripts.
class Effects : public ScriptLibraryFile {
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
        s.wk_fraction = [](float f) {
            gLastFraction = f;
            return gRows++ == gStopAt || aborted;
        };
        install_document_services(&s);
        install_channel_undo_services();
        EffectServices e;
        e.centered_dialog = [](short id) { return GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
        e.stop_alert = [](short list, short index) -> short {
            gAlerts.emplace_back(list, index);
            return 1;
        };
        install_effect_services(&e);
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_pixel_effects();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        posterize_levels = 8;
        vl_system = kVideoNTSC;
        // A ramp: red the column, green the row, blue fixed; selection bytes 0 (selected).
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Put(x, y, UInt32(x * 4) << 16 | UInt32(y * 6) << 8 | 0x5A);
    }
    void TearDown() override {
        TestResetAllocationFailures();
        aborted = false;
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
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
    // A feathered selection drawn as a mask: selection byte 0 in the left third, rising across
    // the middle third, 255 in the right third.
    void FeatheredSelection() {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const UInt32 m = x < 20 ? 0 : x >= 40 ? 255 : UInt32((x - 20) * 255 / 20);
                Put(x, y, (Get(x, y) & 0x00FFFFFF) | m << 24);
            }
        doc->selection_flags[kSelSelectionActive] = 1;
        doc->selection_flags[kSelMaskWithoutPaths] = 1;
        doc->selection_state = 0;
        doc->mask_rect = {0, 0, H, W};
    }
    static constexpr int H = 40, W = 60;
    canvas* doc = nullptr;
};

UInt32 posterized(UInt32 p, short levels) {
    UInt8 t[256];
    compute_posterize_table(t, levels);
    posterize_row(t, &p, 1, false);
    return p;
}

// The colour a selection byte m blends between the new value and the old.
bool between(UInt32 got, UInt32 fresh, UInt32 old) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int g = int(got >> shift & 0xFF), a = int(fresh >> shift & 0xFF), b = int(old >> shift & 0xFF);
        if (g < std::min(a, b) || g > std::max(a, b)) return false;
    }
    return true;
}

TEST_F(Effects, PosterizeBlendsThroughAFeatheredSelectionUndoesAndRecordsOneToken) {
    FeatheredSelection();
    const std::vector<UInt32> before = Pixels();
    posterize_levels = 3;
    EXPECT_EQ(RecordedTokens([] { do_posterize(1); }), std::vector<short>{kPosterizeToken});
    int mixed = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const UInt32 old = before[size_t(y * W + x)], now = Get(x, y);
            const UInt32 fresh = posterized(old, 3);
            EXPECT_EQ(now >> 24, old >> 24) << "the selection byte stays at " << x << "," << y;
            if (x < 20)
                ASSERT_EQ(now & 0xFFFFFF, fresh & 0xFFFFFF) << x << "," << y;
            else if (x >= 40)
                ASSERT_EQ(now & 0xFFFFFF, old & 0xFFFFFF) << x << "," << y;
            else {
                ASSERT_TRUE(between(now, fresh, old)) << x << "," << y;
                mixed += (now & 0xFFFFFF) != (fresh & 0xFFFFFF) && (now & 0xFFFFFF) != (old & 0xFFFFFF);
            }
        }
    EXPECT_GT(mixed, 100) << "the soft edge mixes";
    EXPECT_TRUE(doc->changed);
    ASSERT_FALSE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kPosterizeToken);
    undo(false);
    EXPECT_EQ(Pixels(), before);
}

TEST_F(Effects, ThePosterizeDialogRefusesCountsOutsideTwoTo128AndCancelPutsTheCountBack) {
    const std::vector<UInt32> before = Pixels();
    {
        // 129 is refused with its alert, the dialog stays; 4 and OK posterize.
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{4, "129"}}, 1)).Then(TypedAnswer({{4, "1"}}, 1)).Then(TypedAnswer({{4, "4"}}, 1));
        EXPECT_EQ(RecordedTokens([] { do_posterize(0); }), std::vector<short>{kPosterizeToken});
        for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    }
    EXPECT_EQ(gAlerts, (std::vector<std::pair<short, short>>{{10, 16}, {10, 15}}));
    EXPECT_EQ(posterize_levels, 4);
    EXPECT_EQ(Get(7, 9) & 0xFFFFFF, posterized(before[size_t(9 * W + 7)], 4) & 0xFFFFFF);
    undo(false);
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{4, "12"}}, 2, {4}));
        EXPECT_TRUE(RecordedTokens([] { do_posterize(0); }).empty());
        for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    }
    EXPECT_EQ(posterize_levels, 4) << "Cancel puts back the count the dialog opened with";
    EXPECT_EQ(Pixels(), before);
}

// The keys of an effect's dialog as typed: Return and Enter choose OK, but Enter with the
// control key held does not (the dialog stays open until Escape cancels it).
TEST_F(Effects, EnterWithTheControlKeyHeldIsNoOK) {
    const std::vector<UInt32> before = Pixels();
    EachOKKey([&](const char* what, bool ok) {
        const std::vector<short> tokens = RecordedTokens([] { do_posterize(0); });
        EXPECT_EQ(tokens, ok ? std::vector<short>{kPosterizeToken} : std::vector<short>{}) << what;
        if (ok) undo(false);
        EXPECT_EQ(Pixels(), before) << what;
    });
}

TEST_F(Effects, AStopMidRunOrMissingRowBuffersLeaveEverythingAsBefore) {
    const std::vector<UInt32> before = Pixels();
    struct Case {
        const char* what;
        void (*run)();
        bool no_buffers;
    } cases[] = {{"Posterize stopped", [] { do_posterize(1); }, false},
                 {"Negative stopped", [] { do_negative(); }, false},
                 {"Video Legal stopped", [] { do_video_legal(1); }, false},
                 {"Posterize without buffers", [] { do_posterize(1); }, true},
                 {"Negative without buffers", [] { do_negative(); }, true},
                 {"Video Legal without buffers", [] { do_video_legal(1); }, true}};
    for (const Case& c : cases) {
        gRows = 0;
        gStopAt = c.no_buffers ? -1 : 10;
        gAlerts.clear();
        doc->changed = false;
        if (c.no_buffers) TestSetAllocationFailure("effect rows");
        EXPECT_TRUE(RecordedTokens(c.run).empty()) << c.what;
        TestResetAllocationFailures();
        EXPECT_EQ(Pixels(), before) << c.what;
        EXPECT_TRUE(emptyqueue(&doc->undo_queue)) << c.what;
        EXPECT_FALSE(doc->changed) << c.what;
        EXPECT_FALSE(aborted) << c.what;
        using Alerts = std::vector<std::pair<short, short>>;
        const Alerts memory{{1, 11}};
        EXPECT_EQ(gAlerts, c.no_buffers ? memory : Alerts{}) << c.what;
    }
}

TEST_F(Effects, NegativeOnASelectedChannelChangesOnlyTheChannel) {
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(channel, nullptr);
    for (short y = 0; y < H; ++y)
        for (short x = 0; x < W; ++x) {
            const UInt8 v = UInt8(x * 3 + y);
            RIP_pb_put_mask_packed(channel->pixels, y, x, 1, &v);
        }
    mask_entry entry;
    entry.kind = kMaskCanvasChannel;
    entry.mask = channel;
    doc->selected_mask = &entry;
    const std::vector<UInt32> before = Pixels();
    EXPECT_EQ(RecordedTokens([] { do_negative(); }), std::vector<short>{kNegativeToken});
    EXPECT_EQ(Pixels(), before) << "the colours stay";
    for (short y = 0; y < H; y += 7)
        for (short x = 0; x < W; x += 5) {
            UInt8 v = 0;
            get_mask_span_packed(channel, y, x, 1, &v);
            ASSERT_EQ(v, UInt8(255 - UInt8(x * 3 + y))) << x << "," << y;
        }
    undo(false);
    UInt8 v = 0;
    get_mask_span_packed(channel, 3, 5, 1, &v);
    EXPECT_EQ(v, UInt8(5 * 3 + 3));
    doc->selected_mask = nullptr;
}

TEST_F(Effects, VideoLegalPullsSaturatedRedIntoRangeAndLeavesGrey) {
    for (int x = 0; x < 30; ++x) Put(x, 0, 0xFFFF0000u);
    for (int x = 30; x < W; ++x) Put(x, 0, 0xFF808080u);
    vl_system = kVideoNTSC;
    EXPECT_EQ(RecordedTokens([] { do_video_legal(1); }), std::vector<short>{kVideoLegalToken});
    const UInt32 red = Get(3, 0);
    EXPECT_EQ(red >> 24, 0xFFu);
    EXPECT_LT(red >> 16 & 0xFF, 0xFFu) << "darker";
    EXPECT_EQ(red & 0xFFFF, 0u) << "the hue kept";
    EXPECT_EQ(Get(40, 0), 0xFF808080u);
}

TEST_F(Effects, ScriptTextAndTokensOfTheThreeEffects) {
    struct Case {
        const char* line;
        const char* text;  // the token printed, or null when the line is refused
    } cases[] = {{"posterize levels 6", "posterize levels 6\n"},
                 {"posterize levels 300", "posterize levels 255\n"},
                 {"posterize levels 0", "posterize levels 1\n"},
                 {"posterize levels", nullptr},
                 {"posterize levels 4 more", nullptr},
                 {"negative", "negative\n"},
                 {"negative 3", nullptr},
                 {"enforce_video_legal system 2", "enforce_video_legal system 2\n"},
                 {"enforce_video_legal system 9", "enforce_video_legal system 2\n"},
                 {"enforce_video_legal standard 1", nullptr}};
    for (const Case& c : cases) {
        const std::vector<UInt8> t = ToToken(c.line);
        if (!c.text) {
            EXPECT_TRUE(t.empty()) << c.line;
            continue;
        }
        ASSERT_FALSE(t.empty()) << c.line;
        EXPECT_EQ(size_t(t[7]), t.size()) << c.line;
        EXPECT_EQ(ToText(t), c.text) << c.line;
    }
    // Played: the value becomes the parameter; a token of the wrong length is refused unplayed.
    std::vector<UInt8> t = ToToken("posterize levels 5");
    ASSERT_TRUE(Run(t, kScriptPlay));
    EXPECT_EQ(posterize_levels, 5);
    EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kPosterizeToken);
    t[7] = 12;
    t.insert(t.end(), {0, 0});
    posterize_levels = 8;
    EXPECT_FALSE(Run(t, kScriptPlay));
    EXPECT_EQ(posterize_levels, 8);
}

TEST_F(Effects, ProgressIsReadUnsignedAndOnlyStopsWhenAllowed) {
    struct Case {
        int fraction;
        float reported;
    } cases[] = {{-1, 1.0f}, {70000, 1.0f}, {65535, 1.0f}, {0, 0.0f}, {32768, 32768.0f / 65535.0f}};
    gStopAt = 0;  // every report asks to stop
    for (const Case& c : cases) {
        gRows = 0;
        EXPECT_FALSE(wk_fraction(c.fraction, false)) << c.fraction;
        EXPECT_FLOAT_EQ(gLastFraction, c.reported) << c.fraction;
    }
    gRows = 0;
    EXPECT_TRUE(wk_fraction(10, true));
}

}  // namespace
