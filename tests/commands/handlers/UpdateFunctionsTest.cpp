#include <gtest/gtest.h>

#include <string>

#include "commands/handlers/CommandHandlers.h"
#include "commands/handlers/LastEffect.h"
#include "commands/labels/CommandLabels.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuState.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "commands/update/MenuCategories.h"
#include "document/DocumentFixture.h"
#include "document/undo/UndoStore.h"
#include "framework/strings/StringTable.h"
#include "platform/ui/Menus.h"
#include "tests/support/commands/CommandsTesting.h"
#include "tools/selector/ToolSelector.h"

namespace {

using Vexlo::Lumivar::Framework::String::Table;
using Vexlo::Lumivar::Tools::CToolSelector;

constexpr short kMenu = 412;

struct Shown {
    bool enabled, checked;
    std::string text;
};

bool g_selection = false, g_grid = false, g_perspective = false;

class UpdateFunctions : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        g_selection = g_grid = g_perspective = false;
        forget_last_effects();
        menu = NewMenu(kMenu, reinterpret_cast<ConstStr255Param>("\x01M"));
        InsertMenu(menu, hierMenu);
        AppendMenuItemText(menu, reinterpret_cast<ConstStr255Param>("\x04item"));
        install_operation("is_selection", +[](canvas*, bool* rectangular) {
            if (rectangular) *rectangular = true;
            return g_selection;
        });
        install_operation("scrap_has_layer", +[] { return true; });
        install_operation("grid_tracing", +[] { return g_grid; });
        install_operation("grid_snapping", +[] { return true; });
        install_operation("grid_is_perspective", +[] { return g_perspective; });
        // Papers (154) shows; the label names what a pick does.
        install_operation("reset_show_hide_score_card", +[](short key, std::wstring* text) {
            if (text) *text = key == 154 ? L"Hide Papers" : L"Show Patterns";
            return key == 154;
        });
        // What the commands of these cases run: a command whose operation is missing is
        // disabled whatever its rule says.
        install_operation("canvas_clear", +[](canvas*) {});
        install_operation("do_file_new", +[](short) {});
        install_operation("copy", +[] {});
        install_operation("cut", +[] {});
        install_operation("paste", +[](bool, short, short) {});
        install_operation("do_fill", +[](short, double, bool) {});
        install_operation("do_image_processor", +[](short, short) {});
        install_operation("do_save_selection", +[](canvas*) {});
        install_operation("toggle_snap_to_grid", +[] {});
        install_operation("process_movie_menu", +[](short) {});
        for (const wchar_t* key : {L"Lock", L"Unlock", L"Show Grid", L"Hide Grid"})
            Table::instance().setString(L"General", key, std::wstring(L"<") + key + L">");
        CToolSelector::Instance().SetNewTool(1);
    }
    void TearDown() override {
        in_modal_menu_state = false;
        legacy_operations::clear();
        CSCKManager::ResetInstance();
        ClearUIItemStrings();
        CToolSelector::Instance().SetNewTool(1);
        DeleteMenu(kMenu);
        DisposeMenu(menu);
        if (doc) {
            doc->floating_picture = nullptr;
            dispose_picture(doc);
        }
        DocumentTest::TearDown();
    }
    // The item as the command's update function leaves it, from an enabled, unchecked "item".
    Shown Update(const std::string& name) {
        ItemData* item = CSCKManager::GetItem(name);
        if (!item) {
            item = CSCKManager::NewItem();
            item->name = name;
            CSCKManager::AddItem(item);
        }
        EnableMenuItem(menu, 1);
        CheckMenuItem(menu, 1, false);
        SetMenuItemText(menu, 1, reinterpret_cast<ConstStr255Param>("\x04item"));
        CMDUpdateParams p;
        p.apply = true;
        p.menu = kMenu;
        p.item = 1;
        p.item_data = item;
        update_command(p);
        Str255 text;
        GetMenuItemText(menu, 1, text);
        CharParameter mark = noMark;
        GetItemMark(menu, 1, &mark);
        return {IsMenuItemEnabled(menu, 1) != 0, mark != noMark, std::string(text + 1, text + 1 + text[0])};
    }
    MenuRef menu = nullptr;
    canvas* doc = nullptr;
};

