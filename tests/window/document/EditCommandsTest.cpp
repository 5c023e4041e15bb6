/*
 * Runs the edit commands against stub services that count calls instead of changing pixels or
 * layers, then checks the script form of two commands and the script delay. A test sets the
 * selection and layer flags, calls do_pixel_delete and compares the two counters. The stubs
 * capture nothing, so their state sits at namespace scope and SetUp clears it before each test.
 * SetUp brings up parsing and tiles before it makes the picture.
 */
#include "window/document/EditCommands.h"

#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "platform/core/Ticks.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"

namespace {

int gFills = 0, gLayerDeletes = 0;
bool gSelected = false, gLayers = false;

class EditCommands : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        ASSERT_TRUE(init_parsing());
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        doc = make_picture(20, 30, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        gFills = gLayerDeletes = 0;
        gSelected = gLayers = false;
        EditCommandServices s;
        s.is_selection = [](canvas*, bool* rectangular) {
            // The out parameter may be null, so it is written only when the caller supplies it.
            if (rectangular) *rectangular = true;
            return gSelected;
        };
        s.fill_selection = [](picture*, const Rect&, UInt32, bool, bool) { ++gFills; };
        s.has_selected_layers = [](canvas*) { return gLayers; };
        s.delete_selected_layers = [](canvas*) { ++gLayerDeletes; };
        install_edit_command_services(s);
    }
    void TearDown() override {
        // A default-constructed set replaces the stubs, so nothing that runs later counts into
        // these globals.
        install_edit_command_services(EditCommandServices{});
        dispose_picture(doc);
        ScriptLibraryFile::TearDown();
    }
    canvas* doc = nullptr;
};

TEST_F(EditCommands, TheDeleteButtonsFormNeverClearsPixels) {
    gSelected = true;
    do_pixel_delete(doc, true, false);  // no layers selected: nothing
    EXPECT_EQ(gFills + gLayerDeletes, 0);
    gLayers = true;
    do_pixel_delete(doc, true, false);
    EXPECT_EQ(gLayerDeletes, 1);
    EXPECT_EQ(gFills, 0);
    // The old scripts' form takes the layers first.
    do_pixel_delete(doc, false, true);
    // The counters run on from the calls above, so 2 means one further layer delete, and the zero
    // fills show that the pixel selection was left alone although gSelected is still true.
    EXPECT_EQ(gLayerDeletes, 2);
    EXPECT_EQ(gFills, 0);
}

TEST_F(EditCommands, ScriptLinesOfTheDeleteDelayAndViewMask) {
    struct Case {
        script_handler handler;
        short token;
        const char* line;
        // What the round trip must give: the accepted line with a newline added, or "(refused)".
        // The mask takes 1 but not 2 and cannot do without its value, while delete takes no
        // argument.
        const char* text;
    } cases[] = {
        {proc_backspace, kBackspaceToken, "delete", "delete\n"},
        {proc_view_mask, kViewMaskToken, "view_mask is_on 1", "view_mask is_on 1\n"},
        {proc_view_mask, kViewMaskToken, "view_mask is_on 2", "(refused)"},
        {proc_view_mask, kViewMaskToken, "view_mask", "(refused)"},
        {proc_backspace, kBackspaceToken, "delete now", "(refused)"},
    };
    for (const Case& c : cases) EXPECT_EQ(round_trip_script_line(c.handler, c.token, c.line), c.text) << c.line;
}

TEST_F(EditCommands, ANegativeDelayWaitsNothing) {
    const UInt32 before = TickCount();
    EXPECT_FALSE(script_delay(-30000));
    EXPECT_FALSE(script_delay(0));
    // The difference of unsigned ticks stays right even if the counter wraps. Thirty ticks are
    // about half a second, which leaves room for a slow machine.
    EXPECT_LT(TickCount() - before, 30u);
}

}  // namespace
