/*
 * Runs the feather command against a real document of 40 rows by 60 columns and checks single mask
 * values in the selection, in channels and in a layer's transparency, then undo, redo and the
 * script text. The fixture routes the dialog hook to a function steered by globals, and installs
 * the selection, document and undo services the command works through. A test puts a hard edge in
 * a plane, sets the radius through g_typed or feather_amount, runs the command and reads pixels
 * beside the edge. Selection values run from 0, selected, to 255, unselected.
 */
#include "editing/fill/FeatherMask.h"

#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"

namespace {

// Lends its address to doc->edit_area so that the document has a non-null view. It is no
// LmvrEditArea, so nothing may be read or written through that pointer.
char gEditArea;
bool g_answer = true;
Fixed g_typed = 0;
int g_asked = 0;

// Takes the place of the radius dialog through get_feather_mask. It counts each call and writes
// the radius only when accepted, so a cancel leaves the caller's value as it was.
bool dialog(Fixed* radius, bool) {
    ++g_asked;
    if (g_answer) *radius = g_typed;
    return g_answer;
}

// A current 60 x 40 document with a view; the feather dialog answers from the test.
class FeatherCommand : public ScriptLibraryFile {
protected:
    // The memory size is set before the tile manager starts, and the tiles are up before
    // make_picture needs them. g_answer, g_asked and feather_amount are globals that outlive a
    // test, so they are set afresh here; g_typed is not, and a test that accepts the dialog must
    // set it.
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        install_document_services(&s);
        install_channel_undo_services();
        doc = make_picture(40, 60, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, 40, 60};
        canvas::main_buffer = doc;
        get_feather_mask = dialog;
        g_answer = true;
        g_asked = 0;
        // Radii are 16.16 fixed point, so this is 3.0; it is the stored radius that playback uses
        // when no dialog is shown.
        feather_amount = 0x30000;
        clear_script_handlers();
        static const script_handler handlers[] = {proc_feather_mask};
        add_script_handlers(handlers, 1);
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    // Takes things down in dependency order: main_buffer is cleared before the document it points
    // to is disposed of, the borrowed edit_area address is dropped before the document goes, and
    // the tiles are cleaned up once the picture is gone.
    void TearDown() override {
        install_undo_services(nullptr);
        get_feather_mask = nullptr;
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        delete_all_friskets(doc);
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // Takes x before y, while RIP_pb_get wants the row first. The mask is the top byte of the
    // pixel, above the three colour bytes.
    UInt8 Mask(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return UInt8(v >> 24);
    }
    UInt8 Value(user_mask* m, int x, int y) {
        UInt32 v = 0;
        get_mask_span(m, short(y), short(x), 1, &v, 3);
        return UInt8(v >> 24);
    }
    canvas* doc = nullptr;
};

}  // namespace

TEST_F(FeatherCommand, FeatheringTheSelectionSoftensItsEdgeAsPixelsAndUndoes) {
    // Rect is top, left, bottom, right: rows 10 to 29 and columns 20 to 39 are selected. Column 20
    // is therefore the first selected one, and column 18 lies two pixels outside.
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 20, 30, 40}, 0, false));
    ASSERT_FALSE(emptyqueue(&doc->friskets));
    g_typed = 0x40000;  // 4 pixels
    feather_mask(false, true);
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(feather_amount, 0x40000);
    EXPECT_EQ(Mask(30, 20), 0);    // well inside
    EXPECT_EQ(Mask(5, 20), 255);   // well outside
    const UInt8 edge = Mask(20, 20);
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 200);
    EXPECT_GT(Mask(18, 20), edge);  // fading out towards the outside
    EXPECT_TRUE(emptyqueue(&doc->friskets));  // kept only as pixels
    EXPECT_EQ(doc->selection_state, 0);
    EXPECT_NE(doc->selection_flags[kSelMaskWithoutPaths], 0);
    // The undo must bring back the hard edge exactly: 0 in column 20 and 255 in column 18.
    undo(false);
    EXPECT_EQ(Mask(20, 20), 0);
    EXPECT_EQ(Mask(18, 20), 255);
}

TEST_F(FeatherCommand, ACancelledDialogChangesNothing) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 20, 30, 40}, 0, false));
    g_answer = false;
    feather_mask(false, true);
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(Mask(18, 20), 255);
    EXPECT_FALSE(emptyqueue(&doc->friskets));
    // Played back, the stored radius is used and no dialog shown.
    feather_mask(true, true);
    EXPECT_EQ(g_asked, 1);
    EXPECT_NE(Mask(18, 20), 255);
}

