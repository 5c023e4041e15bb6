// A click in a document window reaches the current tool through the edit area's control: the
// press, the moves while the button is held and the release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tablet/TabletEvents.h"
#include "tools/brush/ClonePointEditing.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/display/LiveEditAreaFixture.h"
#include "window/document/DocEvent.h"
#include "window/document/EditWindow.h"
#include "window/document/EventDelegate.h"

namespace {

using Vexlo::Lumivar::Tools::CTool;
using Vexlo::Lumivar::Tools::CToolSelector;

std::vector<std::string> gSeen;

std::string At(const char* what, const DocEvent& e) {
    return std::string(what) + " " + std::to_string(e.winPoint.x) + "," +
           std::to_string(e.winPoint.y);
}

class Recording : public CTool {
public:
    void OnMouseDown(const DocEvent& e) override {
        gSeen.push_back(At("down", e));
        actionActive = true;
    }
    void OnMouseMove(const DocEvent& e) override { gSeen.push_back(At("move", e)); }
    void OnMouseUp(const DocEvent& e) override { gSeen.push_back(At("up", e)); }
};

class ClickInTheEditArea : public LiveEditArea {
protected:
    void SetUp() override {
        LiveEditArea::SetUp();
        gSeen.clear();
        install_tool_edit_window_services();
    }
    void TearDown() override {
        for (short id : {short(1), short(5)}) CToolSelector::RegisterToolClass(id, nullptr);
        CToolSelector::Instance().SetNewTool(5);
        CToolSelector::Instance().SetNewTool(1);
        install_edit_window_services(nullptr);
        set_tool_active_query(nullptr);
        LiveEditArea::TearDown();
    }
    static void UseRecordingTool(short id) {
        CToolSelector::RegisterToolClass(id, [] { return static_cast<CTool*>(new Recording); });
        CToolSelector::Instance().SetNewTool(id == 1 ? 5 : 1);
        ASSERT_EQ(CToolSelector::Instance().SetNewTool(id), id);
    }
    // A press at window point (h, v), a drag and the release, taken by the program's wait.
    void Stroke(short h, short v, bool tracked = true) {
        Mouse(kEventMouseDown, short(kLeft + h), short(kTop + v));
        Mouse(kEventMouseDragged, short(kLeft + h + 20), short(kTop + v + 10));
        Mouse(kEventMouseUp, short(kLeft + h + 30), short(kTop + v + 15));
        EventRecord e;
        // The control took the press: the program's classic road sees none of it, nor of the
        // moves and the release when the control tracked them.
        EXPECT_NE(WaitNextEvent(mDownMask | mUpMask, &e, 0, nullptr), tracked);
        EXPECT_NE(e.what, mouseDown);
    }
};

}  // namespace

TEST_F(ClickInTheEditArea, TheToolGetsThePressTheMovesAndTheRelease) {
    Open(300, 200);
    UseRecordingTool(5);
    Stroke(100, 100);
    ASSERT_GE(gSeen.size(), 3u);
    EXPECT_EQ(gSeen.front(), "down 100,100");
    EXPECT_EQ(gSeen[1].substr(0, 5), "move ");
    EXPECT_EQ(gSeen.back(), "up 130,115");
    EXPECT_FALSE(CToolSelector::GetCurrentTool()->IsActive());  // the release stopped it
}

TEST_F(ClickInTheEditArea, TheBrushToolIsTrackedOnceAndFollowsThePenItself) {
    Open(300, 200);
    UseRecordingTool(1);
    Stroke(100, 100, false);  // a brush tool reads the rest of the stroke itself
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[0], "down 100,100");
    EXPECT_EQ(gSeen[1].substr(0, 5), "move ");
    EXPECT_EQ(gSeen[2].substr(0, 3), "up ");
}

