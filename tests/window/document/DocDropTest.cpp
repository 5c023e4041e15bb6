// Pictures dragged from one document window onto another become layers there; drags the window
// cannot take whole are refused and change nothing.
#include "window/document/DocDrop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/undo/UndoPerform.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDPictures.h"
#include "tests/support/platform/DragScript.h"
#include "window/frame/FrameFixture.h"

namespace {

// The top byte is zero because the layer's pixel is later read back and compared whole with this
// value.
constexpr UInt32 kRed = 0x00C83228;
constexpr FlavorType kText = FOUR_CHAR_CODE("TEXT");

// Kept at file scope because the service that counts drops is a lambda without captures and cannot
// reach the fixture. SetUp zeroes it for each test.
int g_dropped = 0;

class DocDrop : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // Starts from the services already installed and replaces one entry, so the other window
        // services stay as they were.
        DocWindowServices w = doc_window_services();
        g_dropped = 0;
        w.layer_dropped = [](canvas*) { ++g_dropped; };
        install_doc_window_services(&w);
        from = NewDocument(200, 150);
        to = NewDocument(300, 200);
        ASSERT_TRUE(from && to);
        // Drops are aimed by global point, so the two windows are set apart, their left edges 460
        // pixels from each other.
        MoveWindow(from->window, 40, 80, false);
        MoveWindow(to->window, 500, 80, false);
    }
    // A picture of w × h pixels of one colour, as the bytes that travel.
    static std::string Picture(short w, short h) {
        std::vector<UInt32> px(size_t(w) * size_t(h), kRed);
        PicHandle p = PictureOfPixels(px.data(), h, w);
        EXPECT_NE(p, nullptr);
        // The length comes from the handle, and the bytes are copied into the string before
        // KillPicture frees them.
        std::string bytes(reinterpret_cast<const char*>(*p), size_t(GetHandleSize(reinterpret_cast<Handle>(p))));
        KillPicture(p);
        return bytes;
    }
    static Point Centre(canvas* c) {
        // A Point is initialised with v before h, so the vertical middle comes first.
        const Rect r = Content(c->window);
        return Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)};
    }
    // Items, each a list of flavours, dragged from the middle of one window to the other's.
    static OSErr Drag(const std::vector<std::vector<std::pair<FlavorType, std::string>>>& items, canvas* start,
                      canvas* end) {
        DragRef drag = nullptr;
        NewDrag(&drag);
        // One reference per inner list makes its flavours alternatives of the same item; a new
        // list starts a new item.
        DragItemRef ref = 1;
        for (const auto& item : items) {
            for (const auto& [type, bytes] : item) AddDragItemFlavor(drag, ref, type, bytes.data(), Size(bytes.size()), 0);
            ++ref;
        }
        const Point a = Centre(start), b = Centre(end);
        // The pointer first moves five pixels each way from the press, then goes to the middle of
        // the target window.
        const OSErr err = TrackDragThrough(drag, a, {Point{short(a.v + 5), short(a.h + 5)}, b},
                                           [](UInt32 kind, short h, short v) { Mouse(kind, h, v); });
        DisposeDrag(drag);
        return err;
    }
    static long Count(canvas* c) { return countqueue(&c->children); }
    // New layers join at the tail, so the queue's backward link gives the latest one. Check Count
    // first, as an empty queue has no child to convert.
    static cruiser* Top(canvas* c) { return cruiser::FromLink(c->children.previous); }
    canvas* from = nullptr;
    canvas* to = nullptr;
};

}  // namespace

