/*
 * Exercises canvas resizing, cropping, trimming and aligning on an in-memory document, checking
 * pixels, rectangles, undo records, alerts and script tokens. The fixture builds a fresh document
 * for its tests and replaces the alert, the margins dialog and the plug-in notice with small
 * functions that read and write the globals below. A test sets those globals, runs a command,
 * reads back the document, then usually undoes the command and reads it again. Whether the
 * document or a layer is resized depends on doc->floating_picture, so setting or clearing it is
 * part of a test's setup. Several counts assume an undo queue that was empty at the start, so
 * tests with more than one scenario dispose of the queue in between.
 */
#include "editing/transform/CanvasSize.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Grouping.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/transform/Align.h"
#include "editing/transform/Crop.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"

namespace {

// Lends its address as a non-null edit area for the document. It is a plain char and not a real
// edit area, so TearDown takes the pointer out again before the picture is disposed of.
char gEditArea;
// Alert numbers in the order they were raised, so comparing with a one-element vector also proves
// that the alert came once.
std::vector<short> gAlerts;
bool gDialogAnswers = false;
CanvasMargins gTyped;
// The object the dialog was last opened for; a test sets it to null beforehand to prove that no
// dialog opened.
cruiser* gDialogTarget = nullptr;
// The margins last reported to a plug-in, flattened in the order top, left, bottom, right.
std::vector<short> gPluginTold;

bool Same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// A current 40 x 60 document in a paper colour, with a view, undo and the two script commands.
class CanvasSizing : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        // Fixing the memory size before the tile manager is built keeps the tests independent of
        // the machine's real memory. TearDown sets the size back to -1 once the tiles are gone.
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        // This and the hooks below are lambdas without captures, so what they observe goes into
        // file globals and not into fixture members.
        s.stop_alert = [](short n) -> short {
            gAlerts.push_back(n);
            return 1;
        };
        install_document_services(&s);
        install_channel_undo_services();
        // Starts from the services already in force and replaces one entry, so it has to follow
        // install_channel_undo_services to keep what that installed.
        UndoServices u = undo_services();
        u.copy_frisket_queue = copy_frisket_queue;
        install_undo_services(&u);
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->paper_color = kPaper;
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        gAlerts.clear();
        // The margins are written even when the answer is false, so a cancelled dialog still hands
        // back non-zero numbers and a caller that ignored the answer would visibly resize.
        canvas_size_parameters = [](cruiser* target, CanvasMargins* m) {
            gDialogTarget = target;
            *m = gTyped;
            return gDialogAnswers;
        };
        gPluginTold.clear();
        canvas_size_plugin_resized = [](cruiser*, const CanvasMargins& m) {
            gPluginTold = {m.top, m.left, m.bottom, m.right};
        };
        // Handlers left from before are cleared first, then the two commands are installed, and
        // the script tables and parser are started after that.
        clear_script_handlers();
        install_canvas_size();
        install_align();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        canvas_size_parameters = nullptr;
        canvas_size_plugin_resized = nullptr;
        // The undo records go while the undo services are still installed, the paths go before the
        // picture that holds them, and the tile manager is finalized once the picture's pixels
        // have been disposed of.
        dispose_undo_queue(&doc->undo_queue);
        install_undo_services(nullptr);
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
    // Takes x before y like the rest of the tests, while the pixel calls take the row first;
    // swapping them here would misread any pixel off the diagonal.
    static UInt32 Get(picture_database& db, int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(db, short(y), short(x), 1, &v);
        return v;
    }
    static void Put(picture_database& db, int x, int y, UInt32 v) { RIP_pb_put(db, short(y), short(x), 1, &v); }
    // Reads one channel value through the packed mask call, again with the row before the column.
    static int Channel(user_mask* m, int x, int y) {
        UInt8 v = 0;
        RIP_pb_get_mask_packed(m->pixels, short(y), short(x), 1, &v, false);
        return v;
    }
    // Parameters run left, top, width, height, but Rect is filled top, left, bottom, right:
    // AddLayer(10, 4, 20, 10) gives {4, 10, 14, 30}. The origin must match the rectangle's corner,
    // since tests turn document positions into layer pixels by subtracting it. The layer joins the
    // document's children, so a test that disposes of it must unlink it first.
    layer* AddLayer(short left, short top, short w, short h) {
        layer* l = make_picture_scrap(h, w, 0x00000000);
        l->bounds = {top, left, short(top + h), short(left + w)};
        l->origin_h = left;
        l->origin_v = top;
        doc->AppendChild(l);
        return l;
    }
    // Path points are 16.16 fixed, so pixel 2 is stored as 2 << 16, or 131072. The path is linked
    // in at the tail, which keeps doc->friskets.next pointing at the first path added.
    frisket* AddSquarePath(int left, int top, int side) {
        const BPoint sq[4] = {{left << 16, top << 16},
                              {(left + side) << 16, top << 16},
                              {(left + side) << 16, (top + side) << 16},
                              {left << 16, (top + side) << 16}};
        frisket* f = make_polygon_frisket(sq, 4);
        f->flags = kFrisketRendered;
        insqueue(doc->friskets.previous, &f->link);
        return f;
    }
    // Counts steps by walking the circular queue until it returns to its head; the null test ends
    // the walk on a queue whose links were not set.
    int Records() {
        int n = 0;
        for (queue* q = doc->undo_queue.next; q && q != &doc->undo_queue; q = q->next) ++n;
        return n;
    }
    int PathCount() {
        int n = 0;
        for (queue* q = doc->friskets.next; q && q != &doc->friskets; q = q->next) ++n;
        return n;
    }
    // Height and width differ so that a swapped row and column shows up as a failure.
    static constexpr short H = 40, W = 60;
    // The top byte is zero here, but new canvas pixels are expected with it set to FF, which is
    // why the tests compare with kPaper | 0xFF000000.
    static constexpr UInt32 kPaper = 0x00C0B0A0;
    canvas* doc = nullptr;
};

