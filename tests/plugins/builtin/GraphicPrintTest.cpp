// The glow module's Graphic Print against its telling table entries and pixels worked by hand,
// painting a small picture through the stand-in suites.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/builtin/GlowBrush/GraphicPrint.h"
#include "plugins/builtin/brushframe/BrushFrame.h"
#include "tests/plugins/builtin/FakeBrushHost.h"

namespace {

using namespace glow_brush;
using namespace fake_brush_host;
namespace frame = builtin_brush_frame;

TEST(GraphicPrint, TheTransferTableRaisesContrastInItsSShape) {
    UInt8 table[256];
    fill_contrast_table(table);
    const int telling[][2] = {{0, 0},     {1, 0},     {16, 4},    {32, 13},   {64, 41},   {96, 79},  {127, 125},
                              {128, 126}, {129, 128}, {160, 174}, {192, 212}, {224, 241}, {254, 254}, {255, 255}};
    for (const auto& t : telling) EXPECT_EQ(int(table[t[0]]), t[1]) << t[0];
}

TEST(GraphicPrint, PrintsASoftenedContrastedCopyByCoverageAndThePicturesMask) {
    frame::g.block = &kBlocks;
    frame::g.brush = &kBrushes;
    frame::g.picture = &kPictures;
    frame::brush_suite = &kBrushes;
    ASSERT_EQ(lock_graphic_print(), kNoErr);
    // A bright pixel on black: softened (64, 32, 16) at the centre, through the table (41, 13, 4),
    // blended at w = 32766.
    pic.fill(5, 5, 0);
    pic.at(2, 2) = 0x00FF8040;
    dab(graphic_print_store, 3, 2, 2);
    EXPECT_EQ(pic.at(2, 2), 0x00290D04u);
    // Grey 128 softens to itself and the table takes it to 126.
    pic.fill(4, 4, 0x00808080);
    dab(graphic_print_store, 3, 1, 1);
    EXPECT_EQ(pic.at(1, 1), 0x007E7E7Eu);
    EXPECT_EQ(pic.at(3, 3), 0x00808080u);
    // Inside the selection the mask bytes are the picture's own: a mask byte of 0 paints nothing.
    pic.fill(4, 4, 0x00808080);
    pic.at(1, 2) = 0xFF808080;
    BrushStateRec s;
    s.mask_mode = 2;
    dab(graphic_print_store, 3, 1, 1, s);
    EXPECT_EQ(pic.at(1, 1), 0x00808080u);
    EXPECT_EQ(pic.at(1, 2), 0xFF7E7E7Eu);
    // The rows hold the dab and a pixel either side: 998 pixels wide is printed, 999 is not.
    for (const int width : {998, 999}) {
        pic.fill(1, 1000, 0x00808080);
        square_pen wide(1, width, 255);
        BrushStateRec full;
        graphic_print_store(wide.get(), Point{0, SInt16(width / 2)}, nullptr, reinterpret_cast<picture*>(&pic), &full);
        EXPECT_EQ(pic.at(0, 0), width == 998 ? 0x007E7E7Eu : 0x00808080u) << width;
    }
    const int held = allocations;
    EXPECT_EQ(unlock_graphic_print(), kNoErr);
    EXPECT_EQ(allocations, held - 6);
}

}  // namespace
