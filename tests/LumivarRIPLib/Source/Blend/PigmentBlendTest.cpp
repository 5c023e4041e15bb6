// Dye and gel cover through the paint framework's tables, where a channel's absorption leads
// back to the same channel: abs[128] = 176, abs[223] = 34, abs[255] = 0, abs[0] = 1597;
// den[0] = 255, den[77] = 189, den[88] = 181, den[175] = 128, den[176] = 128, den[>= 1597] = 0.
// Destination (255, 255, 0) with mask byte 0x40, source (128, 255, 0).
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "platform/frameworks/ZoziruvaPigments.h"
#include "tests/LumivarRIPLib/Source/Blend/BlendTestSupport.h"

namespace {

constexpr UInt32 kDst = 0x40FFFF00;

// The host hands the processor the framework's tables at start-up.
class PigmentBlend : public ::testing::Test {
protected:
    void SetUp() override {
        HostInfoStorage::absorption_table = Zoziruva::getAbsorptionTable();
        HostInfoStorage::density_table = Zoziruva::getDensityTable();
    }
    void TearDown() override {
        HostInfoStorage::absorption_table = nullptr;
        HostInfoStorage::density_table = nullptr;
    }
};

TEST_F(PigmentBlend, Dye) {
    const BlendCase cases[] = {
        {"transparent skipped", RIP_fc_dye_mask_flat, 65535, kDst, 0xFF80FF00, kDst},
        {"opaque", RIP_fc_dye_mask_flat, 65535, kDst, 0x0080FF00, 0x4080FF00},
        {"half", RIP_fc_dye_unmask_flat, 32768, kDst, 0x8080FF00, 0x40B5FF00},
        // Zero weight still goes through the tables: den[abs[d]], here d itself.
        {"zero weight", RIP_fc_dye_unmask_norm, 65535, 0x00808080, 0x00000000, 0x00808080},
    };
    ExpectTable(cases);
}

TEST_F(PigmentBlend, Gelcover) {
    const BlendCase cases[] = {
        {"transparent", RIP_fc_gelcover_mask_flat, 65535, kDst, 0xFF80FF00, kDst},
        {"opaque", RIP_fc_gelcover_mask_flat, 65535, kDst, 0x0080FF00, 0x4080FF00},
        {"half", RIP_fc_gelcover_unmask_flat, 32768, kDst, 0x8080FF00, 0x40BDFF00},
        {"full weight copies", RIP_fc_gelcover_unmask_flat, 65535, 0x40123456, 0x00654321,
         0x40654321},
        // Zero weight leaves the pixel exactly, without a trip through the tables.
        {"zero weight", RIP_fc_gelcover_unmask_norm, 65535, 0x00010203, 0x00FFFFFF, 0x00010203},
    };
    ExpectTable(cases);
}

TEST_F(PigmentBlend, AlphaVariants) {
    for (FloatCombineProc proc : {RIP_fc_dye_mask_flat_alpha, RIP_fc_gelcover_mask_flat_alpha}) {
        EXPECT_EQ(Hex(BlendOne(proc, 65535, 0xFF123456, 0xFF654321)), Hex(0xFFFFFFFF))
            << "both transparent: mask 255 and den[0] in every channel";
        const UInt32 over = BlendOne(proc, 65535, 0xFF000000, 0x0080FF00);
        EXPECT_EQ(over >> 24, 0u) << Hex(over) << ": opaque over transparent covers";
        EXPECT_NEAR(int((over >> 16) & 0xFF), 128, 1) << Hex(over);
        EXPECT_EQ((over >> 8) & 0xFF, 255u) << Hex(over);
        EXPECT_EQ(over & 0xFF, 0u) << Hex(over);
    }
}

// Tables whose sums fall below zero: the indexes formed in floating point are kept inside the
// density table instead of reading before it.
TEST(PigmentBlendOddTables, IndexesStayInsideTheTables) {
    static short absorption[256];
    static unsigned char density[Zoziruva::kDensityTableLength];
    for (short& a : absorption) a = -1000;
    for (int i = 0; i < Zoziruva::kDensityTableLength; ++i) density[i] = UInt8(i == 0 ? 0x5A : 0);
    HostInfoStorage::absorption_table = absorption;
    HostInfoStorage::density_table = density;
    for (FloatCombineProc proc : {RIP_fc_dye_mask_flat_alpha, RIP_fc_gelcover_mask_flat_alpha,
                                  RIP_fc_dye_unmask_flat, RIP_fc_gelcover_unmask_flat}) {
        EXPECT_EQ(BlendOne(proc, 32768, 0x00102030, 0x00405060) & 0x00FFFFFF, 0x005A5A5Au);
    }
    HostInfoStorage::absorption_table = nullptr;
    HostInfoStorage::density_table = nullptr;
}

// Compositing before the host installed its tables leaves the pixels alone instead of reading
// through null tables.
TEST(PigmentBlendWithoutTables, LeaveTheDestinationAlone) {
    HostInfoStorage::absorption_table = nullptr;
    HostInfoStorage::density_table = nullptr;
    for (FloatCombineProc proc : {RIP_fc_dye_unmask_flat, RIP_fc_gelcover_mask_flat,
                                  RIP_fc_dye_mask_flat_alpha, RIP_fc_gelcover_mask_flat_alpha}) {
        EXPECT_EQ(BlendOne(proc, 32768, kDst, 0x0080FF00), kDst);
    }
}

}  // namespace
