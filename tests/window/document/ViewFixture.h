// A document shown in a window of its own on a clean window manager, with its edit object.
#pragma once

#include <deque>

#include "document/DocumentFixture.h"
#include "tests/support/platform/TickClock.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/WindowsInternal.h"
#include "window/document/EditArea.h"
#include "window/objects/WindowObjects.h"

class EditObject : public WindowObject {
public:
    explicit EditObject(canvas* c) : WindowObject(kWindowObjectEditWindow), doc(c) {}
    canvas* document() const override { return doc; }
    canvas* doc;
};

class ViewTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        WMResetForTests();
        TestSetTickCount(1000);
        SetScreenSize(1280, 1024, 20);
        SetPort(nullptr);
    }
    void TearDown() override {
        for (auto& s : shown) Close(s);
        shown.clear();
        LmvrEditArea::SetCurrent(nullptr);
        WMResetForTests();
        TestUseRealClock();
        DocumentTest::TearDown();
    }

    struct Shown {
        canvas* doc;
        WindowRef window;
        LmvrEditArea* area;
        EditObject* object;
    };
    // A picture of width × height in a window whose content is (left, top) and 615 × 415: the
    // edit rectangle is 600 × 400 beside the scroll-bar bands.
    Shown& Show(short width, short height, short left = 100, short top = 50) {
        canvas* c = make_picture(height, width, "/tmp/view.lmv", 0x00FFFFFF, false);
        Rect content{top, left, short(top + 415), short(left + 615)};
        WindowRef w = nullptr;
        EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes,
                                  &content, &w),
                  noErr);
        ShowWindow(w);
        auto* area = new LmvrEditArea(TKVRect{0, 0, 615, 415}, *c, w, false);
        auto* object = new EditObject(c);
        attach_object(w, object);
        shown.push_back({c, w, area, object});
        return shown.back();
    }
    void Close(Shown& s) {
        attach_object(s.window, nullptr);
        delete s.object;
        delete s.area;
        DisposeWindow(s.window);
        dispose_picture(s.doc);
    }

    // Nothing of the window left to draw.
    static void Validate(WindowRef w) {
        Rect all;
        GetWindowPortBounds(w, &all);
        ValidWindowRect(w, &all);
    }

    std::deque<Shown> shown;
};