namespace {

// A brush whose presses take hold of a clone point, let go at the release.
class Holding : public Recording {
public:
    void OnMouseDown(const DocEvent& e) override {
        Recording::OnMouseDown(e);
        Vexlo::Lumivar::Tools::dragging_clone_source = true;
    }
    void OnMouseUp(const DocEvent& e) override {
        Recording::OnMouseUp(e);
        Vexlo::Lumivar::Tools::dragging_clone_source = false;
        actionActive = false;
    }
};

}  // namespace

TEST_F(ClickInTheEditArea, APointTheBrushHoldsFollowsEachMoveOfABurstToItsOwnRelease) {
    Open(300, 200);
    CToolSelector::RegisterToolClass(1, [] { return static_cast<CTool*>(new Holding); });
    CToolSelector::Instance().SetNewTool(5);
    CToolSelector::Instance().SetNewTool(1);
    // A drag and then a click on another point, all of it in before the program reads any: the
    // mouse is at the click by the time the drag is followed. Each move is kept, as when the
    // program keeps up with the mouse.
    SetMouseCoalescingEnabled(false);
    Mouse(kEventMouseDown, short(kLeft + 100), short(kTop + 100));
    Mouse(kEventMouseDragged, short(kLeft + 110), short(kTop + 105));
    Mouse(kEventMouseDragged, short(kLeft + 120), short(kTop + 110));
    Mouse(kEventMouseUp, short(kLeft + 130), short(kTop + 115));
    Mouse(kEventMouseDown, short(kLeft + 200), short(kTop + 150));
    Mouse(kEventMouseUp, short(kLeft + 200), short(kTop + 150));
    SetMouseCoalescingEnabled(true);
    EventRecord e;
    for (int i = 0; i < 2; ++i) WaitNextEvent(mDownMask | mUpMask, &e, 0, nullptr);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"down 100,100", "move 100,100", "move 110,105", "move 120,110",
                                               "move 130,115", "up 130,115", "down 200,150", "move 200,150",
                                               "up 200,150"}));
    EXPECT_FALSE(Vexlo::Lumivar::Tools::dragging_clone_source);
}

TEST_F(ClickInTheEditArea, APressInTheScrollBarBandIsNotTheTools) {
    Open(300, 200);
    UseRecordingTool(5);
    Mouse(kEventMouseDown, short(kLeft + 605), short(kTop + 100));
    Mouse(kEventMouseUp, short(kLeft + 605), short(kTop + 100));
    EventRecord e;
    EXPECT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));  // no control there: the program's
    EXPECT_TRUE(gSeen.empty());
}

namespace {

// A tool whose press completes inside the call.
class OneShot : public CTool {
public:
    void OnMouseDown(const DocEvent& e) override { gSeen.push_back(At("down", e)); }
    void OnMouseMove(const DocEvent& e) override { gSeen.push_back(At("move", e)); }
    void OnMouseUp(const DocEvent& e) override { gSeen.push_back(At("up", e)); }
    void OnTrackCursor(const DocEvent& e) override { gSeen.push_back(At("cursor", e)); }
};

bool gModal = false;

}  // namespace

TEST_F(ClickInTheEditArea, AOneShotToolGetsItsReleaseAtThePressWithoutTracking) {
    Open(300, 200);
    CToolSelector::RegisterToolClass(5, [] { return static_cast<CTool*>(new OneShot); });
    CToolSelector::Instance().SetNewTool(1);
    CToolSelector::Instance().SetNewTool(5);
    Mouse(kEventMouseDown, short(kLeft + 100), short(kTop + 100));
    Mouse(kEventMouseUp, short(kLeft + 140), short(kTop + 120));
    EventRecord e;
    WaitNextEvent(mDownMask, &e, 0, nullptr);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"down 100,100", "up 100,100"}));
}

TEST_F(ClickInTheEditArea, WhileAModalDialogIsUpAClickIsPostedForTheDialogAndNeverReachesTheTool) {
    Open(300, 200);
    UseRecordingTool(5);
    EditWindowServices w = edit_window_services();
    w.modal_dialog_up = [] { return gModal; };
    install_edit_window_services(&w);
    gModal = true;
    Mouse(kEventMouseDown, short(kLeft + 100), short(kTop + 100));
    Mouse(kEventMouseUp, short(kLeft + 100), short(kTop + 100));
    EventRecord e;
    EXPECT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));  // the posted press
    EXPECT_TRUE(gSeen.empty());
    gModal = false;
}

