/*
 * Checks how choosing a tool by id, sub-tool, toolbox button, double click or script line reaches
 * the selector and what the palette is told about it. The calls under test go out through a table
 * of services, which Fake fills with lambdas that write into an Asked record reached through the
 * global g. SetUp points g at the fixture's own member, so a test makes a call and then compares
 * both the selector's current tool and the record. The selector, the sub-tool indices and the
 * script tables outlive a single test, so SetUp and TearDown bring them to a known state.
 */
#include "tools/selector/ToolSelection.h"

#include <string>
#include <vector>

#include "editing/selection/SelectionState.h"
#include "framework/data/DataSource.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

using namespace Vexlo::Lumivar::Tools;

namespace {

// What the palette and the features were asked.
struct Asked {
    bool hasPalette = true, pad = false, refuse = false;
    short version = 0;
    std::vector<short> pages, buttons, prepared, after;
    std::vector<std::pair<short, short>> dispatched;
    std::vector<std::pair<short, short>> refreshed;  // from, to
    int menus = 0, beeps = 0;
};
// The service lambdas capture nothing, so they find the running test's record through this
// pointer. They use it without a null check, hence it must be set before they can be called.
Asked* g = nullptr;
// A made-up address that is compared and handed back but not dereferenced by the fakes.
palette* const kOptions = reinterpret_cast<palette*>(0x1000);

// A tool that refuses to end while asked to.
class Stubborn : public CTool {
public:
    // With no test running g is null, and the tool then agrees to end.
    bool QueryEndTool() override { return !g || !g->refuse; }
};

ToolSelectionServices Fake() {
    ToolSelectionServices s;
    s.get_palette = [](unsigned n) { return g->hasPalette && n == 3 ? kOptions : nullptr; };
    s.change_palette_state = [](palette* p, short page, bool) {
        EXPECT_EQ(p, kOptions);
        g->pages.push_back(page);
    };
    s.select_page_button = [](palette*, short n) { g->buttons.push_back(n); };
    s.update_short_dispatcher = [](short c, short v, bool) { g->dispatched.push_back({c, v}); };
    s.prepare_tool_page = [](palette*, short id) { g->prepared.push_back(id); };
    s.after_tool_change = [](short id) { g->after.push_back(id); };
    s.refresh_document_for_tool = [](canvas*, short from, short to) {
        g->refreshed.push_back({from, to});
        return false;
    };
    s.is_brush_creator_pad = [](LmvrEditArea*) { return g->pad; };
    s.menu_update = [] { ++g->menus; };
    s.beep = [] { ++g->beeps; };
    s.played_script_version = [](session_channel*) { return g->version; };
    return s;
}

class ToolSelection : public ScriptLibraryFile {
protected:
    // g is set before the services go in, since the first tool change may already call them. Id 9
    // gets the Stubborn class before a test can select it, and the script handlers are added
    // before the script tables are initialized.
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        g = &asked;
        const ToolSelectionServices s = Fake();
        install_tool_selection_services(&s);
        CToolSelector::RegisterToolClass(9, [] { return static_cast<CTool*>(new Stubborn); });
        CToolSelector::Instance().SetNewTool(1);
        // These indices are globals, so a sub-tool chosen by an earlier test would otherwise still
        // count in this one.
        for (short* i : {&pointer_subtool_index, &rect_subtool_index, &pen_subtool_index,
                         &oval_subtool_index, &scissors_subtool_index, &pag_subtool_index})
            *i = 0;
        const script_handler handlers[] = {proc_new_mode, proc_subtool};
        add_script_handlers(handlers, 2);
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    // The refusal is lifted first, so that a tool 9 still current has no ground to stay. g is
    // cleared after the services are taken out, because the fakes would dereference it.
    void TearDown() override {
        asked.refuse = false;
        CToolSelector::Instance().SetNewTool(1);
        CToolSelector::RegisterToolClass(9, nullptr);
        install_tool_selection_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        g = nullptr;
        ScriptLibraryFile::TearDown();
    }
    // A name that is not found, or a source of another type, makes the cast null and reads as
    // false.
    static bool Source(const char* name) {
        auto* s = dynamic_cast<Vexlo::Lumivar::Framework::DataSource<bool>*>(
            Vexlo::Lumivar::Framework::DataSourceRegistry::instance()->find(name));
        return s && s->getValue();
    }

