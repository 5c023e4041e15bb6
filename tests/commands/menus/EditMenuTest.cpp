/*
 * Drives the Undo, Redo and Fade items of the Edit menu against a real document and its undo
 * queue. A test opens an undo record, refreshes the items with undo_paste_enables or menu_update,
 * then reads gEditUndoItem and gEditRedoItem or the menu itself. Labels join a verb from the
 * UndoPaste strings with a step name looked up under ScriptExtName by the record's token. The
 * fixture supplies two such names, while a derived fixture loads the shipped string file to check
 * that real tokens have names. The queue limit, services, items and strings are globals, so setup
 * and teardown put them in a known state around each test.
 */
#include "commands/handlers/EditCommands.h"
#include "commands/labels/CommandLabels.h"
#include "commands/menus/EditMenu.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/table/CommandTable.h"
#include "commands/update/LegacyMenuTable.h"
#include "commands/update/MenuUpdateTable.h"
#include "document/DocumentFixture.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "platform/core/MacMemory.h"
#include "scripts/registry/ScriptHandlerRows.h"
#include "tests/SourceTree.h"
#include "tests/commands/MenuTexts.h"
#include "tools/stroke/StrokeDrawing.h"

namespace {

// Gives each test a current 240 by 240 document with an empty undo history and a small set of
// labels. Names are registered for tokens 93 and 6 alone, so tests in this fixture that check a
// step name open records with token 93.
class EditMenu : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        max_undo_vector = kUndoPoolSize;
        install_edit_menu_undo_services();
        SetUIItemString("UndoPaste|Undo_", L"Undo");
        SetUIItemString("UndoPaste|Redo_", L"Redo");
        SetUIItemString("UndoPaste|Cannot_Undo", L"Can't Undo");
        SetUIItemString("UndoPaste|Cannot_Redo", L"Can't Redo");
        // The number after the bar is the record's token. Token 93 reads Group, and its alternate
        // text is the entry stored under 6, Ungroup.
        SetUIItemString("ScriptExtName|93", L"Group");
        SetUIItemString("ScriptExtName|6", L"Ungroup");
        doc = Current(240, 240, 0);
        // Both items are globals that keep the text and enabling of the test before, so they start
        // out blank.
        gEditUndoItem = {};
        gEditRedoItem = {};
    }
    void TearDown() override {
        // The current document is cleared before doc is disposed, so main_buffer does not point at
        // a freed canvas. The undo services go after the document, and the vector after both.
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_undo_services(nullptr);
        ClearUIItemStrings();
        dispose_undo_vector();
        max_undo_vector = 5;
        DocumentTest::TearDown();
    }
    // Starts a record that saves no pixels (kUndoNothing) and returns it. The record belongs to
    // the document's undo queue, so callers may change its fields but must not free it.
    undo_stack_entry* Open(short token) {
        init_other_undo(doc, kUndoNothing, token, false);
        return newest_entry(&doc->undo_queue);
    }
    canvas* doc = nullptr;
};

// Each step sets one more name source without clearing the earlier ones, which shows their rank. A
// name handle beats the inline text, the inline text beats the flags, and without any of them the
// token's own name is used.
TEST_F(EditMenu, RecordsAreNamedByTheirNameTheGroupOrTheirToken) {
    undo_stack_entry* e = Open(93);
    undo_paste_enables();
    EXPECT_EQ(gEditUndoItem.text, L"Undo Group");
    e->name_flag_b = 1;  // the alternate text of the operation
    EXPECT_EQ(undo_entry_name(e), L"Ungroup");
    // Both flags are set now, and the name goes back from Ungroup to the token's own Group, so
    // name_flag_b has no effect while name_flag_a is set.
    e->name_flag_a = 1;
    EXPECT_EQ(undo_entry_name(e), L"Group");
    e->name_text[0] = 'T';
    e->name_text[1] = 0;
    EXPECT_EQ(undo_entry_name(e), L"T");
    // The handle holds wide characters, so its size is counted in wchar_t. Four fit, and two are
    // used: the letter and the terminating zero.
    e->name_handle = NewHandle(4 * sizeof(wchar_t));
    reinterpret_cast<wchar_t*>(*e->name_handle)[0] = L'H';
    reinterpret_cast<wchar_t*>(*e->name_handle)[1] = 0;
    EXPECT_EQ(undo_entry_name(e), L"H");
}

// Follows one record through its life. Undoing it moves its name from the Undo item to the Redo
// item, and redoing it makes it undoable again and leaves nothing to redo.
TEST_F(EditMenu, UndoAndRedoItemsFollowTheRecords) {
    undo_paste_enables();
    EXPECT_EQ(gEditUndoItem.text, L"Can't Undo");
    EXPECT_EQ(gEditRedoItem.text, L"Can't Redo");
    EXPECT_FALSE(gEditRedoItem.enabled);
    Open(93);
    menu_update();
    EXPECT_TRUE(gEditUndoItem.enabled);
    EXPECT_FALSE(gEditRedoItem.enabled);
    CMDUndo(CMDParams{});  // undo updates the menu itself
    EXPECT_EQ(gEditRedoItem.text, L"Redo Group");
    EXPECT_TRUE(gEditRedoItem.enabled);
    EXPECT_FALSE(can_undo());
    EXPECT_TRUE(can_redo());
    CMDRedo(CMDParams{});
    EXPECT_TRUE(can_undo());
    EXPECT_FALSE(can_redo());
}

