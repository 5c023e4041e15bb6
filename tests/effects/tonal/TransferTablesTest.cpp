#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/TileToView.h"
#include "document/DocumentServices.h"
#include "effects/tonal/TransferTables.h"

namespace {

TEST(TransferTables, IdentityIsDetectedAndReachesTheDisplay) {
    reset_transfer_tables();
    set_unity_transfer();
    EXPECT_TRUE(unity_transfer);
    transfer_table_blue[10] = 20;
    set_unity_transfer();
    EXPECT_FALSE(unity_transfer);
    CompositeServices s{};
    install_effects_composite_services(s);
    EXPECT_FALSE(s.unity_transfer());
    reset_transfer_tables();
    EXPECT_TRUE(s.unity_transfer());
}

TEST(TransferTables, ProgressIsLimitedAndCancelReported) {
    EXPECT_FALSE(wk_fraction(70000, false));  // nothing installed: never cancelled
    static float seen = -1;
    DocumentServices d{};
    d.wk_fraction = [](float f) {
        seen = f;
        return true;
    };
    install_document_services(&d);
    // A stop is reported only where one is allowed; the value is the whole job either way.
    EXPECT_FALSE(wk_fraction(70000, false));
    EXPECT_FLOAT_EQ(seen, 1.0f);
    EXPECT_TRUE(wk_fraction(70000, true));
    EXPECT_FLOAT_EQ(seen, 1.0f);
    install_document_services(nullptr);
}

}  // namespace