    Asked asked;
};

// In the table -1 means that nothing may be recorded: tool 29 turns to page 5 and presses no page
// button, while tool 12 turns to page 9 and presses button 0. The toolbox counts from 0, so tool
// 29 is dispatched under category 147 as 28, and get_tool answers 28 too.
TEST_F(ToolSelection, SetToolSwitchesThePageAndTheToolboxFollows) {
    struct Case {
        short id, page, button;
    };
    for (const Case& c : {Case{29, 5, -1}, Case{12, 9, 0}, Case{17, 14, 3}, Case{26, 21, 1},
                          Case{4, 6, 3}, Case{7, 6, 0}, Case{33, 3, -1}}) {
        // Assigning over the member empties the record but keeps its address, so g stays valid.
        asked = Asked{};
        set_tool(c.id);
        EXPECT_EQ(CToolSelector::CurrentTool(), c.id);
        EXPECT_EQ(asked.pages, c.page < 0 ? std::vector<short>{} : std::vector<short>{c.page}) << c.id;
        EXPECT_EQ(asked.buttons, c.button < 0 ? std::vector<short>{} : std::vector<short>{c.button});
        EXPECT_EQ(asked.prepared, std::vector<short>{c.id});
        EXPECT_EQ(asked.after, std::vector<short>{c.id});
        ASSERT_FALSE(asked.dispatched.empty());
        EXPECT_EQ(asked.dispatched.back(), (std::pair<short, short>{147, short(c.id - 1)}));
        EXPECT_EQ(get_tool(), c.id - 1);
    }
    // The record was emptied at the start of each round, so this counts the menu updates of the
    // last set_tool alone.
    EXPECT_GE(asked.menus, 1);
}

// A selection tool's page shows the selection mode and the anti-aliasing as they stand.
TEST_F(ToolSelection, ASelectionToolsPageShowsTheSelectionModeAndAntiAliasing) {
    // Both settings are global; they are kept here and put back at the end for the tests that
    // follow.
    const short mode = GetSelectionMode();
    const bool smooth = is_selection_antialiased();
    for (const bool on : {true, false}) {
        SetSelectionMode(3);
        toggle_selection_antialias(on);
        // Emptied after the two settings are changed, so that what is found below was sent by
        // set_tool and not by the setters.
        asked = Asked{};
        set_tool(6);
        EXPECT_EQ(asked.pages, std::vector<short>{6});
        EXPECT_EQ(asked.buttons, std::vector<short>{1});
        // The first entry of a category decides; a later one with another value is not looked at.
        const auto has = [&](short category, short value) {
            for (const auto& d : asked.dispatched)
                if (d.first == category) return d.second == value;
            return false;
        };
        EXPECT_TRUE(has(387, 3));
        EXPECT_TRUE(has(291, on ? 1 : 0));
        // Leaving tool 6 makes the second round a real change of tool again rather than a repeat
        // of the current id.
        set_tool(1);
    }
    SetSelectionMode(mode);
    toggle_selection_antialias(smooth);
}

TEST_F(ToolSelection, TheCurrentToolsIdRefreshesWithoutRecordingOrRemaking) {
    set_tool(29);
    CTool* before = CToolSelector::GetCurrentTool();
    asked = Asked{};
    set_tool(29);
    EXPECT_EQ(CToolSelector::GetCurrentTool(), before);
    EXPECT_EQ(asked.pages, std::vector<short>{5});
    EXPECT_TRUE(asked.refreshed.empty());
    // The two shape selection tools: both show control points, and the tool is made anew.
    set_tool(16);
    // The old pointer is kept for comparing addresses and must not be followed after the switch,
    // which replaces the tool.
    before = CToolSelector::GetCurrentTool();
    asked = Asked{};
    set_tool(34);
    EXPECT_NE(CToolSelector::GetCurrentTool(), before);
    EXPECT_EQ(asked.refreshed, (std::vector<std::pair<short, short>>{{16, 34}}));
    // By the usual rule 34 would be dispatched as 33. It goes out as 15, which is 16 - 1, so both
    // shape selection tools light the same toolbox button.
    EXPECT_EQ(asked.dispatched.back(), (std::pair<short, short>{147, 15}));
}

TEST_F(ToolSelection, NothingChangesWithoutThePaletteForUnknownIdsOrARefusingTool) {
    asked.hasPalette = false;
    set_tool(5);
    EXPECT_EQ(CToolSelector::CurrentTool(), 1);
    asked.hasPalette = true;
    // Valid ids run from 1 to 34, so these are the nearest values outside at both ends and a
    // negative one.
    for (short id : {0, 35, -1}) {
        set_tool(id);
        new_mode(id);
        EXPECT_EQ(CToolSelector::CurrentTool(), 1) << id;
    }
    EXPECT_TRUE(asked.pages.empty());
    set_tool(9);
    asked = Asked{};
    asked.refuse = true;
    set_tool(5);
    EXPECT_EQ(CToolSelector::CurrentTool(), 9);
    EXPECT_TRUE(asked.pages.empty());
    // After a refusal the toolbox is told the tool that stayed, 9 - 1 = 8, and not the requested
    // one, which would be 4. This puts back a button that was already pressed.
    EXPECT_EQ(asked.dispatched, (std::vector<std::pair<short, short>>{{147, 8}}));
}

TEST_F(ToolSelection, TheDataSourcesTellWhichKindOfToolIsCurrent) {
    set_tool(29);
    EXPECT_FALSE(Source("any-brush-tool-active"));
    EXPECT_TRUE(Source("dropper-tool-active"));
    set_tool(1);
    EXPECT_TRUE(Source("any-brush-tool-active"));
    EXPECT_FALSE(Source("any-brush-tool-using-grain-active"));
    EXPECT_FALSE(Source("dropper-tool-active"));
    // They are kept as preferences between sessions.
    for (const char* name :
         {"any-brush-tool-active", "any-brush-tool-using-grain-active", "dropper-tool-active"}) {
        // Looked up directly instead of through Source, which would turn a missing source into a
        // plain false.
        auto* s = dynamic_cast<Vexlo::Lumivar::Framework::DataSource<bool>*>(
            Vexlo::Lumivar::Framework::DataSourceRegistry::instance()->find(name));
        ASSERT_TRUE(s) << name;
        EXPECT_TRUE(s->isPersistent()) << name;
    }
}

// A sub-tool index is a position in the group of the current tool and not an offset to its id:
// from tool 5 index 2 leads to 6, and from tool 25 index 0 leads to 32.
TEST_F(ToolSelection, SubToolsChooseWithinTheCurrentToolsGroup) {
    set_tool(5);
    set_subtool(2);
    EXPECT_EQ(CToolSelector::CurrentTool(), 6);
    EXPECT_EQ(get_subtool(), 2);
    EXPECT_EQ(get_rect_subtool(), 2);
    set_tool(25);
    set_subtool(0);
    EXPECT_EQ(CToolSelector::CurrentTool(), 32);
    set_subtool(1);
    EXPECT_EQ(CToolSelector::CurrentTool(), 33);
    EXPECT_EQ(get_page_subtool(), 1);
    // set_tool alone leaves the sub-tools; a tool of no group has none.
    set_tool(4);
    EXPECT_EQ(get_rect_subtool(), 2);
    set_tool(15);
    set_subtool(1);
    EXPECT_EQ(CToolSelector::CurrentTool(), 15);
    EXPECT_EQ(get_subtool(), 0);
    // Naming the group works even from tool 15, where set_subtool had no group to choose from.
    set_scissors_subtool(3);
    EXPECT_EQ(CToolSelector::CurrentTool(), 19);
    // Between the layer and the selection adjuster the selected layers' marks are drawn again.
    static int marks = 0;
    ToolSelectionServices s = Fake();
    s.inval_selected_layers = [] { ++marks; };
    install_tool_selection_services(&s);
    set_tool(10);
    set_subtool(0);
    EXPECT_EQ(CToolSelector::CurrentTool(), 2);
    set_subtool(0);  // already the tool: nothing
    set_pointer_subtool(1);
    EXPECT_EQ(CToolSelector::CurrentTool(), 3);
    set_rect_subtool(1);  // another group: nothing
    // One for going from 10 to 2 and one for going from 2 to 3.
    EXPECT_EQ(marks, 2);
    EXPECT_TRUE(shows_control_points(19));
    EXPECT_FALSE(shows_control_points(15));
}

TEST_F(ToolSelection, ToolboxButtonsAndTheBrushCreatorPad) {
    // Toolbox buttons count from 0, so button 7 is tool 8.
    set_tool_toolbox(7);
    EXPECT_EQ(CToolSelector::CurrentTool(), 8);
    asked.pad = true;
    // Without a current edit area there is no pad.
    set_tool_toolbox(5);
    EXPECT_EQ(CToolSelector::CurrentTool(), 6);
    Rect r;
    // Button 2 with a width of 30 spans 60 to 90, and a height of 20 puts the bottom at 22.
    popup_get_button_rect(2, 30, 20, r);
    EXPECT_EQ(r.left, 2 * 30 + 2 - 2);
    EXPECT_EQ(r.right, 3 * 30 + 2 - 2);
    EXPECT_EQ(r.bottom, 22);
}

TEST_F(ToolSelection, ToolNamesAndDoubleClicks) {
    EXPECT_EQ(gToolNamesAndIds.getName(30), "Zoom Tool");
    EXPECT_EQ(gToolNamesAndIds.getName(2), "");
    EXPECT_EQ(gToolNamesAndIds.getId(TKVDynamicString("Fill Tool")), 29);
    // Asked twice, so that a failed lookup is seen to leave nothing behind that changes the next
    // answer.
    EXPECT_EQ(gToolNamesAndIds.getId(TKVDynamicString("No Such Tool")), 0);
    EXPECT_EQ(gToolNamesAndIds.getId(TKVDynamicString("No Such Tool")), 0);
    // A Pascal string: the first byte is the length, 10, followed by the ten characters.
    const unsigned char shape[] = "\x0A" "Shape Tool";
    gToolNamesAndIds.getId(TKVDynamicString("Shape Tool"));
    // The cast picks the overload that takes an index; the next call takes a name. The single beep
    // expected below is for index 13.
    tool_double_click(short(13));
    tool_double_click(shape);  // index 0 without an edit area: nothing
    EXPECT_EQ(asked.beeps, 1);
}

// A double click on the brush tool in a document opens the brush library and then lays the
// docked palettes out again; on a Brush Creator pad, or without a document, neither.
TEST_F(ToolSelection, ADoubleClickOnTheBrushOpensItsLibraryThenDocksThePalettes) {
    static std::vector<std::string> calls;
    ToolSelectionServices s = Fake();
    s.open_brush_library = [] { calls.push_back("library"); };
    s.adjust_docking_windows = [] { calls.push_back("dock"); };
    install_tool_selection_services(&s);
    // Only the area's being there counts here.
    alignas(LmvrEditArea) unsigned char stand_in[sizeof(LmvrEditArea)];
    struct Case {
        bool area, pad;
        std::vector<std::string> calls;
    } cases[] = {{true, false, {"library", "dock"}}, {true, true, {}}, {false, false, {}}};
    for (const Case& c : cases) {
        calls.clear();
        asked.pad = c.pad;
        LmvrEditArea::SetCurrent(c.area ? reinterpret_cast<LmvrEditArea*>(stand_in) : nullptr);
        tool_double_click(short(0));
        EXPECT_EQ(calls, c.calls) << c.area << c.pad;
    }
    // The storage ends with this test, so the current area must not go on pointing at it.
    LmvrEditArea::SetCurrent(nullptr);
    asked.pad = false;
}

TEST_F(ToolSelection, ScriptLinesOfNewToolAndSubTool) {
    // An empty token list means that the line was rejected, here for an id out of range and then
    // for an extra argument.
    EXPECT_EQ(ToToken("new_tool 36"), std::vector<UInt8>{});
    EXPECT_EQ(ToToken("new_tool 3 4"), std::vector<UInt8>{});
    const std::vector<UInt8> t = ToToken("new_tool 25");
    EXPECT_EQ(t, (std::vector<UInt8>{0, 42, 0, 0, 0, 0, 0, 10, 0, 25}));
    EXPECT_EQ(ToText(t), "new_tool 25\n");
    // A version 6 script counted the cloner as 25.
    asked.version = 6;
    EXPECT_TRUE(Run(t, kScriptPlay));
    EXPECT_EQ(CToolSelector::CurrentTool(), 26);
    asked.version = 7;
    EXPECT_TRUE(Run(t, kScriptPlay));
    EXPECT_EQ(CToolSelector::CurrentTool(), 25);
    // A scripted id outside the tools is refused.
    EXPECT_TRUE(Run(ToToken("new_tool 0"), kScriptPlay));
    // Playing the line still reports success; the refusal shows in the tool staying at 25.
    EXPECT_EQ(CToolSelector::CurrentTool(), 25);

    // Rejected in turn for an index beyond the group of tool 4, for two tools that take no
    // sub-tool, and for trailing text.
    EXPECT_EQ(ToToken("sub_tool tool 4 subindex 3"), std::vector<UInt8>{});
    EXPECT_EQ(ToToken("sub_tool tool 1 subindex 0"), std::vector<UInt8>{});
    EXPECT_EQ(ToToken("sub_tool tool 15 subindex 1"), std::vector<UInt8>{});
    EXPECT_EQ(ToToken("sub_tool tool 4 subindex 2 x"), std::vector<UInt8>{});
    const std::vector<UInt8> s = ToToken("sub_tool tool 4 subindex 2");
    ASSERT_EQ(s.size(), 12u);
    EXPECT_EQ(ToText(s), "sub_tool tool 4 subindex 2\n");
    // The current tool's group decides.
    set_tool(5);
    // The line names tool 4, yet with tool 5 current index 2 gives 6, the same result as
    // set_subtool(2).
    EXPECT_TRUE(Run(s, kScriptPlay));
    EXPECT_EQ(CToolSelector::CurrentTool(), 6);
}

}  // namespace
