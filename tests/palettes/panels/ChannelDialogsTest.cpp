/*
 * Runs the channel and layer mask dialogs with scripted answers against a real document, and
 * checks the resulting masks, the undo queue, the alerts and the recorded script tokens. The
 * fixture installs the services, builds the document and makes its first channel; the tests then
 * queue answers before calling the command that opens the dialog. Teardown undoes this while the
 * services that the undo entries may need are still installed.
 */
#include "palettes/panels/ChannelDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "commands/menus/PaletteContextMenu.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/SelectionCommands.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/ui/Menus.h"
#include "scripts/ScriptTestSupport.h"

namespace {

// At file scope because the stop_alert hook is a lambda without captures; emptied in SetUp so that
// each test sees only its own alerts.
std::vector<short> gAlerts;
// Only its address is used, as a non-null edit area for the document. There is no real
// LmvrEditArea behind it, so nothing may read through the pointer.
char gEditArea;

// A current 60 x 40 document with one channel, the program's dialogs and the channel scripts.
class ChannelDialogs : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        // An earlier tile manager is dropped first, so the one made next starts under the memory
        // size set above.
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        gAlerts.clear();
        DocumentServices s{};
        install_selection_document_services(s);
        // Set after the selection services have filled the struct, so this hook is the one that
        // stays. It answers 1 and notes the alert's number.
        s.stop_alert = [](short n) -> short {
            gAlerts.push_back(n);
            return 1;
        };
        install_document_services(&s);
        install_channel_undo_services();
        install_mask_undo_services();
        // Starts from the services installed so far and changes three of them, which keeps what
        // the channel and mask installs put in.
        UndoServices u = undo_services();
        u.layers_changed = mask_list_reset;
        u.dispose_user_mask = dispose_user_mask;
        u.destroy_layer_mask = [](layer_mask* m) { dispose_layer_mask(m); };
        install_undo_services(&u);
        // Height comes before width here: 40 rows of 60 pixels.
        doc = make_picture(40, 60, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        canvas::main_buffer = doc;
        mask_list_reset();
        clear_script_handlers();
        install_mask_command_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        // Makes channel 1, which the tests take as given; it needs the document, the services and
        // the scripts set up above.
        do_new_mask();
        ASSERT_NE(Channel(), nullptr);
    }
    void TearDown() override {
        // Both queues are emptied before the undo services are removed and before the document
        // they belong to is disposed of.
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_undo_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        // Cleared before the disposal, since the pointer leads to a single char and not to an edit
        // area.
        doc->edit_area = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    mask_entry* Channel(short n = 1) { return get_scripted_mask(kMaskCanvasChannel, n); }
    // Takes x before y, while the span call takes the row first; reads a single pixel.
    UInt8 Value(user_mask* m, int x, int y) {
        UInt8 v = 0;
        get_mask_span_packed(m, short(y), short(x), 1, &v);
        return v;
    }
    // The token numbers written while f runs.
    template <class F>
    std::vector<short> Recorded(F f) {
        session_channel* c = Recording();
        f();
        std::vector<short> out;
        const std::vector<UInt8> bytes = written_bytes(c);
        // Each token starts with 8 bytes: its number in bytes 0 and 1, and in bytes 4 to 7 its
        // whole length, high byte first. With a length of 12 the next token is read at offset 12.
        for (size_t at = 0; at + 8 <= bytes.size();) {
            const UInt8* b = bytes.data() + at;
            const SInt32 length = SInt32(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7];
            out.push_back(short(b[0] << 8 | b[1]));
            // A length below the header's own 8 bytes would stall the loop or move it wrongly, so
            // reading ends there, with that token's number already kept.
            if (length < 8) break;
            at += size_t(length);
        }
        token_end(c);
        session_free(c);
        return out;
    }
    canvas* doc = nullptr;
};

}  // namespace

