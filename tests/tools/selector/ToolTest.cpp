/*
 * Checks the behaviour that tools inherit from CTool: default answers, modifier keys, presses and
 * hovers of the layer adjuster, and the hiding of floating windows during a drag. The fixture
 * installs services that record their calls in Probe and report the hot spot a test has chosen, so
 * an event without a document is enough to drive a tool. What a press did is read from Probe, and
 * what a hover did from the cursor, which is shared and keeps its last value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/objects/MouseOverTracker.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocEvent.h"

namespace {

using namespace Vexlo::Lumivar::Tools;
using Vexlo::Lumivar::CCursor;

// Static, because the service lambdas capture nothing. SetUp resets the hot spot and the calls;
// seen_mods keeps its value until the next recorded press.
struct Probe {
    // A value of -1 stands for a pointer that is on no handle.
    inline static int hotspot = -1;
    inline static std::vector<std::string> calls;
    inline static UInt32 seen_mods = 0;
};

class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        Probe::hotspot = -1;
        Probe::calls.clear();
        ToolServices s;
        s.rt_floater_hotspots = [](const DocEvent&) { return Probe::hotspot; };
        s.rt_frisket_hotspots = [](const DocEvent&) { return Probe::hotspot; };
        s.dropper_down = [](const DocEvent& e, bool) {
            Probe::calls.push_back("dropper");
            Probe::seen_mods = e.modifiers;
        };
        s.ptr_down = [](const DocEvent& e, bool option, bool, bool) -> long {
            // The option argument is recorded in the name of the call, so that a test can tell a
            // copying move from a plain one.
            Probe::calls.push_back(option ? "move copy" : "move");
            Probe::seen_mods = e.modifiers;
            return 1;
        };
        s.shapes_object_down = [](const DocEvent&) { Probe::calls.push_back("object"); };
        s.shapes_pointer_down = [](const DocEvent&) { Probe::calls.push_back("pointer"); };
        install_tool_services(&s);
    }
    void TearDown() override {
        install_tool_services(nullptr);
        CToolSelector::Instance().SetNewTool(1);
    }
    static DocEvent Event(UInt32 mods) {
        DocEvent e(nullptr);
        e.modifiers = mods;
        return e;
    }
};

TEST_F(Tool, DefaultsAnswerAsAToolThatDoesNothing) {
    CTool t;
    EXPECT_TRUE(t.QueryEndTool());
    EXPECT_FALSE(t.QuerySuspendTool(32));
    EXPECT_FALSE(t.RequiresReset(98));
    EXPECT_TRUE(t.IsDrawAbortable());
    EXPECT_TRUE(t.ChangePaletteState());
    EXPECT_FALSE(t.OnEnterKey());
    EXPECT_FALSE(t.OnEscapeKey());
    EXPECT_FALSE(t.IsBrushingTool());
    // Set by hand, since no press has taken place, to show that StopAction clears it.
    t.actionActive = true;
    t.StopAction();
    EXPECT_FALSE(t.IsActive());
}

TEST_F(Tool, ModifierClassesIgnoreCapsLock) {
    // Each class stands for an exact set of keys: Option alone is 1 and Command with Option is 4,
    // while all three together, Control alone or no key give 0. The 0x0400 bit is caps lock, and
    // adding it to Option still gives 1.
    const std::pair<UInt32, int> cases[] = {
        {kOptionKey, 1}, {kOptionKey | 0x0400, 1}, {kCommandKey, 2}, {kShiftKey, 3},
        {kCommandKey | kOptionKey, 4}, {kCommandKey | kShiftKey, 5},
        {kCommandKey | kShiftKey | kOptionKey, 0}, {kControlKey, 0}, {0, 0}};
    for (auto [mods, expected] : cases) EXPECT_EQ(CTool::GetKeyModifier(Event(mods)), expected) << mods;
    CTool t;
    // Control beside Option makes it another combination, so the dropper is not started and the
    // tool stays inactive.
    EXPECT_FALSE(t.DropperDownIfOptionKey(Event(kOptionKey | kControlKey)));
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(t.DropperDownIfOptionKey(Event(kOptionKey)));
    EXPECT_TRUE(t.IsActive());
}

TEST_F(Tool, LayerAdjusterPressStripsTheCommandSwitch) {
    CTool t;
    t.layerAdjust = true;
    t.AdjustLayer(Event(kCommandKey | kOptionKey));
    EXPECT_EQ(Probe::calls, std::vector<std::string>{"move copy"});
    // Command chose the adjuster and is taken out before the event is passed on; Option remains
    // and asks for the copy.
    EXPECT_EQ(Probe::seen_mods, kOptionKey);
    EXPECT_FALSE(t.layerAdjust);
    EXPECT_TRUE(t.IsActive());
    Probe::calls.clear();
    // The previous press cleared the flag, so it has to be set again for the next one.
    t.layerAdjust = true;
    t.AdjustLayer(Event(kCommandKey | kShiftKey));
    EXPECT_EQ(Probe::calls, std::vector<std::string>{"move"});
    EXPECT_EQ(Probe::seen_mods, kShiftKey);
    Probe::calls.clear();
    // Shift with Option goes to the dropper whether or not the layer adjuster is on.
    for (bool adjust : {false, true}) {
        t.layerAdjust = adjust;
        t.AdjustLayer(Event(kShiftKey | kOptionKey));
        EXPECT_EQ(Probe::calls.back(), "dropper");
    }
}

TEST_F(Tool, AdjusterHoversChooseTheirCursors) {
    CTool t;
    Probe::hotspot = 4;
    t.TrackFloaterAdjuster(Event(0));
    EXPECT_EQ(CCursor::current(), 116);
    t.TrackPathAdjuster(Event(0));
    EXPECT_EQ(CCursor::current(), 121);
    // Command overrides the handle: hot spot 4 is still reported, but the cursor is no longer the
    // 116 it gave without a key.
    t.TrackFloaterAdjuster(Event(kCommandKey));
    EXPECT_EQ(CCursor::current(), 217);
    Probe::hotspot = -1;
    t.TrackFloaterAdjuster(Event(kShiftKey | kOptionKey));
    EXPECT_EQ(CCursor::current(), 204);
    t.layerAdjust = true;
    t.TrackFloaterAdjuster(Event(kCommandKey | kOptionKey));
    EXPECT_EQ(CCursor::current(), 402);
    // A hover uses up the flag just as a press does.
    EXPECT_FALSE(t.layerAdjust);
    // Shift alone off the path handles changes nothing but for the lasso.
    CCursor::set_cursor(CCursor::kArrow);
    t.toolId = 10;
    t.TrackPathAdjuster(Event(kShiftKey));
    EXPECT_EQ(CCursor::current(), CCursor::kArrow);
    t.toolId = 6;
    t.TrackPathAdjuster(Event(kShiftKey));
    EXPECT_EQ(CCursor::current(), 220);
}

TEST_F(Tool, ShapeSelectionSwitchesToObjectModeBeforeThePress) {
    CToolSelector::Instance().SetNewTool(16);
    // The press below deletes this tool, so the pointer must not be used afterwards and the
    // current tool is fetched again.
    CTool* before = CToolSelector::GetCurrentTool();
    before->OnMouseDown(Event(kCommandKey));  // replaces itself
    EXPECT_EQ(CToolSelector::CurrentTool(), 34);
    EXPECT_EQ(Probe::calls, std::vector<std::string>{"object"});
    // Without Command the switch goes the other way, from 34 back to 16, again before the press is
    // passed on.
    CToolSelector::GetCurrentTool()->OnMouseDown(Event(0));
    EXPECT_EQ(CToolSelector::CurrentTool(), 16);
    EXPECT_EQ(Probe::calls.back(), "pointer");
}

}  // namespace

namespace {

// A floating window as the tracker sees it.
struct Floating : Vexlo::Lumivar::Framework::IMouseTrackedObject {
    bool IsVisible() const override { return visible; }
    bool IsActivated() const override { return false; }
    void Hide() override { visible = false; }
    // Leaves visible alone and notes the call, so that the test can tell a restore from a window
    // that was never hidden.
    void RestoreVisibility() override { restored = true; }
    void Activate() override {}
    void Deactivate() override {}
    bool visible = true, restored = false;
};

}  // namespace

TEST_F(Tool, ADragInADocumentHidesTheFloatingWindowsCrossedUntilTheRelease) {
    using Vexlo::Lumivar::Framework::MouseOverTracker;
    MouseOverTracker& tracker = MouseOverTracker::Instance();
    Floating window;
    tracker.Register(window);
    // Under the pointer, wherever it is.
    const auto p = tracker.GetMousePosition();
    // The region reaches 5 to either side of the pointer, so the next tick finds the window under
    // it.
    tracker.SetOccupiedRegion(window, Vexlo::Lumivar::Framework::Rect(p.x - 5, p.y - 5, 10, 10));
    CTool t;
    t.OnMouseDown(Event(0));
    EXPECT_EQ(tracker.GetMode(), MouseOverTracker::kHide);
    // The press has only changed the mode; the window is hidden when the tracker next ticks.
    tracker.Tick();
    EXPECT_FALSE(window.visible);
    t.OnMouseUp(Event(0));
    EXPECT_EQ(tracker.GetMode(), MouseOverTracker::kActivateDeactivate);
    EXPECT_TRUE(window.restored);
    // The tracker is shared and outlives this local window, so the window must be taken out before
    // it is destroyed.
    tracker.UnRegister(window);
}
