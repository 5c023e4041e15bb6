#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/engine/BrushEngineState.h"
#include "platform/frameworks/ZoziruvaPigments.h"

namespace {

TEST(BrushEngineState, BindingLetsThePigmentTablesLoadIntoTheRecord) {
    BEInit();
    ASSERT_NE(pBSR, nullptr);
    EXPECT_EQ(pBSR->absorption_table, nullptr);
    ASSERT_TRUE(load_colormix_tables());
    EXPECT_EQ(pBSR->absorption_table, Zoziruva::getAbsorptionTable());
    EXPECT_EQ(pBSR->density_table, Zoziruva::getDensityTable());
    EXPECT_EQ(colormix1(0x00808080, 0x00808080, 65535), 0x00404040u);
}

}  // namespace