TEST_F(DocDrop, APictureFromAnotherWindowBecomesALayerCentredOnTheDropWithOneUndoStep) {
    EXPECT_EQ(Drag({{{kPictureFlavor, Picture(41, 30)}}}, from, to), noErr);
    ASSERT_EQ(Count(to), 1);
    EXPECT_EQ(Count(from), 0);
    auto* l = dynamic_cast<layer*>(Top(to));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(to->floating_picture, l);
    EXPECT_TRUE(l->selected);
    EXPECT_EQ(l->bounds.right - l->bounds.left, 41);
    EXPECT_EQ(l->bounds.bottom - l->bounds.top, 30);
    // Centred on the picture point under the release, halves truncated.
    Point local = Centre(to), p{0, 0};
    // GlobalToLocal converts through the current port, so the target window's port must be set
    // first.
    SetPortWindowPort(to->window);
    GlobalToLocal(&local);
    to->edit_area->window_point_to_picture_point(&local, &p);
    // With a width of 41, 41 / 2 gives 20, so the layer runs from p.h - 20 to p.h + 21; the height
    // of 30 gives 15.
    EXPECT_EQ(l->bounds.left, p.h - 20);
    EXPECT_EQ(l->bounds.top, p.v - 15);
    UInt32 px = 0;
    // Bounds are in document coordinates while the layer's pixels count from its origin, so the
    // origin is subtracted. The sample lies three pixels inside the corner, row before column.
    RIP_pb_get(l->pd, short(l->bounds.top - l->origin_v + 3), short(l->bounds.left - l->origin_h + 3), 1, &px);
    EXPECT_EQ(px, kRed);
    EXPECT_TRUE(to->changed);
    EXPECT_EQ(g_dropped, 1);
    EXPECT_EQ(countqueue(&to->undo_queue), 1);
    // undo is not passed a document, so the target is made the main buffer beforehand.
    canvas::main_buffer = to;
    undo(false);
    EXPECT_EQ(Count(to), 0);

    // Two picture items, two layers, each its own step.
    EXPECT_EQ(Drag({{{kPictureFlavor, Picture(8, 8)}}, {{kPictureFlavor, Picture(9, 9)}}}, from, to), noErr);
    EXPECT_EQ(Count(to), 2);
    // Items are taken in drag order, which leaves the second one, 9 wide, on top.
    EXPECT_EQ(Top(to)->bounds.right - Top(to)->bounds.left, 9);
}

TEST_F(DocDrop, DragsTheWindowCannotTakeWholeAreRefusedAndChangeNothing) {
    const std::string pict = Picture(10, 10);
    struct Case {
        const char* what;
        std::vector<std::vector<std::pair<FlavorType, std::string>>> items;
        // When true the drag starts in the target window itself, so source and destination are the
        // same document.
        bool back_home;
    };
    // A picture begins with a two-byte size and then its frame as top, left, bottom, right.
    // Keeping six bytes cuts the frame off before bottom; replacing four bytes at offset 6 changes
    // only bottom and right. In the first case the picture alone would be accepted, but the text
    // item makes the whole drag fail.
    const Case cases[] = {
        {"a picture with a text item", {{{kPictureFlavor, pict}}, {{kText, "hello"}}}, false},
        {"text alone", {{{kText, "hello"}}}, false},
        {"a picture dropped on its own window", {{{kPictureFlavor, pict}}}, true},
        {"a damaged picture", {{{kPictureFlavor, pict.substr(0, 6)}}}, false},
        {"a picture too large", {{{kPictureFlavor, std::string(pict).replace(6, 4, "\x01\x10\x01\x10")}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Drag(c.items, c.back_home ? to : from, to), dragNotAcceptedErr);
        EXPECT_EQ(Count(to), 0);
        EXPECT_EQ(countqueue(&to->undo_queue), 0);
    }
    // The counter is not reset between cases, so one check after the loop covers them all.
    EXPECT_EQ(g_dropped, 0);
}

TEST_F(DocDrop, ScoreCardPalettesTakeOnlyLayerDrags) {
    struct Case {
        std::vector<FlavorType> first_item;
        OSErr answer;
    };
    // The layer flavour is accepted even when listed second in its item; a picture flavour alone
    // is not enough.
    const Case cases[] = {{{kLayerFlavor}, noErr}, {{kPictureFlavor, kLayerFlavor}, noErr}, {{kPictureFlavor}, badDragFlavorErr}};
    for (const Case& c : cases) {
        DragRef drag = nullptr;
        NewDrag(&drag);
        for (FlavorType t : c.first_item) AddDragItemFlavor(drag, 7, t, "x", 1, 0);
        EXPECT_EQ(FloaterPalReceiveDropHandler(nullptr, nullptr, drag), c.answer);
        // Tracking reports no error even for the drag that the receive handler turns down.
        EXPECT_EQ(FloaterPalTrackingHandler(kDragTrackingInWindow, nullptr, nullptr, drag), noErr);
        DisposeDrag(drag);
    }
}