TEST_F(EditMenu, TheEditMenuShowsTheItems) {
    MenuRef edit = Menu(150, {"Undo", "Redo", "Cut"});
    SetMenuInfo("MenuEdit|Edit", MENU_INFO{edit, 150});
    // The two items start in opposite states on purpose. With no records, Undo stays as it was
    // found while Redo is actively disabled, and equal starting states would not tell these two
    // behaviours apart.
    DisableMenuItem(edit, 1);
    EnableMenuItem(edit, 2);
    undo_paste_enables();
    EXPECT_EQ(Text(edit, 1), "Can't Undo");
    EXPECT_FALSE(IsMenuItemEnabled(edit, 1));  // nothing to undo leaves its enabling
    EXPECT_EQ(Text(edit, 2), "Can't Redo");
    EXPECT_FALSE(IsMenuItemEnabled(edit, 2));
    Open(93);
    undo_paste_enables();
    EXPECT_EQ(Text(edit, 1), "Undo Group");
    EXPECT_TRUE(IsMenuItemEnabled(edit, 1));
    CMDUndo(CMDParams{});
    EXPECT_EQ(Text(edit, 2), "Redo Group");
    EXPECT_TRUE(IsMenuItemEnabled(edit, 2));
    // With the single record undone, the same refresh renames both items: item 2 takes the step's
    // name and item 1 falls back to the Can't Undo text. Cut, which is no part of this, keeps its
    // text.
    EXPECT_EQ(Text(edit, 1), "Can't Undo");
    EXPECT_EQ(Text(edit, 3), "Cut");
    // The entry is emptied before the menu is disposed, so that later updates do not reach a dead
    // menu through the map.
    SetMenuInfo("MenuEdit|Edit", MENU_INFO{});
    DisposeMenu(edit);
}

// The limit is set to the newest record itself. The record is still in the queue, but the item
// reads as if there were nothing to undo.
TEST_F(EditMenu, APluginsLimitShowsNothingToUndo) {
    undo_stack_entry* e = Open(93);
    undo_plugin_limit = e;
    undo_paste_enables();
    EXPECT_EQ(gEditUndoItem.text, L"Can't Undo");
    // The limit is a global pointer to a record that teardown disposes, so it must not outlive the
    // test.
    undo_plugin_limit = nullptr;
}

}  // namespace

namespace {

// Runs the same undo and redo through the command table by their menu names, where the tests above
// call CMDUndo and CMDRedo directly.
TEST_F(EditMenu, TheUndoAndRedoCommandsRunByName) {
    Open(93);
    execute_command("MenuEdit|Undo", CMDParams(0, 0, true));
    EXPECT_FALSE(can_undo());
    EXPECT_TRUE(can_redo());
    execute_command("MenuEdit|Redo", CMDParams(0, 0, true));
    EXPECT_TRUE(can_undo());
}

// Category 102 (Fade) follows whether the newest step changed pixels that can be faded.
TEST_F(EditMenu, APixelStepCanBeFaded) {
    MenuRef fade = Menu(151, {"Edit|Fade"});
    // Parsing ties the menu's item to its update category by its text, Edit|Fade. Without this
    // step undo_paste_enables would not know the item.
    parse_a_menu(fade);
    Open(93);
    undo_paste_enables();
    EXPECT_FALSE(IsMenuItemEnabled(fade, 1));
    // The record was opened as kUndoNothing, which left Fade dimmed above. Changing its kind is
    // enough to make it count as a pixel step.
    newest_entry(&doc->undo_queue)->kind = kUndoPixels;
    EnableMenuItem(fade, 1);  // as a menu update starts: the categories only take away
    undo_paste_enables();
    EXPECT_TRUE(IsMenuItemEnabled(fade, 1));
    // The tables filled from this menu are reset before it is disposed, so no later update touches
    // it through them.
    init_menu_table();
    clear_menu_update_table();
    DisposeMenu(fade);
}

// Fade is offered only for a step whose saved colours it can mix back: a step of the mask or
// a channel alone, or a layer's step once the layer's size changed, leaves it dimmed.
TEST_F(EditMenu, FadeIsDimmedForAStepItCannotFade) {
    MenuRef fade = Menu(151, {"Edit|Fade"});
    parse_a_menu(fade);
    const struct {
        const char* name;
        UInt8 mask_only;
        bool channel;
        UInt8 layer_record;
        short height_change;
        bool enabled;
    } cases[] = {
        {"the picture's pixels", 0, false, 0, 0, true},
        {"a layer's pixels at their size", 0, false, 1, 0, true},
        {"the mask alone", 1, false, 0, 0, false},
        {"a channel", 0, true, 0, 0, false},
        {"a layer resized since", 0, false, 1, 8, false},
    };
    for (const auto& c : cases) {
        // Each case adds a record to the same document, and the category looks at the newest one,
        // so the records of earlier cases do not affect the result.
        undo_stack_entry* e = Open(93);
        e->kind = kUndoPixels;
        e->mask_only = c.mask_only;
        // Only its presence is read here.
        e->channel = c.channel ? reinterpret_cast<user_mask*>(&fade) : nullptr;
        e->is_layer_record = c.layer_record;
        // The saved size is compared with the document's present size. A change of 8 makes the
        // record 248 high against 240, which dims Fade for a layer record; the other cases save
        // 240 and match.
        e->saved_height = short(doc->height + c.height_change);
        e->saved_width = doc->width;
        EnableMenuItem(fade, 1);  // as a menu update starts: the categories only take away
        undo_paste_enables();
        EXPECT_EQ(IsMenuItemEnabled(fade, 1), c.enabled) << c.name;
        // The pointer set above does not lead to a real mask. It is cleared before the record can
        // be reused or disposed, when it might be followed.
        e->channel = nullptr;
        e->mask_only = 0;
    }
    init_menu_table();
    clear_menu_update_table();
    DisposeMenu(fade);
}

}  // namespace

