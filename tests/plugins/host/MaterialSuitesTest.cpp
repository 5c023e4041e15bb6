/*
 * Checks the suites that give plug-ins paint materials, memory blocks and the geometry of the
 * document view. The fixture points the material services, the memory preparation hook and the
 * notice callback at small functions that log requests in a Calls record and return values
 * computed from row and column. A test calls the suite, then compares the buffer with those values
 * and the log with the expected requests. The callbacks reach the record through g, which is set
 * only while a test runs. The view test uses a real canvas and edit area instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "brushes/engine/BrushEngineBoundary.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/fill/FillState.h"
#include "tests/support/platform/ProgramResources.h"
#include "plugins/host/MaterialSuites.h"
#include "plugins/host/PluginBlocks.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/Suites.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/SourceTree.h"
#include "window/document/EditArea.h"

namespace {

// Both a log and a control panel: the counters and vectors record what the suites asked for, while
// weave_can_start and prep_answer let a test make the callbacks fail.
struct Calls {
    std::vector<std::vector<int>> rows;  // row, column, count of each request
    int weave_starts = 0, weave_ends = 0;
    bool weave_can_start = true;
    Rect weave_rect{0, 0, 0, 0};
    SInt16 seed_x_seen = 0, seed_y_seen = 0;
    int grad_changes = 0;
    std::vector<uint64_t> preps;
    bool prep_answer = true;
    std::vector<std::string> notes;
};
// plugin_memory_prep is a plain function pointer, so its callback cannot capture the fixture. The
// callbacks find the current test's record through this pointer.
Calls* g = nullptr;

// Owns the record the callbacks write to and the tables under test. The replaced global hooks are
// put back or cleared in TearDown, because the record ends with the fixture object.
class MaterialSuites : public ::testing::Test {
protected:
    void SetUp() override {
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        forget_suite_rows_for_tests();
        g = &calls;
        art_material_services& s = material_services();
        s.grain_get = [](SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
            g->rows.push_back({row, column, count});
            // The value is cut to eight bits and tells where a byte came from: row 5, column 2
            // gives 5 * 16 + 2 = 82.
            for (int i = 0; i < count; ++i) out[i] = UInt8(row * 16 + column + i);
        };
        s.ramp_scan = [](UInt32* out, SInt16 x, SInt16 y, SInt16 count) {
            // The ramp receives x before y, but the log stores the row first, so entries from
            // grain and ramp read alike.
            g->rows.push_back({y, x, count});
            for (int i = 0; i < count; ++i) out[i] = UInt32(0x10000 * y + x + i);
        };
        s.gradient_rect_changed = [] {
            // The seeds are noted inside the callback because GetSetGradRect puts the old ones
            // back before it returns.
            ++g->grad_changes;
            g->seed_x_seen = gseedx;
            g->seed_y_seen = gseedy;
        };
        s.weave_start = [](const Rect& r) {
            ++g->weave_starts;
            g->weave_rect = r;
            return g->weave_can_start;
        };
        s.weave_get = [](SInt16 row, SInt16 column, SInt16 count, UInt32* out) {
            for (int i = 0; i < count; ++i) out[i] = UInt32(0xFF000000u | UInt32(row << 8) | UInt32(column + i));
        };
        s.weave_end = [] { ++g->weave_ends; };
        saved_prep = plugin_memory_prep;
        plugin_memory_prep = [](uint64_t bytes) {
            g->preps.push_back(bytes);
            return g->prep_answer;
        };
        plugin_services().note_alert = [](int32_t, const std::string& text) { g->notes.push_back(text); };
        const void* suite = nullptr;
        ASSERT_EQ(zvtAcquireSuite("ZVT Art Material Suite", 1, &suite), kNoErr);
        am = static_cast<const ZVTArtMaterialSuite*>(suite);
        ASSERT_EQ(zvtAcquireSuite("AI Block Suite", 2, &suite), kNoErr);
        block = static_cast<const AIBlockSuite*>(suite);
        ASSERT_EQ(zvtAcquireSuite("AI Document View Suite", 2, &suite), kNoErr);
        view = static_cast<const AIDocumentViewSuite*>(suite);
    }
    void TearDown() override {
        reset_material_suites_for_tests();
        // The memory and notice callbacks write through g, so both are taken out before g becomes
        // null.
        plugin_memory_prep = saved_prep;
        plugin_services().note_alert = nullptr;
        g = nullptr;
        CloseResFile(file);
        forget_suite_rows_for_tests();
    }
    ResFileRefNum file = kResFileNotOpened;
    Calls calls;
    bool (*saved_prep)(uint64_t) = nullptr;
    const ZVTArtMaterialSuite* am = nullptr;
    const AIBlockSuite* block = nullptr;
    const AIDocumentViewSuite* view = nullptr;
};

TEST_F(MaterialSuites, PaperAndGradientFillTheRectangleRowByRowFromItsCorner) {
    std::vector<UInt8> grain(3 * 4, 0xEE);
    // The fields are top, left, bottom, right and buffer, with bottom and right exclusive: rows 5
    // to 7 of four bytes each, twelve in total. Each row is a separate request.
    AM1Data paper{5, 2, 8, 6, grain.data()};
    ASSERT_EQ(am->GetPaper(&paper), kNoErr);
    ASSERT_EQ(calls.rows.size(), 3u);
    EXPECT_EQ(calls.rows[0], (std::vector<int>{5, 2, 4}));
    EXPECT_EQ(calls.rows[2], (std::vector<int>{7, 2, 4}));
    EXPECT_EQ(grain[0], UInt8(5 * 16 + 2));
    // Rows are packed without padding, so the last byte of the second row is at 4 + 3 and comes
    // from row 6, column 5: 96 + 5 = 101.
    EXPECT_EQ(grain[4 + 3], UInt8(6 * 16 + 2 + 3));
    calls.rows.clear();
    std::vector<UInt32> grad(2 * 3, 0);
    // A rectangle may begin above row 0. The two rows here are -1 and 0, and the expected value
    // for row -1 wraps in unsigned arithmetic just as the callback's does.
    AM4Data ramp{-1, 10, 1, 13, grad.data()};
    ASSERT_EQ(am->GetGrad(&ramp), kNoErr);
    EXPECT_EQ(grad[0], UInt32(0x10000 * -1 + 10));
    EXPECT_EQ(grad[3 + 2], UInt32(0x10000 * 0 + 12));
}

TEST_F(MaterialSuites, EmptyRectanglesAndNullBuffersAreRefusedUntouched) {
    std::vector<UInt8> grain(8, 0xEE);
    std::vector<UInt32> pixels(8, 7);
    // In order: no width, no height, left beyond right, and a good rectangle without a buffer.
    const AM1Data papers[] = {{0, 3, 2, 3, grain.data()}, {4, 0, 4, 2, grain.data()}, {0, 5, 2, 3, grain.data()},
                              {0, 0, 2, 2, nullptr}};
    for (AM1Data d : papers) EXPECT_EQ(am->GetPaper(&d), kBadParameterErr);
    EXPECT_EQ(am->GetPaper(nullptr), kBadParameterErr);
    AM4Data empty{0, 3, 2, 3, pixels.data()};
    EXPECT_EQ(am->GetGrad(&empty), kBadParameterErr);
    EXPECT_EQ(am->GetWeave(&empty), kBadParameterErr);
    // No source was called at all, so the arguments are checked before any work begins. For the
    // weave this also means that no start is left without an end.
    EXPECT_TRUE(calls.rows.empty());
    EXPECT_EQ(calls.weave_starts, 0);
    EXPECT_EQ(grain, std::vector<UInt8>(8, 0xEE));
    EXPECT_EQ(pixels, std::vector<UInt32>(8, 7u));
}

TEST_F(MaterialSuites, CloneAndPatternAnswerNoDocumentWhileThereIsNone) {
    std::vector<UInt32> pixels(4, 7);
    AM4Data d{0, 0, 2, 2, pixels.data()};
    picture* none = nullptr;
    // clone_source points to a picture pointer, so there are two levels. The test makes the inner
    // one null and restores the outer one afterwards, because none is a local variable.
    picture** saved = glbLumivar.clone_source;
    glbLumivar.clone_source = &none;
    EXPECT_EQ(am->GetClone(&d), kNoDocumentErr);
    EXPECT_EQ(am->GetCloneLum(&d), kNoDocumentErr);
    glbLumivar.clone_source = saved;
    // The pattern library fills nothing yet: no current pattern.
    EXPECT_EQ(am->GetPattern(&d), kNoDocumentErr);
    // The -1 shows that a refused size request leaves the caller's value alone.
    int16_t h = -1, w = -1;
    EXPECT_EQ(am->GetPatternSize(&h, &w), kNoDocumentErr);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(pixels, std::vector<UInt32>(4, 7u));
    // make_picture takes the height first, so 12 by 34 must come back as h 12 and w 34.
    canvas* pattern = make_picture(12, 34, TKVStringUTF8(""), 0x00FFFFFF, false);
    ASSERT_NE(pattern, nullptr);
    // Static so that the lambda below can use it without a capture. It is assigned in a separate
    // statement because a static's initialiser runs only once.
    static picture* current = nullptr;
    current = pattern;
    material_services().current_pattern = [] { return current; };
    EXPECT_EQ(am->GetPatternSize(&h, &w), kNoErr);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(w, 34);
    dispose_picture(pattern);
}

TEST_F(MaterialSuites, WeaveStartsAndEndsAroundEachReadUnlessLocked) {
    std::vector<UInt32> pixels(2 * 3, 0);
    // Two rows of three pixels. The last pixel is row 4 + 1 = 5, column 1 + 2 = 3, which gives
    // 0xFF000503.
    AM4Data d{4, 1, 6, 4, pixels.data()};
    ASSERT_EQ(am->GetWeave(&d), kNoErr);
    EXPECT_EQ(calls.weave_starts, 1);
    EXPECT_EQ(calls.weave_ends, 1);
    EXPECT_EQ(calls.weave_rect.top, 4);
    EXPECT_EQ(calls.weave_rect.right, 4);
    EXPECT_EQ(pixels[3 + 2], 0xFF000000u | (5u << 8) | 3u);

    const PFloaterRect lock{0, 0, 50, 50};
    // The lock does the one start, the two reads inside it add neither a start nor an end, and the
    // unlock does the end. That takes the counts from 1 and 1 to 2 and 2.
    ASSERT_EQ(am->WeaveLock(&lock), kNoErr);
    EXPECT_TRUE(am_weave_is_locked());
    ASSERT_EQ(am->GetWeave(&d), kNoErr);
    ASSERT_EQ(am->GetWeave(&d), kNoErr);
    EXPECT_EQ(calls.weave_starts, 2);
    EXPECT_EQ(calls.weave_ends, 1);
    EXPECT_EQ(am->WeaveUnlock(), kNoErr);
    EXPECT_EQ(calls.weave_ends, 2);
    // An unlock without a lock is refused and must not end the renderer a second time.
    EXPECT_EQ(am->WeaveUnlock(), kBadParameterErr);
    const PFloaterRect flat{3, 0, 3, 9};
    EXPECT_EQ(am->WeaveLock(&flat), kBadParameterErr);

    // No weave current: the renderer cannot start.
    calls.weave_can_start = false;
    // A start that fails is not paired with an end, so the end count stays at 2, and a failed lock
    // does not count as held.
    EXPECT_EQ(am->GetWeave(&d), kNoDocumentErr);
    EXPECT_EQ(am->WeaveLock(&lock), kNoDocumentErr);
    EXPECT_FALSE(am_weave_is_locked());
    EXPECT_EQ(calls.weave_ends, 2);
    // With no callbacks installed the answer is the same as for a renderer that cannot start.
    material_services() = art_material_services{};
    EXPECT_EQ(am->GetWeave(&d), kNoDocumentErr);
}

// A second lock is for its own rectangle: the renderer ends and starts again for it (its rows are
// counted from that rectangle's corner) and one unlock ends it; a second lock that cannot start
// holds nothing.
TEST_F(MaterialSuites, AWeaveLockedAgainRendersTheNewRectangle) {
    const PFloaterRect first{0, 0, 10, 10}, second{20, 30, 24, 36};
    ASSERT_EQ(am->WeaveLock(&first), kNoErr);
    ASSERT_EQ(am->WeaveLock(&second), kNoErr);
    // Two starts and one end: the first lock's run was closed before the second began, so the
    // renderer is not started twice at once.
    EXPECT_EQ(calls.weave_starts, 2);
    EXPECT_EQ(calls.weave_ends, 1);
    EXPECT_EQ(calls.weave_rect.top, 20);
    EXPECT_EQ(calls.weave_rect.left, 30);
    EXPECT_EQ(calls.weave_rect.bottom, 24);
    EXPECT_EQ(calls.weave_rect.right, 36);
    EXPECT_EQ(am->WeaveUnlock(), kNoErr);
    EXPECT_EQ(calls.weave_ends, 2);
    EXPECT_EQ(am->WeaveUnlock(), kBadParameterErr);

    ASSERT_EQ(am->WeaveLock(&first), kNoErr);
    calls.weave_can_start = false;
    // The earlier lock is given up before the new start is tried, so after this failure neither
    // rectangle is locked and the unlock is refused.
    EXPECT_EQ(am->WeaveLock(&second), kNoDocumentErr);
    EXPECT_FALSE(am_weave_is_locked());
    EXPECT_EQ(am->WeaveUnlock(), kBadParameterErr);
}

TEST_F(MaterialSuites, CurrentColoursAndTheGradientRectangle) {
    BrushStateRec state;
    state.cur_color = 0x00123456;
    state.bkg_color = 0x00ABCDEF;
    BrushStateRec* saved = pBSR;
    // The colours are read through this global pointer. It is restored as soon as the two calls
    // are done, because state lives only in this test.
    pBSR = &state;
    uint32_t fore = 0, back = 0;
    EXPECT_EQ(am->GetCurrentColor(&fore), kNoErr);
    EXPECT_EQ(am->GetBackGroundColor(&back), kNoErr);
    pBSR = saved;
    EXPECT_EQ(fore, 0x00123456u);
    EXPECT_EQ(back, 0x00ABCDEFu);

    totrect = Rect{1, 2, 3, 4};
    gseedx = 77;
    gseedy = 88;
    PFloaterRect old{0, 0, 0, 0};
    // With no new rectangle the call only reports the current one, and the change callback is not
    // run.
    ASSERT_EQ(am->GetSetGradRect(nullptr, &old), kNoErr);
    EXPECT_EQ(old.top, 1);
    EXPECT_EQ(old.right, 4);
    EXPECT_EQ(calls.grad_changes, 0);
    const PFloaterRect next{10, -20, 31, 41};
    // While the callback runs the seeds hold the middle of the new rectangle: (-20 + 41) >> 1 = 10
    // across and (10 + 31) >> 1 = 20 down. Afterwards they are 77 and 88 again, but totrect keeps
    // the new rectangle.
    ASSERT_EQ(am->GetSetGradRect(&next, nullptr), kNoErr);
    EXPECT_EQ(calls.grad_changes, 1);
    EXPECT_EQ(calls.seed_x_seen, 10);   // (-20 + 41) >> 1
    EXPECT_EQ(calls.seed_y_seen, 20);   // (10 + 31) >> 1
    EXPECT_EQ(gseedx, 77);
    EXPECT_EQ(gseedy, 88);
    EXPECT_EQ(totrect.left, -20);
    EXPECT_EQ(totrect.bottom, 31);
}

TEST_F(MaterialSuites, BlocksCarryTheirSizeAndKeepTheirContents) {
    void* b = nullptr;
    ASSERT_EQ(block->AllocateBlock(10, &b), kNoErr);
    ASSERT_NE(b, nullptr);
    int32_t size = 0;
    // The size reported is the size asked for, without any rounding.
    EXPECT_EQ(block->SizeOfMemoryBlock(b, &size), kNoErr);
    EXPECT_EQ(size, 10);
    std::memcpy(b, "abcdefghij", 10);
    void* same = nullptr;
    // Asking for the size it already has returns the same block. Growing it below may move it, so
    // from then on only grown is used.
    EXPECT_EQ(block->ReallocateBlock(b, 10, &same), kNoErr);
    EXPECT_EQ(same, b);
    void* grown = nullptr;
    ASSERT_EQ(block->ReallocateBlock(b, 5000, &grown), kNoErr);
    EXPECT_EQ(std::memcmp(grown, "abcdefghij", 10), 0);
    block->SizeOfMemoryBlock(grown, &size);
    EXPECT_EQ(size, 5000);
    // Small requests never asked the tile store.
    EXPECT_TRUE(calls.preps.empty());
    EXPECT_EQ(block->DisposeBlock(grown), kNoErr);
    EXPECT_EQ(block->DisposeBlock(nullptr), kNoErr);

    void* fresh = nullptr;
    // Reallocating null acts as an allocation. Disposing null is accepted as well, while asking
    // for its size is an error.
    ASSERT_EQ(block->ReallocateBlock(nullptr, 20, &fresh), kNoErr);
    block->SizeOfMemoryBlock(fresh, &size);
    EXPECT_EQ(size, 20);
    block->DisposeBlock(fresh);
    EXPECT_EQ(block->SizeOfMemoryBlock(nullptr, &size), kBadParameterErr);
    // fresh still holds the address of a disposed block here; the refused allocation replaces it
    // with null.
    EXPECT_EQ(block->AllocateBlock(-1, &fresh), kBadParameterErr);
    EXPECT_EQ(fresh, nullptr);
}

TEST_F(MaterialSuites, LargeRequestsAskTheTileStoreFirst) {
    void* b = nullptr;
    // The tile store is asked for 8193 bytes, where the 5000 bytes of the test before were
    // allocated without asking.
    ASSERT_EQ(block->AllocateBlock(8193, &b), kNoErr);
    ASSERT_EQ(calls.preps.size(), 1u);
    EXPECT_EQ(calls.preps[0], 8193u);
    calls.prep_answer = false;
    // Starts as a non-null address so that the null written on failure can be seen.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(block->AllocateBlock(100000, &other), kOutOfMemoryErr);
    EXPECT_EQ(other, nullptr);
    void* moved = nullptr;
    // A refused growth hands back the old block, not null. It is still allocated and is disposed
    // further down.
    EXPECT_EQ(block->ReallocateBlock(b, 20000, &moved), kOutOfMemoryErr);
    EXPECT_EQ(moved, b);  // the old block stays the plug-in's
    // A direct MemoryPrep passes on the store's answer even for a size as small as 64 bytes.
    EXPECT_EQ(block->MemoryPrep(64), kOutOfMemoryErr);
    // A handle is made whatever the tile store answered.
    void* h = nullptr;
    EXPECT_EQ(block->NewHandle(16, &h), kNoErr);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(block->DisposHandle(h), kNoErr);
    EXPECT_EQ(block->DisposHandle(nullptr), kBadParameterErr);
    calls.prep_answer = true;
    EXPECT_EQ(block->MemoryPrep(64), kNoErr);
    block->DisposeBlock(b);
    int32_t a = 5, c = 5;
    EXPECT_EQ(block->TotalMemory(&a, &c), kNoErr);
    EXPECT_EQ(a + c, 0);
}

TEST_F(MaterialSuites, TheViewAnswersItsGeometryInArtworkPoints) {
    AIFixedPoint p{1, 1};
    AIFixedRect r{1, 1, 1, 1};
    int32_t zoom = 9, angle = 9;
    ZVTPoint w{1, 1};
    LmvrEditArea* saved = LmvrEditArea::GetCurrent();
    // Without a current edit area all six queries answer kNoDocumentErr, which is checked before
    // any document exists. The saved area is put back later.
    LmvrEditArea::SetCurrent(nullptr);
    EXPECT_EQ(view->GetDocumentViewCenter(&p), kNoDocumentErr);
    EXPECT_EQ(view->GetDocumentViewBounds(&r), kNoDocumentErr);
    EXPECT_EQ(view->GetDocumentViewZoom(&zoom), kNoDocumentErr);
    EXPECT_EQ(view->GetDocumentViewRotation(&angle), kNoDocumentErr);
    EXPECT_EQ(view->ArtworkPointToViewPoint(&p, &w), kNoDocumentErr);
    EXPECT_EQ(view->ViewPointToArtworkPoint(&w, &p), kNoDocumentErr);
    canvas* doc = make_picture(300, 300, TKVStringUTF8(""), 0x00FFFFFF, false);
    ASSERT_NE(doc, nullptr);
    {
        // The inner block makes the edit area end before the canvas it refers to is disposed.
        LmvrEditArea area(TKVRect(0, 0, 10, 10), *doc, nullptr, false);
        LmvrEditArea::SetCurrent(&area);
        // A window of 100 x 100 at twice the size, its middle on picture point (100, 200).
        doc->view_rect = Rect{0, 0, 100, 100};
        doc->view_scale = 2 << 16;
        doc->window_anchor = CFixedPoint2{50 << 16, 50 << 16};
        doc->picture_anchor = CFixedPoint2{100 << 16, 200 << 16};
        // The rectangle, scale and anchors are only inputs; the transforms have to be rebuilt
        // after changing them and before asking the suite.
        doc->BuildTransforms();
        ASSERT_EQ(view->GetDocumentViewCenter(&p), kNoErr);
        EXPECT_EQ(p.h, 100 << 16);
        EXPECT_EQ(p.v, 592 << 16);
        // 100 window pixels at scale 2 show 50 points, 25 on each side of the middle. Across that
        // is 75 to 125; down it is picture y 175 to 225, which flips to 617 and 567.
        ASSERT_EQ(view->GetDocumentViewBounds(&r), kNoErr);
        EXPECT_EQ(r.left, 75 << 16);
        EXPECT_EQ(r.right, 125 << 16);
        EXPECT_EQ(r.top, 617 << 16);
        EXPECT_EQ(r.bottom, 567 << 16);
        ASSERT_EQ(view->GetDocumentViewZoom(&zoom), kNoErr);
        EXPECT_EQ(zoom, 2 << 16);
        ASSERT_EQ(view->GetDocumentViewRotation(&angle), kNoErr);
        EXPECT_EQ(angle, 0);
        const AIFixedPoint art{110 << 16, 587 << 16};  // picture (110, 205)
        // The point lies (10, 5) from the picture anchor. Doubled, that is (20, 10), and from the
        // window middle (50, 50) it lands on (70, 60).
        ASSERT_EQ(view->ArtworkPointToViewPoint(&art, &w), kNoErr);
        EXPECT_EQ(w.h, 70);
        EXPECT_EQ(w.v, 60);
        ASSERT_EQ(view->ViewPointToArtworkPoint(&w, &p), kNoErr);
        EXPECT_EQ(p.h, art.h);
        EXPECT_EQ(p.v, art.v);
        // A view turned a quarter: the window's wide side runs up the artwork.
        doc->view_rect = Rect{0, 0, 100, 200};
        // The window is now 200 wide and 100 high, so its middle moves to (100, 50).
        doc->window_anchor = CFixedPoint2{100 << 16, 50 << 16};
        // A quarter turn in 16.16 radians. The angle and the matrix are separate fields, so the
        // test sets both to describe the same turn.
        doc->view_angle = 102944;  // pi / 2
        doc->view_matrix[0] = doc->view_matrix[3] = 0;
        doc->view_matrix[1] = 0x10000;
        doc->view_matrix[2] = -0x10000;
        doc->BuildTransforms();
        ASSERT_EQ(view->GetDocumentViewBounds(&r), kNoErr);
        // At scale 2 the window covers 100 by 50 points. Turned, its height becomes the width in
        // the artwork, 50, and its width becomes the height, 100.
        EXPECT_EQ(r.right - r.left, 50 << 16);
        EXPECT_EQ(r.top - r.bottom, 100 << 16);
        ASSERT_EQ(view->GetDocumentViewRotation(&angle), kNoErr);
        EXPECT_EQ(angle, 102944);
        // View points are whole pixels. This offset of (10, 5) doubles to whole numbers, so the
        // round trip can be compared exactly.
        ASSERT_EQ(view->ArtworkPointToViewPoint(&art, &w), kNoErr);
        ASSERT_EQ(view->ViewPointToArtworkPoint(&w, &p), kNoErr);
        EXPECT_EQ(p.h, art.h);
        EXPECT_EQ(p.v, art.v);
        // Null arguments are refused even though there is a current document to answer for.
        EXPECT_EQ(view->GetDocumentViewBounds(nullptr), kBadParameterErr);
        EXPECT_EQ(view->ArtworkPointToViewPoint(nullptr, &w), kBadParameterErr);
        // The previous area is put back before this one is destroyed, so the current pointer does
        // not outlive it.
        LmvrEditArea::SetCurrent(saved);
    }
    dispose_picture(doc);
    // Setting the view is not offered, and says so.
    EXPECT_EQ(view->SetDocumentViewZoom(0x20000), kNoErr);
    // The setter answered kNoErr, so the notice naming it is the only sign that the zoom was not
    // applied.
    ASSERT_EQ(calls.notes.size(), 1u);
    EXPECT_NE(calls.notes[0].find("zvtSetDocumentViewZoom"), std::string::npos);
}

}  // namespace