TEST_F(FeatherCommand, ChannelsAreFeatheredInTheirOwnPlane) {
    // A canvas channel and the channel of a 20 x 16 layer lying at (30, 10): each holds a
    // vertical edge, blurred where it is, without reaching outside its plane.
    user_mask* canvas_channel = new_user_mask(doc, doc, nullptr);
    layer* l = make_picture_scrap(16, 20, 0xFF000000);
    // The bounds must agree with the 16 x 20 plane and the origin: 10 + 16 = 26 and 30 + 20 = 50.
    l->bounds = {10, 30, 26, 50};
    l->origin_h = 30;
    l->origin_v = 10;
    doc->AppendChild(l);
    set_floating_picture(doc, l);
    user_mask* layer_channel = new_user_mask(doc, l, nullptr);
    ASSERT_NE(canvas_channel, nullptr);
    ASSERT_NE(layer_channel, nullptr);
    std::vector<UInt32> row(60);
    for (int x = 0; x < 60; ++x) row[size_t(x)] = x < 30 ? 0xFF000000u : 0;
    for (short y = 0; y < 40; ++y) put_mask_span(canvas_channel, y, 0, 60, row.data(), 3);
    // Reuses the front of the row buffer, since the layer's plane is 20 wide; its edge falls
    // between columns 9 and 10, in the layer's own coordinates.
    for (int x = 0; x < 20; ++x) row[size_t(x)] = x < 10 ? 0xFF000000u : 0;
    for (short y = 0; y < 16; ++y) put_mask_span(layer_channel, y, 0, 20, row.data(), 3);
    mask_list_reset();
    feather_amount = 0x20000;  // one pass of five values
    select_mask(doc, find_mask_entry_from_user_mask(canvas_channel));
    feather_mask(true, false);
    // The window around column 29 covers 27 to 31, of which 27, 28 and 29 hold 255 and the other
    // two 0. Columns 27 and 32 are the nearest whose windows lie wholly on one side of the edge.
    EXPECT_EQ(Value(canvas_channel, 29, 20), 153);  // (255 * 3) / 5
    EXPECT_EQ(Value(canvas_channel, 27, 20), 255);
    EXPECT_EQ(Value(canvas_channel, 32, 20), 0);
    select_mask(doc, find_mask_entry_from_user_mask(layer_channel));
    feather_mask(true, false);
    EXPECT_EQ(Value(layer_channel, 9, 8), 153);
    EXPECT_EQ(Value(layer_channel, 0, 0), 255);  // the plane's edge replicated
    EXPECT_EQ(Value(layer_channel, 19, 15), 0);
    undo(false);
    EXPECT_EQ(Value(layer_channel, 9, 8), 255);
}

// The current layer's transparency is feathered in the layer's own plane, marked as pixels
// without paths, and one undo gives back its hard edge.
TEST_F(FeatherCommand, ALayersTransparencyIsFeatheredAndUndone) {
    layer* l = make_picture_scrap(16, 20, 0xFF000000);
    ASSERT_NE(l, nullptr);
    l->bounds = {10, 30, 26, 50};
    l->origin_h = 30;
    l->origin_v = 10;
    std::vector<UInt32> row(20);
    for (int x = 0; x < 20; ++x) row[size_t(x)] = x < 10 ? 0xFF000000u : 0;
    for (short y = 0; y < 16; ++y) RIP_pb_put(l->pd, y, 0, 20, row.data());
    doc->AppendChild(l);
    set_floating_picture(doc, l);
    auto alpha = [&](int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(l->pd, short(y), short(x), 1, &v);
        return UInt8(v >> 24);
    };
    // Just the kind is filled in; the layer meant is the one set_floating_picture made current.
    mask_entry transparency{};
    transparency.kind = kMaskFloaterTransparency;
    feather_amount = 0x20000;  // one pass of five values
    feather_this_mask(&transparency, true, false);
    EXPECT_EQ(alpha(9, 8), 153);
    EXPECT_EQ(alpha(7, 8), 255);
    EXPECT_EQ(alpha(12, 8), 0);
    EXPECT_NE(l->selection_flags[kSelMaskWithoutPaths], 0);
    undo(false);
    EXPECT_EQ(alpha(9, 8), 255);
    EXPECT_EQ(alpha(10, 8), 0);
}

// The selection and the selected channel feathered by one command come back with one undo.
TEST_F(FeatherCommand, ASelectionAndAChannelFeatheredTogetherUndoInOneStep) {
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(channel, nullptr);
    std::vector<UInt32> row(60);
    for (int x = 0; x < 60; ++x) row[size_t(x)] = x < 30 ? 0xFF000000u : 0;
    for (short y = 0; y < 40; ++y) put_mask_span(channel, y, 0, 60, row.data(), 3);
    mask_list_reset();
    select_mask(doc, find_mask_entry_from_user_mask(channel));
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 20, 30, 40}, 0, false));
    feather_amount = 0x20000;
    feather_mask(true, true);
    ASSERT_EQ(Value(channel, 29, 20), 153);
    ASSERT_NE(Mask(19, 20), 255);
    undo(false);
    EXPECT_EQ(Value(channel, 29, 20), 255);
    EXPECT_EQ(Mask(19, 20), 255);
    EXPECT_EQ(Mask(20, 20), 0);
    // An empty queue after a single undo shows that neither feathering left an entry of its own
    // behind.
    EXPECT_EQ(newest_entry(&doc->undo_queue), nullptr) << "both changes were one step";
    redo();
    EXPECT_EQ(Value(channel, 29, 20), 153);
    EXPECT_NE(Mask(19, 20), 255);
}

TEST_F(FeatherCommand, ScriptLinesBecomeTokensAndComeBackAsText) {
    EXPECT_EQ(round_trip_script_line(proc_feather_mask, kFeatherToken, "feather_selection feather 2.5"),
              "feather_selection feather 2.5\n");
    EXPECT_EQ(round_trip_script_line(proc_feather_mask, kFeatherToken, "feather_selection feather 127"),
              "feather_selection feather 127\n");
    // A radius between thousandths keeps its 16.16 value.
    EXPECT_EQ(round_trip_script_line(proc_feather_mask, kFeatherToken, "feather_selection feather 2.00002"),
              "feather_selection feather 2.00002\n");
    // 127 is accepted above and 127.5 is not, so the upper limit is checked on the fraction too.
    EXPECT_EQ(round_trip_script_line(proc_feather_mask, kFeatherToken, "feather_selection feather 127.5"),
              "(refused)");
    // The radius needs its "feather" keyword; a bare number is refused.
    EXPECT_EQ(round_trip_script_line(proc_feather_mask, kFeatherToken, "feather_selection 3"), "(refused)");
}
