// Documents made with their windows on a clean window manager and event queue, with the tool's
// keys and the closing questions recorded.
#pragma once

#include <string>
#include <vector>

#include "document/DocumentFixture.h"
#include "platform/events/EventInput.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/TickClock.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "window/display/Monitors.h"
#include "window/document/DocEvent.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/frame/DocControls.h"
#include "window/frame/DocWindow.h"
#include "window/objects/WindowObjects.h"

// Wraps each test in a fresh window manager, event queue and clock, and records what the document
// windows call back into. The callbacks are lambdas without captures, so they find the running
// test through frame_current, which is set before the services are installed and cleared after
// they are removed. Key calls are kept as 'D' for down and 'U' for up. A test steers the answers
// through let_close and modal.
class FrameTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        WMResetForTests();
        TestResetEvents();
        TestSetTickCount(1000);
        SetScreenSize(1280, 1024, 22);
        SetPort(nullptr);
        Monitors::instance().recalculate();
        untitled_index = 1;
        TestResetAllocationFailures();
        frame_current = this;
        DocWindowServices w{};
        w.key = [](const DocEvent&, bool down) { frame_current->keys.push_back(down ? 'D' : 'U'); };
        w.in_modal_menu_state = [] { return frame_current->modal; };
        w.test_changes = [](canvas*) {
            ++frame_current->cautions;
            return frame_current->let_close;
        };
        w.record_close = [](bool, const TKVStringUTF8& name) {
            frame_current->closed.push_back(name.StrGet());
        };
        install_doc_window_services(&w);
        DocumentCreationServices c{};
        c.stop_alert = [](short n) {
            frame_current->alerts.push_back(n);
            return short(1);
        };
        install_document_creation_services(&c);
    }
    void TearDown() override {
        // A test may have left closing refused or the modal state on. Both are put back before the
        // documents are closed, while the recorders and frame_current are still in place for calls
        // made during closing.
        let_close = true;
        modal = false;
        close_all_documents(false);
        install_doc_window_services(nullptr);
        install_document_creation_services(nullptr);
        TestResetAllocationFailures();
        LmvrEditArea::SetCurrent(nullptr);
        WMResetForTests();
        TestResetEvents();
        TestUseRealClock();
        frame_current = nullptr;
        DocumentTest::TearDown();
    }

    static canvas* NewDocument(short width, short height) {
        // Success needs both a true answer from new_file and exactly one more entry in buffers;
        // only then is the last entry taken as the new document. Otherwise the result is null, so
        // tests assert on it first.
        const size_t before = buffers.size();
        if (!new_file(width, height, 72.0, 1, 1, 1, 0xFFFFFF, 0, nullptr) ||
            buffers.size() != before + 1)
            return nullptr;
        return buffers.back();
    }
    static Rect Content(WindowRef w) {
        Rect r;
        // The rectangle is in global screen coordinates, so it moves with the window.
        GetWindowBounds(w, kWindowContentRgn, &r);
        return r;
    }
    static LmvrMacDocWindow* FrameOf(canvas* c) {
        // The cast is unchecked: the document must have an edit area whose window is an
        // LmvrMacDocWindow.
        return static_cast<LmvrMacDocWindow*>(c->edit_area->GetDocWindow());
    }
    static void Mouse(UInt32 kind, short h, short v, UInt32 mods = 0) {
        FeedMouse(kind, h, v, mods);
    }
    // A press, moves and the release, then the wait that lets the window system take them.
    static void Click(Point at, std::initializer_list<Point> moves = {}) {
        ClickWith(Mouse, at, moves, 0);
        EventRecord e;
        // Update and activate events are masked out and stay queued. The wait of 0 ends the loop
        // as soon as no other event is pending.
        while (WaitNextEvent(everyEvent & ~(updateMask | activMask), &e, 0, nullptr)) {
        }
    }
    // Sends a window event to the window's handlers and answers their status.
    static OSStatus Send(WindowRef w, UInt32 kind, EventRef* keep = nullptr) {
        // With keep, the event's reference passes to the caller, who must release it after reading
        // its parameters; without it the event is released here.
        EventRef e;
        CreateEvent(nullptr, kEventClassWindow, kind, 0, 0, &e);
        SetEventParameter(e, kEventParamDirectObject, typeWindowRef, sizeof w, &w);
        const OSStatus r = SendEventToEventTarget(e, GetWindowEventTarget(w));
        if (keep)
            *keep = e;
        else
            ReleaseEvent(e);
        return r;
    }

    std::vector<char> keys;
    std::vector<short> alerts;
    std::vector<std::string> closed;
    int cautions = 0;
    bool let_close = true;
    bool modal = false;
    inline static FrameTest* frame_current = nullptr;
};
