#include <gtest/gtest.h>

#include "document/view/DrawPicture.h"
#include "window/display/LiveEditAreaFixture.h"
#include "window/document/EditWindow.h"
#include "window/document/Zoom.h"

namespace {

constexpr UInt32 kSentinel = 0x00123456;

class EditAreaControl : public LiveEditArea {
protected:
    void SetUp() override {
        LiveEditArea::SetUp();
        EditWindowServices w;
        w.draw_abortable = [] { return true; };
        install_edit_window_services(&w);
    }
    void TearDown() override {
        install_edit_window_services(nullptr);
        LiveEditArea::TearDown();
    }
    // A document with a red band of rows and a blue band of columns, drawn.
    void OpenStriped() {
        Open(300, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                if (y >= 20 && y < 40) Put(doc->pd, y, x, 0x00FF0000);
                if (x >= 50 && x < 60) Put(doc->pd, y, x, 0x000000FF);
            }
        Rect all{0, 0, 415, 615};
        InvalWindowRect(window, &all);
        Settle();
    }
    // The document's pixel that the window point shows.
    UInt32 DocumentAt(short h, short v) {
        const Point w{v, h};
        Point p;
        area->window_point_to_picture_point(&w, &p);
        return Get(doc->pd, p.v, p.h) & 0x00FFFFFF;
    }
    static bool In(const Rect& r, short h, short v) {
        return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
    }
};

}  // namespace

TEST_F(EditAreaControl, AnUpdateRedrawsExactlyTheInvalidRegionFromTheDocument) {
    OpenStriped();
    const Rect image = doc->image_rect;
    ASSERT_FALSE(EmptyRect(&image));
    EXPECT_FALSE(UpdatePending());
    FillPort(kSentinel);
    const Rect r{short(image.top + 10), short(image.left + 30), short(image.top + 60),
                 short(image.left + 90)};
    InvalWindowRect(window, &r);
    Settle();
    EXPECT_FALSE(UpdatePending());
    int checked = 0, stripes = 0;
    for (short v = 0; v < 415; v += 3)
        for (short h = 0; h < 615; h += 3) {
            if (In(r, h, v)) {
                ASSERT_EQ(PortPixel(h, v), DocumentAt(h, v)) << h << "," << v;
                stripes += DocumentAt(h, v) != 0x00FFFFFF;
                ++checked;
            } else {
                ASSERT_EQ(PortPixel(h, v), kSentinel) << h << "," << v;
            }
        }
    EXPECT_GT(checked, 100);
    EXPECT_GT(stripes, 10);  // the bands were in it
}

TEST_F(EditAreaControl, AnInterruptedRedrawLeavesTheRestInvalidAndFinishesLater) {
    OpenStriped();
    FillPort(kSentinel);
    Rect all{0, 0, 400, 600};
    InvalWindowRect(window, &all);
    // A press waits on the desktop: the redraw gives way to it.
    Mouse(kEventMouseDown, 1000, 900);
    Mouse(kEventMouseUp, 1000, 900);
    EventRecord e;
    EXPECT_FALSE(WaitNextEvent(updateMask, &e, 0, nullptr));
    EXPECT_TRUE(UpdatePending());
    const Rect image = doc->image_rect;
    int undrawn = 0;
    for (short v = image.top; v < image.bottom; v += 5)
        for (short h = image.left; h < image.right; h += 5) undrawn += PortPixel(h, v) == kSentinel;
    EXPECT_GT(undrawn, 0);
    // The input taken, the next update draws the rest.
    ASSERT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));
    Settle();
    EXPECT_FALSE(UpdatePending());
    for (short v = image.top; v < image.bottom; v += 5)
        for (short h = image.left; h < image.right; h += 5)
            ASSERT_EQ(PortPixel(h, v), DocumentAt(h, v)) << h << "," << v;
}

// While the rulers are shown their bands lie over the top and left of the image area: a redraw
// of the picture, whole or in part, draws beside them and never over them.
TEST_F(EditAreaControl, ThePictureIsNotDrawnOverTheRulers) {
    Open(1200, 900);  // larger than the view: the image area is the whole view
    ASSERT_EQ(doc->image_rect.top, 0);
    ASSERT_EQ(doc->image_rect.left, 0);
    static bool rulers;
    ZoomServices z;
    z.rulers_shown = [](const LmvrEditArea&) { return rulers; };
    install_zoom_services(&z);
    const Point corner{5, 5}, far{120, 120};
    for (bool shown : {true, false})
        for (bool whole : {true, false}) {
            rulers = shown;
            FillPort(kSentinel);
            Point a, b;
            area->window_point_to_picture_point(&corner, &a);
            area->window_point_to_picture_point(&far, &b);
            Rect r{a.v, a.h, b.v, b.h};
            draw_picture(doc, whole ? nullptr : &r, nullptr);
            const char* what = whole ? "whole" : "part";
            EXPECT_EQ(PortPixel(100, 5), shown ? kSentinel : DocumentAt(100, 5)) << what;
            EXPECT_EQ(PortPixel(5, 100), shown ? kSentinel : DocumentAt(5, 100)) << what;
            EXPECT_EQ(PortPixel(100, 100), DocumentAt(100, 100)) << what;
        }
    install_zoom_services(nullptr);
}