TEST_F(CanvasSizing, AddingMarginsMovesEverythingAndUndoRestoresIt) {
    Put(doc->pd, 0, 0, 0xFF112233);
    Put(doc->pd, W - 1, H - 1, 0x7F445566);  // the selection byte goes with its pixel
    layer* l = AddLayer(10, 4, 10, 6);
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(channel, nullptr);
    const UInt8 v = 200;
    RIP_pb_put_mask_packed(channel->pixels, 2, 1, 1, &v);
    AddSquarePath(2, 3, 5);
    // The composition grids, shown, centred on pixel (6, 5), the golden one landscape.
    doc->golden_grid.shown = doc->layout_grid.shown = 1;
    // An offset is a fraction of the canvas measured from its centre: column 6 of 60 is 6 / 60 -
    // 0.5 = -0.4. A resize must therefore recompute it to stay on the same pixel.
    doc->golden_grid.offset_x = doc->layout_grid.offset_x = 6.0 / W - 0.5;
    doc->golden_grid.offset_y = doc->layout_grid.offset_y = 5.0 / H - 0.5;
    doc->golden_grid.orientation = 2;

    // After the flag that says margins are given, the order is top, left, bottom, right. The width
    // grows by 20 + 30 = 50 and the height by 10 + 5 = 15.
    canvas_size(true, 10, 20, 5, 30);
    ASSERT_EQ(doc->width, W + 50);
    ASSERT_EQ(doc->height, H + 15);
    // They stay on the same pixels, at the same size in pixels.
    for (auto [x, y] : {std::pair{doc->golden_grid.offset_x, doc->golden_grid.offset_y},
                        {doc->layout_grid.offset_x, doc->layout_grid.offset_y}}) {
        // Column 6 moves right by the left margin, 6 + 20 = 26, and row 5 moves down by the top
        // margin, 5 + 10 = 15.
        EXPECT_NEAR((x + 0.5) * (W + 50), 26, 1e-6);
        EXPECT_NEAR((y + 0.5) * (H + 15), 15, 1e-6);
    }
    // The size is relative to the canvas width here, so covering the same 60 pixels of a 110 pixel
    // canvas takes about 54.5 instead of 100.
    EXPECT_NEAR(doc->golden_grid.size, 100.0 * W / (W + 50), 1e-6);
    const GoldenGridParam padded = doc->golden_grid;
    EXPECT_EQ(Get(doc->pd, 20, 10), 0xFF112233u);
    EXPECT_EQ(Get(doc->pd, 20 + W - 1, 10 + H - 1), 0x7F445566u);
    // The old image now fills columns 20 to 79 and rows 10 to 49. The points are the first corner,
    // the last column of the left margin, the first column of the right margin, the final corner
    // and the first row of the bottom margin, so an error of one pixel at those edges shows.
    for (auto [x, y] : {std::pair{0, 0}, {19, 30}, {W + 20, 12}, {W + 49, H + 14}, {25, H + 10}})
        EXPECT_EQ(Get(doc->pd, x, y), kPaper | 0xFF000000u) << x << "," << y;
    EXPECT_EQ(l->bounds.left, 30);
    EXPECT_EQ(l->bounds.top, 14);
    // The mark was written at row 2, column 1, so it lands at x 1 + 20 and y 2 + 10.
    EXPECT_EQ(Channel(channel, 21, 12), 200);
    EXPECT_EQ(frisket_of(doc->friskets.next)->bounds.min_x, 22 << 16);
    EXPECT_EQ(frisket_of(doc->friskets.next)->bounds.min_y, 13 << 16);
    EXPECT_TRUE(gAlerts.empty());
    // Pixels, layer, channel, path and grids all moved under one record, so the single undo below
    // has to restore them together.
    EXPECT_EQ(Records(), 1);

    undo(false);
    ASSERT_EQ(doc->width, W);
    ASSERT_EQ(doc->height, H);
    EXPECT_EQ(Get(doc->pd, 0, 0), 0xFF112233u);
    EXPECT_EQ(Get(doc->pd, W - 1, H - 1), 0x7F445566u);
    EXPECT_EQ(l->bounds.left, 10);
    EXPECT_EQ(l->bounds.top, 4);
    EXPECT_EQ(Channel(channel, 1, 2), 200);
    EXPECT_EQ(frisket_of(doc->friskets.next)->bounds.min_x, 2 << 16);
    // The grids go back with the canvas, and forward again.
    EXPECT_NEAR((doc->golden_grid.offset_x + 0.5) * W, 6, 1e-6);
    EXPECT_NEAR((doc->layout_grid.offset_y + 0.5) * H, 5, 1e-6);
    // Compared exactly, unlike the offsets: undo must give back 100.0 itself, with no rounding
    // left from scaling there and back.
    EXPECT_EQ(doc->golden_grid.size, 100.0);

    redo();
    EXPECT_EQ(doc->width, W + 50);
    // The whole grid record is compared with the copy taken after the resize, so redo must
    // reproduce it without drift.
    EXPECT_EQ(doc->golden_grid, padded);
    EXPECT_EQ(Get(doc->pd, 20, 10), 0xFF112233u);
    EXPECT_EQ(l->bounds.left, 30);
}

TEST_F(CanvasSizing, CropDropsPathsLeftOutsideAndKeepsTheRest) {
    Put(doc->pd, 15, 12, 0xFF010203);
    AddSquarePath(1, 1, 4);    // wholly in the cut margin
    AddSquarePath(20, 20, 5);  // kept
    // Negative margins cut. The path spanning 1 to 5 lies wholly within the 10 pixels removed and
    // is dropped, the one at 20 moves to 10, and pixel (15, 12) becomes (5, 2). Undo must bring
    // the dropped path back as well as the size.
    canvas_size(true, -10, -10, -10, -10);
    ASSERT_EQ(doc->width, W - 20);
    ASSERT_EQ(doc->height, H - 20);
    EXPECT_EQ(Get(doc->pd, 5, 2), 0xFF010203u);
    ASSERT_EQ(PathCount(), 1);
    EXPECT_EQ(frisket_of(doc->friskets.next)->bounds.min_x, 10 << 16);
    undo(false);
    EXPECT_EQ(doc->width, W);
    EXPECT_EQ(PathCount(), 2);
    EXPECT_EQ(Get(doc->pd, 15, 12), 0xFF010203u);
}

