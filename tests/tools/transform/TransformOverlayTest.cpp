// The transform tool's handle overlay: a transparent window over its document window's content
// in one group with it, drawing the outline and its handles and letting clicks through.
#include <gtest/gtest.h>

#include "editing/transform/TransformHandles.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "tools/transform/TransformOverlay.h"
#include "window/document/ViewFixture.h"

namespace {

class TransformOverlay : public ViewTest {
protected:
    // Handles pending update and activate events until none is left. BeginUpdate clears the
    // window's update region; without it the same update event would be reported again and the
    // loop would not end.
    static void Settle() {
        EventRecord e;
        while (GetNextEvent(updateMask | activMask, &e))
            if (e.what == updateEvt) {
                BeginUpdate(reinterpret_cast<WindowRef>(e.message));
                EndUpdate(reinterpret_cast<WindowRef>(e.message));
            }
    }
    // The top byte of the 32-bit pixel, 0 where the overlay is clear. The point is in the overlay
    // window's own coordinates.
    static UInt32 Alpha(WindowRef w, Point p) {
        return GetPixel32(*GetPortPixMap(GetWindowPort(w)), p.h, p.v) >> 24;
    }
};

TEST_F(TransformOverlay, ShowsTheOutlineOverItsWindowAndLetsClicksThrough) {
    Shown& s = Show(300, 200);
    LmvrEditArea::SetCurrent(s.area);
    CHandles h;
    h.Init(Rect{20, 30, 120, 230});
    CTransformOverlay o;

    h.setActive(false);
    o.DrawOverlay(s.area, s.area, h);
    EXPECT_EQ(o.Window(), nullptr) << "not while the handles are inactive";
    h.setActive(true);
    Shown& other = Show(100, 100, 800, 50);
    o.DrawOverlay(other.area, s.area, h);
    EXPECT_EQ(o.Window(), nullptr) << "not for another edit area";

    o.DrawOverlay(s.area, s.area, h);
    WindowRef w = o.Window();
    ASSERT_NE(w, nullptr);
    WindowClass cls;
    GetWindowClass(w, &cls);
    EXPECT_EQ(cls, kOverlayWindowClass);
    Rect content, doc;
    GetWindowBounds(w, kWindowContentRgn, &content);
    GetWindowBounds(s.window, kWindowContentRgn, &doc);
    EXPECT_EQ(content.left, doc.left);
    EXPECT_EQ(content.top, doc.top);
    EXPECT_EQ(content.right, doc.right - kScrollBarBand) << "the scroll bars stay uncovered";
    EXPECT_EQ(GetWindowGroup(w), GetWindowGroup(s.window));

    Settle();
    // Index 0 is a corner handle and index 4 the pivot in the list of drawn points.
    const Point corner = o.Points()[0], centre = o.Points()[4];
    EXPECT_GT(Alpha(w, corner), 0u) << "a corner handle is drawn";
    EXPECT_GT(Alpha(w, centre), 0u) << "so is the pivot";
    // Halfway between corner and pivot, then 7 pixels right: inside the outline but away from both
    // handles.
    const Point inside{short((corner.v + centre.v) / 2), short((corner.h + centre.h) / 2 + 7)};
    EXPECT_EQ(Alpha(w, inside), 0u) << "the rest is clear";

    // A click on a drawn handle still reaches the document window.
    Point global = corner;
    // LocalToGlobal converts from the current port, so the document window's port must be set
    // first. The corner fits it because both windows' contents start at the same place, as checked
    // above.
    SetPortWindowPort(s.window);
    LocalToGlobal(&global);
    WindowRef hit = nullptr;
    FindWindow(global, &hit);
    EXPECT_EQ(hit, s.window);

    // Moving the outline redraws the same window; moving the document window takes it along.
    h.MoveTo(CHandles::CNode(150, 90));
    o.DrawOverlay(s.area, s.area, h);
    EXPECT_EQ(o.Window(), w);
    // DrawOverlay is not called after the move, so the new position can only come from the shared
    // window group.
    MoveWindow(s.window, 200, 120, false);
    GetWindowBounds(w, kWindowContentRgn, &content);
    EXPECT_EQ(content.left, 200);
    EXPECT_EQ(content.top, 120);

    o.Dispose();
    // A second Dispose with no window left must be accepted, and the document window must still
    // have a group afterwards.
    o.Dispose();
    EXPECT_EQ(o.Window(), nullptr);
    EXPECT_NE(GetWindowGroup(s.window), nullptr);
}

}  // namespace
