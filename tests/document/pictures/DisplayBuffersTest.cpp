/*
 * Exercises the helpers behind a document's screen redraw: rectangle maths, the check for pending
 * input, borrowed tile buffers, pixmaps and the border around a picture. Program services are
 * replaced by callbacks set in a DocumentServices and installed before the helper runs. GiveWay's
 * callbacks work on namespace-scope state, so a test steers the redraw check by filling gEvents
 * and setting gTool.
 */
#include <deque>

#include "document/DocumentFixture.h"
#include "document/pictures/DisplayBuffers.h"

namespace {

using DisplayBuffers = DocumentTest;

TEST_F(DisplayBuffers, OrientSortsByRowThenColumn) {
    // Corners are column, row pairs: (5,1) (1,1) (0,3) (2,0) become (2,0) (1,1) (5,1) (0,3). The
    // row decides, and the column settles the tie in row 1.
    const SInt32 src[8] = {5, 1, 1, 1, 0, 3, 2, 0};
    SInt32 dst[8];
    OrientRect4(src, dst);
    const SInt32 want[8] = {2, 0, 1, 1, 5, 1, 0, 3};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], want[i]) << i;
    long_rect r;
    longrect4Bounds(src, &r);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 3);
    EXPECT_EQ(r.right, 5);
}

TEST_F(DisplayBuffers, AreaAverageBlockSizeFollowsTheZoom) {
    struct Case {
        double zoom;
        int block;
    } cases[] = {{0.5, 2}, {0.75, 5}, {0.6, 3}, {0.05, 16}, {1.0, 0}, {2.0, 0}, {0.25, 4}};
    // Zoom goes in as 16.16 fixed point, so 0.5 is 32768. At 0.05 twenty picture pixels share one
    // screen pixel, yet the block stops at 16.
    for (const Case& k : cases)
        EXPECT_EQ(areaav_block_size(long(k.zoom * 65536)), k.block) << k.zoom;
    EXPECT_EQ(areaav_block_size(0), 0);
}

TEST_F(DisplayBuffers, RedrawSnapsToWholeBlocksOnlyWithTheFilterOn) {
    Rect r{7, 7, 13, 13};
    adjust_rect_for_areaav(r, long(0.75 * 65536));
    EXPECT_EQ(r.top, 7);  // filter off: unchanged
    DocumentServices s{};
    s.area_average_on = [] { return true; };
    install_document_services(&s);
    // The block is 5 at this zoom, so the rectangle grows outward: 7 goes down to 5 and 13 up to
    // 15.
    adjust_rect_for_areaav(r, long(0.75 * 65536));
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.bottom, 15);
    EXPECT_EQ(r.right, 15);
    Rect same{7, 7, 13, 13};
    adjust_rect_for_areaav(same, 0x10000);
    EXPECT_EQ(same.bottom, 13);
}

// A pending-event queue for the redraw's give-way test.
std::deque<EventRecord> gEvents;
short gTool = 1;

class GiveWay : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        gEvents.clear();
        gTool = 1;
        DocumentServices s{};
        s.event_avail = [](UInt16 mask, EventRecord* e) {
            for (const EventRecord& r : gEvents)
                if (mask & (1 << r.what)) {
                    *e = r;
                    return true;
                }
            return false;
        };
        // Removes the first match and returns at once, because erase invalidates the iterator. Two
        // queued spaces therefore need two calls.
        s.flush_event = [](UInt16 mask) {
            for (auto it = gEvents.begin(); it != gEvents.end(); ++it)
                if (mask & (1 << it->what)) {
                    gEvents.erase(it);
                    return;
                }
        };
        s.current_tool = [] { return gTool; };
        install_document_services(&s);
    }
    static EventRecord Key(char ch) {
        // The cast through UInt8 keeps a character above 127 from spreading its sign into the
        // upper bytes.
        return EventRecord{keyDown, UInt32(UInt8(ch)), 0, {0, 0}, 0};
    }
};

TEST_F(GiveWay, SpaceBarDoesNotStopARedrawButOtherInputDoes) {
    EXPECT_FALSE(test_view_abort());
    gEvents = {Key(' '), Key(' ')};
    EXPECT_FALSE(test_view_abort());
    EXPECT_TRUE(gEvents.empty());  // the spaces were taken
    // A leading space must not hide the key queued behind it.
    gEvents = {Key(' '), Key('a')};
    EXPECT_TRUE(test_view_abort());
    gEvents = {EventRecord{mouseDown, 0, 0, {0, 0}, 0}};
    EXPECT_TRUE(test_view_abort());
}

TEST_F(GiveWay, SpaceTypedIntoATextLayerStopsIt) {
    canvas* c = Current(10, 10);
    auto* t = new text_cruiser;
    c->AppendChild(t);
    c->floating_picture = t;
    gTool = kTextTool;
    gEvents = {Key(' ')};
    EXPECT_TRUE(test_view_abort());
    gTool = 1;
    EXPECT_FALSE(test_view_abort());
    dispose_picture(c);
}

TEST_F(DisplayBuffers, BorrowedTilesGoBackToThePool) {
    const int locked = pool->locked_tiles();
    CBufferGuard& g = CBufferGuard::aguard;
    g.CreateBuffers();
    ASSERT_NE(g.buffer_1, nullptr);
    ASSERT_NE(g.buffer_2, nullptr);
    UInt8* first = g.buffer_1;
    g.CreateBuffers();  // present buffers are kept
    EXPECT_EQ(g.buffer_1, first);
    EXPECT_EQ(pool->locked_tiles(), locked + 2);
    // A third tile, held outside the guard; the locked count returns to its start only if this one
    // is given back too.
    wet_tile = RIP_grab_tile();
    deinitializeDisplayCode();
    EXPECT_EQ(g.tile_1, nullptr);
    EXPECT_EQ(g.buffer_2, nullptr);
    EXPECT_EQ(wet_tile, nullptr);
    EXPECT_EQ(pool->locked_tiles(), locked);
}

TEST_F(DisplayBuffers, PictureInitNeedsBothPixmaps) {
    EXPECT_FALSE(picture_init());
    // Static, so the captureless callbacks can reach it and the global pixmap pointers never
    // outlive it.
    static PixMap* fake = nullptr;
    DocumentServices s{};
    s.make_pixmap = [](short, short) { return &fake; };
    s.make_empty_pixmap = []() { return &fake; };
    install_document_services(&s);
    EXPECT_TRUE(picture_init());
    EXPECT_EQ(tr_pixmap, &fake);
    tr_pixmap = redraw_pixmap = nullptr;
}

TEST_F(DisplayBuffers, GreyBorderCoversOnlyTheSpareArea) {
    layer* l = make_picture_scrap(100, 130, 0);
    window_background_color = 0x00808080;
    gray_border(l);
    EXPECT_EQ(Get(l->pd, 99, 129), 0u);
    // Column 130 is the first past the picture, and row 239 the last of its 240-pixel tile. The
    // colour's zero top byte comes out as 0xFF.
    EXPECT_EQ(Get(l->pd, 99, 130), 0xFF808080u);
    EXPECT_EQ(Get(l->pd, 239, 0), 0xFF808080u);
    dispose_picture_scrap(l);
}

}  // namespace
