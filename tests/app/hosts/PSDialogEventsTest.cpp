// A property-list plug-in that holds its own dialog open passes the events it does not take to
// the host's event procedure: a document window uncovered behind the dialog draws through its
// window object, and an activation reaches the object too.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/hosts/PluginsHost.h"
#include "platform/events/Events.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/MacWindows.h"
#include "plugins/host/PSHostProcs.h"
#include "window/objects/WindowObjects.h"

namespace {

class Counted : public WindowObject {
public:
    Counted() : WindowObject(kWindowKindBits) {}
    void draw(EventRecord*) override { ++drawn; }
    void activate_event(EventRecord* e) override {
        activated += (e->modifiers & activeFlag) ? 1 : 0;
    }
    int drawn = 0, activated = 0;
};

TEST(PSDialogEvents, AWindowUncoveredBehindAPluginsDialogDrawsThroughItsObject) {
    const ps_host_services kept = ps_services();
    install_ps_plugin_services();
    const Rect document_bounds{60, 40, 300, 400}, dialog_bounds{100, 100, 200, 300};
    WindowRef document = nullptr, dialog = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &document_bounds, &document), noErr);
    ASSERT_EQ(CreateNewWindow(kMovableModalWindowClass, 0, &dialog_bounds, &dialog), noErr);
    Counted object;
    attach_object(document, &object);
    ShowWindow(document);
    ShowWindow(dialog);
    // The dialog moves off the part of the document it covered: that part needs drawing.
    MoveWindow(dialog, 500, 500, false);
    RgnHandle waiting = NewRgn();
    GetWindowRegion(document, kWindowUpdateRgn, waiting);
    EXPECT_FALSE(EmptyRgn(waiting));

    // The plug-in's dialog loop hands the update on, as the interface asks of it.
    EventRecord update{};
    update.what = updateEvt;
    update.message = long(uintptr_t(document));
    PSProcessEventProc process = NewProcessEventProc();
    ASSERT_NE(process, nullptr);
    process(&update);
    EXPECT_EQ(object.drawn, 1);
    GetWindowRegion(document, kWindowUpdateRgn, waiting);
    EXPECT_TRUE(EmptyRgn(waiting));
    EventRecord activate{};
    activate.what = activateEvt;
    activate.message = long(uintptr_t(document));
    activate.modifiers = activeFlag;
    process(&activate);
    EXPECT_EQ(object.activated, 1);

    DisposeRgn(waiting);
    attach_object(document, nullptr);
    DisposeWindow(dialog);
    DisposeWindow(document);
    ps_services() = kept;
}

}  // namespace
