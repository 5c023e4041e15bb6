#include "palettes/classic/BrushPropertyBar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<short> Items(short dab, short method, short source = 0) {
    short items[9];
    const int n = brush_prop_bar_items(dab, method, source, items, 9);
    return std::vector<short>(items, items + n);
}

// Size, opacity, grain and a divider, then the items of the brush's kind.
TEST(BrushPropertyBar, TheItemsFollowTheDabTypeAndMethod) {
    using V = std::vector<short>;
    EXPECT_EQ(Items(4, 1), (V{8, 6, 4, 0}));                            // eraser dab
    EXPECT_EQ(Items(26, 1), (V{8, 6, 4, 0, 23, 0, 17, 18, 22}));        // oil tool
    EXPECT_EQ(Items(13, 1, 1), (V{8, 6, 4, 0}));                        // rendered from a gradient
    EXPECT_EQ(Items(13, 1, 5), (V{8, 6, 4, 0, 1, 2}));                  // rendered, pattern opacity
    EXPECT_EQ(Items(9, 1), (V{8, 6, 4, 0, 11, 10, 9}));                 // airbrush
    EXPECT_EQ(Items(0, 1), (V{8, 6, 4, 0, 1, 2, 3}));                   // circular, cover
    EXPECT_EQ(Items(1, 1), (V{8, 6, 4, 0, 3}));                         // single pixel, cover
    EXPECT_EQ(Items(2, 3), (V{8, 6, 5, 0, 3}));                         // bristle, drip
    EXPECT_EQ(Items(0, 3), (V{8, 6, 4, 0, 3}));                         // circular, drip
    EXPECT_EQ(Items(0, 9), (V{8, 7, 4, 0, 3}));                         // plug-in method
    EXPECT_EQ(Items(3, 7), (V{8, 6, 4, 0, 14, 15}));                    // digital wet
    EXPECT_EQ(Items(0, 8), (V{8, 6, 4, 0}));                            // marker
    EXPECT_EQ(Items(40, 1), (V{8, 6, 4, 0}));                           // no such dab type
    EXPECT_EQ(brush_prop_bar_state(1), 4);
    EXPECT_EQ(brush_prop_bar_state(28), 22);
    EXPECT_EQ(brush_prop_bar_state(5), 0);
}

}  // namespace
