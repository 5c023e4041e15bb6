/*
 * Runs the watercolour layer commands through the command table and checks both the layer's pixels
 * and which menu items are enabled. The fixture reads the item table first, and each case then
 * makes a document, executes commands and inspects the layer usable_water_color_layer returns.
 * That function returns null once the layer is committed, and the Dry item is disabled with it.
 */
#include "commands/handlers/WaterColorCommands.h"

#include <gtest/gtest.h>

#include "brushes/wet/WaterColorCommands.h"
#include "brushes/wet/WaterColorFixture.h"
#include "commands/shortcuts/InterfaceFiles.h"
#include "commands/table/CommandTable.h"
#include "tests/SourceTree.h"

namespace {

// The update functions answer for the items of the authored item table.
class WaterColorMenu : public WaterColorTest {
protected:
    void SetUp() override {
        WaterColorTest::SetUp();
        // A fatal failure here makes gtest skip the test body, so no case runs against an unread
        // table.
        ASSERT_TRUE(CSCKManager::ReadSCKTable()) << CSCKManager::LastError();
    }
    // As a member it is constructed before SetUp reads the table and outlives TearDown.
    InterfaceFiles files{SourceTreePath("resources")};
};

bool Enabled(const char* name) { return is_command_enabled(name); }

TEST_F(WaterColorMenu, TheLayersMenuMakesWetsAndDriesTheLayer) {
    canvas* c = Doc(100, 100);
    EXPECT_FALSE(Enabled("MenuLayers|Dry_Watercolor_Layer"));  // no watercolour layer yet
    EXPECT_FALSE(Enabled("MenuLayers|Wet_Entire_WC_Layer"));

    execute_command("MenuLayers|New_Watercolor_Layer", CMDParams());
    water_color_layer* l = usable_water_color_layer();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(cruiser::FromLink(c->children.previous), l);
    EXPECT_TRUE(Enabled("MenuLayers|Dry_Watercolor_Layer"));
    EXPECT_TRUE(Enabled("MenuLayers|Wet_Entire_WC_Layer"));

    // Wet pigment starts in fd; drying must move it to dd and leave fd at zero.
    Put(l->fd, 55, 55, Dye(100, 0, 0));
    SetWater(l, 55, 55, 0.25f);
    execute_command(get_command_id("MenuLayers|Dry_Watercolor_Layer"), CMDParams());
    EXPECT_EQ(Get(l->dd, 55, 55), Dye(100, 0, 0));
    EXPECT_EQ(Get(l->fd, 55, 55), 0u);

    // This needs the dried pigment from the step above: wetting brings the same Dye(100, 0, 0)
    // back into fd.
    execute_command("MenuLayers|Wet_Entire_WC_Layer", CMDParams());
    EXPECT_EQ(Get(l->fd, 55, 55), Dye(100, 0, 0));
    EXPECT_FALSE(l->idle);

    // Once committed, the current layer is an image layer: nothing left to wet or dry.
    ASSERT_TRUE(l->Commit());
    EXPECT_EQ(usable_water_color_layer(), nullptr);
    EXPECT_FALSE(Enabled("MenuLayers|Dry_Watercolor_Layer"));
}

TEST_F(WaterColorMenu, LiftingTheCanvasMakesALayerWhenNoneIsCurrent) {
    Doc(100, 100, 0x00FF0000);
    execute_command("MenuLayers|Lift_Canvas_To_WC_Layer", CMDParams());
    ASSERT_NE(usable_water_color_layer(), nullptr);
    EXPECT_TRUE(Enabled("MenuLayers|Dry_Watercolor_Layer"));
}

}  // namespace
