// A document made by New gets a window whose edit area takes clicks for the current tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/display/MacEditArea.h"
#include "window/document/EditWindow.h"
#include "window/frame/FrameFixture.h"

namespace {

using Vexlo::Lumivar::Tools::CTool;
using Vexlo::Lumivar::Tools::CToolSelector;

// Shared log of the calls a Pointing tool receives, in order. It sits outside the tool because the
// selector makes the tool through a factory; SetUp empties it for each test.
std::vector<std::string> gSeen;

class Pointing : public CTool {
public:
    void OnMouseDown(const DocEvent& e) override {
        gSeen.push_back("down " + std::to_string(e.docPoint.x) + "," +
                        std::to_string(e.docPoint.y));
        // Marks the press as still in progress, so the moves and the release are tracked. A tool
        // that leaves this unset gets its release at the press and no moves.
        actionActive = true;
    }
    void OnMouseMove(const DocEvent&) override { gSeen.push_back("move"); }
    void OnMouseUp(const DocEvent&) override { gSeen.push_back("up"); }
};

class DocumentWindowClick : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        gSeen.clear();
        install_tool_edit_window_services();
        CToolSelector::RegisterToolClass(5, [] { return static_cast<CTool*>(new Pointing); });
        CToolSelector::Instance().SetNewTool(5);
    }
    void TearDown() override {
        // Leave tool 5 before its class is unregistered, so the current tool is not one whose
        // class is gone.
        CToolSelector::Instance().SetNewTool(1);
        CToolSelector::RegisterToolClass(5, nullptr);
        install_edit_window_services(nullptr);
        set_tool_active_query(nullptr);
        FrameTest::TearDown();
    }
};

}  // namespace

TEST_F(DocumentWindowClick, APressOnThePictureReachesTheCurrentToolAtItsPicturePoint) {
    canvas* doc = NewDocument(300, 200);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(dynamic_cast<LmvrMacEditArea*>(doc->edit_area), nullptr);
    // Drain what opening the window queued, so the wait below can only report the mouse events fed
    // here.
    EventRecord e;
    while (WaitNextEvent(everyEvent, &e, 0, nullptr)) {
    }
    // The window point where picture (10, 20) is shown, made global.
    const Point picture{20, 10};
    Point at;
    doc->edit_area->picture_point_to_window_point(&picture, &at);
    GrafPtr saved;
    GetPort(&saved);
    // LocalToGlobal converts from the current port, so the window's port must be set first.
    SetPortWindowPort(doc->window);
    LocalToGlobal(&at);
    SetPort(saved);
    FeedMouse(kEventMouseDown, at.h, at.v);
    FeedMouse(kEventMouseDragged, short(at.h + 5), short(at.v + 5));
    FeedMouse(kEventMouseUp, short(at.h + 5), short(at.v + 5));
    // False means the edit area consumed the press and release during this wait.
    EXPECT_FALSE(WaitNextEvent(mDownMask | mUpMask, &e, 0, nullptr));
    ASSERT_GE(gSeen.size(), 3u);
    EXPECT_EQ(gSeen.front(), "down 10,20");
    EXPECT_EQ(gSeen.back(), "up");
}
