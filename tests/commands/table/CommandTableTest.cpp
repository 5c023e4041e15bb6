/*
 * Checks the command table in three ways: the shape of its rows, the lookups by number and by
 * name, and what happens when a command is run or its menu item updated. The running tests put a
 * probe tool in the tool selector and hooks in place of real handlers, then read what both
 * recorded. Running by number passes only the tool's guard, while running by name first makes the
 * enabled test, which depends on item records, the modal and tear-off flags and the row's update
 * function. Those flags, hooks and records are shared by the process, so the fixture sets them up
 * and clears them for each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/handlers/CommandHandlers.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuState.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "platform/ui/Menus.h"
#include "tools/selector/ToolSelector.h"

using Vexlo::Lumivar::Tools::CTool;
using Vexlo::Lumivar::Tools::CToolSelector;

namespace {

// A tool that records what the guard asks it and answers as told.
struct ProbeTool : CTool {
    // By default the tool has to be reset and agrees to end, so a command goes through the full
    // guard: asked, finalized, run, restarted.
    bool requires_reset = true;
    bool may_end = true;
    std::vector<unsigned int> asked;
    int finalized = 0, restarted = 0;
    bool RequiresReset(unsigned int kind) const override {
        // The override is const, yet the question has to be recorded, hence the cast. The probe is
        // made with plain new, so writing to it is allowed.
        const_cast<ProbeTool*>(this)->asked.push_back(kind);
        return requires_reset;
    }
    bool QueryEndTool() override { return may_end; }
    void Finalize() override { ++finalized; }
    void Restart() override { ++restarted; }
};

constexpr const char* kQuickClone = "MenuUnknown|UnderpaintingQuickClone";  // 749, generic
constexpr const char* kColorWheel = "MenuColorsPal|Show_Hide_Color_Wheel";

// Global because hooks are plain function pointers and cannot carry a test's state.
std::vector<std::string> g_ran;
void record_clone(const CMDParams& p) { g_ran.push_back("clone " + std::to_string(p.item)); }
void record_clone_open(const CMDParams&) { g_ran.push_back("clone open"); }
// Runs another command from inside a command, as some handlers do.
void run_nested(const CMDParams& p) {
    // Noted before the inner call, so the order in g_ran shows that the inner command ran inside
    // the outer one.
    g_ran.push_back("outer");
    execute_command("MenuOther|Clone_Forwarding", p);
}
// An update function that disables its item whatever the state.
bool g_disable = false;
void disabling_update(const CMDUpdateParams& p) {
    // The generic update comes first and may enable the item; disabling after it makes g_disable
    // win. Without p.apply the menu is left alone, as update_command promises its callers.
    CMDGenericUpdate(p);
    if (g_disable && p.apply) DisableMenuItem(GetMenuHandle(p.menu), p.item);
}

// Each test starts with an empty record, both clone hooks and a fresh ProbeTool as the current
// tool.
class CommandTable : public ::testing::Test {
protected:
    void SetUp() override {
        g_ran.clear();
        g_disable = false;
        const CommandHook hooks[] = {{"CMDQuickClone", record_clone, nullptr},
                                     {"CMDCloneOpen", record_clone_open, nullptr}};
        install_command_hooks(hooks, 2);
        // The selector makes its tools through the registered function, so the class has to be
        // registered before SetNewTool(3) asks for it. The cast below relies on the current tool
        // being this probe.
        CToolSelector::RegisterToolClass(3, []() -> Vexlo::Lumivar::Tools::CTool* {
            return new ProbeTool;
        });
        CToolSelector::Instance().SetNewTool(3);
        tool = static_cast<ProbeTool*>(CToolSelector::GetCurrentTool());
    }
    void TearDown() override {
        remove_command_hooks();
        // Another tool is made current before class 3 loses its maker, so the selector is not left
        // on a tool whose class is gone.
        CToolSelector::Instance().SetNewTool(1);
        CToolSelector::RegisterToolClass(3, nullptr);
        in_modal_menu_state = false;
        tearing_off_menu = false;
        // Drops the item records. One left behind would change later results, since a command
        // without a record counts as enabled.
        CSCKManager::ResetInstance();
    }
    // Gives a command an item record, as the item table does.
    static ItemData* Item(const std::string& name) {
        // The record carries only a name. Its presence is what makes the enabled test look at the
        // command's state at all.
        ItemData* item = CSCKManager::NewItem();
        item->name = name;
        CSCKManager::AddItem(item);
        return item;
    }
    ProbeTool* tool = nullptr;
};

const UIITEM_DATA* Row(const std::string& name) {
    // Uses find, so a missing name gives null and the index does not gain an empty entry.
    auto it = command_index().find(name);
    return it == command_index().end() ? nullptr : it->second;
}

// The counts are exact on purpose: adding, removing or regrouping a row has to be matched here.
// The groups add up to 563 rows, which is also 421 numbered and 142 without a number.
TEST(CommandTableShape, RowsGroupsNumbersAndNamesAreAsListed) {
    const std::vector<std::pair<std::string, int>> groups = {
        {"Toolbox", 34}, {"MenuOther", 69}, {"MenuLayers", 46}, {"MenuWindow", 66},
        {"MenuGradientsPal", 11}, {"MenuTonalControl", 11}, {"MenuSelect", 17},
        {"MenuMasksPal", 9}, {"MenuCanvas", 25}, {"MenuShapes", 11}, {"MenuEdit", 10},
        {"MenuColorsPal", 7}, {"MenuMixerPal", 11}, {"MenuEsoterica", 11}, {"MenuGuides", 2},
        {"MenuEffects", 3}, {"MenuPreferences", 10}, {"MenuUnknown", 31}, {"MenuUnkown", 1},
        {"MenuFile", 36}, {"MenuGrid", 3}, {"MenuRulers", 3}, {"MenuCompositionLayouts", 2},
        {"MenuPapersPal", 4}, {"MenuPerspGrid", 1}, {"MenuWeavePal", 5}, {"MenuScriptsPal", 14},
        {"MenuBrushPalette", 6}, {"MenuAnnotations", 2}, {"MenuModify", 4},
        {"MenuOrientation", 13}, {"MenuSurfaceControl", 12}, {"MenuFocus", 8},
        {"MenuObjects", 2}, {"MenuPatternPal", 6}, {"MenuMovie", 10}, {"MenuWorkspace", 5},
        {"MenuSelectionsPal", 9}, {"MenuTrackerPal", 5}, {"MenuColorSetPal", 11},
        {"MenuInfoRGB", 3}, {"MenuInfoPal", 2}, {"MenuColorSort", 4}, {"MenuColorSize", 5},
        {"MenuMacOther", 2}, {"BrushLab", 1}};
    // Rows are stored group by group, in the listed order.
    std::vector<std::pair<std::string, int>> seen;
    std::set<std::string> names;
    int numbered = 0, without = 0, longest = 0, of36 = 0, generic = 0;
    for (const UIITEM_DATA& row : g_command_table) {
        const std::string name = row.name;
        const size_t bar = name.find('|');
        ASSERT_NE(bar, std::string::npos) << name;
        EXPECT_EQ(name.find('|', bar + 1), std::string::npos) << name;
        const std::string group = name.substr(0, bar);
        // A new entry starts whenever the group changes from the row before. A group split in two
        // would therefore appear twice and fail the comparison with the list.
        if (seen.empty() || seen.back().first != group) seen.push_back({group, 0});
        ++seen.back().second;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_NE(row.handler, nullptr) << name;
        EXPECT_NE(row.update, nullptr) << name;
        // Rows without a number share this one value, which lies above 858, so they are counted
        // apart from the range check.
        if (row.command == kNoLegacyNumber) {
            ++without;
        } else {
            ++numbered;
            EXPECT_LE(row.command, 858u) << name;
        }
        longest = std::max<int>(longest, int(name.size()));
        of36 += name.size() == 36;
        generic += row.update == CMDGenericUpdate;
    }
    EXPECT_EQ(seen, groups);
    EXPECT_EQ(numbered, 421);
    EXPECT_EQ(without, 142);
    // The set text reader accepts names of 36 characters and refuses 37, so a longer name here
    // could not be read back from an exported set.
    EXPECT_EQ(longest, 36);
    EXPECT_EQ(of36, 14);
    EXPECT_EQ(generic, 195);
    // The index holds one entry for each row; two rows of one name would make it smaller than the
    // table.
    EXPECT_EQ(command_index().size(), kCommandTableSize);
}

TEST(CommandTableShape, HandlerKindsAndKnownRows) {
    std::map<CMDUpdateFunction, int> updates;
    // Counts the rows by update function, so a row moved from one function to another shows up
    // even when the total stays the same.
    for (const UIITEM_DATA& row : g_command_table) ++updates[row.update];
    EXPECT_EQ(updates[CMDNoDocumentUpdate], 44);
    EXPECT_EQ(updates[CMDEffectType3Update], 17);
    EXPECT_EQ(updates[CMDNoDocumentTransformUpdate], 15);
    EXPECT_EQ(updates[CMDEffectType1Update], 14);
    EXPECT_EQ(updates.size(), 224u);

    struct Known {
        const char* name;
        unsigned int number;
        CMDHandler handler;
        CMDUpdateFunction update;
    };
    // A null handler or update means that it is not compared. The last entry checks only that its
    // number really is 0.
    const Known known[] = {
        {"MenuLayers|Delete_Layer", 98, CMDDelete, CMDDeleteUpdate},
        {"MenuEdit|Paste_In_Place", 700, CMDPasteInPlace, CMDPasteUpdate},  // handler by rule
        {"MenuEdit|Undo", 609, CMDUndo, CMDUndoUpdate},
        {"MenuEdit|Redo", 269, CMDRedo, CMDRedoUpdate},
        {"MenuOther|Add_Color_to_Color_Set", 5, CMDAddColor, CMDAddColorUpdate},
        {"Toolbox|Brush", 7777, CMDSetBrushTool, CMDGenericUpdate},
        {"MenuFile|Clone", 61, installed::CMDClone, CMDNoDocumentUpdate},
        {"MenuWorkspace|New_Workspace", 7777, installed::CMDNewWorkspace, CMDGenericUpdate},
        {"MenuColorsPal|Show_Hide_Color_Wheel", 832, installed::CMDShowHideColorWheel,
         installed::CMDShowHideColorWheelUpdate},
        {"BrushLab|SetBackgroundImage", 685, installed::CMDSetBrushLabBackgroundImage,
         installed::CMDSetBrushLabBackgroundImageUpdate},
        {"MenuColorSize|16_x_16_Pixels", 0, nullptr, nullptr},
    };
    for (const Known& k : known) {
        const UIITEM_DATA* row = Row(k.name);
        ASSERT_NE(row, nullptr) << k.name;
        EXPECT_EQ(row->command, k.number) << k.name;
        if (k.handler) {
            EXPECT_EQ(row->handler, k.handler) << k.name;
        }
        if (k.update) {
            EXPECT_EQ(row->update, k.update) << k.name;
        }
    }
}

TEST(CommandTableShape, LookupsByNumberAndName) {
    EXPECT_EQ(get_guid(266), "MenuFile|Quit");
    EXPECT_EQ(get_guid(63), "MenuFile|Close");
    EXPECT_EQ(get_guid(620), "MenuPreferences|Operating_System");
    EXPECT_EQ(get_guid(1000), "");
    // The value shared by the unnumbered rows is looked up like any other number and gives the
    // first row that has it.
    EXPECT_EQ(get_guid(kNoLegacyNumber), "Toolbox|Brush");
    // The second rows of the shared numbers are there, but no lookup by number reaches them.
    EXPECT_EQ(get_command_id("MenuFile|Exit"), 266u);
    // Close and Hide_Brush_Creator both carry 63. The name leads to the number from either row,
    // but get_guid(63) above gives only Close.
    EXPECT_EQ(get_command_id("MenuFile|Hide_Brush_Creator"), 63u);
    EXPECT_EQ(get_command_id("MenuUnknown|WindowsPrefs"), 620u);
    EXPECT_EQ(get_command_id("Toolbox|Crop"), kNoLegacyNumber);
    // Here 0 is the row's own number, while the next two get 0 because the name is unknown. A
    // caller cannot tell these apart by the number alone; get_handler gives null for an unknown
    // name.
    EXPECT_EQ(get_command_id("MenuColorSize|16_x_16_Pixels"), 0u);
    EXPECT_EQ(get_command_id("MenuFile|NoSuchCommand"), 0u);
    // Names are matched with their case, so this is a different name from MenuFile|Quit.
    EXPECT_EQ(get_command_id("menufile|quit"), 0u);
    EXPECT_EQ(get_handler("menufile|quit"), nullptr);
    EXPECT_EQ(get_handler("MenuFile|Quit"), installed::CMDQuit);
    EXPECT_EQ(get_handler("MenuFile|Exit"), installed::CMDQuit);
    // A renamed command's old name, as older settings, palettes and scripts hold it, finds it.
    const std::string oils = "MenuWindow|ShowHide_Studio_Oils";
    ASSERT_NE(Row(oils), nullptr);
    EXPECT_EQ(Row(oils)->handler, CMDToggleDigitalOil);
    EXPECT_EQ(get_handler("MenuWindow|ShowHide_Artists'_Oils"), CMDToggleDigitalOil);
    EXPECT_EQ(current_command_name("MenuWindow|ShowHide_Artists'_Oils"), oils);
    // A name that was not renamed comes back unchanged. The Plugins name below is translated
    // although the table has no such group, so renaming does not need a row.
    EXPECT_EQ(current_command_name("MenuFile|Quit"), "MenuFile|Quit");
    EXPECT_EQ(current_command_name("Plugins|Vorir_Ovedu"), "Plugins|Bevel_Edge");
}

// The guard passes the command's number to the tool, finalizes it before the handler and restarts
// it afterwards.
TEST_F(CommandTable, RunningByNumberAsksTheToolAndRunsTheFirstRow) {
    execute_command(98, CMDParams());  // Delete_Layer
    EXPECT_EQ(tool->asked, std::vector<unsigned int>{98});
    EXPECT_EQ(tool->finalized, 1);
    EXPECT_EQ(tool->restarted, 1);  // after the handler, when the guard ends

    tool->asked.clear();
    // No row has this number, and the tool is not disturbed for it.
    execute_command(1000, CMDParams());
    EXPECT_TRUE(tool->asked.empty());

    // The second argument is the item, which the hook writes down as "clone 7", showing that the
    // parameters reach the handler.
    execute_command(749, CMDParams(0, 7, false));
    EXPECT_EQ(g_ran, std::vector<std::string>{"clone 7"});

    // A refusing tool keeps the command from running.
    tool->may_end = false;
    // The count stays at 1 from the run above, so the refusal stopped the handler.
    execute_command(749, CMDParams());
    EXPECT_EQ(g_ran.size(), 1u);
    // A tool that needs no reset is not asked to end.
    tool->may_end = false;
    // The tool would still refuse, but without a needed reset that answer is not asked for and the
    // count goes to 2.
    tool->requires_reset = false;
    execute_command(749, CMDParams());
    EXPECT_EQ(g_ran.size(), 2u);
}

TEST_F(CommandTable, RunningByNumberMakesNoEnabledTest) {
    // With a record and the modal state the command is disabled by name, as the last line
    // confirms, yet its number still runs it.
    Item(kQuickClone);
    in_modal_menu_state = true;
    execute_command(749, CMDParams());
    EXPECT_EQ(g_ran.size(), 1u);
    EXPECT_FALSE(is_command_enabled(kQuickClone));
}

TEST_F(CommandTable, ADocumentCommandIsDisabledWithoutADocument) {
    Item("MenuFile|Quick_Clone");
    EXPECT_FALSE(is_command_enabled("MenuFile|Quick_Clone"));
    execute_command("MenuFile|Quick_Clone", CMDParams());
    EXPECT_TRUE(g_ran.empty());
    // A caller that runs commands by number has to make the enabled test itself.
    execute_command(62, CMDParams());  // by number it runs all the same
    EXPECT_EQ(g_ran.size(), 1u);
}

TEST_F(CommandTable, RunningByNameFollowsTheEnabledTest) {
    execute_command("MenuFile|NoSuchCommand", CMDParams());
    execute_command("menuunknown|underpaintingquickclone", CMDParams());
    EXPECT_TRUE(g_ran.empty());
    // Without an item record a command counts as enabled, even in the modal state.
    in_modal_menu_state = true;
    execute_command(kQuickClone, CMDParams());
    EXPECT_EQ(g_ran.size(), 1u);
    EXPECT_TRUE(is_command_enabled(kQuickClone));
    // An unknown name counts as enabled too, so true does not promise that there is something to
    // run.
    EXPECT_TRUE(is_command_enabled("MenuFile|NoSuchCommand"));

    in_modal_menu_state = false;
    // From here on the record exists, and the same modal state that was ignored above now disables
    // the command.
    Item(kQuickClone);
    EXPECT_TRUE(is_command_enabled(kQuickClone));
    execute_command(kQuickClone, CMDParams());
    EXPECT_EQ(g_ran.size(), 2u);
    in_modal_menu_state = true;
    EXPECT_FALSE(is_command_enabled(kQuickClone));
    execute_command(kQuickClone, CMDParams());
    EXPECT_EQ(g_ran.size(), 2u);
    // A tear-off runs the command without the test; asking still tests.
    tearing_off_menu = true;
    execute_command(kQuickClone, CMDParams());
    EXPECT_EQ(g_ran.size(), 3u);
    EXPECT_FALSE(is_command_enabled(kQuickClone));
}

TEST_F(CommandTable, TheEnabledTestReadsTheUpdateFunctionOnTheProbeMenu) {
    // The handler is hooked as well as the update function: without its operation installed this
    // command is disabled from the start, and the first check below would fail.
    const CommandHook hooks[] = {{"CMDShowHideColorWheelUpdate", nullptr, disabling_update},
                                 {"CMDShowHideColorWheel", +[](const CMDParams&) {}, nullptr}};
    install_command_hooks(hooks, 2);
    // The probe menu is made once and kept.
    Item(kColorWheel);
    EXPECT_TRUE(is_command_enabled(kColorWheel));
    MenuRef probe = GetMenuHandle(kProbeMenuID);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(CountMenuItems(probe), 1);
    g_disable = true;
    EXPECT_FALSE(is_command_enabled(kColorWheel));
    // The second test reused the same menu with its one item. A new menu or item for each question
    // would pile up with every call.
    EXPECT_EQ(GetMenuHandle(kProbeMenuID), probe);
    EXPECT_EQ(CountMenuItems(probe), 1);
}

// A command is offered only while what its handler runs is installed, whichever family the
// handler is of, and offers itself the moment it is.
TEST_F(CommandTable, ACommandWhoseOperationIsMissingIsDisabledUntilItIsInstalled) {
    MenuRef menu = NewMenu(322, (ConstStr255Param) "\x01M");
    InsertMenu(menu, hierMenu);
    AppendMenuItemText(menu, (ConstStr255Param) "\x01x");
    const auto shown = [&](const char* name) {
        CMDUpdateParams p{true, 322, 1, Item(name)};
        // Disabled first, so an enabled item afterwards can only be the work of update_command.
        // The same answer is then required of is_command_enabled, which works on the probe menu
        // instead.
        DisableMenuItem(menu, 1);
        update_command(p);
        const bool enabled = IsMenuItemEnabled(menu, 1);
        EXPECT_EQ(is_command_enabled(name), enabled) << name;
        return enabled;
    };
    struct Case {
        const char* name;
        void (*install)();
    };
    // One case for each way a handler reaches its operation. The plus sign turns a lambda into a
    // function pointer, whose type counts when the operation is looked up.
    const Case cases[] = {
        {"MenuOther|Insert_Script_Delay", [] { install_operation("rec_delay", +[](short) {}); }},
        {"MenuPreferences|General", [] { install_operation("activate_prefs_dialog", +[](short) {}); }},
        {"MenuMacOther|Grab_Video_1", [] { install_operation("video_source", +[] { return true; }); }},
        {"MenuColorsPal|Show_Hide_Color_Wheel", [] {
             const CommandHook hook[] = {{"CMDShowHideColorWheel", +[](const CMDParams&) {}, nullptr}};
             install_command_hooks(hook, 1);
         }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(shown(c.name)) << c.name << " before its operation is installed";
        c.install();
        EXPECT_TRUE(shown(c.name)) << c.name << " once it is";
    }
    // Of another type the operation is not the one the handler calls.
    install_operation("new_script_btn_proc", +[](short) {});
    // The name is installed, but with a short parameter that the handler's call does not have, so
    // the command stays disabled.
    EXPECT_FALSE(shown("MenuScriptsPal|New_Script"));
    // A handler that runs nothing stays disabled; a tool command is the table's own.
    EXPECT_FALSE(shown("MenuPreferences|Save"));
    EXPECT_TRUE(shown("Toolbox|Brush"));
    // TearDown removes the hooks but not these operations, which would otherwise enable commands
    // in later tests.
    legacy_operations::clear();
    // The menu leaves the menu list before it is freed, so the list never holds a disposed menu.
    DeleteMenu(322);
    DisposeMenu(menu);
}

TEST_F(CommandTable, AnInnerCommandRidesOnTheOuterGuard) {
    const CommandHook hooks[] = {{"CMDQuickClone", run_nested, nullptr}};
    // Replaces only CMDQuickClone. The CMDCloneOpen hook from SetUp stays in place and records the
    // inner command as "clone open".
    install_command_hooks(hooks, 1);
    execute_command(kQuickClone, CMDParams());
    EXPECT_EQ(g_ran, (std::vector<std::string>{"outer", "clone open"}));
    EXPECT_EQ(tool->asked.size(), 1u);  // only the outer guard asked
    EXPECT_EQ(tool->finalized, 1);
    EXPECT_EQ(tool->restarted, 1);
    // Both guards have ended, so the next command asks the tool again.
    EXPECT_EQ(CToolSelector::StateManager::LiveCount(), 0);
}

TEST_F(CommandTable, UpdateCommandRunsTheRowOfTheItemRecord) {
    update_command(CMDUpdateParams());  // no record: nothing
    MenuRef menu = NewMenu(321, (ConstStr255Param) "\x01M");
    InsertMenu(menu, hierMenu);
    AppendMenuItemText(menu, (ConstStr255Param) "\x01x");
    DisableMenuItem(menu, 1);
    ItemData* item = Item(kQuickClone);
    CMDUpdateParams p;
    p.menu = 321;
    p.item = 1;
    p.item_data = item;
    // Everything but apply is filled in, so this call shows that apply alone decides whether the
    // menu is touched.
    update_command(p);  // apply false: nothing changes
    EXPECT_FALSE(IsMenuItemEnabled(menu, 1));
    p.apply = true;
    update_command(p);
    EXPECT_TRUE(IsMenuItemEnabled(menu, 1));
    in_modal_menu_state = true;
    update_command(p);
    EXPECT_FALSE(IsMenuItemEnabled(menu, 1));
    // This name has no row. The item was left disabled by the modal step and the modal state is
    // now off, so any update that ran would enable it; still disabled means none did.
    ItemData unknown;
    unknown.name = "MenuFile|NoSuchCommand";
    in_modal_menu_state = false;
    p.item_data = &unknown;
    update_command(p);
    EXPECT_FALSE(IsMenuItemEnabled(menu, 1));
    DeleteMenu(321);
    DisposeMenu(menu);
}

}  // namespace
