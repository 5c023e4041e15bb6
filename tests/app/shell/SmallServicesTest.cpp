/*
 * Checks that the program copes when no tablet object can be made, that closing clears the tablet
 * and its flag, and that the application leaves a special key to others.
 */
#include <gtest/gtest.h>

#include "app/shell/SmallServices.h"
#include "core/tablet/KVTablet.h"

TEST(SmallServices, WithoutATabletServiceTheProgramGoesOn) {
    set_tablet_maker([](long, long) -> TKVTablet* { return nullptr; });
    EXPECT_FALSE(test_wacom());
    EXPECT_EQ(tablet, nullptr);
    EXPECT_FALSE(wacom_available);
    close_wacom();
    // A null maker brings back the default one.
    set_tablet_maker(nullptr);
    test_wacom();  // the core library's tablet: none is plugged in here, or one is
    EXPECT_NE(tablet, nullptr);
    EXPECT_EQ(wacom_available, tablet->HasTablet());
    close_wacom();
    EXPECT_EQ(tablet, nullptr);
    EXPECT_FALSE(wacom_available);
}

TEST(SmallServices, TheApplicationTakesNoSpecialKey) {
    EXPECT_FALSE(AppHandleSpecialKey(' ', true, false, false, false));
}
