#include "document/compositing/CompositeServices.h"
#include "document/pictures/DisplayBuffers.h"
#include "platform/qd/QDRegions.h"
#include "window/document/EditWindow.h"
#include "window/document/ViewFixture.h"

namespace {

bool g_input_pending = false;
bool g_abortable = true;

class EditWindowRedraw : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        DocumentServices d{};
        d.event_avail = [](UInt16, EventRecord* e) {
            *e = EventRecord{};
            e->what = mouseDown;
            return g_input_pending;
        };
        install_document_services(&d);
        CompositeServices c{};
        c.edit_area_canvas = [](const LmvrEditArea& a) { return a.GetCanvas(); };
        c.window_port = [](canvas* doc) { return GetWindowPort(doc->window); };
        install_composite_services(&c);
        EditWindowServices w;
        w.draw_abortable = [] { return g_abortable; };
        install_edit_window_services(&w);
    }
    void TearDown() override {
        install_edit_window_services(nullptr);
        install_composite_services(nullptr);
        deinitializeDisplayCode();
        g_input_pending = false;
        g_abortable = true;
        ViewTest::TearDown();
    }
    static bool Pending(WindowRef w) {
        RgnHandle r = NewRgn();
        GetWindowRegion(w, kWindowUpdateRgn, r);
        const bool pending = !EmptyRgn(r);
        DisposeRgn(r);
        return pending;
    }
};

TEST_F(EditWindowRedraw, InputCutsTheRedrawShortAndLeavesTheRestInvalid) {
    Shown& s = Show(300, 200);
    Validate(s.window);
    EXPECT_TRUE(update_canvas(*s.area));
    EXPECT_FALSE(Pending(s.window));
    g_input_pending = true;
    EXPECT_FALSE(update_canvas(*s.area));
    EXPECT_TRUE(Pending(s.window));  // drawn again by a later update
    // A tool that will not be interrupted has the picture drawn whole.
    Validate(s.window);
    g_abortable = false;
    EXPECT_TRUE(update_canvas(*s.area));
    EXPECT_FALSE(Pending(s.window));
    // The input gone, the later update finishes.
    g_abortable = true;
    g_input_pending = false;
    EXPECT_TRUE(update_canvas(*s.area));
}

}  // namespace
