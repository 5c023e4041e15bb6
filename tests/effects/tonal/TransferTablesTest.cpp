#include <gtest/gtest.h>

#include <vector>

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

// The widest path the processor has gives the plain loop's pixels: every byte value through
// each channel's own table (entries on both sides of 128), the top byte kept, rows of odd
// lengths around its sixteen-pixel steps, in place and into another row.
TEST(TransferTables, RowsThroughTheWidePathAreThoseOfThePlainLoop) {
    RIP_setup_transfer_tables();
    for (int i = 0; i < 256; ++i) {
        transfer_table_red[i] = UInt8(255 - i);
        transfer_table_green[i] = UInt8((i * 37 + 11) & 0xFF);
        transfer_table_blue[i] = UInt8(i ^ 0xA5);
    }
    std::vector<UInt32> pixels(4099);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = UInt32(i * 2654435761u) ^ UInt32(i << 8) ^ UInt32(i);
    for (long n : {0L, 1L, 15L, 16L, 17L, 33L, 256L, 4099L}) {
        SCOPED_TRACE(n);
        std::vector<UInt32> ours(pixels.begin(), pixels.begin() + n),
            theirs(static_cast<size_t>(n)), apart(static_cast<size_t>(n));
        transfer_pixels_common(pixels.data(), theirs.data(), n);
        transfer_pixels(pixels.data(), apart.data(), n);
        transfer_pixels(ours.data(), ours.data(), n);
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(apart, theirs);
    }
    reset_transfer_tables();
}

}  // namespace
