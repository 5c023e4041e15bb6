// Documents built headless on a fresh tile pool, with the services the document calls
// recorded instead of reaching an interface.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileStoreFixture.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"

// The recording lambdas capture nothing and find the running test through the static current.
// SetUp sets that pointer, so InstallRecorder has to come after it, and only one fixture can
// record at a time.
class DocumentTest : public TileStoreTest {
protected:
    void SetUp() override {
        TileStoreTest::SetUp();
        UsePool(20);
        calls = {};
        current = this;
    }
    // The services are uninstalled while current still points at this test, because a recorder
    // called afterwards would dereference null. The global document and cruiser pointers are
    // cleared too, so that the next test starts without them.
    void TearDown() override {
        canvas::main_buffer = nullptr;
        cruiser::active_cruiser = nullptr;
        install_document_services(nullptr);
        current = nullptr;
        TileStoreTest::TearDown();
    }

    // Installs the recording services (tests that want an interface present).
    void InstallRecorder() {
        DocumentServices s{};
        s.update_void_dispatcher = [](short category, bool) {
            current->calls.categories.push_back(category);
        };
        s.set_cursor = [](int id) { current->calls.cursors.push_back(id); };
        s.stop_alert = [](short n) {
            current->calls.alerts.push_back(n);
            return short(1);
        };
        // Both kinds of alert land in calls.alerts in one sequence, and both answer 1.
        s.stop_message_alert = s.stop_alert;
        s.inval_back = [](canvas*, cruiser*, Rect* r, bool, bool) {
            // A null rectangle is recorded as an empty one, so the count of calls stays right.
            current->calls.invalidated.push_back(r ? *r : Rect{0, 0, 0, 0});
        };
        // Read at each call, so a test may change marquee_on after installing the recorder.
        s.marquee_display_on = [] { return current->marquee_on; };
        install_document_services(&s);
    }

    static UInt32 Get(picture_database& db, int row, int x) {
        UInt32 v = 0;
        RIP_pb_get(db, short(row), short(x), 1, &v);
        return v;
    }
    static void Put(picture_database& db, int row, int x, UInt32 v) {
        RIP_pb_put(db, short(row), short(x), 1, &v);
    }
    // A document of h x w made current.
    canvas* Current(short h, short w, UInt32 fill = 0) {
        canvas* c = make_picture(h, w, "/tmp/doc.lmv", fill, false);
        canvas::main_buffer = c;
        return c;
    }

    struct Calls {
        std::vector<short> categories;
        std::vector<int> cursors;
        std::vector<short> alerts;
        std::vector<Rect> invalidated;
    } calls;
    bool marquee_on = false;
    inline static DocumentTest* current = nullptr;
};
