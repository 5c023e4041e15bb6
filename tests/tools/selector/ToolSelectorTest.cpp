/*
 * Checks the life of the tools that the selector owns: making them, switching, entering one on top
 * of another, and guarding state changes. Test classes are registered in place of the built-in
 * ones; LoggingTool writes its calls to a global log and GuardedTool counts them in static
 * members, so the order of events can be compared after each step. The selector is one shared
 * instance, so the fixture must leave it with an empty stack and a built-in tool.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/selector/ToolSelector.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

// Global because the log also takes entries from destructors, when the tool itself is going away.
std::vector<std::string> g_log;

// Logs its life; tool 21 allows suspension, tool 22 refuses to end.
struct LoggingTool : CTool {
    // The factory passes no id, so toolId is filled in by the selector after construction.
    ~LoggingTool() override { g_log.push_back("delete " + std::to_string(toolId)); }
    void BeginTool(short prev) override {
        g_log.push_back("begin " + std::to_string(toolId) + " after " + std::to_string(prev));
    }
    void EndTool(short next) override {
        g_log.push_back("end " + std::to_string(toolId) + " for " + std::to_string(next));
    }
    bool QuerySuspendTool(short) override { return toolId == 21; }
    bool QueryEndTool() override { return toolId != 22; }
    void DrawOverlay(LmvrEditArea*) override { g_log.push_back("overlay " + std::to_string(toolId)); }
};

class ToolSelector : public ::testing::Test {
protected:
    // Selecting the current id makes nothing, so going to 32 first forces tool 1 to be made anew
    // as a LoggingTool. The log is emptied last to hide these switches from the test.
    void SetUp() override {
        for (short id : {short(1), short(21), short(22), short(32)})
            CToolSelector::RegisterToolClass(id, []() -> CTool* { return new LoggingTool; });
        CToolSelector::Instance().SetNewTool(32);
        CToolSelector::Instance().SetNewTool(1);
        g_log.clear();
    }
    // Entered tools are left first, so that no LoggingTool remains on the stack. After the classes
    // are unregistered the current tool 1 is still a LoggingTool, and the detour over 2 replaces
    // it with the built-in one.
    void TearDown() override {
        while (CToolSelector::Instance().EnteredCount()) CToolSelector::Instance().LeaveTool();
        CToolSelector::Instance().SetNewTool(1);
        for (short id : {short(1), short(21), short(22), short(32)})
            CToolSelector::RegisterToolClass(id, nullptr);
        CToolSelector::Instance().SetNewTool(2);
        CToolSelector::Instance().SetNewTool(1);
    }
    // Hands over the entries and leaves the log empty, so each check sees what happened since the
    // previous call.
    static std::vector<std::string> Log() { return std::exchange(g_log, {}); }
};

TEST_F(ToolSelector, StartsWithTheBrushAndMakesEveryToolId) {
    EXPECT_EQ(CToolSelector::CurrentTool(), 1);
    for (short id = 1; id <= 34; ++id) {
        CTool* t = CToolSelector::CreateTool(id);
        ASSERT_NE(t, nullptr) << id;
        EXPECT_EQ(t->toolId, id);
        // A tool from CreateTool belongs to the caller and does not become the current one.
        delete t;
    }
    Log();
    EXPECT_EQ(CToolSelector::CreateTool(0), nullptr);
    EXPECT_EQ(CToolSelector::CreateTool(35), nullptr);
}

TEST_F(ToolSelector, SwitchingEndsTheOldToolAfterTheNewOneIsMade) {
    CToolSelector& s = CToolSelector::Instance();
    EXPECT_EQ(s.SetNewTool(1), 1);  // the current id: nothing ends, nothing is made
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(s.SetNewTool(32), 32);
    EXPECT_EQ(Log(), (std::vector<std::string>{"end 1 for 32", "delete 1", "begin 32 after 1"}));
    // Ids outside the tools are refused and the current tool stays.
    for (short bad : {short(0), short(-3), short(35), short(200)}) {
        // A refused id is answered with the id that stays current, so a caller sees the failure by
        // comparing.
        EXPECT_EQ(s.SetNewTool(bad), 32);
        EXPECT_EQ(CToolSelector::CurrentTool(), 32);
        EXPECT_NE(CToolSelector::GetCurrentTool(), nullptr);
    }
    EXPECT_TRUE(Log().empty());
}

TEST_F(ToolSelector, EnteredToolsAreEndedOrSuspendedAndComeBack) {
    CToolSelector& s = CToolSelector::Instance();
    EXPECT_FALSE(s.EnterTool(1));  // the current tool's own id
    EXPECT_EQ(s.EnteredCount(), 0u);
    // Kept to show that entering does not destroy the tool below: the same object is current again
    // after LeaveTool.
    CTool* brush = CToolSelector::GetCurrentTool();
    ASSERT_TRUE(s.EnterTool(32));
    EXPECT_EQ(Log(), (std::vector<std::string>{"end 1 for 32", "begin 32 after 1"}));
    s.DrawOverlay(nullptr);
    // The overlays are drawn from the bottom of the stack upwards, so the entered tool's lies on
    // top.
    EXPECT_EQ(Log(), (std::vector<std::string>{"overlay 1", "overlay 32"}));
    s.LeaveTool();
    EXPECT_EQ(Log(), (std::vector<std::string>{"end 32 for 1", "delete 32", "begin 1 after 32"}));
    EXPECT_EQ(CToolSelector::GetCurrentTool(), brush);

    s.SetNewTool(21);
    Log();
    ASSERT_TRUE(s.EnterTool(32));  // 21 allows suspension: neither ended nor begun again
    s.LeaveTool();
    EXPECT_EQ(Log(), (std::vector<std::string>{"begin 32 after 21", "end 32 for 21", "delete 32"}));

    s.SetNewTool(22);
    Log();
    EXPECT_FALSE(s.EnterTool(32));  // 22 refuses to end
    EXPECT_EQ(CToolSelector::CurrentTool(), 22);
    EXPECT_FALSE(s.EnterTool(99));
    s.LeaveTool();  // empty stack
    EXPECT_TRUE(Log().empty());
}

// The members are static because the selector makes the instance, and because RequiresReset is
// const but has to count its calls.
struct GuardedTool : CTool {
    inline static int finalized = 0, restarted = 0, asked = 0;
    inline static bool needs_reset = true, may_end = true;
    bool RequiresReset(unsigned int) const override { ++asked; return needs_reset; }
    bool QueryEndTool() override { return may_end; }
    void Finalize() override { ++finalized; }
    void Restart() override { ++restarted; }
};

TEST_F(ToolSelector, OnlyTheOutermostGuardAsksAndRestarts) {
    // The counts are the process's: a repeated run starts them afresh.
    GuardedTool::finalized = GuardedTool::restarted = GuardedTool::asked = 0;
    GuardedTool::needs_reset = GuardedTool::may_end = true;
    CToolSelector::RegisterToolClass(3, []() -> CTool* { return new GuardedTool; });
    CToolSelector::Instance().SetNewTool(3);
    {
        CToolSelector::StateManager outer;
        {
            CToolSelector::StateManager inner;
            EXPECT_TRUE(inner.AcceptStateChange(98));
        }
        // The inner guard said yes without asking the tool, which leaves the question to the outer
        // one.
        EXPECT_EQ(GuardedTool::asked, 0);
        EXPECT_TRUE(outer.AcceptStateChange(98));
        EXPECT_TRUE(outer.AcceptStateChange(98));
        // The second call on the same guard repeats the first answer: one question and one
        // Finalize for two calls. Restart waits for the guard's destructor.
        EXPECT_EQ(GuardedTool::asked, 1);
        EXPECT_EQ(GuardedTool::finalized, 1);
        EXPECT_EQ(GuardedTool::restarted, 0);
    }
    EXPECT_EQ(GuardedTool::restarted, 1);
    GuardedTool::may_end = false;
    {
        CToolSelector::StateManager g;
        EXPECT_FALSE(g.AcceptStateChange());
        EXPECT_FALSE(g.AcceptStateChange());
    }
    // A refused change finalizes nothing.
    EXPECT_EQ(GuardedTool::finalized, 1);
    // may_end is still false here, yet the change is accepted, because a tool that needs no reset
    // is not required to end.
    GuardedTool::needs_reset = false;
    {
        CToolSelector::StateManager g;
        EXPECT_TRUE(g.AcceptStateChange());
    }
    // Still the one restart from the first block, so neither the refused guard nor the one without
    // a reset restarted the tool on its way out.
    EXPECT_EQ(GuardedTool::restarted, 1);
    CToolSelector::RegisterToolClass(3, nullptr);
}

}  // namespace