TEST_F(ChannelDialogs, TheChannelDialogRenamesAndTurnsTheChannelRoundAsOneRecordedStep) {
    user_mask* m = Channel()->mask;
    const std::string before = std::string(m->name);
    {
        // A 40-character name is refused and the dialog stays for the corrected one.
        DialogAnswerer answers;
        // Item 4 is the name and button 1 accepts. The second answer also presses item 10, which
        // turns the channel round.
        answers.Then(TypedAnswer({{4, std::string(40, 'x')}}, 1))
            .Then(TypedAnswer({{4, "Edge"}}, 1, {10}));
        EXPECT_EQ(Recorded([] { do_mask_options(); }), std::vector<short>{kMaskAttributesToken});
        for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    }
    // Exactly one alert, from the refused name; the corrected one raises none.
    EXPECT_EQ(gAlerts, std::vector<short>{335});
    EXPECT_EQ(std::string(m->name), "Edge");
    EXPECT_EQ(std::string(Channel()->name), "Edge");
    EXPECT_EQ(m->view_masked, 1);
    EXPECT_EQ(Value(m, 5, 5), 255);
    // A single undo brings back the name, the direction and the pixels, so the dialog made one
    // step of all three.
    undo(false);
    EXPECT_EQ(std::string(m->name), before);
    EXPECT_EQ(m->view_masked, 0);
    EXPECT_EQ(Value(m, 5, 5), 0);
    // Cancel changes nothing and makes no step.
    const undo_stack_entry* newest = newest_entry(&doc->undo_queue);
    {
        // Button 2 cancels, so the typed name must not reach the channel.
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{4, "Other"}}, 2));
        do_mask_options();
    }
    EXPECT_EQ(std::string(m->name), before);
    EXPECT_EQ(newest_entry(&doc->undo_queue), newest);
}

TEST_F(ChannelDialogs, TheLayerMaskDialogTakesAColourAndDuplicateChannelMakesACopy) {
    layer* l = make_picture_scrap(10, 10, 0x00FF0000);
    // The 10 by 10 picture placed at 5, 5 ends at 15, 15, so the point 7, 7 read below lies inside
    // the layer.
    l->bounds = {5, 5, 15, 15};
    l->origin_h = l->origin_v = 5;
    doc->AppendChild(l);
    set_floating_picture(doc, l);
    new_layer_mask();
    ASSERT_NE(l->mask, nullptr);
    {
        DialogAnswerer answers;
        // Pressing item 5 asks for a colour, and the picker is answered with green.
        answers.Then(TypedAnswer({}, 1, {5})).PickColor(0x00FF00);
        layer_mask_options();
        EXPECT_TRUE(answers.failures().empty());
    }
    // The mask drops the top byte, so only red, green and blue are compared.
    EXPECT_EQ(l->mask->color & 0xFFFFFF, 0x00FF00u);
    undo(false);
    EXPECT_EQ(l->mask->color & 0xFFFFFF, 0xFF0000u);
    // The mask's row selected, Duplicate Channel's first choice is a new channel.
    select_mask(doc, get_scripted_mask(kMaskLayerMask, 1));
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 1);
        EXPECT_EQ(Recorded([] { do_copy_mask(); }), std::vector<short>{kCopyMaskToken});
    }
    // Channel 1 is the fixture's own, so the copy is the second.
    ASSERT_NE(Channel(2), nullptr);
    EXPECT_EQ(Value(Channel(2)->mask, 7, 7), 255);  // the white mask over the layer
    EXPECT_EQ(Channel(2)->mask->view_masked, 1);     // and its way round
}

TEST_F(ChannelDialogs, TheChannelMenuOffersWhatTheSelectedEntryAllows) {
    // Items 3, 6 and 8 are the menu's separators.
    const std::pair<short, const char*> cases[] = {
        {kMaskCanvasChannel, "111111111"}, {kMaskLayerChannel, "111111111"}, {kMaskLayerMask, "111111110"},
        {kMaskFloaterTransparency, "101111110"}, {kMaskCanvas, "001001010"}, {-1, "001001010"},
    };
    // One digit per item, item 1 first: "111111110" has only item 9 disabled. The string's length
    // also checks the number of items.
    for (const auto& [kind, expected] : cases) {
        // Loaded afresh for each kind, so no enabling carries over from the case before.
        MenuRef menu = GetMenu(kChannelListContextMenu);
        ASSERT_NE(menu, nullptr);
        channel_menu_enables(menu, kind);
        std::string s;
        for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) s += IsMenuItemEnabled(menu, i) ? '1' : '0';
        EXPECT_EQ(s, expected) << kind;
        DisposeMenu(menu);
    }
}
