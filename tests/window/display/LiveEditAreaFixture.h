// A document in a window with the standard handler and its edit area as a live control, on a
// clean window and event manager with a stopped clock: input is fed as the screen feeds it.
#pragma once

#include "document/DocumentFixture.h"
#include "document/compositing/CompositeServices.h"
#include "document/pictures/DisplayBuffers.h"
#include "platform/events/EventInput.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/EventTesting.h"
#include "tests/support/platform/TickClock.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "window/display/MacEditArea.h"
#include "window/objects/WindowObjects.h"

class LiveEditArea : public DocumentTest {
protected:
    // The content of the window is at (kLeft, kTop) global, 615 x 415; the control covers the
    // 600 x 400 beside the scroll-bar bands.
    static constexpr short kLeft = 100, kTop = 50;

    void SetUp() override {
        DocumentTest::SetUp();
        WMResetForTests();
        TestResetEvents();
        TestSetTickCount(1000);
        SetScreenSize(1280, 1024, 20);
        SetPort(nullptr);
        DocumentServices d{};
        d.event_avail = [](UInt16 mask, EventRecord* e) -> bool { return EventAvail(mask, e); };
        install_document_services(&d);
        CompositeServices c{};
        install_edit_area_composite_services(c);
        install_composite_services(&c);
    }
    void TearDown() override {
        Close();
        install_composite_services(nullptr);
        deinitializeDisplayCode();
        WMResetForTests();
        TestResetEvents();
        TestUseRealClock();
        DocumentTest::TearDown();
    }

    // The window, its edit area and the document go. A fixture that takes services away in its
    // own TearDown closes them first: the area hands its brush ghost back through the services
    // that made it.
    void Close() {
        if (!window) return;
        attach_object(window, nullptr);
        delete object;
        object = nullptr;
        LmvrEditArea::SetCurrent(nullptr);
        delete area;
        area = nullptr;
        DisposeWindow(window);
        window = nullptr;
        if (canvas::main_buffer == doc) canvas::main_buffer = nullptr;
        dispose_picture(doc);
        doc = nullptr;
    }

    struct Object : WindowObject {
        explicit Object(canvas* c) : WindowObject(kWindowObjectEditWindow), doc(c) {}
        canvas* document() const override { return doc; }
        canvas* doc;
    };

    void Open(short width, short height) {
        doc = make_picture(height, width, "/tmp/live.lmv", 0x00FFFFFF, false);
        const Rect content{kTop, kLeft, short(kTop + 415), short(kLeft + 615)};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass,
                                  kWindowStandardDocumentAttributes |
                                      kWindowStandardHandlerAttribute,
                                  &content, &window),
                  noErr);
        ShowWindow(window);
        area = new LmvrMacEditArea(TKVRect{0, 0, 600, 400}, *doc, window, false);
        object = new Object(doc);
        attach_object(window, object);
        area->Create();
        LmvrEditArea::SetCurrent(area);
        canvas::main_buffer = doc;
        Settle();
    }
    // Lets everything pending happen: activation, updates drawn by the control.
    static void Settle() {
        EventRecord e;
        while (WaitNextEvent(everyEvent, &e, 0, nullptr)) {
        }
    }
    static void Mouse(UInt32 kind, short h, short v, UInt32 mods = 0) {
        FeedMouse(kind, h, v, mods);
    }
    UInt32 PortPixel(short h, short v) const {
        const PixMap& pm = **GetPortPixMap(GetWindowPort(window));
        const auto* row = reinterpret_cast<const UInt32*>(
            pm.baseAddr + SInt64(v) * (pm.rowBytes & kPixMapRowBytesMask));
        return row[h] & 0x00FFFFFF;
    }
    void FillPort(UInt32 value) {
        const PixMap& pm = **GetPortPixMap(GetWindowPort(window));
        for (short v = 0; v < 415; ++v) {
            auto* row = reinterpret_cast<UInt32*>(pm.baseAddr +
                                                  SInt64(v) * (pm.rowBytes & kPixMapRowBytesMask));
            for (short h = 0; h < 615; ++h) row[h] = value;
        }
    }
    bool UpdatePending() const {
        RgnHandle r = NewRgn();
        GetWindowRegion(window, kWindowUpdateRgn, r);
        const bool pending = !EmptyRgn(r);
        DisposeRgn(r);
        return pending;
    }

    canvas* doc = nullptr;
    WindowRef window = nullptr;
    LmvrMacEditArea* area = nullptr;
    Object* object = nullptr;
};