namespace {

// A dialog's click handler that notes each press it is given.
class NotingDelegate : public IEventDelegate {
public:
    explicit NotingDelegate(const char* name) : name_(name) {}
    void doMouseDown(const DocEvent& e) override { gSeen.push_back(At(name_, e)); }

private:
    const char* name_;
};

}  // namespace

TEST_F(ClickInTheEditArea, WhileAModalDialogIsUpItsDelegateGetsTheClickAndNoStrokeStarts) {
    Open(300, 200);
    UseRecordingTool(1);  // a brush: a press that reached it would start a stroke
    EditWindowServices w = edit_window_services();
    w.modal_dialog_up = [] { return gModal; };
    install_edit_window_services(&w);
    gModal = true;
    {
        NotingDelegate first("first"), second("second");
        first.Init(area, nullptr);
        second.Init(area, nullptr);  // installing replaces
        EXPECT_EQ(area->modalDelegate(), &second);
        Mouse(kEventMouseDown, short(kLeft + 100), short(kTop + 90));
        Mouse(kEventMouseUp, short(kLeft + 100), short(kTop + 90));
        EventRecord e;
        EXPECT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));  // the dialog's filter sees it too
        EXPECT_EQ(gSeen, std::vector<std::string>{"second 100,90"});
    }
    EXPECT_EQ(area->modalDelegate(), nullptr);
    // Without the modal state the tool has the clicks again, delegate or not.
    gModal = false;
    Settle();
    gSeen.clear();
    NotingDelegate idle("idle");
    idle.Init(area, nullptr);
    Stroke(100, 100, false);
    ASSERT_FALSE(gSeen.empty());
    EXPECT_EQ(gSeen.front(), "down 100,100");
}

TEST_F(ClickInTheEditArea, ADelegateEndsCleanlyWhateverWentBefore) {
    Open(300, 200);
    {
        NotingDelegate unplaced("none");
        unplaced.Init(nullptr, nullptr);  // no area: nothing installed, nothing touched after
        EXPECT_EQ(area->modalDelegate(), nullptr);
    }
    auto* first = new NotingDelegate("first");
    NotingDelegate second("second");
    first->Init(area, nullptr);
    second.Init(area, nullptr);
    delete first;  // destroying either clears the slot
    EXPECT_EQ(area->modalDelegate(), nullptr);
    second.Init(area, nullptr);
    // The area going first leaves the delegate without one, so its end touches nothing freed.
    attach_object(window, nullptr);
    delete object;
    object = nullptr;
    LmvrEditArea::SetCurrent(nullptr);
    delete area;
    area = new LmvrMacEditArea(TKVRect{0, 0, 600, 400}, *doc, window, false);
    EXPECT_EQ(second.GetEditArea(), nullptr);
}

TEST_F(ClickInTheEditArea, TheCursorTimerLetsTheBrushToolTrackTheRestingPointer) {
    Open(300, 200);
    CToolSelector::RegisterToolClass(1, [] { return static_cast<CTool*>(new OneShot); });
    CToolSelector::Instance().SetNewTool(5);
    CToolSelector::Instance().SetNewTool(1);
    HiliteWindow(window, true);
    Mouse(kEventMouseMoved, short(kLeft + 60), short(kTop + 70));
    EventRecord e;
    WaitNextEvent(everyEvent, &e, 0, nullptr);
    gSeen.clear();
    area->UpdateCursor();
    UInt32 end;
    Delay(7, &end);  // past the timer's tenth of a second
    EXPECT_EQ(gSeen, std::vector<std::string>{"cursor 60,70"});
    gSeen.clear();
    Delay(7, &end);  // it fires once for each time it is armed
    EXPECT_TRUE(gSeen.empty());
}