TEST_F(UpdateFunctions, EnablingFollowsTheCategoriesOfEachRule) {
    struct Case {
        const char* name;
        bool enabled;
    };
    // Without a document.
    for (const Case& c : {Case{"MenuFile|Close", false}, Case{"MenuWindow|Zoom_In", false},
                          Case{"MenuFile|Clear", true}, Case{"MenuEdit|Copy", false},
                          Case{"MenuFocus|Soften", false}, Case{"MenuFile|New", true},
                          Case{"MenuUnknown|InvokeCurrentPlugin", false}})
        EXPECT_EQ(Update(c.name).enabled, c.enabled) << c.name << " without a document";
    // A document with a selection.
    doc = Current(16, 16);
    g_selection = true;
    for (const Case& c : {Case{"MenuFile|Close", true}, Case{"MenuEdit|Copy", true},
                          Case{"MenuEdit|Cut", true}, Case{"MenuEdit|Paste", true},
                          Case{"MenuEffects|Fill", true}, Case{"MenuFocus|Soften", true},
                          Case{"MenuSelect|Save_Selection", true}, Case{"MenuLayers|Lock", false},
                          Case{"MenuUnknown|InvokeCurrentPlugin", false}})
        EXPECT_EQ(Update(c.name).enabled, c.enabled) << c.name << " with a selection";
    // Canvas Size is the document's: not offered with a layer current, except a dynamic layer
    // that only its plug-in resizes, which it refuses with its alert.
    install_operation(
        "canvas_size", +[](bool, short, short, short, short) {});
    cruiser_plugin current;
    doc->floating_picture = &current;
    for (const UInt32 flags : {UInt32(kPluginLens), UInt32(kPluginLens | kPluginOwnSize)}) {
        current.plugin_flags = flags;
        EXPECT_EQ(Update("MenuCanvas|Canvas_Size").enabled, (flags & kPluginOwnSize) != 0) << flags;
    }
    doc->floating_picture = nullptr;
    EXPECT_TRUE(Update("MenuCanvas|Canvas_Size").enabled);
    // The transform tool current: effects, cut, copy, paste, fill and clear are not offered.
    CToolSelector::Instance().SetNewTool(3);
    for (const char* name : {"MenuEdit|Copy", "MenuEdit|Cut", "MenuEdit|Paste", "MenuEffects|Fill",
                             "MenuFocus|Soften", "MenuFile|Clear"})
        EXPECT_FALSE(Update(name).enabled) << name << " with the transform tool";
    // The modal state leaves guarded rules to the generic disabling.
    CToolSelector::Instance().SetNewTool(1);
    in_modal_menu_state = true;
    EXPECT_FALSE(Update("MenuEdit|Copy").enabled);
}

// Undo and Redo are offered while there is a step to take back or again, but not while the
// transform tool holds changes not yet applied, nor on a locked current layer.
TEST_F(UpdateFunctions, UndoAndRedoWaitForAPendingTransformAndALockedLayer) {
    static bool pending = false;
    install_operation("transform_tool_is_dirty", +[] { return pending; });
    doc = Current(16, 16);
    cruiser layer;
    doc->floating_picture = &layer;
    struct Case {
        bool steps;
        short tool;
        bool transform_pending, locked, offered;
    };
    const Case cases[] = {
        {true, 1, false, false, true},  {false, 1, false, false, false}, {true, 3, false, false, true},
        {true, 3, true, false, false},  {true, 1, false, true, false},
    };
    for (const Case& c : cases) {
        g_UndoState = c.steps;
        g_RedoState = c.steps;
        CToolSelector::Instance().SetNewTool(c.tool);
        pending = c.transform_pending;
        layer.flags = c.locked ? kCruiserLocked : 0;
        for (const char* name : {"MenuEdit|Undo", "MenuEdit|Redo"})
            EXPECT_EQ(Update(name).enabled, c.offered)
                << name << " steps " << c.steps << " tool " << c.tool << " pending " << c.transform_pending
                << " locked " << c.locked;
    }
    g_UndoState = false;
    g_RedoState = false;
    pending = false;
}

// While the text tool types into a text layer, Cut, Copy and Clear follow its selected
// characters and Paste the clipboard's text, whatever the document's selection; else the
// rules of the document hold.
TEST_F(UpdateFunctions, TheClipboardItemsFollowTheTextBeingTyped) {
    static bool typing = false, characters = false, text = false;
    typing = characters = text = false;
    install_operation("clear", +[](LmvrEditArea*, bool) {});
    install_operation("edits_text", +[] { return typing; });
    install_operation("text_characters_selected", +[] { return characters; });
    install_operation("clipboard_has_text", +[] { return text; });
    doc = Current(16, 16);
    g_selection = true;
    const char* const items[] = {"MenuEdit|Cut", "MenuEdit|Copy", "MenuEdit|Clear", "MenuEdit|Paste"};
    for (const char* name : items) EXPECT_TRUE(Update(name).enabled) << name << " with a selection";
    typing = true;
    for (const char* name : items)
        EXPECT_FALSE(Update(name).enabled) << name << " with nothing selected to type over";
    characters = true;
    for (const char* name : {"MenuEdit|Cut", "MenuEdit|Copy", "MenuEdit|Clear"})
        EXPECT_TRUE(Update(name).enabled) << name << " with characters selected";
    EXPECT_FALSE(Update("MenuEdit|Paste").enabled) << "no text on the clipboard";
    text = true;
    EXPECT_TRUE(Update("MenuEdit|Paste").enabled);
    g_selection = false;
    characters = false;
    EXPECT_FALSE(Update("MenuEdit|Cut").enabled);
    EXPECT_TRUE(Update("MenuEdit|Paste").enabled);
}