namespace {

// The step names as the program ships them, read by the label loader from the real file.
class ShippedStepNames : public EditMenu {
protected:
    // The base setup registers its own few labels, so they are cleared before the load. Every name
    // read afterwards then comes from the file.
    void SetUp() override {
        EditMenu::SetUp();
        ClearUIItemStrings();
        ASSERT_TRUE(UIItemResourceMap::instance()->table().load(
            TKVStringUTF8(SourceTreePath("resources/MenuStrings.xml")), false, true));
    }
    // Looks up the name of a token. The result stays empty if the lookup stores nothing, and
    // callers also reject a leading tilde, which marks a label that was not found.
    static std::wstring Name(short token) {
        std::wstring name;
        GetUIItemString("ScriptExtName|" + std::to_string(token), name);
        return name;
    }
};

// Checks names in three groups: the script table's rows without a parameter, the alternate texts
// chosen by name_flag_b, and tokens that have no row of their own. A few exact names guard against
// entries that exist but sit under the wrong number.
TEST_F(ShippedStepNames, EveryOperationAndEveryAlternateHasAName) {
    for (int i = 0; i < kScriptTableRowCount; ++i) {
        const script_table_row& row = kScriptTableRows[i];
        if (row.parameter) continue;
        const std::wstring name = Name(row.number);
        EXPECT_FALSE(name.empty() || name[0] == L'~') << row.number << " " << row.handler;
    }
    undo_stack_entry* e = Open(93);
    for (short token : {64, 93, 94, 95, 99, 31}) {
        e->name_token = token;
        e->name_flag_b = 1;
        const std::wstring alternate = undo_entry_name(e);
        EXPECT_FALSE(alternate.empty() || alternate[0] == L'~') << token;
        e->name_flag_b = 0;
        // For the other tokens the alternate must differ from the plain name, as Ungroup does from
        // Group. Token 64 is required to have an alternate, but not a different one.
        if (token != 64) {
            EXPECT_NE(undo_entry_name(e), alternate) << token;
        }
    }
    const struct {
        short token;
        const wchar_t* name;
    } names[] = {{1, L"Brush Stroke"}, {9, L"Motion Blur"}, {24, L"Negative"},
                 {19, L"New"},         {93, L"Group"},      {6, L"Ungroup"}};
    for (const auto& n : names) EXPECT_EQ(Name(n.token), n.name) << n.token;
    // Steps with no script command of their own: the oval selection, the path adjuster's drags
    // and clearing selected paths.
    for (short token : {239, 240, 248, 249, 250, 251}) {
        const std::wstring name = Name(token);
        EXPECT_FALSE(name.empty() || name[0] == L'~') << token;
    }
}

TEST_F(ShippedStepNames, AStrokeIsUndoneAndRedoneAsABrushStroke) {
    // The drawing buffer has to exist before the stroke's undo is started, and it is released once
    // done_with_undo has closed the record.
    ASSERT_TRUE(set_drawing_buffer());
    start_undo_stroke_start();
    done_with_undo();
    clear_drawing_buffer();
    undo_paste_enables();
    EXPECT_EQ(gEditUndoItem.text, L"Undo Brush Stroke");
    CMDUndo(CMDParams{});
    EXPECT_EQ(gEditRedoItem.text, L"Redo Brush Stroke");
    EXPECT_EQ(gEditUndoItem.text, L"Can't Undo");
    CMDRedo(CMDParams{});
    EXPECT_EQ(gEditUndoItem.text, L"Undo Brush Stroke");
}

}  // namespace
