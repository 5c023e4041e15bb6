// The transposing-layer module's Confusion and Scratch Remover against pixels worked by hand,
// painting a small picture through the stand-in suites.
#include <gtest/gtest.h>

#include <vector>

#include "core/CRandom.h"
#include "plugins/builtin/TransLayerBrush/TransLayerStores.h"
#include "plugins/builtin/brushframe/BrushFrame.h"
#include "tests/plugins/builtin/FakeBrushHost.h"

namespace {

using namespace trans_layer_brush;
using namespace fake_brush_host;
namespace frame = builtin_brush_frame;

void use_stand_ins() {
    frame::g.block = &kBlocks;
    frame::g.brush = &kBrushes;
    frame::g.picture = &kPictures;
    frame::brush_suite = &kBrushes;
    ASSERT_EQ(frame::allocate_rows(rows), kNoErr);
}

TEST(TransLayerBrush, ConfusionTakesTheNeighbourThatDepartsMost) {
    const struct {
        int l[9];
        int want;
    } choices[] = {
        {{7, 7, 7, 7, 7, 7, 7, 7, 7}, 4},      // no difference: the centre stays
        {{0, 0, 0, 0, 0, 0, 0, 900, 0}, 7},    // the one bright neighbour
        {{90, 0, 0, 0, 0, 0, 0, 0, 90}, 0},    // a tie goes to the first
        {{50, 50, 50, 50, 0, 50, 50, 50, 50}, 4},
    };
    for (const auto& c : choices) EXPECT_EQ(confusion_choice(c.l), c.want) << c.want;

    use_stand_ins();
    // An isolated bright pixel spreads over the dab's whole square at full opacity, even where
    // the pen covers nothing; each pixel keeps its own top byte, and beyond the square nothing moves.
    pic.fill(5, 5, 0);
    pic.at(2, 2) = 0x00C8C8C8;
    pic.at(1, 3) = 0x40000000;
    square_pen uncovered(3, 0);
    BrushStateRec s;
    confusion_store(uncovered.get(), Point{2, 2}, nullptr, reinterpret_cast<picture*>(&pic), &s);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x) EXPECT_EQ(pic.at(y, x), (y == 1 && x == 3 ? 0x40000000u : 0u) | 0x00C8C8C8u) << y << "," << x;
    EXPECT_EQ(pic.at(0, 0), 0u);
    EXPECT_EQ(pic.at(2, 4), 0u);

    // A uniform area stays; at half opacity (W = 129 × 255, d = 16447) the spread is half-way.
    pic.fill(4, 4, 0x00336699);
    dab(confusion_store, 3, 1, 1);
    EXPECT_EQ(pic.colour, std::vector<UInt32>(16, 0x00336699u));
    pic.fill(5, 5, 0);
    pic.at(2, 2) = 0x00C8C8C8;
    s.opacity_257 = 129;
    dab(confusion_store, 3, 2, 2, s);
    EXPECT_EQ(pic.at(2, 1), 0x00646464u);  // (200 × 16447 + 16384) >> 15 = 100
    EXPECT_EQ(pic.at(2, 2), 0x00C8C8C8u);
}

TEST(TransLayerBrush, ScratchRemoverFillsALineAlongTheStrokeFromAcrossIt) {
    use_stand_ins();
    // A dark row on a light ground, a one-pixel pen on the row, radius 4.
    auto scratched = [] {
        pic.fill(11, 11, 0x00E0E0E0);
        for (int x = 0; x < 11; ++x) pic.at(5, x) = 0x11202020;
    };
    radius = 0x40000;
    const struct {
        SInt32 direction;
        UInt32 want;
    } rows_[] = {
        // Before the pen has moved the dab does nothing.
        {0x640000, 0x11202020},
        // Moving right: the draw 8620 puts the samples 0.53 pixel above and below, off the line,
        // so the pixel takes their average, E0, and keeps its top byte.
        {0, 0x11E0E0E0},
        // Moving down the samples lie left and right, on the line: it stays dark.
        {102944, 0x11202020},
    };
    for (const auto& r : rows_) {
        scratched();
        direction = r.direction;
        set_rnd_seed(1);
        FixRand();  // the first draw, 0, would sample the pixel itself
        dab(scratch_store, 1, 5, 5);
        EXPECT_EQ(pic.at(5, 5), r.want) << r.direction;
        EXPECT_EQ(pic.at(5, 4), 0x11202020u) << "beside the pen";
        EXPECT_EQ(pic.at(4, 5), 0x00E0E0E0u);
    }
    radius = 0x10000;
}

}  // namespace