// Sizes outside 1 to 32767 are refused before anything is made: the size alert, no record.
TEST_F(CanvasSizing, OutOfRangeSizesAreRefusedAndChangeNothing) {
    Put(doc->pd, 3, 3, 0xFF0A0B0C);
    // From 60 by 40 these give a width of 32827, a height of 32807, a width of 0, a height of 0, a
    // width of 32828 and a height of -1. In the fifth, either margin alone would fit, so the limit
    // has to be tested on the sum.
    const CanvasMargins bad[] = {
        {0, 0, 0, 32767}, {32767, 0, 0, 0}, {0, -60, 0, 0}, {-20, 0, -20, 0}, {0, 16384, 0, 16384}, {0, 0, -41, 0},
    };
    for (const CanvasMargins& m : bad) {
        gAlerts.clear();
        canvas_size(true, m.top, m.left, m.bottom, m.right);
        EXPECT_EQ(gAlerts, std::vector<short>{20}) << m.top << " " << m.left << " " << m.bottom << " " << m.right;
        EXPECT_EQ(doc->width, W);
        EXPECT_EQ(doc->height, H);
        EXPECT_EQ(Records(), 0);
    }
    EXPECT_EQ(Get(doc->pd, 3, 3), 0xFF0A0B0Cu);
    long w = 0, h = 0;
    // The upper limit is inclusive: 1 + 32766 = 32767 is accepted, and the resulting width and
    // height come back through the pointers.
    EXPECT_TRUE(canvas_size_result(1, 1, {0, 0, 0, 32766}, &w, &h));
    EXPECT_EQ(w, 32767);
    EXPECT_EQ(h, 1);
}

// A current dynamic layer that its plug-in alone resizes is refused before the dialog, given
// margins or not; one without that flag lets the command run.
TEST_F(CanvasSizing, ADynamicLayerThatSetsItsOwnSizeIsRefusedWithItsAlert) {
    Put(doc->pd, 3, 3, 0xFF0A0B0C);
    auto* l = new cruiser_plugin;
    l->bounds = {0, 0, 10, 10};
    doc->AppendChild(l);
    doc->floating_picture = l;
    gTyped = {1, 2, 3, 4};
    gDialogAnswers = true;
    // The dialog would answer yes with real margins, so with given false a missing refusal would
    // show as a resize and not pass unnoticed.
    for (const bool given : {true, false}) {
        l->plugin_flags = kPluginLens | kPluginOwnSize;
        gAlerts.clear();
        canvas_size(given, 1, 2, 3, 4);
        EXPECT_EQ(gAlerts, std::vector<short>{574}) << given;
        EXPECT_EQ(doc->width, W);
        EXPECT_EQ(doc->height, H);
        EXPECT_EQ(Records(), 0);
        EXPECT_EQ(Get(doc->pd, 3, 3), 0xFF0A0B0Cu);
    }
    // Without that flag the layer itself takes the margins, and its plug-in is told them.
    l->plugin_flags = kPluginLens;
    // The refused runs need no pixels, but a real resize does, so the layer gets its 10 by 10
    // pixels and matching width and height only now.
    ASSERT_TRUE(picture_database::new_database(l->pd, l, 10, 10, 0xFF000000u, 0, false, 0, 0));
    l->width = l->height = 10;
    gAlerts.clear();
    canvas_size(true, 1, 2, 3, 4);
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(doc->width, W);
    // Top and left margins are subtracted and bottom and right ones added: {0 - 1, 0 - 2, 10 + 3,
    // 10 + 4}.
    EXPECT_TRUE(Same(l->bounds, {-1, -2, 13, 14}));
    EXPECT_EQ(gPluginTold, (std::vector<short>{1, 2, 3, 4}));
}

// A layer's channels take its margins in register with its pixels, and a dynamic layer made
// from a picture has that original grown with it; undo brings both back at their old size.
TEST_F(CanvasSizing, ALayersChannelsAndADynamicLayersOriginalTakeItsMargins) {
    layer* l = AddLayer(10, 4, 20, 10);
    Put(l->pd, 5, 3, 0xFF00AA00);
    auto* c = new user_mask;
    // The channel plane is given the layer's own size, which is what lets the same coordinates be
    // used for both.
    ASSERT_TRUE(new_mask_plane(c->pixels, l->width, l->height, 0));
    const UInt8 marked = 200;
    RIP_pb_put_mask_packed(c->pixels, 3, 5, 1, &marked);
    // The queue is initialised only if it has no links yet; doing it again on a filled queue would
    // lose its members.
    if (!l->masks.next) initqueue(&l->masks);
    insqueue(l->masks.previous, &c->link);
    doc->floating_picture = l;
    // The margins add 2 rows on top and 3 columns on the left, so the mark at (5, 3) moves to (8,
    // 5) in both pixels and channel. Its old place must read 0, which proves it was moved and not
    // copied.
    canvas_size(true, 2, 3, 0, 0);
    ASSERT_EQ(l->width, 23);
    ASSERT_EQ(l->height, 12);
    EXPECT_EQ(Get(l->pd, 8, 5), 0xFF00AA00u);
    EXPECT_EQ(Channel(c, 8, 5), 200);
    EXPECT_EQ(Channel(c, 5, 3), 0);
    EXPECT_EQ(Records(), 1);
    undo(false);
    EXPECT_EQ(l->width, 20);
    EXPECT_EQ(Channel(c, 5, 3), 200);
    // The undo records made for this layer are dropped before the layer is unlinked and disposed
    // of, and the current layer is cleared so the document does not keep pointing at it.
    dispose_undo_queue(&doc->undo_queue);
    doc->floating_picture = nullptr;
    remqueue(&l->link);
    dispose_picture(l);

    auto* p = new cruiser_plugin;
    p->plugin_flags = kPluginLens | kPluginFromPicture;
    ASSERT_TRUE(picture_database::new_database(p->pd, p, 10, 10, 0xFF000000u, 0, false, 0, 0));
    p->width = p->height = 10;
    p->bounds = {0, 0, 10, 10};
    // The original is kept apart from the layer's own pixels, so it is marked and checked
    // separately: (3, 3) must end at (3 + 2, 3 + 1), or (5, 4).
    p->plugin_picture = make_picture_scrap(10, 10, 0x00000000);
    p->plugin_picture->bounds = {0, 0, 10, 10};
    Put(p->plugin_picture->pd, 3, 3, 0xFF112233);
    doc->AppendChild(p);
    doc->floating_picture = p;
    canvas_size(true, 1, 2, 0, 0);
    EXPECT_EQ(p->width, 12);
    EXPECT_EQ(p->plugin_picture->width, 12);
    EXPECT_EQ(p->plugin_picture->height, 11);
    EXPECT_EQ(Get(p->plugin_picture->pd, 5, 4), 0xFF112233u);
    undo(false);
    EXPECT_EQ(p->plugin_picture->width, 10);
    EXPECT_EQ(Get(p->plugin_picture->pd, 3, 3), 0xFF112233u);
}

