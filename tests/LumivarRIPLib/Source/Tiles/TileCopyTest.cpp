#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/Tiles/TileCopy.h"

// Every element arrives and nothing beyond, whatever the alignment of either side.
TEST(TileCopy, KeptCopiesAreExactAtAnyAlignment) {
    std::vector<UInt32> src(kTileElements + 4), dst(kTileElements + 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = UInt32(i) * 2654435761u;
    for (int s = 0; s < 4; ++s)
        for (int d = 0; d < 4; ++d) {
            std::fill(dst.begin(), dst.end(), 0xDEADBEEFu);
            copy_tile_to_keep(dst.data() + d, src.data() + s);
            int wrong = 0;
            for (int i = 0; i < kTileElements; ++i)
                wrong += dst[size_t(d + i)] != src[size_t(s + i)];
            EXPECT_EQ(wrong, 0) << "source offset " << s << ", copy offset " << d;
            EXPECT_EQ(dst[size_t(d + kTileElements)], 0xDEADBEEFu);  // nothing past the end
        }
}
