/*
 * Checks that Paste Normal and Paste In New Image follow what the clipboards hold. The two
 * clipboard queries are installed as operations that return g_scrap and g_text, so a test sets
 * these and asks Shown for the resulting state. The tool selector, operations and menu tables are
 * shared, so teardown resets them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/EditMenu.h"
#include "commands/update/LegacyMenuTable.h"
#include "commands/update/MenuUpdateTable.h"
#include "document/DocumentFixture.h"
#include "document/layers/Cruiser.h"
#include "platform/ui/Menus.h"
#include "tools/selector/ToolSelector.h"

namespace {

// These are globals because the operations that return them are lambdas without captures.
cruiser* g_scrap = nullptr;
long g_text = 0;

class PasteItems : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        init_menu_table();
        clear_menu_update_table();
        // A Pascal string: the byte 1 is the length, and M is the title. The hex escape ends
        // before M because M is not a hex digit.
        menu = NewMenu(24, reinterpret_cast<ConstStr255Param>("\x01M"));
        for (const std::string item : {"Edit|Paste Normal", "Edit|Paste In New Image"}) {
            Str255 p;
            p[0] = static_cast<unsigned char>(item.size());
            std::memcpy(p + 1, item.data(), item.size());
            AppendMenuItemText(menu, p);
        }
        parse_a_menu(menu);
        g_scrap = nullptr;
        g_text = 0;
        install_operation("scrap_cruiser", +[] { return g_scrap; });
        install_operation("read_text_scrap_size", +[] { return g_text; });
    }
    void TearDown() override {
        init_menu_table();
        clear_menu_update_table();
        DisposeMenu(menu);
        legacy_operations::clear();
        // The selector is a single shared object, so the text tool chosen by a test is put back to
        // tool 1.
        Vexlo::Lumivar::Tools::CToolSelector::Instance().SetNewTool(1);
        if (doc) {
            // A test may have attached a cruiser from its own stack, which is gone by now. It is
            // detached so that dispose_picture does not reach it.
            doc->floating_picture = nullptr;
            dispose_picture(doc);
        }
        DocumentTest::TearDown();
    }
    // Paste Normal, Paste In New Image, from both enabled.
    std::pair<bool, bool> Shown() {
        // Both items are enabled first, because the update can dim an item but does not turn one
        // on.
        EnableMenuItem(menu, 1);
        EnableMenuItem(menu, 2);
        undo_paste_enables();
        return {IsMenuItemEnabled(menu, 1) != 0, IsMenuItemEnabled(menu, 2) != 0};
    }
    MenuRef menu = nullptr;
    canvas* doc = nullptr;
};

// A watercolor cruiser enables both items; a shape, or a picture with 5 bytes of text on the
// clipboard, enables Paste Normal alone. While text is edited, the cruiser no longer counts: with
// the text size at 0 both items are dimmed although g_scrap is still set.
TEST_F(PasteItems, FollowTheClipboards) {
    EXPECT_EQ(Shown(), std::make_pair(false, false));  // nothing to paste
    doc = Current(8, 8);
    cruiser scrap;
    scrap.kind = kCruiserWatercolor;
    g_scrap = &scrap;
    EXPECT_EQ(Shown(), std::make_pair(true, true));
    scrap.kind = kCruiserShape;
    EXPECT_EQ(Shown(), std::make_pair(true, false));
    scrap.kind = kCruiserPicture;
    g_text = 5;  // text on the clipboard
    EXPECT_EQ(Shown(), std::make_pair(true, false));
    // Editing text with the text tool pastes only text.
    cruiser text;
    text.kind = kCruiserText;
    doc->floating_picture = &text;
    Vexlo::Lumivar::Tools::CToolSelector::Instance().SetNewTool(15);
    EXPECT_EQ(Shown(), std::make_pair(true, false));
    g_text = 0;
    EXPECT_EQ(Shown(), std::make_pair(false, false));
}

}  // namespace