TEST_F(CanvasSizing, AFrameStackKeepsItsSizeWithoutAWord) {
    doc->is_frame_stack = 1;
    // Both growing and cutting are tried with no layer current. The request is dropped silently,
    // with no alert, unlike a size that is out of range.
    canvas_size(true, 1, 2, 3, 4);
    canvas_size(true, -1, -2, -3, -4);
    doc->is_frame_stack = 0;
    EXPECT_EQ(doc->width, W);
    EXPECT_EQ(doc->height, H);
    EXPECT_EQ(Records(), 0);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(CanvasSizing, TheDialogSuppliesTheMarginsAndCancelChangesNothing) {
    gTyped = {1, 2, 3, 4};
    gDialogAnswers = false;
    // With the first argument false the four zeros are ignored and the margins come from the
    // dialog. Once accepted, {1, 2, 3, 4} adds 2 + 4 columns and 1 + 3 rows.
    canvas_size(false, 0, 0, 0, 0);
    EXPECT_EQ(doc->width, W);
    EXPECT_EQ(Records(), 0);
    gDialogAnswers = true;
    canvas_size(false, 0, 0, 0, 0);
    EXPECT_EQ(doc->width, W + 6);
    EXPECT_EQ(doc->height, H + 4);
}

TEST_F(CanvasSizing, ExpandGrowsTheCanvasToHoldEveryLayer) {
    AddLayer(-5, 30, 10, 20);  // past the left and bottom edges
    AddLayer(55, -3, 10, 4);   // past the right and top edges
    // The first layer starts at column -5 and ends at row 50, 10 past the bottom; the second ends
    // at column 65, 5 past the right, and starts at row -3. The canvas grows by the largest
    // overhang on each side, to 70 by 53.
    expand_canvas_to_layers();
    EXPECT_EQ(doc->width, W + 5 + 5);
    EXPECT_EQ(doc->height, H + 3 + 10);
    for (queue* q = doc->children.next; q != &doc->children; q = q->next) {
        const Rect& b = cruiser::FromLink(q)->bounds;
        EXPECT_GE(b.left, 0);
        EXPECT_GE(b.top, 0);
        EXPECT_LE(b.right, doc->width);
        EXPECT_LE(b.bottom, doc->height);
    }
    gAlerts.clear();
    expand_canvas_to_layers();  // nothing outside now: nothing happens
    // The one record is from the first call; a call that finds nothing outside must not add an
    // empty step.
    EXPECT_EQ(Records(), 1);
}

TEST_F(CanvasSizing, TokensRoundTripAndBadOnesAreRefused) {
    // The line is parsed into a token and written back as text, so the comparison checks reading
    // and writing together, including field order and the closing newline.
    EXPECT_EQ(round_trip_script_line(proc_canvas_size, kCanvasSizeToken,
                                     "canvas_size add_top 1 add_left 2 add_bottom 3 add_right 4"),
              "canvas_size add_top 1 add_left 2 add_bottom 3 add_right 4\n");
    // A crop token holds the amounts removed as positive numbers, whereas canvas_size takes the
    // same cut as negative margins.
    EXPECT_EQ(round_trip_script_line(proc_crop, kCropToken, "crop cut_top 5 cut_left 0 cut_bottom 1 cut_right 2"),
              "crop cut_top 5 cut_left 0 cut_bottom 1 cut_right 2\n");
    // Negative amounts and missing fields are refused as text.
    for (const char* line : {"canvas_size add_top -1 add_left 0 add_bottom 0 add_right 0",
                             "canvas_size add_top 1 add_left 2 add_bottom 3", "crop cut_top 40000 cut_left 0 cut_bottom 0 cut_right 0"})
        EXPECT_EQ(round_trip_script_line(line[0] == 'c' && line[1] == 'r' ? proc_crop : proc_canvas_size,
                                         line[1] == 'r' ? kCropToken : kCanvasSizeToken, line),
                  "(refused)")
            << line;
    // Played: the crop cuts, and an oversized one is refused with the alert.
    EXPECT_TRUE(play_script_line(proc_crop, kCropToken, "crop cut_top 5 cut_left 0 cut_bottom 1 cut_right 2", nullptr));
    // Cuts of 0 and 2 columns and of 5 and 1 rows leave 58 by 34.
    EXPECT_EQ(doc->width, W - 2);
    EXPECT_EQ(doc->height, H - 6);
    // The added columns fit the token's range, but 58 + 32767 is over the canvas limit. Playing
    // still returns true because the line was well formed; the refusal appears as the alert and
    // the unchanged width.
    EXPECT_TRUE(play_script_line(proc_canvas_size, kCanvasSizeToken,
                                 "canvas_size add_top 0 add_left 32767 add_bottom 0 add_right 0", nullptr));
    EXPECT_EQ(gAlerts, std::vector<short>{20});
    EXPECT_EQ(doc->width, W - 2);
}


// With a layer current, the layer takes the margins in document pixels, its pixels staying where
// they are, and the document and its other layers keep their size; recorded as crop when
// nothing grows, else as canvas_size, and undone in one step. Played tokens take the same path.
TEST_F(CanvasSizing, TheCurrentLayerTakesTheMarginsAndTheDocumentKeepsItsSize) {
    struct Case {
        CanvasMargins m;
        Rect bounds;
        short token;
    };
    // The layer starts at {4, 10, 14, 30}. In the second case that becomes {4 + 2, 10 + 3, 14 - 1,
    // 30 - 4}. In the third, 5 rows are added on top and 5 taken off the bottom, so the height
    // stays 10, and because one side grows it is recorded as canvas_size.
    const Case cases[] = {
        {{0, 20, 0, 0}, {4, -10, 14, 30}, kCanvasSizeToken},   // grown on its left by 20
        {{-2, -3, -1, -4}, {6, 13, 13, 26}, kCropToken},       // cut on every side
        {{5, 0, -5, 0}, {-1, 10, 9, 30}, kCanvasSizeToken},    // shifted down by 5
    };
    for (const Case& c : cases) {
        layer* l = AddLayer(10, 4, 20, 10);
        Put(l->pd, 5, 3, 0xFF00AA00);  // document (15, 7)
        layer* other = AddLayer(0, 0, 5, 5);
        doc->floating_picture = l;
        const auto tokens = RecordedTokens([&] { canvas_size(true, c.m.top, c.m.left, c.m.bottom, c.m.right); });
        EXPECT_EQ(tokens, std::vector<short>{c.token}) << c.m.top << " " << c.m.left;
        EXPECT_TRUE(Same(l->bounds, c.bounds)) << l->bounds.top << " " << l->bounds.left << " " << l->bounds.bottom
                                               << " " << l->bounds.right;
        // Reading through the origin asks for the same document pixel whatever the layer's new
        // corner is. In the first case the origin moves to column -10, so document column 15 is
        // layer column 25.
        EXPECT_EQ(Get(l->pd, 15 - l->origin_h, 7 - l->origin_v), 0xFF00AA00u);
        EXPECT_EQ(doc->width, W);
        EXPECT_EQ(doc->height, H);
        EXPECT_TRUE(Same(other->bounds, {0, 0, 5, 5}));
        EXPECT_EQ(Records(), 1);
        undo(false);
        EXPECT_TRUE(Same(l->bounds, {4, 10, 14, 30}));
        EXPECT_EQ(Get(l->pd, 15 - l->origin_h, 7 - l->origin_v), 0xFF00AA00u);
        // Each case cleans up after itself so that the next one starts with no records and the
        // count of 1 holds again.
        dispose_undo_queue(&doc->undo_queue);
        doc->floating_picture = nullptr;
        for (layer* x : {l, other}) {
            remqueue(&x->link);
            dispose_picture(x);
        }
    }
    // A played crop cuts the layer current when it plays.
    layer* l = AddLayer(10, 4, 20, 10);
    // The token carries no layer, so the one current at play time is cut: {4 + 1, 10 + 2, 14 - 3,
    // 30 - 4}.
    doc->floating_picture = l;
    EXPECT_TRUE(play_script_line(proc_crop, kCropToken, "crop cut_top 1 cut_left 2 cut_bottom 3 cut_right 4", nullptr));
    EXPECT_TRUE(Same(l->bounds, {5, 12, 11, 26}));
    EXPECT_EQ(doc->width, W);
    // The dialog is asked for the layer.
    gTyped = {0, 0, 0, 1};
    gDialogAnswers = true;
    canvas_size(false, 0, 0, 0, 0);
    EXPECT_EQ(gDialogTarget, l);
    EXPECT_TRUE(Same(l->bounds, {5, 12, 11, 27}));
}

// A group's image members and member groups take the margins; its other members keep their
// size; its rectangle follows. A shape or text layer current changes nothing and asks nothing,
// and a frame stack's layer may still be sized.
TEST_F(CanvasSizing, AGroupGrowsItsImageMembersAndAShapeOrTextLayerIsLeft) {
    // The outer group holds an image, an inner group with a second image, a dynamic layer and a
    // shape, so one call shows both the descent into groups and the members passed over.
    auto* g = new cruiser_group;
    g->kind = kCruiserGroup;
    auto* inner = new cruiser_group;
    inner->kind = kCruiserGroup;
    layer* a = make_picture_scrap(10, 10, 0xFF000000);
    a->bounds = {10, 10, 20, 20};
    a->origin_h = a->origin_v = 10;
    layer* b = make_picture_scrap(4, 4, 0xFF000000);
    b->bounds = {30, 30, 34, 34};
    b->origin_h = b->origin_v = 30;
    auto* dynamic = new cruiser_plugin;
    dynamic->bounds = {0, 40, 5, 45};
    auto* s = new shape;
    s->bounds = {2, 2, 6, 6};
    inner->AppendChild(b);
    g->AppendChild(a);
    g->AppendChild(inner);
    g->AppendChild(dynamic);
    g->AppendChild(s);
    // The inner rectangle is computed first because the outer one is built from its members'
    // rectangles.
    compute_group_rect(inner);
    compute_group_rect(g);
    doc->AppendChild(g);
    doc->floating_picture = g;
    // With the flag set, a resize of the document itself would be dropped; here the current object
    // is a group, so the command must still run.
    doc->is_frame_stack = 1;
    canvas_size(true, 1, 2, 3, 4);
    doc->is_frame_stack = 0;
    EXPECT_TRUE(Same(a->bounds, {9, 8, 23, 24}));
    EXPECT_TRUE(Same(b->bounds, {29, 28, 37, 38}));
    EXPECT_TRUE(Same(inner->bounds, b->bounds));
    EXPECT_TRUE(Same(dynamic->bounds, {0, 40, 5, 45}));
    EXPECT_TRUE(Same(s->bounds, {2, 2, 6, 6}));
    // The lowest member is the image in the inner group, whose bottom goes from 34 to 34 + 3 = 37,
    // so the outer rectangle has to be recomputed through the inner one.
    EXPECT_EQ(g->bounds.bottom, 37);
    EXPECT_EQ(doc->width, W);
    undo(false);
    EXPECT_TRUE(Same(a->bounds, {10, 10, 20, 20}));
    EXPECT_TRUE(Same(b->bounds, {30, 30, 34, 34}));
    EXPECT_EQ(g->bounds.bottom, 34);

    auto* t = new text_cruiser;
    t->bounds = {1, 1, 5, 5};
    doc->AppendChild(t);
    for (cruiser* current : std::initializer_list<cruiser*>{s, t}) {
        doc->floating_picture = current;
        gDialogTarget = nullptr;
        gDialogAnswers = true;
        gTyped = {1, 1, 1, 1};
        // The group step came earlier in this test, so the count is compared with its value just
        // before the call and not with zero.
        const int records = Records();
        const auto tokens = RecordedTokens([] { canvas_size(false, 0, 0, 0, 0); });
        EXPECT_TRUE(tokens.empty());
        EXPECT_EQ(gDialogTarget, nullptr);
        EXPECT_EQ(Records(), records);
        EXPECT_TRUE(Same(current->bounds, current == s ? Rect{2, 2, 6, 6} : Rect{1, 1, 5, 5}));
        EXPECT_EQ(doc->width, W);
    }
    doc->floating_picture = nullptr;
}

// The dialog's rule for a layer: a removal that would leave no row or column leaves one, the side
// that removes more giving way; the document and groups are not reduced.
TEST(CanvasSizeDialogRule, ALayerKeepsOneRowAndOneColumn) {
    layer l;
    l.bounds = {0, 0, 10, 8};  // 10 rows, 8 columns
    struct Case {
        CanvasMargins typed, kept;
    };
    // With 10 rows at most 9 may go: -12 and -5 remove 17, so the larger becomes -4. The pair -4
    // and -4 leaves 2 rows and stays as typed. Columns work alike, with growth counted in: 8 + 2 -
    // 20 is below one, so the right margin becomes -9 and 8 + 2 - 9 = 1 remains.
    for (const Case& c : {Case{{-12, 0, -5, 0}, {-4, 0, -5, 0}}, Case{{-12, 0, 0, 0}, {-9, 0, 0, 0}},
                          Case{{-3, 0, -9, 0}, {-3, 0, -6, 0}}, Case{{-4, 0, -4, 0}, {-4, 0, -4, 0}},
                          Case{{0, -8, 0, -1}, {0, -6, 0, -1}}, Case{{0, 2, 0, -20}, {0, 2, 0, -9}}}) {
        CanvasMargins m = c.typed;
        keep_one_row_and_column(&l, &m);
        EXPECT_EQ((std::array<short, 4>{m.top, m.left, m.bottom, m.right}),
                  (std::array<short, 4>{c.kept.top, c.kept.left, c.kept.bottom, c.kept.right}))
            << c.typed.top << " " << c.typed.left << " " << c.typed.bottom << " " << c.typed.right;
    }
    cruiser_group g;
    g.kind = kCruiserGroup;
    g.bounds = l.bounds;
    CanvasMargins m{-12, 0, -5, 0};
    keep_one_row_and_column(&g, &m);
    EXPECT_EQ(m.top, -12);
}

// Crop, Trim and Align: a layer of transparent pixels with an opaque block painted in it.
layer* PaintedLayer(canvas* doc, Rect r, Rect paint, UInt32 colour) {
    // Both rectangles are in document coordinates, so the paint is shifted by the layer's corner
    // when written. In these layers a top byte of FF is clear and 00 is opaque, hence the
    // 0xFF000000 fill and colours such as 0x00123456. An empty paint rectangle writes nothing and
    // leaves the layer clear.
    const short w = short(r.right - r.left), h = short(r.bottom - r.top);
    layer* l = make_picture_scrap(h, w, 0xFF000000);
    l->bounds = r;
    l->origin_h = r.left;
    l->origin_v = r.top;
    std::vector<UInt32> row(size_t(paint.right - paint.left), colour);
    for (short y = paint.top; y < paint.bottom; ++y)
        RIP_pb_put(l->pd, short(y - r.top), short(paint.left - r.left), short(row.size()), row.data());
    doc->AppendChild(l);
    return l;
}

TEST_F(CanvasSizing, TrimCutsALayerToItsPaintAndUndoRestoresIt) {
    // 3 clear rows on top, 2 at the bottom, 5 clear columns on each side.
    layer* l = PaintedLayer(doc, {4, 10, 24, 40}, {7, 15, 22, 35}, 0x00123456);
    doc->floating_picture = l;
    // An annotation from the layer's pixel at document (v 10, h 20) stays over it.
    Annotation a;
    a.src_v = SInt16(10 - l->origin_v), a.src_h = SInt16(20 - l->origin_h);
    a.dst_v = SInt16(30 - l->origin_v), a.dst_h = SInt16(50 - l->origin_h);
    l->annotations.push_back(a);
    // Annotation points are stored relative to the layer's origin. The source starts as (10 - 4,
    // 20 - 10) = (6, 10) and must become (3, 5) when the origin moves to row 7, column 15; adding
    // the current origin gives the same document point both times.
    auto at_document = [&] {
        const Annotation& b = l->annotations.at(0);
        return std::vector<int>{b.src_v + l->origin_v, b.src_h + l->origin_h, b.dst_v + l->origin_v, b.dst_h + l->origin_h};
    };
    const std::vector<int> placed{10, 20, 30, 50};
    trim_btn_proc();
    EXPECT_EQ(at_document(), placed);
    EXPECT_TRUE(Same(l->bounds, {7, 15, 22, 35}));
    EXPECT_EQ(l->width, 20);
    EXPECT_EQ(l->height, 15);
    EXPECT_EQ(Get(l->pd, 0, 0), 0x00123456u);
    EXPECT_EQ(Get(l->pd, 19, 14), 0x00123456u);
    EXPECT_EQ(Records(), 1);
    undo(false);
    EXPECT_TRUE(Same(l->bounds, {4, 10, 24, 40}));
    EXPECT_EQ(l->width, 30);
    EXPECT_EQ(Get(l->pd, 5, 3), 0x00123456u);
    // One column left of the paint must be clear again, showing that undo restored the trimmed
    // border as well as the rectangle.
    EXPECT_EQ(Get(l->pd, 4, 3), 0xFF000000u);
    EXPECT_EQ(at_document(), placed);
    redo();
    EXPECT_TRUE(Same(l->bounds, {7, 15, 22, 35}));
    EXPECT_EQ(at_document(), placed);
    // Redo must move the existing annotation and not add a second one.
    EXPECT_EQ(l->annotations.size(), 1u);
}

TEST_F(CanvasSizing, TrimOfAClearLayerOrAGroupMemberByMember) {
    EXPECT_FALSE(trim_btn_proc()) << "no current layer: nothing to trim";
    layer* clear = PaintedLayer(doc, {0, 0, 10, 10}, {0, 0, 0, 0}, 0);
    doc->floating_picture = clear;
    EXPECT_TRUE(trim_btn_proc()) << "a layer was tried, though it had nothing to give up";
    EXPECT_TRUE(Same(clear->bounds, {0, 0, 10, 10})) << "a wholly transparent layer is left";
    EXPECT_EQ(Records(), 0) << "and no step is left for it";
    // A group of two painted layers: each is trimmed and the group's rectangle follows.
    auto* g = new cruiser_group;
    g->kind = kCruiserGroup;
    layer* a = make_picture_scrap(10, 10, 0xFF000000);
    a->bounds = {10, 10, 20, 20};
    a->origin_h = 10;
    a->origin_v = 10;
    const UInt32 ink = 0x00FF0000;
    Put(a->pd, 2, 3, ink);
    layer* b = make_picture_scrap(10, 10, 0xFF000000);
    b->bounds = {20, 30, 30, 40};
    b->origin_h = 30;
    b->origin_v = 20;
    Put(b->pd, 9, 9, ink);
    g->AppendChild(a);
    g->AppendChild(b);
    // The rectangle is set by hand to the union of the two members. After trimming, each member
    // shrinks to its single inked pixel and the union becomes {13, 12, 30, 40}.
    g->bounds = {10, 10, 30, 40};
    doc->AppendChild(g);
    doc->floating_picture = g;
    trim_btn_proc();
    EXPECT_TRUE(Same(a->bounds, {13, 12, 14, 13}));
    EXPECT_TRUE(Same(b->bounds, {29, 39, 30, 40}));
    EXPECT_TRUE(Same(g->bounds, {13, 12, 30, 40}));
    undo(false);
    EXPECT_TRUE(Same(a->bounds, {10, 10, 20, 20}));
    EXPECT_TRUE(Same(b->bounds, {20, 30, 30, 40}));
}

// The last value sent for each category, whichever of the update hooks sent it. It is not cleared
// between tests, so a check is meaningful only after the call that should have sent the value.
std::map<short, long> gTold;

TEST_F(CanvasSizing, TheCropRectangleCropsAndTheRatioSettingsAreTold) {
    CropServices s;
    s.update_fixed = [](short c, long v) { gTold[c] = v; };
    s.update_short = [](short c, short v) { gTold[c] = v; };
    s.update_bool = [](short c, bool v) { gTold[c] = v; };
    install_crop_services(&s);
    // Ratio parts are 16.16 fixed, so 4 << 16 means 4.0; the scale cancels in the quotient, giving
    // 4 / 3.
    set_crop_ratio_width(4 << 16);
    set_crop_ratio_height(3 << 16);
    EXPECT_DOUBLE_EQ(crop_settings().aspect_ratio, 4.0 / 3.0);
    EXPECT_EQ(gTold[kCropRatioWidthCategory], 4 << 16);
    EXPECT_EQ(gTold[kCropRatioHeightCategory], 3 << 16);
    set_crop_ratio_height(0);
    // The width part is still 4 here, so a zero height makes the whole ratio 1.0 and not 4 divided
    // by 1.
    EXPECT_DOUBLE_EQ(crop_settings().aspect_ratio, 1.0) << "a height part of 0 counts as 1";
    toggle_crop_aspect_ratio(true);
    EXPECT_EQ(gTold[kCropUseRatioCategory], 1);
    toggle_crop_aspect_ratio(false);
    // Puts the ratio back to 1 to 1 with its use switched off, because the settings belong to no
    // document and are not reset by the fixture.
    set_crop_ratio_height(1 << 16);
    set_crop_ratio_width(1 << 16);

    Put(doc->pd, 25, 12, 0xFF0A0B0C);
    crop_info_record* r = create_crop_info(doc);
    ASSERT_NE(r, nullptr);
    *r = crop_info_record{10, 20, 30, 50};
    // The rectangle is {10, 20, 30, 50} in top, left, bottom, right order, so the width told is 50
    // - 20 = 30 and the height 30 - 10 = 20.
    update_crop_info();
    EXPECT_EQ(gTold[kCropWidthCategory], 30);
    EXPECT_EQ(gTold[kCropHeightCategory], 20);
    EXPECT_EQ(gTold[kCropRightCategory], 50);
    apply_crop(doc);
    EXPECT_EQ(doc->width, 30);
    EXPECT_EQ(doc->height, 20);
    // The pixel at (25, 12) moves by the rectangle's corner to (25 - 20, 12 - 10).
    EXPECT_EQ(Get(doc->pd, 5, 2), 0xFF0A0B0Cu);
    EXPECT_TRUE(r->Empty()) << "the rectangle is cleared after the crop";
    apply_crop(doc);  // an empty rectangle changes nothing
    EXPECT_EQ(doc->width, 30);
    EXPECT_EQ(Records(), 1);
    undo(false);
    EXPECT_EQ(doc->width, W);
    destroy_crop_info(doc);
    EXPECT_EQ(doc->crop_info, nullptr);
    // The services are taken out before the local s goes out of scope.
    install_crop_services(nullptr);
}

// A value typed into the crop rectangle's fields moves or sizes the rectangle, held inside the
// document; the fields and the palettes show the rectangle as it then is.
TEST_F(CanvasSizing, TheCropRectanglesFieldsMoveAndSizeItWithinTheDocument) {
    CropServices s;
    s.update_short = [](short c, short v) { gTold[c] = v; };
    install_crop_services(&s);
    // The cases form a chain: each starts from the rectangle the one before it left, so reordering
    // or removing one changes what the later ones should expect.
    struct Case {
        RectField field;
        double typed;
        std::array<int, 4> expected;  // top, left, bottom, right
    };
    // From an empty rectangle: the whole document first.
    const Case cases[] = {
        {kRectFieldWidth, 30, {0, 0, H, 30}},
        {kRectFieldLeft, 12.6, {0, 13, H, 43}},  // whole pixels, the width kept
        {kRectFieldHeight, 20, {0, 13, 20, 43}},
        {kRectFieldTop, 5, {5, 13, 25, 43}},
        {kRectFieldLeft, W - 10, {5, W - 10, 25, W}},  // the width cut at the document's edge
        {kRectFieldLeft, W + 50, {5, W - 1, 25, W}},   // at least one column left inside
        {kRectFieldLeft, -8, {5, 0, 25, 1}},
        {kRectFieldWidth, 0, {5, 0, 25, 1}},    // at least one pixel
        {kRectFieldHeight, 1e6, {5, 0, H, 1}},  // at most to the document's edge
    };
    // A left of 12.6 rounds to 13 and the right edge follows to 13 + 30 = 43. A left of 50 leaves
    // room for 10 columns, so the width is cut to 10. A left of 110 is held at 59 with one column,
    // and -8 is held at 0 while that width of 1 is kept, not the earlier 30.
    for (const Case& c : cases) {
        ASSERT_TRUE(set_crop_rect_field(c.field, long(c.typed * 65536)));
        const crop_info_record* r = crop_info_of(doc);
        ASSERT_NE(r, nullptr);
        const auto [top, left, bottom, right] = c.expected;
        EXPECT_EQ((std::array<int, 4>{r->top, r->left, r->bottom, r->right}), c.expected) << c.field << " " << c.typed;
        EXPECT_EQ(*crop_rect_field(kRectFieldLeft), long(left) << 16);
        EXPECT_EQ(*crop_rect_field(kRectFieldTop), long(top) << 16);
        EXPECT_EQ(*crop_rect_field(kRectFieldWidth), long(right - left) << 16);
        EXPECT_EQ(*crop_rect_field(kRectFieldHeight), long(bottom - top) << 16);
        EXPECT_EQ(gTold[kCropWidthCategory], right - left);
        EXPECT_EQ(gTold[kCropTopCategory], top);
    }
    // The count is one past the last valid field, so it must be refused.
    EXPECT_FALSE(set_crop_rect_field(kRectFieldCount, 0));
    // The fields act on the current document, so clearing it tests the refusal; it is put back
    // before the crop rectangle is destroyed.
    canvas::main_buffer = nullptr;
    EXPECT_FALSE(set_crop_rect_field(kRectFieldLeft, 0)) << "no document";
    canvas::main_buffer = doc;
    destroy_crop_info(doc);
    install_crop_services(nullptr);
}

TEST_F(CanvasSizing, AlignLinesUpTheSelectedLayersByTheirPaint) {
    // Paint 10 pixels inside the first layer's left edge; an odd difference of heights.
    layer* a = PaintedLayer(doc, {2, 0, 12, 20}, {2, 10, 7, 20}, 0x00FF0000);
    layer* b = PaintedLayer(doc, {20, 30, 30, 40}, {20, 30, 30, 40}, 0x0000FF00);
    layer* c = PaintedLayer(doc, {5, 45, 9, 55}, {5, 45, 9, 55}, 0x000000FF);
    layer* unselected = PaintedLayer(doc, {0, 0, 4, 4}, {0, 0, 4, 4}, 0x00FFFFFF);
    for (layer* l : {a, b, c}) l->selected = 1;
    // The horizontal choice comes first, then the vertical. Edges are those of the paint, so the
    // common left is column 10 and not the first layer's own edge at 0.
    align_proc(kAlignLeft, kAlignCentre);
    // The target: left 10 (a's paint), top 2, bottom 30: centre rows 2 + 30.
    Rect p;
    for (layer* l : {a, b, c}) {
        ASSERT_TRUE(compute_minimum_picture_bounds(l, &p));
        EXPECT_EQ(p.left, 10);
        // Top plus bottom is twice the centre, which avoids fractions. The first layer's paint
        // sums to 9, so it would need to move 11.5 rows; it moves 11 and ends at 31, hence the
        // tolerance of 1.
        EXPECT_LE(std::abs(p.top + p.bottom - 32), 1);
    }
    EXPECT_TRUE(Same(a->bounds, {13, 0, 23, 20})) << "a moves by (2 + 30 - 2 - 7) / 2 = 11 rows";
    EXPECT_TRUE(Same(unselected->bounds, {0, 0, 4, 4}));
    // Three layers moved, yet one record covers them, so a single undo returns them all.
    EXPECT_EQ(Records(), 1);
    undo(false);
    EXPECT_TRUE(Same(a->bounds, {2, 0, 12, 20}));
    EXPECT_TRUE(Same(c->bounds, {5, 45, 9, 55}));
    // No movement on either axis still makes a step and marks the document.
    doc->changed = false;
    align_proc(kAlignNone, kAlignNone);
    EXPECT_TRUE(doc->changed);
    EXPECT_TRUE(Same(b->bounds, {20, 30, 30, 40}));
    align_proc(4, 0);  // out of range: nothing
    EXPECT_TRUE(Same(b->bounds, {20, 30, 30, 40}));
    // On the vertical axis kAlignLeft means the top edge. The rightmost paint ends at column 55
    // and the highest starts at row 2, so those are the targets.
    align_proc(kAlignRight, kAlignLeft);
    EXPECT_EQ(b->bounds.right, 55);
    EXPECT_EQ(c->bounds.top, 2);
}

TEST_F(CanvasSizing, AlignTokensRoundTripAndBadOnesAreRefused) {
    EXPECT_EQ(round_trip_script_line(proc_align, kAlignToken, "align h_just 2 v_just 0"), "align h_just 2 v_just 0\n");
    for (const char* line : {"align h_just 4 v_just 0", "align h_just 1", "align v_just 1 h_just 1",
                             "align h_just -1 v_just 3"})
        EXPECT_EQ(round_trip_script_line(proc_align, kAlignToken, line), "(refused)") << line;
    layer* l = PaintedLayer(doc, {20, 30, 30, 40}, {20, 30, 30, 40}, 0x0000FF00);
    layer* m = PaintedLayer(doc, {0, 0, 4, 4}, {0, 0, 4, 4}, 0x0000FF00);
    l->selected = m->selected = 1;
    // The value 0 aligns left and 3 leaves the axis alone: the first layer moves from column 30 to
    // the second one's column 0 and stays at row 20.
    EXPECT_TRUE(play_script_line(proc_align, kAlignToken, "align h_just 0 v_just 3", nullptr));
    EXPECT_EQ(l->bounds.left, 0);
    EXPECT_EQ(l->bounds.top, 20);
}

}  // namespace
