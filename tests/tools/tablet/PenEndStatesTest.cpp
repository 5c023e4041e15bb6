/*
 * Pen proximity events are fed to process_KVTablet_event, and the tool, brush names and colours it
 * leaves are compared with what that pen end last had. The fixture puts its own BrushStateRec
 * behind pBSR and logging tools behind ids 1 and 28, so tests change colours through state and see
 * presses through g. Between Enter calls a test acts as the user: what is chosen while an end is
 * current is kept when another pointer comes in, and returns with that end. Tests that rely on
 * default tools or brushes open the program resources first.
 */
#include "tools/tablet/PenEndStates.h"

#include <cstring>
#include <string>
#include <vector>

#include "brushes/engine/BrushStateRec.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"
#include "window/document/DocEvent.h"
#include "SourceTree.h"
#include "tools/brush/BrushTool.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/ViewFixture.h"

using namespace Vexlo::Lumivar::Tools;

namespace {

// What the tools were given during a pointer change.
struct PenCalls {
    std::vector<std::string> log;
};
// Points at the running fixture's record and is null outside a test, so a logging tool that
// outlives the fixture writes nothing.
PenCalls* g = nullptr;

// A tool that logs its presses and releases with the tool id and the window point.
template <short Id>
class LoggingTool : public CTool {
public:
    void OnMouseDown(const DocEvent& e) override {
        if (g) g->log.push_back("down " + std::to_string(Id) + " " + Where(e));
    }
    void OnMouseUp(const DocEvent& e) override {
        if (g) g->log.push_back("up " + std::to_string(Id) + " " + Where(e));
    }
    static std::string Where(const DocEvent& e) {
        return std::to_string(e.winPoint.x) + "," + std::to_string(e.winPoint.y);
    }
};

// Only a non-null address to hand out as a palette; there is no object behind it, so it must not
// be read through.
palette* const kOptions = reinterpret_cast<palette*>(0x1000);

// Writes the length byte and then the text, without a terminator. The caller provides size + 1
// bytes, and a string over 255 characters would wrap the length.
void SetPascal(unsigned char* out, const std::string& s) {
    out[0] = UInt8(s.size());
    std::memcpy(out + 1, s.data(), s.size());
}

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class PenEndStates : public ViewTest {
protected:
    // Starts from tool 5, which is neither 1 nor 28, so a switch to the tip's or the eraser's tool
    // shows up as a change.
    void SetUp() override {
        ViewTest::SetUp();
        g = &pen;
        ToolSelectionServices s;
        s.get_palette = [](unsigned n) { return n == 3 ? kOptions : nullptr; };
        install_tool_selection_services(&s);
        CToolSelector::RegisterToolClass(1, [] { return static_cast<CTool*>(new LoggingTool<1>); });
        CToolSelector::RegisterToolClass(28, [] { return static_cast<CTool*>(new LoggingTool<28>); });
        CToolSelector::Instance().SetNewTool(5);
        for (short* i : {&pointer_subtool_index, &rect_subtool_index, &pen_subtool_index,
                         &oval_subtool_index, &scissors_subtool_index, &pag_subtool_index})
            *i = 0;
        saved = pBSR;
        pBSR = &state;
        state.cur_color = 0x112233;
        state.bkg_color = 0xFFFFFF;
        SetPascal(brush_library_name, "Lumivar Brushes");
        Brush("Grain", "Grainy Pen");
    }
    // The end states go first, while pBSR still points at the fixture's state. pBSR and g must be
    // put back before the fixture dies, because both point at its members.
    void TearDown() override {
        dispose_end_states();
        CToolSelector::RegisterToolClass(1, nullptr);
        CToolSelector::RegisterToolClass(28, nullptr);
        CToolSelector::Instance().SetNewTool(1);
        install_pen_end_services(nullptr);
        install_tool_selection_services(nullptr);
        if (program != kResFileNotOpened) CloseResFile(program);
        pBSR = saved;
        g = nullptr;
        ViewTest::TearDown();
    }
    // The same text is passed for both arguments of each setter, so a test can compare against one
    // string whichever of the two is read.
    static void Brush(const std::string& category, const std::string& variant) {
        Str255 c, v;
        SetPascal(c, category);
        SetPascal(v, variant);
        CurrentBrushSelection::setCategory(c, c);
        CurrentBrushSelection::setVariant(v, v);
    }
    static void Enter(UInt8 type, UInt32 serial = 0, UInt32 vendor = 0) {
        TKVTabletEventData e;
        e.proximity = TKVTabletEventData::kEnteringProximity;
        e.cursorType = type;
        e.pointerSerialNumber = serial;
        e.vendorPointerType = vendor;
        process_KVTablet_event(e);
    }
    static void Leave(UInt8 type) {
        TKVTabletEventData e;
        e.proximity = TKVTabletEventData::kLeavingProximity;
        e.cursorType = type;
        process_KVTablet_event(e);
    }
    // A failed ASSERT here leaves only this helper; the calling test carries on with its own
    // checks.
    void OpenProgramResources() {
        program = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(program, kResFileNotOpened);
    }

    PenCalls pen;
    BrushStateRec state;
    BrushStateRec* saved = nullptr;
    ResFileRefNum program = kResFileNotOpened;
};

TEST_F(PenEndStates, EachPenEndKeepsItsToolBrushAndColours) {
    OpenProgramResources();
    Enter(1, 7);
    ASSERT_NE(current_end_state, nullptr);
    EXPECT_EQ(CToolSelector::CurrentTool(), 1);
    // The tip met for the first time keeps the variant chosen before it: it is not chosen again.
    EXPECT_EQ(Text(current_end_state->category), "Grain");
    EXPECT_EQ(Text(current_end_state->variant), "Grainy Pen");
    EXPECT_EQ(Text(CurrentBrushSelection::getVariantKey()), "Grainy Pen");
    EXPECT_EQ(Text(current_end_state->library), "Lumivar Brushes");
    // The user paints in red with a brush of their own.
    state.cur_color = 0xFF0000;
    Brush("Wet", "Wet Eraser");
    // Turned over for the first time: the eraser tool.
    Enter(2, 7);
    // Serial 7 is shared by both ends, so it is the cursor type that makes this a second state: 1
    // is the tip, 2 the eraser.
    EXPECT_EQ(CToolSelector::CurrentTool(), 28);
    EXPECT_EQ(n_end_states, 2);
    state.cur_color = 0x0000FF;
    // Turned back: the tip's tool, brush and colour.
    Enter(1, 7);
    EXPECT_EQ(CToolSelector::CurrentTool(), 1);
    // Red was set after the tip's state was made, so it can only come back if the state was
    // brought up to date when the eraser came in.
    EXPECT_EQ(state.cur_color, 0xFF0000u);
    EXPECT_EQ(Text(current_end_state->variant), "Wet Eraser");
    EXPECT_EQ(n_end_states, 2);
    // And the eraser end had blue.
    Enter(2, 7);
    EXPECT_EQ(state.cur_color, 0x0000FFu);
}

TEST_F(PenEndStates, WithNoVariantChosenTheTipTakesItsDefaultBrush) {
    OpenProgramResources();
    Brush("", "");
    Enter(1, 7);
    ASSERT_NE(current_end_state, nullptr);
    EXPECT_EQ(CToolSelector::CurrentTool(), 1);
    Str255 category, variant;
    // The expected names are read from string list 29, entries 1 and 2, rather than written out
    // here. The length check below keeps two empty names from passing as a match.
    GetIndString(category, 29, 1);
    GetIndString(variant, 29, 2);
    ASSERT_GT(category[0], 0);
    EXPECT_EQ(Text(current_end_state->category), Text(category));
    EXPECT_EQ(Text(current_end_state->variant), Text(variant));
}

TEST_F(PenEndStates, WithoutADefaultBrushTheTipTakesOnThePresentOne) {
    // No variant and no string list: the present tool, brush and colours stay and are remembered.
    Brush("Grain", "");
    Enter(1);
    EXPECT_EQ(CToolSelector::CurrentTool(), 5);
    ASSERT_NE(current_end_state, nullptr);
    EXPECT_EQ(current_end_state->tool_id, 5);
    EXPECT_EQ(Text(current_end_state->category), "Grain");
    EXPECT_EQ(current_end_state->current_color, 0x112233u);
}

TEST_F(PenEndStates, PensAreToldApartByTheirIdentifier) {
    Enter(1, 100, 0x802);
    // Chosen while pen 100 is current, so tool 4 belongs to it; the arrival of pen 200 is what
    // records it.
    set_tool(4);
    Enter(1, 200, 0x802);
    set_tool(9);
    EXPECT_EQ(n_end_states, 2);
    Enter(1, 100, 0x802);
    EXPECT_EQ(CToolSelector::CurrentTool(), 4);
    Enter(1, 200, 0x802);
    EXPECT_EQ(CToolSelector::CurrentTool(), 9);
    // Other tablets give no identifier: their pens of one kind share a state.
    Enter(5);
    Enter(5);
    EXPECT_EQ(n_end_states, 3);
    EXPECT_EQ(end_state_identifier(TKVTabletEventData{}), 0u);
}

TEST_F(PenEndStates, APuckOrAReturningPointerChangesNothing) {
    Enter(1, 1);
    set_tool(7);
    Enter(3);
    // A puck has no end state, yet its arrival still saves tool 7 for the tip. Tool 8, set while
    // no state is current, is therefore recorded for nobody.
    EXPECT_EQ(current_end_state, nullptr);
    EXPECT_EQ(CToolSelector::CurrentTool(), 7);
    set_tool(8);
    // The pen comes back: its remembered tool.
    Enter(1, 1);
    EXPECT_EQ(CToolSelector::CurrentTool(), 7);
    // Leaving and coming back without another pointer in between re-applies nothing.
    Leave(1);
    set_tool(10);
    Enter(1, 1);
    EXPECT_EQ(CToolSelector::CurrentTool(), 10);
    // The state still holds 7 although tool 10 is in use: a state is refreshed when another
    // pointer takes over, not when the same one leaves and returns.
    EXPECT_EQ(current_end_state->tool_id, 7);
    // Other kinds of events are ignored.
    TKVTabletEventData none;
    EXPECT_FALSE(process_KVTablet_event(none));
}

TEST_F(PenEndStates, AFullTableGivesANewPointerNoState) {
    // Serials 1 to 100 fill the table with one state each. The pen with serial 5000 is then the
    // 101st: it evicts nobody, and the tool stays as the user set it.
    for (UInt32 i = 0; i < 100; ++i) Enter(1, i + 1);
    EXPECT_EQ(n_end_states, 100);
    set_tool(12);
    Enter(1, 5000);
    EXPECT_EQ(n_end_states, 100);
    EXPECT_EQ(current_end_state, nullptr);
    EXPECT_EQ(CToolSelector::CurrentTool(), 12);
}

TEST_F(PenEndStates, NamesAreCutToTheirFields) {
    const std::string longKey(70, 'k');
    Brush(longKey, longKey + "v");
    Enter(1);
    ASSERT_NE(current_end_state, nullptr);
    // The length byte has to be cut along with the text: the 70 and 71 character names both become
    // 63, or reading them back would run past what was stored.
    EXPECT_EQ(current_end_state->category[0], 63);
    EXPECT_EQ(current_end_state->variant[0], 63);
    EXPECT_EQ(Text(current_end_state->category), std::string(63, 'k'));
}

TEST_F(PenEndStates, SwitchingEndsMidStrokeRestartsTheStrokeWithTheRestoredTool) {
    Shown& s = Show(300, 200);
    LmvrEditArea::SetCurrent(s.area);
    OpenProgramResources();
    Enter(1, 3);
    ASSERT_EQ(CToolSelector::CurrentTool(), 1);
    // The newest tracked point is the slot before the ring's write position.
    brush_tracking = true;
    // The write position is slot 0, so the slot before it wraps round to 3. Coordinates are 16.16
    // fixed point: 80 << 16 reaches the new tool as 80.
    fifo[3] = BrushSavePnt{80 << 16, 120 << 16, 0, 0, 0, 0, 0, 0};
    fifoptr = fifo;
    Enter(2, 3);
    // Tracking is a global that TearDown does not reset, so it is cleared here before the checks.
    brush_tracking = false;
    // The old tool is released before the restored one is pressed. The release carries no
    // position, while the press starts at the newest tracked point.
    EXPECT_EQ(pen.log, (std::vector<std::string>{"up 1 0,0", "down 28 80,120"}));
    EXPECT_EQ(do_down_on_state_chage, 0);
    // Without a document window nothing is ended or begun.
    pen.log.clear();
    LmvrEditArea::SetCurrent(nullptr);
    Enter(1, 3);
    EXPECT_TRUE(pen.log.empty());
}

}  // namespace
