// The tracing paper's opacity item: the kept opacity shown as one of ten steps.
#include <gtest/gtest.h>

#include "palettes/panels/SourceImage.h"

TEST(TracingOpacityItem, TheOpacityPicksItsStepTowardZero) {
    const struct {
        float opacity;
        short item;
    } cases[] = {{0.5f, 4}, {1.0f, 0}, {0.95f, 0}, {0.9f, 0}, {0.8f, 1}, {0.25f, 7}, {0.0f, 9}};
    for (const auto& c : cases) EXPECT_EQ(tracing_opacity_item(c.opacity), c.item) << c.opacity;
}
