/*
 * Checks that a second init_object_procs call succeeds and leaves the first call's scan converter
 * in place, still able to start a 4 by 4 render.
 */
#include "palettes/classic/ObjectProcs.h"

#include <gtest/gtest.h>

#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CShape.h"

TEST(ObjectProcs, MakesTheOneScanConverterAndTheSharedEvaluatorOnce) {
    ASSERT_TRUE(init_object_procs());
    CScanConverterBase* first = the_scan_converter;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(bez, nullptr);
    EXPECT_EQ(bez->Depth(), 9);
    EXPECT_TRUE(init_object_procs());
    EXPECT_EQ(the_scan_converter, first);
    EXPECT_TRUE(the_scan_converter->StartRender(true, 4, 4));
}
