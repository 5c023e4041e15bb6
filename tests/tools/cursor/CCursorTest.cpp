/*
 * Checks the cursor state shared through CCursor: which cursor is current, how kept ones come
 * back, and how a change reaches the current tool and the show callback. The first fixture runs on
 * a tile store with document services installed, because making a picture changes the cursor. The
 * second needs no document: it makes a counting tool current, so that the erasing done by
 * set_cursor can be observed.
 */
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/pictures/PictureMaker.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"

namespace {

using Vexlo::Lumivar::CCursor;

class Cursor : public TileStoreTest {
protected:
    void SetUp() override {
        TileStoreTest::SetUp();
        DocumentServices s{};
        install_tool_document_services(s);
        install_document_services(&s);
        CCursor::set_cursor(CCursor::kArrow);
    }
    void TearDown() override {
        install_document_services(nullptr);
        TileStoreTest::TearDown();
    }
};

TEST_F(Cursor, BusyWhileADocumentIsMadeAndForItsCallerToReset) {
    canvas* c = make_picture(10, 10, "", 0, true);
    EXPECT_EQ(CCursor::current(), CCursor::kBusy);
    // The arrow is put back first, so that a busy cursor set by the refused call would show.
    CCursor::set_cursor(CCursor::kArrow);
    EXPECT_EQ(make_picture(0, 10, "", 0, true), nullptr);  // refused before anything is shown
    EXPECT_EQ(CCursor::current(), CCursor::kArrow);
    layer* s = make_picture_scrap(10, 10, 0);
    EXPECT_EQ(CCursor::current(), CCursor::kArrow);  // a scrap resets it itself
    dispose_picture_scrap(s);
    dispose_picture(c);
}

// A kept cursor shows again when popped, colour and tint too, pairs nesting; with nothing kept
// the arrow shows.
TEST_F(Cursor, APoppedCursorIsTheOneKeptBeforeIt) {
    CCursor::set_cursor(2);
    CCursor::push_cursor();
    CCursor::set_cursor(CCursor::kBusy);
    CCursor::push_cursor();
    CCursor::set_cursor(3);
    CCursor::pop_cursor();
    EXPECT_EQ(CCursor::current(), CCursor::kBusy);
    CCursor::pop_cursor();
    EXPECT_EQ(CCursor::current(), 2);
    CCursor::pop_cursor();
    EXPECT_EQ(CCursor::current(), CCursor::kArrow);
}

}  // namespace

namespace {

using Vexlo::Lumivar::CCursor;
using namespace Vexlo::Lumivar::Tools;

struct GhostTool : CTool {
    // Static because the selector's factory creates the tool and the tests hold no pointer to it.
    inline static int erased = 0;
    void EraseGhost(LmvrEditArea*, bool) override { ++erased; }
};

class CursorManager : public ::testing::Test {
protected:
    void SetUp() override {
        CToolSelector::RegisterToolClass(29, []() -> CTool* { return new GhostTool; });
        CToolSelector::Instance().SetNewTool(29);
        // Zeroed after the tool is selected, so that a test counts only its own cursor changes.
        GhostTool::erased = 0;
    }
    void TearDown() override {
        // Suppression is lifted first, since the set_cursor below would otherwise change nothing;
        // tool 29 is left before its class is unregistered.
        CCursor::set_supress_cursor_change(false);
        CToolSelector::Instance().SetNewTool(1);
        CToolSelector::RegisterToolClass(29, nullptr);
        CCursor::set_cursor(CCursor::kArrow);
    }
};

TEST_F(CursorManager, EveryCursorButTheGhostsErasesTheGhostUnlessSuppressed) {
    CCursor::set_cursor(CCursor::kGhost);
    EXPECT_EQ(GhostTool::erased, 0);
    CCursor::set_cursor(204);
    EXPECT_EQ(GhostTool::erased, 1);
    EXPECT_EQ(CCursor::current(), 204);
    CCursor::set_supress_cursor_change(true);
    CCursor::set_cursor(CCursor::kBusy);
    EXPECT_EQ(GhostTool::erased, 1);
    EXPECT_EQ(CCursor::current(), 204);
}

TEST_F(CursorManager, AnIdWithoutAnImageShowsTheArrow) {
    // Static so that the lambda can write to it without a capture.
    static int shown_id = 0;
    CCursor::SetShowProc([](int id, bool, unsigned long) { shown_id = id; });
    CCursor::set_cursor(31999, true);  // neither a colour nor a plain image
    EXPECT_EQ(CCursor::current(), 31999);
    EXPECT_EQ(CCursor::current_image(), CCursor::kArrow);
    EXPECT_FALSE(CCursor::current_is_color());
    EXPECT_EQ(shown_id, CCursor::kArrow);
    CCursor::SetShowProc(nullptr);
}

}  // namespace
