// The relief module's grain dither and 3 × 3 stores against pixels worked by hand, painting a
// small picture through stand-in picture and brush suites whose pen walk follows the engine's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/CRandom.h"
#include "plugins/builtin/ReliefBrush/ReliefStores.h"
#include "plugins/builtin/brushframe/BrushFrame.h"
#include "tests/plugins/builtin/FakeBrushHost.h"

namespace {

using namespace relief_brush;
namespace frame = builtin_brush_frame;

using namespace fake_brush_host;

void use_stand_ins() {
    frame::g.block = &kBlocks;
    frame::g.brush = &kBrushes;
    frame::g.picture = &kPictures;
    frame::brush_suite = &kBrushes;
    ASSERT_EQ(frame::allocate_rows(rows), kNoErr);
}

void fill(SInt16 r, SInt16 c, UInt32 value) { pic.fill(r, c, value); }

TEST(ReliefBrush, BlurSoftensEachChannelAndRepeatsTheEdges) {
    use_stand_ins();
    fill(5, 5, 0);
    pic.at(2, 2) = 0x00A05010;
    dab(blur_store, 3, 2, 2);
    // Centre (4·c + 8) >> 4, beside it (2·c + 8) >> 4, corners (c + 8) >> 4, then blended at
    // w = 32766 (so 20.49 rounds to 20); outside the dab nothing moves.
    EXPECT_EQ(pic.at(2, 2), 0x00281404u);
    EXPECT_EQ(pic.at(2, 1), 0x00140A02u);
    EXPECT_EQ(pic.at(1, 3), 0x000A0501u);
    EXPECT_EQ(pic.at(0, 2), 0u);

    // A one-pixel-wide picture still sums a full 3 × 3: 16, 32, 48 give 20, 32 and 44.
    fill(3, 1, 0);
    pic.at(0, 0) = 16, pic.at(1, 0) = 32, pic.at(2, 0) = 48;
    dab(blur_store, 3, 1, 0);
    EXPECT_EQ(pic.colour, (std::vector<UInt32>{20, 32, 44}));

    // A uniform area stays as it is, through blur and sharpen alike.
    for (BrushStoreProc store : {blur_store, sharpen_store, relief_store, comb_store}) {
        fill(6, 6, 0x00406080);
        dab(store, 5, 3, 3);
        EXPECT_EQ(pic.colour, std::vector<UInt32>(36, 0x00406080u));
    }
}

TEST(ReliefBrush, SharpenReliefAndCombByTheirNeighbours) {
    use_stand_ins();
    struct row {
        BrushStoreProc store;
        SInt32 direction;
        int bright_y, bright_x;  // one pixel, or a line when one is -1
        int light;
        int at_y, at_x, want;
    } rows_[] = {
        // Sharpen: 16·160 − 12·100 clamps to 255; beside it (1600 − 1320 + 2) >> 2 = 70, across
        // a corner 85.
        {sharpen_store, 0, 2, 2, 160, 2, 2, 255},
        {sharpen_store, 0, 2, 2, 160, 2, 1, 70},
        {sharpen_store, 0, 2, 2, 160, 1, 1, 85},
        // Relief: 2·B − the lower-right neighbour; a lighter one below right darkens by 60.
        {relief_store, 0, 3, 3, 160, 2, 2, 40},
        {relief_store, 0, 3, 3, 160, 3, 3, 220},
        // Comb moving sideways: on a light row 3l − 2d, beside it 2d − l; on a light column 2d − l.
        {comb_store, 0, 2, -1, 120, 2, 2, 160},
        {comb_store, 0, 2, -1, 120, 1, 2, 80},
        {comb_store, 0, -1, 2, 120, 2, 2, 80},
        // Moving the other way reads the same neighbours; moving down the line is along it.
        {comb_store, 205888, 2, -1, 120, 2, 2, 160},
        {comb_store, 102944, -1, 2, 120, 2, 2, 160},
    };
    for (const row& r : rows_) {
        fill(5, 5, 100);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                if ((r.bright_y < 0 || y == r.bright_y) && (r.bright_x < 0 || x == r.bright_x)) pic.at(y, x) = UInt32(r.light);
        direction = r.direction;
        dab(r.store, 3, 2, 2);
        EXPECT_EQ(int(pic.at(r.at_y, r.at_x) & 0xFF), r.want) << r.direction << " at " << r.at_y << "," << r.at_x;
    }
    // The comb's sector is the direction to the nearest sixteenth of a turn; none yet is 15.
    const SInt32 directions[][2] = {{0, 0}, {102944, 4}, {-102944, 12}, {205888, 8}, {25736, 1}, {0x640000, 15}};
    for (const auto& d : directions) EXPECT_EQ(comb_sector(d[0]), d[1]) << d[0];
}

TEST(ReliefBrush, StoresSkipDabsTheyCannotHoldAndWeighBySelection) {
    use_stand_ins();
    // Wholly outside the picture, nothing is read or written.
    fill(4, 4, 0x00102030);
    pic.at(1, 1) = 0x00F0F0F0;
    dab(blur_store, 3, 10, 10);
    dab(blur_store, 3, -5, 1);
    EXPECT_EQ(pic.at(1, 1), 0x00F0F0F0u);
    // Painted only inside the selection: outside (mask byte 0) the pixel stays.
    fill(5, 5, 100);
    pic.at(2, 2) = 160;
    pic.selection[size_t(2 * 5 + 2)] = 0;
    BrushStateRec s;
    s.mask_mode = 2;
    s.masked_target = 1;
    dab(sharpen_store, 3, 2, 2, s);
    EXPECT_EQ(pic.at(2, 2), 160u);
    EXPECT_EQ(pic.at(2, 1), 70u);
    // Clipped at the left edge, each pixel is weighed by the selection at its own column: the
    // blurred (60) at column 0, nothing at column 1, which lies outside.
    fill(5, 5, 0);
    pic.at(2, 0) = 0x00A0A0A0;
    for (int y = 0; y < 5; ++y) pic.selection[size_t(y * 5 + 1)] = 0;
    dab(blur_store, 3, 2, 0, s);
    EXPECT_EQ(pic.at(2, 0), 0x003C3C3Cu);
    EXPECT_EQ(pic.at(2, 1), 0u);
}

TEST(ReliefBrush, AddGrainDithersWithTheSeededGenerator) {
    // Seed 1: the draws are 16807, 282475249 and 1622650073; over grain 128 they darken by 1
    // and 2, over grain 0 by 129.
    set_rnd_seed(1);
    std::vector<UInt32> dest{0x11646464, 0x00646464, 0x00C8C8C8, 0x00C8C8C8};
    std::vector<UInt8> cov{255, 255, 255, 0}, grain{128, 128, 0, 0};
    VectorBrushMessage m{};
    m.flags = 1 | kVectorGrainPresent;
    m.count = 4;
    m.dest = dest.data();
    m.coverage = cov.data();
    m.grain = grain.data();
    m.mask = dest.data();
    BrushStateRec s;
    grain_noise_vector(&m, &s);
    EXPECT_EQ(dest, (std::vector<UInt32>{0x11636363, 0x00626262, 0x00474747, 0x00C8C8C8}));
    EXPECT_EQ(seed, 1622650073);
}

TEST(ReliefBrush, LockAllocatesTheRowsAndUnlockFreesThem) {
    using namespace builtin_brush_frame;
    use_stand_ins();
    ASSERT_EQ(free_rows(rows), kNoErr);
    const int before = allocations;
    fail_allocation_at = allocations + 3;
    // The third fails; the two before it stay, and the next lock allocates only the missing one.
    EXPECT_EQ(allocate_rows(rows), kOutOfMemoryErr);
    EXPECT_EQ(allocations, before + 2);
    fail_allocation_at = 0;
    EXPECT_EQ(allocate_rows(rows), kNoErr);
    EXPECT_EQ(allocations, before + 3);
    EXPECT_EQ(free_rows(rows), kNoErr);
    EXPECT_EQ(allocations, before);
}

}  // namespace
