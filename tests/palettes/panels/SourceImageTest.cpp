// The tracing paper's opacity item: the kept opacity shown as the step that stores it.
#include <gtest/gtest.h>

#include "palettes/panels/SourceImage.h"

TEST(TracingOpacityItem, TheOpacityShowsTheItemThatStoresIt) {
    // A pick of item s stores 1 - s / 10: the pop-up shows s again.
    for (short s = 0; s <= 9; ++s) EXPECT_EQ(tracing_opacity_item(1.0f - float(s) / 10.0f), s) << s;
    const struct {
        float opacity;
        short item;
    } cases[] = {{0.5f, 5}, {1.0f, 0}, {0.96f, 0}, {0.83f, 2}, {0.0f, 9}, {-1.0f, 9}, {2.0f, 0}};
    for (const auto& c : cases) EXPECT_EQ(tracing_opacity_item(c.opacity), c.item) << c.opacity;
}