// A current shape refuses Clear by the selection rules; the points a shape tool has selected
// on it are offered all the same, and never while text is typed.
TEST_F(UpdateFunctions, ClearIsOfferedForSelectedPointsOfAShape) {
    static bool points = false, typing = false;
    points = typing = false;
    install_operation("clear", +[](LmvrEditArea*, bool) {});
    install_operation("edits_text", +[] { return typing; });
    install_operation("control_points_to_clear", +[] { return points; });
    install_operation("floating_selection_stats", +[](canvas*, FloatingStats* f) {
        f->shapes = 1;
        f->has_shapes = f->shapes_only = true;
    });
    doc = Current(16, 16);
    cruiser layer;
    layer.kind = kCruiserShape;
    doc->floating_picture = &layer;
    EXPECT_FALSE(Update("MenuEdit|Clear").enabled) << "a shape without selected points";
    points = true;
    EXPECT_TRUE(Update("MenuEdit|Clear").enabled) << "a shape with selected points";
    typing = true;
    EXPECT_FALSE(Update("MenuEdit|Clear").enabled) << "selected points while text is typed";
}

TEST_F(UpdateFunctions, ChecksAndLabels) {
    doc = Current(16, 16);
    EXPECT_FALSE(Update("MenuGrid|Snap_to_Grid").enabled);  // no grid shown
    g_grid = true;
    Shown snap = Update("MenuGrid|Snap_to_Grid");
    EXPECT_TRUE(snap.enabled);
    EXPECT_TRUE(snap.checked);
    EXPECT_EQ(Update("MenuGrid|Show_Grid").text, "<Hide Grid>");
    g_perspective = true;  // only the perspective grid is shown
    EXPECT_EQ(Update("MenuGrid|Show_Grid").text, "<Show Grid>");
    EXPECT_EQ(Update("MenuPerspGrid|Show_Grid").text, "<Hide Grid>");
    const Shown papers = Update("MenuWindow|ShowHide_Papers"), patterns = Update("MenuWindow|ShowHide_Patterns");
    EXPECT_TRUE(papers.checked);
    EXPECT_EQ(papers.text, "Hide Papers");
    EXPECT_FALSE(patterns.checked);
    EXPECT_EQ(patterns.text, "Show Patterns");

    cruiser layer;
    layer.kind = kCruiserShape;
    doc->floating_picture = &layer;
    Shown lock = Update("MenuLayers|Lock");
    EXPECT_TRUE(lock.enabled);
    EXPECT_EQ(lock.text, "<Lock>");
    EXPECT_TRUE(Update("MenuEffects|Fill").enabled);
    execute_command("MenuLayers|Lock", CMDParams(kMenu, 1, true));
    EXPECT_EQ(Update("MenuLayers|Lock").text, "<Unlock>");
    // A locked layer cannot be filled or painted on.
    EXPECT_FALSE(Update("MenuEffects|Fill").enabled);

    // Outside frame-stack processing the Clear New Frames check mark stays as it was.
    doc->is_frame_stack = 1;
    CheckMenuItem(menu, 1, true);
    ItemData* item = CSCKManager::NewItem();
    item->name = "MenuMovie|Clear_New_Frames";
    CSCKManager::AddItem(item);
    CMDUpdateParams p{true, kMenu, 1, item};
    update_command(p);
    CharParameter mark = noMark;
    GetItemMark(menu, 1, &mark);
    EXPECT_NE(mark, noMark);
    EXPECT_TRUE(IsMenuItemEnabled(menu, 1));
}

TEST_F(UpdateFunctions, TheLastEffectItemShowsTheRememberedEffect) {
    SetUIItemString("MenuFocus|Soften", L"Soften");
    // Nothing remembered: its own text and the generic enabling.
    Shown nothing = Update("MenuEffects|Last_Effect");
    EXPECT_EQ(nothing.text, "item");
    EXPECT_TRUE(nothing.enabled);
    Update("MenuFocus|Soften");  // the effect has an item record
    set_last_effect("MenuFocus|Soften");
    Shown without_document = Update("MenuEffects|Last_Effect");
    EXPECT_EQ(without_document.text, "Soften");
    EXPECT_FALSE(without_document.enabled);  // as Soften is without a document
    doc = Current(16, 16);
    EXPECT_TRUE(Update("MenuEffects|Last_Effect").enabled);
    EXPECT_EQ(Update("MenuEffects|2nd_Last_Effect").text, "item");
}

}  // namespace
